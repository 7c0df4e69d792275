// The themed family's rules without a toolkit.
#include "qorcst/ControlModels.h"

#include <gtest/gtest.h>

using namespace lumivex;

TEST(GrayIcon, ReplacesOnlyTheForegroundAndTheIconGreen) {
    const Colour fg = 0xC4C4C4, grey = 0x6B6B6B;
    std::vector<Colour> px{fg, kIconGreen, 0x000000, 0x70D871, 0xC4C4C5, 0xFF000000u | fg};
    MakeGrayPixels(px, fg, grey);
    EXPECT_EQ(px[0], grey);
    EXPECT_EQ(px[1], grey);
    EXPECT_EQ(px[2], 0x000000u);
    EXPECT_EQ(px[3], 0x70D871u);  // one step off the green stays
    EXPECT_EQ(px[4], 0xC4C4C5u);
    EXPECT_EQ(px[5], grey);  // the alpha byte does not count
    EXPECT_EQ(kIconGreen, 0x70D870u);
}

TEST(Buttons, FaceBitmapShieldAndCaption) {
    EXPECT_EQ(PushButtonFace(true, true, true), (ButtonFace{0x404040, 0x121212, theme::kFramePushed}));
    EXPECT_EQ(PushButtonFace(false, true, true), (ButtonFace{0x202020, 0x767676, theme::kFrameFocused}));
    EXPECT_EQ(PushButtonFace(false, false, true), (ButtonFace{0x080808, 0x202020, theme::kFrameRaised}));
    EXPECT_EQ(PushButtonFace(false, false, false), (ButtonFace{0x101010, 0x404040, theme::kFrameRaised}));

    const std::array<bool, 5> all{true, true, true, true, true};
    const std::array<bool, 5> upOnly{true, false, false, false, false};
    struct Case {
        bool selected, focused, disabled, checked;
        std::array<bool, 5> present;
        int slot;
    };
    for (const Case& c :
         {Case{true, true, false, false, all, kBitmapDown}, Case{false, true, false, false, all, kBitmapFocus},
          Case{false, true, false, true, all, kBitmapChecked}, Case{false, false, false, true, all, kBitmapDown},
          Case{false, false, true, false, all, kBitmapDisabled}, Case{false, false, true, true, all, kBitmapDisabled},
          Case{true, true, true, false, upOnly, kBitmapUp}, Case{false, false, false, true, upOnly, -1}})
        EXPECT_EQ(ChooseButtonBitmap(c.selected, c.focused, c.disabled, c.checked, c.present), c.slot);

    const ShieldLayout s = ShieldFor(15);
    EXPECT_EQ(s.size, 18);
    EXPECT_EQ(s.margin, 4);
    EXPECT_EQ(SingleLineCaption("上\r\n下\nx"), "上 下 x");

    EXPECT_EQ(IndicatorBox({0, 0, 80, 15}), (Rect{1, 1, 14, 14}));
    EXPECT_EQ(IndicatorBox({0, 0, 80, 20}), (Rect{1, 1, 19, 19}));
    EXPECT_EQ(IndicatorTile(true, true, true), (TileCell{1, 2}));
    EXPECT_EQ(IndicatorTile(false, true, false), (TileCell{0, 1}));
    EXPECT_EQ(ExactLineSpacing(200), 230);
    EXPECT_EQ(ExactLineSpacing(13), 15);  // 14.95 rounds up
}

TEST(ListColours, StayWithTheRowIndex) {
    ListItemColours c;
    c.Set(5, {0x111111, 0x222222, 0x333333, 0x444444});
    EXPECT_EQ(c.ColoursOf(5, false), (std::pair<Colour, Colour>{0x111111, 0x222222}));
    EXPECT_EQ(c.ColoursOf(5, true), (std::pair<Colour, Colour>{0x333333, 0x444444}));
    EXPECT_EQ(c.ColoursOf(4, false), (std::pair<Colour, Colour>{0x282828, 0xC4C4C4}));
    EXPECT_EQ(c.ColoursOf(4, true), (std::pair<Colour, Colour>{0xD77800, 0xC4C4C4}));
    c.Clear();
    EXPECT_EQ(c.ColoursOf(5, false).first, 0x282828u);
}

TEST(HeaderFlags, FollowInsertSetAndDelete) {
    HeaderFlags f;
    EXPECT_EQ(f.OnInsert(0), 0);
    EXPECT_EQ(f.Count(), 1);
    EXPECT_TRUE(f.IsEnableItem(0));
    EXPECT_EQ(f.OnInsert(-1), -1);  // a failed insertion adds nothing
    EXPECT_EQ(f.Count(), 1);
    f.SetEnableItem(0, false);
    f.OnInsert(0);  // a new first column pushes the flag on
    EXPECT_TRUE(f.IsEnableItem(0));
    EXPECT_FALSE(f.IsEnableItem(1));

    // Columns the list made itself get their flags when set.
    EXPECT_TRUE(f.OnSet(5, true));
    EXPECT_EQ(f.Count(), 3);
    EXPECT_TRUE(f.OnSet(1, true));  // below the count: nothing appended
    EXPECT_EQ(f.Count(), 3);
    EXPECT_FALSE(f.OnSet(7, false));
    EXPECT_EQ(f.Count(), 3);

    // Out of range: FALSE from IsEnableItem, but enabled for clicks.
    EXPECT_FALSE(f.IsEnableItem(9));
    EXPECT_TRUE(f.CountsAsEnabled(9));
    EXPECT_FALSE(f.CountsAsEnabled(1));
    EXPECT_EQ(f.GetItemParamPtr(3), nullptr);
    EXPECT_EQ(f.GetItemParamPtr(-1), nullptr);
    ASSERT_NE(f.GetItemParamPtr(1), nullptr);
    EXPECT_EQ(*f.GetItemParamPtr(1), 0);
    f.SetEnableItem(9, false);  // ignored

    EXPECT_TRUE(f.OnDelete(0, true));
    EXPECT_FALSE(f.IsEnableItem(0));  // the disabled column moved up
    EXPECT_FALSE(f.OnDelete(0, false));
    EXPECT_EQ(f.Count(), 2);
    EXPECT_TRUE(f.OnDelete(8, true));  // no flag to remove
    EXPECT_EQ(f.Count(), 2);
}

TEST(TargetList, RowMappingBoundsAndTips) {
    const std::vector<long long> data{2, 0, 1, 1};
    EXPECT_EQ(ViewIndexOf(data, 0), 1);
    EXPECT_EQ(ViewIndexOf(data, 1), 2);  // the first row with the index
    EXPECT_EQ(ViewIndexOf(data, 3), -1);
    EXPECT_EQ(ViewIndexOf(data, 4), -1);  // not below the row count
    EXPECT_EQ(ViewIndexOf(data, -1), -1);
    EXPECT_EQ(ViewIndexOf({}, 0), -1);
    EXPECT_EQ(ViewIndexOf({5, 6, 7}, 2), -1);  // present nowhere
    EXPECT_FALSE(ValidRow(4, 4));
    EXPECT_TRUE(ValidRow(0, 4));
    EXPECT_FALSE(ValidRow(-1, 4));

    std::vector<HeaderItem> items;
    SetHeaderInfo(items, 2, 3, 7, "ファイル名 <%s> 100%");
    SetHeaderInfo(items, 5, 3, 1, "ignored");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "");
    EXPECT_EQ(items[2].value, 7);
    EXPECT_EQ(HeaderTipText(2, items, "日時"), "ファイル名 <%s> 100%");
    EXPECT_EQ(HeaderTipText(0, items, "日時"), "");
    EXPECT_EQ(HeaderTipText(3, items, "日時"), "ここをクリックすると日時順にソートできます。");

    HeaderTipState tip;
    EXPECT_TRUE(tip.Update("Name"));
    EXPECT_FALSE(tip.Update("NAME"));  // the same without regard to case
    EXPECT_TRUE(tip.Update("Date"));
    tip.Clear();
    EXPECT_TRUE(tip.Update("Date"));
}

TEST(SliderGeometry, TicksAndSelection) {
    EXPECT_EQ(SliderTickCount(0, 100, 10), 11);
    EXPECT_EQ(SliderTickCount(0, 100, 0), 0);
    EXPECT_EQ(SliderTickCount(5, 5, 1), 0);
    // Eleven ticks: nine inner ones, spread evenly over the span.
    const std::vector<int> inner = SliderInnerTicks(10, 110, 11);
    ASSERT_EQ(inner.size(), 9u);
    EXPECT_EQ(inner.front(), 20);
    EXPECT_EQ(inner.back(), 100);
    const std::vector<int> odd = SliderInnerTicks(0, 10, 4);
    EXPECT_EQ(odd, (std::vector<int>{3, 6}));
    EXPECT_TRUE(SliderInnerTicks(0, 10, 2).empty());
    EXPECT_TRUE(SliderInnerTicks(0, 10, 1).empty());

    const Rect channel{10, 20, 210, 32};
    auto sel = SliderSelection(channel, 5, 25, 75, 0, 100);
    ASSERT_TRUE(sel);
    EXPECT_EQ(*sel, (Rect{15 + 47, 24, 15 + 142, 28}));
    sel = SliderSelection(channel, 5, -50, 500, 0, 100);  // clipped
    ASSERT_TRUE(sel);
    EXPECT_EQ(*sel, (Rect{15, 24, 205, 28}));
    EXPECT_FALSE(SliderSelection(channel, 5, 0, 10, 7, 7));
    EXPECT_FALSE(SliderSelection(channel, 5, 60, 40, 0, 100));
}

TEST(SpinButton, HalvesAndTileRows) {
    EXPECT_EQ(SpinHalfAt(10, 21), 0);
    EXPECT_EQ(SpinHalfAt(11, 21), 1);
    EXPECT_TRUE(InSpinHalf(0, 9, 21));
    EXPECT_FALSE(InSpinHalf(0, 10, 21));
    EXPECT_TRUE(InSpinHalf(1, 10, 21));
    EXPECT_FALSE(InSpinHalf(1, 21, 21));
    EXPECT_EQ(SpinTileRow(0, 0, true, false), 1);
    EXPECT_EQ(SpinTileRow(1, 0, true, false), 0);
    EXPECT_EQ(SpinTileRow(0, 0, false, false), 0);
    EXPECT_EQ(SpinTileRow(1, 1, true, true), 2);
}

TEST(GroupFrames, CaptionPlacesLinesAndBand) {
    EXPECT_EQ(GroupBoxCaptionX(200, 50, 0), 6);
    EXPECT_EQ(GroupBoxCaptionX(200, 51, 0x100), 74);  // BS_LEFT centres too
    EXPECT_EQ(GroupBoxCaptionX(200, 51, 0x300), 74);
    const auto lines = GroupBoxLines({0, 0, 100, 60}, 13);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].points[1], (Point{0, 5}));
    EXPECT_EQ(lines[2].points[1], (Point{1, 6}));
    EXPECT_EQ(lines[2].colour, theme::kShadow);
    EXPECT_EQ(GroupTitleCaptionX(100, 41), 1 + 25);
    EXPECT_EQ(GroupTitleBandHeight(12), 18);
    EXPECT_EQ(GroupTitleBandHeight(13), 19);

    // The gradient runs from its own edge wherever the rectangle lies.
    for (int top : {0, 9, 300}) {
        const auto bands = TitleBandGradient({0, top, 10, top + 9}, 0x303030, 0x606060, 1);
        ASSERT_EQ(bands.size(), 9u);
        EXPECT_EQ(bands.front().rect, (Rect{0, top + 8, 10, top + 9}));
        EXPECT_EQ(bands.front().colour, 0x303030u);
        EXPECT_EQ(bands.back().rect.top, top);
        EXPECT_EQ(bands.back().colour, theme::GradientColourAt(0x303030, 0x606060, 9, 8));
    }
    EXPECT_TRUE(TitleBandGradient({0, 0, 10, 9}, 0, 0, 2).empty());
    EXPECT_TRUE(TitleBandGradient({0, 0, 10, 0}, 0, 0, 1).empty());
}
