/*
 * Computes where the controls of a progress dialog go and where its window may stand, using plain
 * rectangles and no window calls. Template turns dialog units into pixels; Arrange takes such a
 * layout, hides the rows the style leaves out and closes the gaps. For placement, a screen is
 * chosen for the parent first, and the window is moved only if it doesn't overlap that screen.
 */
#include "qordcm/ProgressLayout.h"

#include "qordcm/RemainingTime.h"

#include <algorithm>

namespace lumivex {

namespace {

void Move(Rect& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

}  // namespace

ProgressLayout::Result ProgressLayout::Template(int baseUnitX, int baseUnitY) {
    // Dialog units of the template, converted as the system maps them.
    const auto px = [&](int l, int t, int w, int h) {
        // The right and bottom edges are converted as positions, not as start plus converted size,
        // so equal template edges land on the same pixel. With baseUnitX 7 the message runs from
        // 130 to 462; adding its separately rounded width of 333 would end at 463.
        return Rect{MulDiv(l, baseUnitX, 4), MulDiv(t, baseUnitY, 8), MulDiv(l + w, baseUnitX, 4),
                    MulDiv(t + h, baseUnitY, 8)};
    };
    Result r;
    r.controls[kDrawArea] = px(7, 7, 60, 79);
    r.controls[kMessage] = px(74, 7, 190, 10);
    r.controls[kRestTime] = px(74, 19, 190, 10);
    // Each bar shares its row with its label.
    r.controls[kTotalLabel] = px(74, 32, 45, 10);
    r.controls[kTotalBar] = px(122, 32, 142, 10);
    r.controls[kFileLabel] = px(74, 45, 45, 10);
    r.controls[kFileBar] = px(122, 45, 142, 10);
    r.controls[kFileName] = px(74, 58, 190, 10);
    r.controls[kCancel] = px(214, 72, 50, 14);
    r.client = Size{MulDiv(271, baseUnitX, 4), MulDiv(93, baseUnitY, 8)};
    return r;
}

ProgressLayout::Result ProgressLayout::Arrange(const Result& layout, unsigned style) {
    Result r = layout;
    auto& c = r.controls;
    // In this mode the controls keep their places and the client size stays, so hidden rows leave
    // gaps.
    if (style & kKeepLayout) {
        if (!(style & kShowFileName)) r.hidden.insert(kFileName);
        if (!(style & kShowTotal)) r.hidden.insert({kTotalLabel, kTotalBar});
        return r;
    }
    r.hidden.insert(kDrawArea);
    // Negative when the draw area lies left of the message. With base units 4 and 8, which map
    // dialog units one to one, it is 7 - 74 = -67, and the client width shrinks from 271 to 204.
    const int dx = c[kDrawArea].left - c[kMessage].left;
    for (int id : {kMessage, kRestTime, kTotalLabel, kTotalBar, kFileLabel, kFileBar, kFileName, kCancel})
        Move(c[id], dx, 0);
    r.client.cx += dx;
    if (!(style & kShowTotal)) {
        r.hidden.insert({kTotalLabel, kTotalBar});
        // The row height is measured from the layout instead of being fixed: 32 - 45 = -13 in
        // those units, so what lies below moves up and the client height goes from 93 to 80.
        const int dy = c[kTotalLabel].top - c[kFileLabel].top;
        for (int id : {kFileLabel, kFileBar, kFileName, kCancel}) Move(c[id], 0, dy);
        r.client.cy += dy;
    }
    if (!(style & kShowFileName)) {
        r.hidden.insert(kFileName);
        // Both labels have moved by the same amount if the total row was removed, so their
        // distance is still 45 - 58 = -13. Only the cancel button lies below; without both rows
        // the client height ends at 67.
        const int dy = c[kFileLabel].top - c[kFileName].top;
        Move(c[kCancel], 0, dy);
        r.client.cy += dy;
    }
    return r;
}

// The largest overlap wins, and without overlap the shortest distance. Ties go to the lower index,
// and -1 comes back only for an empty list.
int NearestScreen(const Rect& window, const std::vector<Rect>& screens) {
    int best = -1;
    long long bestArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& s = screens[i];
        const long long w = std::max(0, std::min(window.right, s.right) - std::max(window.left, s.left));
        const long long h = std::max(0, std::min(window.bottom, s.bottom) - std::max(window.top, s.top));
        if (w * h > bestArea) bestArea = w * h, best = static_cast<int>(i);
    }
    if (best >= 0) return best;
    long long bestDistance = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& s = screens[i];
        // The gap is zero when the two ranges overlap on this axis. A window starting at 2000
        // beside a screen ending at 1920 is 80 away. Squared distances suffice for comparing.
        const long long dx = std::max({0, s.left - window.right, window.left - s.right});
        const long long dy = std::max({0, s.top - window.bottom, window.top - s.bottom});
        const long long d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    return best;
}

Rect KeepOnParentScreen(const Rect& window, const Rect& parent, const std::vector<Rect>& screens) {
    const int n = NearestScreen(parent, screens);
    if (n < 0) return window;
    const Rect& s = screens[static_cast<std::size_t>(n)];
    const bool overlaps = std::min(window.right, s.right) > std::max(window.left, s.left) &&
                          std::min(window.bottom, s.bottom) > std::max(window.top, s.top);
    // Even a partial overlap leaves the window where it is.
    if (overlaps) return window;
    const int w = window.Width(), h = window.Height();
    // Centres the window: a width of 400 on a screen from 0 to 1920 starts at 760. A window larger
    // than the screen sticks out evenly on both sides.
    const int left = s.left + (s.Width() - w) / 2, top = s.top + (s.Height() - h) / 2;
    return Rect{left, top, left + w, top + h};
}

}  // namespace lumivex
