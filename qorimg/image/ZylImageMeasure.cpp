// Histograms, plane statistics, centroids and trimmed ranges of the
// processing image.
//
// Whole-plane kernels run when the planes lie in one block, and the
// histogram kernels over the runs of lines of each block on block-wise
// stores (so that both give the same bins); a kernel that reports an error
// leaves the work to the line path.
#include "qorimg/ZylImage.h"

#include "BlockRuns.h"
#include "qorimg/Kernels.h"
#include "qorimg/MeasureKernels.h"
#include "qorimg/ToneKernels.h"
#include "qorreg/Registry.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Buffer2 = Halide::Runtime::Buffer<float, 2>;

// True only for an image with a CVmManager-backed store whose policy is not FixedSize. Images
// without a GetVmImage() store answer false as well, so a caller must tell the two false cases
// apart before it tries the block runs.
bool IsPlaneWhole(const CImage& image) {
    return image.GetVmImage() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

Buffer2 WholePlane(const CZylImage& image, int plane, CVmImage::AutoReleaseHandle& pin) {
    float* p = image.GetImageAdr(0, 0, plane, CZylImage::ModeReadLock, pin);
    return Buffer2(p, image.GetWidth(), image.GetHeight());
}

// The value starts as 1, so the switch counts as on when the read leaves it untouched.
bool ReadSwitch(const char* name) {
    int on = 1;
    lumivex::CRegistry::Read("Dialog\\NlMeansDenoising", name, 1, &on, lumivex::CRegistry::TYPE_BOOL);
    return on != 0;
}

// Each thread draws its own offsets: the C library's rand is shared state.
std::mt19937& ThreadGenerator() {
    // Seeded once per thread, at first use. Two runs over the same pixels can therefore put a few
    // of them into different bins; do not expect identical histograms from the line paths.
    thread_local std::mt19937 generator(std::random_device{}());
    return generator;
}

// The bin of a value on the line paths: values outside [min, max] (and NaN)
// are dropped; the maximum goes to the last bin. A range of one value (its
// scale infinite) puts that value into the first bin; the comparison before
// the conversion keeps a huge scale from overflowing the int.
inline int BinOf(double v, double min, double max, double d, int count) {
    // Written as a negated test because a NaN fails both comparisons and so is dropped here along
    // with the values outside the range.
    if (!(v >= min && v <= max)) return -1;
    const double b = (v - min) * d;
    // With min equal to max the scale is infinite and b is 0 times infinity, a NaN, which fails
    // this test and lands in bin 0.
    if (!(b >= 0.0)) return 0;
    // With 256 bins over 0 to 255 the scale is 256/255: 127.5 goes to bin 128, and 255 gives 256,
    // which is one past the end and is held at bin 255.
    return b >= count - 1 ? count - 1 : static_cast<int>(b);
}

// Replaces counts by ten thousand times their decimal logarithm, in place: 100 becomes 20000 and 1
// becomes 0. An empty bin gets INT_MIN, so it stays distinct from a bin holding one pixel. The
// largest int count gives about 93000, so the result fits an int.
void ToLogScale(int* bins, int count) {
    for (int i = 0; i < count; ++i)
        bins[i] = bins[i] > 0 ? static_cast<int>(std::log10(double(bins[i])) * 10000.0) : INT_MIN;
}

// Minimum and maximum of n floats, NaN ignored (the kernel's rule).
void RangeOf(const float* v, std::size_t n, double& lo, double& hi) {
    // The starting values are reversed, so the first ordinary number replaces both. If there is no
    // number at all, lo stays at plus infinity and hi at minus infinity.
    float a = INFINITY, b = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i] < a) a = v[i];
        if (v[i] > b) b = v[i];
    }
    lo = a, hi = b;
}

// Trims the w x h values by a 65535-bin histogram or by sorting a copy.
void TrimRange(const float* values, int w, int h, double lo, double hi, double trim, double& min, double& max) {
    // Widened before multiplying, since the pixel count of a large image can exceed an int.
    const std::uint64_t n = std::uint64_t(w) * std::uint64_t(h);
    if (lo == hi) {
        // A constant plane: every bin rule divides by zero; its value is both ends.
        min = max = lo;
        return;
    }
    // Two ways to the same cut: the histogram needs no sorted copy but resolves the ends only to
    // one bin width, while the sort returns values that occur in the data.
    if (ReadSwitch("TrimByHistogram")) {
        constexpr int kBins = 65535;
        std::vector<std::uint64_t> bins(kBins, 0);
        Buffer2 plane(const_cast<float*>(values), w, h);
        Halide::Runtime::Buffer<std::int32_t, 1> counts(kBins);
        if (lumivex::kernels::histogram_antialias_float(plane.raw_buffer(), 0, 0, w, h, lo, hi, kBins,
                                                        counts.raw_buffer()) == 0) {
            // The signed counts are read as unsigned, so a bin that has gone past 2147483647 still
            // adds its full count instead of a negative one.
            for (int i = 0; i < kBins; ++i) bins[i] = std::uint64_t(std::uint32_t(counts(i)));
        } else {
            // The kernel's bin rule without its jitter.
            const double d = kBins / (hi - lo);
            for (std::uint64_t i = 0; i < n; ++i) {
                // The maximum maps to kBins exactly and is pulled into the last bin by the clamp
                // below. The clamp must come before the conversion to an index, and NaN is
                // replaced first because clamp would pass it through.
                double b = d * (double(values[i]) - lo);
                if (std::isnan(b)) b = 0;
                bins[std::size_t(std::clamp(b, 0.0, double(kBins - 1)))]++;
            }
        }
        // The number of pixels to cover from each end. With n = 100 and trim = 0.25, a is 25 and b
        // is 100 - 75 = 25. Both products are truncated, so with trim = 0.001 a is 0 while b is
        // 100 - 99 = 1: the low end then stays at lo, and the high end goes to the topmost filled
        // bin.
        const std::uint64_t a = std::uint64_t(trim * double(n));
        const std::uint64_t b = n - std::uint64_t((1.0 - trim) * double(n));
        std::uint64_t lowSum = 0, highSum = 0;
        int lowBin = -1, highBin = -1;
        // One pass walks from both ends at once and stops as soon as both cuts are found. The test
        // for a negative bin keeps the first hit, because the sums go on meeting the limit in
        // later steps.
        for (int i = 0; i < kBins && (lowBin < 0 || highBin < 0); ++i) {
            lowSum += bins[i];
            highSum += bins[kBins - 1 - i];
            if (lowBin < 0 && lowSum >= a) lowBin = i;
            if (highBin < 0 && highSum >= b) highBin = kBins - 1 - i;
        }
        // Both results are the lower edge of the bin found. With lo = 0 and hi = 65535 the step is
        // 1, and bin 300 gives the value 300.
        const double step = (hi - lo) / kBins;
        min = lowBin * step + lo;
        max = highBin * step + lo;
        return;
    }
    // Sorting reorders the values, so it works on a copy; the caller may have passed the image's
    // own memory.
    std::vector<float> sorted(values, values + n);
    std::sort(sorted.begin(), sorted.end());
    // For n = 100 and trim = 0.25 these are the elements at index 25 and 75 of the sorted copy.
    // The cap at n - 1 keeps rounding of the product from indexing past the end.
    min = sorted[std::min<std::uint64_t>(std::uint64_t(trim * double(n)), n - 1)];
    max = sorted[std::min<std::uint64_t>(std::uint64_t((1.0 - trim) * double(n)), n - 1)];
}

// A run of n lines from line y0 as the kernels' plane.
Buffer2 RunBuffer(float* first, int width, int y0, int n) {
    // Each entry is first coordinate, extent, stride and flags. The second dimension starts at y0,
    // not 0, so the kernels are called with image line numbers while first points at the pixel x =
    // 0 of line y0. The stride of width requires the n lines to follow each other without gaps.
    halide_dimension_t shape[2] = {{0, width, 1, 0}, {y0, n, width, 0}};
    return Buffer2(first, 2, shape);
}

// The one-plane and brightness kernels over the block runs (planes 0, 1, 2
// for the brightness): the bins of the whole-plane run. False (bins
// untouched) when a kernel fails.
bool HistogramByBlocks(CZylImage& image, int* bins, int count, double min, double max, int plane, bool brightness,
                       const double* lmin, const double* lrange, int left, int top, int right, int bottom) {
    const int w = image.GetWidth();
    const bool inverse = image.GetBscale() < 0;
    // Counts are gathered here in 64 bits and copied to bins only after the last run, which is
    // what leaves bins untouched when a later run fails.
    std::vector<std::int64_t> sums(std::size_t(count), 0);
    Halide::Runtime::Buffer<std::int32_t, 1> h(count);
    // The plane list decides what first holds in the callback: one pointer at index 0 for a single
    // plane, or three pointers in the order red, green, blue weighting for the brightness.
    const int grey[1] = {plane}, rgb[3] = {0, 1, 2};
    const bool done = lumivex::img::ForEachBlockRun(
        image, brightness ? rgb : grey, brightness ? 3 : 1, top, bottom, [&](float* const* first, int y0, int n) {
            int rc = 0;
            if (!brightness) {
                Buffer2 in = RunBuffer(first[0], w, y0, n);
                rc = (inverse ? lumivex::kernels::histogram_antialias_inverse_float
                              : lumivex::kernels::histogram_antialias_float)(in.raw_buffer(), left, y0, right - left, n,
                                                                             min, max, count, h.raw_buffer());
            } else {
                Buffer2 r = RunBuffer(first[0], w, y0, n), g = RunBuffer(first[1], w, y0, n),
                        b = RunBuffer(first[2], w, y0, n);
                // The region handed over is the wanted columns by the lines of this run only; x
                // stays in image coordinates because the buffer covers full lines from x = 0.
                rc = (inverse ? lumivex::kernels::histogram_antialias_brightness_inverse_float
                              : lumivex::kernels::histogram_antialias_brightness_float)(
                    r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), left, y0, right - left, n, lmin[0], lrange[0],
                    lmin[1], lrange[1], lmin[2], lrange[2], min, max, count, h.raw_buffer());
            }
            // Returning false reports the failure to ForEachBlockRun; the caller then falls back
            // to the line path for the whole rectangle, not just for the failed run.
            if (rc != 0) return false;
            // h is used again for the next run, so it must hold the counts of this run alone when
            // it is added here.
            for (int i = 0; i < count; ++i) sums[std::size_t(i)] += h(i);
            return true;
        });
    if (!done) return false;
    for (int i = 0; i < count; ++i) bins[i] = static_cast<int>(sums[std::size_t(i)]);
    return true;
}

// The three-plane kernel over the block runs, with the two end bins that
// take the values outside the limits, as on whole planes.
bool HistogramRgbByBlocks(CZylImage& image, int* const* out, int count, double min, double max, int left, int top,
                          int right, int bottom) {
    const int w = image.GetWidth();
    // Widening the range by one bin width at each end and adding two bins keeps the inner bins
    // where they were. For 0 to 100 in 10 bins, bw is 10 and the kernel gets -10 to 110 in 12
    // bins, again 10 wide; its bin 1 covers 0 to 10 and becomes out bin 0.
    const double bw = (max - min) / count;
    std::vector<std::int64_t> sums[3];
    for (auto& s : sums) s.assign(std::size_t(count) + 2, 0);
    Halide::Runtime::Buffer<std::int32_t, 1> h[3] = {Halide::Runtime::Buffer<std::int32_t, 1>(count + 2),
                                                     Halide::Runtime::Buffer<std::int32_t, 1>(count + 2),
                                                     Halide::Runtime::Buffer<std::int32_t, 1>(count + 2)};
    const bool inverse = image.GetBscale() < 0;
    const int rgb[3] = {0, 1, 2};
    const bool done =
        lumivex::img::ForEachBlockRun(image, rgb, 3, top, bottom, [&](float* const* first, int y0, int n) {
            Buffer2 r = RunBuffer(first[0], w, y0, n), g = RunBuffer(first[1], w, y0, n),
                    b = RunBuffer(first[2], w, y0, n);
            const int rc = (inverse ? lumivex::kernels::histogram_antialias_rgb_inverse_float
                                    : lumivex::kernels::histogram_antialias_rgb_float)(
                r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), left, y0, right - left, n, min - bw, max + bw,
                count + 2, h[0].raw_buffer(), h[1].raw_buffer(), h[2].raw_buffer());
            if (rc != 0) return false;
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < count + 2; ++i) sums[c][std::size_t(i)] += h[c](i);
            return true;
        });
    if (!done) return false;
    // The shift by one skips the low end bin, and stopping at count leaves out the high one, so
    // values outside the limits do not show up in the caller's histogram.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < count; ++i) out[c][i] = static_cast<int>(sums[c][std::size_t(i) + 1]);
    return true;
}

}  // namespace

// --- Histograms ---

double CZylImage::HstAntialias(double value, double d) {
    // d is bins per unit of value. Above 1 the bins are narrower than one unit and the value is
    // left as it is; a zero, negative or NaN scale is also caught here, before the division.
    if (!(d > 0.0 && d <= 1.0)) return value;
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    // The offset lies between -3/d and 3/d, that is up to three bin widths either way. With d =
    // 0.5 a bin is 2 wide and the value moves by at most 6. This spreads stepped values over
    // neighbouring bins; a value near a limit may be carried outside it and is then dropped by
    // BinOf.
    return value + u(ThreadGenerator()) * 2.0 * 3.0 / d;
}

// Draws one offset and adds it to all three channels, so their differences are kept: a pixel with
// equal channels still goes to the same bin in each histogram. Outside the range 0 < d <= 1 the
// offset is 0 and the values pass through.
void CZylImage::HstAntialias(double r, double g, double b, double& ro, double& go, double& bo, double d) {
    double off = 0.0;
    if (d > 0.0 && d <= 1.0) {
        std::uniform_real_distribution<double> u(-0.5, 0.5);
        off = u(ThreadGenerator()) * 2.0 * 3.0 / d;
    }
    ro = r + off, go = g + off, bo = b + off;
}

// On bins that have been through ToLogScale this is a logarithmic height, and it is INT_MIN if
// every bin was empty.
int CZylImage::GetHeightOfHistogram(const int* bins, int count) {
    if (count < 1) return 0;
    return *std::max_element(bins, bins + count);
}

// Fills bins for one plane, or for the weighted brightness when plane is negative and the image
// has more than two dimensions, and returns a height for drawing them. It picks one of four
// routes: the thinned sample grid, a whole-plane kernel, kernels over block runs, or a loop over
// lines. Null bins, a count below 1 and an empty image return 0.
int CZylImage::GetHistogram(int* bins, int count, double min, double max, int plane, int logarithmic,
                            int heightFromData, int thinning, CRect* rect, int progress, int caption) {
    if (!bins || count < 1) return 0;
    std::fill(bins, bins + count, 0);
    if (IsEmpty()) return 0;
    const int w = GetWidth(), h = GetHeight();
    int left = 0, top = 0, right = w, bottom = h;
    if (rect) {
        left = std::max(rect->left, 0), top = std::max(rect->top, 0);
        // Clipping can leave right at or before left. That is allowed: the sum below is then
        // skipped and the bins stay zero.
        right = std::min(rect->right, w), bottom = std::min(rect->bottom, h);
    }
    if (GetDimension() <= 2 && plane < 0) plane = 0;
    const bool brightness = plane < 0;
    // The early returns lie above this call on purpose: from here on the function must run through
    // to ShowProgressEnd.
    ShowProgressInit(progress, caption ? caption : 6166, std::max(bottom - top, 0));
    const bool valid = max > min;
    double lmin[3] = {0, 0, 0}, lrange[3] = {1, 1, 1};
    for (int p = 0; p < (brightness ? 3 : 0); ++p) lmin[p] = GetLevelMin(p), lrange[p] = GetLevelRange(p);
    // Brightness limits go through plane 0's levels.
    const double lo = brightness ? (min - lmin[0]) / lrange[0] * 255.0 : min;
    const double hi = brightness ? (max - lmin[0]) / lrange[0] * 255.0 : max;
    // Limits and scale are in the unit that valueAt returns: raw values for one plane, 0 to 255
    // for the brightness. With a level minimum of 100 and a level range of 200, a limit of 150
    // becomes 63.75 and one of 300 becomes 255.
    const double d = count / (hi - lo);
    auto valueAt = [&](const float* const* lines, int x) -> double {
        if (!brightness) return lines[0][x];
        // The three weights add up to 255, so a pixel at the level minimum in each plane gives 0,
        // and one at minimum plus range in each plane gives 255. Each plane is scaled by its own
        // levels before the sum.
        return 76.245 * (double(lines[0][x]) - lmin[0]) / lrange[0] +
               149.685 * (double(lines[1][x]) - lmin[1]) / lrange[1] +
               29.07 * (double(lines[2][x]) - lmin[2]) / lrange[2];
    };
    int cw = 0, ch = 0;
    // Thinning needs filled coordinate tables, a grid that differs from the full image, and a grid
    // size within the tables. The two size tests are what keep xr[j] and yr[k] in bounds below.
    const bool thinned = thinning && !GetHistogramCullXRef().empty() && !GetHistogramCullYRef().empty() &&
                         GetHistogramCull(&cw, &ch) && !(cw == w && ch == h) &&
                         std::size_t(cw) <= GetHistogramCullXRef().size() &&
                         std::size_t(ch) <= GetHistogramCullYRef().size();
    // max > min alone is not enough for the brightness, because a negative level range would turn
    // the converted limits round. In that case no pixel is counted.
    if (valid && hi > lo) {
        if (thinned) {
            const auto& xr = GetHistogramCullXRef();
            const auto& yr = GetHistogramCullYRef();
            std::uint64_t samples = 0;
            for (int k = 0; k < ch; ++k) {
                const int y = yr[k];
                const float* lines[3];
                for (int p = 0; p < (brightness ? 3 : 1); ++p)
                    lines[p] = GetImageAdr(0, y, brightness ? p : plane, ModeRead, nullptr);
                for (int j = 0; j < cw; ++j) {
                    const float* l[3];
                    for (int p = 0; p < (brightness ? 3 : 1); ++p)
                        l[p] = brightness ? GetImageAdr(0, y, p, ModeRead, nullptr) : lines[p];
                    const int b = BinOf(HstAntialias(valueAt(l, xr[j]), d), lo, hi, d, count);
                    if (b >= 0) bins[b]++;
                    ++samples;
                }
                ShowProgress(1);
            }
            if (samples) {
                // Scales the sample up to the size of the image so that heights stay comparable
                // with a full count. For 1000 x 1000 pixels and 50000 samples f is 20, and a bin
                // of 3 becomes 60. The product is cut to an int.
                const double f = double(w) * double(h) / double(samples);
                for (int i = 0; i < count; ++i) bins[i] = static_cast<int>(bins[i] * f);
            }
        } else if (right > left && bottom > top) {
            bool done = false;
            if (IsPlaneWhole(*this)) {
                // This buffer lies directly on the caller's array, so the kernel writes its counts
                // straight into bins.
                Halide::Runtime::Buffer<std::int32_t, 1> out(bins, count);
                const bool inverse = GetBscale() < 0;
                // Declared outside the branches so that the planes stay pinned until the kernel
                // has returned.
                CVmImage::AutoReleaseHandle p0 = ScopedHandle(), p1 = ScopedHandle(), p2 = ScopedHandle();
                if (!brightness) {
                    Buffer2 in = WholePlane(*this, plane, p0);
                    done = (inverse ? lumivex::kernels::histogram_antialias_inverse_float
                                    : lumivex::kernels::histogram_antialias_float)(in.raw_buffer(), left, top,
                                                                                   right - left, bottom - top, min, max,
                                                                                   count, out.raw_buffer()) == 0;
                } else {
                    Buffer2 r = WholePlane(*this, 0, p0), g = WholePlane(*this, 1, p1), b = WholePlane(*this, 2, p2);
                    done = (inverse ? lumivex::kernels::histogram_antialias_brightness_inverse_float
                                    : lumivex::kernels::histogram_antialias_brightness_float)(
                               r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), left, top, right - left, bottom - top,
                               lmin[0], lrange[0], lmin[1], lrange[1], lmin[2], lrange[2], lo, hi, count,
                               out.raw_buffer()) == 0;
                }
                // A kernel that failed may already have written some counts, and the line path
                // only adds to what it finds, so the bins must go back to zero.
                if (!done) std::fill(bins, bins + count, 0);
            } else if (GetVmImage()) {
                done = HistogramByBlocks(*this, bins, count, lo, hi, plane, brightness, lmin, lrange, left, top, right,
                                         bottom);
            }
            // Reached with done still false after a kernel error on either kind of store, and
            // directly for an image that has no GetVmImage() store.
            if (!done) {
                for (int y = top; y < bottom; ++y) {
                    CVmImage::AutoReleaseHandle p0 = ScopedHandle(), p1 = ScopedHandle(), p2 = ScopedHandle();
                    const float* l[3] = {nullptr, nullptr, nullptr};
                    if (brightness) {
                        l[0] = GetImageAdr(0, y, 0, ModeReadLock, p0);
                        l[1] = GetImageAdr(0, y, 1, ModeReadLock, p1);
                        l[2] = GetImageAdr(0, y, 2, ModeReadLock, p2);
                    } else {
                        l[0] = GetImageAdr(0, y, plane, ModeReadLock, p0);
                    }
                    for (int x = left; x < right; ++x) {
                        const int b = BinOf(HstAntialias(valueAt(l, x), d), lo, hi, d, count);
                        if (b >= 0) bins[b]++;
                    }
                    ShowProgress(1);
                }
            }
        }
    }
    // Must follow the scaling of thinned counts, which works on plain counts, and come before the
    // height is taken, so that a height from the data is in the same unit as the bins.
    if (logarithmic) ToLogScale(bins, count);
    const int height =
        heightFromData ? GetHeightOfHistogram(bins, count) : static_cast<int>(double(w) * double(h) / count * 2.0);
    // A height not taken from the data is twice the average count per bin for the whole image:
    // 1000 x 1000 pixels in 256 bins give 7812.
    ShowProgressEnd();
    return height;
}

// Counts the three colour planes into separate histograms, by the same choice of routes as
// GetHistogram, and returns one height for them. An image that is not colour or has fewer than
// three planes returns -1 with the arrays untouched; a null array or a count below 1 returns 0.
// The two unnamed double pointers are not used.
int CZylImage::GetHistogramRGB(int* red, int* green, int* blue, int count, double min, double max, double*, double*,
                               int logarithmic, int heightFromData, int thinning, CRect* rect, int progress,
                               int caption) {
    if (!IsColor() || GetPlanes() < 3) return -1;
    if (!red || !green || !blue || count < 1) return 0;
    int* out[3] = {red, green, blue};
    for (auto* o : out) std::fill(o, o + count, 0);
    const int w = GetWidth(), h = GetHeight();
    int left = 0, top = 0, right = w, bottom = h;
    if (rect) {
        left = std::max(rect->left, 0), top = std::max(rect->top, 0);
        right = std::min(rect->right, w), bottom = std::min(rect->bottom, h);
    }
    ShowProgressInit(progress, caption ? caption : 6166, std::max(bottom - top, 0));
    // For equal limits this is not finite, which does no harm because the scale is used only under
    // the max > min test below.
    const double d = count / (max - min);
    int cw = 0, ch = 0;
    const bool thinned = thinning && !GetHistogramCullXRef().empty() && !GetHistogramCullYRef().empty() &&
                         GetHistogramCull(&cw, &ch) && !(cw == w && ch == h) &&
                         std::size_t(cw) <= GetHistogramCullXRef().size() &&
                         std::size_t(ch) <= GetHistogramCullYRef().size();
    // Shared by the thinned and the line route. The channels are tested separately after the
    // common offset, so a pixel may count in one histogram and be dropped from another.
    auto countPixel = [&](double r, double g, double b) {
        double v[3];
        HstAntialias(r, g, b, v[0], v[1], v[2], d);
        for (int c = 0; c < 3; ++c) {
            const int k = BinOf(v[c], min, max, d, count);
            if (k >= 0) out[c][k]++;
        }
    };
    if (max > min) {
        if (thinned) {
            const auto& xr = GetHistogramCullXRef();
            const auto& yr = GetHistogramCullYRef();
            std::uint64_t samples = 0;
            for (int k = 0; k < ch; ++k) {
                for (int j = 0; j < cw; ++j) {
                    countPixel(GetPixelGrayRaw(xr[j], yr[k], 0), GetPixelGrayRaw(xr[j], yr[k], 1),
                               GetPixelGrayRaw(xr[j], yr[k], 2));
                    ++samples;
                }
                ShowProgress(1);
            }
            if (samples) {
                // The same factor goes to the three histograms, which keeps their proportions up
                // to the truncation to int.
                const double f = double(w) * double(h) / double(samples);
                for (auto* o : out)
                    for (int i = 0; i < count; ++i) o[i] = static_cast<int>(o[i] * f);
            }
        } else if (right > left && bottom > top) {
            bool done = false;
            if (IsPlaneWhole(*this)) {
                // Two extra end bins take the values outside the limits.
                const double bw = (max - min) / count;
                // The kernel writes into buffers of its own, two bins longer than the caller's
                // arrays. On failure the arrays are therefore still zero, and the line path can
                // start without clearing them.
                Halide::Runtime::Buffer<std::int32_t, 1> hr(count + 2), hg(count + 2), hb(count + 2);
                CVmImage::AutoReleaseHandle p0 = ScopedHandle(), p1 = ScopedHandle(), p2 = ScopedHandle();
                Buffer2 r = WholePlane(*this, 0, p0), g = WholePlane(*this, 1, p1), b = WholePlane(*this, 2, p2);
                done = (GetBscale() < 0 ? lumivex::kernels::histogram_antialias_rgb_inverse_float
                                        : lumivex::kernels::histogram_antialias_rgb_float)(
                           r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), left, top, right - left, bottom - top,
                           min - bw, max + bw, count + 2, hr.raw_buffer(), hg.raw_buffer(), hb.raw_buffer()) == 0;
                // Index i + 1 leaves out the low end bin, as in HistogramRgbByBlocks.
                if (done)
                    for (int i = 0; i < count; ++i) red[i] = hr(i + 1), green[i] = hg(i + 1), blue[i] = hb(i + 1);
            } else if (GetVmImage()) {
                done = HistogramRgbByBlocks(*this, out, count, min, max, left, top, right, bottom);
            }
            if (!done) {
                for (int y = top; y < bottom; ++y) {
                    CVmImage::AutoReleaseHandle p0 = ScopedHandle(), p1 = ScopedHandle(), p2 = ScopedHandle();
                    const float* r = GetImageAdr(0, y, 0, ModeReadLock, p0);
                    const float* g = GetImageAdr(0, y, 1, ModeReadLock, p1);
                    const float* b = GetImageAdr(0, y, 2, ModeReadLock, p2);
                    for (int x = left; x < right; ++x) countPixel(r[x], g[x], b[x]);
                    ShowProgress(1);
                }
            }
        }
    }
    int height = 0;
    if (logarithmic)
        for (auto* o : out) ToLogScale(o, count);
    if (heightFromData) {
        // Starting at 0 would hide logarithmic histograms whose bins are all empty and hold
        // INT_MIN. The tallest of the three decides, so they can be drawn to one scale.
        height = INT_MIN;
        for (auto* o : out) height = std::max(height, GetHeightOfHistogram(o, count));
    } else {
        height = static_cast<int>(double(w) * double(h) / count * 2.0);
    }
    ShowProgressEnd();
    return height;
}

// Counts planes 1 and 2 by magnitude in steps of one unit, with separate arrays by sign. Four
// arrays of count bins are needed; if one is missing the function returns false before it writes
// to any. With fewer than three planes the result is true and the arrays hold zeros.
bool CZylImage::MakeAnHistGram(int** bins, int count) {
    if (!bins || count < 1) return false;
    for (int i = 0; i < 4; ++i)
        if (!bins[i]) return false;
    for (int i = 0; i < 4; ++i) std::fill(bins[i], bins[i] + count, 0);
    if (GetPlanes() < 3) return true;
    const int w = GetWidth(), h = GetHeight();
    for (int p = 1; p <= 2; ++p) {
        // Plane 1 uses arrays 0 and 1, plane 2 uses arrays 2 and 3; the first of each pair takes
        // values above zero and the second the rest. So 2.9 goes to bin 2 of the first, -3.7 to
        // bin 3 of the second, and 0 to bin 0 of the second.
        int* pos = bins[(p - 1) * 2];
        int* neg = bins[(p - 1) * 2 + 1];
        for (int y = 0; y < h; ++y) {
            const float* s = GetImageAdr(0, y, p, ModeRead, nullptr);
            for (int x = 0; x < w; ++x) {
                const double a = s[x];
                if (std::isnan(a)) continue;
                // Clamped in double: huge magnitudes go to the last bin.
                const int n = static_cast<int>(std::min(std::floor(std::fabs(a)), double(count - 1)));
                (a > 0 ? pos : neg)[n]++;
            }
        }
    }
    return true;
}

// --- Plane statistics ---

void CZylImage::CalcMinMax() {
    const int w = GetWidth(), h = GetHeight();
    // On an empty image the members keep whatever an earlier call stored.
    if (IsEmpty() || w < 1 || h < 1) return;
    for (int p = 0; p < std::min(GetPlanes(), 3); ++p) {
        if (IsPlaneWhole(*this)) {
            auto [mn, mx, avr] = GetMinMaxAvr(p);
            const double bs = GetBscale(), bz = GetBzero();
            // Undoes value = raw * bs + bz, so that the members hold raw pixel values on this
            // route as on the line route. A negative bs reverses the order: with bs = -1 and bz =
            // 100, 10 and 90 turn into 90 and 10, hence the min and max of the pair.
            const double a = (mn - bz) / bs, b = (mx - bz) / bs;
            m_fMinPixel[p] = float(std::min(a, b));
            m_fMaxPixel[p] = float(std::max(a, b));
            m_fAvrPixel[p] = float((avr - bz) / bs);
            continue;
        }
        // The lines already deliver raw values, so nothing is converted here.
        float mn = GetPixelGrayRaw(0, 0, p), mx = mn, sum = 0.0f;
        for (int y = 0; y < h; ++y) {
            const float* s = GetImageAdr(0, y, p, ModeRead, nullptr);
            for (int x = 0; x < w; ++x) {
                mn = std::min(mn, s[x]);
                mx = std::max(mx, s[x]);
                sum += s[x];
            }
        }
        m_fMinPixel[p] = mn, m_fMaxPixel[p] = mx;
        m_fAvrPixel[p] = sum / float(double(w) * double(h));
    }
}

// Writes the same members as CalcMinMax() but looks only at pixels at least border away from the
// edges, so the later of the two calls decides what the members mean. border must not be negative,
// since it is only capped from above.
void CZylImage::CalcMinMax(int border) {
    const int w = GetWidth(), h = GetHeight();
    if (IsEmpty() || w < 1 || h < 1) return;
    // For a width of 100 and a border of 10 the columns 10 to 89 are used. The caps at w - 1 and h
    // - 1 keep the first read, at x0, y0, inside the image even when the border is wider than the
    // image.
    const int x0 = std::min(border, w - 1), y0 = std::min(border, h - 1);
    const int x1 = std::max(w - border, 0), y1 = std::max(h - border, 0);
    for (int p = 0; p < std::min(GetPlanes(), 3); ++p) {
        float mn = GetPixelGrayRaw(x0, y0, p), mx = mn, sum = 0.0f;
        std::int64_t n = 0;
        for (int y = y0; y < y1; ++y) {
            const float* s = GetImageAdr(0, y, p, ModeRead, nullptr);
            for (int x = x0; x < x1; ++x) {
                // A pixel of exactly 0 adds neither to the sum nor to n, so the average is taken
                // over the other pixels only.
                if (s[x] == 0.0f) continue;
                mn = std::min(mn, s[x]);
                mx = std::max(mx, s[x]);
                sum += s[x];
                ++n;
            }
        }
        m_fMinPixel[p] = mn, m_fMaxPixel[p] = mx;
        m_fAvrPixel[p] = sum / float(n);
    }
}

void CZylImage::CalcStd() {
    // Needed first, as the loop below takes its mean from m_fAvrPixel. It also means that this
    // function overwrites minimum, maximum and average, including those of an earlier call with a
    // border.
    CalcMinMax();
    // Cleared before the test for an empty image, so old results do not survive there or in
    // entries of planes the image does not have.
    for (float& s : m_fStdPixel) s = 0.0f;
    const int w = GetWidth(), h = GetHeight();
    if (IsEmpty() || w < 1 || h < 1) return;
    for (int p = 0; p < std::min(GetPlanes(), 3); ++p) {
        const float mean = m_fAvrPixel[p];
        float sum = 0.0f;
        for (int y = 0; y < h; ++y) {
            const float* s = GetImageAdr(0, y, p, ModeRead, nullptr);
            for (int x = 0; x < w; ++x) {
                const float dv = s[x] - mean;
                sum += dv * dv;
            }
        }
        m_fStdPixel[p] = sum / float(double(h - 1) * double(w - 1));
    }
}

float CZylImage::GetMaxPixel(int plane, CRect* rect, int& x, int& y) {
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    x = y = -1;
    // An empty rectangle has no pixel to start from, so this must come before the read at left,
    // top. It returns 0 with x and y at -1.
    if (right <= left || bottom <= top) return 0.0f;
    float m = GetPixelGrayRaw(left, top, plane);
    for (int j = top; j < bottom; ++j) {
        const float* s = GetImageAdr(0, j, plane, ModeRead, nullptr);
        for (int i = left; i < right; ++i)
            if (s[i] > m) m = s[i], x = i, y = j;
    }
    return m;
}

// Scans line by line from the top left and stops at the first value strictly above the threshold.
// On a colour image with three planes the CalcBright value is compared and plane is ignored. If
// nothing is found, x and y are -1 and the result is 0; test the position, because with a negative
// threshold 0 can also be a real hit.
float CZylImage::Get1stBrighterPixel(int plane, CRect* rect, double threshold, int& x, int& y) {
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    x = y = -1;
    const bool colour = IsColor() && GetPlanes() >= 3;
    for (int j = top; j < bottom; ++j) {
        for (int i = left; i < right; ++i) {
            double v;
            if (colour)
                v = CalcBright(double(GetPixelGrayRaw(i, j, 0)), double(GetPixelGrayRaw(i, j, 1)),
                               double(GetPixelGrayRaw(i, j, 2)));
            else
                v = GetPixelGrayRaw(i, j, plane);
            if (threshold < v) {
                x = i, y = j;
                return float(v);
            }
        }
    }
    return 0.0f;
}

// --- Centroids ---

void CZylImage::GetCentroid(double& cx, double& cy, CRect* rect) {
    const int w = GetWidth(), h = GetHeight();
    // Two rectangles are kept: the clipped one limits the pixels that are read, while the
    // unclipped outer one gives the default centre and the bounds for accepting a result.
    const CRect outer = rect ? *rect : CRect{0, 0, w, h};
    const int left = std::max(outer.left, 0), right = std::min(outer.right, w);
    const int top = std::max(outer.top, 0), bottom = std::min(outer.bottom, h);
    const bool colour = IsColor() && GetPlanes() >= 3;
    // The default answer, kept whenever no usable centroid comes out. The division is in ints, so
    // 10 and 21 give 15.
    cx = (outer.left + outer.right) / 2;
    cy = (outer.top + outer.bottom) / 2;
    double sx = 0, sy = 0, sw = 0;
    bool done = false;
    if (right > left && bottom > top) {
        double lmin[3], lrange[3];
        for (int p = 0; p < (colour ? 3 : 1); ++p) lmin[p] = GetLevelMin(p), lrange[p] = GetLevelRange(p);
        const double n = double(bottom - top) * double(right - left);
        if (IsPlaneWhole(*this)) {
            CVmImage::AutoReleaseHandle p0 = ScopedHandle(), p1 = ScopedHandle(), p2 = ScopedHandle();
            auto avg = Halide::Runtime::Buffer<double, 0>::make_scalar();
            auto ox = Halide::Runtime::Buffer<double, 0>::make_scalar();
            auto oy = Halide::Runtime::Buffer<double, 0>::make_scalar();
            // Pre-set: a failing kernel leaves nothing behind.
            avg() = 0, ox() = NAN, oy() = NAN;
            int rc;
            if (!colour) {
                Buffer2 in = WholePlane(*this, 0, p0);
                // The average must come first: it is the background level that the centroid kernel
                // takes as input through avg().
                rc = lumivex::kernels::average256_floor_zero_float(in.raw_buffer(), float(lmin[0]), float(lrange[0]),
                                                                   left, right, top, bottom, avg.raw_buffer());
                if (rc == 0)
                    rc =
                        lumivex::kernels::centroid256_float(in.raw_buffer(), float(lmin[0]), float(lrange[0]), avg(),
                                                            left, right, top, bottom, ox.raw_buffer(), oy.raw_buffer());
            } else {
                Buffer2 r = WholePlane(*this, 0, p0), g = WholePlane(*this, 1, p1), b = WholePlane(*this, 2, p2);
                rc = lumivex::kernels::average_gray256_floor_zero_float(
                    r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), lmin[0], lrange[0], lmin[1], lrange[1], lmin[2],
                    lrange[2], left, right, top, bottom, avg.raw_buffer());
                if (rc == 0)
                    rc = lumivex::kernels::centroid_gray256_float(
                        r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), lmin[0], lrange[0], lmin[1], lrange[1], lmin[2],
                        lrange[2], avg(), left, right, top, bottom, ox.raw_buffer(), oy.raw_buffer());
            }
            if (rc == 0) {
                // Set as soon as the kernels succeed, even if their result is then refused. The
                // centre of the rectangle stands in that case, and the line path is not tried.
                done = true;
                const int px = static_cast<int>(ox() + 0.5), py = static_cast<int>(oy() + 0.5);
                if (std::isfinite(ox()) && std::isfinite(oy()) && px >= outer.left && px < outer.right &&
                    py >= outer.top && py < outer.bottom)
                    cx = ox(), cy = oy();
            }
        }
        // First pass: the background is the mean of the pixels scaled to 0 to 255 by the levels,
        // with negative values counted as 0.
        if (!done) {
            auto scaled = [&](const float* s, int p) { return float((double(s[0]) - lmin[p]) / lrange[p] * 255.0); };
            double bg = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    if (!colour) {
                        bg += std::max(scaled(Adr(x, y, 0), 0), 0.0f);
                    } else {
                        const float r = std::max(scaled(Adr(x, y, 0), 0), 0.0f);
                        const float g = std::max(scaled(Adr(x, y, 1), 1), 0.0f);
                        const float b = std::max(scaled(Adr(x, y, 2), 2), 0.0f);
                        bg += CalcBright(double(r), double(g), double(b));
                    }
                }
            bg /= n;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    double b;
                    if (!colour)
                        b = scaled(Adr(x, y, 0), 0);
                    else
                        b = CalcBright(double(scaled(Adr(x, y, 0), 0)), double(scaled(Adr(x, y, 1), 1)),
                                       double(scaled(Adr(x, y, 2), 2)));
                    // Second pass: only the part above the background counts, and it is squared so
                    // that bright pixels dominate. For one line with 0, 0, 20, 40 the background
                    // is 15, the weights are 0, 0, 25 and 625, and x becomes 1925 / 650, about
                    // 2.96.
                    const double e = std::max(b - bg, 0.0);
                    const double wgt = e * e;
                    sx += wgt * x, sy += wgt * y, sw += wgt;
                }
            // If no pixel rises above the background the weights add up to 0, and the centre set
            // at the start remains.
            if (sw > 0) {
                const double x = sx / sw, y = sy / sw;
                const int px = static_cast<int>(x + 0.5), py = static_cast<int>(y + 0.5);
                if (px >= outer.left && px < outer.right && py >= outer.top && py < outer.bottom) cx = x, cy = y;
            }
        }
    }
}

// Rounds the double result to the nearest pixel by adding 0.5 and cutting: 12.5 becomes 13.
void CZylImage::GetCentroid(int& x, int& y, CRect* rect) {
    double dx, dy;
    GetCentroid(dx, dy, rect);
    x = static_cast<int>(dx + 0.5), y = static_cast<int>(dy + 0.5);
}

// Weights each pixel by its plain raw value, with no level scaling, no background and no squaring.
// An even background therefore pulls the result towards the middle of the area, which GetCentroid
// avoids.
void CZylImage::GetCentroidRaw(double& cx, double& cy, CRect* rect) {
    const int w = GetWidth(), h = GetHeight();
    const CRect outer = rect ? *rect : CRect{0, 0, w, h};
    const int left = std::max(outer.left, 0), right = std::min(outer.right, w);
    const int top = std::max(outer.top, 0), bottom = std::min(outer.bottom, h);
    const bool colour = IsColor() && GetPlanes() >= 3;
    cx = (outer.left + outer.right) / 2;
    cy = (outer.top + outer.bottom) / 2;
    double sx = 0, sy = 0, sw = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const double v = colour ? CalcBright(double(*Adr(x, y, 0)), double(*Adr(x, y, 1)), double(*Adr(x, y, 2)))
                                    : double(*Adr(x, y, 0));
            sx += v * x, sy += v * y, sw += v;
        }
    // Raw values may be negative, so weights can cancel out. A zero sum, a result that is not
    // finite and a position outside the rectangle each leave the centre in place; an area with no
    // pixels also ends here with a sum of 0.
    if (sw == 0) return;
    const double x = sx / sw, y = sy / sw;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const int px = static_cast<int>(x + 0.5), py = static_cast<int>(y + 0.5);
    if (px >= outer.left && px < outer.right && py >= outer.top && py < outer.bottom) cx = x, cy = y;
}

void CZylImage::GetCentroidRaw(int& x, int& y, CRect* rect) {
    double dx, dy;
    GetCentroidRaw(dx, dy, rect);
    x = static_cast<int>(dx + 0.5), y = static_cast<int>(dy + 0.5);
}

// Gives the shift between two images as the difference of their centroids over the full area: with
// this one at 105 and the other at 100, dx is 5, the amount to add to a position in other. An
// image without a usable centroid enters with its centre. other must not be null, and the return
// value is 1 in every case.
int CZylImage::GetFitPrmFromCentroid(CZylImage* other, double& dx, double& dy) {
    dx = dy = 0;
    double ax, ay, bx, by;
    GetCentroid(ax, ay, static_cast<CRect*>(nullptr));
    other->GetCentroid(bx, by, static_cast<CRect*>(nullptr));
    dx = ax - bx, dy = ay - by;
    return 1;
}

// --- Trimmed ranges ---

bool CZylImage::CalcMinMaxTrimmed(double& min, double& max, double trim, int plane) {
    // A negative plane on a colour image asks for the range of the lightness computed from the
    // colours instead of a single plane.
    if (IsColor() && plane < 0) return CalcLMinMaxTrimmed(min, max, trim);
    // Without colour the plane argument is ignored and plane 0 is measured, so a negative plane is
    // valid there.
    const int p = IsColor() ? plane : 0;
    const int w = GetWidth(), h = GetHeight();
    // trim is the share cut off at each end. Below 0.5 the two cuts cannot pass each other. On
    // false, min and max are not written.
    if (w < 1 || h < 1 || trim < 0 || trim >= 0.5 || p < 0 || p >= GetPlanes()) return false;
    double lo = 0, hi = 0;
    if (IsPlaneWhole(*this)) {
        CVmImage::AutoReleaseHandle pin = ScopedHandle();
        Buffer2 in = WholePlane(*this, p, pin);
        auto a = Halide::Runtime::Buffer<float, 0>::make_scalar(), b = Halide::Runtime::Buffer<float, 0>::make_scalar();
        // The range is needed even when trimming, because TrimRange lays its bins between lo and
        // hi. If the kernel fails, the same range is found by the plain loop over the pinned
        // plane.
        if (lumivex::kernels::getminmax_float(in.raw_buffer(), a.raw_buffer(), b.raw_buffer()) == 0)
            lo = a(), hi = b();
        else
            RangeOf(in.data(), std::size_t(w) * std::size_t(h), lo, hi);
        if (trim <= 0)
            min = lo, max = hi;
        else
            TrimRange(in.data(), w, h, lo, hi, trim, min, max);
        return true;
    }
    // A block-wise store: work on a copy of the plane.
    const std::vector<float> values = CopyPlaneToVector(p);
    RangeOf(values.data(), values.size(), lo, hi);
    if (trim <= 0)
        min = lo, max = hi;
    else
        TrimRange(values.data(), w, h, lo, hi, trim, min, max);
    return true;
}

// Builds a plane of lightness values in memory and then measures it with the same RangeOf and
// TrimRange as a single plane, so trim has the same meaning and limits. The results are in
// lightness units, not in pixel units.
bool CZylImage::CalcLMinMaxTrimmed(double& min, double& max, double trim) {
    const int w = GetWidth(), h = GetHeight();
    if (w < 1 || h < 1 || trim < 0 || trim >= 0.5) return false;
    // The lightness kernel has not landed; the per-pixel form serves both
    // settings of "Halide".
    const bool colour = IsColor() && GetPlanes() >= 3;
    std::vector<float> l(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const float* r = GetImageAdr(0, y, 0, ModeRead, nullptr);
        // Each line is copied before the next GetImageAdr call, so the loop does not depend on an
        // earlier pointer staying valid.
        std::vector<float> rl(r, r + w), gl, bl;
        if (colour) {
            const float* g = GetImageAdr(0, y, 1, ModeRead, nullptr);
            gl.assign(g, g + w);
            const float* b = GetImageAdr(0, y, 2, ModeRead, nullptr);
            bl.assign(b, b + w);
        }
        for (int x = 0; x < w; ++x) {
            // Negative values are raised to 0 before the colour conversion. Without colour the one
            // plane serves as R, G and B.
            const double R = std::max(double(rl[x]), 0.0);
            const double G = colour ? std::max(double(gl[x]), 0.0) : R;
            const double B = colour ? std::max(double(bl[x]), 0.0) : R;
            CColor c;
            c.RgbToXyz(R, G, B);
            const double yr = c.GetY() / 5.6508;
            // The CIE lightness formula: a cube root above the small limit and a straight line
            // below it, which meet at about 8. A Y of 5.6508 gives yr = 1 and a lightness of 100.
            // The index is widened before multiplying, so large images do not overflow an int.
            l[std::size_t(y) * w + x] = float(yr > 0.008856 ? 116.0 * std::cbrt(yr) - 16.0 : 903.29 * yr);
        }
    }
    double lo, hi;
    RangeOf(l.data(), l.size(), lo, hi);
    // With nothing to cut, the exact ends are returned, and neither histogram nor sort is needed.
    if (trim <= 0) {
        min = lo, max = hi;
        return true;
    }
    TrimRange(l.data(), w, h, lo, hi, trim, min, max);
    return true;
}
