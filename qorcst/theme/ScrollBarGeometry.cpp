/*
 * Computes where the parts of a scroll bar lie along its length, which part a point hits, where a
 * drag leads and which skin cell to draw. Track and Arrow divide the length, and the other
 * geometry methods build on them. Drawing takes its thumb from DrawnThumb; hit testing and
 * dragging take theirs from HitThumb, whose formula differs, so a change to one does not carry
 * over to the other.
 */
#include "qorcst/ScrollBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

ScrollBarGeometry::ScrollBarGeometry(int length, int cell, double ratio, int systemThumb) noexcept
    : m_length(std::max(length, 0)), m_cell(cell), m_systemThumb(systemThumb) {
    // Cap and minimum thumb grow in whole steps; a ratio below 0.5 makes both 0.
    const int r = static_cast<int>(std::trunc(ratio + 0.5));
    m_cap = 3 * r;
    m_minThumb = 6 * r;
}

int ScrollBarGeometry::Track() const noexcept { return std::max(m_length - 2 * m_cell, 0); }

// Without a track the arrows share the length; at exactly two cells the half equals the cell.
int ScrollBarGeometry::Arrow() const noexcept { return Track() == 0 ? m_length / 2 : m_cell; }

int ScrollBarGeometry::DrawnThumb(const ScrollState& s) const noexcept {
    const int track = Track();
    const int range = s.max - s.min;
    // A page that covers the range exactly fills the track less one pixel.
    if (range == s.page) return std::max(track - 1, 0);
    // No thumb when the page exceeds the range or the track cannot hold the smallest one.
    if (range < s.page || track < m_minThumb) return 0;
    const int t =
        s.page != 0 ? static_cast<int>(std::trunc(track / (static_cast<double>(range) / s.page))) : m_systemThumb;
    return std::max(m_minThumb, t);
}

// Divides by range + 1 and has no case for a large page: track 66, page 100 and range 99 give 66,
// the full track, where DrawnThumb gives 0.
int ScrollBarGeometry::HitThumb(const ScrollState& s) const noexcept {
    const int track = Track();
    if (track < m_minThumb) return 0;
    const std::uint32_t range = static_cast<std::uint32_t>(s.max - s.min);
    const int t =
        s.page != 0
            ? static_cast<int>(static_cast<std::uint32_t>(track) * static_cast<std::uint32_t>(s.page) / (range + 1))
            : m_systemThumb;
    return std::max(t, m_minThumb);
}

Span ScrollBarGeometry::PartSpan(const ScrollState& s, std::uint32_t part) const noexcept {
    const int L = m_length, track = Track(), arrow = Arrow();
    const int p = s.trackPos != -1 ? s.trackPos : s.pos;
    const int range = s.max - s.min;
    const int thumb = DrawnThumb(s);
    // Equal range and page would divide by zero; the thumb then stays at the start.
    const double fraction = range != s.page ? static_cast<double>(p - s.min) / (range - s.page) : 0.0;
    int start = arrow + static_cast<int>(std::trunc((track - thumb) * fraction));
    int end = start + thumb;
    // A position outside the range would push the thumb over an arrow, so it is moved back with
    // its length kept.
    if (start < arrow) {
        start = arrow;
        end = arrow + thumb;
    } else if (end > L - arrow) {
        end = L - arrow;
        start = end - thumb;
    }
    switch (part) {
        case kPartLineUp: return {0, arrow};
        case kPartLineDown: return {L - arrow, L};
        case kPartPageUp: return {arrow, start};
        case kPartPageDown: return {end, L - arrow};
        case kPartThumb: return {start, end};
        default: return {};
    }
}

std::uint32_t ScrollBarGeometry::HitTest(const ScrollState& s, int along) const noexcept {
    if (along < 0) return kPartNone;
    const int L = m_length, track = Track(), arrow = Arrow();
    const int p = s.trackPos != -1 ? s.trackPos : s.pos;
    const int range = s.max - s.min;
    const int thumb = HitThumb(s);
    if (along < arrow) return kPartLineUp;
    // Unsigned, as the bar computes it: a page beyond the range gives offset 0.
    const std::uint32_t offset = range == s.page ? static_cast<std::uint32_t>(track - thumb) / 2
                                                 : static_cast<std::uint32_t>(p - s.min) *
                                                       static_cast<std::uint32_t>(track - thumb) /
                                                       static_cast<std::uint32_t>(range - s.page);
    // Widened before adding, as the unsigned offset may not fit an int.
    const long long start = arrow + static_cast<long long>(offset);
    if (along < start) return kPartPageUp;
    if (along < start + thumb) return kPartThumb;
    if (along < L - arrow) return kPartPageDown;
    return kPartLineDown;
}

int ScrollBarGeometry::DragPosition(const ScrollState& s, int startPos, int offset) const noexcept {
    const int range = s.max - s.min;
    const int room = Track() - HitThumb(s);
    // Multiplies before dividing, in 64 bits, to keep precision without overflow; no room means no
    // movement.
    const long long step = room != 0 ? static_cast<long long>(range - s.page + 1) * offset / room : 0;
    const long long last = static_cast<long long>(s.max) - s.page + 1;
    // The upper limit is raised to min when the page exceeds the range, because std::clamp
    // requires its low bound not to exceed the high one.
    return static_cast<int>(std::clamp<long long>(startPos + step, s.min, std::max<long long>(last, s.min)));
}

Rect SkinCell(std::uint32_t part, bool horizontal, int state, int cell) noexcept {
    int column = 0;
    switch (part) {
        case kPartLineDown: column = 1; break;
        case kPartThumb: column = 2; break;
        case kPartPageUp:
        case kPartPageDown: column = 3; break;
        default: column = 0; break;
    }
    // The horizontal cells are columns 4 to 7, and SkinCornerCell uses column 8.
    if (horizontal) column += 4;
    return {column * cell, state * cell, (column + 1) * cell, (state + 1) * cell};
}

Rect SkinCornerCell(bool leftScrollBar, int cell) noexcept {
    const int row = leftScrollBar ? 1 : 0;
    return {8 * cell, row * cell, 9 * cell, (row + 1) * cell};
}

// Held at min, which loses information: range 0 to 50 with page 100 gives 0, and
// FromToolkitMaximum turns that into 99, not 50.
int ToToolkitMaximum(int min, int max, int page) noexcept { return std::max(min, max - std::max(page - 1, 0)); }

int FromToolkitMaximum(int toolkitMax, int page) noexcept { return toolkitMax + std::max(page - 1, 0); }

}  // namespace lumivex
