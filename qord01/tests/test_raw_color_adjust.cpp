// The colour adjustment model of the raw development: the gain buttons'
// table, ranges and spins, the enabling, the settings of the camera section
// and the reduced preview mosaic against numpy.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qord01/RawColorAdjustModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

namespace {

using lumivex::CRegistry;
using lumivex::dlg::RawColorAdjustModel;
using V = RawColorAdjustModel::Value;

// Gains come in the order of the pattern's sites. Sites of one colour are averaged and the result
// is rounded to two decimals.
TEST(RawColorAdjustModel, ManualGainsFromSiteGains) {
    struct Case {
        CFAPattern pattern;
        double gains[8];
        double r, g, b;
    };
    // GRBG: green is (1.0 + 1.2) / 2 = 1.1. BGGR: green is (1.0 + 1.011) / 2 = 1.0055, rounded to
    // 1.01. HC_BGRG uses eight sites: green has 2, 4, 6 and 8, mean 5, while red has 3 and 5 and
    // blue 1 and 7, both mean 4. The four-site patterns leave the last four entries at 0, and
    // these must not count.
    const Case cases[] = {
        {CFAPattern::RGGB, {2.0, 1.0, 1.0, 1.5}, 2.0, 1.0, 1.5},
        {CFAPattern::GRBG, {1.0, 2.0, 1.5, 1.2}, 2.0, 1.1, 1.5},
        {CFAPattern::BGGR, {1.234, 1.0, 1.011, 2.345}, 2.35, 1.01, 1.23},
        {CFAPattern::GBRG, {1.0, 1.5, 2.0, 1.0}, 2.0, 1.0, 1.5},
        {CFAPattern::HC_BGRG, {1, 2, 3, 4, 5, 6, 7, 8}, 4.0, 5.0, 4.0},
        {CFAPattern::HC_GBGR, {1, 2, 3, 4, 5, 6, 7, 8}, 5.0, 4.0, 5.0},
    };
    for (const Case& c : cases) {
        RawColorAdjustModel m;
        ASSERT_TRUE(m.ManualFromSiteGains(c.pattern, c.gains));
        EXPECT_DOUBLE_EQ(m.Settings().WBGainValueR, c.r);
        EXPECT_DOUBLE_EQ(m.Settings().WBGainValueG, c.g);
        EXPECT_DOUBLE_EQ(m.Settings().WBGainValueB, c.b);
    }
    RawColorAdjustModel m;
    // Nines differ from the initial gain of 1.0, so a refused pattern that still wrote something
    // would show.
    const double g[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(m.ManualFromSiteGains(CFAPattern::GMYC, g));
    EXPECT_EQ(m.Settings().WBGainValueR, 1.0);
}

TEST(RawColorAdjustModel, RangesSpinsAndEdits) {
    RawColorAdjustModel m;
    m.Set(V::Curve, 5.0);
    // As with the dialog's other spins, a negative step raises the value; the result says whether
    // anything changed.
    EXPECT_FALSE(m.OnSpin(V::Curve, -1, false));  // up at the top: unchanged
    EXPECT_EQ(m.Get(V::Curve), 5.0);
    EXPECT_TRUE(m.OnSpin(V::Gamma, 1, true));
    EXPECT_DOUBLE_EQ(m.Get(V::Gamma), 0.99);
    // Slider positions are hundredths of the value: 250 is 2.5, and red's upper end of 300 is 3.0.
    m.OnSlider(V::Red, 250);
    EXPECT_DOUBLE_EQ(m.Get(V::Red), 2.5);
    EXPECT_EQ(m.SliderPos(V::Red), 250);
    EXPECT_EQ(RawColorAdjustModel::SliderMinimum(V::Curve), 20);
    EXPECT_EQ(RawColorAdjustModel::SliderMaximum(V::Red), 300);

    // Typing 9 into red: clamped to 3, a change; the same value again is none.
    const RawColorAdjustModel before = m;
    m.Settings().WBGainValueR = 9.0;
    EXPECT_TRUE(m.ClampAfterEdit(before));
    EXPECT_EQ(m.Get(V::Red), 3.0);
    const RawColorAdjustModel same = m;
    EXPECT_FALSE(m.ClampAfterEdit(same));
}

TEST(RawColorAdjustModel, EnablingAndDefaults) {
    RawColorAdjustModel m;
    m.Settings().WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::MANUAL;
    // Manual gain opens the three colour values, but with both arguments false neither the
    // shooting button nor the as-shot choice is offered.
    auto e = m.Status(false, false);
    EXPECT_TRUE(e.rgb);
    EXPECT_TRUE(e.autoButton);
    EXPECT_FALSE(e.shootingButton);
    EXPECT_FALSE(e.asShot);
    EXPECT_TRUE(m.Status(true, true).shootingButton);
    EXPECT_TRUE(m.Status(true, true).thumbnail);
    // Switching the gain off overrides the rest: all the controls named below are disabled,
    // although the first argument would allow the shooting button.
    m.Settings().WBGain = 0;
    e = m.Status(true, false);
    EXPECT_FALSE(e.method || e.curve || e.asShot || e.autoManual || e.rgb || e.shootingButton || e.autoButton);
    // The defaults also switch the gain back on after the 0 set above; the argument decides
    // between AUTO and AS_SHOT.
    m.Defaults(false);
    EXPECT_EQ(m.Settings().WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AUTO);
    EXPECT_EQ(m.Settings().WBGain, 1);
    m.Defaults(true);
    EXPECT_EQ(m.Settings().WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT);
}

TEST(RawColorAdjustModel, SavesEditedValuesNeverTheReadOnlyOnes) {
    RawColorAdjustModel m;
    m.SetRegKey("Dialog\\LoadTestCam");
    const std::string s = "Dialog\\LoadTestCam\\BayerToRgbCorrect";
    ASSERT_EQ(m.Section(), s);
    ASSERT_TRUE(CRegistry::Write(s, "DisposeMethod", 1, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write(s, "PreviewUpdateTimer", 300, CRegistry::TYPE_INT));
    // An argument of 0 reads the section into the model, and 1 writes the model back.
    m.UpdateRegistryParameter(0);
    EXPECT_EQ(m.Settings().DisposeMethod, eBAYER_DISPOSEMETHOD::ROUNDUP);
    EXPECT_EQ(m.PreviewDelay(), 300);
    // Changed in memory but not to be written: the stored 1 must survive the save, so the second
    // model reads ROUNDUP again while the edited red gain comes back as 2.5.
    m.Settings().DisposeMethod = eBAYER_DISPOSEMETHOD::NORMAL;
    m.Settings().WBGainValueR = 2.5;
    m.Settings().Gamma = 1;
    m.UpdateRegistryParameter(1);
    RawColorAdjustModel back;
    back.SetRegKey("Dialog\\LoadTestCam");
    back.UpdateRegistryParameter(0);
    EXPECT_EQ(back.Settings().WBGainValueR, 2.5);
    EXPECT_EQ(back.Settings().Gamma, 1);
    EXPECT_EQ(back.Settings().DisposeMethod, eBAYER_DISPOSEMETHOD::ROUNDUP);
    (void)CRegistry::RemoveRegKey("Dialog\\LoadTestCam");
}

TEST(RawColorAdjustModel, PreviewMosaicMatchesNumpyStridedMeans) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    struct Case {
        int w, h, cw, ch;
        bool honeycomb;
    };
    // The last canvas is larger than its image, so the case with nothing to shrink for is covered
    // too.
    const Case cases[] = {{61, 47, 10, 8, false}, {64, 40, 16, 10, true}, {20, 18, 40, 40, false}};
    const auto dir = lumivex::test::MakeTempDir("preview-mosaic");
    int k = 0;
    for (const Case& c : cases) {
        CZylImage src(manager, DataTypeReal32, c.w, c.h, 1, 1.0, 0.0, 1);
        // The seed changes with the case but not between runs, so a failure can be repeated.
        std::mt19937 rng(11 + k);
        std::uniform_real_distribution<float> d(0.f, 16383.f);
        std::vector<float> v(std::size_t(c.w) * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) src.SetPixelGrayRaw(x, y, v[std::size_t(y) * c.w + x] = d(rng), 0);
        (void)src.SetLevel(0, 10.0, 9000.0);
        src.SetHoneyCombImage(c.honeycomb);
        src.SetBayerImage(!c.honeycomb);
        const auto in = dir / ("in" + std::to_string(k) + ".f32"), out = dir / ("out" + std::to_string(k) + ".f32");
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before the child reads it.
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 4));
        // The script reduces by the model's own factor, so both sides work on the same grid; width
        // and height are divided by it and rounded down.
        const int n = RawColorAdjustModel::ReductionFactor(c.w, c.h, c.cw, c.ch);
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/preview_mosaic_oracle.py", in.string(),
             std::to_string(c.w), std::to_string(c.h), std::to_string(n), c.honeycomb ? "4" : "2", out.string()});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        auto preview = RawColorAdjustModel::MakePreviewMosaic(src, c.cw, c.ch, false);
        ASSERT_TRUE(preview);
        ASSERT_EQ(preview->GetWidth(), c.w / n);
        ASSERT_EQ(preview->GetHeight(), c.h / n);
        EXPECT_EQ(preview->IsHoneyCombImage(), c.honeycomb);
        EXPECT_EQ(preview->GetLevelMin(0), 10.0);
        EXPECT_EQ(preview->GetLevelMax(0), 9000.0);
        // The result is bare 32-bit floats, row after row, so the loops must run y outside and x
        // inside to stay in step. The comparison is exact, without a tolerance.
        std::ifstream res(out, std::ios::binary);
        for (int y = 0; y < preview->GetHeight(); ++y)
            for (int x = 0; x < preview->GetWidth(); ++x) {
                float want = 0;
                res.read(reinterpret_cast<char*>(&want), 4);
                ASSERT_EQ(preview->GetPixelGrayRaw(x, y, 0), want) << k << ": " << x << "," << y;
            }
        ++k;
    }
    // Three planes are no mosaic, so no preview is made.
    CZylImage colour(manager, DataTypeReal32, 8, 8, 3, 1.0, 0.0, 1);
    EXPECT_FALSE(RawColorAdjustModel::MakePreviewMosaic(colour, 4, 4, false));
}

}  // namespace
