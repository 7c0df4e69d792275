// The dark palette's drawing geometry.
#include "qorcst/Theme.h"

#include "qorreg/Registry.h"

#include <cmath>
#include <cstdlib>

namespace lumivex::theme {

int ReadColorScheme() {
    int scheme = kDarkScheme;
    CRegistry::Read("General", "ColorScheme", kDarkScheme, &scheme, CRegistry::TYPE_INT);
    return scheme;
}

std::vector<Point> PolylinePixels(const std::vector<Point>& points) {
    std::vector<Point> out;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1];
        const Point b = points[i];
        const int dx = b.x - a.x;
        const int dy = b.y - a.y;
        const int n = std::max(std::abs(dx), std::abs(dy));
        // Steps along the major axis; the minor one rounds to the nearest
        // pixel, as a one-pixel pen does for the 45-degree slopes used here.
        for (int k = 0; k < n; ++k) {
            const double t = static_cast<double>(k) / n;
            out.push_back({a.x + static_cast<int>(std::lround(dx * t)), a.y + static_cast<int>(std::lround(dy * t))});
        }
    }
    return out;
}

namespace {

bool IsSunkenKind(unsigned kind) { return kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 7; }

struct FrameColours {
    Colour outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
};

FrameColours ColoursOf(unsigned kind) {
    switch (kind) {
        case 2:
        case 3:
        case 6:
        case 7: return {kDarkEdge, kSunkenInner, kRaisedInner, kDarkEdge};
        case 4: return {kDarkEdge, kRaisedInner, kSunkenInner, kDarkEdge};
        case 5: return {kSunkenInner, 0, 0, kRaisedInner};
        case 8: return {kDarkEdge, kFocusInner, kRaisedInner, kDarkEdge};
        default: return {kLightOuter, kLightInner, kShadow, kDarkEdge};
    }
}

}  // namespace

std::vector<Polyline> FrameLines(const Rect& r, unsigned kind) {
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const FrameColours c = ColoursOf(kind);
    std::vector<Polyline> lines;
    lines.push_back({c.outerBottomRight, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}}});
    if (kind != kFrameThin) lines.push_back({c.innerBottomRight, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}}});
    lines.push_back({c.outerTopLeft, {{L, B - 2}, {L, T}, {R - 1, T}}});
    if (kind != kFrameThin) lines.push_back({c.innerTopLeft, {{L + 1, B - 3}, {L + 1, T + 1}, {R - 2, T + 1}}});
    return lines;
}

RoundRectShape RoundRectOutline(const Rect& r, Colour colour) {
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    RoundRectShape s;
    s.outline.colour = colour;
    s.outline.points = {{L, T + 1},     {L + 1, T + 1}, {L + 1, T},     {R - 2, T},     {R - 2, T + 1},
                        {R - 1, T + 1}, {R - 1, B - 2}, {R - 2, B - 2}, {R - 2, B - 1}, {L + 1, B - 1},
                        {L + 1, B - 2}, {L, B - 2},     {L, T + 1}};
    s.corners = {Pixel{{L, T}, kBackground}, Pixel{{R - 1, T}, kBackground}, Pixel{{R - 1, B - 1}, kBackground},
                 Pixel{{L, B - 1}, kBackground}};
    return s;
}

std::array<RoundRectShape, 2> RoundFrame(const Rect& r, unsigned kind) {
    const bool sunken = IsSunkenKind(kind);
    const Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    return {RoundRectOutline(inner, sunken ? kLightInner : kShadow),
            RoundRectOutline(r, sunken ? kPressedRound : kDarkEdge)};
}

std::vector<Polyline> PentaFrameLines(const Rect& r, unsigned kind, int direction) {
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int W = R - L, H = B - T;
    const int cx = (L + R) / 2, cy = (T + B) / 2;
    const bool sunken = IsSunkenKind(kind);
    const Colour topLeft = sunken ? kSunkenInner : kRaisedInner;
    const Colour bottomRight = sunken ? kRaisedInner : kSunkenInner;
    switch (direction) {
        case 0:
            return {{kDarkEdge, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1 + W / 2}, {cx, T - 1}}},
                    {bottomRight, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T - 1 + W / 2}, {cx, T}}},
                    {kDarkEdge, {{L, B - 1}, {L, T - 1 + W / 2}, {cx + 1, T - 2}}},
                    {topLeft, {{L + 1, B - 2}, {L + 1, T - 1 + W / 2}, {cx + 1, T - 1}}}};
        case 1:
            return {{kDarkEdge, {{R - 1, T}, {L, T}, {L, B - W / 2 + 1}, {cx + 1, B + 2}}},
                    {topLeft, {{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, B - W / 2 + 1}, {cx + 1, B + 1}}},
                    {kDarkEdge, {{R - 1, T}, {R - 1, B - W / 2 + 1}, {cx, B + 1}}},
                    {bottomRight, {{R - 2, T + 1}, {R - 2, B - W / 2 + 1}, {cx, B}}}};
        case 2:
            return {{kDarkEdge, {{R - 1, T}, {L + H / 2, T}, {L - 1, cy + 1}}},
                    {topLeft, {{R - 2, T + 1}, {L + H / 2, T + 1}, {L, cy + 1}}},
                    {kDarkEdge, {{R - 1, T}, {R - 1, B - 1}, {L + H / 2, B - 1}, {L - 1, cy - 1}}},
                    {bottomRight, {{R - 2, T + 1}, {R - 2, B - 2}, {L + H / 2, B - 2}, {L, cy - 1}}}};
        default: return {};
    }
}

CheckBoxShape CheckBoxGeometry(Rect& r, int checked, int penWidth, int markSize, Colour frame, Colour mark,
                               Colour fill) {
    CheckBoxShape s;
    s.box = r;
    s.penWidth = penWidth;
    s.frame = frame;
    s.fill = fill;
    r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    s.checked = checked != 0;
    s.markColour = mark;
    if (s.checked) {
        const int L = r.left, T = r.top, R = r.right, B = r.bottom, m = markSize;
        s.mark = {Point{R - 1, T}, Point{R - 1, T + m - 1}, Point{L + m - 1, B - 1},
                  Point{L, B - m}, Point{L, B - 2 * m + 1}, Point{L + m - 1, B - m}};
    }
    return s;
}

RadioMarkShape RadioMarkGeometry(Rect& r, int checked, Colour frame, Colour mark, Colour fill) {
    const int width = r.Width();
    if (width != 12) {
        const int d = (12 - width) / 2;  // C++ division truncates toward zero
        r = {r.left - d, r.top - d, r.right + d, r.bottom + d};
    }
    static constexpr std::array<Point, 24> kOffsets{
        {{4, 0},  {3, 1},  {2, 1},  {1, 2},  {1, 3},  {0, 4},  {0, 7},  {1, 8},  {1, 9},  {2, 10}, {3, 10}, {4, 11},
         {7, 11}, {8, 10}, {9, 10}, {10, 9}, {10, 8}, {11, 7}, {11, 4}, {10, 3}, {10, 2}, {9, 1},  {8, 1},  {7, 0}}};
    RadioMarkShape s;
    for (std::size_t i = 0; i < kOffsets.size(); ++i) s.circle[i] = {r.left + kOffsets[i].x, r.top + kOffsets[i].y};
    s.frame = frame;
    s.fill = fill;
    s.checked = checked != 0;
    s.markColour = mark;
    s.dot = {r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    return s;
}

Colour GradientColourAt(Colour from, Colour to, int extent, int p) {
    Colour out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        const double step = extent != 0 ? static_cast<double>(b - a) / extent : 0.0;
        // The colour macro keeps the low byte, i.e. the value modulo 256.
        const int v = a + static_cast<int>(std::trunc(p * step));
        out |= static_cast<Colour>(v & 0xFF) << shift;
    }
    return out;
}

std::vector<Band> GradientBands(const Rect& r, Colour from, Colour to, int direction) {
    const int W = r.Width(), H = r.Height();
    std::vector<Band> bands;
    if (direction == 0) {
        for (int x = r.left; x < r.right; ++x)
            bands.push_back({{x, r.top, x + 1, r.top + H}, GradientColourAt(from, to, W, x)});
    } else if (direction == 1) {
        for (int k = 0; k < H; ++k) {
            const int y = H - k;
            bands.push_back({{r.left, y, r.left + W, y + 1}, GradientColourAt(from, to, H, r.top + k)});
        }
    }
    return bands;
}

std::vector<PenLine> ButtonEdgeLines(const Rect& r, int pushed) {
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    if (pushed) return {{true, {{L + 1, B - 1}, {L + 1, T + 1}, {R, T + 1}}}};
    return {{true, {{L + 1, B - 1}, {R - 1, B - 1}, {R - 1, T}}},
            {false, {{L + 1, B - 2}, {L + 1, T + 1}, {R - 1, T + 1}}}};
}

}  // namespace lumivex::theme
