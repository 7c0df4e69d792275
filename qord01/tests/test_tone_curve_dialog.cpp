// The tone-curve dialog's rules without a window: presets, the direction
// pad, script lines, history parameters, curve files and the replay.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qord01/ToneCurveDialogHost.h"
#include "qord01/ToneCurveDialogModel.h"
#include "qorcve/ToneCurveModel.h"
#include "qordcm/Script.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <locale>
#include <random>
#include <set>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::ToneCurveDialogHost;
using lumivex::dlg::ToneCurveDialogModel;
using lumivex::dlg::ToneCurveModel;
// Number of table entries each test compares. The same N goes to the oracle script, so entry i
// means the same position on both sides.
constexpr int N = ToneCurveModel::kNumberOfData;

// A Python script that computes the expected results independently. Its first argument picks the
// job: "presets", "pad" or "ini".
const char* const kOracle = LUMIVEX_SOURCE_DIR "/qord01/tests/tone_curve_oracle.py";

// Reads raw floats in the machine's own byte order, as the oracle leaves them. A missing or short
// file fails the running test through EXPECT_TRUE but does not stop it, so the caller still gets
// count values, with zeros where nothing was read.
std::vector<float> ReadFloats(const std::filesystem::path& p, std::size_t count) {
    std::vector<float> v(count);
    std::ifstream f(p, std::ios::binary);
    f.read(reinterpret_cast<char*>(v.data()), std::streamsize(count * sizeof(float)));
    EXPECT_TRUE(f.good()) << p;
    return v;
}

std::vector<std::pair<float, float>> Points(const ToneCurveDialogModel& m, int set) {
    std::vector<std::pair<float, float>> p;
    for (int k = 0; k < m.PointCount(set); ++k) p.emplace_back(m.PointX(set, k), m.PointY(set, k));
    return p;
}

// The control lives only inside this call, so the returned model has no control showing it. A test
// that goes on to press the pad must call Show with a control of its own.
ToneCurveDialogModel FromLine(const std::string& params, bool colour) {
    ToneCurveDialogModel m;
    ToneCurveModel control;
    m.SetScriptParam(params, colour, control);
    return m;
}

// The oracle writes five tables of N floats one after another, so entry i of preset p is at p * N
// + i. The comparison is exact, without a tolerance.
TEST(ToneCurveDialog, PresetTablesMatchTheirFormulas) {
    const auto dir = lumivex::test::MakeTempDir("tcd-presets");
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, kOracle, "presets", std::to_string(N), (dir / "p.bin").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const auto want = ReadFloats(dir / "p.bin", 5 * std::size_t(N));
    ToneCurveDialogModel m;
    ToneCurveModel control;
    m.Reset(control, true);
    // Going by the script, history and file tests below, 0 to 4 are Linear, Sqrt, Log, IncContrast
    // and DecContrast.
    for (int p = 0; p < 5; ++p) {
        m.SetPreset(1, p);
        m.SetPresetCurve(1, control);
        EXPECT_TRUE(m.AtPreset(1));
        // Stops after three wrong entries, so one bad formula does not flood the log. The count
        // starts again for the next preset.
        int bad = 0;
        for (int i = 0; i < N && bad < 3; ++i)
            if (m.Curve(1)[std::size_t(i)] != want[std::size_t(p * N + i)]) {
                ADD_FAILURE() << "preset " << p << " entry " << i << ": " << m.Curve(1)[std::size_t(i)]
                              << " != " << want[std::size_t(p * N + i)];
                ++bad;
            }
        // The control shows the preset's table, not the line of its points.
        std::vector<float> shown(std::size_t(control.GetSizeOfToneCurve()));
        control.GetToneCurve(shown.data());
        EXPECT_EQ(shown[std::size_t(N / 3)], m.Curve(1)[std::size_t(N / 3)]);
    }
}

// Each case is pressed through in the dialog model first, while its starting table and presses go
// to a text file. The oracle then works through the whole file in one run, and the two sets of
// results are compared at the end.
TEST(ToneCurveDialog, DirectionPadFollowsItsSteps) {
    struct Case {
        const char* name;
        std::string line;
        // Direction codes in the order pressed: 0 up, 1 down, 2 right, 3 left.
        std::vector<int> presses;
    };
    const std::vector<Case> cases = {
        {"identity up", "PresetRGB=Linear", {0}},
        {"identity down", "PresetRGB=Linear", {1}},
        {"identity right", "PresetRGB=Linear", {2}},
        {"identity left", "PresetRGB=Linear", {3}},
        {"sqrt repeated", "PresetRGB=Sqrt", {0, 0, 2, 2, 2}},
        {"sqrt mixed", "PresetRGB=Sqrt", {1, 3, 0, 2}},
        {"five points", "PointRGB=0.05,0.02,0.2,0.35,0.5,0.6,0.8,0.85,0.95,0.97", {0, 2, 1, 3, 0, 0}},
        {"five points left", "PointRGB=0.05,0.02,0.2,0.35,0.5,0.6,0.8,0.85,0.95,0.97", {3, 3, 3}},
    };
    const auto dir = lumivex::test::MakeTempDir("tcd-pad");
    std::ofstream in(dir / "in.txt");
    // The oracle reads its numbers in the "C" locale whatever the test runs under.
    in.imbue(std::locale::classic());
    std::vector<std::vector<float>> got;
    for (const auto& c : cases) {
        ToneCurveDialogModel m;
        ToneCurveModel control;
        m.SetScriptParam(c.line, false, control);
        // The foot and shoulder indices written below come from the control, so it has to show set
        // 0 first. A row holds N, foot, shoulder, the number of presses, the presses, a bar and
        // then the N table values.
        m.Show(0, control);
        in << N << ' ' << control.GetFootIndex() << ' ' << control.GetShoulderIndex() << ' ' << c.presses.size();
        for (int d : c.presses) in << ' ' << d;
        in << " |";
        // Nine significant digits are enough to give a float back exactly, so the oracle starts
        // from the same values as the model. This has to happen before the presses, which change
        // the table.
        for (int i = 0; i < N; ++i) in << ' ' << lumivex::dlg::FormatReal("%.9g", m.Curve(0)[std::size_t(i)]);
        in << '\n';
        const auto points = Points(m, 0);
        for (int d : c.presses) EXPECT_TRUE(m.DirectionPad(d, control));
        // Kept until the oracle has run. Only the first N entries are taken, to match the N floats
        // per case that come back.
        got.emplace_back(m.Curve(0).begin(), m.Curve(0).begin() + N);
        // The set keeps its points; the control moves its points onto the table.
        EXPECT_EQ(Points(m, 0), points) << c.name;
        std::vector<float> shown(std::size_t(control.GetSizeOfToneCurve()));
        control.GetToneCurve(shown.data());
        EXPECT_EQ(shown[std::size_t(N / 2)], m.Curve(0)[std::size_t(N / 2)]) << c.name;
    }
    // Flushes the file before the child process opens it; otherwise the last rows could still be
    // in the buffer.
    in.close();
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, kOracle, "pad", (dir / "in.txt").string(), (dir / "out.bin").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const auto want = ReadFloats(dir / "out.bin", cases.size() * std::size_t(N));
    for (std::size_t c = 0; c < cases.size(); ++c) {
        int bad = 0;
        for (int i = 0; i < N && bad < 3; ++i) {
            const float w = want[c * std::size_t(N) + std::size_t(i)], g = got[c][std::size_t(i)];
            // Unlike the presets, the pad results may differ slightly: 2e-7 is a little over three
            // float steps for values between 0.5 and 1.
            if (std::fabs(w - g) > 2e-7f) {
                ADD_FAILURE() << cases[c].name << " entry " << i << ": " << g << " != " << w;
                ++bad;
            }
        }
    }

    ToneCurveDialogModel m;
    ToneCurveModel control;
    // A falling curve: the power would have a negative base; the table stays
    // finite (and, below the foot's value, as it was).
    m.SetScriptParam("PointRGB=0,1,1,0", false, control);
    const auto before = m.Curve(0);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(m.DirectionPad(ToneCurveDialogModel::kUp, control));
    EXPECT_TRUE(std::all_of(m.Curve(0).begin(), m.Curve(0).begin() + N, [](float v) { return std::isfinite(v); }));
    EXPECT_EQ(m.Curve(0), before);
    // First and last points fewer than three indices apart: nothing changes.
    m.SetScriptParam("PointRGB=0.5,0.2,0.50003,0.8", false, control);
    const auto close = m.Curve(0);
    EXPECT_TRUE(m.DirectionPad(ToneCurveDialogModel::kRight, control));
    EXPECT_EQ(m.Curve(0), close);
    // The result tells whether the direction is known, not whether the table changed: the press
    // just above changed nothing and returned true, while code 4 is refused.
    EXPECT_FALSE(m.DirectionPad(4, control));
}

// Each parameter text is parsed and recorded again, and the recorded line must then reproduce
// itself. So the recorded form is stable even where the input was odd or incomplete.
TEST(ToneCurveDialog, ScriptLinesAndDisplayTexts) {
    struct Case {
        const char* params;
        bool colour;
        const char* line;  // what the sets record again
    };
    // Keys and preset words match in any case. In the fourth row PointR=0.5 is too short to be a
    // curve, so PresetR=Log counts, and the unknown word Bogus ends as Linear.
    const std::vector<Case> cases = {
        {"", true, "ToneCurve PresetRGB=Linear PresetR=Linear PresetG=Linear PresetB=Linear"},
        {"PointR=0,0,0.25,0.31,1,1", true,
         "ToneCurve PresetRGB=Linear PointR=0,0,0.25,0.31,1,1 PresetG=Linear PresetB=Linear"},
        {"PresetRGB=Sqrt", false, "ToneCurve PresetRGB=Sqrt"},
        {"presetrgb=sqrt PointR=0.5 PresetR=Log PresetG=incCONTRAST PresetB=Bogus", true,
         "ToneCurve PresetRGB=Sqrt PresetR=Log PresetG=IncContrast PresetB=Linear"},
        // A pair short of two points is the set's pattern.
        {"PointRGB=0.1,0.2,0.3 PresetRGB=DecContrast", false, "ToneCurve PresetRGB=DecContrast"},
        // Two points moved away from the ends are points.
        {"PointRGB=0,0.1,1,0.9", false, "ToneCurve PointRGB=0,0.1,1,0.9"},
        // Seven numbers: three points, the odd one dropped.
        {"PointRGB=0,0,0.5,0.75,1,1,0.3", false, "ToneCurve PointRGB=0,0,0.5,0.75,1,1"},
        // A value that "%g" cannot give back keeps its digits.
        {"PointRGB=0,0,0.1234567,0.5,1,1", false, "ToneCurve PointRGB=0,0,0.123456702,0.5,1,1"},
    };
    for (const auto& c : cases) {
        const auto m = FromLine(c.params, c.colour);
        EXPECT_EQ(m.ScriptLine(), c.line) << c.params;
        std::string command, params;
        // FromLine takes only the parameters, so the command word is split off first. ASSERT stops
        // here, since parsing leftovers of a failed split would say nothing about the model.
        ASSERT_EQ(CScript::SplitCmd(c.line, command, params), 1);
        EXPECT_EQ(FromLine(params, c.colour).ScriptLine(), c.line);
    }
    // 130 numbers: 64 points.
    std::string many = "PointRGB=";
    // Makes 65 pairs, one more than a set keeps. Multiples of 1/64 have at most six decimals, so
    // "%g" prints each x exactly, for example 0.015625 for i = 1.
    for (int i = 0; i < 65; ++i) many += lumivex::dlg::FormatReal("%g", i / 64.0) + "," + "0.5,";
    many.pop_back();
    EXPECT_EQ(FromLine(many, false).PointCount(0), 64);

    // The display text translates the command, the keys and the preset words but passes
    // coordinates through as they are. The two lines together cover all five presets and both
    // kinds of key.
    EXPECT_EQ(ToneCurveDialogModel::ScriptToCmd(
                  "ToneCurve PresetRGB=Linear PointR=0,0,0.25,0.31,1,1 PresetG=Sqrt PresetB=Log"),
              "トーンカーブ調整 RGB(パターン)=直線 R(座標)=0,0,0.25,0.31,1,1 G(パターン)=平方根 B(パターン)=対数");
    EXPECT_EQ(ToneCurveDialogModel::ScriptToCmd("ToneCurve PointRGB=0,0.1,1,0.9 PresetR=IncContrast "
                                                "PresetG=DecContrast PointB=0,0,1,1"),
              "トーンカーブ調整 RGB(座標)=0,0.1,1,0.9 R(パターン)=コントラスト増 G(パターン)=コントラスト減 "
              "B(座標)=0,0,1,1");
}

TEST(ToneCurveDialog, HistoryParameters) {
    auto colour = FromLine("PointR=0,0,0.25,0.31,1,1 PresetG=Sqrt", true);
    ToneCurveModel control;
    // A nudged SQRT set is still the SQRT pattern.
    colour.SetChannel(2);
    colour.Show(2, control);
    ASSERT_TRUE(colour.DirectionPad(ToneCurveDialogModel::kUp, control));
    const ImageParameters p = colour.HistoryParameters();
    // Each set records either a curve or a preset, not both: R has points and so gives curve_r
    // without preset_r. The RGB set uses the names without a suffix.
    EXPECT_EQ(p.keys(), (std::set<std::string>{"resolution", "preset", "curve_r", "preset_g", "preset_b"}));
    EXPECT_EQ(p.get("resolution").get_int32(), N);
    EXPECT_EQ(p.get("preset").get_enum_value_name(), "LINEAR");
    EXPECT_EQ(p.get("preset_g").get_enum_value_name(), "SQRT");
    // Points are held as floats and widened to double here, hence double(0.31f) rather than 0.31;
    // 0.25 is exact in both.
    EXPECT_EQ(p.get("curve_r").get_float64_array(), (std::vector<double>{0, 0, 0.25, double(0.31f), 1, 1}));
    const auto mono = FromLine("PointRGB=0,0.1,1,0.9", false).HistoryParameters();
    EXPECT_EQ(mono.keys(), (std::set<std::string>{"resolution", "curve"}));

    // Back into a dialog; the refused kinds leave their set alone.
    struct Case {
        const char* what;
        ImageParameters params;
        int points;  // of set R afterwards
        int preset;  // of set G afterwards
    };
    // Builds parameters holding a single entry. The value's type is left open so that the cases
    // can store a wrong type under a right name.
    auto with = [](const char* name, const auto& value) {
        ImageParameters q;
        q.set(name, value);
        return q;
    };
    std::vector<double> many;
    for (int i = 0; i < 70; ++i) many.push_back(i / 70.0), many.push_back(0.5);
    // After Reset, R has two points and G has preset 0, so 2 and 0 mean "unchanged". The int list
    // would make three points if its type were accepted, and the plain number 2 would select LOG.
    // A list that is too long is cut to 64 points instead of being refused.
    const std::vector<Case> cases = {
        {"all", p, 3, 1},
        {"odd list", with("curve_r", std::vector<double>{0, 0, 0.5}), 2, 0},
        {"empty list", with("curve_r", std::vector<double>{}), 2, 0},
        {"one point", with("curve_r", std::vector<double>{0.5, 0.5}), 2, 0},
        {"int list", with("curve_r", std::vector<std::int32_t>{0, 0, 1, 1, 0, 1}), 2, 0},
        {"too many", with("curve_r", many), 64, 0},
        {"preset of another kind", with("preset_g", MaskSize::SMALL), 2, 0},
        {"preset as number", with("preset_g", std::int32_t(2)), 2, 0},
        {"log", with("preset_g", ToneCurvePreset::LOG), 2, 2},
    };
    for (const auto& c : cases) {
        ToneCurveDialogModel m;
        m.Reset(control, true);
        m.SetImageParameters(c.params, control);
        EXPECT_EQ(m.PointCount(1), c.points) << c.what;
        EXPECT_EQ(m.Preset(2), c.preset) << c.what;
        EXPECT_TRUE(m.AtPreset(2)) << c.what;
    }
}

// A small base to hold the parameter file.
struct FileBase : lumivex::ImageDialogCore {};

// A written file is checked by the oracle's own reader, then read back by the model. Files laid
// out differently follow, and a refused file must leave the sets as they were.
TEST(ToneCurveDialog, CurveFiles) {
    const auto dir = lumivex::test::MakeTempDir("tcd-files");
    auto m = FromLine("PointR=0,0,0.25,0.31,1,1 PresetG=Log", true);
    FileBase base;
    const std::string path = (dir / "curve1.txt").string();
    ASSERT_TRUE(m.WriteFile(base, path));
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, kOracle, "ini", path});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    // The oracle prints section, key and value separated by tabs. Several rows in one string also
    // fix their order. A set with its own points, such as R, still stores Preset 0.
    for (const char* row : {"General\tFileOwner\tLumivex\n", "General\tFileId\tToneCurve\n",
                            "General\tFileVersion\t4.0\n", "RGB\tPreset\t0\nRGB\tNum\t2\n",
                            "R\tPreset\t0\nR\tNum\t3\nR\tPos0\t0.000000,0.000000\nR\tPos1\t0.250000,0.310000\n",
                            "G\tPreset\t2\nG\tNum\t2\nG\tPos0\t0.000000,0.000000\nG\tPos1\t1.000000,1.000000\n"})
        EXPECT_NE(run.out.find(row), std::string::npos) << row << run.out;

    ToneCurveModel control;
    ToneCurveDialogModel back;
    back.Reset(control, true);
    ASSERT_EQ(back.ReadFile(base, path, control), ToneCurveDialogModel::FileResult::Read);
    EXPECT_EQ(back.ScriptLine(), "ToneCurve PresetRGB=Linear PointR=0,0,0.25,0.31,1,1 PresetG=Log PresetB=Linear");
    // The script line gives only the preset's name, so the table is compared as well: Log must
    // come back as its curve and not as a line between its two end points.
    EXPECT_EQ(back.Curve(2), m.Curve(2));

    // Written elsewhere: other key case, CR LF, odd counts and presets.
    struct Case {
        const char* what;
        const char* general;
        const char* body;
        bool read;
        const char* line;
    };
    // In the first row "0.5, ,0.75" gives the point 0.5, 0.75, preset 7 falls back to Linear, and
    // G with a single point uses its preset 3. Keys match in any case, but the owner's value must
    // match exactly.
    const std::vector<Case> cases = {
        {"other case", "fileowner=Lumivex\r\nFILEID=ToneCurve\r\nfileVersion=4.0\r\n",
         "[rgb]\r\nnum=3\r\npreset=1\r\npos0=0.0,0.0\r\nPOS1=0.5, ,0.75\r\npos2=1.0,1.0\r\n[r]\r\nNUM=2\r\nPreset=7\r\n"
         "pos0=0,0\r\npos1=1,1\r\n"
         "[G]\r\nNum=1\r\nPreset=3\r\nPos0=0.5,0.5\r\n",
         true, "ToneCurve PointRGB=0,0,0.5,0.75,1,1 PresetR=Linear PresetG=IncContrast PresetB=Linear"},
        {"owner's case", "FileOwner=lumivex\r\nFileId=ToneCurve\r\nFileVersion=4.0\r\n", "[RGB]\r\nPreset=1\r\n", false,
         nullptr},
        {"kind", "FileOwner=Lumivex\r\nFileId=Flat\r\nFileVersion=4.0\r\n", "[RGB]\r\nPreset=1\r\n", false, nullptr},
        {"newer", "FileOwner=Lumivex\r\nFileId=ToneCurve\r\nFileVersion=4.1\r\n", "[RGB]\r\nPreset=1\r\n", false,
         nullptr},
    };
    for (const auto& c : cases) {
        const std::string p = (dir / "in.txt").string();
        // Binary mode keeps each CR LF as written. The temporary stream closes at the end of this
        // statement, so the file is complete before ReadFile opens it.
        std::ofstream(p, std::ios::binary) << "[General]\r\n" << c.general << c.body;
        ToneCurveDialogModel d;
        d.Reset(control, true);
        // Gives B a state that differs from the reset one. An accepted file without a [B] section
        // turns it back to Linear; a refused one must leave DecContrast.
        d.SetPreset(3, 4);
        d.SetPresetCurve(3, control);
        const auto result = d.ReadFile(base, p, control);
        EXPECT_EQ(result == ToneCurveDialogModel::FileResult::Read, c.read) << c.what;
        if (c.read)
            EXPECT_EQ(d.ScriptLine(), c.line) << c.what;
        else
            EXPECT_EQ(d.ScriptLine(), "ToneCurve PresetRGB=Linear PresetR=Linear PresetG=Linear PresetB=DecContrast")
                << c.what;
    }
    // 100 points in a file: the first 64; a monochrome image reads only RGB.
    std::string body = "[RGB]\nNum=100\n";
    // x runs from 0 to 1 in steps of 1/99, so the 64 points kept end at 63/99, about 0.636.
    for (int k = 0; k < 100; ++k)
        body += "Pos" + std::to_string(k) + "=" + lumivex::dlg::FormatReal("%f", k / 99.0) + ",0.5\n";
    body += "[R]\nNum=3\nPos0=0,0\nPos1=0.5,0.1\nPos2=1,1\n";
    const std::string p = (dir / "many.txt").string();
    std::ofstream(p) << "[General]\nFileOwner=Lumivex\nFileId=ToneCurve\nFileVersion=4.0\n" << body;
    ToneCurveDialogModel mono;
    mono.Reset(control, false);
    ASSERT_EQ(mono.ReadFile(base, p, control), ToneCurveDialogModel::FileResult::Read);
    EXPECT_EQ(mono.PointCount(0), 64);
    EXPECT_EQ(mono.Sets(), 1);
}

// The same seed and plane count give the same pixels, which lets the replay test build identical
// images separately. The static manager is shared by all of them.
std::shared_ptr<CZylImage> MakeImage(int planes, unsigned seed) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 9, 7, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 255.0f);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 255.0);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) *image->GetImageAdr(x, y, p, CZylImage::ModeWrite, nullptr) = u(rng);
    }
    return image;
}

// Two identical images take the two routes: one gets the model's Apply, the other the replay host
// fed with the model's script line. Their pixels must agree exactly.
TEST(ToneCurveDialog, ReplayEqualsTheDialogsOperation) {
    for (int planes : {1, 3}) {
        // The dialog: a point placed on the curve, a pattern, a pad press.
        ToneCurveDialogModel m;
        ToneCurveModel control;
        m.Reset(control, planes == 3);
        control.SetClickPoint(0.3f);
        m.ReadBack(0, control);
        m.Show(0, control);
        // A press changes the table but not the set's points, so the script line could not carry
        // it. The click and ReadBack that follow bring table and recorded points together again.
        ASSERT_TRUE(m.DirectionPad(ToneCurveDialogModel::kUp, control));
        // Moved by hand to a new point so that the recorded points give it.
        control.SetClickPoint(0.7f);
        m.ReadBack(0, control);
        if (planes == 3) {
            m.SetPreset(3, 1);
            m.SetPresetCurve(3, control);
        }
        auto dialogImage = MakeImage(planes, 7);
        // Copied before Apply changes the image, so the operation has the original pixels as its
        // source.
        auto source = std::make_shared<CZylImage>(*dialogImage);
        ASSERT_EQ(m.Apply(*dialogImage, source.get(), nullptr, 1), 1);

        auto replayImage = MakeImage(planes, 7);
        const lumivex::dlg::ReplayRow* row = lumivex::dlg::FindReplayDialog("tonecurve");
        ASSERT_TRUE(row);
        auto host = row->make();
        host->Set(nullptr, replayImage, nullptr, nullptr, 0, 1);
        std::string command, params;
        ASSERT_EQ(CScript::SplitCmd(m.ScriptLine(), command, params), 1);
        // The replay runs in a fixed order: Set hands over the image, then PreScriptProc,
        // ScriptProc with the parameters alone, and AfterScriptProc.
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    ASSERT_EQ(replayImage->GetPixelGrayRaw(x, y, p), dialogImage->GetPixelGrayRaw(x, y, p))
                        << planes << " " << x << "," << y << "," << p;
        // Guards against both routes doing nothing, which would also make them equal: one pixel is
        // compared with a freshly made, untouched image.
        EXPECT_NE(replayImage->GetPixelGrayRaw(1, 1, 0), MakeImage(planes, 7)->GetPixelGrayRaw(1, 1, 0));
        const auto head = replayImage->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "tone_curve_adjustment");
        // One key for the resolution plus one for each set: 1 + 4 for colour, 1 + 1 for
        // monochrome.
        EXPECT_EQ(head->params().keys().size(), planes == 3 ? 5u : 2u);
        const auto lines = lumivex::history_script_lines(head);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("tone_curve_adjustment"), std::string::npos) << lines.back();
    }
}

}  // namespace
