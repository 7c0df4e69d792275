// Typed conversion routines: one generic converter over every pair of source
// and destination element type, run on whole blocks (typed kernels) or line
// by line (plain loops with the kernels' formulas), and the mappings that
// choose its constants and the BSCALE, BZERO and levels of the result.
#include "ImageConvertRoutines.h"

#include "qorcim/TypedKernels.h"
#include "ImagePlaneScan.h"
#include "qorcim/LumivexException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumivex::cim {

namespace {

namespace tk = ::lumivex::kernels::cim;

// --- Element kinds ---

enum class Kind { UInt8, Int16, UInt16, Int32, UInt32, Float, Double };

std::optional<Kind> StoredKind(ImageDataType type, bool isSigned) {
    switch (type) {
        case DataTypeInt8: return Kind::UInt8;
        case DataTypeInt16: return isSigned ? Kind::Int16 : Kind::UInt16;
        case DataTypeInt32: return isSigned ? Kind::Int32 : Kind::UInt32;
        case DataTypeReal32: return Kind::Float;
        case DataTypeReal64: return Kind::Double;
        default: return std::nullopt;
    }
}

// Calls f(T{}) with T the element type of the kind.
template <class F>
void WithKind(Kind kind, F&& f) {
    switch (kind) {
        case Kind::UInt8: f(std::uint8_t{}); break;
        case Kind::Int16: f(std::int16_t{}); break;
        case Kind::UInt16: f(std::uint16_t{}); break;
        case Kind::Int32: f(std::int32_t{}); break;
        case Kind::UInt32: f(std::uint32_t{}); break;
        case Kind::Float: f(float{}); break;
        case Kind::Double: f(double{}); break;
    }
}

// An integer destination: the type and signed flag its image gets, and its
// range.
struct IntDestination {
    Kind kind;
    ImageDataType type;
    bool isSigned;
    double lo;
    double hi;
};

std::optional<IntDestination> IntDestinationOf(ImageDataType type, bool bSigned) {
    switch (type) {
        case DataTypeInt8: return IntDestination{Kind::UInt8, DataTypeInt8, false, 0.0, 255.0};
        case DataTypeInt16:
            return bSigned ? IntDestination{Kind::Int16, DataTypeInt16, true, -32768.0, 32767.0}
                           : IntDestination{Kind::UInt16, DataTypeInt16, false, 0.0, 65535.0};
        case DataTypeInt32:
            return bSigned ? IntDestination{Kind::Int32, DataTypeInt32, true, -2147483648.0, 2147483647.0}
                           : IntDestination{Kind::UInt32, DataTypeInt32, false, 0.0, 4294967295.0};
        default: return std::nullopt;
    }
}

// --- Per-sample formulas (the kernels' formulas, operation for operation) ---

enum class Mapping {
    Shift,   // (s x bscale + bzero) + shift, clamped
    Round,   // (s x bscale + bzero) + shift rounded to the nearest whole number, clamped
    Window,  // (s x bscale + bzero - minimum) / (maximum - minimum) limited to [0, 1], onto the range
    Gamma,   // the same position, negative as 0, to the power gamma, onto the range, clamped
    Cast,    // the stored value converted
    Scale,   // s x bscale + bzero as double
};

// The constants of one plane.
struct PlaneMap {
    double bscale = 1.0;
    double bzero = 0.0;
    double shift = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double gamma = 1.0;
};

struct Job {
    Mapping mapping;
    std::vector<PlaneMap> planes;  // one per plane
    bool perPlane;                 // the planes' constants differ: convert plane by plane
};

template <class D>
constexpr double kLo = double(std::numeric_limits<D>::lowest());
template <class D>
constexpr double kHi = double(std::numeric_limits<D>::max());

// Clamped to D's range and truncated toward zero; NaN gives the highest
// value, as in the shift-and-clamp kernels.
template <class D>
D ClampToInteger(double v) noexcept {
    if (!(v <= kHi<D>)) return std::numeric_limits<D>::max();
    if (v < kLo<D>) return std::numeric_limits<D>::lowest();
    return static_cast<D>(v);
}

// The stored value in D. A double beyond float's range becomes an infinity,
// as the cast kernel gives it (the plain conversion is undefined there).
template <class D, class S>
D CastSample(S v) noexcept {
    if constexpr (std::is_same_v<S, double> && std::is_same_v<D, float>) {
        constexpr double kOverflow = 3.4028235677973366e38;  // FLT_MAX + half its last step
        if (v >= kOverflow) return std::numeric_limits<float>::infinity();
        if (v <= -kOverflow) return -std::numeric_limits<float>::infinity();
    }
    return static_cast<D>(v);
}

template <class S, class D>
void ConvertRun(const S* in, D* out, std::int64_t n, Mapping mapping, const PlaneMap& m) {
    const double divisor = m.maximum - m.minimum;
    switch (mapping) {
        case Mapping::Shift:
            if constexpr (std::is_integral_v<D>) {
                for (std::int64_t i = 0; i < n; ++i)
                    out[i] = ClampToInteger<D>((double(in[i]) * m.bscale + m.bzero) + m.shift);
            }
            break;
        case Mapping::Round:
            if constexpr (std::is_integral_v<D>) {
                for (std::int64_t i = 0; i < n; ++i)
                    out[i] = ClampToInteger<D>(std::nearbyint((double(in[i]) * m.bscale + m.bzero) + m.shift));
            }
            break;
        case Mapping::Window:
            if constexpr (std::is_integral_v<D>) {
                for (std::int64_t i = 0; i < n; ++i) {
                    double t = (double(in[i]) * m.bscale + m.bzero - m.minimum) / divisor;
                    if (!(t <= 1.0)) t = 1.0;  // a NaN position counts as the top
                    if (t < 0.0) t = 0.0;
                    out[i] = static_cast<D>(t * (kHi<D> - kLo<D>)+kLo<D>);
                }
            }
            break;
        case Mapping::Gamma:
            if constexpr (std::is_integral_v<D>) {
                for (std::int64_t i = 0; i < n; ++i) {
                    double r = (double(in[i]) * m.bscale + m.bzero - m.minimum) / divisor;
                    if (r < 0.0) r = 0.0;
                    out[i] = ClampToInteger<D>(std::pow(r, m.gamma) * (kHi<D> - kLo<D>)+kLo<D>);
                }
            }
            break;
        case Mapping::Cast:
            for (std::int64_t i = 0; i < n; ++i) out[i] = CastSample<D>(in[i]);
            break;
        case Mapping::Scale:
            if constexpr (std::is_same_v<D, double>) {
                for (std::int64_t i = 0; i < n; ++i) out[i] = double(in[i]) * m.bscale + m.bzero;
            }
            break;
    }
}

// `lines` whole lines of `width` samples by the kernel of the mapping; a
// call the kernel refuses (it may have written some bands) is done again by
// the plain loop, which writes every sample.
template <class S, class D>
void ConvertLinesByKernel(const S* in, D* out, std::int64_t width, std::int64_t lines, Mapping mapping,
                          const PlaneMap& m) {
    const tk::ConstPlane source{in, KernelTypeFor<S>(), width, lines};
    const tk::MutablePlane destination{out, KernelTypeFor<D>(), width, lines};
    int rc = -1;
    switch (mapping) {
        case Mapping::Shift: rc = tk::ShiftClamp(source, destination, m.bscale, m.bzero, m.shift); break;
        case Mapping::Window:
            rc = tk::NormalizeMapping(source, destination, m.bscale, m.bzero, m.minimum, m.maximum);
            break;
        case Mapping::Cast:
            if constexpr (!std::is_same_v<S, D>) rc = tk::StaticCast(source, destination);
            break;
        case Mapping::Round:
        case Mapping::Gamma:
        case Mapping::Scale: break;  // no kernel
    }
    if (rc != 0) ConvertRun(in, out, width * lines, mapping, m);
}

// --- The two ways ---

int StepIndex(std::int64_t i) { return static_cast<int>(std::min<std::int64_t>(i, INT_MAX)); }

// Whole blocks of `src` into the same blocks of `dst`. False, with nothing
// written, when the two block layouts differ. Throws
// lumivex::CVmMemoryAllocationError when a block cannot be had.
template <class S, class D>
bool ConvertBlocks(const CImage& src, CImage& dst, const Job& job, const ProgressPtr& progress) {
    CVmImage& in = *src.GetVmImage();
    CVmImage& out = *dst.GetVmImage();
    if (in.GetBlockCount() != out.GetBlockCount() || in.GetLinesPerBlock() != out.GetLinesPerBlock() ||
        in.GetWidth() != out.GetWidth() || in.GetHeight() != out.GetHeight() || in.GetPlanes() != out.GetPlanes())
        return false;
    const std::int64_t width = in.GetWidth();
    const std::int64_t height = in.GetHeight();
    const std::int64_t planes = in.GetPlanes();
    const std::int64_t blocks = in.GetBlockCount();
    const std::int64_t linesPerBlock = in.GetLinesPerBlock();

    // One block of several planes with constants of their own reports per
    // plane, anything else per block.
    const bool planeSteps = job.perPlane && blocks == 1 && planes > 1;
    ScopedProgress scope(progress, StepIndex(planeSteps ? planes : blocks));
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int64_t first = b * linesPerBlock;
        const std::int64_t count = in.GetBlockLineCount(b);
        // Both blocks stay locked while the kernel runs: fetching the second
        // could otherwise push the first out.
        CVmImage::AutoReleaseHandle pinIn(&in);
        CVmImage::AutoReleaseHandle pinOut(&out);
        const auto* inBlock =
            reinterpret_cast<const S*>(in.GetImageAdr(0, first % height, first / height, true, true, pinIn));
        auto* outBlock = reinterpret_cast<D*>(out.GetImageAdr(0, first % height, first / height, false, true, pinOut));
        if (!planeSteps) scope.step(StepIndex(b));
        if (!job.perPlane) {
            ConvertLinesByKernel(inBlock, outBlock, width, count, job.mapping, job.planes.front());
            continue;
        }
        for (std::int64_t line = first; line < first + count;) {
            const std::int64_t plane = line / height;
            const std::int64_t end = std::min(first + count, (plane + 1) * height);
            if (planeSteps) scope.step(StepIndex(plane));
            const std::int64_t offset = (line - first) * width;
            ConvertLinesByKernel(inBlock + offset, outBlock + offset, width, end - line, job.mapping,
                                 job.planes[static_cast<std::size_t>(plane)]);
            line = end;
        }
    }
    return true;
}

// Every line of every plane, fetched one at a time. Throws
// lumivex::CVmMemoryAllocationError when a line cannot be had.
template <class S, class D>
void ConvertLines(const CImage& src, CImage& dst, const Job& job, const ProgressPtr& progress) {
    CVmImage& in = *src.GetVmImage();
    CVmImage& out = *dst.GetVmImage();
    const std::int64_t width = in.GetWidth();
    const std::int64_t height = in.GetHeight();
    const std::int64_t planes = in.GetPlanes();
    ImageRowsScopedProgress rows(progress, planes, height);
    for (std::int64_t p = 0; p < planes; ++p) {
        const PlaneMap& m = job.planes[static_cast<std::size_t>(job.perPlane ? p : 0)];
        for (std::int64_t y = 0; y < height; ++y) {
            rows.step(p, y);
            // The source line stays locked while the destination line is
            // fetched, which may push other blocks out.
            CVmImage::AutoReleaseHandle pinIn(&in);
            CVmImage::AutoReleaseHandle pinOut(&out);
            const auto* a = reinterpret_cast<const S*>(in.GetImageAdr(0, y, p, true, true, pinIn));
            auto* b = reinterpret_cast<D*>(out.GetImageAdr(0, y, p, false, true, pinOut));
            ConvertRun(a, b, width, job.mapping, m);
        }
    }
}

enum class Way { Blocks, Lines };

// The new image of `destination` type converted from `src`, or null.
std::unique_ptr<CImage> Convert(const CImage& src, Kind destination, ImageDataType destinationType,
                                std::optional<bool> destinationSigned, const Job& job, Way way,
                                const ProgressPtr& progress) {
    const std::optional<Kind> source = StoredKind(src.GetBitsPixel(), src.IsSigned());
    if (!source || !src.GetVmImage()) return nullptr;
    // The new image is made from the description: a store of another shape
    // (a description changed without new pixels) cannot be read as its source.
    const CVmImage& store = *src.GetVmImage();
    if (store.GetWidth() != src.GetWidth() || store.GetHeight() != src.GetHeight() ||
        store.GetPlanes() != src.GetPlanes() || store.GetBytesPixel() != src.GetBytesPixel())
        return nullptr;
    if (way == Way::Blocks && src.GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize) return nullptr;
    if (job.planes.size() < static_cast<std::size_t>(std::max(src.GetPlanes(), 1))) return nullptr;

    std::unique_ptr<CImage> dst = src.CloneWithoutImage(destinationType, way == Way::Blocks ? nullptr : progress);
    if (!dst) return nullptr;
    if (destinationSigned) dst->SetSigned(*destinationSigned);
    try {
        WithKind(*source, [&](auto s) {
            WithKind(destination, [&](auto d) {
                using S = decltype(s);
                using D = decltype(d);
                if (way == Way::Blocks && ConvertBlocks<S, D>(src, *dst, job, progress)) return;
                ConvertLines<S, D>(src, *dst, job, progress);
            });
        });
    } catch (const CVmMemoryAllocationError&) {
        return nullptr;
    }
    return dst;
}

// --- Statistics and scale of the results ---

struct StoredRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// The smallest plane minimum and largest plane maximum in stored values.
// Data without any comparable value (all NaN) count as 0 to 0.
StoredRange MeasureStored(const CImage& src) {
    StoredRange r;
    double mn = std::numeric_limits<double>::infinity();
    double mx = -std::numeric_limits<double>::infinity();
    const int planes = std::max(src.GetPlanes(), 1);
    for (int p = 0; p < planes; ++p) {
        double a = 0.0, b = 0.0;
        std::tie(a, b) = src.GetMinMaxRaw(p);
        if (a < mn) mn = a;
        if (b > mx) mx = b;
    }
    if (!(mn <= mx)) mn = mx = 0.0;
    r.minimum = mn;
    r.maximum = mx;
    return r;
}

// The correctly rounded sum of doubles, whatever their order (the partial
// sums of Shewchuk's method, rounded as Python's math.fsum rounds them).
// NaN, or infinities of both signs, give NaN; infinities of one sign that
// infinity; a partial sum beyond the double range an infinity too.
class ExactSum {
public:
    void Add(double x) {
        if (!std::isfinite(x)) {
            if (std::isinf(x)) infinities_ += x;
            special_ += x;
            return;
        }
        std::size_t n = 0;
        for (double y : partials_) {
            if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
            const double hi = x + y;
            const double lo = y - (hi - x);
            if (lo != 0.0) partials_[n++] = lo;
            x = hi;
        }
        partials_.resize(n);
        if (x == 0.0) return;
        if (!std::isfinite(x)) {
            overflow_ = x;
            return;
        }
        partials_.push_back(x);
    }

    double Result() const {
        if (special_ != 0.0)  // also true for NaN
            return std::isnan(infinities_) ? std::numeric_limits<double>::quiet_NaN() : special_;
        if (overflow_ != 0.0) return overflow_;
        std::size_t n = partials_.size();
        if (n == 0) return 0.0;
        double hi = partials_[--n];
        double lo = 0.0;
        while (n > 0) {
            const double x = hi;
            const double y = partials_[--n];
            hi = x + y;
            lo = y - (hi - x);
            if (lo != 0.0) break;
        }
        // Ties to even across the partials below the first inexact step.
        if (n > 0 && ((lo < 0.0 && partials_[n - 1] < 0.0) || (lo > 0.0 && partials_[n - 1] > 0.0))) {
            const double y = lo * 2.0;
            const double x = hi + y;
            if (y == x - hi) hi = x;
        }
        return hi;
    }

private:
    std::vector<double> partials_;
    double special_ = 0.0;
    double infinities_ = 0.0;
    double overflow_ = 0.0;
};

// Plane 0's mean for the raw shift: the exact sum of its stored values,
// rounded once, divided by the pixel count. Being exact it does not depend
// on the order of the additions, so the whole-plane and the line-by-line
// ways move the data by the same amount to the last bit (the statistics'
// own means are summed in different orders). Read line by line.
double ShiftMean(const CImage& src) {
    CVmImage& vm = *src.GetVmImage();
    const std::int64_t width = vm.GetWidth();
    const std::int64_t height = vm.GetHeight();
    const std::int64_t pixels = width * height;
    double mean = 0.0;
    WithKind(*StoredKind(src.GetBitsPixel(), src.IsSigned()), [&](auto tag) {
        using T = decltype(tag);
        PinnedLines lines(vm, true);
        double sum = 0.0;
        if constexpr (std::is_integral_v<T>) {
            __extension__ __int128 total = 0;
            for (std::int64_t y = 0; y < height; ++y) {
                const T* p = reinterpret_cast<const T*>(lines.Line(y, 0));
                std::int64_t line = 0;  // below 2^31 samples of at most 32 bits: no overflow
                for (std::int64_t x = 0; x < width; ++x) line += std::int64_t(p[x]);
                total += line;
            }
            sum = static_cast<double>(total);  // rounded to nearest
        } else {
            ExactSum total;
            for (std::int64_t y = 0; y < height; ++y) {
                const T* p = reinterpret_cast<const T*>(lines.Line(y, 0));
                for (std::int64_t x = 0; x < width; ++x) total.Add(double(p[x]));
            }
            sum = total.Result();
        }
        mean = pixels > 0 ? sum / double(pixels) : 0.0;
    });
    return mean;
}

// BSCALE and BZERO under which the stored `lo` stands for the physical `low`
// and `hi` for `high`. A range of zero, or one that is not finite, gives
// BSCALE 1 with `lo` standing for `low` (BZERO 0 when even that is not
// finite): a BSCALE of 0 would make the data unrecoverable.
std::pair<double, double> RangeScale(double low, double high, double lo, double hi) {
    const double bscale = (high - low) / (hi - lo);
    if (bscale != 0.0 && std::isfinite(bscale)) return {bscale, low - bscale * lo};
    const double bzero = low - lo;
    return {1.0, std::isfinite(bzero) ? bzero : 0.0};
}

std::vector<PlaneMap> SamePlanes(const CImage& src, const PlaneMap& m) {
    return std::vector<PlaneMap>(static_cast<std::size_t>(std::max(src.GetPlanes(), 1)), m);
}

// --- The integer mappings ---

// Visits every finite value of the image, plane after plane, in the unit
// of its raw mapping: the stored values, or the physical ones.
template <class Visit>
void ScanValues(const CImage& src, bool physical, Visit visit) {
    CVmImage& vm = *src.GetVmImage();
    const std::int64_t width = vm.GetWidth();
    const std::int64_t height = vm.GetHeight();
    const std::int64_t planes = std::max<std::int64_t>(src.GetPlanes(), 1);
    const double bscale = physical ? src.GetBscale() : 1.0;
    const double bzero = physical ? src.GetBzero() : 0.0;
    WithKind(*StoredKind(src.GetBitsPixel(), src.IsSigned()), [&](auto tag) {
        using T = decltype(tag);
        PinnedLines lines(vm, true);
        for (std::int64_t p = 0; p < planes; ++p)
            for (std::int64_t y = 0; y < height; ++y) {
                const T* line = reinterpret_cast<const T*>(lines.Line(y, p));
                for (std::int64_t x = 0; x < width; ++x) {
                    const double u = double(line[x]) * bscale + bzero;
                    if (std::isfinite(u)) visit(u);
                }
            }
    });
}

// The values of an image that does not fit, in the unit its raw mapping
// takes (the stored values, or the physical ones in whole units): how many
// the window of each whole shift holds, so that a clip moves no more of
// them than it must. A value u comes back within its fraction under the
// shift lo - t when t - 1 < u < t + (hi - lo) + 1, that is for the whole t
// from floor(u) - (hi - lo) to ceil(u). Counted by the distinct floors and
// ceilings: on a unit grid where the values span less than kDenseSpan
// units (every frame of 16-bit counts, a ratio beside a few values in the
// hundreds of thousands), else from the values sorted. NaN has no value to
// keep and an infinity none a window holds, so neither is counted.
class HeldCounts {
public:
    struct Key {
        double key = 0.0;
        std::uint64_t count = 0;
    };

    HeldCounts(const CImage& src, bool physical) {
        // The span first, so that a grid is only made where it is small.
        double mn = std::numeric_limits<double>::infinity(), mx = -mn;
        ScanValues(src, physical, [&](double u) {
            mn = std::min(mn, u);
            mx = std::max(mx, u);
        });
        if (!(mn <= mx)) return;
        const double base = std::floor(mn);
        if (std::ceil(mx) - base < double(kDenseSpan)) {
            const auto span = static_cast<std::size_t>(std::ceil(mx) - base) + 1;
            std::vector<std::uint32_t> floors(span, 0), ceils(span, 0);
            ScanValues(src, physical, [&](double u) {
                ++floors[static_cast<std::size_t>(std::floor(u) - base)];
                ++ceils[static_cast<std::size_t>(std::ceil(u) - base)];
            });
            for (std::size_t i = 0; i < span; ++i) {
                if (floors[i]) floors_.push_back({base + double(i), floors[i]});
                if (ceils[i]) ceils_.push_back({base + double(i), ceils[i]});
            }
            return;
        }
        std::vector<double> values;
        ScanValues(src, physical, [&](double u) { values.push_back(u); });
        std::sort(values.begin(), values.end());
        // Floors and ceilings keep the values' order.
        for (const double u : values) {
            Push(floors_, std::floor(u));
            Push(ceils_, std::ceil(u));
        }
    }

    // The distinct floors of the values, ascending, with their counts.
    const std::vector<Key>& Floors() const noexcept { return floors_; }
    // The distinct ceilings of the values, ascending, with their counts.
    const std::vector<Key>& Ceilings() const noexcept { return ceils_; }

private:
    static constexpr std::int64_t kDenseSpan = std::int64_t(1) << 22;

    static void Push(std::vector<Key>& keys, double key) {
        if (!keys.empty() && keys.back().key == key)
            ++keys.back().count;
        else
            keys.push_back({key, 1});
    }

    std::vector<Key> floors_, ceils_;
};

// The shift for an image the range [lo, hi] cannot hold whole: of the
// windows a whole shift gives, one that holds the most values (so a clip
// moves only the values no window of the type could keep beside the rest,
// and a frame of counts whose few brightest pixels lie beyond 16 bits
// keeps every star below 65535 as it was). Where the window on plane 0's
// mean (`onMean`) holds as many, it is taken as before; else, of the
// windows that hold the most, the one whose start lies nearest 0, the
// window a type of counts holds unshifted in its unsigned form (0 ...
// 65535 for 16 bits wherever that holds as many as any, whichever sign the
// destination stores).
double FullestShift(const CImage& src, bool physical, double lo, double hi, double onMean) {
    const HeldCounts counts(src, physical);
    const std::vector<HeldCounts::Key>& floors = counts.Floors();
    const std::vector<HeldCounts::Key>& ceils = counts.Ceilings();
    if (floors.empty()) return onMean;
    const double width = hi - lo;
    // The count of a window rises only where its top reaches a floor, so the
    // fullest ones start at t = floor - width for some floor, and hold as
    // many until t passes the next ceiling at or above it.
    std::uint64_t best = 0;
    double bestT = 0.0, bestMove = std::numeric_limits<double>::infinity();
    std::uint64_t floorsBelow = 0, ceilsBefore = 0;
    std::size_t c = 0;
    for (const HeldCounts::Key& f : floors) {
        floorsBelow += f.count;
        const double t = f.key - width;
        while (c < ceils.size() && ceils[c].key < t) ceilsBefore += ceils[c++].count;
        const std::uint64_t held = floorsBelow - ceilsBefore;
        // The value of this floor has a ceiling at or above t.
        const double end = c < ceils.size() ? ceils[c].key : t;
        const double nearest = std::clamp(0.0, t, std::max(t, end));
        const double move = std::fabs(nearest);
        if (held > best || (held == best && move < bestMove)) {
            best = held;
            bestT = nearest;
            bestMove = move;
        }
    }
    // The window on the mean, whose shift may hold a fraction, counted
    // value by value.
    std::uint64_t onMeanHeld = 0;
    ScanValues(src, physical, [&](double u) {
        const double v = u + onMean;
        if (v > lo - 1.0 && v < hi + 1.0) ++onMeanHeld;
    });
    if (onMeanHeld >= best) return onMean;
    return lo - bestT;
}

// How the raw conversion brings the values into the destination's range
// [lo, hi].
//
// In the image's own steps where its stored values span no more than the
// range: they move by one shift and BSCALE stays, so that each value comes
// back as it was. An image whose steps are finer than one unit and whose
// stored values span more than the range (a 16-bit frame spread over the
// 32-bit range, say) would keep only a sliver of its values in its own
// steps: it goes in whole units of its physical values instead, each rounded
// to the nearest (a step of 1e-5 leaves whole values a hair below
// themselves), moved by a whole shift, so that every value the range holds
// in units comes back within half a unit. An image of steps of one unit or
// more, or without a scale, always goes in its own steps.
//
// In either unit the shift is 0 when the values lie in the range, moves
// their minimum onto lo when they fit its width, and else is the whole
// shift whose window holds the most values (FullestShift; the rest is
// clamped): the window on plane 0's mean where that holds as many (a mean
// of NaN or infinity, from undefined or infinite pixels, moving nothing),
// else the fullest window whose start lies nearest 0. A value lies in the
// range when its whole part does: the mapping drops the fraction (the own
// steps cut it, the whole units round, and a value rounded past an end is
// clamped onto it), so 255.9 goes to 8 bits as 255, not with the image
// moved.
//
// The shift that brings them into the width is whole, so that whole values
// stay whole and every other value comes back within its fraction: a
// minimum of -0.5 would otherwise move an image of whole numbers by half a
// unit. The fit is judged on what that whole shift leaves: in the own
// steps the smallest whole shift that takes the minimum to less than a
// unit below lo (onto it for a whole minimum), which leaves the most room
// above, so -0.5 ... 65535.5 goes to 16 bits moved by 32768, every value
// within its fraction.
struct RawPlan {
    bool physical = false;  // whole units of the physical values: BSCALE 1
    bool fits = true;       // every value within the range after the shift
    double shift = 0.0;     // added to the stored values, or the physical ones
};

RawPlan PlanRaw(const CImage& src, double lo, double hi, bool withShift) {
    const StoredRange r = MeasureStored(src);
    const double bscale = src.GetBscale();
    const double bzero = src.GetBzero();
    RawPlan plan;
    double mn = r.minimum, mx = r.maximum;
    if (!(mx - mn <= hi - lo) && std::fabs(bscale) < 1.0) {
        plan.physical = true;
        const double a = mn * bscale + bzero;
        const double b = mx * bscale + bzero;
        mn = std::min(a, b);
        mx = std::max(a, b);
    }
    // Less than a unit beyond either end is a fraction the mapping drops.
    // For whole numbers these are the plain tests of the range and width.
    if (mn > lo - 1.0 && mx < hi + 1.0) return plan;
    // In whole units the minimum, rounded, lands on lo; in the own steps
    // less than a unit below it, where the clamp puts it onto lo.
    const double base = plan.physical ? std::nearbyint(mn) : std::ceil(mn);
    plan.fits = mx - base < hi - lo + 1.0;
    if (!withShift) return plan;
    if (plan.fits) {
        plan.shift = lo - base;
        if (!std::isfinite(plan.shift)) plan.shift = 0.0;
        return plan;
    }
    const double mean = ShiftMean(src);
    double onMean = plan.physical ? -std::nearbyint(mean * bscale + bzero) : -mean;
    if (!std::isfinite(onMean)) onMean = 0.0;
    plan.shift = FullestShift(src, plan.physical, lo, hi, onMean);
    return plan;
}

std::unique_ptr<CImage> ToIntRaw(const CImage& src, ImageDataType type, bool bSigned, Way way,
                                 const ProgressPtr& progress) {
    const std::optional<IntDestination> d = IntDestinationOf(type, bSigned);
    if (!d || !StoredKind(src.GetBitsPixel(), src.IsSigned()) || !src.GetVmImage()) return nullptr;
    const RawPlan plan = PlanRaw(src, d->lo, d->hi, true);
    PlaneMap m;
    m.shift = plan.shift;
    if (plan.physical) {
        m.bscale = src.GetBscale();
        m.bzero = src.GetBzero();
    }
    std::unique_ptr<CImage> out =
        Convert(src, d->kind, d->type, d->isSigned,
                Job{plan.physical ? Mapping::Round : Mapping::Shift, SamePlanes(src, m), false}, way, progress);
    if (!out) return nullptr;
    if (plan.physical) {
        out->SetBscale(1.0);
        out->SetBzero(0.0 - plan.shift);
    } else {
        // On the stored values: BSCALE stays, BZERO absorbs the shift.
        out->SetBzero(src.GetBzero() - plan.shift * src.GetBscale());
    }
    return out;
}

// BSCALE and BZERO under which lo and hi stand for the ends of the window
// every plane shares, or nothing: planes with windows of their own, a
// window of no width (its values all map onto one end) or not finite, or
// one too narrow or too wide for a scale.
std::optional<std::pair<double, double>> WindowScale(const CImage& src, std::size_t planes, double lo, double hi) {
    const double low = src.GetLevelMin()[0];
    const double high = src.GetLevelMax()[0];
    for (std::size_t p = 1; p < planes; ++p)
        if (!(src.GetLevelMin()[p] == low && src.GetLevelMax()[p] == high)) return std::nullopt;
    if (!std::isfinite(low) || !std::isfinite(high) || low == high) return std::nullopt;
    const double bscale = (high - low) / (hi - lo);
    if (bscale == 0.0 || !std::isfinite(bscale)) return std::nullopt;
    return RangeScale(low, high, lo, hi);
}

// Cooked (gamma false) and cooked with gamma.
std::unique_ptr<CImage> ToIntCooked(const CImage& src, ImageDataType type, bool bSigned, bool gamma, Way way,
                                    const ProgressPtr& progress) {
    const std::optional<IntDestination> d = IntDestinationOf(type, bSigned);
    if (!d || !StoredKind(src.GetBitsPixel(), src.IsSigned()) || !src.GetVmImage()) return nullptr;
    const auto planes = static_cast<std::size_t>(std::max(src.GetPlanes(), 1));
    // Every plane needs its window; an image without levels has none.
    if (src.GetLevelMin().size() < planes || src.GetLevelMax().size() < planes) return nullptr;

    const StoredRange r = MeasureStored(src);
    std::vector<PlaneMap> maps(planes);
    for (std::size_t p = 0; p < planes; ++p) {
        // The windows are physical values.
        maps[p].bscale = src.GetBscale();
        maps[p].bzero = src.GetBzero();
        maps[p].minimum = src.GetLevelMin()[p];
        maps[p].maximum = src.GetLevelMax()[p];
        maps[p].gamma = p < src.GetLevelGamma().size() ? src.GetLevelGamma()[p] : 1.0;
    }
    std::unique_ptr<CImage> out = Convert(src, d->kind, d->type, d->isSigned,
                                          Job{gamma ? Mapping::Gamma : Mapping::Window, std::move(maps), true},
                                          gamma ? Way::Lines : way, progress);
    if (!out) return nullptr;
    // The pixels now hold their places in the window, so where one window
    // serves every plane the destination's range stands for that window:
    // a value inside it comes back within one step of the destination, one
    // outside it at the end the picture shows it at, and an image whose
    // window is its data's range gets the same scale as from the data.
    // Planes with windows of their own cannot share one scale: the range
    // stands for the data's physical minimum to maximum, the picture
    // staying as it was.
    std::optional<std::pair<double, double>> scale = WindowScale(src, planes, d->lo, d->hi);
    if (!scale) {
        const double a = src.ApplyBaseScaleOffset(r.minimum);
        const double b = src.ApplyBaseScaleOffset(r.maximum);
        scale = RangeScale(std::min(a, b), std::max(a, b), d->lo, d->hi);
    }
    const auto [bscale, bzero] = *scale;
    out->SetBscale(bscale);
    out->SetBzero(bzero);
    // Every window becomes the destination's range, in the physical values
    // the range now stands for (the windows are physical values): the
    // values at the ends of each old window are at its ends, so the picture
    // stays as it was. A window from its larger value to its smaller one
    // (a negative scale) stays the same way round.
    const double low = d->lo * bscale + bzero;
    const double high = d->hi * bscale + bzero;
    out->LevelMinRef().assign(planes, low);
    out->LevelMaxRef().assign(planes, high);
    out->LevelRangeRef().assign(planes, high - low);
    return out;
}

std::unique_ptr<CImage> ToIntMinMax(const CImage& src, ImageDataType type, bool bSigned, Way way,
                                    const ProgressPtr& progress) {
    const std::optional<IntDestination> d = IntDestinationOf(type, bSigned);
    if (!d || !StoredKind(src.GetBitsPixel(), src.IsSigned()) || !src.GetVmImage()) return nullptr;
    const StoredRange r = MeasureStored(src);
    PlaneMap m;  // on the stored values
    m.minimum = r.minimum;
    // Constant data all land on lo (an empty window would put them on hi).
    m.maximum = r.maximum > r.minimum ? r.maximum : std::numeric_limits<double>::infinity();
    std::unique_ptr<CImage> out =
        Convert(src, d->kind, d->type, d->isSigned, Job{Mapping::Window, SamePlanes(src, m), false}, way, progress);
    if (!out) return nullptr;
    // lo and hi stand for the physical values of the data's minimum and
    // maximum, so the physical values stay what they were.
    const auto [bscale, bzero] =
        RangeScale(src.ApplyBaseScaleOffset(r.minimum), src.ApplyBaseScaleOffset(r.maximum), d->lo, d->hi);
    out->SetBscale(bscale);
    out->SetBzero(bzero);
    return out;
}

std::unique_ptr<CImage> ToReal(const CImage& src, ImageDataType type, Way way, const ProgressPtr& progress) {
    const bool toDouble = type == DataTypeReal64;
    PlaneMap m;
    return Convert(src, toDouble ? Kind::Double : Kind::Float, toDouble ? DataTypeReal64 : DataTypeReal32, std::nullopt,
                   Job{Mapping::Cast, SamePlanes(src, m), false}, way, progress);
}

}  // namespace

// --- Progress over lines ---

ImageRowsScopedProgress::ImageRowsScopedProgress(std::shared_ptr<Progress> sink, std::int64_t planes,
                                                 std::int64_t lines)
    : ScopedProgress(std::move(sink), StepIndex(std::max<std::int64_t>(planes * lines, 0))),
      planes_(planes),
      lines_(lines),
      total_(planes * lines) {}

void ImageRowsScopedProgress::step(std::int64_t plane, std::int64_t line) {
    if (total_ <= 0) return;
    const std::int64_t done = lines_ * plane + line + 1;
    // Exact integer arithmetic while it cannot overflow.
    const std::int64_t percent = total_ <= INT64_MAX / 100
                                     ? done * 100 / total_
                                     : static_cast<std::int64_t>(double(done) * 100.0 / double(total_));
    report(static_cast<int>(percent));
}

// --- Dispatchers ---

double FullestRawShift(const CImage& src, bool physical, double lo, double hi, double onMean) {
    if (!StoredKind(src.GetBitsPixel(), src.IsSigned()) || !src.GetVmImage()) return onMean;
    return FullestShift(src, physical, lo, hi, onMean);
}

bool RawKeepsValues(const CImage& src, ImageDataType type) {
    if (type == DataTypeReal32 || type == DataTypeReal64) return true;
    const std::optional<IntDestination> d = IntDestinationOf(type, true);
    if (!d || !StoredKind(src.GetBitsPixel(), src.IsSigned()) || !src.GetVmImage()) return false;
    return PlanRaw(src, d->lo, d->hi, false).fits;
}

std::unique_ptr<CImage> MemChangeBitsToIntRaw(const CImage& src, ImageDataType type, bool bSigned,
                                              const ProgressPtr& progress) {
    return ToIntRaw(src, type, bSigned, Way::Blocks, progress);
}

std::unique_ptr<CImage> MemChangeBitsToIntCooked(const CImage& src, ImageDataType type, bool bSigned,
                                                 const ProgressPtr& progress) {
    return ToIntCooked(src, type, bSigned, false, Way::Blocks, progress);
}

std::unique_ptr<CImage> MemChangeBitsToIntMinMax(const CImage& src, ImageDataType type, bool bSigned,
                                                 const ProgressPtr& progress) {
    return ToIntMinMax(src, type, bSigned, Way::Blocks, progress);
}

std::unique_ptr<CImage> VmChangeBitsToIntRaw(const CImage& src, ImageDataType type, bool bSigned,
                                             const ProgressPtr& progress) {
    return ToIntRaw(src, type, bSigned, Way::Lines, progress);
}

std::unique_ptr<CImage> VmChangeBitsToIntCooked(const CImage& src, ImageDataType type, bool bSigned,
                                                const ProgressPtr& progress) {
    return ToIntCooked(src, type, bSigned, false, Way::Lines, progress);
}

std::unique_ptr<CImage> VmChangeBitsToIntCookedGmm(const CImage& src, ImageDataType type, bool bSigned,
                                                   const ProgressPtr& progress) {
    return ToIntCooked(src, type, bSigned, true, Way::Lines, progress);
}

std::unique_ptr<CImage> VmChangeBitsToIntMinMax(const CImage& src, ImageDataType type, bool bSigned,
                                                const ProgressPtr& progress) {
    return ToIntMinMax(src, type, bSigned, Way::Lines, progress);
}

std::unique_ptr<CImage> MemChangeBitsToReal(const CImage& src, ImageDataType type, const ProgressPtr& progress) {
    return ToReal(src, type, Way::Blocks, progress);
}

std::unique_ptr<CImage> VmChangeBitsToReal(const CImage& src, ImageDataType type, const ProgressPtr& progress) {
    return ToReal(src, type, Way::Lines, progress);
}

std::unique_ptr<CImage> VmScalingApplied(const CImage& src, double bscale, double bzero, const ProgressPtr& progress) {
    PlaneMap m;
    m.bscale = bscale;
    m.bzero = bzero;
    return Convert(src, Kind::Double, DataTypeReal64, std::nullopt, Job{Mapping::Scale, SamePlanes(src, m), false},
                   Way::Lines, progress);
}

}  // namespace lumivex::cim
