#include "qorcve/CurveInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumivex::dlg {

namespace {

bool Unit(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

void Identity(std::span<float> t) {
    const float last = t.size() > 1 ? float(t.size() - 1) : 1.0f;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = float(i) / last;
}

}  // namespace

bool UsableCurvePoints(std::span<const float> x, std::span<const float> y) {
    if (x.size() != y.size() || x.size() < 2 || x.size() > std::size_t(kCurveMaxPoints)) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!Unit(x[i]) || !Unit(y[i])) return false;
        if (i > 0 && !(x[i] > x[i - 1])) return false;
    }
    return true;
}

int FootIndex(int n, float firstX) {
    if (n <= 0 || !std::isfinite(firstX)) return 0;
    return std::clamp(int(float(n) * std::clamp(firstX, 0.0f, 1.0f)), 0, n - 1);
}

int ShoulderIndex(int n, float lastX) {
    if (n <= 0 || !std::isfinite(lastX)) return 0;
    return std::clamp(int(float(n - 1) * std::clamp(lastX, 0.0f, 1.0f)), 0, n - 1);
}

std::vector<float> SampleCurve(std::size_t n, std::span<const float> x, std::span<const float> y) {
    if (n == 0 || x.size() < 2 || y.size() != x.size()) return {};
    std::vector<float> t(n, 0.0f);
    const std::size_t m = x.size();
    // Both products in float, truncated: the foot scales by N, the shoulder
    // by N - 1. Points closer than one table step can put the shoulder
    // before the foot; the computed part is then the foot's one sample.
    const auto last = std::int64_t(n - 1);
    const std::int64_t d = std::clamp<std::int64_t>(std::int64_t(float(n) * std::clamp(x[0], 0.0f, 1.0f)), 0, last);
    const std::int64_t g =
        std::max(std::clamp<std::int64_t>(std::int64_t(float(n - 1) * std::clamp(x[m - 1], 0.0f, 1.0f)), 0, last), d);
    const std::int64_t f = g - d;
    if (m == 2) {
        const float h = (y[1] - y[0]) / float(f + 1);
        for (std::int64_t i = 0; i <= f; ++i) t[std::size_t(d + i)] = y[0] + float(i) * h;
    } else {
        std::vector<float> mu(m, 0.0f), lambda(m, 0.0f), diag(m, 2.0f), r(m, 0.0f), M(m, 0.0f), s(m, 0.0f);
        for (std::size_t i = 1; i + 1 < m; ++i) {
            const float h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            mu[i] = h0 / (h0 + h1);
            lambda[i] = 1.0f - mu[i];
            r[i] = 6.0f * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0) / (h0 + h1);
        }
        for (std::size_t i = 1; i + 2 < m; ++i) {
            lambda[i] = lambda[i] / diag[i];
            r[i] = r[i] / diag[i];
            diag[i + 1] = diag[i + 1] - mu[i + 1] * lambda[i];
            r[i + 1] = r[i + 1] - mu[i + 1] * r[i];
        }
        M[m - 2] = r[m - 2] / diag[m - 2];
        for (std::size_t i = m - 2; i-- > 1;) M[i] = r[i] - lambda[i] * M[i + 1];
        const float h0 = x[1] - x[0];
        s[0] = (y[1] - y[0]) / h0 - h0 * M[1] / 6.0f;
        for (std::size_t i = 1; i < m; ++i) s[i] = s[i - 1] + (M[i - 1] + M[i]) * (x[i] - x[i - 1]) / 2.0f;
        const float step = f > 0 ? (x[m - 1] - x[0]) / float(f) : 0.0f;
        std::size_t k = 0;
        for (std::int64_t i = 0; i <= f; ++i) {
            const float xi = float(i) * step + x[0];
            if (k + 1 < m && xi >= x[k + 1]) ++k;
            float c2 = 0.0f, c3 = 0.0f;
            if (k + 1 < m) {
                c2 = M[k] / 2.0f;
                c3 = (M[k + 1] - M[k]) / (6.0f * (x[k + 1] - x[k]));
            }
            const float u = xi - x[k];
            float v = ((c3 * u + c2) * u + s[k]) * u + y[k];
            // Points closer than single precision resolves (denormal gaps)
            // overflow the coefficients; the sample keeps its point's value.
            if (!std::isfinite(v)) v = y[k];
            t[std::size_t(d + i)] = std::clamp(v, 0.0f, 1.0f);
        }
    }
    for (std::int64_t i = 0; i < d; ++i) t[std::size_t(i)] = t[std::size_t(d)];
    for (std::int64_t i = g + 1; i < std::int64_t(n); ++i) t[std::size_t(i)] = t[std::size_t(g)];
    return t;
}

std::vector<float> InterpolateCurve(int n, std::span<const float> x, std::span<const float> y) {
    if (n <= 0) return {};
    if (!UsableCurvePoints(x, y)) {
        std::vector<float> t(std::size_t(n), 0.0f);
        Identity(t);
        return t;
    }
    return SampleCurve(std::size_t(n), x, y);
}

void RecomputeCurve(std::span<const float> x, std::span<const float> y, int m, std::span<float> table) {
    const std::size_t count = std::size_t(std::clamp(m, 0, int(std::min(x.size(), y.size()))));
    const std::vector<float> t = InterpolateCurve(int(table.size()), x.first(count), y.first(count));
    std::copy(t.begin(), t.end(), table.begin());
    if (table.empty() || !UsableCurvePoints(x.first(count), y.first(count))) return;
    const int n = int(table.size());
    const int d = FootIndex(n, x[0]);
    const int g = std::max(ShoulderIndex(n, x[count - 1]), d);
    for (int i = 0; i < d; ++i) table[std::size_t(i)] = table[std::size_t(d)];
    for (int i = g + 1; i < n; ++i) table[std::size_t(i)] = table[std::size_t(g)];
}

}  // namespace lumivex::dlg
