// UI scaling: dots per inch relative to 96 times the user's size factor.
#include "qorcst/ResScale.h"

#include "SettingsFixture.h"

namespace lumivex::test {
namespace {

class ResScale : public SettingsTest {};

TEST_F(ResScale, PercentAndImageSizeByDpi) {
    struct Case {
        std::optional<int> dpi;
        int percent;
        Size plain, integral;
    };
    // At 120 dpi the ratio is 1.25: 16 x 1.25 = 20 and 15 x 1.25 = 18.75, cut to 18, while the
    // integral form uses factor 1. At 144 dpi the integral factor is already 2. No dpi counts as
    // 100 %.
    const Case cases[] = {
        {std::nullopt, 100, {16, 15}, {16, 15}}, {96, 100, {16, 15}, {16, 15}},
        {120, 125, {20, 18}, {16, 15}},          {144, 150, {24, 22}, {32, 30}},
        {192, 200, {32, 30}, {32, 30}},          {97, 101, {16, 15}, {16, 15}},  // 101.04 rounds down
        {100, 104, {16, 15}, {16, 15}},                                          // 104.17
        {132, 138, {22, 20}, {16, 15}},  // 137.5 rounds up; ratio 1.38 stays 1 when integral
    };
    const CResScale s;
    for (const Case& c : cases) {
        EXPECT_EQ(s.GetPercent(c.dpi), c.percent) << c.dpi.value_or(0);
        // The ratio comes from the whole percentage, so 97 dpi gives 1.01 and not 97 / 96.
        EXPECT_DOUBLE_EQ(s.GetRatio(c.dpi), c.percent / 100.0);
        EXPECT_EQ(s.GetImageSize(c.dpi, 0), c.plain) << c.dpi.value_or(0);
        EXPECT_EQ(s.GetImageSize(c.dpi, 1), c.integral) << c.dpi.value_or(0);
    }
}

TEST_F(ResScale, FactorFromTheSettingsOfItsKind) {
    ASSERT_EQ(CRegistry::Write("General", "UISizeToolbarUsing", 1.15), 1);
    ASSERT_EQ(CRegistry::Write("General", "UISizePanelUsing", 1.5), 1);
    CResScale s(24, 24, 0);
    // Stored factors have no effect until SetUISizeEnable picks a kind.
    EXPECT_EQ(s.GetPercent(96), 100);
    s.SetUISizeEnable(CResScale::UISIZE_TOOLBAR);
    EXPECT_DOUBLE_EQ(s.GetUISizeUsing(), 1.15);
    EXPECT_EQ(s.GetPercent(96), 114);  // 100 x 1.15 is just below 115
    EXPECT_EQ(s.GetPercent(std::nullopt), 114);
    // 24 x 1.14 = 27.36, cut to 27.
    EXPECT_EQ(s.GetImageSize(96, 0), (Size{27, 27}));
    s.SetUISizeEnable(CResScale::UISIZE_PANEL);
    EXPECT_EQ(s.GetPercent(120), 187);  // trunc(125 x 1.5)
    // Ratio 1.87 rounds to 2, so the 24-pixel side doubles.
    EXPECT_EQ(s.GetImageSize(120, 1), (Size{48, 48}));
    // A value that is neither kind drops the panel's 1.5 instead of keeping it.
    s.SetUISizeEnable(static_cast<CResScale::UISIZE_TYPE>(3));
    EXPECT_DOUBLE_EQ(s.GetUISizeUsing(), 1.0);

    // Copies keep the factor.
    s.SetUISizeEnable(CResScale::UISIZE_TOOLBAR);
    const CResScale copy = s;
    EXPECT_EQ(copy.GetPercent(96), 114);
}

TEST_F(ResScale, MissingFactorIsOne) {
    CResScale s;
    s.SetUISizeEnable(CResScale::UISIZE_PANEL);
    EXPECT_DOUBLE_EQ(s.GetUISizeUsing(), 1.0);
}

TEST_F(ResScale, BitmapSizeFromCellsAndCount) {
    const CResScale plain;
    // Ten 16-pixel cells in a 160-pixel strip when no count is given.
    EXPECT_EQ(plain.GetBitmapSize(120, 160, 0, 2, 1.0, 1.0), (Size{200, 20}));
    // 3 x 20 = 60 wide; a given count makes the source width irrelevant.
    EXPECT_EQ(plain.GetBitmapSize(120, 160, 3, 0, 1.0, 1.0), (Size{60, 18}));
    // The scales apply to one cell before the count: 16 x 1.5 = 24, times 4 is 96, and 15 x 0.5 =
    // 7.5 is cut to 7.
    EXPECT_EQ(plain.GetBitmapSize(96, 160, 4, 0, 1.5, 0.5), (Size{96, 7}));
    const CResScale integral(16, 15, 1);
    // The constructor's third argument selects whole factors: 1.5 becomes 2, so a cell is 32 x 30.
    // Count -1 is derived as 160 / 16 = 10, from the unscaled cell width.
    EXPECT_EQ(integral.GetBitmapSize(144, 160, -1, 0, 1.0, 1.0), (Size{320, 30}));
}

}  // namespace
}  // namespace lumivex::test
