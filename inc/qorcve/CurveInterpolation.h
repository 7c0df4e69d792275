// The tone curve's table from its control points: a straight line for two
// points, a natural cubic spline for three or more, flat before the first
// and after the last point. All arithmetic is single precision.
//
// With N entries, the computed part runs from the foot index
// trunc(N * X[0]) to the shoulder index trunc((N - 1) * X[m - 1]), both kept
// inside the table; its samples lie at X[0] + i * (X[m - 1] - X[0]) / f.
#pragma once

#include "qorcve_core/Export.h"

#include <cstddef>
#include <span>
#include <vector>

namespace lumivex::dlg {

inline constexpr int kCurveMaxPoints = 64;

// True for 2 to 64 points with finite coordinates within 0..1 and
// abscissae strictly increasing in the order given.
QORCVE_CORE_EXPORT bool UsableCurvePoints(std::span<const float> x, std::span<const float> y);

QORCVE_CORE_EXPORT int FootIndex(int n, float firstX);
QORCVE_CORE_EXPORT int ShoulderIndex(int n, float lastX);

// The one table of a tone curve, that the control shows and applies and the
// history replay builds again from the recorded points: N entries from 2 or
// more points (x rising, 0 <= X[0] < 1, X[m - 1] <= 1), which the callers
// check by their own rules first. A sample that reaches the last point
// lies past the last interval: its value is Y[m - 1] plus the end slope
// times the distance past it. Empty for N 0 or fewer than two points.
QORCVE_CORE_EXPORT std::vector<float> SampleCurve(std::size_t n, std::span<const float> x, std::span<const float> y);

// N entries (none when N is 0). Points that UsableCurvePoints refuses give
// the identity table i / (N - 1). The two-point line steps by
// (Y[1] - Y[0]) / (f + 1) and is not clamped; spline values are clamped to
// 0..1.
QORCVE_CORE_EXPORT std::vector<float> InterpolateCurve(int n, std::span<const float> x, std::span<const float> y);

// InterpolateCurve over the first m points into the whole table, with the
// flat ends set again from the foot and shoulder entries.
QORCVE_CORE_EXPORT void RecomputeCurve(std::span<const float> x, std::span<const float> y, int m,
                                       std::span<float> table);

}  // namespace lumivex::dlg
