// Tone-curve tables from control points, in single precision and in the
// order the recorded tables were made.
#include "qorspi/ToneCurveTable.h"

#include "qorcve/CurveInterpolation.h"

#include <cmath>
#include <cstdint>

namespace lumivex::spi {

namespace {

struct Span {
    std::int64_t i0 = 0, i1 = 0;
};

// Both products in float, truncated toward zero.
Span index_span(std::size_t count, float x0, float xm) {
    return {std::int64_t(float(count) * x0), std::int64_t(float(count - 1) * xm)};
}

}  // namespace

bool curve_points_accepted(std::size_t count, std::span<const float> x, std::span<const float> y) {
    if (count == 0 || x.size() < 2 || y.size() != x.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
        if (i > 0 && !(x[i] > x[i - 1])) return false;
    }
    if (!(x.front() >= 0.0f && x.front() < 1.0f && x.back() <= 1.0f)) return false;
    const Span s = index_span(count, x.front(), x.back());
    return x.size() == 2 ? s.i1 >= s.i0 : s.i1 > s.i0;
}

std::vector<float> build_spline_table(std::size_t count, std::span<const float> x, std::span<const float> y) {
    if (!curve_points_accepted(count, x, y)) return {};
    // The control's own table: a replayed step gives the pixels its
    // dialog's OK gave.
    return dlg::SampleCurve(count, x, y);
}

std::vector<float> build_curve_table(std::size_t count, std::span<const double> points) {
    const std::size_t n = points.size() / 2;
    std::vector<float> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = float(points[2 * i]);
        y[i] = float(points[2 * i + 1]);
    }
    return build_spline_table(count, x, y);
}

}  // namespace lumivex::spi
