// The tools' feedback over the image of a view: rubber bands, finished
// selection outlines, cross-hairs and finished lines, as drawing
// primitives in client coordinates, like the marks (ViewMarks.h).
//
// The tools keep their feedback as state and the view paints it after the
// marks; nothing is drawn outside the paint pass. A primitive is drawn with
// the pen it names, in its colour, by XOR composition unless it says
// otherwise, so that white turns every display pixel into its complement
// and stays visible on any image.
//
// Drawing rules: a line runs from its first point toward its second, which
// it does not cover; a polyline joins its points in order (a closed outline
// repeats its first point at the end) and covers its last point; an ellipse
// and a focus frame fill their box (exclusive right and bottom). Colours are
// 0x00BBGGRR.
#pragma once

#include "platform/WinTypes.h"

#include <algorithm>
#include <vector>

namespace lumivex {

struct OverlayPrimitive {
    enum class Kind { Line, Polyline, Ellipse, FocusFrame };
    // The pen's pattern: solid, dotted (one pixel on, one off), or dash-dot-dot.
    // A focus frame is always dotted.
    enum class Pen { Solid, Dot, DashDotDot };

    Kind kind = Kind::Line;
    Pen pen = Pen::Solid;
    Colour colour = 0xFFFFFF;
    // False: the pixels are replaced by the colour, and the gaps of a
    // patterned pen by the background colour.
    bool xorMode = true;
    Colour background = 0x000000;
    std::vector<Point> points;  // Line: two; Polyline: in order
    Rect box{};                 // Ellipse, FocusFrame

    friend bool operator==(const OverlayPrimitive&, const OverlayPrimitive&) = default;
};

using OverlayList = std::vector<OverlayPrimitive>;

// The client rectangle that covers every pixel the primitive may touch.
[[nodiscard]] inline Rect OverlayBounds(const OverlayPrimitive& p) noexcept {
    if (p.kind == OverlayPrimitive::Kind::Ellipse || p.kind == OverlayPrimitive::Kind::FocusFrame) {
        return p.box;
    }
    if (p.points.empty()) {
        return {};
    }
    Rect r{p.points.front().x, p.points.front().y, p.points.front().x + 1, p.points.front().y + 1};
    for (const Point& q : p.points) {
        r.left = std::min(r.left, q.x);
        r.top = std::min(r.top, q.y);
        r.right = std::max(r.right, q.x + 1);
        r.bottom = std::max(r.bottom, q.y + 1);
    }
    return r;
}

// The smallest rectangle holding both; an empty one counts as nothing.
[[nodiscard]] inline Rect UnionRect(const Rect& a, const Rect& b) noexcept {
    const bool aEmpty = a.right <= a.left || a.bottom <= a.top;
    const bool bEmpty = b.right <= b.left || b.bottom <= b.top;
    if (aEmpty) {
        return bEmpty ? Rect{} : b;
    }
    if (bEmpty) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

[[nodiscard]] inline Rect OverlayBounds(const OverlayList& list) noexcept {
    Rect r{};
    for (const OverlayPrimitive& p : list) {
        r = UnionRect(r, OverlayBounds(p));
    }
    return r;
}

}  // namespace lumivex
