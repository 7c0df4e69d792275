// Tone-curve tables from control points, in single precision and in the
// order the recorded tables were made.
#include "qorspi/ToneCurveTable.h"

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

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void spline_samples(std::vector<float>& table, std::span<const float> x, std::span<const float> y, Span s) {
    const std::size_t m = x.size() - 1;
    std::vector<float> h(m), mu(m + 1, 0.0f), la(m + 1, 0.0f), diag(m + 1, 2.0f), d(m + 1, 0.0f), M(m + 1, 0.0f);
    for (std::size_t i = 0; i < m; ++i) h[i] = x[i + 1] - x[i];
    for (std::size_t i = 1; i < m; ++i) {
        mu[i] = h[i - 1] / (h[i - 1] + h[i]);
        la[i] = 1.0f - mu[i];
        d[i] = 6.0f * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]) / (h[i - 1] + h[i]);
    }
    for (std::size_t i = 1; i + 2 <= m; ++i) {
        la[i] = la[i] / diag[i];
        d[i] = d[i] / diag[i];
        diag[i + 1] = diag[i + 1] - la[i] * mu[i + 1];
        d[i + 1] = d[i + 1] - d[i] * mu[i + 1];
    }
    M[m - 1] = d[m - 1] / diag[m - 1];
    for (std::size_t i = m - 1; i-- > 1;) M[i] = d[i] - la[i] * M[i + 1];

    std::vector<float> slope(m + 1), cubic(m + 1, 0.0f), quad(m + 1, 0.0f);
    slope[0] = (y[1] - y[0]) / h[0] - h[0] * M[1] / 6.0f;
    for (std::size_t k = 1; k <= m; ++k) slope[k] = slope[k - 1] + h[k - 1] * (M[k - 1] + M[k]) * 0.5f;
    for (std::size_t k = 1; k <= m; ++k) {
        cubic[k] = (M[k] - M[k - 1]) / (6.0f * h[k - 1]);
        quad[k] = M[k - 1] * 0.5f;
    }

    const std::int64_t N = s.i1 - s.i0;
    const float step = (x[m] - x[0]) / float(N);
    std::size_t k = 1;
    for (std::int64_t t = 0; t <= N; ++t) {
        const float at = float(t) * step + x[0];
        // One knot at most per sample: the samples are closer together than
        // the knots wherever the table is finer than the points.
        if (k < m && x[k] <= at) ++k;
        const float dx = at - x[k - 1];
        const float v = ((dx * cubic[k] + quad[k]) * dx + slope[k - 1]) * dx + y[k - 1];
        table[std::size_t(s.i0 + t)] = clamp01(v);
    }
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
    std::vector<float> table(count, 0.0f);
    const Span s = index_span(count, x.front(), x.back());
    if (x.size() == 2) {
        const std::int64_t N = s.i1 - s.i0;
        const float step = (y[1] - y[0]) / float(N + 1);
        for (std::int64_t i = 0; i <= N; ++i) table[std::size_t(s.i0 + i)] = float(i) * step + y[0];
    } else {
        spline_samples(table, x, y, s);
    }
    for (std::int64_t i = 0; i < s.i0; ++i) table[std::size_t(i)] = table[std::size_t(s.i0)];
    for (std::size_t i = std::size_t(s.i1) + 1; i < count; ++i) table[i] = table[std::size_t(s.i1)];
    return table;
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
