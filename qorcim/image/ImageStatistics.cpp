// Pixel statistics, histograms and fills of CImage, and the whole-plane
// routines that hand planes held in memory to the typed kernels.
#include "ImageStatistics.h"

#include "qorcim/TypedKernels.h"
#include "ImagePlaneScan.h"
#include "qorcim/LumivexException.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

using namespace lumivex::cim;

// ---- Typed kernels over one plane held in memory ----------------------------
// Each returns 0 after writing its results, else the kernel's error code with
// the results unwritten (the caller then measures the plane line by line).

namespace k = lumivex::kernels::cim;

// Wraps a typed pointer in the kernels' plane descriptor, which carries the element type as a
// run-time value. The kernels report in double, so extremes are cast back to T, and their return
// code is handed on for the caller to choose the fallback.
template <class T>
struct PlaneKernels {
    static k::ConstPlane In(const T* data, std::int64_t w, std::int64_t h) { return {data, KernelTypeFor<T>(), w, h}; }

    static int MinMax(const T* data, std::int64_t w, std::int64_t h, T& lo, T& hi) {
        double a = 0, b = 0;
        const int rc = k::PlaneMinMax(In(data, w, h), &a, &b);
        if (rc == 0) {
            // Exact: the values are T's own (or the floating identities).
            lo = static_cast<T>(a);
            hi = static_cast<T>(b);
        }
        return rc;
    }
    static int MinMaxAvr(const T* data, std::int64_t w, std::int64_t h, T& lo, T& hi, double& mean) {
        double a = 0, b = 0, m = 0;
        const int rc = k::PlaneMinMaxMean(In(data, w, h), &a, &b, &m);
        if (rc == 0) {
            lo = static_cast<T>(a);
            hi = static_cast<T>(b);
            mean = m;
        }
        return rc;
    }
    static int Average(const T* data, std::int64_t w, std::int64_t h, double& mean) {
        return k::PlaneAverage(In(data, w, h), &mean);
    }
    static int Deviation(const T* data, std::int64_t w, std::int64_t h, double about, double& deviation) {
        return k::PlaneDeviation(In(data, w, h), about, &deviation);
    }
    static int Histogram(const T* data, std::int64_t w, std::int64_t h, double lower, double upper, bool inverse,
                         std::vector<int>& counts) {
        // The kernel writes 32-bit counts straight into the vector's memory, so int must be that
        // very type.
        static_assert(std::is_same_v<int, std::int32_t>);
        return k::PlaneHistogram(In(data, w, h), lower, upper, static_cast<std::int32_t>(counts.size()), inverse,
                                 counts.data());
    }
    static int Fill(T* data, std::int64_t w, std::int64_t h, double value) {
        return k::FillPlane(k::MutablePlane{data, KernelTypeFor<T>(), w, h}, value);
    }
};

// ---- Whole planes -----------------------------------------------------------

bool UsesWholePlanes(const CImage& image) {
    // An image without a store also answers false, so CImage's methods send it to the Vm*
    // routines. For a histogram that means CVmMemoryAllocationError, where MemHistogramRaw alone
    // would return zeros.
    return image.GetVmImage() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

// Plane `plane` of the store, locked in memory for the life of the object
// (another thread's fetch could otherwise push it out under the kernel), or
// nothing when it does not lie in one block.
template <class T>
class WholePlane {
public:
    // The width and height are set even when the plane is cut across blocks; only data_ then stays
    // null, and the object tests false.
    WholePlane(CVmImage& vm, std::int64_t plane, bool readOnly) : pin_(&vm) {
        width_ = vm.GetWidth();
        height_ = vm.GetHeight();
        if (!PlaneInOneBlock(vm, plane)) return;
        // The handle is passed along so that the lock lasts as long as this object. The address
        // must not be used after the object is gone.
        data_ = reinterpret_cast<T*>(vm.GetImageAdr(0, 0, plane, readOnly, true, pin_));
    }
    explicit operator bool() const noexcept { return data_ != nullptr; }
    T* data() const noexcept { return data_; }
    std::int64_t width() const noexcept { return width_; }
    std::int64_t height() const noexcept { return height_; }

private:
    CVmImage::AutoReleaseHandle pin_;
    T* data_ = nullptr;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
};

template <class T>
Extremes<T> PlaneExtremes(CVmImage& vm, std::int64_t p) {
    {
        // The inner scope ends the lock on the whole plane before the line scan below starts
        // fetching lines for itself. The other plane helpers are built the same way.
        const WholePlane<T> plane(vm, p, true);
        Extremes<T> e;
        if (plane && PlaneKernels<T>::MinMax(plane.data(), plane.width(), plane.height(), e.lo, e.hi) == 0) return e;
    }
    return ScanPlane<T, true, Sum::None>(vm, p).extremes;
}

template <class T>
double PlaneMeanAndExtremes(CVmImage& vm, std::int64_t p, Extremes<T>& e) {
    {
        const WholePlane<T> plane(vm, p, true);
        // Collected in a local, so that the caller's extremes are replaced only by a complete
        // answer, from the kernel or from the scan.
        Extremes<T> found;
        double mean = 0.0;
        if (plane &&
            PlaneKernels<T>::MinMaxAvr(plane.data(), plane.width(), plane.height(), found.lo, found.hi, mean) == 0) {
            e = found;
            return mean;
        }
    }
    const PlaneScan<T> scan = ScanPlane<T, true, Sum::Values>(vm, p);
    e = scan.extremes;
    // The scan yields a plain sum, while the kernel above yields a finished mean; dividing by the
    // plane's pixel count makes the two agree.
    return scan.sum / double(vm.GetWidth() * vm.GetHeight());
}

template <class T>
double PlaneMean(CVmImage& vm, std::int64_t p) {
    {
        const WholePlane<T> plane(vm, p, true);
        double mean = 0.0;
        if (plane && PlaneKernels<T>::Average(plane.data(), plane.width(), plane.height(), mean) == 0) return mean;
    }
    return ScanPlane<T, false, Sum::Values>(vm, p).sum / double(vm.GetWidth() * vm.GetHeight());
}

template <class T>
double PlaneDeviation(CVmImage& vm, std::int64_t p, double mean) {
    {
        const WholePlane<T> plane(vm, p, true);
        double deviation = 0.0;
        if (plane && PlaneKernels<T>::Deviation(plane.data(), plane.width(), plane.height(), mean, deviation) == 0)
            return deviation;
    }
    const double squares = ScanPlane<T, false, Sum::Squares>(vm, p).sum / double(vm.GetWidth() * vm.GetHeight());
    // The root of the mean square less the squared mean: pixels 1 and 3 with mean 2 give 10 / 2 -
    // 4 = 1, so the deviation is 1.
    return std::sqrt(squares - mean * mean);
}

template <class T>
void PlaneHistogram(CVmImage& vm, std::int64_t p, double lower, double upper, bool inverse, std::vector<int>& counts) {
    // With no bins there is no table to hand to the kernel. MemHistogramRaw returns before this
    // point in that case.
    if (!counts.empty()) {
        const WholePlane<T> plane(vm, p, true);
        // The kernel fills a table of its own because counts already holds the earlier planes. If
        // it refuses the plane, that table is dropped and the line scan adds to untouched counts.
        std::vector<int> own(counts.size(), 0);
        if (plane &&
            PlaneKernels<T>::Histogram(plane.data(), plane.width(), plane.height(), lower, upper, inverse, own) == 0) {
            for (std::size_t b = 0; b < counts.size(); ++b) AddCount(counts[b], own[b]);
            return;
        }
    }
    HistogramPlane<T>(vm, p, BinRule(lower, upper, std::int64_t(counts.size()), inverse), counts);
}

template <class T>
void PlaneFill(CVmImage& vm, std::int64_t p, double value) {
    {
        // Opened for writing, unlike the measuring helpers, because the kernel stores into the
        // plane.
        const WholePlane<T> plane(vm, p, false);
        if (plane && PlaneKernels<T>::Fill(plane.data(), plane.width(), plane.height(), value) == 0) return;
    }
    // The kernel takes the double as it is; the line fill needs it converted to T first.
    FillPlane<T>(vm, p, FillValue<T>(value));
}

}  // namespace

// ---- Whole-plane routines -----------------------------------------------------

std::tuple<double, double> MemGetMinMaxRaw(const CImage& image, int plane) {
    using Result = std::tuple<double, double>;
    if (!UsesWholePlanes(image)) return Result{0.0, 0.0};
    CVmImage& vm = *image.GetVmImage();
    // The lambda is called with a value of the pixel's type, of which only the type is used. The
    // third argument is the answer for a pixel type that is not known.
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), Result{0.0, 0.0}, [&](auto tag) {
        using T = decltype(tag);
        // The selection is the half-open range from first to end, so one loop serves a single
        // plane and all planes alike.
        const Selection s = Select(vm, plane);
        Extremes<T> total;
        // Merging widens the range: planes spanning 3 to 7 and 5 to 9 give 3 to 9.
        for (std::int64_t p = s.first; p < s.end; ++p) total.Merge(PlaneExtremes<T>(vm, p));
        return total.Result();
    });
}

std::tuple<double, double, double> MemGetMinMaxAvrRaw(const CImage& image, int plane) {
    using Result = std::tuple<double, double, double>;
    if (!UsesWholePlanes(image)) return Result{0.0, 0.0, 0.0};
    CVmImage& vm = *image.GetVmImage();
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), Result{0.0, 0.0, 0.0}, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(vm, plane);
        Extremes<T> total;
        double average = 0.0;
        for (std::int64_t p = s.first; p < s.end; ++p) {
            Extremes<T> e;
            // The planes are equal in size, so the mean of their means is the mean of all pixels:
            // plane means 2 and 4 give 1 + 2 = 3. With no plane selected the loop body, and so the
            // division by the count, is not reached.
            average += PlaneMeanAndExtremes<T>(vm, p, e) / double(s.count());
            total.Merge(e);
        }
        const auto [lo, hi] = total.Result();
        return Result{lo, hi, average};
    });
}

double MemGetAverageRaw(const CImage& image, int plane) {
    if (!UsesWholePlanes(image)) return 0.0;
    CVmImage& vm = *image.GetVmImage();
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), 0.0, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(vm, plane);
        double average = 0.0;
        for (std::int64_t p = s.first; p < s.end; ++p) average += PlaneMean<T>(vm, p) / double(s.count());
        return average;
    });
}

double MemGetStdDevRaw(const CImage& image, int plane, double mean) {
    if (!UsesWholePlanes(image)) return 0.0;
    CVmImage& vm = *image.GetVmImage();
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), 0.0, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(vm, plane);
        double deviation = 0.0;
        // Averages the planes' deviations, all taken with the one mean passed in, and does not
        // pool their squares: deviations 1 and 3 give 2.
        for (std::int64_t p = s.first; p < s.end; ++p) deviation += PlaneDeviation<T>(vm, p, mean) / double(s.count());
        return deviation;
    });
}

std::vector<int> MemHistogramRaw(const CImage& image, int plane, double lower, double upper, int bins) {
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);  // negative: std::length_error
    // Tested after the table is made, so a negative bin count throws whether or not there is a
    // store.
    if (!UsesWholePlanes(image) || bins == 0) return counts;
    CVmImage& vm = *image.GetVmImage();
    // A negative BSCALE reverses the order of values: with BSCALE -1 and BZERO 0, stored 2 and 5
    // become -2 and -5. The binning works on stored values and has to be told.
    const bool inverse = image.GetBscale() < 0;
    // The counts are gathered through the captured reference; the 0 is there only because the
    // dispatcher returns a value.
    WithElementType(image.GetBitsPixel(), image.IsSigned(), 0, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(vm, plane);
        for (std::int64_t p = s.first; p < s.end; ++p) PlaneHistogram<T>(vm, p, lower, upper, inverse, counts);
        return 0;
    });
    return counts;
}

bool MemFill(CImage& image, int plane, double value) {
    if (!UsesWholePlanes(image)) return false;
    CVmImage& vm = *image.GetVmImage();
    return WithElementType(image.GetBitsPixel(), image.IsSigned(), false, [&](auto tag) {
        using T = decltype(tag);
        const Selection s = Select(vm, plane);
        for (std::int64_t p = s.first; p < s.end; ++p) {
            // The first plane that cannot be had ends the fill, and later planes are not tried.
            // Other exceptions leave the function.
            try {
                PlaneFill<T>(vm, p, value);
            } catch (const lumivex::CVmMemoryAllocationError&) {
                return false;
            }
        }
        return true;
    });
}

// ---- CImage ---------------------------------------------------------------------

std::tuple<double, double> CImage::GetMinMaxRaw(int plane) const {
    return UsesWholePlanes(*this) ? MemGetMinMaxRaw(*this, plane) : VmGetMinMaxRaw(*this, plane);
}

std::tuple<double, double> CImage::GetMinMax(int plane) const {
    const auto [lo, hi] = GetMinMaxRaw(plane);
    const double a = ApplyBaseScaleOffset(lo);
    const double b = ApplyBaseScaleOffset(hi);
    // A negative BSCALE swaps the ends: stored 1 and 5 with BSCALE -2 and BZERO 10 map to 8 and 0,
    // returned as 0 and 8.
    return {std::min(a, b), std::max(a, b)};
}

std::tuple<double, double, double> CImage::GetMinMaxAvrRaw(int plane) const {
    return UsesWholePlanes(*this) ? MemGetMinMaxAvrRaw(*this, plane) : VmGetMinMaxAvrRaw(*this, plane);
}

std::tuple<double, double, double> CImage::GetMinMaxAvr(int plane) const {
    const auto [lo, hi, average] = GetMinMaxAvrRaw(plane);
    const double a = ApplyBaseScaleOffset(lo);
    const double b = ApplyBaseScaleOffset(hi);
    // The average needs no such ordering, since a linear mapping takes the mean of the stored
    // values to the mean of the physical ones.
    return {std::min(a, b), std::max(a, b), ApplyBaseScaleOffset(average)};
}

std::tuple<double, double, double> CImage::GetMinMaxMode(int plane, int coarseBins, int fineBins) const {
    // The mode has no whole-plane version, so the policy is not asked. The results are physical
    // already, as the routine applies BSCALE and BZERO itself, and must not be mapped again.
    return VmGetMinMaxMode(*this, plane, coarseBins, fineBins);
}

double CImage::GetAverageRaw(int plane) const {
    return UsesWholePlanes(*this) ? MemGetAverageRaw(*this, plane) : VmGetAverageRaw(*this, plane);
}

double CImage::GetAverage(int plane) const { return ApplyBaseScaleOffset(GetAverageRaw(plane)); }

// Reads the pixels twice, first for the mean and then for the squares; a caller that has the
// stored mean saves a pass with the other overload.
double CImage::GetStdDevRaw(int plane) const { return GetStdDevRaw(plane, GetAverageRaw(plane)); }

double CImage::GetStdDevRaw(int plane, double mean) const {
    return UsesWholePlanes(*this) ? MemGetStdDevRaw(*this, plane, mean) : VmGetStdDevRaw(*this, plane, mean);
}

double CImage::GetStdDev(int plane) const { return GetStdDev(plane, GetAverage(plane)); }

double CImage::GetStdDev(int plane, double mean) const {
    // The mean arrives as a physical value and is mapped back, because the raw routine works on
    // stored ones. BZERO shifts all pixels alike and drops out of a spread, leaving the size of
    // BSCALE: a stored deviation of 3 with BSCALE -2 gives 6.
    return GetStdDevRaw(plane, UnapplyBaseScaleOffset(mean)) * std::fabs(m_fBscale);
}

std::vector<int> CImage::Histogram(int plane, int bins) const {
    // These are physical bounds, as the overload called next expects; it turns them back into
    // stored ones.
    const auto [lo, hi] = GetMinMax(plane);
    return Histogram(plane, lo, hi, bins);
}

std::vector<int> CImage::Histogram(int plane, double lower, double upper, int bins) const {
    // Both paths bin stored values, so the physical bounds become stored ones.
    const double a = UnapplyBaseScaleOffset(lower);
    const double b = UnapplyBaseScaleOffset(upper);
    // Ordered again after the mapping: with BSCALE -2 and BZERO 10, physical bounds 0 and 8 become
    // 5 and 1, passed on as 1 and 5.
    return HistogramRaw(plane, std::min(a, b), std::max(a, b), bins);
}

std::vector<int> CImage::HistogramRaw(int plane, int bins) const {
    // Takes the stored extremes, which go to the binning without any mapping.
    const auto [lo, hi] = GetMinMaxRaw(plane);
    return HistogramRaw(plane, lo, hi, bins);
}

std::vector<int> CImage::HistogramRaw(int plane, double lower, double upper, int bins) const {
    return UsesWholePlanes(*this) ? MemHistogramRaw(*this, plane, lower, upper, bins)
                                  : VmHistogramRaw(*this, plane, lower, upper, bins);
}

bool CImage::Fill(int plane, double value) {
    // MemFill already turns a failed allocation into false, but VmFill lets the exception out;
    // catching it here gives callers one answer under every policy.
    try {
        return UsesWholePlanes(*this) ? MemFill(*this, plane, value) : VmFill(*this, plane, value);
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return false;
    }
}
