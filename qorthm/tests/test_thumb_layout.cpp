// The thumbnail dialog's layout for a client size, worked out by hand for
// one set of control sizes; the splitter limits on small windows, stored
// borders clamped, the splitter areas and a drag to the far right.
#include "qorthm/ThumbDialogLayout.h"

#include <gtest/gtest.h>

using namespace lumivex::thumb;
using R = LayoutRect;

namespace {

CThumbDialogLayout Layout() {
    CThumbDialogLayout l;
    l.SetDialogUnits(6, 12);  // x[5] = 8, x[6] = 9, x[3] = 5, y[5] = 8, y[2] = 3
    l.m_sizes = {{DlgId::kFolderLabel, {60, 12}}, {DlgId::kFolderCombo, {0, 20}}, {DlgId::kTypeLabel, {50, 12}},
                 {DlgId::kTypeCombo, {150, 20}},  {DlgId::kTreeLabel, {80, 12}},  {DlgId::kCount, {60, 14}},
                 {DlgId::kSizeLabel, {70, 12}},   {DlgId::kSlider, {120, 20}},    {DlgId::kCopy, {80, 22}},
                 {DlgId::kOpen, {75, 23}}};
    l.m_tabInset = {2, 22, 2, 2};
    return l;
}

}  // namespace

TEST(ThumbDialogLayout, ControlsAtTheDefaultSize) {
    CThumbDialogLayout l = Layout();
    EXPECT_EQ(l.m_x[5], 8);
    EXPECT_EQ(l.m_x[6], 9);
    EXPECT_EQ(l.m_x[3], 5);
    EXPECT_EQ(l.m_y[2], 3);
    ASSERT_EQ(l.PositioningControl(790, 530, 1), 1);
    const std::pair<int, R> want[] = {
        {DlgId::kFolderLabel, {8, 12, 68, 24}},    {DlgId::kTypeCombo, {632, 8, 782, 28}},
        {DlgId::kTypeLabel, {575, 12, 625, 24}},   {DlgId::kFolderCombo, {76, 8, 567, 28}},
        {DlgId::kTreeLabel, {8, 28, 88, 40}},      {DlgId::kTree, {8, 43, 220, 300}},
        {DlgId::kTab, {228, 28, 782, 491}},        {DlgId::kSizeLabel, {230, 471, 300, 483}},
        {DlgId::kSlider, {308, 467, 428, 487}},    {DlgId::kCount, {436, 470, 496, 484}},
        {DlgId::kCopy, {700, 467, 780, 489}},      {DlgId::kThumbList, {230, 50, 780, 465}},
        {DlgId::kInfoList, {230, 50, 780, 465}},   {DlgId::kPreview, {8, 308, 220, 491}},
        {DlgId::kPreviewList, {8, 308, 220, 491}}, {DlgId::kHelp, {707, 499, 782, 522}},
        {DlgId::kCancel, {623, 499, 698, 522}},    {DlgId::kOpen, {543, 499, 618, 522}},
    };
    for (const auto& [id, rect] : want) EXPECT_EQ(l.m_rects[id], rect) << id;
    EXPECT_EQ(l.m_rcPage, (R{2, 22, 552, 437}));
    EXPECT_EQ(l.m_nMaxX, 424);
    EXPECT_EQ(l.m_nMaxY, 410);
}

TEST(ThumbDialogLayout, LimitsAndStoredBorders) {
    struct Case {
        int W, H, storedX, storedY, wantX, wantY;
    };
    const Case cases[] = {
        {500, 200, 220, 300, 134, 80},  // maxX < minX and maxY < minY: the maxima win
        {790, 530, 5, 5000, 220, 410},  // stored borders clamped at the first layout
        {790, 530, 5000, 5, 424, 120},
    };
    for (const Case& c : cases) {
        CThumbDialogLayout l = Layout();
        l.m_nTreeBorderX = c.storedX;
        l.m_nTreeBorderY = c.storedY;
        ASSERT_EQ(l.PositioningControl(c.W, c.H, 1), 1);
        EXPECT_EQ(l.m_nTreeBorderX, c.wantX) << c.W;
        EXPECT_EQ(l.m_nTreeBorderY, c.wantY) << c.W;
        // The second pass placed the controls at the clamped borders.
        EXPECT_EQ(l.m_rects[DlgId::kTree].right, c.wantX);
        EXPECT_EQ(l.m_rects[DlgId::kTree].bottom, c.wantY);
        EXPECT_EQ(l.m_rects[DlgId::kTab].left, c.wantX + 8);
    }
    CThumbDialogLayout missing = Layout();
    missing.m_sizes.erase(DlgId::kSlider);
    EXPECT_EQ(missing.PositioningControl(790, 530, 1), 0);
    EXPECT_TRUE(missing.m_rects.empty());
}

TEST(ThumbDialogLayout, SplitterAreasAndDragging) {
    CThumbDialogLayout l = Layout();
    ASSERT_EQ(l.PositioningControl(790, 530, 1), 1);
    EXPECT_EQ(l.GetSplitArea(224, 100), 1);
    EXPECT_EQ(l.GetSplitArea(220, 100), 0);  // strict bounds
    EXPECT_EQ(l.GetSplitArea(228, 100), 0);
    EXPECT_EQ(l.GetSplitArea(224, 28), 0);
    EXPECT_EQ(l.GetSplitArea(100, 304), 2);
    EXPECT_EQ(l.GetSplitArea(8, 304), 0);

    l.ButtonDown(224, 100);
    EXPECT_EQ(l.DragArea(), 1);
    EXPECT_EQ(l.MouseMove(1000, 100, 790, 530), 1);
    EXPECT_EQ(l.m_nTreeBorderX, 424);
    // At the limit the bottom row exactly fills the display area.
    EXPECT_EQ(l.m_rects[DlgId::kCount].right, l.m_rects[DlgId::kCopy].left);
    EXPECT_EQ(l.MouseMove(1200, 100, 790, 530), 0);
    EXPECT_EQ(l.MouseMove(300, 100, 790, 530), 1);
    EXPECT_EQ(l.m_nTreeBorderX, 296);  // the pointer's offset into the splitter kept
    EXPECT_EQ(l.ButtonUp(), 1);
    EXPECT_EQ(l.ButtonUp(), 0);
    EXPECT_EQ(l.MouseMove(500, 100, 790, 530), 0);

    l.ButtonDown(100, 302);
    EXPECT_EQ(l.DragArea(), 2);
    EXPECT_EQ(l.MouseMove(100, 0, 790, 530), 1);
    EXPECT_EQ(l.m_nTreeBorderY, 120);
}
