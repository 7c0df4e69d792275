// Statistics line by line through the block memory: for images whose
// planes may be cut into swappable blocks, and for the mode under every
// allocation policy. Loops follow the store's own shape.
#include "ImagePlaneScan.h"
#include "ImageStatistics.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumivex::cim {

std::mutex& BlockStatisticsLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace lumivex::cim

namespace {

using namespace lumivex::cim;

std::int64_t PixelCount(const CVmImage& vm, const Selection& s) noexcept {
    return vm.GetWidth() * vm.GetHeight() * s.count();
}

template <class T, bool kExtremes, Sum kSum>
PlaneScan<T> ScanSelection(CVmImage& vm, const Selection& s) {
    PlaneScan<T> total;
    for (std::int64_t p = s.first; p < s.end; ++p) {
        const PlaneScan<T> one = ScanPlane<T, kExtremes, kSum>(vm, p);
        total.extremes.Merge(one.extremes);
        total.sum += one.sum;
    }
    return total;
}

constexpr double kHuge = DBL_MAX;

// Workers for the mode's tables of a plane: one per 2^17 pixels and per
// four pixels of each table entry, at most the team's size and 16, so that
// small planes keep the single pass and the tables cost little beside the
// count; a band of a plane below 2^32 pixels counts below 2^32.
int ModeBands(std::int64_t width, std::int64_t height, std::int64_t entries) {
    const std::int64_t pixels = width * height;
    if (pixels >= (std::int64_t(1) << 32)) return 1;
    const std::int64_t bands = std::min<std::int64_t>(
        {pixels >> 17, pixels / (4 * std::max<std::int64_t>(entries, 1)), 16, std::int64_t(omp_get_max_threads())});
    return int(std::max<std::int64_t>(bands, 1));
}

}  // namespace

std::tuple<double, double> VmGetMinMaxRaw(const CImage& image, int plane) {
    CVmImage* vm = image.GetVmImage();
    if (!vm) return {0.0, 0.0};
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), std::tuple<double, double>{0.0, 0.0}, [&](auto tag) {
        using T = decltype(tag);
        return ScanSelection<T, true, Sum::None>(*vm, Select(*vm, plane)).extremes.Result();
    });
}

std::tuple<double, double, double> VmGetMinMaxAvrRaw(const CImage& image, int plane) {
    using Result = std::tuple<double, double, double>;
    const Result none{kHuge, -kHuge, 0.0};
    CVmImage* vm = image.GetVmImage();
    if (!vm) return none;
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), none, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(*vm, plane);
        const PlaneScan<T> scan = ScanSelection<T, true, Sum::Values>(*vm, s);
        const std::int64_t n = PixelCount(*vm, s);
        const auto [lo, hi] = scan.extremes.Result();
        return Result{lo, hi, n > 0 ? scan.sum / double(n) : 0.0};
    });
}

double VmGetAverageRaw(const CImage& image, int plane) {
    CVmImage* vm = image.GetVmImage();
    if (!vm) return 0.0;
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), 0.0, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(*vm, plane);
        const std::int64_t n = PixelCount(*vm, s);
        if (n <= 0) return 0.0;
        // Each plane's sum is divided before it is added.
        double average = 0.0;
        for (std::int64_t p = s.first; p < s.end; ++p)
            average += ScanPlane<T, false, Sum::Values>(*vm, p).sum / double(n);
        return average;
    });
}

double VmGetStdDevRaw(const CImage& image, int plane, double mean) {
    CVmImage* vm = image.GetVmImage();
    if (!vm) return 0.0;
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), 0.0, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(*vm, plane);
        const std::int64_t per_plane = vm->GetWidth() * vm->GetHeight();
        if (per_plane <= 0 || s.count() <= 0) return 0.0;
        // The mean of the planes' deviations about the same mean, as the
        // whole-plane kernels give it.
        double deviation = 0.0;
        for (std::int64_t p = s.first; p < s.end; ++p) {
            const double squares = ScanPlane<T, false, Sum::Squares>(*vm, p).sum / double(per_plane);
            deviation += std::sqrt(squares - mean * mean) / double(s.count());
        }
        return deviation;
    });
}

std::tuple<double, double> VmGetMinMax(const CImage& image, int plane) {
    using Result = std::tuple<double, double>;
    const Result none{kHuge, -kHuge};
    CVmImage* vm = image.GetVmImage();
    if (!vm) return none;
    const double scale = image.GetBscale();
    const double zero = image.GetBzero();
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), none, [&](auto tag) {
        using T = decltype(tag);
        const Extremes<T> e = ScanSelection<T, true, Sum::None>(*vm, Select(*vm, plane)).extremes;
        if (!e.Seen()) return none;
        // x * BSCALE + BZERO is monotonic in x, so the mapped stored
        // extremes are the extremes of the mapped pixels.
        const double a = double(e.lo) * scale + zero;
        const double b = double(e.hi) * scale + zero;
        return Result{std::min(a, b), std::max(a, b)};
    });
}

std::tuple<double, double, double> VmGetMinMaxMode(const CImage& image, int plane, int coarseBins, int fineBins) {
    using Result = std::tuple<double, double, double>;
    const Result none{kHuge, -kHuge, 0.0};
    CVmImage* vm = image.GetVmImage();
    if (!vm) return none;
    const double scale = image.GetBscale();
    const double zero = image.GetBzero();
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), none, [&](auto tag) {
        using T = decltype(tag);
        // Plain variables, not a structured binding: the OpenMP region below
        // captures them, which clang refuses for bindings.
        const auto extremes = VmGetMinMax(image, plane);
        const double mn = std::get<0>(extremes);
        const double mx = std::get<1>(extremes);
        const std::int64_t c = std::max(coarseBins, 1);
        const std::int64_t cf = c * std::max(fineBins, 1);
        const std::int64_t f = cf / c;
        const double g = (mx - mn) / double(c);
        const double h = (mx - mn) / double(cf);

        // An index of a NaN quotient (a NaN pixel, or 0 / 0 on a zero range)
        // is 0; indices are held inside the tables.
        auto index = [](double q, std::int64_t last) -> std::int64_t {
            if (q >= double(last)) return last;
            if (q > 0.0) return static_cast<std::int64_t>(q);
            return 0;
        };
        std::vector<std::int64_t> coarse(static_cast<std::size_t>(c), 0);
        std::vector<std::int64_t> fine(static_cast<std::size_t>(cf), 0);
        const Selection s = Select(*vm, plane);
        const std::int64_t width = vm->GetWidth();
        const std::int64_t height = vm->GetHeight();
        const std::int64_t perBlock = vm->GetLinesPerBlock();
        PinnedLines lines(*vm, true);
        for (std::int64_t p = s.first; p < s.end; ++p) {
            // A plane inside one block is counted by bands of rows, each into
            // tables of its own that are added afterwards: counts, so the
            // sums are the single pass's.
            const bool oneBlock =
                perBlock > 0 && (p * height) / perBlock == (p * height + height - 1) / perBlock && height > 1;
            if (oneBlock && ModeBands(width, height, c + cf) > 1) {
                const auto* first = reinterpret_cast<const std::uint8_t*>(lines.Line(0, p));
                const std::int64_t stride = vm->GetBytesPerLine();
                const int bands = ModeBands(width, height, c + cf);
                std::vector<std::vector<std::uint32_t>> partCoarse(static_cast<std::size_t>(bands)),
                    partFine(static_cast<std::size_t>(bands));
                for (int b = 0; b < bands; ++b) {
                    partCoarse[std::size_t(b)].assign(static_cast<std::size_t>(c), 0);
                    partFine[std::size_t(b)].assign(static_cast<std::size_t>(cf), 0);
                }
#pragma omp parallel for schedule(static) num_threads(bands)
                for (int b = 0; b < bands; ++b) {
                    std::uint32_t* pc = partCoarse[std::size_t(b)].data();
                    std::uint32_t* pf = partFine[std::size_t(b)].data();
                    const std::int64_t y0 = height * b / bands, y1 = height * (b + 1) / bands;
                    for (std::int64_t y = y0; y < y1; ++y) {
                        const T* line = reinterpret_cast<const T*>(first + y * stride);
                        for (std::int64_t x = 0; x < width; ++x) {
                            const double d = (double(line[x]) * scale + zero) - mn;
                            ++pc[static_cast<std::size_t>(index(d / g, c - 1))];
                            ++pf[static_cast<std::size_t>(index(d / h, cf - 1))];
                        }
                    }
                }
                for (int b = 0; b < bands; ++b) {
                    for (std::int64_t i = 0; i < c; ++i)
                        coarse[std::size_t(i)] += partCoarse[std::size_t(b)][std::size_t(i)];
                    for (std::int64_t i = 0; i < cf; ++i)
                        fine[std::size_t(i)] += partFine[std::size_t(b)][std::size_t(i)];
                }
                continue;
            }
            for (std::int64_t y = 0; y < height; ++y) {
                const T* line = reinterpret_cast<const T*>(lines.Line(y, p));
                for (std::int64_t x = 0; x < width; ++x) {
                    const double d = (double(line[x]) * scale + zero) - mn;
                    ++coarse[static_cast<std::size_t>(index(d / g, c - 1))];
                    ++fine[static_cast<std::size_t>(index(d / h, cf - 1))];
                }
            }
        }
        lines.Release();

        // The first fullest bin wins on both levels.
        std::int64_t m = 0;
        for (std::int64_t i = 1; i < c; ++i)
            if (coarse[std::size_t(i)] > coarse[std::size_t(m)]) m = i;
        std::int64_t o = f * m;
        for (std::int64_t i = f * m + 1; i < f * (m + 1); ++i)
            if (fine[std::size_t(i)] > fine[std::size_t(o)]) o = i;
        return Result{mn, mx, (double(o) + 0.5) * h + mn};
    });
}

std::vector<int> VmHistogramRaw(const CImage& image, int plane, double lower, double upper, int bins) {
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);  // negative: std::length_error
    CVmImage* vm = image.GetVmImage();
    if (!vm) throw lumivex::CVmMemoryAllocationError();
    if (bins == 0) return counts;
    const BinRule rule(lower, upper, bins, image.GetBscale() < 0);
    WithElementType(image.GetBitsPixel(), image.IsSigned(), 0, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(*vm, plane);
        for (std::int64_t p = s.first; p < s.end; ++p) HistogramPlane<T>(*vm, p, rule, counts);
        return 0;
    });
    return counts;
}

bool VmFill(CImage& image, int plane, double value) {
    CVmImage* vm = image.GetVmImage();
    if (!vm) return false;
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), false, [&](auto tag) {
        using T = decltype(tag);
        const T v = FillValue<T>(value);
        const Selection s = Select(*vm, plane);
        for (std::int64_t p = s.first; p < s.end; ++p) FillPlane<T>(*vm, p, v);
        return true;
    });
}
