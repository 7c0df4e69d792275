// The image restoration dialog's model and window-less host: script lines
// and readable texts against a Python model, the reading of lines and of
// the three history forms, the settings with the three meanings of
// "noise", the checks and the enabling per method, the zoom steps and
// keys, the runs through recording calls (arguments, progress, failure),
// and a replayed line against the operations called directly.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/DeconvModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgWiener.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using namespace lumivex::dlg;

// Passes the input to the Python model through files and returns its output line by line. The
// inner block closes the input before the child starts. If the child fails the rows may be
// missing, so callers must check the count before indexing.
std::vector<std::string> RunOracle(const std::string& input) {
    const auto dir = lumivex::test::MakeTempDir("deconv-oracle");
    {
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/deconv_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

// Seventeen significant digits identify a double exactly, so Python computes from the same value
// and a difference in the texts comes from the formatting alone.
std::string R17(double v) { return FormatReal("%.17g", v); }

// A star field blurred a little, so that each method has work to do.
std::shared_ptr<CZylImage> Stars(int w, int h) {
    // Pixels are stored row by row over a background that rises by 0.5 per column. The star centre
    // (10, 9) gets 200 + 5 + 3000 = 3205. A 16 by 12 image contains only this centre; 32 by 28
    // contains all three.
    std::vector<float> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 200.0 + 0.5 * x;
            for (auto [cx, cy] : {std::pair{10, 9}, std::pair{22, 20}, std::pair{5, 25}}) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                s += 3000.0 * std::exp(-d2 / 4.0);
            }
            v.push_back(float(s));
        }
    auto image = helpertest::MakeImage(w, h, 1, v);
    (void)image->SetLevel(0, 150.0, 3500.0);
    return image;
}

// One recorded call. The meaning of a, b and c depends on the operation: radius and gamma for
// Wiener, radius and noise for MEM, radius, gain and readout noise for Lucy. The progress value -1
// marks a call that was given none.
struct Call {
    std::string what;
    double a = 0, b = 0, c = 0;
    int iteration = 0;
    int progress = -1;
};

// Takes the place of the real operations and notes their arguments in call order, leaving the
// image untouched. The three restoration calls answer with the settable result, so a test can act
// out a failure by setting it to 0.
class Recorder : public DeconvCalls {
public:
    std::vector<Call> calls;
    int result = 1;
    int Wiener(CZylImage&, double r, double g, lumivex::ImageProcExecuteContext*, int progress) override {
        calls.push_back({"wiener", r, g, 0, 0, progress});
        return result;
    }
    int Mem(CZylImage&, double r, double n, int it, lumivex::ImageProcExecuteContext*, int progress) override {
        calls.push_back({"mem", r, n, 0, it, progress});
        return result;
    }
    int Lucy(CZylImage&, double r, double adu, double n, int it, lumivex::ImageProcExecuteContext*,
             int progress) override {
        calls.push_back({"lucy", r, adu, n, it, progress});
        return result;
    }
    void AutoLevel(CZylImage&, lumivex::ImageProcExecuteContext*) override { calls.push_back({"auto"}); }
};

TEST(DeconvModel, LinesAndReadableTextsAgainstPython) {
    // The fixed seed keeps the drawn values the same from run to run, so a failing index can be
    // looked at again.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> real(0, 60);
    std::uniform_int_distribution<int> bit(0, 1), it(1, 9999);
    std::ostringstream in;
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    for (int i = 0; i < 60; ++i) {
        DeconvModel m;
        // The method repeats every 3 rounds and the whole-number values every 4, so over 60 rounds
        // each method meets both whole and fractional numbers. Whole ones matter because they are
        // written without a decimal point, as in PSFRadius=2.
        m.method = i % 3;
        m.autoLevel = bit(rng);
        auto value = [&] { return i % 4 == 0 ? std::trunc(real(rng)) : real(rng) / 7.0; };
        m.radius = value(), m.gamma = value(), m.noise = value();
        m.iteration = it(rng);
        m.adu = value(), m.readout = value();
        in << m.method << ' ' << m.autoLevel << ' ' << R17(m.radius) << ' ' << R17(m.gamma) << ' ' << R17(m.noise)
           << ' ' << m.iteration << ' ' << R17(m.adu) << ' ' << R17(m.readout) << '\n';
        // The script line and the readable text made from it form one row with a tab between them,
        // matching the rows the Python model writes.
        const std::string line = m.ScriptLine();
        got.push_back(line + "\t" + DeconvModel::ScriptToCmd(line));
    }
    const auto want = RunOracle(in.str());
    // This must stop the test on a mismatch, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;

    EXPECT_EQ(DeconvModel::ScriptToCmd(
                  "Deconv Method=LR PSFRadius=2 MaxRepeat=20 ADGain=1.5 ReadOutNoise=10 AutoLevel=False"),
              "画像復元 種類=ルーシー&リチャードソン法 PSF半径=2 最大繰り返し回数=20 AD変換ゲイン=1.5 "
              "リードアウトノイズ=10 自動レベル調整=オフ");
    // A line carries only the keys of its own method, so gamma and the MEM noise are absent here.
    // The settings not assigned show the values a new model starts with.
    DeconvModel m;
    m.method = 2, m.radius = 1.5;
    EXPECT_EQ(m.ScriptLine(), "Deconv Method=LR PSFRadius=1.5 MaxRepeat=20 ADGain=1 ReadOutNoise=20 AutoLevel=True");
}

TEST(DeconvModel, ReadingLines) {
    // Expected values after reading a line. A key the method uses falls back to its default when
    // absent, and too small a number is raised to the limit: MaxRepeat=0 gives 1, PSFRadius=-2
    // gives 0. An unknown or absent method reads as Wiener. The method name ignores case, but only
    // "False" turns the automatic level off; "false" leaves it on.
    struct Row {
        const char* params;
        int method;
        double radius, gamma, noise;
        int iteration;
        double adu, readout;
        int autoLevel;
    };
    // Keys of other methods keep the values held before (here 9 each).
    const Row rows[] = {
        {" Method=lr MaxRepeat=0", 2, 1.0, 9, 9, 1, 1.0, 20.0, 1},
        {" Method=Blind PSFRadius=-2", 0, 0.0, 0.001, 9, 9, 9, 9, 1},
        {" Method=MEM PSFRadius=2.5 Noise=0.3 MaxRepeat=7 Gamma=4 AutoLevel=False", 1, 2.5, 9, 0.3, 7, 9, 9, 0},
        {" Method=Wiener Gamma=-1 Noise=5 AutoLevel=false", 0, 1.0, 0.0, 9, 9, 9, 9, 1},
        {" PSFRadius=3 ADGain=-4 ReadOutNoise=5", 0, 3.0, 0.001, 9, 9, 9, 9, 1},
        {" Method=LR ADGain=-4 ReadOutNoise=5 MaxRepeat=-3 AutoLevel=True", 2, 1.0, 9, 9, 1, 0.0, 5.0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.params);
        DeconvModel m;
        // The value 9 is none of the defaults, so it tells a setting that was not touched from one
        // that was reset.
        m.gamma = m.noise = m.adu = m.readout = 9.0;
        m.iteration = 9;
        // Starting from off shows that a line without AutoLevel switches it on.
        m.autoLevel = 0;
        m.SetScriptParam(r.params);
        EXPECT_EQ(m.method, r.method);
        EXPECT_EQ(m.radius, r.radius);
        EXPECT_EQ(m.gamma, r.gamma);
        EXPECT_EQ(m.noise, r.noise);
        EXPECT_EQ(m.iteration, r.iteration);
        EXPECT_EQ(m.adu, r.adu);
        EXPECT_EQ(m.readout, r.readout);
        EXPECT_EQ(m.autoLevel, r.autoLevel);
    }
}

TEST(DeconvModel, HistoryFormsAndTheLock) {
    // The history key "noise" has two meanings: in a Lucy step it is the readout noise of the
    // camera, in a MEM step the noise of the method.
    ImageParameters lucy;
    lucy.set("radius", 2.0)
        .set("adu", 1.5)
        .set("noise", 12.0)
        .set("iteration", std::int32_t(30))
        .set("auto_level", true);
    ImageParameters mem;
    mem.set("radius", 1.5).set("noise", 0.2).set("iteration", std::int32_t(8));
    ImageParameters wiener;
    wiener.set("radius", 3.0).set("gamma", 0.01);

    DeconvModel m;
    m.method = 0;
    m.SetImageParameters(&lucy);  // no operation name: nothing
    EXPECT_EQ(m.methodLocked, 0);
    EXPECT_EQ(m.radius, 1.0);

    // The operation name has to be set before the parameters are handed over, since it decides the
    // method and which member "noise" goes to.
    m.historyOperation = "deconvolution_lucy";
    m.SetImageParameters(&lucy);
    EXPECT_EQ(m.methodLocked, 1);
    EXPECT_EQ(m.method, 2);
    EXPECT_EQ(m.radius, 2.0);
    EXPECT_EQ(m.adu, 1.5);
    EXPECT_EQ(m.readout, 12.0);
    // The Lucy step's 12 went to the readout noise, so the MEM noise still has its starting value.
    EXPECT_EQ(m.noise, 0.1);
    EXPECT_EQ(m.iteration, 30);
    EXPECT_EQ(m.autoLevel, 1);
    // A step taken from the history fixes the method: its values make no sense for another one, so
    // the choice is disabled.
    EXPECT_FALSE(m.Enabled(m.method).combo);
    EXPECT_EQ(m.HistoryParameters(2), lucy);

    m.historyOperation = "deconvolution_mem";
    m.SetImageParameters(&mem);
    EXPECT_EQ(m.method, 1);
    EXPECT_EQ(m.noise, 0.2);
    // Left over from the Lucy step before, since reading a MEM step does not touch the camera
    // values.
    EXPECT_EQ(m.readout, 12.0);
    EXPECT_EQ(m.iteration, 8);
    EXPECT_EQ(m.autoLevel, 0);  // absent "auto_level" reads as off
    // With the automatic level off no "auto_level" key is produced, so the result equals the set
    // that never had one.
    EXPECT_EQ(m.HistoryParameters(1), mem);

    m.historyOperation = "deconvolution_wiener";
    m.SetImageParameters(&wiener);
    EXPECT_EQ(m.method, 0);
    EXPECT_EQ(m.gamma, 0.01);
    EXPECT_EQ(m.HistoryParameters(0), wiener);

    // The name of an operation that is not a restoration releases the lock, and the method can be
    // chosen again.
    m.historyOperation = "unsharp_masking";
    m.SetImageParameters(&wiener);
    EXPECT_EQ(m.methodLocked, 0);
    EXPECT_EQ(m.method, 0);
    EXPECT_TRUE(m.Enabled(0).combo);
}

TEST(DeconvModel, SettingsAndTheThreeNoises) {
    (void)lumivex::CRegistry::RemoveRegKey(DeconvModel::kSection);
    DeconvModel m;
    // With the section removed beforehand, reading (argument 0) has to give the default of each
    // setting. Argument 1 stores them.
    m.UpdateRegistry(0);
    EXPECT_EQ(m.method, 0);
    EXPECT_EQ(m.autoLevel, 1);
    EXPECT_EQ(m.radius, 1.0);
    EXPECT_EQ(m.gamma, 0.001);
    EXPECT_EQ(m.noise, 0.1);
    EXPECT_EQ(m.iteration, 20);
    EXPECT_EQ(m.adu, 1.0);
    EXPECT_EQ(m.readout, 20.0);
    m.noise = 0.25, m.readout = 7.5, m.iteration = 33, m.method = 2, m.autoLevel = 0;
    m.UpdateRegistry(1);
    // The stored names differ from the members: the MEM noise is kept under "Variance" and the
    // readout noise under "Noise". The values are read here without the model, because a swap in
    // both directions would cancel out in a round trip.
    double v = 0;
    lumivex::CRegistry::UpdateReg(DeconvModel::kSection, "Variance", 0.0, v, 0);
    EXPECT_EQ(v, 0.25);
    lumivex::CRegistry::UpdateReg(DeconvModel::kSection, "Noise", 0.0, v, 0);
    EXPECT_EQ(v, 7.5);
    int i = 0;
    lumivex::CRegistry::UpdateReg(DeconvModel::kSection, "Iteration", 0, i, lumivex::CRegistry::TYPE_INT, 0);
    EXPECT_EQ(i, 33);
    // A new object, so that the values can only come from the registry and not from members still
    // set.
    DeconvModel back;
    back.UpdateRegistry(0);
    EXPECT_EQ(back.method, 2);
    EXPECT_EQ(back.autoLevel, 0);
    EXPECT_EQ(back.noise, 0.25);
    EXPECT_EQ(back.readout, 7.5);
    // A stored method the workers do not know reads as the Wiener filter.
    int bad = 5;
    lumivex::CRegistry::UpdateReg(DeconvModel::kSection, "Method", 0, bad, lumivex::CRegistry::TYPE_INT, 1);
    back.UpdateRegistry(0);
    EXPECT_EQ(back.method, 0);
    // The radius the PSF dialog writes as text.
    std::string sigma = "2.345";
    // The last argument 1 stores the text. The model has to take its radius from a string here,
    // not from a stored number.
    lumivex::CRegistry::UpdateReg(DeconvModel::kSection, "Sigma", std::string(), sigma, 1);
    back.UpdateRegistry(0);
    EXPECT_EQ(back.radius, 2.345);
    (void)lumivex::CRegistry::RemoveRegKey(DeconvModel::kSection);
}

TEST(DeconvModel, ChecksEnablingAndZoom) {
    // The value 0 means accepted; otherwise it is the number of the message to show. In the last
    // row everything is 0 and 8132 comes back, so radius and gamma are judged before the others.
    struct Row {
        double radius, gamma, noise;
        int iteration;
        double adu, readout;
        int message;
    };
    const Row rows[] = {
        {1, 0.001, 0.1, 20, 1, 20, 0},  {0, 0.001, 0.1, 20, 1, 20, 8132}, {1, 0, 0.1, 20, 1, 20, 8132},
        {1, 0.001, 0, 20, 1, 20, 8150}, {1, 0.001, 0.1, 0, 1, 20, 8151},  {1, 0.001, 0.1, 1, 0, 20, 8144},
        {1, 0.001, 0.1, 1, 1, 0, 8144}, {0, 0, 0, 0, 0, 0, 8132},
    };
    for (const Row& r : rows) {
        DeconvModel m;
        m.method = 2;  // gamma is tested whatever the method
        m.radius = r.radius, m.gamma = r.gamma, m.noise = r.noise, m.iteration = r.iteration;
        m.adu = r.adu, m.readout = r.readout;
        EXPECT_EQ(m.CheckValue(), r.message) << r.radius << ' ' << r.gamma << ' ' << r.noise;
    }
    DeconvModel m;
    // One row per method, with the columns gamma, noise, iteration and camera. Wiener uses gamma
    // alone, MEM noise and iteration, Lucy iteration and the camera values.
    const bool want[3][4] = {{true, false, false, false}, {false, true, true, false}, {false, false, true, true}};
    for (int s = 0; s < 3; ++s) {
        const auto e = m.Enabled(s);
        EXPECT_EQ(e.gamma, want[s][0]);
        EXPECT_EQ(e.noise, want[s][1]);
        EXPECT_EQ(e.iteration, want[s][2]);
        EXPECT_EQ(e.camera, want[s][3]);
    }
    // The zoom moves in whole steps from 100% to 400%. At either end the step returns false, and
    // the matching button is disabled.
    EXPECT_EQ(m.ZoomLabel(), "100%");
    EXPECT_FALSE(m.Enabled(0).zoomOut);
    EXPECT_FALSE(m.ZoomOut());
    for (const char* label : {"200%", "300%", "400%"}) {
        EXPECT_TRUE(m.ZoomIn());
        EXPECT_EQ(m.ZoomLabel(), label);
    }
    EXPECT_FALSE(m.ZoomIn());
    EXPECT_EQ(m.Magnification(), 4.0);
    EXPECT_FALSE(m.Enabled(0).zoomIn);
    EXPECT_TRUE(m.Enabled(0).zoomOut);

    using K = DeconvModel::Key;
    constexpr unsigned C = lumivex::ImageDialogCore::kModCtrl, A = lumivex::ImageDialogCore::kModAlt;
    // Without Ctrl nothing is swallowed. Ctrl with an arrow is swallowed but zooms only when Alt
    // is held too, while plus and minus zoom with or without Alt. A release with Ctrl is swallowed
    // without a zoom, so one press makes one step.
    struct KeyRow {
        bool down;
        K key;
        unsigned mods;
        int swallowed, zoom;
    };
    const KeyRow keys[] = {
        {true, K::Up, C | A, 1, 1}, {true, K::Up, C, 1, 0},   {true, K::Down, C | A, 1, -1},
        {true, K::Down, C, 1, 0},   {true, K::Plus, C, 1, 1}, {true, K::Minus, C | A, 1, -1},
        {true, K::Plus, 0, 0, 0},   {true, K::Up, A, 0, 0},   {true, K::Other, C, 0, 0},
        {false, K::Plus, C, 1, 0},  {false, K::Up, C, 1, 0},  {false, K::Minus, 0, 0, 0},
    };
    for (const KeyRow& k : keys) {
        // The 9 is no possible step, so the check also proves that PreviewKey writes 0 when it
        // does not zoom.
        int zoom = 9;
        EXPECT_EQ(DeconvModel::PreviewKey(k.down, k.key, k.mods, zoom), k.swallowed) << int(k.key) << ' ' << k.mods;
        EXPECT_EQ(zoom, k.zoom) << int(k.key) << ' ' << k.mods;
    }
}

TEST(DeconvModel, RunsThroughRecordingCalls) {
    auto image = Stars(16, 12);
    // Trial: Wiener without progress, the others with; the automatic level
    // only after success; a refused value runs nothing.
    {
        DeconvModel m;
        m.method = 0;
        // Differs from the MEM noise of 0.1, so the recorded calls show which of the two each
        // operation received.
        m.readout = 17;
        Recorder r;
        // Trial runs the method given as its argument; the model's own method stays 0 through all
        // three calls.
        EXPECT_EQ(m.Trial(*image, 0, nullptr, r), 1);
        EXPECT_EQ(m.Trial(*image, 1, nullptr, r), 1);
        EXPECT_EQ(m.Trial(*image, 2, nullptr, r), 1);
        // Three operations, each followed by its automatic level, so the operations are at the
        // even positions 0, 2 and 4.
        ASSERT_EQ(r.calls.size(), 6u);
        EXPECT_EQ(r.calls[0].what, "wiener");
        EXPECT_EQ(r.calls[0].progress, 0);
        EXPECT_EQ(r.calls[1].what, "auto");
        EXPECT_EQ(r.calls[2].what, "mem");
        EXPECT_EQ(r.calls[2].progress, 1);
        EXPECT_EQ(r.calls[2].b, 0.1);
        EXPECT_EQ(r.calls[4].what, "lucy");
        EXPECT_EQ(r.calls[4].c, 17);  // the readout noise
        EXPECT_EQ(r.calls[4].iteration, 20);
        r.calls.clear();
        r.result = 0;
        EXPECT_EQ(m.Trial(*image, 1, nullptr, r), 0);
        // The failed operation was called but no automatic level came after it.
        ASSERT_EQ(r.calls.size(), 1u);
        m.noise = 0;
        // The check refuses the noise of 0 before any call, and -1 sets this apart from the 0 of
        // an operation that failed. The count of calls stays at 1.
        EXPECT_EQ(m.Trial(*image, 1, nullptr, r), -1);
        EXPECT_EQ(r.calls.size(), 1u);
    }
    // Processing: one step of the method's identifier on success; nothing
    // recorded and 0 on a refused value or a failed operation.
    struct Row {
        // The result is what the recorder answers and want is what Process returns. The last row
        // would succeed, but its radius of 0 is refused first. A null node means that the history
        // must not change.
        int method;
        int result;
        double radius;
        int want;
        const char* node;
    };
    const Row rows[] = {
        {1, 1, 2.0, 1, "deconvolution_mem"},
        {2, 1, 2.0, 1, "deconvolution_lucy"},
        {2, 0, 2.0, 0, nullptr},
        {0, 1, 0.0, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        auto target = Stars(16, 12);
        // Kept for comparison by identity: an unchanged pointer shows that no step was added.
        const auto before = target->HistoryNode();
        DeconvModel m;
        m.method = row.method;
        m.radius = row.radius;
        m.readout = 11;
        m.autoLevel = 0;
        Recorder r;
        r.result = row.result;
        EXPECT_EQ(m.Process(*target, nullptr, nullptr, 1, r), row.want);
        // Set in every row, including the refused value and the failed operation, so it does not
        // tell success.
        EXPECT_EQ(m.processed, 1);
        if (row.node) {
            ASSERT_NE(target->HistoryNode(), before);
            EXPECT_EQ(target->HistoryNode()->name(), row.node);
            EXPECT_TRUE(target->HistoryNode()->params().get("auto_level").is_null());
            // The Lucy step records the readout noise, here 11, under the key "noise", which is
            // the form SetImageParameters reads back.
            if (row.method == 2) EXPECT_EQ(target->HistoryNode()->params().get("noise").get_float64(), 11);
        } else {
            EXPECT_EQ(target->HistoryNode(), before);
        }
    }
}

TEST(DeconvHost, ReplayEqualsTheOperationsCalledDirectly) {
    struct Row {
        const char* line;
        int method;
        bool autoLevel;
    };
    const Row rows[] = {
        {" Method=Wiener PSFRadius=1.5 Gamma=0.01 AutoLevel=True", 0, true},
        {" Method=Wiener PSFRadius=1.2 Gamma=0.05 AutoLevel=False", 0, false},
        {" Method=MEM PSFRadius=1.5 Noise=0.1 MaxRepeat=3 AutoLevel=False", 1, false},
        {" Method=LR PSFRadius=1.5 MaxRepeat=3 ADGain=1.5 ReadOutNoise=10 AutoLevel=True", 2, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        auto image = Stars(32, 28);
        // The copy has to be made before the host runs, so that both ways start from the same
        // pixels and levels.
        auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        DeconvModel values;
        // The direct calls take their values from the same parser as the host, so this test
        // compares the running of a line and not its reading.
        values.SetScriptParam(r.line);
        int ok = 0;
        switch (r.method) {
            case 0: ok = lumivex::LentImage<CImgWiener>(*expected)->Do(values.radius, values.gamma, nullptr, 0); break;
            case 1:
                ok = lumivex::LentImage<CImgMem>(*expected)->Do(values.radius, values.noise, values.iteration, nullptr,
                                                                0);
                break;
            default:
                ok = lumivex::LentImage<CImgLucy>(*expected)->Do(values.radius, values.adu, values.readout,
                                                                 values.iteration, nullptr, 0);
                break;
        }
        ASSERT_EQ(ok, 1);
        // Comes after the operation, in the order the model uses, so that the levels compared
        // below are set from the restored pixels.
        if (r.autoLevel) CPrcAutoLevel::Do(expected.get(), nullptr, nullptr);

        const auto* row = FindReplayDialog("deconv");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->changesPixels);
        auto host = row->make();
        host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = r.line;
        // The replay order is preparation, the line itself, then the finishing step; each has to
        // report success.
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        // Compared without a tolerance, since both sides run the same operation on equal input.
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(image->GetPixel(x, y, 0), expected->GetPixel(x, y, 0)) << x << ',' << y;
        EXPECT_EQ(image->GetLevelMin(0), expected->GetLevelMin(0));
        EXPECT_EQ(image->GetLevelRange(0), expected->GetLevelRange(0));
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), DeconvModel::kOperations[r.method]);
        EXPECT_EQ(head->params().get("radius").get_float64(), values.radius);
        // The key is a boolean when the automatic level was on and is absent when it was off.
        EXPECT_EQ(head->params().get("auto_level").is_bool(), r.autoLevel);
        // The step before must not carry the same name, which would mean that the replay had
        // recorded the operation twice.
        for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), head->name());
        EXPECT_EQ(host->SetCmd(), 1);
        // Dropping 7 characters removes "Deconv " with its space, and the blank put in front
        // restores the form of the table. The lines above must therefore use the writer's own key
        // order and number format.
        EXPECT_EQ(" " + host->GetScript().substr(7), std::string(r.line));
    }
    // A refused value: the step reports failure and records nothing.
    auto image = Stars(16, 12);
    // The name is found with a capital as well as in lower case, as in the loop above.
    auto host = FindReplayDialog("Deconv")->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // The unknown method reads as Wiener and the radius -2 is raised to 0, which the value check
    // then refuses, so ScriptProc returns 0.
    std::string params = " Method=Blind PSFRadius=-2";
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 0);
    // Follows the first predecessor of each step back to the start of the history. A name
    // beginning with "deconvolution" would make rfind return 0 instead of npos.
    for (auto node = image->HistoryNode(); node; node = node->depends().empty() ? nullptr : node->depends()[0])
        EXPECT_EQ(node->name().rfind("deconvolution", 0), std::string::npos) << node->name();
}

}  // namespace
