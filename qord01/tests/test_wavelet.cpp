// The multi-band wavelet dialog's model: its lines and readable texts
// against Python, the readers of lines, history steps and settings, the
// preview delay on a stepped clock, the decomposition cache counted by a
// spy, and with the real wavelet engine: the identity at all depths 100,
// a Haar level-1 change against PyWavelets, OK after a whole-image
// preview, a cancelled composition, and the replayed step.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/WaveletModel.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgWavelet.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using namespace lumivex::dlg;

// Writes the input to in.txt, lets the Python script turn it into out.txt and returns that file's
// rows without line ends. A failing child is reported here but does not stop the test. The
// caller's comparison of the rows then shows what is missing.
std::vector<std::string> RunOracle(const std::string& input, const std::filesystem::path& dir) {
    {
        // The stream lives in its own block, so the file is flushed and closed before the child
        // process opens it.
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/wavelet_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

TEST(WaveletModel, LinesAndTextsAgainstPython) {
    const auto dir = lumivex::test::MakeTempDir("wavelet-oracle");
    std::ostringstream in;
    // Under a locale with digit grouping, 10000 could be written with a separator, and the Python
    // side would split or reject it. The classic locale keeps plain digits.
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    // Each row is the type, the delete-lowest flag and the five depths. The values include
    // negatives, both ends of the depth range and type 12, which lies beyond the ten types 0 to 9
    // that the engine test runs.
    const int cases[][7] = {{9, 0, 100, 100, 100, 100, 100},     {0, 1, 150, -20, 700, 0, 3}, {3, 0, 1, 2, 3, 4, 5},
                            {8, 1, -10000, 10000, 99, 100, 101}, {12, 0, 100, 0, 0, 0, 0},    {1, 0, 7, 7, 7, 7, 7}};
    for (const auto& c : cases) {
        WaveletModel m;
        m.type = c[0];
        m.deleteLowest = c[1];
        in << "line";
        for (int v : c) in << ' ' << v;
        in << '\n';
        for (std::size_t k = 0; k < 5; ++k) m.depth[k] = c[k + 2];
        // One row per case, the script line and its readable text parted by a tab. Rows are
        // compared in order, so this list and the input must grow together in the same loop.
        got.push_back(m.ScriptLine() + "\t" + WaveletModel::ScriptToCmd(m.ScriptLine()));
    }
    EXPECT_EQ(RunOracle(in.str(), dir), got);
    EXPECT_EQ(WaveletModel().ScriptLine(),
              "MBWavelet Method=Daubechies10 Weight1=100 Weight2=100 Weight3=100 Weight4=100 Weight5=100 "
              "EraseLowestFreq=False");
}

TEST(WaveletModel, ReadingLinesStepsAndSettings) {
    struct Case {
        const char* params;
        int type, del;
        std::array<int, 5> depth;
    };
    // Method names match in any case, and a missing or unknown one gives type 9. Weights are held
    // to -10000..10000, so 20000 becomes 10000. A key that is absent falls back to depth 100 or
    // flag 0.
    const Case cases[] = {
        {" Method=daubechies4", 3, 0, {100, 100, 100, 100, 100}},
        {" Method=Symlet Weight2=20000 Weight3=-20000 EraseLowestFreq=true", 9, 1, {100, 10000, -10000, 100, 100}},
        {" Method=HAAR Weight1=0 EraseLowestFreq=False", 0, 0, {0, 100, 100, 100, 100}},
        {" Weight5=-20", 9, 0, {100, 100, 100, 100, -20}},
    };
    for (const Case& c : cases) {
        WaveletModel m;
        // These start values differ from the defaults, so a field that the reader forgets to reset
        // shows up as a leftover.
        m.type = 4, m.deleteLowest = 1, m.depth = {1, 2, 3, 4, 5};
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.type, c.type) << c.params;
        EXPECT_EQ(m.deleteLowest, c.del) << c.params;
        EXPECT_EQ(m.depth, c.depth) << c.params;
    }

    WaveletModel src;
    src.type = 2, src.deleteLowest = 1, src.depth = {10, 20, 30, 40, 50};
    WaveletModel back;
    // A round trip: what HistoryParameters writes, SetImageParameters must read back unchanged.
    back.SetImageParameters(src.HistoryParameters());
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.deleteLowest, 1);
    EXPECT_EQ(back.depth, src.depth);
    // A step without "delete_lowest" turns it off; a type that is no
    // registered wavelet leaves the type.
    ImageParameters step;
    // The step's names count from one while the array counts from zero, so "depth2" lands in
    // depth[1].
    step.set("type", 3).set("depth2", std::int32_t(7));
    back.SetImageParameters(step);
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.deleteLowest, 0);
    EXPECT_EQ(back.depth[1], 7);
    EXPECT_EQ(lumivex::EnumManager::to_string(CImgWavelet::Daubechies10), "Daubechies10");

    (void)lumivex::CRegistry::RemoveRegKey(WaveletModel::kSection);
    WaveletModel s;
    s.deleteLowest = 1;
    // Argument 1 writes the settings and 0 reads them. The flag is stored as the text TRUE, and
    // reading accepts lower case too, which the hand-written "true" below checks.
    s.UpdateRegistry(1);
    std::string text;
    (void)lumivex::CRegistry::Read(WaveletModel::kSection, "DeleteLowestRes", std::string(), text);
    EXPECT_EQ(text, "TRUE");
    std::string lower = "true";
    lumivex::CRegistry::UpdateReg(WaveletModel::kSection, "DeleteLowestRes", std::string(), lower, 1);
    WaveletModel r;
    r.UpdateRegistry(0);
    EXPECT_EQ(r.deleteLowest, 1);
    (void)lumivex::CRegistry::RemoveRegKey(WaveletModel::kSection);

    // A positive step lowers the depth by one, while zero or a negative step raises it. The result
    // stops at 10000.
    EXPECT_EQ(WaveletModel::SpinDepth(10000, -1), 10000);
    EXPECT_EQ(WaveletModel::SpinDepth(5, 1), 4);
    EXPECT_EQ(WaveletModel::SpinDepth(5, 0), 6);
    // The slider covers only 0..500 although a depth may lie outside that, so the position is
    // clamped for display: 700 gives 500 and -20 gives 0.
    EXPECT_EQ(WaveletModel::SliderPos(700), 500);
    EXPECT_EQ(WaveletModel::SliderPos(-20), 0);
    // width × height without overflow, held to one band of the height.
    EXPECT_EQ(WaveletModel::PreviewAmount(100, 50), 3);
    // The product here is 3,600,000,000, more than a signed 32-bit int can hold, so it must be
    // formed in a wider type.
    EXPECT_EQ(WaveletModel::PreviewAmount(60000, 60000), 1800000);
}

TEST(PreviewDelay, OnePreviewAfterABurstAndOnlyThePendingId) {
    std::int64_t now = 0;
    // The clock is a callback reading the local variable, so the test moves time by assignment and
    // never waits.
    PreviewDelay d([&] { return now; });
    int previews = 0;
    // "150" typed: three keys 100 ms apart, each re-arming the edit's timer.
    for (int key = 0; key < 3; ++key) {
        // The arms fall at 0, 100 and 200, and each replaces the deadline before it. Only the last
        // one counts: nothing is due at 1100, and the id comes out at 1200.
        d.Arm(1005, PreviewDelay::kEditMs);
        now += 100;
        previews += d.Poll() != 0;
    }
    now = 1100;
    previews += d.Poll() != 0;
    EXPECT_EQ(previews, 0);
    now = 1200;
    EXPECT_EQ(d.Poll(), 1005);
    now = 5000;
    // A timer fires once. Poll clears it when it returns the id, so a much later poll finds
    // nothing.
    EXPECT_EQ(d.Poll(), 0);
    // A slider scroll replaces the edit's timer: only its id fires.
    d.Arm(1005, PreviewDelay::kEditMs);
    d.Arm(1044, PreviewDelay::kSliderMs);
    EXPECT_EQ(d.Deadline(), 5500);
    // Asking for the replaced id is refused and leaves the pending one armed. The next call can
    // therefore still fire 1044, which uses it up.
    EXPECT_FALSE(d.Fire(1005));
    EXPECT_TRUE(d.Fire(1044));
    EXPECT_FALSE(d.Fire(1044));
    // An immediate control cancels it.
    d.Arm(1007, PreviewDelay::kSpinMs);
    d.Cancel();
    now += 10000;
    EXPECT_EQ(d.Poll(), 0);
}

// The real engine, with the steps counted and a composition that can fail.
struct Spy : WaveletCalls {
    int decompositions = 0, compositions = 0;
    bool failCompose = false;
    std::vector<float> lastWeights;
    int Decompose(CZylImage& b, int levels) override {
        // Counted before forwarding, so a call that fails in the engine is counted as well.
        ++decompositions;
        return WaveletCalls::Decompose(b, levels);
    }
    int Compose(CZylImage& b, int levels, float low, const std::vector<float>& w1, const std::vector<float>& w2,
                const std::vector<float>& w3) override {
        ++compositions;
        lastWeights = w1;
        // Returning 0 stands for a cancelled composition. The weights are recorded before this,
        // and the engine is not called.
        if (failCompose) return 0;
        return WaveletCalls::Compose(b, levels, low, w1, w2, w3);
    }
};

// The largest absolute difference over the planes of a. The right and bottom edges are exclusive,
// and both images must cover the rectangle and have those planes.
float MaxDiff(const CZylImage& a, const CZylImage& b, const CRect& r) {
    float m = 0;
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                m = std::max(m, std::abs(a.GetPixelGrayRaw(x, y, p) - b.GetPixelGrayRaw(x, y, p)));
    return m;
}

TEST(WaveletModel, CacheDecomposesOnlyForANewTypeOrArea) {
    auto undo = helpertest::MakeImage(64, 64, 1, helpertest::RandomValues(64 * 64, 3, 0, 255));
    auto target = std::make_shared<CZylImage>(*undo);
    WaveletModel m;
    Spy spy;
    const CRect quarter{0, 0, 32, 32};
    auto area = lumivex::ImageProcExecuteContext::make_partial_context(&quarter);
    // The first run fills the cache. Every later count in this test builds on the same model and
    // spy, so the order of the runs matters.
    ASSERT_EQ(m.Apply(*target, *undo, &area, true, nullptr, spy), 1);
    m.depth[0] = 150;
    ASSERT_EQ(m.Apply(*target, *undo, &area, true, nullptr, spy), 1);
    EXPECT_EQ(spy.decompositions, 1);  // the depth only recomposes
    EXPECT_EQ(spy.compositions, 2);
    m.type = 0;
    ASSERT_EQ(m.Apply(*target, *undo, &area, true, nullptr, spy), 1);
    EXPECT_EQ(spy.decompositions, 2);
    // The whole image: decomposed once; a final run with nothing changed
    // keeps the previewed pixels and records the step.
    ASSERT_EQ(m.Apply(*target, *undo, nullptr, true, nullptr, spy), 1);
    EXPECT_EQ(spy.decompositions, 3);
    const int composed = spy.compositions;
    auto previewed = std::make_shared<CZylImage>(*target);
    ASSERT_EQ(m.Apply(*target, *undo, nullptr, true, nullptr, spy), 1);
    EXPECT_EQ(spy.compositions, composed);
    EXPECT_EQ(MaxDiff(*target, *previewed, {0, 0, 64, 64}), 0.f);
    // Guards the zero difference above: the kept pixels must be the composed ones, with depth 150
    // on the first level, and not simply the undo image.
    EXPECT_GT(MaxDiff(*target, *undo, {0, 0, 64, 64}), 1.f);
    ASSERT_TRUE(target->HistoryNode());
    EXPECT_EQ(target->HistoryNode()->name(), WaveletModel::kOperation);
    // Depth -20 reaches the composition as -0.2.
    m.depth[4] = -20;
    ASSERT_EQ(m.Apply(*target, *undo, nullptr, true, nullptr, spy), 1);
    EXPECT_FLOAT_EQ(spy.lastWeights[4], -0.2f);
    // Weights are depths divided by 100, so the 150 set earlier arrives as 1.5.
    EXPECT_FLOAT_EQ(spy.lastWeights[0], 1.5f);
}

TEST(WaveletModel, CancelledCompositionRestoresTheAreaAndRecordsNothing) {
    auto undo = helpertest::MakeImage(64, 64, 1, helpertest::RandomValues(64 * 64, 4, 0, 255));
    // Target and undo come from different seeds. Restored pixels can thus be told from untouched
    // ones: inside the area the target must equal undo, outside it must keep its own values.
    auto target = helpertest::MakeImage(64, 64, 1, helpertest::RandomValues(64 * 64, 5, 0, 255));
    WaveletModel m;
    Spy spy;
    spy.failCompose = true;
    const CRect r{8, 8, 40, 40};
    auto area = lumivex::ImageProcExecuteContext::make_partial_context(&r);
    const auto nodeBefore = target->HistoryNode();
    EXPECT_EQ(m.Apply(*target, *undo, &area, true, nullptr, spy), 0);
    EXPECT_EQ(m.message, WaveletModel::kMsgCancelled);
    EXPECT_EQ(m.composed, 0);
    EXPECT_EQ(MaxDiff(*target, *undo, r), 0.f);
    EXPECT_GT(MaxDiff(*target, *undo, {0, 0, 8, 8}), 1.f);  // outside untouched
    EXPECT_EQ(target->HistoryNode(), nodeBefore);
}

TEST(WaveletModel, RealEngineAgainstPyWavelets) {
    const auto dir = lumivex::test::MakeTempDir("wavelet-engine");
    auto undo = helpertest::MakeImage(64, 64, 1, helpertest::RandomValues(64 * 64, 6, 0, 255));
    // All depths 100 with the lowest kept: the image again, for every type.
    for (int t = 0; t <= 9; ++t) {
        auto target = std::make_shared<CZylImage>(*undo);
        WaveletModel m;
        m.type = t;
        WaveletCalls real;
        ASSERT_EQ(m.Apply(*target, *undo, nullptr, false, nullptr, real), 1);
        EXPECT_LT(MaxDiff(*target, *undo, {0, 0, 64, 64}), 2e-3f) << t;
    }
    // Haar with level 1 weighted 0: the image without its finest detail.
    {
        // Raw floats, row by row, without a header. The size goes to the script on its input line,
        // and the block closes the file before the script runs.
        std::ofstream raw(dir / "img.raw", std::ios::binary);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float v = undo->GetPixelGrayRaw(x, y, 0);
                raw.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
    }
    for (int level : {1, 3}) {
        // The 0.25 must match the depth of 25 set on the model below. Levels count from one, so
        // level 3 is depth[2].
        const auto rows = RunOracle("haar 64 64 " + std::to_string(level) + " 0.25 " + (dir / "img.raw").string(), dir);
        // Checked before img.raw.out is opened, since that file is only worth reading when the
        // script reports success.
        ASSERT_EQ(rows, std::vector<std::string>{"ok"});
        std::ifstream out(dir / "img.raw.out", std::ios::binary);
        std::vector<float> want(64 * 64);
        out.read(reinterpret_cast<char*>(want.data()), std::streamsize(want.size() * sizeof(float)));
        auto target = std::make_shared<CZylImage>(*undo);
        WaveletModel m;
        m.type = 0;
        m.depth[std::size_t(level - 1)] = 25;
        WaveletCalls real;
        ASSERT_EQ(m.Apply(*target, *undo, nullptr, false, nullptr, real), 1);
        float worst = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                worst = std::max(worst, std::abs(target->GetPixelGrayRaw(x, y, 0) - want[std::size_t(y * 64 + x)]));
        EXPECT_LT(worst, 2e-3f) << level;
    }
}

TEST(WaveletHost, ReplayRecordsOneNamedStep) {
    auto image = helpertest::MakeImage(40, 24, 3, helpertest::RandomValues(40 * 24 * 3, 7, 0, 255));
    // The replay changes the image in place, so the copy for comparison must be taken first.
    auto before = std::make_shared<CZylImage>(*image);
    const auto* row = FindReplayDialog("mbwavelet");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->changesPixels);
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params =
        " Method=Daubechies4 Weight1=200 Weight2=50 Weight3=100 Weight4=100 Weight5=100 "
        "EraseLowestFreq=False";
    // The host is driven in the order of a replay: prepare, run the parameters, finish. Pixels and
    // history are looked at only after the last call.
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    EXPECT_GT(MaxDiff(*image, *before, {0, 0, 40, 24}), 1.f);
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), WaveletModel::kOperation);
    const auto lines = lumivex::history_script_lines(image->HistoryNode());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("WaveletType.Daubechies4"), std::string::npos) << lines.back();
    EXPECT_EQ(host->SetCmd(), 1);
    // The parameter text begins with a space, so joining it to the command name gives back a
    // complete script line.
    EXPECT_EQ(host->GetScript(), "MBWavelet" + params);
}

}  // namespace
