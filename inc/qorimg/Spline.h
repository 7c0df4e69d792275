// A curve y(x) through control points, evaluated segment by segment: each
// segment (from a point to the next) is a straight line, a piece of the
// natural cubic spline through all points, or a step. All arithmetic is in
// double.
//
// The static members work on a point array the caller owns and must bring up
// to date with CalcSpline after every change; a CSpline object keeps its own
// points in ascending x without duplicates and recomputes lazily.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>
#include <vector>

// One control point. The segment from point k - 1 to point k uses y and dy
// of point k - 1 and c2 and c3 of point k; point 0 keeps c2 = c3 = 0.
struct tagSplinePoint {
    double x = 0.0;
    double y = 0.0;
    // How the segment that starts here is evaluated: 0 straight line, 1 cubic
    // spline, 2 this point's y, 3 the next point's y; others give no value.
    std::uint64_t kind = 0;
    double ddy = 0.0;  // second derivative here
    double dy = 0.0;   // first derivative here
    double c2 = 0.0;   // quadratic coefficient of the segment ending here
    double c3 = 0.0;   // cubic coefficient of the segment ending here
};

using SplinePoints = std::vector<tagSplinePoint>;

class QORIMG_EXPORT CSpline {
public:
    CSpline() { Init(); }
    ~CSpline() = default;

    // Removes every point and clears the change mark.
    void Init();
    void RemoveAllPoint() { Init(); }

    // The index the point was inserted at (ascending x), or -1 when a point
    // with exactly this x exists (nothing changes). The coefficients of the
    // stored copy start at 0.
    std::int64_t SetPoint(double x, double y, std::uint64_t kind);
    std::int64_t SetPoint(tagSplinePoint point);
    // 1 and a copy for 0 <= index < count and a non-null target, else 0.
    [[nodiscard]] int GetPoint(std::int64_t index, tagSplinePoint* point) const;
    std::int64_t GetPointCount() const noexcept { return std::int64_t(points_.size()); }
    // 1 when count points from index were removed; 0 for an index outside
    // the points, a negative count or one reaching past the last point
    // (nothing removed).
    [[nodiscard]] int RemoveAtPoint(std::int64_t index, std::int64_t count);

    // The natural cubic spline's coefficients, in place. 0 (points unchanged)
    // for a null array, fewer than three points, or x not strictly rising
    // from one point to the next (an equal neighbour would divide by zero).
    [[nodiscard]] static int CalcSpline(SplinePoints* points);
    // The curve's value at x. Status 1 found; 0 no value (fewer than two
    // points, a kind outside 0..3); -1 above the last point; -2 below the
    // first. The value is 0.0 whenever the status is not 1. Status may be
    // null.
    static double GetValue(double x, const SplinePoints* points, int* status);
    // The same on this curve's points, recomputing the coefficients first
    // when the points changed (status 0 when that fails).
    double GetValue(double x, int* status);

    const SplinePoints& Points() const noexcept { return points_; }

private:
    SplinePoints points_;
    int bChanged = 0;
};
