// The number checks, the state-image choice, the button layout, the scaled
// sizes and the pop-up placement against worked cases.
#include "qorrbn/RibbonRules.h"
#include "qorrbn/RibbonState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumivex {
namespace {

// Exact halves show the rule: 1.5 becomes 2 and -1.5 becomes -2, so the sign does not change the
// size of the result.
TEST(RibbonMulDiv, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(RibbonMulDiv(110, 100, 96), 115);   // 114.58
    EXPECT_EQ(RibbonMulDiv(40, 2000, 3000), 27);  // 26.67
    EXPECT_EQ(RibbonMulDiv(3, 1, 2), 2);
    EXPECT_EQ(RibbonMulDiv(-3, 1, 2), -2);
    EXPECT_EQ(RibbonMulDiv(96, 100, 96), 100);
    // A zero divisor gives -1, not a crash, as with the Windows function MulDiv.
    EXPECT_EQ(RibbonMulDiv(5, 5, 0), -1);
}

struct DecimalCase {
    const char* text;
    int decimals;
    bool ok;
    double value;
    // 1 when digits had to be cut from the text, 0 when it was taken whole or refused.
    int changed;
};

TEST(RibbonCheckValue, DecimalCheckAcceptsAndRefusesAndCuts) {
    // Surplus decimals are cut, not rounded: 2.999 with one decimal gives 2.9, and -0.129 with two
    // gives -0.12, towards zero. "1.50" just fits and counts as unchanged. A leading point is
    // accepted, but a plus sign, a blank, a comma or an exponent is not.
    const DecimalCase cases[] = {
        {"-1.5", 3, true, -1.5, 0},    {".5", 3, true, 0.5, 0},       {"-.5", 3, true, -0.5, 0},
        {"12", 2, true, 12.0, 0},      {"3.14159", 2, true, 3.14, 1}, {"2.999", 1, true, 2.9, 1},
        {"-0.129", 2, true, -0.12, 1}, {"1.50", 2, true, 1.5, 0},     {"--1", 2, false, 0, 0},
        {"..5", 2, false, 0, 0},       {"1-2", 2, false, 0, 0},       {"1e3", 2, false, 0, 0},
        {"", 2, false, 0, 0},          {" 1", 2, false, 0, 0},        {"1,5", 2, false, 0, 0},
        {"+1", 2, false, 0, 0},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 0;
        // Starts at a value no case expects, so the check below proves that it is written even
        // when the text is refused.
        int changed = 7;
        ASSERT_EQ(ribbon::CheckValue(std::string(c.text), v, c.decimals, changed), c.ok);
        EXPECT_EQ(changed, c.changed);
        double w = 0;
        EXPECT_EQ(ribbon::CheckValue(std::string(c.text), w, c.decimals), c.ok);
        // The value is compared only for accepted text; for a refusal this test expects nothing of
        // it.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
            EXPECT_DOUBLE_EQ(w, c.value);
        }
    }
}

TEST(RibbonCheckValue, IntegerCheck) {
    // A lone minus passes, so true does not promise that the text holds a digit.
    for (const char* good : {"0", "-7", "123", "-"}) EXPECT_TRUE(ribbon::CheckValue(std::string(good))) << good;
    for (const char* bad : {"", "1.0", "--1", "1-", "a", " 3", "+3"})
        EXPECT_FALSE(ribbon::CheckValue(std::string(bad))) << bad;
}

TEST(RibbonCheckValue, DoubleRangeForms) {
    double v = 0;
    // In this form a value out of range returns false and yet is replaced by the nearer bound,
    // 12.5 by 10.
    EXPECT_FALSE(ribbon::CheckValue("12.5", v, 1, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(v, 10.0);
    EXPECT_FALSE(ribbon::CheckValue("-3", v, 1, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(v, 0.0);
    EXPECT_TRUE(ribbon::CheckValue("4.56", v, 1, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(v, 4.5);
    // Text that is no number also returns false but leaves the value alone, which is how a caller
    // can tell the two refusals apart.
    v = 99;
    EXPECT_FALSE(ribbon::CheckValue("x", v, 1, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(v, 99);
    // The integer-bound form behaves the same.
    EXPECT_FALSE(ribbon::CheckValue("11", v, 0, 1, 10));
    EXPECT_DOUBLE_EQ(v, 10.0);
    EXPECT_TRUE(ribbon::CheckValue("7", v, 0, 1, 10));

    // With the extra output the result means something else: a clamped value now returns true, and
    // changed reports the correction. Only unreadable text returns false.
    int changed = 5;
    EXPECT_TRUE(ribbon::CheckValue("12.5", v, 1, 0.0, 10.0, changed));
    EXPECT_DOUBLE_EQ(v, 10.0);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(ribbon::CheckValue("1.234", v, 2, 0.0, 10.0, changed));
    // Cutting decimals sets changed as well, even though the value lies within the range.
    EXPECT_DOUBLE_EQ(v, 1.23);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(ribbon::CheckValue("1.2", v, 2, 0.0, 10.0, changed));
    EXPECT_EQ(changed, 0);
    changed = 5;
    EXPECT_FALSE(ribbon::CheckValue("1-2", v, 2, 0.0, 10.0, changed));
    EXPECT_EQ(changed, 0);
}

// The text is only checked for its form here, and the number that gets clamped is the one passed
// in. So "5" leaves 50 to become 10, and "500" does no harm to a 3.
TEST(RibbonCheckValue, IntegerRangeClampsTheValueGivenNotTheText) {
    int value = 50, changed = 9;
    EXPECT_TRUE(ribbon::CheckValue("5", value, 0, 10, changed));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(changed, 1);
    value = 3;
    EXPECT_TRUE(ribbon::CheckValue("500", value, 0, 10, changed));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(changed, 0);
    // Refused text stops the clamping too: -4 stays although it lies below the range.
    value = -4;
    EXPECT_FALSE(ribbon::CheckValue("1.5", value, 0, 10, changed));
    EXPECT_EQ(value, -4);
    EXPECT_EQ(changed, 0);
}

TEST(RibbonButton, StateImageChoiceOverEveryFlagCombination) {
    // The priority: disabled, pressed, hover, focus (hot while captured).
    for (int bits = 0; bits < 32; ++bits) {
        // All 32 combinations are run, so it makes no difference which bit lands in which flag.
        RibbonButtonFlags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
        int expected = 0;
        if (f.disabled)
            expected = 3;
        else if (f.pressed)
            expected = 4;
        else if (f.hover)
            expected = 1;
        else if (f.focus && f.capture)
            expected = 1;
        else if (f.focus)
            expected = 2;
        // Capture without focus changes nothing: with no other flag set the result is still 0.
        EXPECT_EQ(ChooseStateImage(f), expected) << "flags " << bits;
    }
}

TEST(RibbonButton, IconCellAndLayout) {
    // The 16 by 15 cell is scaled and its fraction dropped: 15 * 1.25 = 18.75 gives 18, and 15 *
    // 1.5 = 22.5 gives 22.
    EXPECT_EQ(RibbonIconCell(1.0), (Size{16, 15}));
    EXPECT_EQ(RibbonIconCell(1.25), (Size{20, 18}));
    EXPECT_EQ(RibbonIconCell(1.5), (Size{24, 22}));

    // Large 60 x 46 at 100 %: icon above a 30 x 12 caption, gap 3.
    RibbonButtonLayout l = LayOutRibbonButton({60, 46}, {16, 15}, {30, 12}, true, 1.0, false, true);
    // Icon, gap and caption are 15 + 3 + 12 = 30 high, so they start at (46 - 30) / 2 = 8, and the
    // text follows at 8 + 15 + 3 = 26. Across, each is centred by itself.
    EXPECT_EQ(l.icon, (Point{22, 8}));
    EXPECT_EQ(l.text, (Point{15, 26}));
    // Small: both from 4 pixels at the left.
    l = LayOutRibbonButton({80, 22}, {16, 15}, {40, 12}, true, 1.0, true, false);
    EXPECT_EQ(l.icon, (Point{4, 3}));
    EXPECT_EQ(l.text, (Point{23, 5}));
    // Small centred: the pair centred.
    l = LayOutRibbonButton({80, 22}, {16, 15}, {40, 12}, true, 1.0, true, true);
    // The pair is 16 + 3 + 40 = 59 wide; (80 - 59) / 2 = 10.5 drops to 10, and the text starts 19
    // further on.
    EXPECT_EQ(l.icon, (Point{10, 3}));
    EXPECT_EQ(l.text, (Point{29, 5}));
    // No usable icon: no gap, but the cell still counts.
    l = LayOutRibbonButton({80, 22}, {16, 15}, {40, 12}, false, 1.0, true, false);
    EXPECT_EQ(l.text, (Point{20, 5}));
    // A caption wider than the button starts left of it.
    l = LayOutRibbonButton({30, 46}, {16, 15}, {50, 12}, true, 1.0, false, true);
    // (30 - 50) / 2 = -10: the start is not held at 0, so an overlong caption loses the same
    // amount on both sides.
    EXPECT_EQ(l.text.x, -10);
}

TEST(RibbonBar, DialogUnitsTabHeightAndTabTypes) {
    // 7 x 15 font: x * 7 / 4, y * 15 / 8, each rounded.
    EXPECT_EQ(DialogUnitsToPixels(5, 10, 40, 31, 7, 15), (Rect{9, 19, 79, 77}));
    // 1 * 6 / 4 = 1.5 rounds up to 2, and 46 * 13 / 8 = 74.75 to 75.
    EXPECT_EQ(DialogUnitsToPixels(0, 0, 1, 46, 6, 13), (Rect{0, 0, 2, 75}));
    // 96 dpi: p 100, so 118 %; at least 5 + 15.
    EXPECT_EQ(RibbonTabHeight(12, 96, 1.0), 20);
    // 118 % of 20 is 23.6, rounded to 24. For the height of 12 above, it would be about 14, so the
    // minimum of 20 applies.
    EXPECT_EQ(RibbonTabHeight(20, 96, 1.0), 24);
    // 110 dpi: p = 115 (rounded, not 114).
    EXPECT_EQ(RibbonTabHeight(20, 110, 1.0), 23);
    EXPECT_EQ(RibbonTabHeight(10, 120, 1.25), 23);
    for (int i : {-5, -1, 0, 13, 100}) EXPECT_EQ(ItemNoToDialogID(i), SEMIDLG_TAB_MAIN) << i;
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(ItemNoToDialogID(i), i);
}

TEST(RibbonBar, PopupPlacementNearTheEdges) {
    // The result is one bounding box, so the strip below the second screen, from 1024 to 1040,
    // counts as inside.
    const Rect screens = UniteScreens({{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}, {0, 0, 0, 0}});
    EXPECT_EQ(screens, (Rect{0, 0, 3200, 1040}));
    PopupPlacement p;
    p.tabControl = {100, 50, 1100, 72};
    // The tab's place is relative to the tab control, so the pop-up starts at 100 + 200 = 300, and
    // its top is the control's bottom, 72. The frame adds 6 to the width and 3 to the height.
    p.tab = {200, 2, 260, 22};
    p.page = {600, 90};
    p.mainRight = 3000;
    p.screens = screens;
    // Below the tab, widened by the frame.
    EXPECT_EQ(PlacePopup(p), (Rect{300, 72, 906, 165}));
    // Past the main window's right edge: moved left.
    p.mainRight = 800;
    // The right edge is held at 800, so the left becomes 800 - 606 = 194.
    EXPECT_EQ(PlacePopup(p), (Rect{194, 72, 800, 165}));
    // Past the screens' right edge.
    p.mainRight = 5000;
    // The same record is carried from step to step; mainRight stays at 5000 from here on, so only
    // the screens set limits.
    p.tabControl = {2900, 50, 3190, 72};
    EXPECT_EQ(PlacePopup(p), (Rect{2594, 72, 3200, 165}));
    // Left of the screens: moved right to their edge.
    p.tabControl = {-700, 50, 100, 72};
    p.tab = {0, 2, 60, 22};
    EXPECT_EQ(PlacePopup(p), (Rect{0, 72, 606, 165}));
    // Past the bottom: opens above the tab row.
    p.tabControl = {100, 1000, 1100, 1022};
    p.tab = {0, 2, 60, 22};
    // Below the tabs it would end at 1022 + 93 = 1115, past 1040. Its bottom therefore goes to the
    // control's top, 1000, and its top to 907.
    EXPECT_EQ(PlacePopup(p), (Rect{100, 907, 706, 1000}));
    // A screen taken away no longer counts.
    p.screens = UniteScreens({{0, 0, 1920, 1040}});
    p.tabControl = {1800, 50, 1900, 72};
    // From 1800 it would reach 2406, which the former box of 3200 allowed; with one screen left it
    // ends at 1920.
    EXPECT_EQ(PlacePopup(p).right, 1920);
}

TEST(RibbonBar, PageGradientGreys) {
    EXPECT_EQ(PageGradientGrey(0, 60), 11);
    EXPECT_EQ(PageGradientGrey(59, 60), 64);  // trunc(59 * 0.9) + 11
    // 30 * 0.9 = 27, plus the 11 of the first row.
    EXPECT_EQ(PageGradientGrey(30, 60), 38);
}

}  // namespace
}  // namespace lumivex
