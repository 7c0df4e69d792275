// Where the thumbnail file dialog puts its controls for a client size, the
// limits of its two splitters (the folder tree's right and lower borders)
// and their dragging. Sizes of the controls that keep their size come from
// the face; everything here is integer pixels.
#pragma once

#include "qorthm/Export.h"

#include <map>

namespace lumivex::thumb {

struct LayoutSize {
    int width = 0;
    int height = 0;
};

struct LayoutRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool operator==(const LayoutRect&) const = default;
};

// Control ids of the dialog.
namespace DlgId {
inline constexpr int kFolderLabel = 1000, kFolderCombo = 1001, kTypeLabel = 1002, kTypeCombo = 1003, kTreeLabel = 1004,
                     kTree = 1005, kThumbList = 1006, kInfoList = 1007, kCount = 1008, kSizeLabel = 1009,
                     kSlider = 1010, kCopy = 1011, kTab = 1012, kPreviewList = 1013, kPreview = 1014, kOpen = 1,
                     kCancel = 2, kHelp = 57670;
}  // namespace DlgId

class QORTHM_EXPORT CThumbDialogLayout {
public:
    // x[i], y[i]: i dialog units in pixels for a dialog font whose average
    // character is baseX wide and baseY high.
    void SetDialogUnits(int baseX, int baseY);

    int m_x[8]{};
    int m_y[8]{};
    int m_nMargin = 5;
    int m_nTreeGap = 2;
    int m_nTreeBorderX = 220;
    int m_nTreeBorderY = 300;
    int m_nMinX = 220, m_nMaxX = 0, m_nMinY = 120, m_nMaxY = 0;
    // Sizes of the controls that keep theirs (labels, combo boxes, bottom
    // row, the open button); a missing one means its window does not exist.
    std::map<int, LayoutSize> m_sizes;
    // The tab's display area inside its window.
    LayoutRect m_tabInset;

    std::map<int, LayoutRect> m_rects;
    LayoutRect m_rcPage;  // the pages' rectangle in the tab's coordinates

    // Places every control; 0 and nothing changed while a size is missing.
    int PositioningControl(int width, int height, int allowRepeat);
    void CalcSplitMinMax(int width, int height);
    // Clamps the borders to the limits (the maximum wins); non-zero when
    // one changed.
    int RePositioning();
    // 1 on the vertical splitter, 2 on the horizontal one, else 0.
    int GetSplitArea(int x, int y) const;

    // Dragging with the left button.
    void ButtonDown(int x, int y);
    // 1 when a border moved and the controls were placed again.
    int MouseMove(int x, int y, int width, int height);
    // 1 when a drag ended (the dialog refreshes its lists).
    int ButtonUp();
    int DragArea() const noexcept { return drag_; }

private:
    LayoutSize Size(int id) const;
    int drag_ = 0;
    int dx_ = 0;
    int dy_ = 0;
};

}  // namespace lumivex::thumb
