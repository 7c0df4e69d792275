// The trimming geometry of an aligned stack: where the outline of a
// reference rectangle B lies once it is moved by a frame's alignment
// (shift, rotation in degrees, scale) into the pixel grid of a frame
// rectangle A, and the largest rectangle centred in A, cut at A's
// diagonals, that both cover.
//
// The placement turns B about its own centre (hw, hh) by RotateZ(-R) and
// scales it by S, then puts that centre at (X + hw, Y + hh): the same move
// CImgComposit gives a frame of alignment (X, Y, R) when it turns about
// the frame's middle. Pixel coordinates have y down the picture.
#pragma once

#include "qorimg/ZylColor.h"

namespace lumivex::composite {

// 1 when (x, y) lies inside A (half open: [left, right) x [top, bottom))
// and inside the placed outline of B. The B test takes the point back
// through the inverse placement and allows kOutlineTolerance pixels, so
// that points computed on the outline itself are not lost to rounding.
// 0 for an empty A or B, one with all four coordinates 0, or S <= 0.
[[nodiscard]] int PointInPlacedRect(double x, double y, const CRect& a, const CRect& b, double shift_x, double shift_y,
                                    double rotate, double scale) noexcept;

// 1, with *out set, when a rectangle was found: the crossings of the placed
// outline's four edge lines (upright ones included) with A's two diagonals
// that lie inside both are the candidates; the one nearest A's centre (the first of equals)
// gives the corner, truncated toward zero and moved one pixel inward on
// each side, and *out becomes that rectangle's intersection with A.
// When A's centre lies outside the placed outline no such rectangle exists:
// the result is 1 with *out empty. 0 with *out unchanged otherwise (also
// when the outline's edges meet A's diagonals nowhere inside A: B then
// covers all of A).
[[nodiscard]] int InnerRectOf(const CRect& a, const CRect& b, double shift_x, double shift_y, double rotate,
                              double scale, CRect* out) noexcept;

inline constexpr double kOutlineTolerance = 1e-7;

}  // namespace lumivex::composite
