// The engine's tap loops, cloned for AVX2 (without FMA: the same bits as the
// baseline build).
#include "RowMath.h"

namespace lumivex::img::filter {

__attribute__((target_clones("avx2", "default"))) void RowScaled(float* o, const float* s, float k, int n) noexcept {
    for (int i = 0; i < n; ++i) o[i] = 0.0f + k * s[i];
}

__attribute__((target_clones("avx2", "default"))) void RowAddScaled(float* o, const float* s, float k, int n) noexcept {
    for (int i = 0; i < n; ++i) o[i] += k * s[i];
}

namespace {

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
        default:
            for (int t = 0; t < taps; ++t)
                for (int i = 0; i < n; ++i) o[i] += w[t] * s[i + t];
    }
}

}  // namespace lumivex::img::filter
