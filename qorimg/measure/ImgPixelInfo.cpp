// Region statistics in double over the stored float values.
#include "qorimg/ImgPixelInfo.h"

#include "qorimg/Psf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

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

// Ascending with NaN after every number: the numbers are moved ahead and
// sorted with <, which orders them strictly.
void SortValues(std::vector<float>& v) {
    const auto numbers = std::partition(v.begin(), v.end(), [](float f) { return !std::isnan(f); });
    std::sort(v.begin(), numbers);
}

// Element k of the values in that order.
float NthValue(std::vector<float>& v, std::size_t k) {
    const auto numbers = std::partition(v.begin(), v.end(), [](float f) { return !std::isnan(f); });
    if (v.begin() + std::ptrdiff_t(k) >= numbers) return std::nanf("");
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), numbers);
    return v[k];
}

bool Readable(const CZylImage& image) {
    return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32 && image.GetWidth() > 0 &&
           image.GetHeight() > 0 && image.GetPlanes() >= 1;
}

int Planes(const CZylImage& image) { return std::min(image.GetPlanes(), 3); }

// The clipped rectangle, or false when it holds no pixel of the image or
// the image cannot be read as float pixels.
bool Clip(const CZylImage& image, const CRect& rect, CRect& out) {
    if (!Readable(image)) return false;
    image.NormalizeRect(&rect, out.left, out.top, out.right, out.bottom);
    return out.right > out.left && out.bottom > out.top;
}

// The pixel of a one-pixel rectangle, read directly, as every statistic;
// false (nothing read) when it lies outside the image.
bool OnePixel(const CZylImage& image, const CRect& rect, const Outputs& o) {
    if (!Readable(image) || rect.left < 0 || rect.top < 0 || rect.left >= image.GetWidth() ||
        rect.top >= image.GetHeight())
        return false;
    for (int p = 0; p < Planes(image); ++p) {
        const float* v = image.GetImageAdr(rect.left, rect.top, p, CZylImage::ModeRead, nullptr);
        if (!v) continue;
        for (double* a : {o.maximum, o.minimum, o.mean, o.median})
            if (a) a[p] = *v;
    }
    return true;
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

// The values of the disc about (x, y), row by row.
std::vector<float> DiscValues(const CZylImage& image, int x, int y, int r, int plane) {
    std::vector<float> v;
    CRect sq;
    if (!Clip(image, CRect{x - r, y - r, x + r, y + r}, sq)) return v;
    const double r2 = double(r) * double(r);
    for (int py = sq.top; py < sq.bottom; ++py) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* row = image.GetImageAdr(0, py, plane, CZylImage::ModeReadLock, pin);
        if (!row) continue;
        for (int px = sq.left; px < sq.right; ++px) {
            const double dy = py - y, dx = px - x;
            if (dy * dy + dx * dx < r2) v.push_back(row[px]);
        }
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

// The moments straight from the image's rows, the lines in parallel; each
// line's sums are kept and added in line order.
void RowMoments(const CZylImage& image, const CRect& r, const Outputs& o, int p) {
    const int w = r.Width(), lines = r.Height();
    const std::size_t n = std::size_t(lines);
    std::vector<double> sums(n, 0.0), los(n, 0.0), his(n, 0.0);
    std::vector<char> read(n, 0);
    // Small regions (the sky search measures thousands of them) stay on
    // this thread: a parallel region costs more than their pixels.
    const bool parallel = double(w) * double(lines) >= 65536.0;
#pragma omp parallel for schedule(static) if (parallel)
    for (int i = 0; i < lines; ++i) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* v = image.GetImageAdr(r.left, r.top + i, p, CZylImage::ModeReadLock, pin);
        if (!v) continue;
        double lo = v[0], hi = v[0], s = 0.0;
        for (int x = 0; x < w; ++x) {
            const double d = v[x];
            lo = std::min(lo, d), hi = std::max(hi, d);
            s += d;
        }
        sums[std::size_t(i)] = s, los[std::size_t(i)] = lo, his[std::size_t(i)] = hi, read[std::size_t(i)] = 1;
    }
    double lo = 0.0, hi = 0.0, sum = 0.0;
    bool any = false;
    for (int i = 0; i < lines; ++i) {
        if (!read[std::size_t(i)]) continue;
        if (!any) lo = los[std::size_t(i)], hi = his[std::size_t(i)], any = true;
        lo = std::min(lo, los[std::size_t(i)]), hi = std::max(hi, his[std::size_t(i)]);
        sum += sums[std::size_t(i)];
    }
    if (!any) return;
    const double area = double(w) * double(lines);
    const double m = sum / area;
#pragma omp parallel for schedule(static) if (parallel)
    for (int i = 0; i < lines; ++i) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* v = image.GetImageAdr(r.left, r.top + i, p, CZylImage::ModeReadLock, pin);
        double s = 0.0;
        if (v)
            for (int x = 0; x < w; ++x) s += (double(v[x]) - m) * (double(v[x]) - m);
        sums[std::size_t(i)] = s;
    }
    double sq = 0.0;
    for (const double s : sums) sq += s;
    if (o.maximum) o.maximum[p] = hi;
    if (o.minimum) o.minimum[p] = lo;
    if (o.mean) o.mean[p] = m;
    if (o.deviation) o.deviation[p] = std::sqrt(sq / area);
}

// The trimmed slice's bounds in the n sorted values.
void Slice(std::size_t count, double upper, double lower, std::size_t& first, std::size_t& last) {
    if (!std::isfinite(upper)) upper = 0.0;
    if (!std::isfinite(lower)) lower = 0.0;
    const double n = double(count);
    const std::size_t half = count / 2;
    // Limited in double before any index is formed: fractions far out of
    // 0..1 must not overflow the conversion.
    const double from = std::clamp(std::trunc(n * (1.0 - lower) * 0.5), 0.0, n);
    const double to = std::clamp(std::trunc(n * (1.0 + upper) * 0.5), 0.0, n);
    first = std::min(half, std::size_t(from));
    last = std::min(std::max(std::size_t(to), half + 1), count - 1);
}

// The slice statistics of sorted values; the slice's median as asked.
void SliceStatistics(const std::vector<float>& v, double upper, double lower, const Outputs& o, int p,
                     double* sliceMedian = nullptr) {
    std::size_t first = 0, last = 0;
    Slice(v.size(), upper, lower, first, last);
    Moments(v, first, last, o, p);
    const double median = v[first + (last - first + 1) / 2];
    if (o.median) o.median[p] = median;
    if (sliceMedian) *sliceMedian = median;
}

}  // namespace

void CImgPixelInfo::Calc(const CZylImage& image, CPoint point, int size, double* maximum, double* minimum, double* mean,
                         double* deviation, double* median) {
    const int half = size / 2;
    const CRect rect{point.x - half, point.y - half, point.x + half + 1, point.y + half + 1};
    Calc(image, rect, maximum, minimum, mean, deviation, median);
}

void CImgPixelInfo::Calc(const CZylImage& image, CRect rect, double* maximum, double* minimum, double* mean,
                         double* deviation, double* median) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    if (rect.Width() == 1 && rect.Height() == 1) {
        (void)OnePixel(image, rect, o);
        return;
    }
    CRect r;
    if (!Clip(image, rect, r)) return;
    for (int p = 0; p < Planes(image); ++p) {
        RowMoments(image, r, o, p);
        if (!median) continue;
        std::vector<float> v = Values(image, r, p);
        if (v.empty()) continue;
        median[p] = NthValue(v, v.size() / 2);
    }
}

void CImgPixelInfo::CalcSky(const CZylImage& image, CRect rect, double* maximum, double* minimum, double* mean,
                            double* deviation, double* median) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    if (rect.Width() == 1 && rect.Height() == 1) {
        (void)OnePixel(image, rect, o);
        return;
    }
    CRect r;
    if (!Clip(image, rect, r)) return;
    for (int p = 0; p < Planes(image); ++p) {
        std::vector<float> v = Values(image, r, p);
        const std::size_t half = v.size() / 2;
        if (half == 0) continue;  // a darker half of no value
        SortValues(v);
        Moments(v, 0, half - 1, o, p);
        if (median) median[p] = v[half / 2];
    }
}

void CImgPixelInfo::CalcSky(const CZylImage& image, CRect rect, double upper, double lower, double* maximum,
                            double* minimum, double* mean, double* deviation, double* median) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    CRect r;
    if (!Clip(image, rect, r)) return;
    for (int p = 0; p < Planes(image); ++p) {
        std::vector<float> v = Values(image, r, p);
        if (v.empty()) continue;
        SortValues(v);
        SliceStatistics(v, upper, lower, o, p);
    }
}

void CImgPixelInfo::CalcSky(const CZylImage& image, int x, int y, int radius, double upper, double lower,
                            double* maximum, double* minimum, double* mean, double* deviation, double* median) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    if (!Readable(image)) return;
    for (int p = 0; p < Planes(image); ++p) {
        std::vector<float> v = DiscValues(image, x, y, radius, p);
        if (v.empty()) continue;
        SortValues(v);
        SliceStatistics(v, upper, lower, o, p);
    }
}

void CImgPixelInfo::CalcStar(const CZylImage& image, int x, int y, int radius, double upper, double lower,
                             double* maximum, double* minimum, double* mean, double* deviation, double* median,
                             double* spare, double* diameter) {
    const Outputs o{maximum, minimum, mean, deviation, median};
    o.Clear();
    for (double* a : {spare, diameter})
        if (a) std::fill(a, a + 3, 0.0);
    if (!Readable(image)) return;
    for (int p = 0; p < Planes(image); ++p) {
        std::vector<float> v = DiscValues(image, x, y, radius, p);
        if (v.empty()) continue;
        SortValues(v);
        double sliceMedian = 0.0;
        SliceStatistics(v, upper, lower, o, p, &sliceMedian);
        // The largest number (NaN sorts last and is no peak).
        auto top = v.end();
        while (top != v.begin() && std::isnan(*(top - 1))) --top;
        if (top == v.begin()) continue;
        const double level = (sliceMedian + double(*(top - 1))) * 0.5;
        std::size_t k = 0;
        for (const float f : v) k += double(f) > level ? 1 : 0;
        if (diameter) diameter[p] = 2.0 * std::sqrt(double(k) / kPi);
    }
}

void CImgPixelInfo::CalcFWHM(CZylImage& image, int x, int y, double* fwhm) {
    if (!fwhm) return;
    *fwhm = 0.0;
    if (!Readable(image)) return;
    CRect around{x - 10, y - 10, x + 10, y + 10};
    int px = -1, py = -1;
    (void)image.GetMaxPixel(0, &around, px, py);
    if (px == -1 && py == -1) return;
    PSF set(&image);
    if (!set.Add(CPoint{px, py})) return;
    double sigma = 0.0;
    if (set.GetMeanPSF(&sigma)) *fwhm = sigma * PSF::kToFwhm;
}
