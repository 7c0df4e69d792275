// The easy adjustments: the parameter table, the constants read from the
// settings with their clamps, the engine's statuses, reuse, rectangles and
// history on the recording stand-ins and the real level, colour and
// sharpening calls, and the state report.
#include "qorbtc/ImgProcAdjust.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgSelfFlat.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <span>

namespace {

using Policy = CVmManager::AllocationPolicy;

constexpr int W = 48, H = 40;

// A sky with noise and a few stars, different per plane, levels 0..4095.
std::unique_ptr<CZylImage> MakeSky(const std::shared_ptr<CVmManager>& m, int planes, unsigned seed) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, W, H, planes, 1.0, 0.0, 0);
    // Equal seeds and plane counts give equal images within one build, which the tests that
    // compare two engines depend on. The normal distribution is not fixed by the standard, so no
    // test should expect particular pixel values.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 15.0f);
    const int stars[][2] = {{7, 9}, {24, 20}, {40, 31}, {15, 33}};
    // The planes differ in background (300, 340, 380) and in upper level (3000, 3100, 3200), so a
    // mix-up of planes shows in the comparisons. The report test looks for 3100 and 3200 in the
    // text.
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double v = 300.0 + 40.0 * p + noise(rng);
                for (const auto& s : stars) {
                    const double d2 = (x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1]);
                    // A star adds 2500 at its centre and about 920 where d2 is 3.
                    v += 2500.0 * std::exp(-d2 / 3.0);
                }
                image->SetPixelGrayRaw(x, y, float(v), p);
            }
        (void)image->SetLevel(p, 100.0, 3000.0 + 100.0 * p);  // level setters always succeed
    }
    return image;
}

// Compares for exact equality, so both images must come from the same calculation and not merely
// from a close one. The planes are counted on a, and b needs at least as many. A failed ASSERT
// leaves this helper only; the calling test goes on.
void ExpectSamePixels(const CZylImage& a, const CZylImage& b, const CRect& r, const char* what) {
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ASSERT_EQ(a.GetPixelGrayRaw(x, y, p), b.GetPixelGrayRaw(x, y, p))
                    << what << " at " << x << "," << y << "," << p;
}

// Slider values by parameter index.
CImgProcAdjustInfo With(std::initializer_list<std::pair<int, double>> values) {
    // Starts from the defaults and changes only the listed parameters. The index has to be 0 to
    // 13, because GetParamInfoPtr returns null for others.
    CImgProcAdjustInfo info;
    for (const auto& [i, v] : values) info.GetParamInfoPtr(i)->dCurrent = v;
    return info;
}

// Every pixel item on, the level items at their defaults.
CImgProcAdjustInfo PixelItemsOn() {
    // Indices 6 to 13 belong to items 3 to 10, and a value other than 0 switches the item on. Some
    // of these numbers return as literals in the checks by hand, such as 0.6 for the noise cut,
    // and have to be changed together with them.
    return With({{6, 0.5}, {7, 0.6}, {8, 0.4}, {9, 0.7}, {10, 0.8}, {11, 0.5}, {12, 0.5}, {13, 0.6}});
}

// ---------------------------------------------------------------------------
// Parameters

TEST(EasyAdjustParams, TableOfTheFourteenParameters) {
    // An item is one step of the processing and a slot is a parameter's place within it. Item 1
    // has three slots and item 2 has two, so the 14 parameters make up 11 items.
    struct Row {
        const char* name;
        int item, slot;
        double def, min, max;
        const char* history;
    };
    const Row rows[] = {
        {"AutoWhiteBalance", 0, 0, 0.5, 0.5, 2.5, "auto_white_balance"},
        {"ColorLevelBalance_R", 1, 0, 0, -1, 1, "red"},
        {"ColorLevelBalance_G", 1, 1, 0, -1, 1, "green"},
        {"ColorLevelBalance_B", 1, 2, 0, -1, 1, "blue"},
        {"LevelAdjust_Min", 2, 0, 0, -1, 1, "shadow"},
        {"LevelAdjust_Max", 2, 1, 0, -1, 1, "highlight"},
        {"SelfFlat", 3, 0, 0, 0, 1, "self_flat"},
        {"NoiseCut_P", 4, 0, 0, 0, 1, "denoise"},
        {"Ddp_Strength", 5, 0, 0, 0, 1, "ddp"},
        {"ToneCurve_Strength", 6, 0, 0, 0, 1, "tone_curve"},
        {"MtxColor_Strength", 7, 0, 0, 0, 1, "color"},
        {"StarSharp", 8, 0, 0, 0, 1, "star_sharp"},
        {"StarEnhance", 9, 0, 0, 0, 1, "star_enhance"},
        {"MBUSM_Weight", 10, 0, 0, 0, 1, "sharpness"},
    };
    CImgProcAdjustInfo info;
    ASSERT_EQ(CImgProcAdjustInfo::GetCountForIndexParam(), 14);
    for (int i = 0; i < 14; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        const auto* p = info.GetParamInfoPtr(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->strRegName, r.name);
        EXPECT_EQ(p->dCurrent, r.def);
        EXPECT_EQ(p->dDefault, r.def);
        EXPECT_EQ(p->dMin, r.min);
        EXPECT_EQ(p->dMax, r.max);
        EXPECT_EQ(CImgProcAdjustInfo::GetHistoryName(i), r.history);
        eIMGPROCADJUST_DISP item{};
        int slot = -1;
        EXPECT_EQ(CImgProcAdjustBase::ToIMGPROCADJUST_DISPAndType(i, &item, &slot), 1);
        EXPECT_EQ(int(item), r.item);
        EXPECT_EQ(slot, r.slot);
        EXPECT_EQ(CImgProcAdjustBase::ToDispIndex(i), r.item);
        // The parameters of one item lie side by side, so the item's pointer plus the slot must be
        // the very address that the plain index gives.
        EXPECT_EQ(info.GetParamInfoPtr(eIMGPROCADJUST_DISP(r.item)) + r.slot, p);
    }
    // Outside the table.
    eIMGPROCADJUST_DISP item{};
    // One below and one above the valid indices 0 to 13.
    for (int bad : {-1, 14}) {
        EXPECT_EQ(info.GetParamInfoPtr(bad), nullptr);
        EXPECT_EQ(CImgProcAdjustBase::ToDispIndex(bad), -1);
        EXPECT_EQ(CImgProcAdjustBase::ToIMGPROCADJUST_DISPAndType(bad, &item, nullptr), 0);
    }
    EXPECT_EQ(CImgProcAdjustBase::ToIMGPROCADJUST_DISPAndType(3, nullptr, nullptr), 0);
    EXPECT_EQ(CImgProcAdjustBase::ToIMGPROCADJUST_DISPAndType(3, &item, nullptr), 1);  // the slot may be null
    EXPECT_EQ(CImgProcAdjustBase::ToDispIndex(eIMGPROCADJUST_DISP(11)), -1);
    // Item number 11, one past the last, falls back to the first item here, whereas ToDispIndex
    // above answers -1 for it.
    EXPECT_EQ(CImgProcAdjust::GetIMGPROCADJUST_DISP(11), IMGPROCADJUST_DISP_AUTOWHITEBALANCE);
    EXPECT_EQ(CImgProcAdjust::GetIMGPROCADJUST_DISP(9), IMGPROCADJUST_DISP_STARENHANCE);
}

TEST(EasyAdjustParams, CurrentValuesChangeFromTheFirstChangedItem) {
    CImgProcAdjustInfo a, b;
    // The return value is the first item that needs computing again; -1 means that nothing
    // changed, which is also the answer to a null pointer.
    EXPECT_EQ(a.SetCurrentAll(&b), -1);
    EXPECT_EQ(a.SetCurrentAll(nullptr), -1);
    EXPECT_EQ(a.IsEqualCurrentAll(nullptr), 0);
    b.GetParamInfoPtr(11)->dCurrent = 0.3;  // "StarSharp"
    EXPECT_EQ(a.IsEqualCurrentAll(&b), 0);
    // Index 11 is the only difference, and it belongs to item 8.
    EXPECT_EQ(a.SetCurrentAll(&b), 8);
    EXPECT_EQ(a.IsEqualCurrentAll(&b), 1);
    EXPECT_EQ(a.GetParamInfoPtr(11)->dCurrent, 0.3);
    // In index order, so the lower item wins.
    b.GetParamInfoPtr(13)->dCurrent = 0.2;
    b.GetParamInfoPtr(3)->dCurrent = -0.5;
    // Index 3 belongs to item 1 and index 13 to item 10. The smaller number is returned, since
    // everything from that item on depends on the change.
    EXPECT_EQ(a.SetCurrentAll(&b), 1);
    EXPECT_EQ(a.IsEqualDefault(), 0);
    a.SetDefaultAll();
    EXPECT_EQ(a.IsEqualDefault(), 1);
    EXPECT_EQ(a.GetParamInfoPtr(11)->dCurrent, 0.0);
    EXPECT_EQ(a.GetParamInfoPtr(0)->dCurrent, 0.5);

    // The whole part of the slider value picks the method: 0.9 is still NONE, 1.0 and 1.7 are
    // MODE, 2.0 and 2.5 are MEAN. The pairs around 1 and 2 pin down the borders.
    const std::pair<double, AutoWhiteBalance> methods[] = {
        {0.5, AutoWhiteBalance::NONE}, {0.9, AutoWhiteBalance::NONE}, {1.0, AutoWhiteBalance::MODE},
        {1.7, AutoWhiteBalance::MODE}, {2.0, AutoWhiteBalance::MEAN}, {2.5, AutoWhiteBalance::MEAN}};
    for (const auto& [v, m] : methods) EXPECT_EQ(CImgProcAdjustInfo::ToAutoWhiteBalance(v), m) << v;
}

// ---------------------------------------------------------------------------
// Constants

TEST(EasyAdjustConstants, StoredValuesAndTheirClamps) {
    using Const = CImgProcAdjust::tagParamConst;
    Const defaults{};
    ASSERT_EQ(CImgProcAdjust::ReadRegistryParamConst(&defaults, ""), 1);
    EXPECT_EQ(CImgProcAdjust::ReadRegistryParamConst(nullptr, "PanelProcFrame"), 0);
    {
        CImgProcAdjust engine;  // its constants are the defaults
        EXPECT_EQ(engine.IsEqualParamConst(defaults, nullptr), 1);
    }
    EXPECT_EQ(defaults.fDdp_Edge_A, 3e-5);
    EXPECT_EQ(defaults.mtxMtxColor_Matrix[1][2], -0.438);
    EXPECT_EQ(defaults.nDdp_Mask[2], 2);
    EXPECT_EQ(defaults.fMBUSM_Threshold[1], 255.0);
    EXPECT_EQ(defaults.bMBUSM_Brighter, 1);

    struct Row {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        std::function<void(Const&)> expect;  // applied to the defaults
    };
    // The values are stored as text, so a row tests the parsing as well as the limits. The two
    // edge constants are accepted or refused as a pair, and so are the two band radius constants:
    // A = 0 brings back both defaults, even beside a usable B of 0.5.
    const std::vector<Row> rows = {
        {"nothing stored", {}, [](Const&) {}},
        {"band 0 becomes 1", {{"MBUSM_R_Band", "0"}}, [](Const& c) { c.nMBUSM_R_Band = 1; }},
        {"band 9 becomes 6", {{"MBUSM_R_Band", "9"}}, [](Const& c) { c.nMBUSM_R_Band = 6; }},
        {"band -3 becomes 1", {{"MBUSM_R_Band", "-3"}}, [](Const& c) { c.nMBUSM_R_Band = 1; }},
        {"band 4 kept", {{"MBUSM_R_Band", "4"}}, [](Const& c) { c.nMBUSM_R_Band = 4; }},
        {"edge A 0 resets both", {{"Ddp_Edge_A", "0"}, {"Ddp_Edge_B", "0.5"}}, [](Const&) {}},
        {"edge B negative resets both", {{"Ddp_Edge_A", "1e-4"}, {"Ddp_Edge_B", "-1"}}, [](Const&) {}},
        {"edges kept",
         {{"Ddp_Edge_A", "1e-4"}, {"Ddp_Edge_B", "0.3"}},
         [](Const& c) { c.fDdp_Edge_A = 1e-4, c.fDdp_Edge_B = 0.3; }},
        {"anchor x 1.5 is 1", {{"ToneCurve_Anchor_X", "1.5"}}, [](Const& c) { c.fToneCurve_Anchor_X = 1.0; }},
        {"anchor x -0.5 is 0", {{"ToneCurve_Anchor_X", "-0.5"}}, [](Const& c) { c.fToneCurve_Anchor_X = 0.0; }},
        {"anchor height 2 is 1", {{"ToneCurve_Anchor_YMax", "2"}}, [](Const& c) { c.fToneCurve_Anchor_YMax = 1.0; }},
        {"band radius A 0 resets both", {{"MBUSM_R_A", "0"}, {"MBUSM_R_B", "3"}}, [](Const&) {}},
        {"band radius B negative resets both", {{"MBUSM_R_A", "0.01"}, {"MBUSM_R_B", "-2"}}, [](Const&) {}},
        {"booleans by their words",
         {{"MBUSM_Brighter", "no"}, {"MBUSM_Threshold_Max", "ON"}},
         [](Const& c) { c.bMBUSM_Brighter = 0, c.bMBUSM_Threshold[1] = 1; }},
        {"a boolean 2 is off", {{"MBUSM_Brighter", "2"}}, [](Const& c) { c.bMBUSM_Brighter = 0; }},
        {"indexed names",
         {{"MtxColor_Matrix_A23", "0.5"},
          {"Ddp_BlurType1", "7"},
          {"StarEnhance_Threshold_2", "0.2"},
          {"StarSharp_R_0", "4.5"},
          {"MBUSM_Threshold_Min_Buf", "12"},
          {"MBUSM_Threshold_Max_Val", "200"}},
         [](Const& c) {
             // Matrix names count from one, row first: A23 is [1][2]. The other indexed names
             // count from zero, and Min and Max stand for entries 0 and 1.
             c.mtxMtxColor_Matrix[1][2] = 0.5, c.nDdp_Mask[1] = 7, c.fStarEnhanceThreshold[2] = 0.2;
             c.fStarSharpR[0] = 4.5, c.fMBUSM_ThresholdBuf[0] = 12.0, c.fMBUSM_Threshold[1] = 200.0;
         }},
        {"the lower sharpness threshold is not read",
         {{"MBUSM_Threshold_Min", "yes"}, {"MBUSM_Threshold_Min_Val", "9"}},
         [](Const&) {}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A section of its own for each row keeps the values stored by one row from being read by
        // the next.
        const std::string section = "Test\\EasyAdjust" + std::to_string(n++);
        for (const auto& [name, text] : row.stored) ASSERT_EQ(lumivex::CRegistry::Write(section, name, text), 1);
        // The expectation starts from the defaults, so a row also fails when a constant it does
        // not mention has moved.
        Const expected = defaults, got{};
        row.expect(expected);
        ASSERT_EQ(CImgProcAdjust::ReadRegistryParamConst(&got, section), 1);
        CImgProcAdjust engine;
        engine.SetParamConst(expected);
        int item = -1;
        // The comparison is the engine's own, and therefore covers the constants that
        // IsEqualParamConst looks at. The item it returns goes into the failure message.
        EXPECT_EQ(engine.IsEqualParamConst(got, &item), 1) << "first differing item " << item;
    }
}

TEST(EasyAdjustConstants, AChangedConstantRecomputesFromItsItem) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage);
    auto src = MakeSky(m, 3, 1);
    CZylImage dst;
    CImgProcAdjust engine;
    ASSERT_EQ(engine.SetImage(src.get(), &dst), 1);
    engine.SetImgProcAdjustInfo(PixelItemsOn());
    ASSERT_EQ(engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(engine.Do(nullptr, 0), 1);
    // Marks the computed items as current: their status goes from 1 (to be computed) to 2
    // (reusable). The loop at the end needs this starting point to tell the items that were kept
    // from those that were reset.
    engine.DisposedDispStatus();

    auto c = engine.GetParamConst();
    engine.SetParamConst(c);  // equal: nothing happens
    EXPECT_EQ(engine.IsPreDoCompleted(), 1);
    // The sharpening threshold belongs to item 8. Items 3 to 7 come before it and stay at 2, while
    // 8, 9 and 10 go back to 1.
    c.fStarSharpThreshold[1] = 0.05;
    int item = -1;
    EXPECT_EQ(engine.IsEqualParamConst(c, &item), 0);
    EXPECT_EQ(item, IMGPROCADJUST_DISP_STARSHARP);
    engine.SetParamConst(c);
    EXPECT_EQ(engine.IsPreDoCompleted(), 0);
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(engine.GetDispStatus(i), i < 8 ? 2 : 1) << i;
}

// ---------------------------------------------------------------------------
// Engine

// Items 5, 8 and 9 against the filter members called by hand on each item's
// input and rectangle: the development prepared from the engine's source
// with the source's plane-0 median as highlight and its blur from the
// item's input, the star sharpening at rank 12 - 12 v with its centre kept,
// the star enhancement at weight 3 v. Pixels outside an item's rectangle
// are not compared (the engine's images keep older contents there).
void ExpectFilterItemsByHand(const CImgProcAdjust& e, CZylImage& src, const CRect& /*target*/) {
    // To be called after Do with all pixel items on, since item i reads the image of item i - 1
    // and an item that is off has no image. The inputs come from the engine, so a difference
    // points to the item under test and not to an earlier one.
    const auto c = e.GetParamConst();
    const auto info = e.GetImgProcAdjustInfo();
    const auto areaOf = [&](int i) -> const CRect& { return e.GetDisposeArea(i); };
    // Gives the filter object the shape of the input but the levels of the engine's result, so
    // that steps depending on levels see the same numbers as in the engine. The levels can be set
    // only after Create has made the planes.
    const auto like = [](CImgFilterSpecial& hand, const CZylImage& levels, const CZylImage& shape) {
        ASSERT_TRUE(hand.Create(shape));
        for (int p = 0; p < shape.GetPlanes(); ++p)
            (void)hand.SetLevel(p, levels.GetLevelMin(p), levels.GetLevelMax(p));
    };
    {
        SCOPED_TRACE("digital development");
        const CZylImage& got = *e.GetDisposeImage(5);
        CZylImage* in = e.GetDisposeImage(4);
        // For the width of 48 and the default constants this is 48 * 0.00003 + 0.2 = 0.20144, well
        // inside the limits 0 and 0.5.
        const double edge = std::clamp(W * c.fDdp_Edge_A + c.fDdp_Edge_B, 0.0, 0.5);
        const double edges[3] = {edge, edge, edge}, gammas[3] = {1.0, 1.0, 1.0};
        CImgFilterSpecial prep;
        like(prep, got, src);
        // These four are filled by DigitalDvlp1 from the source and handed on to DigitalDvlpOnly,
        // which applies them to the input of item 5. Taking them from that input instead would
        // give other numbers than the engine's.
        float min[3], range[3], A = 0.0f, mul[3];
        prep.DigitalDvlp1(CImgFilterSpecial::DigitalDvlpMedian(&src), c.nDdp_BlurType, edges, c.fDdp_EdgeWeight, gammas,
                          1, &src, min, range, A, mul, 0);
        EXPECT_NEAR(mul[0], 2.0f * A, 1e-4f * A);  // a flat sky at the median keeps its level
        CImgFilterSpecial hand;
        like(hand, got, *in);
        // The blur is prepared on the same object that develops afterwards, and from the item's
        // input, not from the source used for the four values above.
        ASSERT_EQ(hand.DigitalDvlpPrepareBlur(c.nDdp_BlurType, edges, c.fDdp_EdgeWeight, in), 1);
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&areaOf(5));
        hand.DigitalDvlpOnly(1, in, info.GetParamInfoPtr(8)->dCurrent, c.nDdp_Mask, min, range, A, mul, &context, 0);
        ExpectSamePixels(got, hand, areaOf(5), "item 5");
    }
    {
        SCOPED_TRACE("star sharpening");
        const CZylImage& got = *e.GetDisposeImage(8);
        CZylImage* in = e.GetDisposeImage(7);
        const double v = info.GetParamInfoPtr(11)->dCurrent;
        // The slider runs against the rank: 0 gives 12 and 1 gives 0, so the 0.5 used by the tests
        // gives 6 for all three planes.
        const double rank[3] = {12.0 - 12.0 * v, 12.0 - 12.0 * v, 12.0 - 12.0 * v};
        CImgFilterSpecial hand;
        like(hand, got, *in);
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&areaOf(8));
        hand.StarSharpFilter(c.fStarSharpR, rank, c.fStarSharpThreshold, 1, in, &context, 0);
        ExpectSamePixels(got, hand, areaOf(8), "item 8");
    }
    {
        SCOPED_TRACE("star enhancement");
        const CZylImage& got = *e.GetDisposeImage(9);
        CZylImage* in = e.GetDisposeImage(8);
        const double v = info.GetParamInfoPtr(12)->dCurrent;
        // A slider at 0.5 gives a weight of 1.5.
        const double weight[3] = {3.0 * v, 3.0 * v, 3.0 * v};
        CImgFilterSpecial hand;
        like(hand, got, *in);
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&areaOf(9));
        hand.StarEnhanceFilter2(c.fStarEnhanceR, weight, c.fStarEnhanceThreshold, 0, in, &context, 0);
        ExpectSamePixels(got, hand, areaOf(9), "item 9");
    }
}

// Holds a source, a destination and an engine set up on them. The order of the members matters:
// the manager has to exist before the source is made from it, and the engine, declared last, is
// destroyed before the images it was given. The seed is fixed, so two objects with the same number
// of planes start from equal sources.
struct Engine {
    std::shared_ptr<CVmManager> m = lumivex::test::MakeManager(Policy::WholeImage);
    std::unique_ptr<CZylImage> src;
    CZylImage dst;
    CImgProcAdjust engine;

    explicit Engine(const CImgProcAdjustInfo& info, int planes = 3) : src(MakeSky(m, planes, 7)) {
        // EXPECT and not ASSERT, as the return statement inside ASSERT does not compile in a
        // constructor.
        EXPECT_EQ(engine.SetImage(src.get(), &dst), 1);
        engine.SetImgProcAdjustInfo(info);
    }
};

// Checks the items against calls by hand, then changes one slider and sees which items run again.
// A status of 0 belongs to an item at its default, 1 to an item that the next Do computes and 2 to
// one whose image is reused.
TEST(EasyAdjustEngine, OneSliderChangeRecomputesOnlyFromItsItem) {
    Engine r(PixelItemsOn());
    CImgProcAdjust& e = r.engine;
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(e.GetDispStatus(i), i >= 3 ? 1 : 0) << i;
    ASSERT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    // Nothing has changed since the first preparation, so it stays valid and Do may follow
    // directly.
    EXPECT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_SKIPPED);
    ASSERT_EQ(e.Do(nullptr, 0), 1);

    // Each item by hand from the one before it.
    // The self flat (item 3) by hand from the source: its flat with the
    // radius fraction and the slider's level fraction, applied with the
    // flat's plane means.
    {
        // The cast selects the overload that takes an item, and item 3 leads to parameter 6. A
        // plain 3 would be a parameter index and give the blue balance.
        const double level = e.GetImgProcAdjustInfo().GetParamInfoPtr(eIMGPROCADJUST_DISP(3))->dCurrent;
        auto flat = std::make_shared<CZylImage>();
        ASSERT_EQ(CImgSelfFlat::MakeFlatImage(e.GetParamConst().fSelfFlatR, level, r.src.get(), flat), 1);
        float means[3];
        // The means are those of the finished flat, not of the source, so the division leaves the
        // general brightness of a plane about where it was.
        for (int p = 0; p < 3; ++p) means[p] = flat->GetAvrGrayRaw(p);
        CImgSelfFlat hand;
        ASSERT_TRUE(hand.Create(*r.src));
        hand.Do(r.src.get(), flat, means, nullptr);
        ExpectSamePixels(*e.GetDisposeImage(3), hand, CRect{0, 0, W, H}, "self flat");
    }
    ExpectFilterItemsByHand(e, *r.src, CRect{0, 0, W, H});
    // The noise cut (item 4) by hand from item 3's image, with its radius,
    // strength and Laplacian radius, on item 4's display levels.
    {
        const CZylImage& from = *e.GetDisposeImage(3);
        const CZylImage& got = *e.GetDisposeImage(4);
        CImgFilterMisc hand;
        ASSERT_TRUE(hand.Create(from));
        for (int p = 0; p < 3; ++p) (void)hand.SetLevel(p, got.GetLevelMin(p), got.GetLevelMax(p));
        // 2.0 and 3 are the default radius and Laplacian radius, and 0.6 is the slider at index 7.
        // The threshold is asked from the engine because the preparation derives it from the
        // image.
        hand.NoiseCutWithBrightness(e.GetNoiseCutThreshold(), 2.0, 0.6, 3, const_cast<CZylImage*>(&from), nullptr, 0);
        ExpectSamePixels(got, hand, CRect{0, 0, W, H}, "noise cut");
    }
    // Items 0 to 2 are at their defaults here and so have no image of their own.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.GetDisposeImage(i), nullptr);
    e.DisposedDispStatus();
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(e.GetDispStatus(i), 2) << i;

    // Only the sharpness moves: items 3 to 9 are reused as they are.
    CZylImage before9(*e.GetDisposeImage(9));
    auto info = e.GetImgProcAdjustInfo();
    info.GetParamInfoPtr(13)->dCurrent = 0.3;
    e.SetImgProcAdjustInfo(info);
    // New parameters withdraw the preparation, so PreDo has to come before the next Do.
    EXPECT_EQ(e.IsPreDoCompleted(), 0);
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(e.GetDispStatus(i), i == 10 ? 1 : 2) << i;
    ASSERT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(e.Do(nullptr, 0), 1);
    ExpectSamePixels(*e.GetDisposeImage(9), before9, CRect{0, 0, W, H}, "item 9 reused");

    // The sharpness by hand from item 9's image, with the radii of the six
    // bands for a 48-pixel width and the lower threshold at the sky mode.
    CImgFilterSharp hand;
    ASSERT_TRUE(hand.Create(before9));
    for (int p = 0; p < 3; ++p) (void)hand.SetLevel(p, before9.GetLevelMin(p), before9.GetLevelMax(p));
    // Read after PreDo on purpose. In a fresh engine the lower threshold is off and 0; the
    // preparation switches it on and sets it to the noise cut's threshold.
    const auto c = e.GetParamConst();
    EXPECT_EQ(c.bMBUSM_Threshold[0], 1);
    EXPECT_EQ(c.fMBUSM_Threshold[0], e.GetNoiseCutThreshold());
    double radius[6];
    // The steps double from band to band: (1 << k) - 1 is 0, 1, 3, 7, 15, 31. The first radius is
    // therefore 1.0 and the last 48 * 0.0062 / 63 * 31 + 1, about 1.146.
    for (int k = 0; k < 6; ++k) radius[k] = 48 * 0.0062 / 63 * ((1 << k) - 1) + 1.0;
    hand.SubBandUnSharpMask(radius[0], 0.3, radius[1], 0.3, radius[2], 0.3, radius[3], 0.3, radius[4], 0.3, radius[5],
                            0.3, 1, c.fMBUSM_Threshold[0], 0.0, 0, 255.0, 0.0, 1, 100.0, &before9, nullptr, 0);
    ExpectSamePixels(r.dst, hand, CRect{0, 0, W, H}, "sharpness");

    // A level item off its default makes every computed item current no more.
    e.DisposedDispStatus();
    info.GetParamInfoPtr(1)->dCurrent = 0.4;
    e.SetImgProcAdjustInfo(info);
    // Changed in the local copy only. The run that follows still sharpens with 0.3, and the engine
    // sees 0.35 at the next SetImgProcAdjustInfo, as the single difference.
    info.GetParamInfoPtr(13)->dCurrent = 0.35;
    e.DisposedDispStatus();
    ASSERT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(e.Do(nullptr, 0), 1);
    e.DisposedDispStatus();
    e.SetImgProcAdjustInfo(info);  // only item 10 changed ...
    // Setting the slider leaves item 9 reusable. It is the PreDo below that puts all items back to
    // 1, because the balance at index 1 is off its default.
    EXPECT_EQ(e.GetDispStatus(9), 2);
    ASSERT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(e.GetDispStatus(i), 1) << i;  // ... but the levels may have moved
}

TEST(EasyAdjustEngine, RectanglesWidenByTheLaterItemsRadiiOrShrinkOnFlaggedSides) {
    Engine r(PixelItemsOn());
    CImgProcAdjust& e = r.engine;
    ASSERT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    // For a 48-pixel width with the default constants: sharpness 4 (band 5's
    // radius 1.146), star enhancement 13 (the Gaussian of sigma 3 and the
    // high-pass of the sigma-1 blur), star sharpening 9, digital
    // development 1 (edge 0.201), noise cut 4 (the blur of 2 trunc(2)).
    const int radii[11] = {0, 0, 0, 31, 27, 26, 26, 26, 17, 4, 0};
    // The margins add up from the last item backwards: 4 for item 9, 4 + 13 = 17 for item 8, 17 +
    // 9 = 26 for item 7. The colour matrix and the tone curve need no neighbours, so items 6 and 5
    // stay at 26; the development makes it 27 for item 4 and the noise cut 31 for item 3.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(e.GetEffectMaxR(i), radii[i]) << i;

    const CRect target{10, 12, 30, 28};
    struct Row {
        std::uint32_t flags;
        int left, top, right, bottom;  // +1 shrinks that side
    };
    // From the highest byte down, the flags stand for top, left, right and bottom. The values FF,
    // 01 and 80 show that a byte counts as set whichever of its bits is on.
    const Row rows[] = {{0, 0, 0, 0, 0},           {0xFF000000u, 0, 1, 0, 0}, {0x00010000u, 1, 0, 0, 0},
                        {0x00000100u, 0, 0, 1, 0}, {0x00000001u, 0, 0, 0, 1}, {0x80808080u, 1, 1, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.flags);
        const CRect flipped{target.right, target.bottom, target.left, target.top};  // put in order by Do
        ASSERT_EQ(e.Do(&flipped, row.flags), 1);
        for (int i = 0; i < 11; ++i) {
            const int d = radii[i];
            // Item 9 with its margin of 4 gets 6, 8, 34, 32 when it widens and 14, 16, 26, 24 when
            // all sides shrink. Item 4 with 27 would run from -17 to 57 across and is cut to 0 and
            // 48.
            const CRect want{std::clamp(target.left + (row.left ? d : -d), 0, W),
                             std::clamp(target.top + (row.top ? d : -d), 0, H),
                             std::clamp(target.right + (row.right ? -d : d), 0, W),
                             std::clamp(target.bottom + (row.bottom ? -d : d), 0, H)};
            EXPECT_EQ(e.GetDisposeArea(i), want) << i;
        }
        // An item shrunk to nothing is not run at all: an empty rectangle
        // would reach the filters as the whole image.
        ExpectFilterItemsByHand(e, *r.src, target);
    }
    // Left over from the last row, where all sides shrink by 17: 10 + 17, 12 + 17, 30 - 17 and 28
    // - 17. A row added after it would change these numbers.
    EXPECT_EQ(e.GetDisposeArea(8), (CRect{27, 29, 13, 11}));  // shrunk past its middle: nothing computed

    // Inside the target a rectangle gives the pixels of the whole image.
    Engine whole(PixelItemsOn());
    ASSERT_EQ(whole.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(whole.engine.Do(nullptr, 0), 1);
    // A new engine on an equal source, so nothing outside the target can stem from an earlier,
    // larger run.
    Engine part(PixelItemsOn());
    ASSERT_EQ(part.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(part.engine.Do(&target, 0), 1);
    ExpectSamePixels(part.dst, whole.dst, target, "target of a partial run");
    // Right and bottom are exclusive, which makes this the first pixel past the corner; the
    // destination still has the zero it was created with.
    EXPECT_EQ(part.dst.GetPixelGrayRaw(target.right, target.bottom, 0), 0.0f);  // outside: not pasted

    // Rectangles that hold nothing.
    for (const CRect& bad : {CRect{60, 0, 70, 10}, CRect{5, 5, 5, 20}, CRect{-9, -9, -1, 30}})
        EXPECT_EQ(e.Do(&bad, 0), 0) << bad.left << "," << bad.top;
}

TEST(EasyAdjustEngine, PreparationAndItsRefusals) {
    CImgProcAdjust e;
    // Without images the preparation fails even when forced, and Do refuses because no preparation
    // has succeeded.
    EXPECT_EQ(e.PreDo(1), CImgProcAdjust::PREDO_RESULT_ERROR);
    EXPECT_EQ(e.Do(nullptr, 0), 0);
    auto m = lumivex::test::MakeManager(Policy::WholeImage);
    auto src = MakeSky(m, 3, 3);
    CZylImage empty, dst;
    EXPECT_EQ(e.SetImage(nullptr, &dst), 0);
    EXPECT_EQ(e.SetImage(src.get(), nullptr), 0);
    EXPECT_EQ(e.SetImage(&empty, &dst), 0);
    EXPECT_EQ(e.SetImage(src.get(), src.get()), 0);  // results would overwrite what later changes read

    // A destination of another shape is made again like the source.
    CZylImage small(m, DataTypeReal32, 5, 5, 1, 1.0, 0.0, 0);
    ASSERT_EQ(e.SetImage(src.get(), &small), 1);
    EXPECT_EQ(small.GetWidth(), W);
    EXPECT_EQ(small.GetPlanes(), 3);

    // Forced or not: the second preparation without changes is skipped.
    EXPECT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    EXPECT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_SKIPPED);
    // The argument 1 forces the preparation although nothing has changed.
    EXPECT_EQ(e.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);

    // Deleted intermediate images are made again and their items computed.
    e.SetImgProcAdjustInfo(PixelItemsOn());
    ASSERT_EQ(e.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(e.Do(nullptr, 0), 1);
    e.DisposedDispStatus();
    // The statuses were 2 just before. Once the images are gone there is nothing left to reuse, so
    // Do refuses until PreDo has made them again, and the items have to return to 1 in place of
    // passing empty images on.
    e.DeleteImage();
    EXPECT_EQ(e.Do(nullptr, 0), 0);
    ASSERT_EQ(e.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(e.GetDispStatus(i), 1) << i;
}

// The levels items and the colour matrix against the same calls by hand:
// the destination carries the adjusted levels, the source keeps its own.
TEST(EasyAdjustEngine, LevelItemsAndColourMatrixEqualTheCallsByHand) {
    struct Row {
        double awb;
        const char* what;
    };
    // One value for each of the three white balance branches: 1.5 for the mode, 2.2 for the mean
    // and 0.9 for none.
    for (const Row row : {Row{1.5, "mode"}, Row{2.2, "mean"}, Row{0.9, "none"}}) {
        SCOPED_TRACE(row.what);
        // Indices 1 to 3 are the colour balance, 4 and 5 the shadow and highlight levels and 10
        // the matrix strength. The matrix is the only item here that changes pixels.
        Engine r(With({{0, row.awb}, {1, 0.4}, {2, -0.2}, {3, 0.6}, {4, 0.3}, {5, -0.5}, {10, 0.7}}));
        const std::vector<double> srcMin = r.src->GetLevelMin(), srcMax = r.src->GetLevelMax();
        // Two copies, because the first is emptied by the Swap below once it has served for the
        // comparison, while the second has to keep the source's own levels for the matrix.
        CZylImage srcCopy(*r.src), original(*r.src);
        ASSERT_EQ(r.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
        ASSERT_EQ(r.engine.Do(nullptr, 0), 1);
        EXPECT_EQ(r.src->GetLevelMin(), srcMin);
        EXPECT_EQ(r.src->GetLevelMax(), srcMax);
        ExpectSamePixels(*r.src, srcCopy, CRect{0, 0, W, H}, "source");

        CImgAutoLevel levels;
        levels.Swap(&srcCopy);
        if (row.awb >= 2.0)
            levels.DoAutoWhiteBalanceByAvr();
        else if (row.awb >= 1.0)
            levels.DoAutoWhiteBalanceByMode();
        CImgColorLevelBalance balance;
        balance.Swap(&levels);
        // The balance sliders become factors through the default ratio 0.5 and offset 1: 0.4 gives
        // 1.2, -0.2 gives 0.9 and 0.6 gives 1.3.
        balance.Do(0.5 * 0.4 + 1.0, 0.5 * -0.2 + 1.0, 0.5 * 0.6 + 1.0, 0);
        // The range of plane 0 sets the shift. The lower level drops by 0.25 * 0.3 = 7.5 percent
        // of the range and the upper rises by 0.75 * 0.5 = 37.5 percent: 100 to 3100 would become
        // -125 to 4225.
        const double lo = balance.GetLevelMin(0), hi = balance.GetLevelMax(0);
        (void)balance.SetLevel(-1, lo - 0.25 * 0.3 * (hi - lo), hi - 0.75 * -0.5 * (hi - lo));
        CImgColorCorrect hand;
        ASSERT_TRUE(hand.Create(balance));
        for (int p = 0; p < 3; ++p) (void)hand.SetLevel(p, balance.GetLevelMin(p), balance.GetLevelMax(p));
        const auto c = r.engine.GetParamConst();
        const tagMATRIX mtx{1.316, -0.027, -0.289, -0.324, 1.762, -0.438, 0.085, -0.396, 1.311};
        // Element [2][1] is row 3, column 2, which is -0.396. Its mirror element [1][2] is -0.438,
        // so a matrix with rows and columns exchanged would be noticed.
        ASSERT_EQ(c.mtxMtxColor_Matrix[2][1], mtx.a32);
        // The matrix reads the source through its own levels, which PreDo
        // has put back.
        ASSERT_EQ(hand.Do(&mtx, 0.7, ToneOffset::NONE, 0.0f, 0, &original, nullptr, 0), 1);
        for (int p = 0; p < 3; ++p) {
            // The levels may differ in the last digits, since the sums here need not be formed in
            // the engine's order; the pixels below have to match exactly.
            EXPECT_DOUBLE_EQ(r.dst.GetLevelMin(p), balance.GetLevelMin(p)) << p;
            EXPECT_DOUBLE_EQ(r.dst.GetLevelMax(p), balance.GetLevelMax(p)) << p;
        }
        ExpectSamePixels(r.dst, hand, CRect{0, 0, W, H}, "colour matrix");

        // Prepared again, the levels start from the source's own: nothing
        // accumulates.
        const std::vector<double> dstMin = r.dst.GetLevelMin();
        ASSERT_EQ(r.engine.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);
        EXPECT_EQ(r.dst.GetLevelMin(), dstMin);
    }
    // A grey image: the colour matrix refuses, and its input passes on.
    Engine grey(With({{10, 0.7}}), 1);
    ASSERT_EQ(grey.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(grey.engine.Do(nullptr, 0), 1);
    ExpectSamePixels(grey.dst, *grey.src, CRect{0, 0, W, H}, "grey");
}

// The tone curve: the mode and the anchor between the ends of the first
// curve, and straight colour curves.
TEST(EasyAdjustEngine, ToneCurveThroughTheModeAndTheAnchor) {
    for (const double v : {0.5, 1.0}) {
        SCOPED_TRACE(v);
        Engine r(With({{9, v}}));
        ASSERT_EQ(r.engine.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);
        ASSERT_EQ(r.engine.Do(nullptr, 0), 1);
        // GetMode belongs to CImgAutoLevel, so a copy of the source is swapped into one and the
        // engine's source stays untouched.
        CImgAutoLevel copy;
        CZylImage src(*r.src);
        copy.Swap(&src);
        float mode = 0.0f;
        copy.GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
        // The levels that MakeSky gives plane 0, written out again here.
        const double g = 100.0, h = 3000.0, l = mode;
        // With the mode at or below the lower level, the second point would not lie to the right
        // of the first, and the expected curve would make no sense.
        ASSERT_GT(l, g);
        // For a mode of 300 the anchor lies at 2700 * 0.2 + 300 = 840, which is x = 0.255. At full
        // strength it is raised to 2700 * 0.4 + 300 = 1380, y = 0.441; at 0.5 it goes half the
        // way, to 1110 and y = 0.348. The second point stays on the diagonal, so the sky level
        // does not move.
        const double a = (h - l) * 0.2 + l;
        const double want[4][2] = {{0, 0},
                                   {(l - g) / (h - g), (l - g) / (h - g)},
                                   {(a - g) / (h - g), (((h - l) * 0.4 + l - a) * v + a - g) / (h - g)},
                                   {1, 1}};
        const SplinePoints& c0 = r.engine.GetSplineArray(0);
        ASSERT_EQ(c0.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(c0[std::size_t(k)].x, want[k][0]) << k;
            EXPECT_DOUBLE_EQ(c0[std::size_t(k)].y, want[k][1]) << k;
        }
        for (int i = 1; i < 4; ++i) EXPECT_EQ(r.engine.GetSplineArray(i).size(), 2u) << i;

        CImgSplineInterpolation hand;
        ASSERT_TRUE(hand.Create(*r.src));
        const SplinePoints curves[4] = {c0, r.engine.GetSplineArray(1), r.engine.GetSplineArray(2),
                                        r.engine.GetSplineArray(3)};
        (void)hand.Do(std::span<const SplinePoints>(curves), r.src.get(), nullptr, 0);  // reports nothing
        ExpectSamePixels(r.dst, hand, CRect{0, 0, W, H}, "tone curve");
    }
}

// ---------------------------------------------------------------------------
// History

std::string Script(const CZylImage& image) {
    // Joins the lines with line feeds, so that the text can be handed to Python as one program.
    std::string text;
    for (const std::string& line : image.History()->serialize_script()) text += line + "\n";
    return text;
}

TEST(EasyAdjustHistory, ChangedParametersOnlyOrTheSourcesOwnNode) {
    // Three parameters are off their defaults, and the history has to name just these.
    Engine r(With({{0, 1.5}, {11, 0.25}, {7, 0.5}}));
    ASSERT_EQ(r.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    for (int pass = 0; pass < 2; ++pass) {  // a second Do replaces the node, it does not chain
        ASSERT_EQ(r.engine.Do(nullptr, 0), 1);
        const auto node = r.dst.HistoryNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->name(), "easy_adjustment");
        ASSERT_EQ(node->depend_count(), 1u);
        // The node depends on the source's node itself, which ties the result to everything that
        // was done to the source before.
        EXPECT_EQ(node->get_depend(0), r.src->HistoryNode());
        EXPECT_EQ(node->params().keys(), (std::set<std::string>{"auto_white_balance", "denoise", "star_sharp"}));
        // The slider position 1.5 is recorded as the method it selects, while the other parameters
        // keep their numbers.
        EXPECT_EQ(node->get_param("auto_white_balance").get_enum_value_name(), "MODE");
        EXPECT_EQ(node->get_param("star_sharp").as_float64(), 0.25);
    }
    const std::string script = Script(r.dst);
    EXPECT_NE(script.find("lumivex.AutoWhiteBalance.MODE"), std::string::npos) << script;
    // The child process parses the script without running it. A syntax error would end Python
    // before the print, and the output would not be ok.
    const auto parsed =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast, sys; ast.parse(sys.argv[1]); print('ok')", script});
    EXPECT_EQ(parsed.out, "ok\n") << script;

    // Back at the defaults: the destination's history is the source's.
    r.engine.SetImgProcAdjustInfo(CImgProcAdjustInfo{});
    ASSERT_EQ(r.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    ASSERT_EQ(r.engine.Do(nullptr, 0), 1);
    EXPECT_EQ(r.dst.HistoryNode(), r.src->HistoryNode());
    ExpectSamePixels(r.dst, *r.src, CRect{0, 0, W, H}, "defaults paste the source");
}

// ---------------------------------------------------------------------------
// State report

std::string Untab(const std::string& s) {
    // Turns a backslash followed by t into a real tab. The raw string below keeps the two
    // characters apart, which leaves the tabs of the expected report visible. Another backslash,
    // or one at the very end, is copied as it is.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 't') {
            out += '\t';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

TEST(EasyAdjustReport, FreshEngine) {
    const CImgProcAdjust engine;
    // The report is compared as one text, so spaces, blank lines and the order of the sections all
    // count. Before SetImage the pointers and statuses are zero, while the constants have their
    // defaults and the four curves already hold the straight line from (0, 0) to (1, 1).
    EXPECT_EQ(engine.GetStringParamInfo(), Untab(R"(****************************************
* CImgProcAdjust Parameter Information *
****************************************

***** SrcImage *****
 Pointer\t: 0x0000000000000000

***** DstImage *****
 Pointer\t: 0x0000000000000000

***** DisposeImage *****
 [ 0] Pointer\t: 0x0000000000000000
 [ 1] Pointer\t: 0x0000000000000000
 [ 2] Pointer\t: 0x0000000000000000
 [ 3] Pointer\t: 0x0000000000000000
 [ 4] Pointer\t: 0x0000000000000000
 [ 5] Pointer\t: 0x0000000000000000
 [ 6] Pointer\t: 0x0000000000000000
 [ 7] Pointer\t: 0x0000000000000000
 [ 8] Pointer\t: 0x0000000000000000
 [ 9] Pointer\t: 0x0000000000000000
 [10] Pointer\t: 0x0000000000000000

***** ImgProcAdjustInfo *****
 [ 0 ( 0,  0)] Current = 0.500000, Default = 0.500000, Min = 0.500000, Max = 2.500000, RegName = AutoWhiteBalance
 [ 1 ( 1,  0)] Current = 0.000000, Default = 0.000000, Min = -1.000000, Max = 1.000000, RegName = ColorLevelBalance_R
 [ 2 ( 1,  1)] Current = 0.000000, Default = 0.000000, Min = -1.000000, Max = 1.000000, RegName = ColorLevelBalance_G
 [ 3 ( 1,  2)] Current = 0.000000, Default = 0.000000, Min = -1.000000, Max = 1.000000, RegName = ColorLevelBalance_B
 [ 4 ( 2,  0)] Current = 0.000000, Default = 0.000000, Min = -1.000000, Max = 1.000000, RegName = LevelAdjust_Min
 [ 5 ( 2,  1)] Current = 0.000000, Default = 0.000000, Min = -1.000000, Max = 1.000000, RegName = LevelAdjust_Max
 [ 6 ( 3,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = SelfFlat
 [ 7 ( 4,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = NoiseCut_P
 [ 8 ( 5,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = Ddp_Strength
 [ 9 ( 6,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = ToneCurve_Strength
 [10 ( 7,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = MtxColor_Strength
 [11 ( 8,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = StarSharp
 [12 ( 9,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = StarEnhance
 [13 (10,  0)] Current = 0.000000, Default = 0.000000, Min = 0.000000, Max = 1.000000, RegName = MBUSM_Weight

***** ParamConst *****
 fColorLevelBalance_Ratio = 0.500000
 fColorLevelBalance_Offset = 1.000000
 fLevelAdjust_Min_RangeRatio = -0.250000
 fLevelAdjust_Max_RangeRatio = -0.750000
 fSelfFlatR = 0.200000
 fNoiseCut_R = 2.000000
 nNoiseCut_RLap = 3
 nDdp_BlurType = 0
 fDdp_EdgeWeight = 0.000000
 nDdp_Mask = 0, 1, 2
 fDdp_Edge_A = 0.000030
 fDdp_Edge_B = 0.200000
 fToneCurve_Anchor_X = 0.200000
 fToneCurve_Anchor_YMax = 0.400000
 mtxMtxColor_Matrix[1X] = 1.316000, -0.027000, -0.289000
 mtxMtxColor_Matrix[2X] = -0.324000, 1.762000, -0.438000
 mtxMtxColor_Matrix[3X] = 0.085000, -0.396000, 1.311000
 fStarSharpR = 3.000000, 3.000000, 3.000000
 fStarSharpThreshold = 0.010000, 0.010000, 0.010000
 fStarEnhanceR = 3.000000, 3.000000, 3.000000
 fStarEnhanceThreshold = 0.010000, 0.010000, 0.010000
 bMBUSM_Threshold = 0, 0
 fMBUSM_Threshold = 0.000000, 255.000000
 fMBUSM_ThresholdBuf = 0.000000, 0.000000
 bMBUSM_Brighter = 1
 fMBUSM_Brighter = 100.000000
 nMBUSM_R_Band = 6
 fMBUSM_R_A = 0.006200
 fMBUSM_R_B = 1.000000

***** ParamSrcImage *****
 fOrgLevelMin = 0.000000, 0.000000, 0.000000
 fOrgLevelMax = 0.000000, 0.000000, 0.000000

***** ParamPreDo *****
 [ 0] nEffectMaxR = 0
 [ 1] nEffectMaxR = 0
 [ 2] nEffectMaxR = 0
 [ 3] nEffectMaxR = 0
 [ 4] nEffectMaxR = 0
 [ 5] nEffectMaxR = 0
 [ 6] nEffectMaxR = 0
 [ 7] nEffectMaxR = 0
 [ 8] nEffectMaxR = 0
 [ 9] nEffectMaxR = 0
 [10] nEffectMaxR = 0
 fNoiseCut_Threshold = 0.000000
 fDdp_Edge = 0.000000, 0.000000, 0.000000
 fDdp_Min = 0.000000, 0.000000, 0.000000
 fDdp_Rng = 0.000000, 0.000000, 0.000000
 fDdp_A256 = 0.000000
 fDdp_Mul = 0.000000, 0.000000, 0.000000
 aSplineArray[0][0] : Point = (0.000000, 0.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[0][1] : Point = (1.000000, 1.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[1][0] : Point = (0.000000, 0.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[1][1] : Point = (1.000000, 1.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[2][0] : Point = (0.000000, 0.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[2][1] : Point = (1.000000, 1.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[3][0] : Point = (0.000000, 0.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 aSplineArray[3][1] : Point = (1.000000, 1.000000), uiDispose = 1, fS = 0.000000, fU = 0.000000, fA2 = 0.000000, fA3 = 0.000000
 fStarSharpN = 0.000000, 0.000000, 0.000000
 fStarEnhanceMag = 0.000000, 0.000000, 0.000000
 fMBUSM_R = 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000

***** DispStatus *****
 [ 0]:0
 [ 1]:0
 [ 2]:0
 [ 3]:0
 [ 4]:0
 [ 5]:0
 [ 6]:0
 [ 7]:0
 [ 8]:0
 [ 9]:0
 [10]:0

***** PreDoCompleted *****
 bPreDoCompleted = 0

***** DisposeArea *****
 rectDisposeArea[ 0] = (0, 0)-(0, 0)
 rectDisposeArea[ 1] = (0, 0)-(0, 0)
 rectDisposeArea[ 2] = (0, 0)-(0, 0)
 rectDisposeArea[ 3] = (0, 0)-(0, 0)
 rectDisposeArea[ 4] = (0, 0)-(0, 0)
 rectDisposeArea[ 5] = (0, 0)-(0, 0)
 rectDisposeArea[ 6] = (0, 0)-(0, 0)
 rectDisposeArea[ 7] = (0, 0)-(0, 0)
 rectDisposeArea[ 8] = (0, 0)-(0, 0)
 rectDisposeArea[ 9] = (0, 0)-(0, 0)
 rectDisposeArea[10] = (0, 0)-(0, 0)

)"));
}

TEST(EasyAdjustReport, PreparedEngineShowsItsImagesAndCurves) {
    // Index 9 is the tone curve, item 6, so this is the one item that gets an image.
    Engine r(With({{9, 0.5}}));
    ASSERT_EQ(r.engine.PreDo(0), CImgProcAdjust::PREDO_RESULT_OK);
    const std::string s = r.engine.GetStringParamInfo();
    char line[64];
    // The address is printed as 16 digits with capital letters, just as the report writes it; the
    // finished line takes about 30 of the 64 characters.
    std::snprintf(line, sizeof line, " Pointer\t: 0x%016llX\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(r.src.get())));
    EXPECT_NE(s.find(line), std::string::npos);
    EXPECT_NE(s.find(" Level[2]\t: 100.000000, 3200.000000, 1.000000\n"), std::string::npos);
    EXPECT_EQ(s.find(" [ 6] Pointer\t: 0x0000000000000000\n"), std::string::npos);
    // Item 5 is off and its pointer is null. The search text runs on into the next line to make
    // sure that the two entries follow one another.
    EXPECT_NE(s.find(" [ 5] Pointer\t: 0x0000000000000000\n [ 6] Pointer"), std::string::npos);
    // The tab after the space marks the lines of an intermediate image. Item 6 shows the upper
    // level 3100 of plane 1, as the source has it.
    EXPECT_NE(s.find(" \tLevel[1]\t: 100.000000, 3100.000000, 1.000000\n"), std::string::npos);
    // The first curve holds the mode and the anchor between its ends.
    EXPECT_NE(s.find(" aSplineArray[0][3] : Point = (1.000000, 1.000000)"), std::string::npos) << s;
    EXPECT_NE(s.find(" aSplineArray[1][1] : Point = (1.000000, 1.000000)"), std::string::npos);
    // The colour curves have only their two ends, so an entry with index 2 must not appear.
    EXPECT_EQ(s.find(" aSplineArray[1][2]"), std::string::npos);
}

}  // namespace

// Two engines on equal sources with every item on give equal images, and
// a second run of one engine, reusing its intermediate images or making
// them again, repeats its first.
TEST(EasyAdjustEngine, EqualInputsGiveEqualImages) {
    Engine a(PixelItemsOn()), b(PixelItemsOn());
    for (Engine* e : {&a, &b}) {
        ASSERT_EQ(e->engine.PreDo(1), CImgProcAdjust::PREDO_RESULT_OK);
        ASSERT_EQ(e->engine.Do(nullptr, 0), 1);
    }
    ExpectSamePixels(a.dst, b.dst, CRect{0, 0, W, H}, "two engines");
    // With 0 the preparation finds no change and is skipped, with 1 it is done again. Its result
    // differs between the two and is therefore not checked; only the images count.
    for (const int force : {0, 1}) {
        SCOPED_TRACE(force);
        // Copied before Do, which writes to the same destination again.
        const CZylImage first(a.dst);
        (void)a.engine.PreDo(force);
        ASSERT_EQ(a.engine.Do(nullptr, 0), 1);
        ExpectSamePixels(first, a.dst, CRect{0, 0, W, H}, "a second run");
    }
}
