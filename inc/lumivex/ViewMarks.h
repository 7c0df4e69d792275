// The marks an image carries, as the view draws them: reference points,
// background rectangles, star point, sky circle, cross gauge and colour-scroll
// gauge, turned into drawing primitives in client coordinates at the view's
// zoom and scroll position, and the client areas to repaint when one changes.
//
// Primitives keep the drawing rules of the pen they stand for: a line runs
// from its first point toward its last, which it does not cover; an ellipse
// fills its bounding box (exclusive right and bottom); a polygon is closed.
// Colours are 0x00BBGGRR.
#pragma once

#include "lumivex_view_core/Export.h"
#include "platform/WinTypes.h"

#include <vector>

class CZylImage;

namespace lumivex {

class CViewInfo;

struct MarkPrimitive {
    enum class Kind { Line, Ellipse, Polygon };
    Kind kind = Kind::Line;
    Colour colour = 0;
    std::vector<Point> points;  // Line: two; Polygon: the corners, closed
    Rect box{};                 // Ellipse
    bool filled = false;        // Polygon filled in its colour
};

struct MarkColours {
    Colour position = 0x00FF80;
    Colour bkg = 0x0080FF;
    Colour sky = 0x0080FF;
};

inline constexpr Colour kColorScrollGaugeColour = 0x00FF00;

// Every mark, in drawing order: reference points, background rectangles,
// star point, sky circle, cross gauge, colour-scroll gauge.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT std::vector<MarkPrimitive> BuildViewMarks(const CZylImage& image,
                                                                                 const CViewInfo& view,
                                                                                 const MarkColours& colours);

// The client area of a mark, for repainting it; false when the mark is not
// set. A mark that is not visible stands at client (0, 0).
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT bool ReferencePointArea(const CZylImage& image, const CViewInfo& view, int index,
                                                               Rect& area);
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT bool BkgRectArea(const CZylImage& image, const CViewInfo& view, int index,
                                                        Rect& area);
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT bool StarPointArea(const CZylImage& image, const CViewInfo& view, Rect& area);
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT bool SkyCircleArea(const CZylImage& image, const CViewInfo& view, Rect& area);

// The arrow head of the colour-scroll gauge: the triangle of the box turned
// by the angle (degrees, clockwise on the screen) about the box's centre.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT std::vector<Point> ArrowHead(double angle, const Rect& box);

}  // namespace lumivex
