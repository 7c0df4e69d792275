// Window geometry of the placement reads and writes. Coordinates that come
// from a settings text may be anything, so the arithmetic runs in 64 bits
// and results are clamped to the range of int.
#include "qorreg/Registry.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace lumivex::placement {

namespace {

int Clamp(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// Each edge is clamped by itself, so a shift past the range of int changes the size of the
// rectangle instead of wrapping round.
Rect Shifted(const Rect& r, std::int64_t dx, std::int64_t dy) {
    return Rect{Clamp(r.left + dx), Clamp(r.top + dy), Clamp(r.right + dx), Clamp(r.bottom + dy)};
}

std::int64_t OverlapArea(const Rect& a, const Rect& b) {
    const std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    // Both signs are tested because rectangles apart on both axes have a negative w and h, whose
    // product would be positive.
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between two rectangles (0 when they touch or overlap).
std::int64_t Distance2(const Rect& a, const Rect& b) {
    // At most one of the two differences is positive for proper rectangles, and 0 covers an
    // overlap on this axis. Gaps of 30 across and 40 down give 900 + 1600 = 2500.
    const std::int64_t dx = std::max<std::int64_t>({0, std::int64_t{b.left} - a.right, std::int64_t{a.left} - b.right});
    const std::int64_t dy = std::max<std::int64_t>({0, std::int64_t{b.top} - a.bottom, std::int64_t{a.top} - b.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

bool Intersects(const Rect& a, const Rect& b) noexcept { return OverlapArea(a, b) > 0; }

// Right and bottom are exclusive, so x = 1920 lies outside a monitor spanning 0 to 1920 and inside
// its right-hand neighbour.
bool Contains(const Rect& r, Point p) noexcept {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect NearestMonitor(const Rect& r, const DisplayLayout& layout) {
    if (layout.monitors.empty()) return layout.primaryScreen;
    const Rect* best = &layout.monitors.front();
    std::int64_t bestArea = -1;
    for (const Rect& m : layout.monitors) {
        const std::int64_t a = OverlapArea(r, m);
        // The strict comparison keeps the earlier monitor on a tie.
        if (a > bestArea) best = &m, bestArea = a;
    }
    // Distance decides only when nothing overlaps, which includes a rectangle without any area.
    if (bestArea > 0) return *best;
    std::int64_t bestDist = INT64_MAX;
    for (const Rect& m : layout.monitors) {
        const std::int64_t d = Distance2(r, m);
        if (d < bestDist) best = &m, bestDist = d;
    }
    return *best;
}

// The order matters for a window larger than the monitor: left and top are corrected last and win.
// On a monitor spanning 0 to 1920, a window at 0 to 2000 first moves to -81..1919 and then to
// 1..2001, so its left edge stays visible.
Rect PullOntoMonitor(Rect r, const Rect& m) noexcept {
    if (r.right > m.right) r = Shifted(r, std::int64_t{m.right} - r.right - 1, 0);
    if (r.left < m.left) r = Shifted(r, std::int64_t{m.left} - r.left + 1, 0);
    if (r.bottom > m.bottom) r = Shifted(r, 0, std::int64_t{m.bottom} - r.bottom - 1);
    if (r.top < m.top) r = Shifted(r, 0, std::int64_t{m.top} - r.top + 1);
    return r;
}

Rect CentreOn(const Rect& r, const Rect& area) noexcept {
    const std::int64_t w = std::int64_t{r.right} - r.left;
    const std::int64_t h = std::int64_t{r.bottom} - r.top;
    // A rectangle wider than the area gets a negative offset and overhangs on both sides: 2000 on
    // 0..1920 gives -40..1960.
    const std::int64_t left = area.left + (std::int64_t{area.right} - area.left - w) / 2;
    const std::int64_t top = area.top + (std::int64_t{area.bottom} - area.top - h) / 2;
    return Rect{Clamp(left), Clamp(top), Clamp(left + w), Clamp(top + h)};
}

std::optional<WindowPlacement> PlacementFromText(const std::string& text, int restoreMinimized,
                                                 const DisplayLayout& layout) {
    int f[6] = {};
    text::sscanf_c(text.c_str(), "%d,%d,%d,%d,%d,%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    const int left = f[0], top = f[1], width = f[2], height = f[3];
    const bool maximized = f[4] == 1, minimized = f[5] == 1;
    // Fields that the text lacks stay 0, so a text with fewer than four numbers ends here too.
    if (width <= 0 || height <= 0) return std::nullopt;

    WindowPlacement p;
    if (restoreMinimized && minimized) {
        p.showCmd = SW_SHOWMINNOACTIVE;
        // A window that was maximized before it was minimized has to return to that state, which
        // the flag carries.
        p.flags = maximized ? WPF_RESTORETOMAXIMIZED : WPF_SETMINPOSITION;
    } else if (maximized) {
        p.showCmd = SW_SHOWMAXIMIZED;
        p.flags = WPF_RESTORETOMAXIMIZED;
    } else {
        p.showCmd = SW_SHOWNORMAL;
        p.flags = WPF_SETMINPOSITION;
    }
    p.ptMinPosition = Point{0, 0};
    // The negative offset puts the borders of a maximized window beyond the screen edge: 4 and 4
    // give -8.
    p.ptMaxPosition = Point{-(layout.cxPaddedBorder + layout.cxFrame), -(layout.cxPaddedBorder + layout.cyFrame)};
    const Rect normal{left, top, Clamp(std::int64_t{left} + width), Clamp(std::int64_t{top} + height)};
    p.rcNormalPosition = PullOntoMonitor(normal, NearestMonitor(normal, layout));
    return p;
}

std::string PlacementToText(const WindowPlacement& p) {
    const bool minimized = p.showCmd == SW_SHOWMINIMIZED;
    const bool maximized = p.showCmd == SW_SHOWMAXIMIZED || (minimized && p.flags != 0);
    const Rect& r = p.rcNormalPosition;
    // Width and height are stored, as PlacementFromText expects: 100,50 to 900,650 in the normal
    // state becomes "100,50,800,600,0,0".
    return text::format_c("%d,%d,%d,%d,%d,%d", r.left, r.top, Clamp(std::int64_t{r.right} - r.left),
                          Clamp(std::int64_t{r.bottom} - r.top), maximized ? 1 : 0, minimized ? 1 : 0);
}

}  // namespace lumivex::placement
