// Tone-curve tables from control points: a straight line through two points
// or a natural cubic spline through three or more, sampled into a table of a
// given length.
//
// The table is the tone-curve control's own (lumivex::dlg::SampleCurve), so
// that a replayed history gives the pixels its dialog's OK gave. Every step
// is in single precision and in one fixed order. The
// first index scales by the table length and the last by the length less
// one: i0 = trunc(n x0), i1 = trunc((n - 1) xm), both products in float.
// Entries below i0 repeat entry i0, those above i1 repeat entry i1.
//
// The builders are defined only for points whose indices stay inside the
// table: at least two points, 0 <= x0 < 1, xm <= 1, x strictly rising, every
// value finite, i1 >= i0, and for a spline i1 > i0 (its step divides by
// i1 - i0). Other lists give an empty table, which the tone-curve operation
// answers with invalid parameters. No locks, no allocation beyond the table.
#pragma once

#include "qorspi/Export.h"

#include <cstddef>
#include <span>
#include <vector>

namespace lumivex::spi {

// Whether build_spline_table accepts the points for a table of `count`
// entries (count above 0).
QORSPI_EXPORT bool curve_points_accepted(std::size_t count, std::span<const float> x, std::span<const float> y);

// The table of `count` entries; empty for count 0 and for refused points.
// Two points: entry i0 + i = y0 + i step with step = (y1 - y0) / (i1 - i0 +
// 1), not clamped (the last sample stops one step short of y1). More points:
// the natural spline (end second derivatives 0) by one forward and one
// backward sweep, sampled at x = t step + x0 with step = (xm - x0) / (i1 -
// i0), the segment advancing by at most one knot per sample (a sample that
// reaches the last point takes the line past it, as the control does), each
// value clamped to 0..1.
QORSPI_EXPORT std::vector<float> build_spline_table(std::size_t count, std::span<const float> x,
                                                    std::span<const float> y);

// The interleaved list x0, y0, x1, y1, ... (an odd last element ignored),
// each coordinate rounded to float, into build_spline_table.
QORSPI_EXPORT std::vector<float> build_curve_table(std::size_t count, std::span<const double> points);

}  // namespace lumivex::spi
