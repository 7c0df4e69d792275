// The engine's tap loops, cloned for AVX2 (without FMA: the same bits as the
// baseline build).
#include "RowMath.h"

#include <cstring>

namespace lumivex::img::filter {

__attribute__((target_clones("avx2", "default"))) void RowScaled(float* o, const float* s, float k, int n) noexcept {
    for (int i = 0; i < n; ++i) o[i] = 0.0f + k * s[i];
}

__attribute__((target_clones("avx2", "default"))) void RowAddScaled(float* o, const float* s, float k, int n) noexcept {
    for (int i = 0; i < n; ++i) o[i] += k * s[i];
}

namespace {

// Eight floats, one register in the AVX2 build (two in the baseline one);
// each lane's products and sums are plain float operations. The helpers are
// always inlined, so no call passes the type between the two builds (the
// note on its calling convention does not apply).
#if defined(__clang__)
// clang refuses a 32-byte vector passed or returned in the baseline build
// even by an inlined helper: there the eight lanes are two halves, with the
// same plain float operation in each lane.
typedef float V4 __attribute__((vector_size(16)));
struct V8 {
    V4 lo, hi;
};
[[gnu::always_inline]] inline V8 operator*(V8 a, V8 b) noexcept { return {a.lo * b.lo, a.hi * b.hi}; }
[[gnu::always_inline]] inline V8 operator+(V8 a, V8 b) noexcept { return {a.lo + b.lo, a.hi + b.hi}; }
[[gnu::always_inline]] inline V8& operator+=(V8& a, V8 b) noexcept { return a = a + b; }
#else
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float V8 __attribute__((vector_size(32)));
#endif
[[gnu::always_inline]] inline V8 Load(const float* p) noexcept {
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store(float* p, V8 v) noexcept { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline V8 Splat(float k) noexcept {
    V8 v;
    const float lanes[8] = {k, k, k, k, k, k, k, k};
    std::memcpy(&v, lanes, sizeof v);
    return v;
}

// A fixed number of taps: the products of one column stay in a register
// and the loop over the columns vectorises.
template <int T>
__attribute__((always_inline)) inline void Taps(float* o, const float* s, const float* w, int n) noexcept {
    float k[T];
    for (int t = 0; t < T; ++t) k[t] = w[t];
    for (int i = 0; i < n; ++i) {
        float acc = o[i];
        for (int t = 0; t < T; ++t) acc += k[t] * s[i + t];
        o[i] = acc;
    }
}

}  // namespace

__attribute__((target_clones("avx2", "default"))) void RowAddTaps(float* o, const float* s, const float* w, int taps,
                                                                  int n) noexcept {
    switch (taps) {
        case 3: Taps<3>(o, s, w, n); return;
        case 5: Taps<5>(o, s, w, n); return;
        case 7: Taps<7>(o, s, w, n); return;
        case 9: Taps<9>(o, s, w, n); return;
        case 11: Taps<11>(o, s, w, n); return;
        case 13: Taps<13>(o, s, w, n); return;
        default: {
            // Blocks of 16 columns whose sums stay in registers over every
            // tap.
            int i0 = 0;
            for (; i0 + 16 <= n; i0 += 16) {
                V8 a0 = Load(o + i0), a1 = Load(o + i0 + 8);
                for (int t = 0; t < taps; ++t) {
                    const V8 k = Splat(w[t]);
                    a0 += k * Load(s + i0 + t);
                    a1 += k * Load(s + i0 + t + 8);
                }
                Store(o + i0, a0), Store(o + i0 + 8, a1);
            }
            for (int t = 0; t < taps; ++t)
                for (int i = i0; i < n; ++i) o[i] += w[t] * s[i + t];
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void RowWeightedSum(float* o, const float* const* r, const float* w,
                                                                      int rows, int n) noexcept {
    if (rows <= 0) return;
    int i0 = 0;
    for (; i0 + 16 <= n; i0 += 16) {
        const V8 k0 = Splat(w[0]), zero = Splat(0.0f);
        V8 a0 = zero + k0 * Load(r[0] + i0), a1 = zero + k0 * Load(r[0] + i0 + 8);
        for (int t = 1; t < rows; ++t) {
            const V8 k = Splat(w[t]);
            a0 += k * Load(r[t] + i0);
            a1 += k * Load(r[t] + i0 + 8);
        }
        Store(o + i0, a0), Store(o + i0 + 8, a1);
    }
    for (int i = i0; i < n; ++i) {
        float acc = 0.0f + w[0] * r[0][i];
        for (int t = 1; t < rows; ++t) acc += w[t] * r[t][i];
        o[i] = acc;
    }
}

}  // namespace lumivex::img::filter
