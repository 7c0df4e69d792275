// The geometry of the skinned scroll bars: parts, thumb, hit test, thumb
// dragging and skin cells, free of any toolkit.
//
// Scroll state follows the system's convention, where the maximum includes
// the page: positions run from the minimum to maximum - page + 1. The
// toolkit's maximum is the last position itself; ToToolkitMaximum and
// FromToolkitMaximum convert between the two.
//
// Coordinates run along the bar (y of a vertical bar, x of a horizontal
// one), from 0 to the bar's length.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

namespace lumivex {

struct ScrollState {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = -1;  // -1 except while the thumb is dragged
};

// Parts by the scroll request code they send.
enum ScrollPart : std::uint32_t {
    kPartLineUp = 0,    // first arrow (top or left)
    kPartLineDown = 1,  // second arrow (bottom or right)
    kPartPageUp = 2,    // track before the thumb
    kPartPageDown = 3,  // track after the thumb
    kPartThumb = 5,
    kPartNone = 0xFFFFFFFF,
};

// Skin layout: 9 columns by 3 rows of square cells (normal, hot, pressed).
inline constexpr int kSkinColumns = 9;
inline constexpr int kSkinRows = 3;
inline constexpr int kSkinCellSide = 17;  // the program's skin at 100 %

struct Span {
    int start = 0;
    int end = 0;  // exclusive
    int Length() const noexcept { return end - start; }
    friend bool operator==(const Span&, const Span&) = default;
};

class ScrollBarGeometry {
public:
    // length: the bar's extent along; cell: the skin's cell side (the bar's
    // thickness); ratio: the display ratio, whose whole-number rounding sizes
    // the thumb's end caps (3 r) and its minimum length (6 r);
    // systemThumb: the length used when the page is 0.
    ScrollBarGeometry(int length, int cell, double ratio, int systemThumb = 17) noexcept;

    int Length() const noexcept { return m_length; }
    int Cell() const noexcept { return m_cell; }
    int Cap() const noexcept { return m_cap; }
    int MinThumb() const noexcept { return m_minThumb; }
    int Track() const noexcept;
    int Arrow() const noexcept;

    // The drawn extent of a part along the bar; empty for an unknown part.
    Span PartSpan(const ScrollState& s, std::uint32_t part) const noexcept;
    // The part under a coordinate along the bar (kPartNone when negative).
    std::uint32_t HitTest(const ScrollState& s, int along) const noexcept;
    // The position while the thumb is dragged by `offset` pixels from where
    // the drag started at `startPos`, kept within [min, max - page + 1].
    int DragPosition(const ScrollState& s, int startPos, int offset) const noexcept;

private:
    int DrawnThumb(const ScrollState& s) const noexcept;
    int HitThumb(const ScrollState& s) const noexcept;

    int m_length;
    int m_cell;
    int m_cap;
    int m_minThumb;
    int m_systemThumb;
};

// The skin cell of a part: column 0 first arrow, 1 second arrow, 2 thumb,
// 3 tracks (and 0 for any other part), plus 4 for a horizontal bar; the row
// is the state (0 normal, 1 hot, 2 pressed). Cells are cell x cell.
Rect SkinCell(std::uint32_t part, bool horizontal, int state, int cell) noexcept;
// The size-box corner cell: row 0 for a right-hand vertical bar, 1 for a
// left-hand one.
Rect SkinCornerCell(bool leftScrollBar, int cell) noexcept;

// The last position of a toolkit scroll bar for the system's maximum, and back.
int ToToolkitMaximum(int min, int max, int page) noexcept;
int FromToolkitMaximum(int toolkitMax, int page) noexcept;

}  // namespace lumivex
