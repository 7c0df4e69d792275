// The plane helpers over qorcim's typed kernels.
#include "qorcim/TypedKernels.h"

#include "CimTypedKernelsInternal.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "qorcim_pipelines.h"

namespace lumivex::kernels::cim {

// The pipelines are their dispatchers, declared in qorcim_pipelines.h.

// ---------------------------------------------------------------------------
// Element types.

bool KernelTypeOf(int bits, bool isSigned, KernelType* type) {
    // Filled in first and copied out at the end, so that *type keeps its old value when the
    // function returns false.
    KernelType t;
    switch (bits) {
        // isSigned is not consulted for 8 bits: such elements are unsigned in these kernels. The
        // negative sizes below select the floating types, for which the flag has no meaning
        // either.
        case 8: t = KernelType::UInt8; break;
        case 16: t = isSigned ? KernelType::Int16 : KernelType::UInt16; break;
        case 32: t = isSigned ? KernelType::Int32 : KernelType::UInt32; break;
        case -32: t = KernelType::Float; break;
        case -64: t = KernelType::Double; break;
        default: return false;
    }
    // A null type is allowed, for a caller that just asks whether the combination is supported.
    if (type) *type = t;
    return true;
}

// The element size that BandStart uses to turn rows into byte offsets; it has to agree with the
// bits given by HalideTypeOf.
int KernelTypeBytes(KernelType type) {
    switch (type) {
        case KernelType::UInt8: return 1;
        case KernelType::Int16:
        case KernelType::UInt16: return 2;
        case KernelType::Int32:
        case KernelType::UInt32:
        case KernelType::Float: return 4;
        case KernelType::Double: return 8;
    }
    // Reached for a value outside the enumerators, which an integer cast can produce.
    return 1;
}

// The strings are literals, so the pointer stays valid and must not be freed. A value outside the
// enumerators gives an empty string, not null.
const char* KernelTypeName(KernelType type) {
    switch (type) {
        case KernelType::UInt8: return "uint8";
        case KernelType::Int16: return "int16";
        case KernelType::UInt16: return "uint16";
        case KernelType::Int32: return "int32";
        case KernelType::UInt32: return "uint32";
        case KernelType::Float: return "float";
        case KernelType::Double: return "double";
    }
    return "";
}

namespace {

// The size of both dimensions of the conversion tables. It has to grow together with KernelType,
// or IsValid would refuse the new type.
constexpr int kTypeCount = 7;

// The tables depend on the enumerators counting from 0 in the order uint8, int16, uint16, int32,
// uint32, float, double.
int Index(KernelType t) { return int(t); }

// An enum variable can hold any cast integer, so this check must come before a table is indexed.
bool IsValid(KernelType t) { return Index(t) >= 0 && Index(t) < kTypeCount; }

// The type is recorded in the buffer, where a Halide pipeline can compare it with the element type
// it was built for.
halide_type_t HalideTypeOf(KernelType t) {
    switch (t) {
        case KernelType::UInt8: return halide_type_t(halide_type_uint, 8);
        case KernelType::Int16: return halide_type_t(halide_type_int, 16);
        case KernelType::UInt16: return halide_type_t(halide_type_uint, 16);
        case KernelType::Int32: return halide_type_t(halide_type_int, 32);
        case KernelType::UInt32: return halide_type_t(halide_type_uint, 32);
        case KernelType::Float: return halide_type_t(halide_type_float, 32);
        case KernelType::Double: return halide_type_t(halide_type_float, 64);
    }
    return halide_type_t(halide_type_uint, 8);
}

// A two-dimensional view of `rows` rows of `width` elements of caller memory.
// An empty array still gets a host pointer: a null host would make the call
// a bounds query that computes nothing. No element of the placeholder is ever
// read or written, as no extent reaches into it.
Halide::Runtime::Buffer<void, 2> PlaneView(const void* host, KernelType type, int64_t width, int64_t rows) {
    // One block shared by all calls, aligned for the widest element, a double.
    alignas(8) static uint8_t placeholder[8] = {};
    // Extents and strides count elements, not bytes. The rows are taken to follow each other
    // without padding, so the row stride equals the width; for a width of 0 it is raised to 1.
    const halide_dimension_t shape[2] = {halide_dimension_t(0, int32_t(width), 1),
                                         halide_dimension_t(0, int32_t(rows), int32_t(std::max<int64_t>(width, 1)))};
    // The buffer refers to the caller's memory and does not own it, so that memory has to outlive
    // the view. The const is cast away because the buffer type has no const form here; views of
    // source planes are passed as pipeline inputs.
    return Halide::Runtime::Buffer<void, 2>(HalideTypeOf(type), host ? const_cast<void*>(host) : placeholder, 2, shape);
}

// A zero-dimensional view of one value, for a pipeline's scalar results.
template <typename T>
Halide::Runtime::Buffer<T, 0> ScalarView(T& value) {
    // The pipeline writes straight into value, so there is no copy back after the call.
    return Halide::Runtime::Buffer<T, 0>::make_scalar(&value);
}

// The checks shared by the plane helpers, made before memory is touched. Null data is accepted
// when the plane has no elements, as PlaneView then supplies a placeholder.
int CheckShape(const void* data, KernelType type, int64_t width, int64_t height) {
    if (!IsValid(type)) return halide_error_code_bad_type;
    if (width < 0 || height < 0) return halide_error_code_buffer_extents_negative;
    // The width must fit a 32-bit extent because a row is never divided. The height needs no such
    // limit, since Bands splits it.
    if (width > INT32_MAX) return halide_error_code_buffer_extents_too_large;
    if (!data && width > 0 && height > 0) return halide_error_code_host_is_null;
    return 0;
}

// The plane cut into bands of whole rows, each small enough for one call.
// An empty plane is one band of its own shape, so that a statistic still
// gets its pipeline's result for no elements.
struct Band {
    // 64 bits, because the plane's height may exceed what one call can take; rows, by contrast, is
    // kept within 32 bits by Bands.
    int64_t firstRow;
    int64_t rows;
};

// For a width of 1000, a height of 2500 and maxElements of 1000000, perBand is 1000 and the bands
// are {0, 1000}, {1000, 1000} and {2000, 500}.
std::vector<Band> Bands(int64_t width, int64_t height, int64_t maxElements) {
    // The test for 0 prevents a division by zero. The lower clamp gives at least one row, so the
    // loop below advances even when a single row is longer than maxElements; that row then goes
    // out in one call.
    const int64_t perBand = width == 0 ? INT32_MAX : std::clamp<int64_t>(maxElements / width, 1, INT32_MAX);
    std::vector<Band> bands;
    if (height == 0 || width == 0) {
        // The height is still capped here, since a plane of width 0 may have any number of rows
        // and the extent is passed on in 32 bits.
        bands.push_back({0, std::min<int64_t>(height, INT32_MAX)});
        return bands;
    }
    for (int64_t y = 0; y < height; y += perBand) bands.push_back({y, std::min(perBand, height - y)});
    return bands;
}

// The product is computed in 64 bits, as firstRow is int64_t and stands first. Null stays null, so
// that PlaneView can put its placeholder there.
const void* BandStart(const void* data, KernelType type, int64_t width, const Band& b) {
    if (!data) return nullptr;
    return static_cast<const uint8_t*>(data) + b.firstRow * width * KernelTypeBytes(type);
}

// ---------------------------------------------------------------------------
// Per-type pipeline tables, indexed by KernelType.

using MinMaxFn = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
using MinMaxMeanFn = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
using AverageFn = int (*)(halide_buffer_t*, int32_t, int32_t, int32_t, int32_t, halide_buffer_t*);
using DeviationFn = int (*)(halide_buffer_t*, double, halide_buffer_t*);
using HistogramFn = int (*)(halide_buffer_t*, double, double, int32_t, halide_buffer_t*);
using NormalizeFn = int (*)(halide_buffer_t*, double, double, double, double, halide_buffer_t*);
using ShiftFn = int (*)(halide_buffer_t*, double, double, double, halide_buffer_t*);
using CastFn = int (*)(halide_buffer_t*, halide_buffer_t*);

// Calls f with a value-initialised T of the element type of `type`.
template <typename F>
auto WithElementType(KernelType type, F&& f) {
    // Turns the run-time type into a compile-time one: f is instantiated for each element type and
    // called for one. All instantiations must return the same type, as the function's own return
    // type is deduced from them.
    switch (type) {
        case KernelType::UInt8: return f(uint8_t{});
        case KernelType::Int16: return f(int16_t{});
        case KernelType::UInt16: return f(uint16_t{});
        case KernelType::Int32: return f(int32_t{});
        case KernelType::UInt32: return f(uint32_t{});
        case KernelType::Float: return f(float{});
        // Double leaves the switch and shares the final return, which also gives the compiler a
        // value on every path.
        case KernelType::Double: break;
    }
    return f(double{});
}

// Left without a definition, so that using an element type that has no pipelines fails to compile.
// The specialisations below bind each C++ type to its set of pipelines.
template <typename T>
struct Statistics;

#define LUMIVEX_STATISTICS_OF(T, C)                                                     \
    template <>                                                                         \
    struct Statistics<C> {                                                              \
        static constexpr MinMaxFn minmax = &getminmax_##T;                              \
        static constexpr MinMaxMeanFn minmaxavr = &getminmaxavr_##T;                    \
        static constexpr AverageFn average = &average_##T;                              \
        static constexpr DeviationFn deviation = &getdev_##T;                           \
        static constexpr HistogramFn histogram = &histogram_##T;                        \
        static constexpr HistogramFn histogramInverse = &histogram_inverse_##T;         \
        static int fill(C value, halide_buffer_t* out) { return fill_##T(value, out); } \
    };

// The first argument is the suffix in the pipelines' names, the second the C++ type that keys the
// specialisation. fill is a wrapper and not a pointer, because its value parameter has the element
// type and so its signature differs from type to type.
LUMIVEX_STATISTICS_OF(uint8, uint8_t)
LUMIVEX_STATISTICS_OF(int16, int16_t)
LUMIVEX_STATISTICS_OF(uint16, uint16_t)
LUMIVEX_STATISTICS_OF(int32, int32_t)
LUMIVEX_STATISTICS_OF(uint32, uint32_t)
LUMIVEX_STATISTICS_OF(float, float)
LUMIVEX_STATISTICS_OF(double, double)
#undef LUMIVEX_STATISTICS_OF

// Conversion tables [source][destination], null where no pipeline exists.
#define LUMIVEX_TO_INTEGERS(prefix, S)                                                               \
    {                                                                                                \
        &prefix##S##_to_uint8, &prefix##S##_to_int16, &prefix##S##_to_uint16, &prefix##S##_to_int32, \
            &prefix##S##_to_uint32, nullptr, nullptr                                                 \
    }

const NormalizeFn kNormalize[kTypeCount][kTypeCount] = {
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, uint8),
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, int16),
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, uint16),
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, int32),
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, uint32),
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, float),
    LUMIVEX_TO_INTEGERS(changebits_normalize_mapping_, double),
};

// The rows follow the order of KernelType from left to right and then down. As in the normalising
// table, the last two columns are null: these mappings produce integers alone.
const ShiftFn kShift[kTypeCount][kTypeCount] = {
    LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, uint8),  LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, int16),
    LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, uint16), LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, int32),
    LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, uint32), LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, float),
    LUMIVEX_TO_INTEGERS(changebits_shift_clamp_, double),
};
#undef LUMIVEX_TO_INTEGERS

// The complement of the two tables above: destinations are float and double, and the integer
// columns are null. The diagonal is null too, so float to float and double to double are refused
// by StaticCast.
const CastFn kCast[kTypeCount][kTypeCount] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_uint8_to_float,
     &changebits_static_cast_uint8_to_double},
    {nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_int16_to_float,
     &changebits_static_cast_int16_to_double},
    {nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_uint16_to_float,
     &changebits_static_cast_uint16_to_double},
    {nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_int32_to_float,
     &changebits_static_cast_int32_to_double},
    {nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_uint32_to_float,
     &changebits_static_cast_uint32_to_double},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_float_to_double},
    {nullptr, nullptr, nullptr, nullptr, nullptr, &changebits_static_cast_double_to_float, nullptr},
};

// ---------------------------------------------------------------------------
// Value conversions of the fill.

// Truncation toward zero; NaN and values beyond the range give the lowest
// value, as the processor's truncating conversions (cvttsd2si) do.
int32_t TruncateToInt32(double v) {
    // The lower bound lies one below the smallest int32 because truncation moves toward zero:
    // -2147483648.5 still gives -2147483648. Written as a negated range test, it also catches NaN,
    // for which both comparisons are false.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
int64_t TruncateToInt64(double v) {
    // Here the lower bound is inclusive: doubles just below -2^63 are 2048 apart, so no fraction
    // exists there that could truncate back into the range.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

// Nearest float, ties to even; beyond the largest float by half a step or
// more gives an infinity (the conversion itself is undefined there in C++).
float NearestFloat(double v) {
    // Exactly half a step above FLT_MAX is a tie that rounds to even, which means up to infinity;
    // hence the comparisons below include the bound itself. NaN fails both of them and passes
    // through the final conversion as NaN.
    constexpr double kOverflow = 3.4028235677973366e38;  // FLT_MAX + half its last step
    if (v >= kOverflow) return std::numeric_limits<float>::infinity();
    if (v <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return float(v);
}

template <typename T>
T FromBits(uint64_t bits) {
    // The copy goes through memcpy, as reading the integer through a T pointer would break the
    // aliasing rules. T must not be wider than the eight bytes of bits.
    T v;
    std::memcpy(&v, &bits, sizeof(T));  // little-endian: the low bytes
    return v;
}

}  // namespace

// Gives the element's bit pattern in the low bytes of the result, with the bytes above it zero.
// FillPlane turns it back into the element type, so the conversion rules for a fill live here
// alone.
uint64_t FillValueBits(KernelType type, double value) {
    switch (type) {
        // The value wraps instead of saturating: 300.7 truncates to 300 and leaves 300 - 256 = 44,
        // and -1 gives 255. NaN becomes the lowest int32, whose low byte is 0.
        case KernelType::UInt8: return uint32_t(TruncateToInt32(value)) & 0xFFu;
        case KernelType::Int16:
        // Both types share the low 16 bits, and signedness matters only when they are read back:
        // 70000 leaves 4464, and -1 leaves 0xFFFF, read as -1 or as 65535.
        case KernelType::UInt16: return uint32_t(TruncateToInt32(value)) & 0xFFFFu;
        case KernelType::Int32: return uint32_t(TruncateToInt32(value));
        // Through 64 bits, because the upper half of the uint32 range does not fit an int32:
        // 3000000000 survives here, while the 32-bit conversion would turn it into 2147483648.
        // Negative values wrap, -1 giving 4294967295.
        case KernelType::UInt32: return uint64_t(TruncateToInt64(value)) & 0xFFFFFFFFu;
        case KernelType::Float: {
            const float f = NearestFloat(value);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            return bits;
        }
        // The bits are taken over unchanged, so infinities, the sign of zero and a NaN's payload
        // are kept.
        case KernelType::Double: {
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Plane helpers.

namespace detail {

// Runs the pipeline on each band and combines the partial results. The outputs are written after
// the last band has succeeded, so on an error they keep their old values, and either may be null.
int PlaneMinMax(const ConstPlane& plane, double* minimum, double* maximum, int64_t maxElements) {
    if (const int rc = CheckShape(plane.data, plane.type, plane.width, plane.height)) return rc;
    return WithElementType(plane.type, [&](auto zero) {
        using T = decltype(zero);
        double lo = 0, hi = 0;
        bool first = true;
        for (const Band& b : Bands(plane.width, plane.height, maxElements)) {
            auto in = PlaneView(BandStart(plane.data, plane.type, plane.width, b), plane.type, plane.width, b.rows);
            T mn{}, mx{};
            // The scalar views are temporaries that live until the end of this statement, which
            // covers the call; mn and mx hold the results afterwards.
            const int rc =
                Statistics<T>::minmax(in.raw_buffer(), ScalarView(mn).raw_buffer(), ScalarView(mx).raw_buffer());
            if (rc) return rc;
            // NaN never comes back: bands combine as plain numbers.
            lo = first ? double(mn) : std::min(lo, double(mn));
            // The first band replaces the starting 0, which would otherwise count as a value: the
            // maximum of a plane of negative numbers would come out as 0. The conversion to double
            // is exact for all seven types.
            hi = first ? double(mx) : std::max(hi, double(mx));
            first = false;
        }
        if (minimum) *minimum = lo;
        if (maximum) *maximum = hi;
        return 0;
    });
}

// Gets all three statistics from one pass over each band. Outputs are optional and stay untouched
// on failure.
int PlaneMinMaxMean(const ConstPlane& plane, double* minimum, double* maximum, double* mean, int64_t maxElements) {
    if (const int rc = CheckShape(plane.data, plane.type, plane.width, plane.height)) return rc;
    return WithElementType(plane.type, [&](auto zero) {
        using T = decltype(zero);
        const auto bands = Bands(plane.width, plane.height, maxElements);
        // Multiplied as doubles, since the product of a large width and a 64-bit height could
        // overflow an integer.
        const double total = double(plane.width) * double(plane.height);
        double lo = 0, hi = 0, m = 0;
        bool first = true;
        for (const Band& b : bands) {
            auto in = PlaneView(BandStart(plane.data, plane.type, plane.width, b), plane.type, plane.width, b.rows);
            T mn{}, mx{};
            double avg = 0;
            const int rc = Statistics<T>::minmaxavr(in.raw_buffer(), ScalarView(mn).raw_buffer(),
                                                    ScalarView(mx).raw_buffer(), ScalarView(avg).raw_buffer());
            if (rc) return rc;
            lo = first ? double(mn) : std::min(lo, double(mn));
            hi = first ? double(mx) : std::max(hi, double(mx));
            // Bands may differ in size, so each mean is weighted by its share of the elements:
            // bands of 60 and 40 rows with means 10 and 20 give 0.6 * 10 + 0.4 * 20 = 14. A single
            // band uses the pipeline's mean as it is, which avoids extra rounding and, for an
            // empty plane, a division by a total of 0.
            m = bands.size() == 1 ? avg : m + avg * (double(plane.width) * double(b.rows) / total);
            first = false;
        }
        if (minimum) *minimum = lo;
        if (maximum) *maximum = hi;
        if (mean) *mean = m;
        return 0;
    });
}

// Banding and weighting as in PlaneMinMaxMean, for callers that need just the mean.
int PlaneAverage(const ConstPlane& plane, double* mean, int64_t maxElements) {
    if (const int rc = CheckShape(plane.data, plane.type, plane.width, plane.height)) return rc;
    return WithElementType(plane.type, [&](auto zero) {
        using T = decltype(zero);
        const auto bands = Bands(plane.width, plane.height, maxElements);
        const double total = double(plane.width) * double(plane.height);
        double m = 0;
        for (const Band& b : bands) {
            auto in = PlaneView(BandStart(plane.data, plane.type, plane.width, b), plane.type, plane.width, b.rows);
            double avg = 0;
            // The pipeline takes a region as start and extent per dimension. The rows start at 0
            // in every band because the view itself already begins at the band's first row.
            const int rc = Statistics<T>::average(in.raw_buffer(), 0, int32_t(plane.width), 0, int32_t(b.rows),
                                                  ScalarView(avg).raw_buffer());
            if (rc) return rc;
            m = bands.size() == 1 ? avg : m + avg * (double(plane.width) * double(b.rows) / total);
        }
        if (mean) *mean = m;
        return 0;
    });
}

int PlaneDeviation(const ConstPlane& plane, double average, double* deviation, int64_t maxElements) {
    if (const int rc = CheckShape(plane.data, plane.type, plane.width, plane.height)) return rc;
    return WithElementType(plane.type, [&](auto zero) {
        using T = decltype(zero);
        const auto bands = Bands(plane.width, plane.height, maxElements);
        // One band, the empty plane included, goes to the pipeline with the caller's average, and
        // its result is returned as it is.
        if (bands.size() == 1) {
            auto in = PlaneView(plane.data, plane.type, plane.width, bands[0].rows);
            double dev = 0;
            const int rc = Statistics<T>::deviation(in.raw_buffer(), average, ScalarView(dev).raw_buffer());
            if (rc) return rc;
            if (deviation) *deviation = dev;
            return 0;
        }
        // Each band's mean square (its deviation about 0, squared), weighted
        // by the band's share of the elements.
        const double total = double(plane.width) * double(plane.height);
        double meanSquare = 0;
        for (const Band& b : bands) {
            auto in = PlaneView(BandStart(plane.data, plane.type, plane.width, b), plane.type, plane.width, b.rows);
            double dev = 0;
            if (const int rc = Statistics<T>::deviation(in.raw_buffer(), 0.0, ScalarView(dev).raw_buffer())) return rc;
            meanSquare += dev * dev * (double(plane.width) * double(b.rows) / total);
        }
        if (deviation) *deviation = std::sqrt(meanSquare - average * average);
        return 0;
    });
}

int PlaneHistogram(const ConstPlane& plane, double fMin, double fMax, int32_t nBins, bool inverse, int32_t* counts,
                   int64_t maxElements) {
    if (const int rc = CheckShape(plane.data, plane.type, plane.width, plane.height)) return rc;
    // Nothing is asked for, so this succeeds without looking at counts, which may then be null.
    if (nBins <= 0) return 0;
    if (!counts) return halide_error_code_host_is_null;
    return WithElementType(plane.type, [&](auto zero) {
        using T = decltype(zero);
        const HistogramFn kernel = inverse ? Statistics<T>::histogramInverse : Statistics<T>::histogram;
        const auto bands = Bands(plane.width, plane.height, maxElements);
        if (bands.size() == 1) {
            auto in = PlaneView(plane.data, plane.type, plane.width, bands[0].rows);
            // With one band the pipeline writes directly into the caller's array, which must have
            // room for nBins values.
            Halide::Runtime::Buffer<int32_t, 1> out(counts, nBins);
            return kernel(in.raw_buffer(), fMin, fMax, nBins, out.raw_buffer());
        }
        // part takes one band's counts at a time, and the sums are kept in 64 bits because several
        // bands together can exceed an int32. The caller's array is not written until every band
        // has succeeded.
        std::vector<int32_t> part(static_cast<size_t>(nBins));
        std::vector<int64_t> sum(static_cast<size_t>(nBins), 0);
        for (const Band& b : bands) {
            auto in = PlaneView(BandStart(plane.data, plane.type, plane.width, b), plane.type, plane.width, b.rows);
            Halide::Runtime::Buffer<int32_t, 1> out(part.data(), nBins);
            if (const int rc = kernel(in.raw_buffer(), fMin, fMax, nBins, out.raw_buffer())) return rc;
            for (size_t i = 0; i < part.size(); ++i) sum[i] += part[i];
        }
        // Counts too large for the output saturate at INT32_MAX instead of wrapping to negative
        // numbers.
        for (size_t i = 0; i < sum.size(); ++i) counts[i] = int32_t(std::min<int64_t>(sum[i], INT32_MAX));
        return 0;
    });
}

// Converts the value once and writes the same element into every band. If a band fails, those
// before it have already been filled.
int FillPlane(const MutablePlane& plane, double value, int64_t maxElements) {
    if (const int rc = CheckShape(plane.data, plane.type, plane.width, plane.height)) return rc;
    return WithElementType(plane.type, [&](auto zero) {
        using T = decltype(zero);
        // T and plane.type denote the same type here, so FromBits takes exactly the low bytes that
        // FillValueBits has prepared.
        const T v = FromBits<T>(FillValueBits(plane.type, value));
        for (const Band& b : Bands(plane.width, plane.height, maxElements)) {
            auto out = PlaneView(BandStart(plane.data, plane.type, plane.width, b), plane.type, plane.width, b.rows);
            if (const int rc = Statistics<T>::fill(v, out.raw_buffer())) return rc;
        }
        return 0;
    });
}

namespace {

// Runs `call(in, out)` over matching bands of two planes of one shape.
template <typename Call>
int ConvertBands(const ConstPlane& in, const MutablePlane& out, int64_t maxElements, Call&& call) {
    // Both planes are checked on their own before their shapes are compared, so a bad type, a
    // negative extent or a null pointer is reported as such and not as a mismatch.
    if (const int rc = CheckShape(in.data, in.type, in.width, in.height)) return rc;
    if (const int rc = CheckShape(out.data, out.type, out.width, out.height)) return rc;
    if (in.width != out.width || in.height != out.height) return halide_error_code_access_out_of_bounds;
    // The bands come from the input's shape and serve both planes, as the shapes are equal by now.
    for (const Band& b : Bands(in.width, in.height, maxElements)) {
        auto src = PlaneView(BandStart(in.data, in.type, in.width, b), in.type, in.width, b.rows);
        // Rows match while byte offsets differ with the element size: with a width of 1000, row 50
        // starts at byte 100000 of a uint16 source and at byte 200000 of a float destination.
        auto dst = PlaneView(BandStart(out.data, out.type, out.width, b), out.type, out.width, b.rows);
        // Stops at the first failing band; output rows of earlier bands have been written by then.
        if (const int rc = call(src.raw_buffer(), dst.raw_buffer())) return rc;
    }
    return 0;
}

}  // namespace

int NormalizeMapping(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double minimum,
                     double maximum, int64_t maxElements) {
    // Needed before the lookup even though ConvertBands checks the types again, because an invalid
    // type would index outside the table.
    if (!IsValid(in.type) || !IsValid(out.type)) return halide_error_code_bad_type;
    const NormalizeFn kernel = kNormalize[Index(in.type)][Index(out.type)];
    // A null entry means that no pipeline exists for the pair, such as any with a floating
    // destination; it is reported before the planes are looked at.
    if (!kernel) return halide_error_code_bad_type;
    return ConvertBands(in, out, maxElements, [&](halide_buffer_t* s, halide_buffer_t* d) {
        return kernel(s, bscale, bzero, minimum, maximum, d);
    });
}

// Follows the same steps as NormalizeMapping with its own table, taking a single shift in place of
// a minimum and maximum.
int ShiftClamp(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double shift,
               int64_t maxElements) {
    if (!IsValid(in.type) || !IsValid(out.type)) return halide_error_code_bad_type;
    const ShiftFn kernel = kShift[Index(in.type)][Index(out.type)];
    if (!kernel) return halide_error_code_bad_type;
    return ConvertBands(in, out, maxElements,
                        [&](halide_buffer_t* s, halide_buffer_t* d) { return kernel(s, bscale, bzero, shift, d); });
}

int StaticCast(const ConstPlane& in, const MutablePlane& out, int64_t maxElements) {
    if (!IsValid(in.type) || !IsValid(out.type)) return halide_error_code_bad_type;
    const CastFn kernel = kCast[Index(in.type)][Index(out.type)];
    // Refuses integer destinations and conversions of a floating type to itself, the pairs that
    // are null in kCast.
    if (!kernel) return halide_error_code_bad_type;
    return ConvertBands(in, out, maxElements, [&](halide_buffer_t* s, halide_buffer_t* d) { return kernel(s, d); });
}

}  // namespace detail

// The public functions from here on pass the fixed element limit to their detail counterparts,
// which take it as a parameter so that banding can be exercised on small planes. Checks, error
// codes and the treatment of null outputs are those of the detail versions.
int PlaneMinMax(const ConstPlane& plane, double* minimum, double* maximum) {
    return detail::PlaneMinMax(plane, minimum, maximum, detail::kMaxKernelElements);
}
int PlaneMinMaxMean(const ConstPlane& plane, double* minimum, double* maximum, double* mean) {
    return detail::PlaneMinMaxMean(plane, minimum, maximum, mean, detail::kMaxKernelElements);
}
int PlaneAverage(const ConstPlane& plane, double* mean) {
    return detail::PlaneAverage(plane, mean, detail::kMaxKernelElements);
}
int PlaneDeviation(const ConstPlane& plane, double average, double* deviation) {
    return detail::PlaneDeviation(plane, average, deviation, detail::kMaxKernelElements);
}
// A plane within the limit is counted straight into counts; a larger one goes through the 64-bit
// sums and is capped.
int PlaneHistogram(const ConstPlane& plane, double fMin, double fMax, int32_t nBins, bool inverse, int32_t* counts) {
    return detail::PlaneHistogram(plane, fMin, fMax, nBins, inverse, counts, detail::kMaxKernelElements);
}
int FillPlane(const MutablePlane& plane, double value) {
    return detail::FillPlane(plane, value, detail::kMaxKernelElements);
}
int NormalizeMapping(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double minimum,
                     double maximum) {
    return detail::NormalizeMapping(in, out, bscale, bzero, minimum, maximum, detail::kMaxKernelElements);
}
int ShiftClamp(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double shift) {
    return detail::ShiftClamp(in, out, bscale, bzero, shift, detail::kMaxKernelElements);
}
int StaticCast(const ConstPlane& in, const MutablePlane& out) {
    return detail::StaticCast(in, out, detail::kMaxKernelElements);
}

}  // namespace lumivex::kernels::cim
