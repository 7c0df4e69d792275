// Line-by-line building blocks of the image statistics: pixel-type dispatch,
// pinned line access to the block memory, the per-plane scans (parallel over
// lines), the histogram bin rule and the fill value conversion.
//
// Both statistics paths share these rules, so that an image gives the same
// answers whether its planes lie whole in memory (typed kernels) or are
// reached line by line through swappable blocks:
// - a minimum or maximum never takes a NaN (every comparison is false for
//   NaN); NaN still propagates into sums;
// - bins are (upper - lower) / bins wide in stored units; values below the
//   range, and NaN, count in the first bin, values at or above the upper
//   bound in the last; the inverse rule numbers the bins from the top, so
//   that bin 0 holds the lowest physical values under a negative BSCALE;
// - the fill value is converted as the fill kernels convert it (truncated
//   and wrapped into the integer types, never clamped).
//
// Addresses of the block memory are only used while their block is locked:
// in a parallel region (and whenever another image is measured on another
// thread) any fetch may push an unlocked block out.
#pragma once

#include "qorcim/TypedKernels.h"
#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/StoredExtremes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lumivex::cim {

// The kernels' name of element type T.
template <class T>
constexpr lumivex::kernels::cim::KernelType KernelTypeFor() noexcept {
    using K = lumivex::kernels::cim::KernelType;
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return K::UInt8;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return K::Int16;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return K::UInt16;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return K::Int32;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return K::UInt32;
    else if constexpr (std::is_same_v<T, float>)
        return K::Float;
    else
        return K::Double;
}

// The one process-wide lock under which the per-thread partial results of
// every parallel statistic are merged.
std::mutex& BlockStatisticsLock();

// Calls f(T{}) with T the stored element type of the image: uint8 (the
// signed flag ignored), int16/uint16 and int32/uint32 by the signed flag,
// float, double. Any other type value returns `otherwise`.
template <class R, class F>
R WithElementType(ImageDataType type, bool isSigned, R otherwise, F&& f) {
    switch (type) {
        case DataTypeInt8: return f(std::uint8_t{});
        case DataTypeInt16: return isSigned ? f(std::int16_t{}) : f(std::uint16_t{});
        case DataTypeInt32: return isSigned ? f(std::int32_t{}) : f(std::uint32_t{});
        case DataTypeReal32: return f(float{});
        case DataTypeReal64: return f(double{});
        default: return otherwise;
    }
}

// Where a search for the minimum and the maximum of T starts when several
// planes are combined, and what it reports when it saw no comparable pixel:
// the type's highest and lowest finite values.
template <class T>
constexpr T MinimumStart() noexcept {
    return std::numeric_limits<T>::max();
}
template <class T>
constexpr T MaximumStart() noexcept {
    return std::numeric_limits<T>::lowest();
}

// Running identities of a scan: as above for integers, infinities for
// floating types (so that a plane of -inf only has the maximum -inf).
template <class T>
constexpr T ScanMinimumIdentity() noexcept {
    if constexpr (std::is_floating_point_v<T>)
        return std::numeric_limits<T>::infinity();
    else
        return std::numeric_limits<T>::max();
}
template <class T>
constexpr T ScanMaximumIdentity() noexcept {
    if constexpr (std::is_floating_point_v<T>)
        return -std::numeric_limits<T>::infinity();
    else
        return std::numeric_limits<T>::lowest();
}

// Minimum and maximum of a set of T, (MinimumStart, MaximumStart) when the
// set held no comparable value (empty, or NaN only).
template <class T>
struct Extremes {
    T lo = ScanMinimumIdentity<T>();
    T hi = ScanMaximumIdentity<T>();

    void Add(T v) noexcept {
        lo = v < lo ? v : lo;  // false for NaN: it never enters
        hi = v > hi ? v : hi;
    }
    void Merge(const Extremes& o) noexcept {
        lo = o.lo < lo ? o.lo : lo;
        hi = o.hi > hi ? o.hi : hi;
    }
    bool Seen() const noexcept { return !(hi < lo); }
    // The reported pair.
    std::tuple<double, double> Result() const noexcept {
        if (!Seen()) return {double(MinimumStart<T>()), double(MaximumStart<T>())};
        return {double(lo), double(hi)};
    }
};

// The planes a plane index selects, [first, end): a negative index all
// planes of the store.
struct Selection {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t count() const noexcept { return end - first; }
};

inline Selection Select(const CVmImage& vm, int plane) noexcept {
    if (plane < 0) return {0, vm.GetPlanes()};
    return {plane, std::int64_t{plane} + 1};
}

// True when plane `plane` lies in one block of the store, lines following
// each other without gaps: the condition for handing it whole to a kernel.
inline bool PlaneInOneBlock(const CVmImage& vm, std::int64_t plane) noexcept {
    const std::int64_t lpb = vm.GetLinesPerBlock();
    const std::int64_t h = vm.GetHeight();
    if (lpb < 1 || h < 1) return false;
    const std::int64_t first = plane * h;
    return first / lpb == (first + h - 1) / lpb;
}

// Line addresses of one store, the current line's block kept locked until
// a line of another block is asked for (or the object ends). One object per
// thread.
class PinnedLines {
public:
    PinnedLines(CVmImage& vm, bool readOnly) noexcept
        : vm_(vm),
          read_only_(readOnly),
          lines_per_block_(vm.GetLinesPerBlock()),
          height_(vm.GetHeight()),
          bytes_line_(vm.GetBytesPerLine()) {}
    PinnedLines(const PinnedLines&) = delete;
    PinnedLines& operator=(const PinnedLines&) = delete;
    ~PinnedLines() { Release(); }

    // Address of line y of `plane`. Throws lumivex::CVmMemoryAllocationError
    // when the block cannot be brought into memory or locked.
    std::uint8_t* Line(std::int64_t y, std::int64_t plane) {
        const std::int64_t line = plane * height_ + y;
        const std::int64_t block = line / lines_per_block_;
        if (block != handle_.block || !base_) {
            Release();
            std::uint8_t* p = vm_.GetImageAdr(0, y, plane, read_only_, true, &handle_);
            base_ = p - (line - block * lines_per_block_) * bytes_line_;
            return p;
        }
        return base_ + (line - block * lines_per_block_) * bytes_line_;
    }

    void Release() noexcept {
        if (handle_.block < 0) return;
        try {
            // False only for a block no longer locked: nothing to undo.
            (void)vm_.Unlock(handle_);
        } catch (...) {
            // the manager is gone: nothing is left to unlock
        }
        handle_.block = -1;
        base_ = nullptr;
    }

private:
    CVmImage& vm_;
    bool read_only_;
    std::int64_t lines_per_block_;
    std::int64_t height_;
    std::int64_t bytes_line_;
    CVmImage::AddressHandle handle_;
    std::uint8_t* base_ = nullptr;
};

// The first exception thrown inside a parallel region, carried out of it
// (an exception must not leave an OpenMP construct).
class RegionError {
public:
    bool Failed() const noexcept { return failed_.load(std::memory_order_relaxed); }
    void Capture() noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
        failed_.store(true, std::memory_order_relaxed);
    }
    void Rethrow() {
        std::exception_ptr e;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            e = error_;
        }
        if (e) std::rethrow_exception(e);
    }

private:
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::exception_ptr error_;
};

enum class Sum { None, Values, Squares };

// What one scan of a plane gives: extremes of the stored values and the sum
// of the values or of their squares (in double, one addition per pixel).
template <class T>
struct PlaneScan {
    Extremes<T> extremes;
    double sum = 0.0;
};

// Planes below this many pixels are scanned by the calling thread alone:
// waking the team (whose threads then spin a while) costs more there than
// the scan.
constexpr std::int64_t kMinParallelPixels = std::int64_t{1} << 16;

// Scans plane `plane` of the store: one parallel region over its lines,
// static schedule (each thread one contiguous run of lines, taken in
// ascending order); per-thread partials merged under BlockStatisticsLock.
// Throws what the block memory throws for a line that cannot be had.
//
// Every thread of the team takes the lock once on entry and once on exit, and
// the calling thread once before and once after the region: the hand-over of
// the shared state then also shows to race detectors, which do not see the
// OpenMP runtime's own barriers.
template <class T, bool kExtremes, Sum kSum>
PlaneScan<T> ScanPlane(CVmImage& vm, std::int64_t plane) {
    const std::int64_t width = vm.GetWidth();
    const std::int64_t height = vm.GetHeight();
    std::mutex& lock = BlockStatisticsLock();
    PlaneScan<T> total;
    RegionError error;
    { const std::lock_guard<std::mutex> publish(lock); }

#pragma omp parallel if (width * height >= kMinParallelPixels)
    {
        { const std::lock_guard<std::mutex> receive(lock); }
        PlaneScan<T> mine;
        {
            PinnedLines lines(vm, true);
#pragma omp for schedule(static) nowait
            for (std::int64_t y = 0; y < height; ++y) {
                if (error.Failed()) continue;
                try {
                    const T* p = reinterpret_cast<const T*>(lines.Line(y, plane));
                    double s = 0.0;
                    Extremes<T> e = mine.extremes;
                    if constexpr (kExtremes && kSum == Sum::None) {
                        // The same fold, vectorised where the processor allows.
                        FoldExtremes(p, width, e.lo, e.hi);
                    } else
                        for (std::int64_t x = 0; x < width; ++x) {
                            const T v = p[x];
                            if constexpr (kExtremes) e.Add(v);
                            if constexpr (kSum == Sum::Values) s += double(v);
                            if constexpr (kSum == Sum::Squares) s += double(v) * double(v);
                        }
                    mine.extremes = e;
                    mine.sum += s;
                } catch (...) {
                    error.Capture();
                }
            }
        }
        const std::lock_guard<std::mutex> guard(lock);
        total.extremes.Merge(mine.extremes);
        total.sum += mine.sum;
    }

    PlaneScan<T> result;
    {
        const std::lock_guard<std::mutex> collect(lock);
        result = total;
    }
    error.Rethrow();
    return result;
}

// The bin of a stored value: width (upper - lower) / bins; NaN and values
// below the range in bin 0, values at or above the upper bound in the last
// bin. `inverse` numbers the bins from the top (NaN stays in bin 0).
class BinRule {
public:
    BinRule(double lower, double upper, std::int64_t bins, bool inverse) noexcept
        : lower_(lower), width_((upper - lower) / double(bins)), last_(bins - 1), inverse_(inverse) {}

    std::int64_t operator()(double v) const noexcept {
        if (std::isnan(v)) return 0;
        const double s = (v - lower_) / width_;
        std::int64_t b = 0;
        if (s >= double(last_))
            b = last_;
        else if (s > 0.0)
            b = static_cast<std::int64_t>(s);  // truncation; NaN (0/0) stays 0
        return inverse_ ? last_ - b : b;
    }

private:
    double lower_;
    double width_;
    std::int64_t last_;
    bool inverse_;
};

// Adds c to a count, stopping at the largest int instead of wrapping.
inline void AddCount(int& count, std::int64_t c) noexcept {
    const std::int64_t s = std::int64_t{count} + c;
    count = static_cast<int>(std::min<std::int64_t>(s, std::numeric_limits<int>::max()));
}

// Counts plane `plane` line by line into `counts` (bins >= 1; the bounds in
// stored units). Serial.
template <class T>
void HistogramPlane(CVmImage& vm, std::int64_t plane, const BinRule& rule, std::vector<int>& counts) {
    const std::int64_t width = vm.GetWidth();
    const std::int64_t height = vm.GetHeight();
    std::vector<std::int64_t> own(counts.size(), 0);
    PinnedLines lines(vm, true);
    for (std::int64_t y = 0; y < height; ++y) {
        const T* p = reinterpret_cast<const T*>(lines.Line(y, plane));
        for (std::int64_t x = 0; x < width; ++x) ++own[static_cast<std::size_t>(rule(double(p[x])))];
    }
    for (std::size_t b = 0; b < counts.size(); ++b) AddCount(counts[b], own[b]);
}

// The fill value as an element of T, by the kernels' rule: integers take
// the value truncated toward zero and keep its low bits (300.7 gives 44 in
// uint8, -1 gives 65535 in uint16), float rounds to the nearest single,
// double is taken as it is.
template <class T>
T FillValue(double value) noexcept {
    const std::uint64_t bits = lumivex::kernels::cim::FillValueBits(KernelTypeFor<T>(), value);
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(bits);
    else
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// Sets every pixel of plane `plane` to v line by line. Serial.
template <class T>
void FillPlane(CVmImage& vm, std::int64_t plane, T v) {
    const std::int64_t width = vm.GetWidth();
    const std::int64_t height = vm.GetHeight();
    PinnedLines lines(vm, false);
    for (std::int64_t y = 0; y < height; ++y) {
        T* p = reinterpret_cast<T*>(lines.Line(y, plane));
        std::fill(p, p + width, v);
    }
}

}  // namespace lumivex::cim
