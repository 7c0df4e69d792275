// The Lab conversions of CColor for float rows in one vector pass: the same
// formula (brightness weighting, matrix, thresholds and both branches) with
// the arithmetic in float, eight colours at a time. The transcendental steps
// are written out at float precision: the cube root from an exponent guess
// and two Halley steps, the powers as exp2(p log2 m) with a series for each.
// A group of colours holding one outside the ordinary range (not finite, or
// so large that a float intermediate could overflow) takes the double
// formula instead, so such values give exactly what CColor gives.
#include "qorimg/ZylColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

namespace {

constexpr double kWhite = 5.6508;
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.29;
constexpr double kSlope = 7.78;

// Largest magnitude of an input the float pass takes: (1e6)^1.2 times 1e6
// stays far below the float range, and so does a Lab value of 1e4 cubed.
constexpr float kRgbLimit = 1e6f;
constexpr float kLabLimit = 1e4f;

// The inverse matrix of XyzToRgb as one matrix from (x, y, z) against the
// white, computed once in double from the rows of the three-step solution.
struct Inverse {
    double b[3], g[3], r[3];
};
constexpr Inverse MakeInverse() {
    constexpr double d = 61.365124684103996;
    Inverse m{};
    m.b[0] = kWhite * 0.0565 / d;
    m.b[1] = kWhite * -0.0565 * 2.7689 / d;
    m.b[2] = kWhite * 10.95948923 / d;
    m.g[0] = -5.5943 * m.b[0] / 0.0565;
    m.g[1] = -5.5943 * m.b[1] / 0.0565;
    m.g[2] = (kWhite - 5.5943 * m.b[2]) / 0.0565;
    m.r[0] = -4.5907 * m.g[0] - 0.0601 * m.b[0];
    m.r[1] = kWhite - 4.5907 * m.g[1] - 0.0601 * m.b[1];
    m.r[2] = -4.5907 * m.g[2] - 0.0601 * m.b[2];
    return m;
}
constexpr Inverse kInverse = MakeInverse();

void RgbToLabScalar(const float* r, const float* g, const float* b, int n, float* L, float* a, float* bb) {
    for (int i = 0; i < n; ++i) {
        CColor c;
        c.RgbToLab(r[i], g[i], b[i]);
        L[i] = float(c.GetL()), a[i] = float(c.Geta()), bb[i] = float(c.Getb());
    }
}

void LabToRgbScalar(const float* l, const float* a, const float* b, int n, float* R, float* G, float* B) {
    for (int i = 0; i < n; ++i) {
        CColor c;
        c.LabToRgb(l[i], a[i], b[i]);
        R[i] = float(c.GetR()), G[i] = float(c.GetG()), B[i] = float(c.GetB());
    }
}

#define LV_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

LV_AVX2 __m256 Set(double v) { return _mm256_set1_ps(float(v)); }

// log2 of a positive normal x: the exponent, and the mantissa on
// [sqrt(1/2), sqrt(2)) through ln m = 2 atanh((m - 1) / (m + 1)), whose
// series to the ninth power leaves less than 1e-9.
LV_AVX2 __m256 Log2(__m256 x) {
    const __m256i bits = _mm256_castps_si256(x);
    __m256i e = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
    __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7fffff)), _mm256_set1_epi32(0x3f800000)));
    const __m256 big = _mm256_cmp_ps(m, Set(1.4142135623730951), _CMP_GT_OQ);
    m = _mm256_blendv_ps(m, _mm256_mul_ps(m, Set(0.5)), big);
    e = _mm256_sub_epi32(e, _mm256_castps_si256(big));  // the mask is -1 where m was halved
    const __m256 u = _mm256_div_ps(_mm256_sub_ps(m, Set(1.0)), _mm256_add_ps(m, Set(1.0)));
    const __m256 u2 = _mm256_mul_ps(u, u);
    __m256 s = _mm256_fmadd_ps(u2, Set(1.0 / 9.0), Set(1.0 / 7.0));
    s = _mm256_fmadd_ps(s, u2, Set(1.0 / 5.0));
    s = _mm256_fmadd_ps(s, u2, Set(1.0 / 3.0));
    s = _mm256_fmadd_ps(s, u2, Set(1.0));
    const __m256 ln = _mm256_mul_ps(_mm256_mul_ps(u, s), Set(2.0));
    return _mm256_fmadd_ps(ln, Set(1.4426950408889634), _mm256_cvtepi32_ps(e));
}

// 2^y for y in [-125, 127]: the nearest integer k in the exponent field and
// 2^f, |f| <= 1/2, by the exponential series to the seventh power (below
// 1e-8 relative).
LV_AVX2 __m256 Exp2(__m256 y) {
    y = _mm256_min_ps(_mm256_max_ps(y, Set(-125.0)), Set(127.0));
    const __m256 k = _mm256_round_ps(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 z = _mm256_mul_ps(_mm256_sub_ps(y, k), Set(0.6931471805599453));
    __m256 p = _mm256_fmadd_ps(z, Set(1.0 / 5040.0), Set(1.0 / 720.0));
    p = _mm256_fmadd_ps(p, z, Set(1.0 / 120.0));
    p = _mm256_fmadd_ps(p, z, Set(1.0 / 24.0));
    p = _mm256_fmadd_ps(p, z, Set(1.0 / 6.0));
    p = _mm256_fmadd_ps(p, z, Set(0.5));
    p = _mm256_fmadd_ps(p, z, Set(1.0));
    p = _mm256_fmadd_ps(p, z, Set(1.0));
    const __m256i step = _mm256_slli_epi32(_mm256_cvtps_epi32(k), 23);
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p), step));
}

// The brightness factor m >= 1e-7 ? m^p : 1.
LV_AVX2 __m256 Brightness(__m256 m, double p) {
    const __m256 floor = Set(1e-7);
    const __m256 v = Exp2(_mm256_mul_ps(Set(p), Log2(_mm256_max_ps(m, floor))));
    return _mm256_blendv_ps(Set(1.0), v, _mm256_cmp_ps(m, floor, _CMP_GE_OQ));
}

// The cube root of x >= 0.008856 (the only values the formula roots): the
// exponent divided by three in the bit pattern (a few per cent off), then
// two Halley steps y (y^3 + 2x) / (2 y^3 + x), each cubing the error.
LV_AVX2 __m256 CubeRoot(__m256 x) {
    const __m256 bits = _mm256_cvtepi32_ps(_mm256_castps_si256(x));
    __m256 y = _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(bits, Set(1.0 / 3.0))), _mm256_set1_epi32(709921077)));
    for (int i = 0; i < 2; ++i) {
        const __m256 y3 = _mm256_mul_ps(_mm256_mul_ps(y, y), y);
        y = _mm256_mul_ps(y, _mm256_div_ps(_mm256_fmadd_ps(Set(2.0), x, y3), _mm256_fmadd_ps(Set(2.0), y3, x)));
    }
    return y;
}

// The Lab function of a value against the white: above the threshold its
// cube root, below it the line.
LV_AVX2 __m256 LabF(__m256 t) {
    const __m256 eps = Set(kEpsilon);
    const __m256 line = _mm256_fmadd_ps(Set(kSlope), t, Set(16.0 / 116.0));
    return _mm256_blendv_ps(line, CubeRoot(_mm256_max_ps(t, eps)), _mm256_cmp_ps(t, eps, _CMP_GT_OQ));
}

// Whether all eight colours are finite with no component beyond the limit
// (a NaN fails every ordered comparison).
LV_AVX2 bool Ordinary(__m256 a, __m256 b, __m256 c, float limit) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), top = _mm256_set1_ps(limit);
    const __m256 ok = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(a, magnitude), top, _CMP_LE_OQ),
                                                  _mm256_cmp_ps(_mm256_and_ps(b, magnitude), top, _CMP_LE_OQ)),
                                    _mm256_cmp_ps(_mm256_and_ps(c, magnitude), top, _CMP_LE_OQ));
    return _mm256_movemask_ps(ok) == 0xff;
}

LV_AVX2 void RgbToLab8(const float* r, const float* g, const float* b, float* L, float* A, float* B) {
    const __m256 vr = _mm256_loadu_ps(r), vg = _mm256_loadu_ps(g), vb = _mm256_loadu_ps(b);
    if (!Ordinary(vr, vg, vb, kRgbLimit)) {
        RgbToLabScalar(r, g, b, 8, L, A, B);
        return;
    }
    const __m256 m = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(vr, vg), vb), Set(1.0 / 3.0));
    const __m256 e = Brightness(m, 2.2 - 1.0);
    const __m256 R = _mm256_mul_ps(e, vr), G = _mm256_mul_ps(e, vg), Bl = _mm256_mul_ps(e, vb);
    const __m256 x = _mm256_fmadd_ps(Set(2.7689 / kWhite), R,
                                     _mm256_fmadd_ps(Set(1.7517 / kWhite), G, _mm256_mul_ps(Set(1.1302 / kWhite), Bl)));
    const __m256 y = _mm256_fmadd_ps(Set(1.0 / kWhite), R,
                                     _mm256_fmadd_ps(Set(4.5907 / kWhite), G, _mm256_mul_ps(Set(0.0601 / kWhite), Bl)));
    const __m256 z = _mm256_fmadd_ps(Set(0.0565 / kWhite), G, _mm256_mul_ps(Set(5.5943 / kWhite), Bl));
    const __m256 fx = LabF(x), fy = LabF(y), fz = LabF(z);
    const __m256 above = _mm256_cmp_ps(y, Set(kEpsilon), _CMP_GT_OQ);
    _mm256_storeu_ps(
        L, _mm256_blendv_ps(_mm256_mul_ps(Set(kKappa), y), _mm256_fmsub_ps(Set(116.0), fy, Set(16.0)), above));
    _mm256_storeu_ps(A, _mm256_mul_ps(Set(500.0), _mm256_sub_ps(fx, fy)));
    _mm256_storeu_ps(B, _mm256_mul_ps(Set(200.0), _mm256_sub_ps(fy, fz)));
}

// The inverse of the Lab function on f: above the threshold's root its
// cube, below it the line.
LV_AVX2 __m256 LabFInverse(__m256 f) {
    const __m256 cube = _mm256_mul_ps(_mm256_mul_ps(f, f), f);
    const __m256 line = _mm256_mul_ps(_mm256_sub_ps(f, Set(16.0 / 116.0)), Set(1.0 / kSlope));
    return _mm256_blendv_ps(line, cube, _mm256_cmp_ps(f, Set(std::cbrt(kEpsilon)), _CMP_GT_OQ));
}

// One row of the inverse matrix, negative results raised to 0.
LV_AVX2 __m256 InverseRow(const double* c, __m256 x, __m256 y, __m256 z) {
    const __m256 v = _mm256_fmadd_ps(Set(c[0]), x, _mm256_fmadd_ps(Set(c[1]), y, _mm256_mul_ps(Set(c[2]), z)));
    return _mm256_max_ps(v, _mm256_setzero_ps());
}

LV_AVX2 void LabToRgb8(const float* l, const float* a, const float* b, float* R, float* G, float* B) {
    const __m256 vl = _mm256_loadu_ps(l), va = _mm256_loadu_ps(a), vb = _mm256_loadu_ps(b);
    if (!Ordinary(vl, va, vb, kLabLimit)) {
        LabToRgbScalar(l, a, b, 8, R, G, B);
        return;
    }
    // Y from L; where it lies above the threshold its cube root is
    // (L + 16) / 116 itself.
    const __m256 t = _mm256_mul_ps(_mm256_add_ps(vl, Set(16.0)), Set(1.0 / 116.0));
    const __m256 y = _mm256_blendv_ps(_mm256_mul_ps(vl, Set(1.0 / kKappa)), _mm256_mul_ps(_mm256_mul_ps(t, t), t),
                                      _mm256_cmp_ps(vl, Set(kKappa * kEpsilon), _CMP_GT_OQ));
    const __m256 fy = _mm256_blendv_ps(_mm256_fmadd_ps(Set(kSlope), y, Set(16.0 / 116.0)), t,
                                       _mm256_cmp_ps(y, Set(kEpsilon), _CMP_GT_OQ));
    const __m256 xx = LabFInverse(_mm256_fmadd_ps(va, Set(1.0 / 500.0), fy));
    const __m256 zz = LabFInverse(_mm256_fnmadd_ps(vb, Set(1.0 / 200.0), fy));
    const __m256 vr = InverseRow(kInverse.r, xx, y, zz), vg = InverseRow(kInverse.g, xx, y, zz),
                 vB = InverseRow(kInverse.b, xx, y, zz);
    const __m256 m = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(vr, vg), vB), Set(1.0 / 3.0));
    const __m256 e = Brightness(m, 1.0 / 2.2 - 1.0);
    _mm256_storeu_ps(R, _mm256_mul_ps(e, vr));
    _mm256_storeu_ps(G, _mm256_mul_ps(e, vg));
    _mm256_storeu_ps(B, _mm256_mul_ps(e, vB));
}

// Whole groups of eight in place, the last part group through a padded copy
// so that every colour takes the same path wherever it stands in the row.
template <void (*kernel)(const float*, const float*, const float*, float*, float*, float*)>
__attribute__((target("avx2,fma"))) void Rows8(const float* p, const float* q, const float* s, int n, float* o0,
                                               float* o1, float* o2) {
    int i = 0;
    for (; i + 8 <= n; i += 8) kernel(p + i, q + i, s + i, o0 + i, o1 + i, o2 + i);
    if (i < n) {
        float in[3][8] = {}, out[3][8];
        const int k = n - i;
        std::copy(p + i, p + n, in[0]), std::copy(q + i, q + n, in[1]), std::copy(s + i, s + n, in[2]);
        kernel(in[0], in[1], in[2], out[0], out[1], out[2]);
        std::copy(out[0], out[0] + k, o0 + i), std::copy(out[1], out[1] + k, o1 + i),
            std::copy(out[2], out[2] + k, o2 + i);
    }
}

bool HasAvx2Fma() {
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

}  // namespace

void CColor::RgbToLab(const float* r, const float* g, const float* b, int n, float* L, float* a, float* bb) {
    if (HasAvx2Fma())
        Rows8<RgbToLab8>(r, g, b, n, L, a, bb);
    else
        RgbToLabScalar(r, g, b, n, L, a, bb);
}

void CColor::LabToRgb(const float* l, const float* a, const float* b, int n, float* R, float* G, float* B) {
    if (HasAvx2Fma())
        Rows8<LabToRgb8>(l, a, b, n, R, G, B);
    else
        LabToRgbScalar(l, a, b, n, R, G, B);
}
