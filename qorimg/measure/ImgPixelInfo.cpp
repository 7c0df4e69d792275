// Region statistics in double over the stored float values.
#include "qorimg/ImgPixelInfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

struct Outputs {
    double* maximum;
    double* minimum;
    double* mean;
    double* deviation;
    double* median;

    void Clear() const {
        for (double* a : {maximum, minimum, mean, deviation, median})
            if (a) std::fill(a, a + 3, 0.0);
    }
};

// NaN after every number: a strict weak order on every float.
bool Before(float a, float b) noexcept { return std::isnan(b) ? !std::isnan(a) : a < b; }

// The clamped rectangle, or false when it is empty or the image cannot be
// read as float pixels.
bool Clamp(const CZylImage& image, const CRect& rect, CRect& out) {
    if (image.IsEmpty() || image.GetBitsPixel() != DataTypeReal32 || image.GetWidth() <= 0 || image.GetHeight() <= 0 ||
        image.GetPlanes() < 1)
        return false;
    image.NormalizeRect(&rect, out.left, out.top, out.right, out.bottom);
    return out.right > out.left && out.bottom > out.top;
}

std::vector<float> Values(const CZylImage& image, const CRect& r, int plane) {
    std::vector<float> v;
    v.reserve(std::size_t(r.Width()) * std::size_t(r.Height()));
    for (int y = r.top; y < r.bottom; ++y) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* row = image.GetImageAdr(r.left, y, plane, CZylImage::ModeReadLock, pin);
        if (row) v.insert(v.end(), row, row + r.Width());
    }
    return v;
}

// Extremes, mean and population deviation of v[first..last].
void Moments(const std::vector<float>& v, std::size_t first, std::size_t last, const Outputs& o, int p) {
    double lo = v[first], hi = v[first], sum = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
        const double x = v[i];
        lo = std::min(lo, x), hi = std::max(hi, x);
        sum += x;
    }
    const double n = double(last - first + 1);
    const double m = sum / n;
    double sq = 0.0;
    for (std::size_t i = first; i <= last; ++i) sq += (double(v[i]) - m) * (double(v[i]) - m);
    if (o.maximum) o.maximum[p] = hi;
    if (o.minimum) o.minimum[p] = lo;
    if (o.mean) o.mean[p] = m;
    if (o.deviation) o.deviation[p] = std::sqrt(sq / n);
}

// The same moments straight from the image's rows, in the same order as
// over the values gathered by Values: no copy of the plane is made.
void RowMoments(const CZylImage& image, const CRect& r, const Outputs& o, int p) {
    const auto row = [&](int y, CVmImage::AutoReleaseHandle& pin) {
        return image.GetImageAdr(r.left, y, p, CZylImage::ModeReadLock, pin);
    };
    const int w = r.Width();
    double lo = 0.0, hi = 0.0, sum = 0.0;
    std::size_t n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* v = row(y, pin);
        if (!v) continue;
        if (n == 0) lo = hi = v[0];
        for (int x = 0; x < w; ++x) {
            const double d = v[x];
            lo = std::min(lo, d), hi = std::max(hi, d);
            sum += d;
        }
        n += std::size_t(w);
    }
    if (n == 0) return;
    const double count = double(n);
    const double m = sum / count;
    double sq = 0.0;
    for (int y = r.top; y < r.bottom; ++y) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* v = row(y, pin);
        if (!v) continue;
        for (int x = 0; x < w; ++x) sq += (double(v[x]) - m) * (double(v[x]) - m);
    }
    if (o.maximum) o.maximum[p] = hi;
    if (o.minimum) o.minimum[p] = lo;
    if (o.mean) o.mean[p] = m;
    if (o.deviation) o.deviation[p] = std::sqrt(sq / count);
}

}  // namespace

void CImgPixelInfo::Calc(const CZylImage& image, CPoint point, int size, double* maximum, double* minimum, double* mean,
                         double* deviation, double* median) {
    const int half = std::max(size, 1) / 2;
    const CRect rect{point.x - half, point.y - half, point.x + half + 1, point.y + half + 1};
    Calc(image, rect, maximum, minimum, mean, deviation, median);
}

void CImgPixelInfo::Calc(const CZylImage& image, CRect rect, double* maximum, double* minimum, double* mean,
                         double* deviation, double* median) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    CRect r;
    if (!Clamp(image, rect, r)) return;
    for (int p = 0; p < std::min(image.GetPlanes(), 3); ++p) {
        if (!median) {
            RowMoments(image, r, o, p);
            continue;
        }
        std::vector<float> v = Values(image, r, p);
        if (v.empty()) continue;
        Moments(v, 0, v.size() - 1, o, p);
        const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end(), Before);
        median[p] = *mid;
    }
}

void CImgPixelInfo::CalcSky(const CZylImage& image, CRect rect, double upper, double lower, double* maximum,
                            double* minimum, double* mean, double* deviation, double* median) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    CRect r;
    if (!Clamp(image, rect, r)) return;
    if (!std::isfinite(upper)) upper = 0.0;
    if (!std::isfinite(lower)) lower = 0.0;
    for (int p = 0; p < std::min(image.GetPlanes(), 3); ++p) {
        std::vector<float> v = Values(image, r, p);
        if (v.empty()) continue;
        std::sort(v.begin(), v.end(), Before);
        const double n = double(v.size());
        const std::size_t half = v.size() / 2;
        // Limited in double before any index is formed: fractions far out
        // of 0..1 must not overflow the conversion.
        const double from = std::clamp(std::trunc(n * (1.0 - lower) * 0.5), 0.0, n);
        const double to = std::clamp(std::trunc((1.0 + upper) * n * 0.5), 0.0, n);
        const std::size_t first = std::min(half, std::size_t(from));
        const std::size_t last = std::min(std::max(std::size_t(to), half + 1), v.size() - 1);
        Moments(v, first, last, o, p);
        if (median) median[p] = v[first + (last - first + 1) / 2];
    }
}
