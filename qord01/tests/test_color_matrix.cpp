// The matrix colour correction's model and its window-less host: the row
// normalisation, sums and texts against a Python transcription, the matrix
// files both ways through configparser, the presets and the replay.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcst/Services.h"
#include "qord01/ColorMatrixModel.h"
#include "qord01/ScriptText.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::ColorMatrixHost;
using lumivex::dlg::ColorMatrixModel;
using lumivex::dlg::Matrix9;

// Seventeen significant digits tell any two different doubles apart, so the coefficients reach the
// Python side without loss and comparing the texts is as strict as comparing the values.
std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

// Puts the interpreter and the script path in front of the caller's arguments, runs the child and
// hands back its output. A failing exit code is reported together with that output but does not
// stop the caller, which goes on with whatever text came back.
std::string Oracle(std::vector<std::string> args) {
    args.insert(args.begin(), {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/matrix_oracle.py"});
    const auto run = lumivex::test::RunChild(args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return run.out;
}

TEST(ColorMatrixModel, RulesSumsAndTextsAgainstPython) {
    // The fixed seed repeats the same cases on each run with one standard library. Another library
    // may draw other numbers from the distribution, which does no harm because the expected side
    // is computed from the file written here.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> d(-2, 2);
    const auto dir = lumivex::test::MakeTempDir("matrix-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 300; ++i) {
        ColorMatrixModel m;
        Matrix9 start;
        // When i is a multiple of 7 the whole matrix is zero, when it is another multiple of 5 the
        // values have one decimal, and otherwise they are arbitrary. The test for 7 comes first,
        // so i = 35 gives zeros.
        for (double& v : start) v = i % 7 == 0 ? 0.0 : (i % 5 == 0 ? std::round(d(rng) * 10) / 10 : d(rng));
        // Rows whose two others cancel, and rows of zeros, reach the
        // special cases of the diagonal rule.
        if (i % 11 == 0) start[1] = -start[2];
        m.SetMatrix(start);
        m.SetNormalize(i % 3 != 0);
        const int index = i % 9;
        const double value = i % 4 == 0 ? std::round(d(rng) * 100) / 100 : d(rng);
        m.OnEdit(index, value);
        in << (m.Normalize() ? 1 : 0) << ' ' << index << ' ' << Real17(value);
        // What goes into the file is the matrix from before the edit, not the model's present one.
        // The script therefore has to apply the edit and the normalisation itself and cannot pass
        // by echoing the result.
        for (double v : start) in << ' ' << Real17(v);
        in << '\n';
        // One expected line has four parts separated by tabs: the nine coefficients, the three row
        // sums, the script line and the display text. The script must write the same layout, as
        // the lines are compared whole.
        std::string row;
        for (int k = 0; k < 9; ++k) row += (k ? " " : "") + Real17(m.At(k));
        row += "\t" + ColorMatrixModel::StripZero(m.RowSum(0)) + " " + ColorMatrixModel::StripZero(m.RowSum(1)) + " " +
               ColorMatrixModel::StripZero(m.RowSum(2));
        const std::string line = m.ScriptLine();
        rows.push_back(row + "\t" + line + "\t" + ColorMatrixModel::ScriptToCmd(line));
    }
    // Closing flushes the buffer before the child opens the file; without it the last rows could
    // be missing from what the script reads.
    in.close();
    Oracle({"rules", (dir / "in.txt").string(), (dir / "out.txt").string()});
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(ColorMatrixModel, ExamplesOfTheDialog) {
    ColorMatrixModel m;
    // A fresh model starts from this matrix, whose rows already add up to 1: 1.316 - 0.027 -
    // 0.289, then -0.324 + 1.762 - 0.438, then 0.085 - 0.396 + 1.311.
    EXPECT_EQ(m.ScriptLine(),
              "MatrixColor Matrix=1.316,-0.027,-0.289,-0.324,1.762,-0.438,0.085,-0.396,1.311 Normalize=True "
              "Strength=1.00");
    EXPECT_EQ(ColorMatrixModel::StripZero(m.RowSum(0)), "1.0");
    EXPECT_EQ(ColorMatrixModel::StripZero(0.25), "0.25");
    EXPECT_EQ(ColorMatrixModel::StripZero(-0.5), "-0.5");
    // The two zero others share the rest; cancelling others: the first
    // takes the rest and keeps the second.
    m.SetMatrix({1, 0, 0, 0, 1, 0.3, 0, -0.3, 1});
    // The edited diagonal leaves 1 - 0.8 = 0.2 for its row, and each of the two zeros gets half of
    // it, 0.1.
    m.OnEdit(0, 0.8);
    EXPECT_DOUBLE_EQ(m.At(1), 0.1);
    EXPECT_DOUBLE_EQ(m.At(2), 0.1);
    m.SetMatrix({0.8, 0.3, -0.3, 0, 1, 0, 0, 0, 1});
    // The others, 0.3 and -0.3, add up to 0, so no scaling could bring them to the missing 0.2.
    // The second stays at -0.3 and the first becomes 0.2 + 0.3 = 0.5. Entering the value that is
    // already there still normalises the row.
    m.OnEdit(0, 0.8);
    EXPECT_DOUBLE_EQ(m.At(1), 0.5);
    EXPECT_DOUBLE_EQ(m.At(2), -0.3);
    // Spins: 0.1, Ctrl 0.001, Shift 0.01 (Shift wins); without
    // normalisation only the coefficient moves.
    m.SetNormalize(false);
    m.SetMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
    // A delta of 0 or below steps up and a positive one steps down. The three spins build on each
    // other: 1 + 0.1 = 1.1, then 1.1 - 0.001 = 1.099, then 1.099 + 0.01 = 1.109.
    m.OnSpin(0, -1, 0);
    EXPECT_DOUBLE_EQ(m.At(0), 1.1);
    m.OnSpin(0, 1, ColorMatrixHost::kModCtrl);
    EXPECT_DOUBLE_EQ(m.At(0), 1.099);
    m.OnSpin(0, 0, ColorMatrixHost::kModCtrl | ColorMatrixHost::kModShift);
    EXPECT_DOUBLE_EQ(m.At(0), 1.109);
    EXPECT_EQ(m.At(1), 0);
    // Turning normalisation on brings every row to 1.
    m.OnNormalize(true);
    // Row 0 enters this step as 1.109, 0, 0, so its sum can only reach 1 if switching the option
    // on recomputes the row at once. The tolerance leaves room for a few rounding errors.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(m.RowSum(r), 1.0, 1e-15);
    // Strength: clamped, slider and spins.
    m.OnStrengthEdit(2);
    EXPECT_EQ(m.Strength(), 1);
    m.OnStrengthSlider(37);
    EXPECT_EQ(m.Strength(), 0.37);
    // The position is cut off, not rounded: 0.999 * 100 = 99.9 gives 99.
    EXPECT_EQ(ColorMatrixModel::StrengthSliderPos(0.999), 99);
    m.OnStrengthSpin(1, ColorMatrixHost::kModShift);
    EXPECT_DOUBLE_EQ(m.Strength(), 0.36);
    m.OnStrengthSpin(0, ColorMatrixHost::kModCtrl);
    EXPECT_DOUBLE_EQ(m.Strength(), 0.46);
}

TEST(ColorMatrixModel, ScriptAndHistoryReadBack) {
    ColorMatrixModel m;
    // The text has no Normalize item, and the option is on afterwards.
    m.SetScriptParam(" Matrix=1,0,0,0,1,0,0,0,1 Strength=0.5 ");
    EXPECT_EQ(m.Matrix(), (Matrix9{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(m.Normalize());
    EXPECT_EQ(m.Strength(), 0.5);
    // The item names are matched without regard to case. One number instead of a comma list gives
    // a matrix of zeros; the 1.2 is not put into the first coefficient. Strength=3 also stays,
    // whereas the edit handler limits 2 to 1.
    m.SetScriptParam(" matrix=1.2 normalize=false strength=3 ");
    EXPECT_EQ(m.Matrix(), Matrix9{});
    EXPECT_FALSE(m.Normalize());
    EXPECT_EQ(m.Strength(), 3);  // taken as it is
    // An unreadable item reads as 0 but keeps its place, so the 4 after it is still the fourth
    // coefficient. The tenth number is dropped.
    m.SetScriptParam(" Matrix=1,2,x,4,5,6,7,8,9,10 NORMALIZE=TRUE ");
    EXPECT_EQ(m.Matrix(), (Matrix9{1, 2, 0, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(m.Normalize());

    ImageParameters p;
    // An array shorter than nine overwrites only the leading coefficients. 9, 8, 7 replace 1, 2,
    // 0, and the remaining 4 to 9 are left over from the script text read before.
    p.set("matrix", std::vector<double>{9, 8, 7});
    p.set("strength", 0.25);
    m.SetImageParameters(p);
    EXPECT_EQ(m.Matrix(), (Matrix9{9, 8, 7, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m.Strength(), 0.25);
    EXPECT_TRUE(m.Normalize());
}

TEST(ColorMatrixModel, FilesBothWaysAndRefusals) {
    const auto dir = lumivex::test::MakeTempDir("matrix-files");
    std::vector<std::string> boxes;
    // Messages are collected instead of shown, so the test can check both that a refusal speaks up
    // and that a normal read stays silent.
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        boxes.push_back(text);
        return 1;
    });
    ColorMatrixHost io;
    ColorMatrixModel m;
    m.SetMatrix({0.5, 0.25, 0.25, -1, 2, 0, 0.1, 0.2, 0.7});
    m.SetStrength(0.3);
    m.SetNormalize(false);
    const std::string mine = (dir / "mine.txt").string();
    ASSERT_TRUE(m.WriteFile(io, mine));
    // Python's reader gets the file the model wrote and prints the identification, the nine
    // coefficients with six decimals, then the strength and the normalise word, which is "no" for
    // false.
    EXPECT_EQ(Oracle({"read", mine}),
              "Lumivex ColorMatrix 5.0\n0.500000 0.250000 0.250000 -1.000000 2.000000 0.000000 0.100000 0.200000 "
              "0.700000\n0.300000 no\n");
    // A file of another program: other key case, CR LF.
    const std::string theirs = (dir / "theirs.txt").string();
    Oracle({"write", theirs});
    ColorMatrixModel r;
    // ReadFile delivers the matrix through this argument, while strength and normalisation go
    // straight into the model it is called on.
    Matrix9 into{};
    ASSERT_TRUE(r.ReadFile(io, theirs, into, true));
    EXPECT_EQ(into, (Matrix9{0.5, 0.25, 0.25, 0, 1, 0, 0.125, 0.375, 0.5}));
    EXPECT_EQ(r.Strength(), 0.75);
    EXPECT_TRUE(r.Normalize());
    EXPECT_TRUE(boxes.empty());

    // Each entry spoils one identification field and leaves the other two right: a foreign owner,
    // a different file kind, and version 5.1 where the model writes 5.0.
    const struct {
        const char* name;
        const char* general;
    } refused[] = {
        {"owner.txt", "FileOwner=Other\nFileId=ColorMatrix\nFileVersion=5.0\n"},
        {"kind.txt", "FileOwner=Lumivex\nFileId=AutoStretchFilter\nFileVersion=5.0\n"},
        {"newer.txt", "FileOwner=Lumivex\nFileId=ColorMatrix\nFileVersion=5.1\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read. The coefficient 9 in it would show up in the matrix if a refused file were
        // read any further.
        std::ofstream(path) << "[General]\n" << c.general << "[ARRAY]\nA001001=9\n[SETTING]\nNormalize=1\n";
        Matrix9 keep{1, 2, 3, 4, 5, 6, 7, 8, 9};
        boxes.clear();
        EXPECT_FALSE(r.ReadFile(io, path, keep, true));
        EXPECT_EQ(keep, (Matrix9{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(boxes, std::vector<std::string>{ColorMatrixModel::kBadFile});
    }
    // "Normalize=1" is not a yes.
    const std::string one = (dir / "one.txt").string();
    // Neither a version nor coefficients are given, and the file is still accepted. The missing
    // coefficients read as the identity matrix and do not keep what the variable held before.
    std::ofstream(one) << "[General]\nFileOwner=Lumivex\nFileId=ColorMatrix\n[SETTING]\nNormalize=1\n";
    ASSERT_TRUE(r.ReadFile(io, one, into, true));
    EXPECT_FALSE(r.Normalize());
    EXPECT_EQ(into, (Matrix9{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    // Presets: sorted by name, refused files left out, the match by exact
    // values.
    const auto presets = dir / "presets";
    // A directory whose name ends in .txt must not be taken for a preset. Creating it also creates
    // the parent directory that the files below are written to.
    std::filesystem::create_directories(presets / "sub.txt");
    ColorMatrixModel w;
    w.SetMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
    ASSERT_TRUE(w.WriteFile(io, (presets / "b-Daylight.txt").string()));
    w.SetMatrix({0.9, 0.1, 0, 0, 1, 0, 0, 0, 1});
    ASSERT_TRUE(w.WriteFile(io, (presets / "a-Tungsten.txt").string()));
    // By name this file would sort first, so if it were let in it would shift both indices checked
    // below. While presets are loaded a refused file gives no message, unlike in a direct
    // ReadFile.
    std::filesystem::copy_file(dir / "newer.txt", presets / "0-newer.txt");
    std::ofstream(presets / "notes.md") << "not a preset\n";
    boxes.clear();
    ColorMatrixModel p;
    p.LoadPresets(io, presets.string());
    ASSERT_EQ(p.Presets().size(), 2u);
    EXPECT_EQ(p.Presets()[0].name, "a-Tungsten");
    EXPECT_EQ(p.Presets()[1].file, "b-Daylight.txt");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(p.PatternName(), "");
    p.ChoosePreset(1);
    EXPECT_EQ(p.PatternName(), "b-Daylight");
    EXPECT_EQ(p.Strength(), 1.0);
    // The file format would round 1.0000001 to 1.000000, the value of the preset. The comparison
    // uses the doubles themselves, so this tiny edit already ends the match.
    p.OnEdit(0, 1.0000001);
    EXPECT_EQ(p.MatchingPreset(), -1);
    // The handler refers to the local vector of this test, so it is taken out before that vector
    // goes away.
    lumivex::SetMessageHandler({});
}

TEST(ColorMatrixHost, ReplayRecordsTheStepAndRefusesGrey) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    for (int planes : {1, 3}) {
        SCOPED_TRACE(planes);
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
        for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0);
        // The history head from before the replay is the reference for "nothing was recorded" in
        // the single-plane case.
        const auto head = image->HistoryNode();
        ColorMatrixHost host;
        host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = " Matrix=1,0,0,0,1,0,0,0,1 Normalize=False Strength=0.5 ";
        ASSERT_EQ(host.PreScriptProc(), 1);
        const int done = host.ScriptProc(params);
        // The closing call succeeds even when ScriptProc has refused the image; the refusal shows
        // only in the 0 that ScriptProc returned.
        EXPECT_EQ(host.AfterScriptProc(), 1);
        if (planes == 1) {
            EXPECT_EQ(done, 0);
            EXPECT_EQ(image->HistoryNode(), head);
            continue;
        }
        EXPECT_EQ(done, 1);
        ASSERT_TRUE(image->HistoryNode());
        EXPECT_EQ(image->HistoryNode()->name(), "color_adjustment");
        EXPECT_EQ(image->HistoryNode()->params().get("strength").get_float64(), 0.5);
    }
}

}  // namespace
