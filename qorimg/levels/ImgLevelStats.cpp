// Level statistics of CImgAutoLevel: medians on coarse block grids, the
// histogram mode with its low and high points, and counts and deviations
// between two levels.
#include "../image/BlockRuns.h"
#include "LevelFrame.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ResampleKernels.h"
#include "qorimg/ToneKernels.h"

#include "qorcim/Header.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

const float* Row(const CZylImage& im, int y, int plane) {
    return im.GetImageAdr(0, y, plane, CZylImage::ModeRead, nullptr);
}

// The raw luma of the stored values, in double, rounded to float.
inline float Luma(float r, float g, float b) {
    return float(0.299 * double(r) + 0.587 * double(g) + 0.114 * double(b));
}

// Element n / 2 of the sorted values; 0 for none (an empty grid has no
// median of its own).
double MedianOf(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Where the whole-plane binning kernel plugs in: block sums of k x k pixels
// in double over the grid from (left, top), row-major. Until it is linked
// the row form below serves every memory layout.
// Block sums of one plane kept in one memory block, in double, by the bin
// kernel: the plane is addressed so that the grid starts at (left, top).
bool PlaneBlockSumsByKernel(const CZylImage& image, int plane, int left, int top, int rows, int cols, int k,
                            std::vector<double>& sums) {
    if (rows <= 0 || cols <= 0) return false;
    const int w = image.GetWidth();
    CVmImage::AutoReleaseHandle handle = image.ScopedHandle();
    const float* p = image.GetImageAdr(0, 0, plane, CZylImage::ModeReadLock, handle);
    if (!p) return false;
    const float* origin = p + std::ptrdiff_t(top) * w + left;
    lv::FloatPlane input(origin, cols * k, rows * k);
    // The rows keep the plane's own stride.
    input.get()->dim[1].stride = w;
    sums.assign(std::size_t(rows) * std::size_t(cols), 0.0);
    halide_dimension_t dim[2] = {halide_dimension_t(0, cols, 1), halide_dimension_t(0, rows, cols)};
    halide_buffer_t binned{};
    binned.host = reinterpret_cast<std::uint8_t*>(sums.data());
    binned.type = halide_type_t(halide_type_float, 64);
    binned.dimensions = 2;
    binned.dim = dim;
    return lumivex::kernels::binning_float(input.get(), k, &binned) == 0;
}

// Samples of one line of a plane or of the raw luma.
template <class F>
void BlockSumsByRows(const CZylImage& /*image*/, int left, int top, int rows, int cols, int k,
                     std::vector<double>& sums, F sample) {
    sums.assign(std::size_t(rows) * std::size_t(cols), 0.0);
    std::vector<float> acc(static_cast<std::size_t>(cols));
    for (int by = 0; by < rows; ++by) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int j = 0; j < k; ++j) {
            const int y = top + by * k + j;
            for (int bx = 0; bx < cols; ++bx) {
                float s = acc[std::size_t(bx)];
                for (int i = 0; i < k; ++i) s += sample(y, left + bx * k + i);
                acc[std::size_t(bx)] = s;
            }
        }
        for (int bx = 0; bx < cols; ++bx) sums[std::size_t(by) * cols + bx] = double(acc[std::size_t(bx)]);
    }
}

// The plane index matters only where a colour image reads a single plane.
bool ValidPlaneFor(const CZylImage& im, int luma, int plane) {
    return (luma && im.IsColor()) || lv::ValidPlane(im, plane);
}

}  // namespace

void CImgAutoLevel::GetMedian(float& result, int sampling, int luma, int plane, CRect* rect) {
    result = 0.0f;
    if (!lv::FloatPixels(*this) || !ValidPlaneFor(*this, luma, plane)) return;
    int l = 0, t = 0, r = 0, b = 0;
    NormalizeRect(rect, l, t, r, b);
    const std::uint64_t n = r > l && b > t ? std::uint64_t(r - l) * std::uint64_t(b - t) : 0;
    int k = 1;
    if (sampling && n > 50000) k = int(std::sqrt(double(n / 50000)) + 0.5);
    const int rows = n ? (b - t) / k : 0, cols = n ? (r - l) / k : 0;
    std::vector<double> sums;
    if (IsColor() && luma) {
        // One luma row per line, read once.
        sums.assign(std::size_t(rows) * std::size_t(cols), 0.0);
        std::vector<float> acc(static_cast<std::size_t>(cols));
        for (int by = 0; by < rows; ++by) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int j = 0; j < k; ++j) {
                const int y = t + by * k + j;
                const lv::HeldRow hr(*this, 0, y, 0), hg(*this, 0, y, 1), hb(*this, 0, y, 2);
                const float *R = hr.get(), *G = hg.get(), *B = hb.get();
                for (int bx = 0; bx < cols; ++bx)
                    for (int i = 0; i < k; ++i) {
                        const int x = l + bx * k + i;
                        acc[std::size_t(bx)] += Luma(R[x], G[x], B[x]);
                    }
            }
            for (int bx = 0; bx < cols; ++bx) sums[std::size_t(by) * cols + bx] = double(acc[std::size_t(bx)]);
        }
    } else {
        const int p = IsColor() ? plane : 0;
        if (!(lv::WholePlanes(*this, *this) && PlaneBlockSumsByKernel(*this, p, l, t, rows, cols, k, sums))) {
            const float* line = nullptr;
            int lineY = -1;
            BlockSumsByRows(*this, l, t, rows, cols, k, sums, [&](int y, int x) {
                if (y != lineY) line = Row(*this, y, p), lineY = y;
                return line[x];
            });
        }
    }
    result = float(MedianOf(sums)) / float(k * k);
}

void CImgAutoLevel::GetMedianBayer(float& r0, float& r1, float& r2, float& r3, int sampling) {
    r0 = r1 = r2 = r3 = 0.0f;
    if (!lv::FloatPixels(*this)) return;
    const int w = GetWidth(), h = GetHeight();
    const std::uint64_t n = std::uint64_t(w) * std::uint64_t(h);
    int k = 1;
    if (sampling && n > 50000) k = std::max(1, int(double(int(std::sqrt(double(n / 50000)) + 0.5)) * 0.5));
    const int rows = h / (2 * k), cols = w / (2 * k);
    float* out[4] = {&r0, &r1, &r2, &r3};
    std::vector<double> sums;
    for (int site = 0; site < 4; ++site) {
        const int sr = site / 2, sc = site % 2;
        sums.assign(std::size_t(rows) * std::size_t(cols), 0.0);
        // Each block row's sums are its own: the rows go to the threads and
        // every sum keeps its order of additions.
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int by = 0; by < rows; ++by)
            errors.Run([&] {
                for (int j = 0; j < k; ++j) {
                    const float* line = Row(*this, sr + by * 2 * k + 2 * j, 0);
                    for (int bx = 0; bx < cols; ++bx) {
                        double s = 0.0;
                        for (int i = 0; i < k; ++i) s += double(line[sc + bx * 2 * k + 2 * i]);
                        sums[std::size_t(by) * cols + bx] += s;
                    }
                }
            });
        errors.Rethrow();
        *out[site] = float(MedianOf(sums) / double(k * k));
    }
}

void CImgAutoLevel::GetMedianHoneyComb(double results[8], int sampling) {
    for (int i = 0; i < 8; ++i) results[i] = 0.0;
    if (!lv::FloatPixels(*this)) return;
    int x0 = 0, y0 = 0, W = GetWidth(), H = GetHeight();
    std::string model = GetHeader() ? GetHeader()->GetCameraModel() : std::string();
    for (char& c : model) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (model.find("finepixs2pro") != std::string::npos) x0 = 48, y0 = 30, W -= 96, H -= 60;
    if (W <= 0 || H <= 0) return;  // margins larger than the image: an empty grid
    const double Q = double(H) * double(W) * 0.0625;
    int k = 1;
    if (sampling && std::int64_t(Q) > 50000) k = int(std::sqrt(Q / 50000.0) + 0.5);
    const int rows = H / (4 * k), cols = W / (4 * k);
    static const int kSites[8][2] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {0, 3}, {1, 2}, {2, 3}, {3, 2}};
    std::vector<double> sums;
    for (int site = 0; site < 8; ++site) {
        // A site is a position of the image's own 4 x 4 cell, as the
        // development counts it: the margins' 30 lines are not a whole
        // cell, so each site starts at its first line inside the area.
        const int line0 = y0 + ((kSites[site][0] - y0) % 4 + 4) % 4;
        const int col0 = x0 + ((kSites[site][1] - x0) % 4 + 4) % 4;
        sums.assign(std::size_t(rows) * std::size_t(cols), 0.0);
        for (int by = 0; by < rows; ++by)
            for (int j = 0; j < k; ++j) {
                const float* line = Row(*this, line0 + by * 4 * k + 4 * j, 0);
                for (int bx = 0; bx < cols; ++bx) {
                    double s = 0.0;
                    for (int i = 0; i < k; ++i) s += double(line[col0 + bx * 4 * k + 4 * i]);
                    sums[std::size_t(by) * cols + bx] += s;
                }
            }
        results[site] = MedianOf(sums) / double(k * k);
    }
}

namespace {

// Minimum and maximum raw luma over the rectangle, each thread starting
// from the luma at (left, top).
void LumaExtremes(const CZylImage& im, int l, int t, int r, int b, double& lo, double& hi) {
    const float start = [&] {
        const lv::HeldRow hr(im, 0, t, 0), hg(im, 0, t, 1), hb(im, 0, t, 2);
        return Luma(hr.get()[l], hg.get()[l], hb.get()[l]);
    }();
    float mn = start, mx = start;
    lv::LineErrors errors;
#pragma omp parallel
    {
        float tmn = start, tmx = start;
#pragma omp for schedule(static)
        for (int y = t; y < b; ++y) {
            errors.Run([&] {
                const lv::HeldRow hr(im, 0, y, 0), hg(im, 0, y, 1), hb(im, 0, y, 2);
                const float *R = hr.get(), *G = hg.get(), *B = hb.get();
                for (int x = l; x < r; ++x) {
                    const float v = Luma(R[x], G[x], B[x]);
                    tmn = std::min(tmn, v);
                    tmx = std::max(tmx, v);
                }
            });
        }
#pragma omp critical
        {
            mn = std::min(mn, tmn);
            mx = std::max(mx, tmx);
        }
    }
    errors.Rethrow();
    lo = mn, hi = mx;
}

// The kernel's extremes of the raw luma over the rectangle: on whole planes
// in one call, on a block-wise store over the runs of lines inside one block,
// folded in line order as the kernel folds its rows (a later equal value
// replaces an earlier one), so both stores give the same pair. False when a
// kernel fails or the pair is not finite.
bool LumaExtremesByKernel(const CZylImage& im, int l, int t, int r, int b, double& lo, double& hi) {
    const int w = im.GetWidth(), h = im.GetHeight();
    float mn = std::numeric_limits<float>::infinity(), mx = -mn;
    const auto measure = [&](float* const* planes, int y0, int lines, int top, int height) {
        lv::FloatPlane pr(planes[0], w, lines, 0, y0), pg(planes[1], w, lines, 0, y0), pb(planes[2], w, lines, 0, y0);
        float rmn = 0.0f, rmx = 0.0f;
        halide_buffer_t bmn{}, bmx{};
        bmn.host = reinterpret_cast<std::uint8_t*>(&rmn);
        bmx.host = reinterpret_cast<std::uint8_t*>(&rmx);
        bmn.type = bmx.type = halide_type_t(halide_type_float, 32);
        if (lumivex::kernels::getminmax_brightness_float(pr.get(), pg.get(), pb.get(), l, top, r - l, height, &bmn,
                                                         &bmx) != 0)
            return false;
        mn = mn < rmn ? mn : rmn;
        mx = mx > rmx ? mx : rmx;
        return true;
    };
    if (lv::WholePlanes(im, im)) {
        CVmImage::AutoReleaseHandle h0 = im.ScopedHandle(), h1 = im.ScopedHandle(), h2 = im.ScopedHandle();
        float* planes[3] = {im.GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, h0),
                            im.GetImageAdr(0, 0, 1, CZylImage::ModeReadLock, h1),
                            im.GetImageAdr(0, 0, 2, CZylImage::ModeReadLock, h2)};
        if (!planes[0] || !planes[1] || !planes[2] || !measure(planes, 0, h, t, b - t)) return false;
    } else {
        const int rgb[3] = {0, 1, 2};
        if (!lumivex::img::ForEachBlockRun(
                im, rgb, 3, t, b, [&](float* const* planes, int y0, int n) { return measure(planes, y0, n, y0, n); }))
            return false;
    }
    if (!std::isfinite(mn) || !std::isfinite(mx)) return false;  // nothing but NaN: the loop's start value rules
    lo = mn, hi = mx;
    return true;
}

}  // namespace

void CImgAutoLevel::GetMode(float& mode, float* low, float* high, int brightness, int plane, CRect* rect) {
    mode = 0.0f;
    if (low) *low = 0.0f;
    if (high) *high = 0.0f;
    if (!lv::FloatPixels(*this) || !ValidPlaneFor(*this, brightness, plane)) return;
    int l = 0, t = 0, r = 0, b = 0;
    NormalizeRect(rect, l, t, r, b);
    const bool bright = brightness && IsColor();
    if (!IsColor()) plane = 0;
    const int bins = GetSourceType() == SourceTypeInt8 || GetSourceType() == SourceTypeInt24 ? 256 : 5000;
    std::vector<int> h(std::size_t(bins), 0);
    double lo = 0.0, hi = 0.0;
    if (!bright) {
        std::tie(lo, hi) = GetMinMax(plane);
    } else if (r > l && b > t) {
        if (!LumaExtremesByKernel(*this, l, t, r, b, lo, hi)) LumaExtremes(*this, l, t, r, b, lo, hi);
    }
    CRect clamped{l, t, r, b};
    (void)GetHistogram(h.data(), bins, lo, hi, bright ? -1 : plane, 0, 0, 0, rect ? &clamped : nullptr, bright ? 1 : 0,
                       6168);
    const std::int64_t area = r > l && b > t ? std::int64_t(r - l) * (b - t) : 0;
    const int thin = int(std::max<std::int64_t>(10, area / 100000));
    int v = 0, most = 0;
    for (int k = 1; k <= bins - 2; ++k)
        if (h[std::size_t(k)] > most) v = k, most = h[std::size_t(k)];
    const double w = (hi - lo) / bins;
    mode = float(v * w + lo);
    if (low) {
        double d = 0.0;
        GetLevelDoubleRangeStd(0.0f, mode, d, bright ? 1 : 0, plane, rect);
        *low = float(mode - 6.0 * d);
    }
    if (high) {
        int s = bins, run = 0;
        for (int k = v; k < bins; ++k) {
            run = h[std::size_t(k)] >= thin ? 0 : run + 1;
            if (run > 10) {
                s = k;
                break;
            }
        }
        *high = float((s - v) * w + mode);
    }
}

namespace {

// Calls f(v) for every value of the rectangle (raw luma with luma set on a
// colour image) lying in a..b, summing what f returns in double: each row on
// its own, the rows added in order on the calling thread, so that the sum
// does not depend on the threads or on the order in which they finish.
template <class F>
double SumInRange(const CZylImage& im, int l, int t, int r, int b, double a, double bb, bool luma, int plane,
                  std::uint64_t& count, F f) {
    count = 0;
    if (b <= t) return 0.0;
    std::vector<double> rows(std::size_t(b - t), 0.0);
    std::uint64_t n = 0;
    const bool useLuma = luma && im.IsColor();
    if (!im.IsColor()) plane = 0;
    const lv::PlaneRows first(im, useLuma ? 0 : plane);
    std::optional<lv::PlaneRows> green, blue;
    if (useLuma) green.emplace(im, 1), blue.emplace(im, 2);
    lv::LineErrors errors;
#pragma omp parallel for schedule(static) reduction(+ : n)
    for (int y = t; y < b; ++y) {
        errors.Run([&] {
            std::optional<lv::HeldRow> h0, h1, h2;
            const float* P = first.Row(0, y, h0);
            const float* G = useLuma ? green->Row(0, y, h1) : nullptr;
            const float* B = useLuma ? blue->Row(0, y, h2) : nullptr;
            double s = 0.0;
            for (int x = l; x < r; ++x) {
                const double v = useLuma ? double(Luma(P[x], G[x], B[x])) : double(P[x]);
                if (v >= a && v <= bb) {
                    s += f(v);
                    ++n;
                }
            }
            rows[std::size_t(y - t)] = s;
        });
    }
    errors.Rethrow();
    count = n;
    double sum = 0.0;
    for (double s : rows) sum += s;
    return sum;
}

}  // namespace

void CImgAutoLevel::GetLevelRangeNum(float a, float b, int& count, int plane, CRect* rect) {
    count = 0;
    if (!lv::FloatPixels(*this) || !lv::ValidPlane(*this, plane)) return;
    int l = 0, t = 0, r = 0, bt = 0;
    NormalizeRect(rect, l, t, r, bt);
    std::uint64_t n = 0;
    (void)SumInRange(*this, l, t, r, bt, a, b, false, plane, n, [](double) { return 0.0; });
    count = int(std::min<std::uint64_t>(n, std::uint64_t(std::numeric_limits<int>::max())));
}

void CImgAutoLevel::GetLevelRangeStd(float a, float b, double& deviation, int plane, CRect* rect) {
    deviation = 0.0;
    if (!lv::FloatPixels(*this) || !lv::ValidPlane(*this, plane)) return;
    int l = 0, t = 0, r = 0, bt = 0;
    NormalizeRect(rect, l, t, r, bt);
    std::uint64_t n = 0;
    const double sum = SumInRange(*this, l, t, r, bt, a, b, false, plane, n, [](double v) { return v; });
    if (n == 0) return;
    const double m = sum / double(n);
    const double sq =
        SumInRange(*this, l, t, r, bt, a, b, false, plane, n, [m](double v) { return (v - m) * (v - m); });
    deviation = std::sqrt(sq / double(n));
}

void CImgAutoLevel::GetLevelDoubleRangeStd(float a, float b, double& deviation, int luma, int plane, CRect* rect) {
    deviation = 0.0;
    if (!lv::FloatPixels(*this) || !ValidPlaneFor(*this, luma, plane)) return;
    int l = 0, t = 0, r = 0, bt = 0;
    NormalizeRect(rect, l, t, r, bt);
    std::uint64_t n = 0;
    const double top = b;
    const double sq =
        SumInRange(*this, l, t, r, bt, a, b, luma != 0, plane, n, [top](double v) { return (v - top) * (v - top); });
    if (n) deviation = std::sqrt(sq / double(n));
}

int ConvertCFAPattern(int code) { return code; }
