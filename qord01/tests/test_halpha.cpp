// The H-alpha correction dialog's model and its window-less host: the line,
// display text and read-back against an independent Python model, the
// handler clamps, the step's parameters both ways, and a replayed line
// against the level preparation and the correction called directly.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/HAlphaModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::HAlphaModel;
using Field = HAlphaModel::Field;

// Seventeen significant digits bring a double back unchanged, so the Python side starts from
// exactly the model's values.
std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

TEST(HAlphaModel, LineDisplayTextAndReadBackAgainstPython) {
    std::mt19937 rng(21);
    // The range runs past the limits at both ends, so the handlers meet values they must clamp.
    // Divided by 60 it gives a brightness of about -0.33 to 2.67, and by 40 a level factor of -0.5
    // to 4.
    std::uniform_real_distribution<double> d(-20, 160);
    const auto dir = lumivex::test::MakeTempDir("halpha-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    // Keeps the expected output row: the script line, a tab, and the display text read back from
    // that same line. It must be called once for each input line and in the same order, because
    // rows are compared by index.
    auto add = [&](const HAlphaModel& m) {
        const std::string line = m.ScriptLine();
        rows.push_back(line + "\t" + HAlphaModel::ScriptToCmd(line));
    };
    // The values sent to Python are read from the model after its handlers ran. This part
    // therefore checks how stored values are written and shown, not the clamping.
    for (int i = 0; i < 40; ++i) {
        HAlphaModel m;
        if (i % 3 == 0) {
            m.OnSlider(Field::Threshold, int(d(rng)));
            m.OnSlider(Field::Brightness, int(d(rng)));
        } else {
            m.OnEdit(Field::Threshold, d(rng));
            m.OnEdit(Field::Brightness, d(rng) / 60);
        }
        m.OnEdit(Field::LevelMag, d(rng) / 40);
        m.autoLevel = i % 2;
        in << "values " << Real17(m.threshold) << ' ' << Real17(m.brightness) << ' ' << m.autoLevel << ' '
           << Real17(m.levelMag) << '\n';
        add(m);
    }
    // These strings cover missing keys, lower-case names, several spellings of the truth values,
    // numbers out of range and a number with a stray letter.
    for (const char* params : {"", " Threshold=150 Brightness=0.5", " threshold=12.5 brightness=3 levelmag=5",
                               " AutoLevel=yes", " AutoLevel=false", " AutoLevel=FALSE LevelMag=-1",
                               " AutoLevel=True Threshold=-4", " Brightness=0.25x LevelMag=2.25"}) {
        HAlphaModel m;
        // Set beforehand so that the row shows what becomes of an earlier value when the string
        // lacks its key.
        m.threshold = 50;
        m.autoLevel = 0;
        m.SetScriptParam(params);
        in << "script " << params << '\n';
        add(m);
    }
    // Closing flushes the file; without it the child could read a cut input.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/halpha_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Stops at the first missing row, so an output that is too short fails.
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(HAlphaModel, HandlerStepsAndStepParameters) {
    HAlphaModel m;
    m.OnEdit(Field::Threshold, 150);
    EXPECT_EQ(m.threshold, 100);
    EXPECT_EQ(m.SliderPos(Field::Threshold), 100);
    // The spin subtracts delta x step: up raises.
    m.OnSpin(Field::Threshold, 1);
    // 100 - 1 x 1 = 99.
    EXPECT_EQ(m.threshold, 99);
    m.OnEdit(Field::Brightness, 1.995);
    m.OnSpin(Field::Brightness, -1);
    EXPECT_EQ(m.brightness, 2.0);
    EXPECT_EQ(m.SliderPos(Field::Brightness), 200);
    // Nothing has set the level factor so far, so the spin starts from the model's initial value.
    m.OnSpin(Field::LevelMag, 2);
    EXPECT_DOUBLE_EQ(m.levelMag, 1.4);
    // One slider position is a hundredth: 37 gives 0.37, as 2.0 gave 200 above.
    m.OnSlider(Field::Brightness, 37);
    EXPECT_EQ(m.brightness, 0.37);

    // Automatic level off: no "max_mag", and the step reopens it off.
    m.autoLevel = 0;
    const ImageParameters off = m.HistoryParameters();
    // The off state is stored as the absence of this key; its presence turns the automatic level
    // on again, as the second half shows.
    EXPECT_FALSE(off.contains("max_mag"));
    HAlphaModel r;
    r.SetImageParameters(off);
    EXPECT_EQ(r.autoLevel, 0);
    EXPECT_EQ(r.threshold, 99);
    // A "max_mag" of 5 shows 3; values beyond their limits are clamped.
    ImageParameters p;
    p.set("threshold", 250.0);
    // Stored as a 32-bit integer and not as a double; the model is expected to end at 0.0, not at
    // 1.0.
    p.set("brightness", std::int32_t{1});
    p.set("max_mag", 5.0);
    r.SetImageParameters(p);
    EXPECT_EQ(r.autoLevel, 1);
    EXPECT_EQ(r.levelMag, 3.0);
    EXPECT_EQ(r.threshold, 100.0);
    EXPECT_EQ(r.brightness, 0.0);
}

// A fixed gradient from 100 at the top left to 100 + 90 * 361 + 7 * 15 = 32695 at the bottom
// right, which lies inside the level range. The values are whole numbers that a float holds
// exactly.
std::shared_ptr<CZylImage> Disc() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 20, 16, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 65535.0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) image->SetPixelGrayRaw(x, y, float(100 + 90 * x * x + 7 * y), 0);
    return image;
}

TEST(HAlphaHost, ReplayPreparesTheLevelsThenCorrectsAsDirectCalls) {
    for (bool autoLevel : {true, false}) {
        SCOPED_TRACE(autoLevel);
        auto replayed = Disc();
        auto direct = std::shared_ptr<CZylImage>(replayed->Clone());
        // Cloned before the levels are narrowed, so it serves the direct calls as the untouched
        // source and the pixel count below as the reference.
        auto original = std::shared_ptr<CZylImage>(replayed->Clone());
        (void)replayed->SetLevel(0, 500.0, 9000.0);
        (void)direct->SetLevel(0, 500.0, 9000.0);
        const auto* row = lumivex::dlg::FindReplayDialog("HALPHA");
        ASSERT_NE(row, nullptr);
        auto host = row->make();
        host->Set(nullptr, replayed, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // LevelMag is given in both rounds. With AutoLevel=False it must have no effect, which the
        // maximum of 9000 confirms further down.
        std::string params =
            std::string(" Threshold=40 Brightness=1.5 AutoLevel=") + (autoLevel ? "True" : "False") + " LevelMag=0.8";
        // The three calls are made in the order before, run, after.
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);

        {
            lumivex::LentImage<CImgToneCurve> tc(*direct);
            // The level comes first, as in the replay, and only when it is automatic.
            if (autoLevel) tc->DoHAlphaLevel(0.8, original.get());
            // The script's threshold is a percentage, so 40 becomes 0.4 here, while the brightness
            // of 1.5 is passed as it is.
            tc->DoHAlpha(0.4, 1.5, original.get(), nullptr, 0);
        }
        EXPECT_EQ(replayed->GetLevelMin(0), direct->GetLevelMin(0));
        EXPECT_EQ(replayed->GetLevelMax(0), direct->GetLevelMax(0));
        if (!autoLevel) EXPECT_EQ(replayed->GetLevelMax(0), 9000.0);
        int differ = 0, changed = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                differ += replayed->GetPixelGrayRaw(x, y, 0) != direct->GetPixelGrayRaw(x, y, 0);
                changed += replayed->GetPixelGrayRaw(x, y, 0) != original->GetPixelGrayRaw(x, y, 0);
            }
        EXPECT_EQ(differ, 0);
        // Without this, two paths that both did nothing would pass the comparison above. The image
        // has 320 pixels.
        EXPECT_GT(changed, 20);
        const auto head = replayed->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "halpha_adjustment");
        // The step keeps the script's unit, 40 and not 0.4, so the dialog can reopen from it.
        EXPECT_EQ(head->params().get("threshold").get_float64(), 40.0);
        EXPECT_EQ(head->params().get("brightness").get_float64(), 1.5);
        EXPECT_EQ(head->params().contains("max_mag"), autoLevel);
        // The level preparation must not appear as a step of its own among the nodes this one
        // depends on.
        for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "tone_curve_adjustment");
    }
}

}  // namespace
