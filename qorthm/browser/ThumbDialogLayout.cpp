/*
 * Computes the rectangles of the thumbnail dialog's controls and handles dragging of its two split
 * bars. PositioningControl derives them from the window size, control sizes, margins and the two
 * border positions, then limits the borders and lays out again if they moved. The mouse methods
 * shift a border and run the same layout. Dialog units and control sizes have to be set before the
 * first layout, and a bar can be hit only after one.
 */
#include "qorthm/ThumbDialogLayout.h"

#include <algorithm>
#include <cstdint>

namespace lumivex::thumb {

namespace {

// Rounded a * b / c, as the dialog-unit conversion does.
int MulDiv(int a, int b, int c) {
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    // Half the divisor is added first, so 6 * 7 / 4 = 10.5 gives 11. The 64-bit product keeps the
    // multiplication from overflowing.
    return static_cast<int>((p + c / 2) / c);
}

LayoutRect At(int x, int y, const LayoutSize& s) { return {x, y, x + s.width, y + s.height}; }

}  // namespace

void CThumbDialogLayout::SetDialogUnits(int baseX, int baseY) {
    for (int i = 0; i < 8; ++i) {
        m_x[i] = MulDiv(i, baseX, 4);
        m_y[i] = MulDiv(i, baseY, 8);
    }
}

LayoutSize CThumbDialogLayout::Size(int id) const {
    const auto it = m_sizes.find(id);
    return it == m_sizes.end() ? LayoutSize{} : it->second;
}

int CThumbDialogLayout::PositioningControl(int W, int H, int allowRepeat) {
    using namespace DlgId;
    // A missing size for one of these ten ends the layout before a rectangle is touched. kHelp and
    // kCancel aren't in the list, as they take the size of kOpen.
    for (int id :
         {kFolderLabel, kFolderCombo, kTypeLabel, kTypeCombo, kTreeLabel, kCount, kSizeLabel, kSlider, kCopy, kOpen})
        if (!m_sizes.count(id)) return 0;
    const int Mx = m_x[m_nMargin], My = m_y[m_nMargin];
    auto& r = m_rects;
    r[kFolderLabel] = At(Mx, My + (Size(kFolderCombo).height - Size(kFolderLabel).height) / 2, Size(kFolderLabel));
    r[kTypeCombo] = At(W - Mx - Size(kTypeCombo).width, My, Size(kTypeCombo));
    r[kTypeLabel] = At(r[kTypeCombo].left - Mx - Size(kTypeLabel).width + 1,
                       My + (Size(kTypeCombo).height - Size(kTypeLabel).height) / 2, Size(kTypeLabel));
    r[kFolderCombo] = {r[kFolderLabel].right + Mx, My, r[kTypeLabel].left - Mx, My + Size(kFolderCombo).height};
    r[kTreeLabel] = At(Mx, My + Size(kFolderCombo).height, Size(kTreeLabel));
    r[kTree] = {Mx, r[kTreeLabel].bottom + m_y[m_nTreeGap], m_nTreeBorderX, m_nTreeBorderY};
    const LayoutSize open = Size(kOpen);
    r[kTab] = {m_nTreeBorderX + Mx, r[kTreeLabel].top, W - Mx, H - 2 * My - open.height};
    const LayoutRect tab = r[kTab];
    const LayoutRect D{tab.left + m_tabInset.left, tab.top + m_tabInset.top, tab.right - m_tabInset.right,
                       tab.bottom - m_tabInset.bottom};
    const int T = tab.bottom - D.bottom;
    const int B = std::max({Size(kSizeLabel).height, Size(kSlider).height, Size(kCount).height, Size(kCopy).height});
    auto row = [&](int id, int x) {
        const LayoutSize s = Size(id);
        // With D.bottom 400, B 24, T 4 and a height of 14, the top is 400 - 14 - 7 = 379.
        r[id] = At(x, D.bottom - s.height - (B - s.height + T) / 2, s);
    };
    row(kSizeLabel, D.left);
    row(kSlider, r[kSizeLabel].right + Mx);
    row(kCount, r[kSlider].right + Mx);
    const LayoutSize copy = Size(kCopy);
    r[kCopy] = At(D.right - copy.width, D.bottom - copy.height - (B - copy.height) / 2, copy);
    r[kThumbList] = r[kInfoList] = {D.left, D.top, D.right, D.bottom - B - T};
    m_rcPage = {r[kThumbList].left - tab.left, r[kThumbList].top - tab.top, r[kThumbList].right - tab.left,
                r[kThumbList].bottom - tab.top};
    r[kPreview] = r[kPreviewList] = {Mx, r[kTree].bottom + My, r[kTree].right, tab.bottom};
    r[kHelp] = {W - Mx - open.width, H - My - open.height, W - Mx, H - My};
    r[kCancel] = {r[kHelp].left - m_x[6] - open.width, r[kHelp].top, r[kHelp].left - m_x[6], r[kHelp].bottom};
    r[kOpen] = {r[kCancel].left - m_x[3] - open.width, r[kHelp].top, r[kCancel].left - m_x[3], r[kHelp].bottom};
    CalcSplitMinMax(W, H);
    // The second pass gets allowRepeat 0, which ends the recursion. The limits don't depend on the
    // borders, so one repeat is enough.
    if (allowRepeat && RePositioning()) (void)PositioningControl(W, H, 0);
    return 1;
}

void CThumbDialogLayout::CalcSplitMinMax(int W, int H) {
    using namespace DlgId;
    const int Mx = m_x[m_nMargin];
    m_nMinX = 220;
    m_nMinY = 120;
    // At this limit kCopy just touches kCount: two of the margins lie beside the tab and two
    // between the controls of the row.
    m_nMaxX = W - 4 * Mx - (Size(kSizeLabel).width + Size(kSlider).width + Size(kCount).width + Size(kCopy).width) -
              (m_tabInset.left + m_tabInset.right);
    m_nMaxY = H - 120;
}

int CThumbDialogLayout::RePositioning() {
    const int x = m_nTreeBorderX, y = m_nTreeBorderY;
    // The maximum is applied last and wins in a small window: with limits 220 and 180 the border
    // becomes 180.
    m_nTreeBorderX = std::min(std::max(m_nTreeBorderX, m_nMinX), m_nMaxX);
    m_nTreeBorderY = std::min(std::max(m_nTreeBorderY, m_nMinY), m_nMaxY);
    return x != m_nTreeBorderX || y != m_nTreeBorderY;
}

int CThumbDialogLayout::GetSplitArea(int x, int y) const {
    const auto tab = m_rects.find(DlgId::kTab);
    const auto tree = m_rects.find(DlgId::kTree);
    if (tab == m_rects.end() || tree == m_rects.end()) return 0;
    // The bar is the margin-wide gap between tree and tab, edges excluded: a border at 220 with a
    // margin of 10 reacts to x from 221 to 229.
    if (m_nTreeBorderX < x && x < m_nTreeBorderX + m_x[m_nMargin] && tab->second.top < y && y < tab->second.bottom)
        return 1;
    if (m_nTreeBorderY < y && y < m_nTreeBorderY + m_y[m_nMargin] && tree->second.left < x && x < tree->second.right)
        return 2;
    return 0;
}

void CThumbDialogLayout::ButtonDown(int x, int y) {
    dx_ = dy_ = 0;
    drag_ = GetSplitArea(x, y);
    // Keeps the pointer's distance from the border so the bar doesn't jump: grabbed at 225 with
    // the border at 220, a move to 305 puts it at 300.
    if (drag_ == 1) dx_ = x - m_nTreeBorderX;
    if (drag_ == 2) dy_ = y - m_nTreeBorderY;
}

int CThumbDialogLayout::MouseMove(int x, int y, int W, int H) {
    if (drag_ == 0) return 0;
    const int bx = m_nTreeBorderX, by = m_nTreeBorderY;
    if (drag_ == 1) m_nTreeBorderX = x - dx_;
    if (drag_ == 2) m_nTreeBorderY = y - dy_;
    (void)RePositioning();
    // Once a border rests at its limit, further mouse movement past it causes no new layout.
    if (bx == m_nTreeBorderX && by == m_nTreeBorderY) return 0;
    (void)PositioningControl(W, H, 1);
    return 1;
}

int CThumbDialogLayout::ButtonUp() {
    if (drag_ == 0) return 0;
    drag_ = 0;
    dx_ = dy_ = 0;
    return 1;
}

}  // namespace lumivex::thumb
