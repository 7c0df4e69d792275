// Vector and serial folds of the minimum and maximum of stored values.
#include "qorcim/StoredExtremes.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Starting value for a running minimum: a stored value that compares below it replaces it, and a
// fold over nothing leaves it as it was. StoredExtremes::Result relies on this to recognise that
// no value has entered.
template <class T>
constexpr T MinimumIdentity() noexcept {
    // Infinity, not the largest finite value: starting from max(), data holding nothing but
    // +infinity would never compare below the start, and the minimum would wrongly stay at max().
    if constexpr (std::is_floating_point_v<T>)
        return std::numeric_limits<T>::infinity();
    else
        return std::numeric_limits<T>::max();
}
template <class T>
constexpr T MaximumIdentity() noexcept {
    // The mirror image of the minimum: -infinity lets data made up of -infinity alone still give a
    // proper result, as hi then equals lo instead of lying below it.
    if constexpr (std::is_floating_point_v<T>)
        return -std::numeric_limits<T>::infinity();
    else
        return std::numeric_limits<T>::lowest();
}

// The reference rule that the vector folds must reproduce bit for bit. It continues from the lo
// and hi passed in, so a long array may be folded in consecutive pieces. From the identities,
// {NaN, 2, 5} gives lo = 2 and hi = 5.
template <class T>
void SerialFold(const T* p, std::int64_t n, T& lo, T& hi) noexcept {
    // Local copies, because lo and hi have the element's own type and might alias p; updating the
    // references inside the loop would force a store and a reload per element.
    T a = lo, b = hi;
    for (std::int64_t i = 0; i < n; ++i) {
        const T v = p[i];
        // The comparison is strict, so on a tie the value seen first stays: {0.0, -0.0} keeps 0.0
        // as the minimum, and {-0.0, 0.0} keeps -0.0 as the maximum.
        a = v < a ? v : a;  // false for NaN: it never enters
        b = v > b ? v : b;
    }
    lo = a;
    hi = b;
}

// Per-type vector operations. Every min/max below is exactly the serial
// rule lane by lane: _mm256_min_ps(v, a) is v < a ? v : a, NaN in v giving
// a; the integer ones have no ties that differ in bits.
#define LV_AVX2 __attribute__((target("avx2"), always_inline)) static inline
// Each Ops struct gives the fold templates one element type T, its register type V, the number of
// T in a register and the operations on them. The functions are compiled for AVX2 whatever the
// build's flags, so they may run only after HasAvx2 has returned true.
struct OpsU8 {
    using T = std::uint8_t;
    using V = __m256i;
    static constexpr int kLanes = 32;
    LV_AVX2 V Cast(__m256i v) { return v; }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    LV_AVX2 V Set(T v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_epu8(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_epu8(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
};
// Signed 16-bit lanes. The struct differs from the unsigned one in its comparisons: the bits
// 0xFFFF are -1 here and 65535 there, so picking the wrong struct swaps minimum and maximum for
// such values.
struct OpsI16 {
    using T = std::int16_t;
    using V = __m256i;
    static constexpr int kLanes = 16;
    LV_AVX2 V Cast(__m256i v) { return v; }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    LV_AVX2 V Set(T v) { return _mm256_set1_epi16(v); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_epi16(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_epi16(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
};
// The cast in Set changes the type but not the bits: 65535 becomes the short -1, and the unsigned
// comparisons read the lane as 65535 again.
struct OpsU16 {
    using T = std::uint16_t;
    using V = __m256i;
    static constexpr int kLanes = 16;
    LV_AVX2 V Cast(__m256i v) { return v; }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    LV_AVX2 V Set(T v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_epu16(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_epu16(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
};
struct OpsI32 {
    using T = std::int32_t;
    using V = __m256i;
    static constexpr int kLanes = 8;
    LV_AVX2 V Cast(__m256i v) { return v; }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    LV_AVX2 V Set(T v) { return _mm256_set1_epi32(v); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_epi32(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_epi32(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
};
struct OpsU32 {
    using T = std::uint32_t;
    using V = __m256i;
    static constexpr int kLanes = 8;
    LV_AVX2 V Cast(__m256i v) { return v; }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    LV_AVX2 V Set(T v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_epu32(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_epu32(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
};
// Cast reinterprets the register's bits as floats without converting numbers, which is what the
// byte-reversing fold needs after its integer shuffle. The operand order of Min and Max matters:
// the instruction returns its second operand when either is NaN, so the accumulator has to be
// second.
struct OpsF32 {
    using T = float;
    using V = __m256;
    static constexpr int kLanes = 8;
    LV_AVX2 V Cast(__m256i v) { return _mm256_castsi256_ps(v); }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_ps(p); }
    LV_AVX2 V Set(T v) { return _mm256_set1_ps(v); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_ps(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_ps(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_ps(out, v); }
};
// The same operand rule as for float, with four lanes per register, so that one step of the folds
// takes 16 elements.
struct OpsF64 {
    using T = double;
    using V = __m256d;
    static constexpr int kLanes = 4;
    LV_AVX2 V Cast(__m256i v) { return _mm256_castsi256_pd(v); }
    LV_AVX2 V Load(const T* p) { return _mm256_loadu_pd(p); }
    LV_AVX2 V Set(T v) { return _mm256_set1_pd(v); }
    LV_AVX2 V Min(V v, V a) { return _mm256_min_pd(v, a); }
    LV_AVX2 V Max(V v, V a) { return _mm256_max_pd(v, a); }
    LV_AVX2 void Store(T* out, V v) { _mm256_storeu_pd(out, v); }
};
#undef LV_AVX2

// The first element that compares equal to m (which is in p[0 .. n)).
template <class T>
T FirstEqual(const T* p, std::int64_t n, T m) noexcept {
    // Meant for a zero m: -0.0 == 0.0 holds, so the scan returns the zero that stands first, with
    // its own sign. For p = {3, -0.0, 0.0} and m = 0.0 the result is -0.0, as the serial rule
    // would have kept.
    for (std::int64_t i = 0; i < n; ++i)
        if (p[i] == m) return p[i];
    // Reached only if the precondition is broken; the value then goes back unchanged.
    return m;
}

// The fold four vectors at a time, then the serial rule across the lanes'
// results. The lanes lose which of two equal values came first; only the
// zeros of floating types differ in bits while comparing equal, so a zero
// result is taken again from the first zero in p.
template <class Ops>
__attribute__((target("avx2"))) void VectorFold(const typename Ops::T* p, std::int64_t n, typename Ops::T& lo,
                                                typename Ops::T& hi) noexcept {
    using T = typename Ops::T;
    // Four registers, 128 bytes whatever the type: 128 elements of uint8, 32 of float, 16 of
    // double.
    constexpr std::int64_t kStep = 4 * Ops::kLanes;
    // Too short for one full step: the serial rule gives the same result directly.
    if (n < kStep) {
        SerialFold(p, n, lo, hi);
        return;
    }
    // The accumulators start from the identities, not from lo and hi. The result then describes p
    // alone, which lets the end of the function keep the caller's value on a tie and look for a
    // zero in p knowing that it is there.
    auto a0 = Ops::Set(MinimumIdentity<T>()), a1 = a0, a2 = a0, a3 = a0;
    auto b0 = Ops::Set(MaximumIdentity<T>()), b1 = b0, b2 = b0, b3 = b0;
    std::int64_t i = 0;
    // Four independent chains, so that one minimum need not wait for the previous one to finish.
    // The condition stops before a partial step: with n = 70 floats, i ends at 64 and six elements
    // remain.
    for (; i + kStep <= n; i += kStep) {
        const auto v0 = Ops::Load(p + i), v1 = Ops::Load(p + i + Ops::kLanes);
        const auto v2 = Ops::Load(p + i + 2 * Ops::kLanes), v3 = Ops::Load(p + i + 3 * Ops::kLanes);
        a0 = Ops::Min(v0, a0), a1 = Ops::Min(v1, a1), a2 = Ops::Min(v2, a2), a3 = Ops::Min(v3, a3);
        b0 = Ops::Max(v0, b0), b1 = Ops::Max(v1, b1), b2 = Ops::Max(v2, b2), b3 = Ops::Max(v3, b3);
    }
    // The accumulators cannot hold NaN, since they began as identities and a NaN operand leaves
    // them unchanged; the order in which they are combined can affect nothing but the sign of a
    // zero.
    a0 = Ops::Min(Ops::Min(a1, a0), Ops::Min(a3, a2));
    b0 = Ops::Max(Ops::Max(b1, b0), Ops::Max(b3, b2));
    alignas(32) T la[Ops::kLanes], lb[Ops::kLanes];
    Ops::Store(la, a0);
    Ops::Store(lb, b0);
    T m = MinimumIdentity<T>(), M = MaximumIdentity<T>();
    for (int k = 0; k < Ops::kLanes; ++k) {
        m = la[k] < m ? la[k] : m;
        M = lb[k] > M ? lb[k] : M;
    }
    // Adds the elements after the last full step, fewer than kStep of them, to the extremes of the
    // lanes.
    SerialFold(p + i, n - i, m, M);
    // Strict, so that a value from an earlier call wins a tie: with lo = -0.0 and m = 0.0, lo
    // stays -0.0. The rescan for the first zero is therefore made only when a zero really becomes
    // the new extreme.
    if (m < lo) {
        if constexpr (std::is_floating_point_v<T>)
            if (m == T(0)) m = FirstEqual(p, n, m);
        lo = m;
    }
    if (M > hi) {
        if constexpr (std::is_floating_point_v<T>)
            if (M == T(0)) M = FirstEqual(p, n, M);
        hi = M;
    }
}

// Reverses the bytes of each element of p[0 .. n) in place.
template <class T>
void SerialReverse(T* p, std::int64_t n) noexcept {
    // The bytes go through memcpy because an element that is not yet reversed is no meaningful T:
    // as a floating value it could be any bit pattern, a signalling NaN included.
    for (std::int64_t i = 0; i < n; ++i) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, p + i, sizeof(T));
        std::reverse(b, b + sizeof(T));
        std::memcpy(p + i, b, sizeof(T));
    }
}

// The byte reversal of each element within one 128-bit lane.
template <std::size_t kBytes>
__attribute__((target("avx2"))) __m256i ReverseMask() noexcept {
    // The shuffle picks bytes within each 128-bit half by the low four bits of the index, so both
    // halves of the mask hold the same numbers 0 to 15. For four-byte elements, k = 0 gives 3 and
    // k = 5 gives 4 + 3 - 1 = 6, so the mask runs 3 2 1 0 7 6 5 4 and so on.
    alignas(32) char m[32];
    for (int i = 0; i < 32; ++i) {
        const int lane = i / 16 * 16, k = i % 16;
        m[i] = static_cast<char>(lane % 16 + (k / int(kBytes)) * int(kBytes) + int(kBytes) - 1 - k % int(kBytes));
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// VectorFold over elements whose bytes are first reversed in place: one pass
// over the memory for both (a reader's big-endian pieces).
template <class Ops>
__attribute__((target("avx2"))) void VectorReverseFold(typename Ops::T* p, std::int64_t n, typename Ops::T& lo,
                                                       typename Ops::T& hi) noexcept {
    using T = typename Ops::T;
    // There is no early exit for short input: with n below kStep the vector loop does not run, and
    // the serial code at the end does all the work.
    constexpr std::int64_t kStep = 4 * Ops::kLanes;
    const __m256i mask = ReverseMask<sizeof(T)>();
    auto a0 = Ops::Set(MinimumIdentity<T>()), a1 = a0, a2 = a0, a3 = a0;
    auto b0 = Ops::Set(MaximumIdentity<T>()), b1 = b0, b2 = b0, b3 = b0;
    std::int64_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        // Each block is loaded, reversed and written back, and the reversed register is then
        // compared without being read again. Unaligned loads and stores are used, so p need not
        // lie on a 32-byte boundary.
        const __m256i r0 = _mm256_shuffle_epi8(_mm256_loadu_si256(q), mask);
        const __m256i r1 = _mm256_shuffle_epi8(_mm256_loadu_si256(q + 1), mask);
        const __m256i r2 = _mm256_shuffle_epi8(_mm256_loadu_si256(q + 2), mask);
        const __m256i r3 = _mm256_shuffle_epi8(_mm256_loadu_si256(q + 3), mask);
        _mm256_storeu_si256(q, r0);
        _mm256_storeu_si256(q + 1, r1);
        _mm256_storeu_si256(q + 2, r2);
        _mm256_storeu_si256(q + 3, r3);
        const auto v0 = Ops::Cast(r0), v1 = Ops::Cast(r1), v2 = Ops::Cast(r2), v3 = Ops::Cast(r3);
        a0 = Ops::Min(v0, a0), a1 = Ops::Min(v1, a1), a2 = Ops::Min(v2, a2), a3 = Ops::Min(v3, a3);
        b0 = Ops::Max(v0, b0), b1 = Ops::Max(v1, b1), b2 = Ops::Max(v2, b2), b3 = Ops::Max(v3, b3);
    }
    a0 = Ops::Min(Ops::Min(a1, a0), Ops::Min(a3, a2));
    b0 = Ops::Max(Ops::Max(b1, b0), Ops::Max(b3, b2));
    alignas(32) T la[Ops::kLanes], lb[Ops::kLanes];
    Ops::Store(la, a0);
    Ops::Store(lb, b0);
    T m = MinimumIdentity<T>(), M = MaximumIdentity<T>();
    // Without a full vector step the lanes still hold identities, which m and M already are.
    if (i > 0)
        for (int k = 0; k < Ops::kLanes; ++k) {
            m = la[k] < m ? la[k] : m;
            M = lb[k] > M ? lb[k] : M;
        }
    // The reversal has to come first, as the serial fold would otherwise compare values in the
    // wrong byte order.
    SerialReverse(p + i, n - i);
    SerialFold(p + i, n - i, m, M);
    if (m < lo) {
        // By now all of p has been reversed, so the scan for the first zero reads proper values.
        if constexpr (std::is_floating_point_v<T>)
            if (m == T(0)) m = FirstEqual(p, n, m);
        lo = m;
    }
    if (M > hi) {
        if constexpr (std::is_floating_point_v<T>)
            if (M == T(0)) M = FirstEqual(p, n, M);
        hi = M;
    }
}

// Asks the processor once and keeps the answer; the static's initialisation is thread-safe in C++.
// The explicit init call allows the question even before constructors have run, such as from
// another static initialiser.
bool HasAvx2() noexcept {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

template <class Ops>
void Fold(const typename Ops::T* p, std::int64_t n, typename Ops::T& lo, typename Ops::T& hi) noexcept {
    // An empty or negative count leaves lo and hi untouched, and p is not read.
    if (n <= 0) return;
    if (HasAvx2())
        VectorFold<Ops>(p, n, lo, hi);
    else
        SerialFold(p, n, lo, hi);
}

}  // namespace

namespace lumivex::cim {

// In each overload lo and hi are inputs as well as outputs: the caller sets them, to the
// identities or to the result of an earlier piece, and they move only when p holds something more
// extreme.
void FoldExtremes(const std::uint8_t* p, std::int64_t n, std::uint8_t& lo, std::uint8_t& hi) noexcept {
    Fold<OpsU8>(p, n, lo, hi);
}
void FoldExtremes(const std::int16_t* p, std::int64_t n, std::int16_t& lo, std::int16_t& hi) noexcept {
    Fold<OpsI16>(p, n, lo, hi);
}
void FoldExtremes(const std::uint16_t* p, std::int64_t n, std::uint16_t& lo, std::uint16_t& hi) noexcept {
    Fold<OpsU16>(p, n, lo, hi);
}
void FoldExtremes(const std::int32_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi) noexcept {
    Fold<OpsI32>(p, n, lo, hi);
}
void FoldExtremes(const std::uint32_t* p, std::int64_t n, std::uint32_t& lo, std::uint32_t& hi) noexcept {
    Fold<OpsU32>(p, n, lo, hi);
}
void FoldExtremes(const float* p, std::int64_t n, float& lo, float& hi) noexcept { Fold<OpsF32>(p, n, lo, hi); }
void FoldExtremes(const double* p, std::int64_t n, double& lo, double& hi) noexcept { Fold<OpsF64>(p, n, lo, hi); }

namespace plain {
// The same overloads bound to the serial rule whatever the processor, giving a reference against
// which the dispatched versions can be compared bit for bit.
void FoldExtremes(const std::uint8_t* p, std::int64_t n, std::uint8_t& lo, std::uint8_t& hi) noexcept {
    SerialFold(p, n, lo, hi);
}
void FoldExtremes(const std::int16_t* p, std::int64_t n, std::int16_t& lo, std::int16_t& hi) noexcept {
    SerialFold(p, n, lo, hi);
}
void FoldExtremes(const std::uint16_t* p, std::int64_t n, std::uint16_t& lo, std::uint16_t& hi) noexcept {
    SerialFold(p, n, lo, hi);
}
void FoldExtremes(const std::int32_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi) noexcept {
    SerialFold(p, n, lo, hi);
}
void FoldExtremes(const std::uint32_t* p, std::int64_t n, std::uint32_t& lo, std::uint32_t& hi) noexcept {
    SerialFold(p, n, lo, hi);
}
void FoldExtremes(const float* p, std::int64_t n, float& lo, float& hi) noexcept { SerialFold(p, n, lo, hi); }
void FoldExtremes(const double* p, std::int64_t n, double& lo, double& hi) noexcept { SerialFold(p, n, lo, hi); }
}  // namespace plain

// Reports which path the dispatching overloads take on this machine; the results are the same
// either way.
bool FoldExtremesVectorised() noexcept { return HasAvx2(); }

// Picks the element type once, so that later calls need nothing but a pointer and a count.
// isSigned matters for 16 and 32 bits alone: 8-bit data is taken as unsigned and the real types
// ignore the flag.
StoredExtremes::StoredExtremes(ImageDataType type, bool isSigned) noexcept {
    switch (type) {
        case DataTypeInt8: kind_ = Kind::U8; break;
        case DataTypeInt16: kind_ = isSigned ? Kind::I16 : Kind::U16; break;
        case DataTypeInt32: kind_ = isSigned ? Kind::I32 : Kind::U32; break;
        case DataTypeReal32: kind_ = Kind::F32; break;
        case DataTypeReal64: kind_ = Kind::F64; break;
        // With an unsupported type the running values are not set to identities, and Fold does
        // nothing afterwards.
        default: kind_ = Kind::None; return;
    }
    // The argument is a tag whose value is unused; its type selects the identities. A double holds
    // each of them exactly, the largest being 4294967295 among the integers.
    auto start = [this](auto tag) {
        using T = decltype(tag);
        lo_ = double(MinimumIdentity<T>());
        hi_ = double(MaximumIdentity<T>());
    };
    switch (kind_) {
        case Kind::U8: start(std::uint8_t{}); break;
        case Kind::I16: start(std::int16_t{}); break;
        case Kind::U16: start(std::uint16_t{}); break;
        case Kind::I32: start(std::int32_t{}); break;
        case Kind::U32: start(std::uint32_t{}); break;
        case Kind::F32: start(float{}); break;
        case Kind::F64: start(double{}); break;
        case Kind::None: break;
    }
}

// May be called repeatedly over consecutive pieces. Pieces must come in storage order if the sign
// of a zero extreme is to match that of a single fold. p must point to elements of the type chosen
// at construction.
void StoredExtremes::Fold(const void* p, std::int64_t count) noexcept {
    auto fold = [&](auto tag) {
        using T = decltype(tag);
        // The running values are T's own (or its identities): exact both ways.
        T lo = static_cast<T>(lo_), hi = static_cast<T>(hi_);
        FoldExtremes(static_cast<const T*>(p), count, lo, hi);
        lo_ = double(lo);
        hi_ = double(hi);
    };
    switch (kind_) {
        case Kind::U8: fold(std::uint8_t{}); break;
        case Kind::I16: fold(std::int16_t{}); break;
        case Kind::U16: fold(std::uint16_t{}); break;
        case Kind::I32: fold(std::int32_t{}); break;
        case Kind::U32: fold(std::uint32_t{}); break;
        case Kind::F32: fold(float{}); break;
        case Kind::F64: fold(double{}); break;
        case Kind::None: break;
    }
}

// Returns false before touching memory when it cannot do the work, and the caller then has to
// reverse and fold by itself. On true the elements in p have been reversed in place, so they must
// not be reversed again.
bool StoredExtremes::ReverseAndFold(void* p, std::int64_t count) noexcept {
    // This test precedes the one on count, so the answer depends on the type and the processor and
    // not on the length. Single bytes have no order to reverse.
    if (!HasAvx2() || kind_ == Kind::U8 || kind_ == Kind::None) return false;
    if (count <= 0) return true;
    auto fold = [&](auto tag, auto ops) {
        using T = decltype(tag);
        T lo = static_cast<T>(lo_), hi = static_cast<T>(hi_);
        VectorReverseFold<decltype(ops)>(static_cast<T*>(p), count, lo, hi);
        lo_ = double(lo);
        hi_ = double(hi);
    };
    switch (kind_) {
        case Kind::I16: fold(std::int16_t{}, OpsI16{}); break;
        case Kind::U16: fold(std::uint16_t{}, OpsU16{}); break;
        case Kind::I32: fold(std::int32_t{}, OpsI32{}); break;
        case Kind::U32: fold(std::uint32_t{}, OpsU32{}); break;
        case Kind::F32: fold(float{}, OpsF32{}); break;
        case Kind::F64: fold(double{}, OpsF64{}); break;
        default: return false;
    }
    return true;
}

// Combines the results of two parts folded separately. On a tie this object's value stays, so the
// argument must cover the later part for zeros to keep the sign of the first one. An empty later
// part holds identities and changes nothing. Kinds are not compared: both sides must hold the same
// element type.
void StoredExtremes::Merge(const StoredExtremes& later) noexcept {
    lo_ = later.lo_ < lo_ ? later.lo_ : lo_;
    hi_ = later.hi_ > hi_ ? later.hi_ : hi_;
}

std::tuple<double, double> StoredExtremes::Result() const noexcept {
    // hi_ below lo_ means that no value has entered, since one value alone makes them equal. The
    // test is negated, so equal values, infinities among them, are returned as they are.
    if (!(hi_ < lo_)) return {lo_, hi_};
    // For integers these are the identities themselves; for floating types they replace the
    // infinities, so empty or all-NaN data gives the largest finite value as minimum and the
    // lowest as maximum.
    auto none = [](auto tag) -> std::tuple<double, double> {
        using T = decltype(tag);
        return {double(std::numeric_limits<T>::max()), double(std::numeric_limits<T>::lowest())};
    };
    switch (kind_) {
        case Kind::U8: return none(std::uint8_t{});
        case Kind::I16: return none(std::int16_t{});
        case Kind::U16: return none(std::uint16_t{});
        case Kind::I32: return none(std::int32_t{});
        case Kind::U32: return none(std::uint32_t{});
        case Kind::F32: return none(float{});
        case Kind::F64: return none(double{});
        case Kind::None: break;
    }
    return {0.0, 0.0};
}

}  // namespace lumivex::cim
