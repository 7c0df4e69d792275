// The image-adjustment panel's model: its worker against one direct run of
// the adjustment engine (bit for bit), the collapsing of a burst of
// changes into one further pass, a save that waits for the last block, a
// view moved during a pass, ending and reloading during a pass, the shadow
// and highlight coupling and the presets in the settings store.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "ImageTestSupport.h"
#include "qorbtc/ImgProcAdjust.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/ProcCtrlModel.h"
#include "qorpnl/ProcFrameModel.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

namespace {

const std::shared_ptr<CVmManager>& Manager() {
    static const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize, 1 << 16);
    return m;
}

std::unique_ptr<CZylImage> Noise(int w, int h, int planes, unsigned seed) {
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1,
                                             CZylImage::ProgressTarget{}, nullptr);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(100.0f, 900.0f);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
    for (int p = 0; p < planes; ++p) image->SetLevel(p, 100.0, 900.0);
    return image;
}

std::unique_ptr<CZylImage> Copy(const CZylImage& image) {
    auto c = std::make_unique<CZylImage>();
    EXPECT_TRUE(c->CopyImage(image, CZylImage::ProgressTarget{}, nullptr));
    return c;
}

// Bitwise equality of the pixels of every plane.
bool SamePixels(const CZylImage& a, const CZylImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes()) return false;
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                const float u = a.GetPixelGrayRaw(x, y, p), v = b.GetPixelGrayRaw(x, y, p);
                if (std::memcmp(&u, &v, sizeof u) != 0) return false;
            }
    return true;
}

// One direct run of the engine with the model's constants.
std::unique_ptr<CZylImage> Direct(const CZylImage& src, const ProcFrameModel& model, const CImgProcAdjustInfo& info) {
    auto dst = std::make_unique<CZylImage>();
    CImgProcAdjust engine;
    engine.Init();
    engine.SetParamConst(model.Constants());
    auto source = Copy(src);
    EXPECT_EQ(engine.SetImage(source.get(), dst.get()), 1);
    engine.SetImgProcAdjustInfo(info);
    EXPECT_EQ(engine.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);
    EXPECT_EQ(engine.Do(nullptr, 0), 1);
    return dst;
}

// Records the worker's reports; can hold the worker at its first block
// until the test lets it go (only this test sink waits, never the panel).
class Sink : public IProcSink {
public:
    void OnBlockDone(const CRect& rect) override {
        std::unique_lock<std::mutex> l(m);
        blocks.push_back(rect);
        ++blockCount;
        cv.notify_all();
        if (holdFirst && blockCount == 1) cv.wait(l, [this] { return released; });
    }
    void OnProgress(int, const std::string& text) override {
        std::lock_guard<std::mutex> l(m);
        if (!text.empty()) texts.push_back(text);
    }
    void OnImageAction(int action) override {
        std::lock_guard<std::mutex> l(m);
        actions.push_back(action);
        blocksAtAction = blockCount;
        cv.notify_all();
    }
    template <class Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock<std::mutex> l(m);
        // The bound only keeps a broken worker from hanging the run.
        return cv.wait_for(l, std::chrono::minutes(2), pred);
    }
    void Release() {
        std::lock_guard<std::mutex> l(m);
        released = true;
        cv.notify_all();
    }

    std::mutex m;
    std::condition_variable cv;
    bool holdFirst = false, released = false;
    int blockCount = 0, blocksAtAction = -1;
    std::vector<CRect> blocks;
    std::vector<std::string> texts;
    std::vector<int> actions;
};

void SetValue(ProcFrameModel& model, int index, double value) {
    model.WriteParams([&](CImgProcAdjustInfo& info) { info.GetParamInfoPtr(index)->dCurrent = value; });
}

struct Loaded {
    std::unique_ptr<CZylImage> src, dst;
};

Loaded Load(ProcFrameModel& model, int w, int h, int planes, unsigned seed) {
    Loaded l{Noise(w, h, planes, seed), nullptr};
    l.dst = Copy(*l.src);
    EXPECT_TRUE(model.SetImages(l.src.get(), l.dst.get()));
    model.ResetParameters();
    EXPECT_TRUE(model.BeginThread());
    return l;
}

}  // namespace

TEST(ProcFrameModel, BurstDuringAPassIsOneMorePassAndTheSaveWaitsForTheLastBlock) {
    ASSERT_EQ(lumivex::CRegistry::Write("ProcFrameBurst", "PreviewType", std::string("Block")), 1);
    ProcFrameModel model("ProcFrameBurst");
    model.Init();
    Sink sink;
    sink.holdFirst = true;
    model.SetSink(&sink);
    auto images = Load(model, 1100, 700, 3, 5);  // 3 x 2 blocks

    SetValue(model, 6, 0.4);  // self flat
    ASSERT_TRUE(model.Change(21 + 6).started);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount >= 1; }));
    // While the first block is held: many changes, the last one wins.
    for (int i = 1; i <= 8; ++i) {
        SetValue(model, 9, 0.1 * i);  // mid-tone
        EXPECT_TRUE(model.Change(21 + 9).started);
    }
    SetValue(model, 13, 0.5);  // sharpness
    EXPECT_TRUE(model.Change(21 + 13).started);
    EXPECT_FALSE(model.RequestImageAction(0)) << "a pass is pending: the save waits";
    const int heldBlocks = 1;
    sink.Release();
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.actions.empty(); }));
    model.EndThread();

    EXPECT_EQ(sink.actions, std::vector<int>{0});
    EXPECT_EQ(model.PassesBegun(), 2);
    EXPECT_EQ(model.PassesCompleted(), 1);
    EXPECT_EQ(sink.blocksAtAction, heldBlocks + 6) << "the whole second pass ran before the save";
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_EQ(sink.texts.back(), "保存準備中(83%)...");
    EXPECT_TRUE(SamePixels(*images.dst, *Direct(*images.src, model, model.Params())));
    // Nothing pending now: a save runs at once.
    EXPECT_TRUE(model.RequestImageAction(1));
}

TEST(ProcFrameModel, BlockUnderThePointerFirstThenTheVisibleOnes) {
    ASSERT_EQ(lumivex::CRegistry::Write("ProcFrameOrder", "PreviewType", std::string("Block")), 1);
    ProcFrameModel model("ProcFrameOrder");
    model.Init();
    Sink sink;
    model.SetSink(&sink);
    auto images = Load(model, 1000, 1000, 1, 7);  // 2 x 2 blocks of 500
    // The view shows the right half at zoom 1; the pointer on the lower right.
    ViewGeometry g{500, 1000, 1.0, 750.0, 500.0, true, 400.0, 900.0};
    model.PublishGeometry(g);
    SetValue(model, 9, 0.5);
    ASSERT_TRUE(model.Change(21 + 9).started);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount == 4; }));
    model.EndThread();
    const std::vector<CRect> expected{
        {500, 500, 1000, 1000}, {500, 0, 1000, 500}, {0, 0, 500, 500}, {0, 500, 500, 1000}};
    EXPECT_EQ(sink.blocks, expected);
    EXPECT_TRUE(SamePixels(*images.dst, *Direct(*images.src, model, model.Params())));
}

TEST(ProcFrameModel, ViewMovedDuringAPassIsTakenAtTheNextBlock) {
    ASSERT_EQ(lumivex::CRegistry::Write("ProcFrameMoved", "PreviewType", std::string("Block")), 1);
    ProcFrameModel model("ProcFrameMoved");
    model.Init();
    Sink sink;
    sink.holdFirst = true;
    model.SetSink(&sink);
    auto images = Load(model, 1000, 1000, 1, 8);  // 2 x 2 blocks of 500
    // The whole image in view, the pointer on the upper left.
    model.PublishGeometry({1000, 1000, 1.0, 500.0, 500.0, true, 100.0, 100.0});
    SetValue(model, 9, 0.5);
    ASSERT_TRUE(model.Change(21 + 9).started);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount >= 1; }));
    // While the first block is held the view scrolls to the lower left
    // quarter at zoom 2, the pointer over it.
    model.PublishGeometry({500, 500, 2.0, 250.0, 750.0, true, 100.0, 400.0});
    sink.Release();
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount == 4; }));
    model.EndThread();

    ASSERT_EQ(sink.blocks.size(), 4u);
    EXPECT_EQ(sink.blocks[0], (CRect{0, 0, 500, 500}));
    EXPECT_EQ(sink.blocks[1], (CRect{0, 500, 500, 1000})) << "the block under the moved pointer comes next";
    auto sorted = sink.blocks;
    std::sort(sorted.begin(), sorted.end(),
              [](const CRect& a, const CRect& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
    const std::vector<CRect> all{{0, 0, 500, 500}, {500, 0, 1000, 500}, {0, 500, 500, 1000}, {500, 500, 1000, 1000}};
    EXPECT_EQ(sorted, all) << "every block once";
    EXPECT_EQ(model.PassesBegun(), 1);
    EXPECT_TRUE(SamePixels(*images.dst, *Direct(*images.src, model, model.Params())));
}

TEST(ProcFrameModel, EndingAndReloadingDuringAPass) {
    ASSERT_EQ(lumivex::CRegistry::Write("ProcFrameEnd", "PreviewType", std::string("Line")), 1);
    ProcFrameModel model("ProcFrameEnd");
    model.Init();
    Sink sink;
    model.SetSink(&sink);
    auto first = Load(model, 600, 960, 3, 9);  // 20 bands
    SetValue(model, 13, 0.7);
    ASSERT_TRUE(model.Change(21 + 13).started);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount >= 1; }));
    EXPECT_FALSE(model.RequestImageAction(1));
    model.EndThread();  // returns after the block in progress
    EXPECT_FALSE(model.IsRunning());
    EXPECT_EQ(model.PendingImageAction(), -1) << "the waiting edit is dropped with the worker";
    EXPECT_EQ(model.ProcessingCount(), 0);

    // Another image: the new worker waits for the first change.
    ASSERT_TRUE(model.SetImages(nullptr, nullptr));
    auto second = Load(model, 300, 200, 3, 10);
    EXPECT_FALSE(model.Change(21 + 13).started) << "parameters equal to the engine's start nothing";
    SetValue(model, 2, 0.25);  // green
    const int before = sink.blockCount;
    ASSERT_TRUE(model.Change(21 + 2).started);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount == before + 5; }));  // 5 bands of 40
    model.EndThread();
    EXPECT_TRUE(SamePixels(*second.dst, *Direct(*second.src, model, model.Params())));
    EXPECT_TRUE(model.IsModified());

    // Without an image nothing starts; the change stays in the parameters.
    ASSERT_TRUE(model.SetImages(nullptr, nullptr));
    SetValue(model, 7, 0.3);
    EXPECT_FALSE(model.Change(21 + 7).started);
    EXPECT_EQ(model.Params().GetParamInfoPtr(7)->dCurrent, 0.3);
}

TEST(ProcFrameModel, ShadowAndHighlightAreKeptApart) {
    ASSERT_EQ(lumivex::CRegistry::Write("ProcFrameLevels", "LevelAdjust_Min_RangeRatio", 2.0), 1);
    ASSERT_EQ(lumivex::CRegistry::Write("ProcFrameLevels", "LevelAdjust_Max_RangeRatio", 1.0), 1);
    ProcFrameModel model("ProcFrameLevels");
    model.Init();
    ASSERT_EQ(model.Constants().fLevelAdjust_Min_RangeRatio, 2.0);
    ASSERT_EQ(model.Constants().fLevelAdjust_Max_RangeRatio, 1.0);
    ASSERT_EQ(model.Params().GetParamInfoPtr(4)->strRegName, "LevelAdjust_Min");
    ASSERT_EQ(model.Params().GetParamInfoPtr(5)->strRegName, "LevelAdjust_Max");
    auto images = Load(model, 64, 48, 3, 11);
    struct Case {
        double lo, hi;
        int code;
        bool coupled;
        double wantLo, wantHi;
    };
    const Case cases[] = {
        {1.0, 0.5, 25, true, 1.0, 1.0},       // shadow raised: highlight follows
        {1.0, 0.5, 26, true, 0.75, 0.5},      // highlight lowered: shadow follows
        {0.2, 0.5, 25, false, 0.2, 0.5},      // 0.4 < 1.5: apart already
        {-0.5, -1.0, 26, false, -0.5, -1.0},  // -1 < 0
    };
    for (const auto& c : cases) {
        model.WriteParams([&](CImgProcAdjustInfo& info) {
            info.GetParamInfoPtr(4)->dCurrent = c.lo;
            info.GetParamInfoPtr(5)->dCurrent = c.hi;
        });
        const auto r = model.Change(c.code);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.coupled, c.coupled) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(model.Params().GetParamInfoPtr(4)->dCurrent, c.wantLo);
        EXPECT_DOUBLE_EQ(model.Params().GetParamInfoPtr(5)->dCurrent, c.wantHi);
    }
    model.EndThread();
}

// The worker takes the values a change handed on, not a write that its
// change has yet to compare and couple: here it goes on to its next block
// between the write of crossed levels and their change.
TEST(ProcFrameModel, TheCouplingIsNotLostToAWorkerBetweenTheWriteAndTheChange) {
    const std::string section = "ProcFrameCoupledRace";
    ASSERT_EQ(lumivex::CRegistry::Write(section, "PreviewType", std::string("Block")), 1);
    ASSERT_EQ(lumivex::CRegistry::Write(section, "LevelAdjust_Min_RangeRatio", 2.0), 1);
    ASSERT_EQ(lumivex::CRegistry::Write(section, "LevelAdjust_Max_RangeRatio", 1.0), 1);
    ProcFrameModel model(section);
    model.Init();
    Sink sink;
    sink.holdFirst = true;
    model.SetSink(&sink);
    auto images = Load(model, 1100, 700, 3, 12);  // 3 x 2 blocks
    SetValue(model, 9, 0.5);
    ASSERT_TRUE(model.Change(21 + 9).started);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.blockCount >= 1; }));
    model.WriteParams([&](CImgProcAdjustInfo& info) {
        info.GetParamInfoPtr(4)->dCurrent = 1.0;
        info.GetParamInfoPtr(5)->dCurrent = 0.5;
    });
    // The pass goes on from its held block and ends with the save asked
    // for meanwhile: the worker has read the parameters for every block.
    EXPECT_FALSE(model.RequestImageAction(0));
    sink.Release();
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.actions.empty(); }));
    const auto r = model.Change(21 + 4);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.coupled);
    EXPECT_DOUBLE_EQ(model.Params().GetParamInfoPtr(5)->dCurrent, 1.0);
    model.EndThread();
}

TEST(ProcFrameModel, PresetsInTheSettingsStore) {
    const std::string section = "ProcFramePresets";
    ProcFrameModel model(section);
    model.Init();
    EXPECT_EQ(ProcFrameModel::PresetSection(section, 2), section + "\\Preset3");
    EXPECT_EQ(model.PresetMask(), 0);
    SetValue(model, 0, 1.5);
    SetValue(model, 4, -0.25);
    ASSERT_TRUE(model.WritePreset(0, true));
    ASSERT_TRUE(model.WritePreset(2, true));
    EXPECT_EQ(model.PresetMask(), 5);
    EXPECT_FALSE(model.WritePreset(4, true));
    std::string text;
    lumivex::CRegistry::Read(section + "\\Preset1", "Enable", std::string(), text);
    EXPECT_EQ(text, "yes");

    CImgProcAdjustInfo info;
    info.GetParamInfoPtr(7)->dCurrent = 0.9;
    ASSERT_TRUE(model.ReadPreset(2, &info));
    EXPECT_EQ(info.GetParamInfoPtr(0)->dCurrent, 1.5);
    EXPECT_EQ(info.GetParamInfoPtr(4)->dCurrent, -0.25);
    EXPECT_EQ(info.GetParamInfoPtr(7)->dCurrent, 0.0) << "unstored values are defaults";

    // Disabling keeps the stored values; a disabled preset reads nothing.
    ASSERT_TRUE(model.WritePreset(2, false));
    EXPECT_EQ(model.PresetMask(), 1);
    CImgProcAdjustInfo untouched;
    untouched.GetParamInfoPtr(7)->dCurrent = 0.9;
    EXPECT_FALSE(model.ReadPreset(2, &untouched));
    EXPECT_EQ(untouched.GetParamInfoPtr(7)->dCurrent, 0.9);
    double kept = 0;
    lumivex::CRegistry::Read(section + "\\Preset3", "LevelAdjust_Min", 0.0, &kept);
    EXPECT_EQ(kept, -0.25);
    EXPECT_FALSE(model.ReadPreset(-1, nullptr));
}

TEST(ProcCtrlModel, RowsMatchTheEngineAndTheInputRules) {
    const CImgProcAdjustInfo info;
    int seen = 0;
    for (const auto& row : ProcRows()) {
        const auto* p = info.GetParamInfoPtr(row.param);
        ASSERT_NE(p, nullptr);
        // Negative input is kept exactly where the engine allows it.
        EXPECT_EQ(row.negative, p->dMin < 0.0) << p->strRegName;
        EXPECT_EQ(ProcRowOfControl(row.editId), &row);
        EXPECT_EQ(ProcRowOfControl(row.spinId)->Code(), 21 + row.param);
        seen |= 1 << row.param;
    }
    EXPECT_EQ(seen, 0x3FFE) << "every parameter but the white balance has a row";
    const ProcRow& selfFlat = *ProcRowOfControl(2220);
    const ProcRow& shadow = *ProcRowOfControl(2224);
    EXPECT_EQ(info.GetParamInfoPtr(selfFlat.param)->strRegName, "SelfFlat");
    EXPECT_EQ(info.GetParamInfoPtr(shadow.param)->strRegName, "LevelAdjust_Min");
    EXPECT_EQ(RowInput(selfFlat, -0.3), 0.0);
    EXPECT_EQ(RowInput(shadow, -0.3), -0.3);
    EXPECT_EQ(SliderPos(0.29), 28) << "truncated, as the value times 100 is 28.999...";
    EXPECT_EQ(SliderPos(-0.5), -50);
    for (int radio : {0, 1, 2}) EXPECT_EQ(WhiteBalanceRadio(WhiteBalanceValue(radio)), radio);
    EXPECT_EQ(WhiteBalanceValue(1), 1.5);
    EXPECT_EQ(WhiteBalanceRadio(3.5), 0);
}

TEST(ProcCtrlModel, EnablingByImageAndPresets) {
    struct Case {
        int id;
        bool adjust, colour;
        int mask;
        std::optional<bool> want;
    };
    const Case cases[] = {
        {2203, true, true, 0, true},   {2203, true, false, 0, false}, {2216, true, false, 0, false},
        {2240, true, false, 0, false}, {2220, true, false, 0, true},  {2244, true, false, 0, true},
        {2256, false, true, 0, false}, {2258, true, false, 0, true},  {2267, false, true, 0, false},
        {2262, true, true, 4, true},   {2260, true, true, 4, false},  {2262, false, true, 4, false},
        {2205, false, false, 0, {}},   {2268, true, true, 0, {}},     {2270, false, true, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcControlEnabled(c.id, c.adjust, c.colour, c.mask), c.want) << c.id;
}

TEST(ProcCtrlModel, PresetTexts) {
    struct Case {
        int param;
        double value;
        bool stored;
        const char* want;
    };
    const Case cases[] = {{3, 0.5, true, "0.5"},    {3, 1.0, true, "1.0"},    {4, -0.25, true, "-0.25"},
                          {4, 0.0, true, "0.0"},    {9, 0.333, true, "0.33"}, {0, 1.5, true, "最頻値"},
                          {0, 2.5, true, "平均値"}, {0, 0.5, true, "しない"}, {5, 0.5, false, "-"}};
    for (const auto& c : cases) EXPECT_EQ(PresetValueText(c.param, c.value, c.stored), c.want);
    // Every parameter appears once in the table.
    int seen = 0;
    for (int p : PresetTableParams()) seen |= 1 << p;
    EXPECT_EQ(seen, 0x3FFF);
}

TEST(ProcCtrlModel, DeferredSendOnAFakeClock) {
    long now = 0, deadline = -1;
    int sends = 0;
    DeferredSend d([&](int ms) { deadline = now + ms; }, [&] { deadline = -1; }, [&] { ++sends; });
    auto advance = [&](long ms) {
        now += ms;
        if (deadline >= 0 && now >= deadline) d.Expired();
    };
    // Moves 100 ms apart keep restarting the timer; one send 500 ms after the last.
    for (int i = 0; i < 5; ++i) d.Move(false), advance(100);
    EXPECT_EQ(sends, 0);
    advance(399);
    EXPECT_EQ(sends, 0);
    advance(1);
    EXPECT_EQ(sends, 1);
    advance(1000);
    EXPECT_EQ(sends, 1);
    // Releasing sends at once and the timer is stopped.
    d.Move(false), advance(200);
    d.Move(true);
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(deadline, -1);
    advance(1000);
    EXPECT_EQ(sends, 2);
    EXPECT_FALSE(d.Pending());
}
