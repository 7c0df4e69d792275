// Whole-plane passes of the interpolator's rules for the resolution change
// and the rotation.
//
// The bits are those of CInterp::Do: the separable methods sum, per tap row
// (top first), the products sample x column weight (left first) from 0.0 in
// double, then row sum x row weight from 0.0. That order is a horizontal
// pass over each source row kept in double, followed by a vertical pass over
// the kept rows, so the passes reproduce it exactly; the bilinear rule is
// not separable in its rounding (the two weights are multiplied before the
// sample) and is evaluated per pixel from the column and row factors.
//
// The inner loops are built twice, for the x86-64 baseline and for AVX2
// (without FMA, so no product is fused with its sum), and chosen once per
// call by the processor.
#include "ResamplePasses.h"

#include "InterpWeights.h"
#include "qorimg/ImgSupport.h"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace lumivex::img::geometry {

namespace {

inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// A plane kept in one block, read by the rotation's samplers.
struct PlaneView {
    const float* base;
    std::size_t stride;
    int w, h;
    float At(int x, int y) const { return base[std::size_t(y) * stride + std::size_t(x)]; }
};

// A plane of a line-block store, read pixel by pixel, each pixel's block
// pinned until the value is read (other threads fetch blocks meanwhile).
struct StoreView {
    const CZylImage* image;
    int plane;
    int w, h;
    float At(int x, int y) const {
        CVmImage::AutoReleaseHandle pin = image->ScopedHandle();
        return *image->GetImageAdr(x, y, plane, CZylImage::ModeReadLock, pin);
    }
};

// The inner loops (ResampleLoops.inc), for the baseline and for AVX2.
namespace base {
#include "ResampleLoops.inc"
}  // namespace base

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#include "ResampleLoops.inc"

// The bilinear row four columns at a time: the same products and sums in
// the same order as the scalar loop, the zero-fraction columns chosen by a
// blend.
void BilinearRowVector(const float* a, const float* b, double fy, const int* c0, const int* c1, const double* fx, int n,
                       float* out) {
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d vfy = _mm256_set1_pd(fy), gy = _mm256_set1_pd(1.0 - fy);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128i i0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + j));
        const __m128i i1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + j));
        const __m256d f = _mm256_loadu_pd(fx + j), g = _mm256_sub_pd(one, f);
        // Where the four columns and their right neighbours lie within
        // eight values from the first (enlarging, or shrinking a little),
        // one masked load per row and two permutes take the place of the
        // gathers; the mask keeps the load within the columns read.
        const int first = c0[j], span = c1[j + 3] - first;
        const bool near = span >= 0 && span < 8 &&
                          _mm_movemask_epi8(_mm_cmpeq_epi32(i1, _mm_add_epi32(i0, _mm_set1_epi32(1)))) == 0xFFFF;
        __m256i left = _mm256_setzero_si256(), right = left, mask = left;
        if (near) {
            const __m128i o = _mm_sub_epi32(i0, _mm_set1_epi32(first));
            left = _mm256_castsi128_si256(o);
            right = _mm256_castsi128_si256(_mm_add_epi32(o, _mm_set1_epi32(1)));
            mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(span + 1), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        }
        const auto pick = [&](const float* row, __m128& p0, __m128& p1) {
            if (near) {
                const __m256 v = _mm256_maskload_ps(row + first, mask);
                p0 = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(v, left));
                p1 = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(v, right));
            } else {
                p0 = _mm_i32gather_ps(row, i0, 4);
                p1 = _mm_i32gather_ps(row, i1, 4);
            }
        };
        __m128 a0, a1;
        pick(a, a0, a1);
        const __m256d p00 = _mm256_cvtps_pd(a0), p10 = _mm256_cvtps_pd(a1);
        const __m256d whole = _mm256_cmp_pd(f, zero, _CMP_EQ_OQ);
        __m256d v;
        if (fy == 0.0) {
            const __m256d row = _mm256_add_pd(_mm256_mul_pd(g, p00), _mm256_mul_pd(f, p10));
            v = _mm256_blendv_pd(row, p00, whole);
        } else {
            __m128 b0, b1;
            pick(b, b0, b1);
            const __m256d p01 = _mm256_cvtps_pd(b0), p11 = _mm256_cvtps_pd(b1);
            __m256d full = _mm256_mul_pd(_mm256_mul_pd(g, gy), p00);
            full = _mm256_add_pd(full, _mm256_mul_pd(_mm256_mul_pd(f, gy), p10));
            full = _mm256_add_pd(full, _mm256_mul_pd(_mm256_mul_pd(g, vfy), p01));
            full = _mm256_add_pd(full, _mm256_mul_pd(_mm256_mul_pd(f, vfy), p11));
            const __m256d column = _mm256_add_pd(_mm256_mul_pd(gy, p00), _mm256_mul_pd(vfy, p01));
            v = _mm256_blendv_pd(full, column, whole);
        }
        _mm_storeu_ps(out + j, _mm256_cvtpd_ps(v));
    }
    if (j < n) BilinearRow(a, b, fy, c0 + j, c1 + j, fx + j, n - j, out + j);
}

void NearestRowVector(const float* row, const int* index, int n, float* out) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + j));
        _mm256_storeu_ps(out + j, _mm256_i32gather_ps(row, i, 4));
    }
    for (; j < n; ++j) out[j] = row[index[j]];
}

// The even elements of 8 floats from p, in order.
inline __m128 Evens(const float* p) {
    const __m256 v = _mm256_loadu_ps(p);
    return _mm256_castps256_ps128(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
}

// HorizontalPass where tap k of column j reads row[2j + k] (halving):
// contiguous loads instead of gathers.
void HorizontalPassStride2Vector(const float* row, const double* weight, int taps, std::size_t stride, int n,
                                 double* acc) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        __m256d sum = _mm256_setzero_pd();
        for (int k = 0; k < taps; ++k) {
            const __m256d p = _mm256_cvtps_pd(Evens(row + 2 * j + k));
            sum = _mm256_add_pd(sum, _mm256_mul_pd(p, _mm256_loadu_pd(weight + std::size_t(k) * stride + j)));
        }
        _mm256_storeu_pd(acc + j, sum);
    }
    for (; j < n; ++j) {
        double sum = 0.0;
        for (int k = 0; k < taps; ++k) sum += double(row[2 * j + k]) * weight[std::size_t(k) * stride + j];
        acc[j] = sum;
    }
}

// out[j] = float(double(row[2j])): the bilinear rule where every fraction is
// zero (the float-double-float trip keeps its treatment of NaN).
// Eight at a time, the trip done as its effect: a NaN gets its quiet bit,
// every other value stays as it is.
void PickStride2Vector(const float* row, int n, float* out) {
    const __m256 quiet = _mm256_castsi256_ps(_mm256_set1_epi32(0x00400000));
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256 a = _mm256_loadu_ps(row + 2 * j), b = _mm256_loadu_ps(row + 2 * j + 8);
        const __m256 evens = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8));
        const __m256 nan = _mm256_cmp_ps(evens, evens, _CMP_UNORD_Q);
        _mm256_storeu_ps(out + j, _mm256_or_ps(evens, _mm256_and_ps(nan, quiet)));
    }
    for (; j < n; ++j) out[j] = float(double(row[2 * j]));
}

// The Keys weight with a = -0.5 of four distances as CubicWeight computes
// it, piece by piece: the inner piece at t = |d|,
inline __m256d CubicNear(__m256d t) {
    return _mm256_add_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.5), t), t)),
                         _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(1.5), t), t), t));
}

// the outer piece,
inline __m256d CubicFar(__m256d t) {
    const __m256d cubic = _mm256_mul_pd(_mm256_mul_pd(t, t), t);
    return _mm256_mul_pd(
        _mm256_set1_pd(-0.5),
        _mm256_sub_pd(_mm256_add_pd(_mm256_sub_pd(cubic, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(5.0), t), t)),
                                    _mm256_mul_pd(_mm256_set1_pd(8.0), t)),
                      _mm256_set1_pd(4.0)));
}

inline __m256d Magnitude(__m256d d) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), d); }

// and the four tap weights of fractions f in [0, 1), at distances (f + 1) - c
// for taps c = 0..3 as RotSeparable forms them. The middle two distances lie in [-1, 1] (the
// subtractions are exact), so CubicWeight takes its inner piece; the outer
// two lie in [1, 2], where it takes the inner piece only at exactly 1.
inline void CubicTaps(__m256d f, __m256d* w) {
    const __m256d f1 = _mm256_add_pd(f, _mm256_set1_pd(1.0)), one = _mm256_set1_pd(1.0);
    const __m256d t0 = f1, t3 = Magnitude(_mm256_sub_pd(f1, _mm256_set1_pd(3.0)));
    w[0] = _mm256_blendv_pd(CubicFar(t0), CubicNear(t0), _mm256_cmp_pd(t0, one, _CMP_LE_OQ));
    w[1] = CubicNear(Magnitude(_mm256_sub_pd(f1, one)));
    w[2] = CubicNear(Magnitude(_mm256_sub_pd(f1, _mm256_set1_pd(2.0))));
    w[3] = _mm256_blendv_pd(CubicFar(t3), CubicNear(t3), _mm256_cmp_pd(t3, one, _CMP_LE_OQ));
}

inline __m128i ClampIndex(__m128i v, __m128i hi) { return _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), hi); }

// Where four pixels of a rotation row, from column k on, fall in the
// source: the mask of the lanes that lie inside it, and the whole parts and
// fractions of their positions. Outside lanes sample the origin; their
// values are not used.
inline int RotationLanes(const PlaneView& P, double startX, double y, double cx, double cy, double sinR, double cosR,
                         int k, __m128i& i, __m128i& j, __m256d& fx, __m256d& fy) {
    const double lastX = P.w - 1, lastY = P.h - 1;
    const __m256d vcx = _mm256_set1_pd(cx), vcy = _mm256_set1_pd(cy), vs = _mm256_set1_pd(sinR),
                  vc = _mm256_set1_pd(cosR), below = _mm256_set1_pd(cy - y), zero = _mm256_setzero_pd();
    const __m256d X = _mm256_add_pd(_mm256_set1_pd(startX), _mm256_setr_pd(k, k + 1, k + 2, k + 3));
    const __m256d dx = _mm256_sub_pd(X, vcx);
    const __m256d sx = _mm256_sub_pd(_mm256_add_pd(vcx, _mm256_mul_pd(vc, dx)), _mm256_mul_pd(vs, below));
    const __m256d sy = _mm256_sub_pd(_mm256_sub_pd(vcy, _mm256_mul_pd(vs, dx)), _mm256_mul_pd(vc, below));
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sx, _mm256_set1_pd(lastX), _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(sy, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, _mm256_set1_pd(lastY), _CMP_LE_OQ)));
    const int mask = _mm256_movemask_pd(inside);
    if (mask == 0) return 0;
    const __m256d px = _mm256_and_pd(inside, sx), py = _mm256_and_pd(inside, sy);
    i = _mm256_cvttpd_epi32(px);
    j = _mm256_cvttpd_epi32(py);
    fx = _mm256_sub_pd(px, _mm256_cvtepi32_pd(i));
    fy = _mm256_sub_pd(py, _mm256_cvtepi32_pd(j));
    return mask;
}

// The bicubic rotation row four pixels at a time: positions, weights and
// sums as RotateRowBody with RotSeparable<4, false> evaluates them, the taps
// gathered by element index (planes below 2^31 pixels).
void RotateBicubicRow(const PlaneView& P, double startX, double y, double cx, double cy, double sinR, double cosR,
                      float outside, int n, float* out) {
    const __m256d zero = _mm256_setzero_pd();
    const __m128i wHi = _mm_set1_epi32(P.w - 1), hHi = _mm_set1_epi32(P.h - 1), stride = _mm_set1_epi32(int(P.stride));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i i, j;
        __m256d fx, fy;
        const int mask = RotationLanes(P, startX, y, cx, cy, sinR, cosR, k, i, j, fx, fy);
        if (mask == 0) {
            for (int l = 0; l < 4; ++l) out[k + l] = outside;
            continue;
        }
        __m256d cw[4], rw[4];
        CubicTaps(fx, cw);
        CubicTaps(fy, rw);
        __m128i cols[4];
        for (int c = 0; c < 4; ++c) cols[c] = ClampIndex(_mm_add_epi32(i, _mm_set1_epi32(c - 1)), wHi);
        // Away from the edges no tap is clamped and each pixel's four taps
        // of a row are neighbours: four loads and a transpose per row.
        const bool interior =
            mask == 15 &&
            _mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmplt_epi32(i, _mm_set1_epi32(1)), _mm_cmpgt_epi32(i, _mm_set1_epi32(P.w - 3))),
                _mm_or_si128(_mm_cmplt_epi32(j, _mm_set1_epi32(1)), _mm_cmpgt_epi32(j, _mm_set1_epi32(P.h - 3))))) == 0;
        __m256d sum = zero;
        if (interior) {
            alignas(16) int ii[4], jj[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ii), i);
            _mm_store_si128(reinterpret_cast<__m128i*>(jj), j);
            const float* at[4];
            for (int l = 0; l < 4; ++l) at[l] = P.base + std::size_t(jj[l] - 1) * P.stride + std::size_t(ii[l] - 1);
            for (int r = 0; r < 4; ++r) {
                __m128 t0 = _mm_loadu_ps(at[0] + std::size_t(r) * P.stride);
                __m128 t1 = _mm_loadu_ps(at[1] + std::size_t(r) * P.stride);
                __m128 t2 = _mm_loadu_ps(at[2] + std::size_t(r) * P.stride);
                __m128 t3 = _mm_loadu_ps(at[3] + std::size_t(r) * P.stride);
                _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
                const __m128 tc[4] = {t0, t1, t2, t3};
                __m256d rs = zero;
                for (int c = 0; c < 4; ++c) rs = _mm256_add_pd(rs, _mm256_mul_pd(_mm256_cvtps_pd(tc[c]), cw[c]));
                sum = _mm256_add_pd(sum, _mm256_mul_pd(rs, rw[r]));
            }
        } else {
            for (int r = 0; r < 4; ++r) {
                const __m128i rowStart =
                    _mm_mullo_epi32(ClampIndex(_mm_add_epi32(j, _mm_set1_epi32(r - 1)), hHi), stride);
                __m256d rs = zero;
                for (int c = 0; c < 4; ++c) {
                    const __m256d p = _mm256_cvtps_pd(_mm_i32gather_ps(P.base, _mm_add_epi32(rowStart, cols[c]), 4));
                    rs = _mm256_add_pd(rs, _mm256_mul_pd(p, cw[c]));
                }
                sum = _mm256_add_pd(sum, _mm256_mul_pd(rs, rw[r]));
            }
        }
        alignas(16) float v[4];
        _mm_store_ps(v, _mm256_cvtpd_ps(sum));
        for (int l = 0; l < 4; ++l) out[k + l] = (mask >> l) & 1 ? v[l] : outside;
    }
    if (k < n)
        RotateRowBody(P, RotSeparable<4, false, PlaneView>, startX + k, y, cx, cy, sinR, cosR, outside, n - k, out + k);
}

// The bilinear rotation row four pixels at a time: positions as
// RotateBicubicRow, and of RotBilinear's four forms (both fractions zero,
// one of them zero, neither) each lane takes the one RotBilinear takes, with
// the same products summed in the same order. Lanes whose fraction is zero
// never use the neighbour they would have read, so an infinity there stays
// out of the sum as in RotBilinear.
void RotateBilinearRow(const PlaneView& P, double startX, double y, double cx, double cy, double sinR, double cosR,
                       float outside, int n, float* out) {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m128i wHi = _mm_set1_epi32(P.w - 1), hHi = _mm_set1_epi32(P.h - 1), stride = _mm_set1_epi32(int(P.stride));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i i, j;
        __m256d fx, fy;
        const int mask = RotationLanes(P, startX, y, cx, cy, sinR, cosR, k, i, j, fx, fy);
        if (mask == 0) {
            for (int l = 0; l < 4; ++l) out[k + l] = outside;
            continue;
        }
        // Away from the last column and row the right and lower neighbours
        // are not clamped: two adjacent values per row and pixel.
        const bool interior =
            mask == 15 && _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(P.w - 2)),
                                                         _mm_cmpgt_epi32(j, _mm_set1_epi32(P.h - 2)))) == 0;
        __m128 f00, f10, f01, f11;
        if (interior) {
            alignas(16) int ii[4], jj[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ii), i);
            _mm_store_si128(reinterpret_cast<__m128i*>(jj), j);
            const float* at[4];
            for (int l = 0; l < 4; ++l) at[l] = P.base + std::size_t(jj[l]) * P.stride + std::size_t(ii[l]);
            // A float pair lies on a float's alignment only: the low half is
            // read by the unaligned 64-bit load (a double load would claim
            // the double's alignment, which the row does not give).
            const auto pairs = [](const float* a, const float* b) {
                return _mm_loadh_pi(_mm_castsi128_ps(_mm_loadu_si64(a)), reinterpret_cast<const __m64*>(b));
            };
            const __m128 u01 = pairs(at[0], at[1]), u23 = pairs(at[2], at[3]);
            const __m128 l01 = pairs(at[0] + P.stride, at[1] + P.stride),
                         l23 = pairs(at[2] + P.stride, at[3] + P.stride);
            f00 = _mm_shuffle_ps(u01, u23, _MM_SHUFFLE(2, 0, 2, 0));
            f10 = _mm_shuffle_ps(u01, u23, _MM_SHUFFLE(3, 1, 3, 1));
            f01 = _mm_shuffle_ps(l01, l23, _MM_SHUFFLE(2, 0, 2, 0));
            f11 = _mm_shuffle_ps(l01, l23, _MM_SHUFFLE(3, 1, 3, 1));
        } else {
            const __m128i c0 = ClampIndex(i, wHi), c1 = ClampIndex(_mm_add_epi32(i, _mm_set1_epi32(1)), wHi);
            const __m128i r0 = _mm_mullo_epi32(ClampIndex(j, hHi), stride);
            const __m128i r1 = _mm_mullo_epi32(ClampIndex(_mm_add_epi32(j, _mm_set1_epi32(1)), hHi), stride);
            f00 = _mm_i32gather_ps(P.base, _mm_add_epi32(r0, c0), 4);
            f10 = _mm_i32gather_ps(P.base, _mm_add_epi32(r0, c1), 4);
            f01 = _mm_i32gather_ps(P.base, _mm_add_epi32(r1, c0), 4);
            f11 = _mm_i32gather_ps(P.base, _mm_add_epi32(r1, c1), 4);
        }
        const __m256d p00 = _mm256_cvtps_pd(f00), p10 = _mm256_cvtps_pd(f10), p01 = _mm256_cvtps_pd(f01),
                      p11 = _mm256_cvtps_pd(f11);
        const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
        __m256d full = _mm256_mul_pd(_mm256_mul_pd(gx, gy), p00);
        full = _mm256_add_pd(full, _mm256_mul_pd(_mm256_mul_pd(fx, gy), p10));
        full = _mm256_add_pd(full, _mm256_mul_pd(_mm256_mul_pd(gx, fy), p01));
        full = _mm256_add_pd(full, _mm256_mul_pd(_mm256_mul_pd(fx, fy), p11));
        const __m256d column = _mm256_add_pd(_mm256_mul_pd(gy, p00), _mm256_mul_pd(fy, p01));
        const __m256d row = _mm256_add_pd(_mm256_mul_pd(gx, p00), _mm256_mul_pd(fx, p10));
        const __m256d wholeX = _mm256_cmp_pd(fx, zero, _CMP_EQ_OQ), wholeY = _mm256_cmp_pd(fy, zero, _CMP_EQ_OQ);
        const __m256d alongX = _mm256_blendv_pd(full, row, wholeY);
        const __m256d alongY = _mm256_blendv_pd(column, p00, wholeY);
        const __m256d v = _mm256_blendv_pd(alongX, alongY, wholeX);
        alignas(16) float r[4];
        _mm_store_ps(r, _mm256_cvtpd_ps(v));
        for (int l = 0; l < 4; ++l) out[k + l] = (mask >> l) & 1 ? r[l] : outside;
    }
    if (k < n) RotateRowBody(P, RotBilinear<PlaneView>, startX + k, y, cx, cy, sinR, cosR, outside, n - k, out + k);
}

void RotateRowVector(int method, const PlaneView& P, double startX, double y, double cx, double cy, double sinR,
                     double cosR, float outside, int n, float* out) {
    if (method == CInterp::BICUBIC && double(P.stride) * P.h < 2147483647.0)
        RotateBicubicRow(P, startX, y, cx, cy, sinR, cosR, outside, n, out);
    else if (method == CInterp::BILINEAR && double(P.stride) * P.h < 2147483647.0)
        RotateBilinearRow(P, startX, y, cx, cy, sinR, cosR, outside, n, out);
    else
        RotateRow(method, P, startX, y, cx, cy, sinR, cosR, outside, n, out);
}
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

struct Loops {
    void (*horizontal)(const float*, const int*, const double*, int, std::size_t, int, double*);
    void (*vertical)(const double* const*, const double*, int, int, double*, float*);
    void (*bilinear)(const float*, const float*, double, const int*, const int*, const double*, int, float*);
    void (*nearest)(const float*, const int*, int, float*);
    void (*horizontal2)(const float*, const double*, int, std::size_t, int, double*);
    void (*pick2)(const float*, int, float*);
    void (*rotate)(int, const PlaneView&, double, double, double, double, double, double, float, int, float*);
};

// The baseline builds also where the kernels are held to their SSE4.1
// builds (LUMIVEX_HALIDE_FORCE_SSE41), so that those runs pass them too.
bool UseAvx2() {
    const char* forced = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    return __builtin_cpu_supports("avx2") && !(forced && forced[0] != '\0' && std::strcmp(forced, "0") != 0);
}

const Loops& ChosenLoops() {
    static const Loops loops =
        UseAvx2() ? Loops{avx2::HorizontalPass,
                          avx2::VerticalPass,
                          avx2::BilinearRowVector,
                          avx2::NearestRowVector,
                          avx2::HorizontalPassStride2Vector,
                          avx2::PickStride2Vector,
                          avx2::RotateRowVector}
                  : Loops{base::HorizontalPass,        base::VerticalPass, base::BilinearRow, base::NearestRow,
                          base::HorizontalPassStride2, base::PickStride2,  base::RotateRow};
    return loops;
}

// ---------------------------------------------------------------------------
// Rows of one plane: addressed from the plane's first pixel when the store
// keeps the plane in one block, else pinned one at a time.

class PlaneRows {
public:
    PlaneRows(const CZylImage& image, int plane, bool write)
        : image_(image), plane_(plane), write_(write), pin_(image.ScopedHandle()) {
        width_ = std::size_t(image.GetWidth());
        if (image.GetVmImage() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
            base_ = image.GetImageAdr(0, 0, plane, write ? CZylImage::ModeLock : CZylImage::ModeReadLock, pin_);
    }
    bool Whole() const { return base_ != nullptr; }

    // Calls f(row address) with row y pinned for the call.
    template <class F>
    void With(int y, F f) const {
        if (base_) return f(base_ + std::size_t(y) * width_);
        CVmImage::AutoReleaseHandle pin = image_.ScopedHandle();
        f(image_.GetImageAdr(0, y, plane_, write_ ? CZylImage::ModeLock : CZylImage::ModeReadLock, pin));
    }

private:
    const CZylImage& image_;
    int plane_;
    bool write_;
    CVmImage::AutoReleaseHandle pin_;
    float* base_ = nullptr;
    std::size_t width_ = 0;
};

// Bands of output rows for the team: contiguous, so that a band's source
// rows are passed once, and several per thread, so that a busy core does
// not hold back the others.
int BandCount(int rows, int threads) { return std::max(1, std::min(rows / 8, threads * 3)); }

// Output columns per tile of the rotation.
constexpr int kRotateTile = 128;

// The team for `work` multiply-adds: every thread gets at least about a
// millisecond of it, since a team waits for its last thread at the end, and
// on a busy machine a thread that wakes late for a short task costs more
// than it brings.
int TeamFor(double work) {
    const int threads = std::max(1, omp_get_max_threads());
    return std::max(1, std::min(threads, int(work / 2e6)));
}

// ---------------------------------------------------------------------------
// The sampling positions and weights of one axis of the resolution change.

struct Axis {
    int n = 0, taps = 1;
    std::vector<int> index;      // taps x n, tap after tap
    std::vector<double> weight;  // taps x n (separable methods)
    std::vector<int> second;     // bilinear: the right (lower) tap
    std::vector<double> frac;    // bilinear: the fraction
    std::vector<unsigned char> refused;
    bool anyRefused = false;
    bool whole = false;  // bilinear: every fraction 0
    // Outputs j in [runFrom, runTo) read, at tap k, source 2 (j - runFrom) +
    // k + index[0][runFrom]: a halving, passed by contiguous loads.
    int runFrom = 0, runTo = 0;
};

// The longest run of a halving's outputs (see Axis).
void FindRun(Axis& a) {
    int best = 0, from = 0;
    const auto fits = [&](int start, int j) {
        for (int k = 0; k < a.taps; ++k)
            if (a.index[std::size_t(k) * a.n + j] != a.index[std::size_t(start)] + 2 * (j - start) + k) return false;
        return true;
    };
    for (int j = 0; j < a.n;) {
        int e = j;
        while (e < a.n && fits(j, e)) ++e;
        if (e - j > best) best = e - j, from = j;
        j = std::max(e, j + 1);
    }
    if (best >= 8) a.runFrom = from, a.runTo = from + best;
}

Axis MakeAxis(CInterp::Method method, int n, int size, float ratio) {
    Axis a;
    a.n = n;
    const TapRule rule = method == CInterp::LANCZOS3   ? TapRule{6, 3.0, true}
                         : method == CInterp::LANCZOS2 ? TapRule{4, 2.0, true}
                                                       : TapRule{4, -0.5, false};
    const bool separable = method == CInterp::BICUBIC || method == CInterp::LANCZOS2 || method == CInterp::LANCZOS3;
    a.taps = separable ? rule.taps : 1;
    a.index.resize(std::size_t(a.taps) * n);
    a.refused.assign(std::size_t(n), 0);
    if (separable) a.weight.resize(std::size_t(a.taps) * n);
    if (method == CInterp::BILINEAR) a.second.resize(std::size_t(n)), a.frac.resize(std::size_t(n));
    for (int j = 0; j < n; ++j) {
        const double x = double(float(j) * ratio);
        if (method == CInterp::NEAREST) {
            a.index[std::size_t(j)] = Clamp(int(x + 0.5), size - 1);
            continue;
        }
        if (x < 0 || x > size) a.refused[std::size_t(j)] = 1, a.anyRefused = true;
        const int i = int(x);
        const double f = x - i;
        if (method == CInterp::BILINEAR) {
            a.index[std::size_t(j)] = Clamp(i, size - 1);
            a.second[std::size_t(j)] = Clamp(i + 1, size - 1);
            a.frac[std::size_t(j)] = f;
            continue;
        }
        double w[6];
        TapWeights(rule, f, w);
        for (int k = 0; k < a.taps; ++k) {
            a.index[std::size_t(k) * n + j] = Clamp(i - rule.Before() + k, size - 1);
            a.weight[std::size_t(k) * n + j] = w[k];
        }
    }
    if (method == CInterp::BILINEAR)
        a.whole = !a.anyRefused && std::all_of(a.frac.begin(), a.frac.end(), [](double f) { return f == 0.0; });
    if (method != CInterp::NEAREST && (method != CInterp::BILINEAR || a.whole)) FindRun(a);
    return a;
}

// Column positions as the row axis wants them: taps per output row together.
struct RowTaps {
    std::vector<int> index;
    std::vector<double> weight;
};

RowTaps ByRow(const Axis& a) {
    RowTaps t;
    t.index.resize(a.index.size());
    t.weight.resize(a.weight.size());
    for (int i = 0; i < a.n; ++i)
        for (int k = 0; k < a.taps; ++k) {
            t.index[std::size_t(i) * a.taps + k] = a.index[std::size_t(k) * a.n + i];
            if (!a.weight.empty()) t.weight[std::size_t(i) * a.taps + k] = a.weight[std::size_t(k) * a.n + i];
        }
    return t;
}

}  // namespace

void ResampleLikeInterp(const CZylImage& src, CZylImage& dst, int plane, CInterp::Method method,
                        const std::function<void(int)>& rowsDone) {
    const int W = src.GetWidth(), H = src.GetHeight(), Wn = dst.GetWidth(), Hn = dst.GetHeight();
    if (Wn < 1 || Hn < 1) return;
    const PlaneRows in(src, plane, false), out(dst, plane, true);
    const bool known = method >= CInterp::BILINEAR && method <= CInterp::NEAREST;
    const float rx = float(W) / float(Wn), ry = float(H) / float(Hn);
    const Axis cols = known ? MakeAxis(method, Wn, W, rx) : Axis{}, rows = known ? MakeAxis(method, Hn, H, ry) : Axis{};
    const RowTaps rowTaps = known ? ByRow(rows) : RowTaps{};
    const Loops& loops = ChosenLoops();
    const int taps = cols.taps;
    // Multiply-adds: the horizontal passes over the source rows in use and
    // the vertical ones (bilinear: four taps, nearest: a move).
    const double tapCost = method == CInterp::NEAREST ? 0.5 : method == CInterp::BILINEAR ? 4.0 : 2.0 * taps;
    const double work = double(Wn) * (double(Hn) * tapCost + (taps > 1 ? double(std::min(H, Hn * taps)) * taps : 0.0));
    const int team = TeamFor(work);
    const int bands = BandCount(Hn, team);

    // Columns in chunks, so that a chunk's taps and weights stay in the
    // cache while the band's rows pass over them.
    const int chunk = std::min(Wn, 1024);
    lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int band = 0; band < bands; ++band) {
        errors.Run([&] {
            const int first = int(std::int64_t(Hn) * band / bands), last = int(std::int64_t(Hn) * (band + 1) / bands);
            // Horizontal passes of the source rows in use, one slot per tap:
            // a row's taps are a run of at most `taps` distinct source rows,
            // so row y modulo taps never meets another row of the same run.
            std::vector<double> kept(known && taps > 1 ? std::size_t(taps) * std::size_t(chunk) : 0);
            std::vector<double> acc(static_cast<std::size_t>(chunk));
            std::vector<int> held(static_cast<std::size_t>(taps));
            for (int j0 = 0; j0 < Wn; j0 += chunk) {
                const int m = std::min(chunk, Wn - j0);
                std::fill(held.begin(), held.end(), -1);
                for (int i = first; i < last; ++i) {
                    out.With(i, [&](float* row) {
                        float* o = row + j0;
                        if (!known || rows.refused[std::size_t(i)]) {
                            std::fill(o, o + m, 0.0f);
                            return;
                        }
                        if (method == CInterp::NEAREST) {
                            in.With(rows.index[std::size_t(i)],
                                    [&](const float* s) { loops.nearest(s, cols.index.data() + j0, m, o); });
                            return;
                        }
                        if (method == CInterp::BILINEAR) {
                            const int r0 = rows.index[std::size_t(i)], r1 = rows.second[std::size_t(i)];
                            const double fy = rows.frac[std::size_t(i)];
                            const auto run = [&](const float* a, const float* b) {
                                loops.bilinear(a, b, fy, cols.index.data() + j0, cols.second.data() + j0,
                                               cols.frac.data() + j0, m, o);
                            };
                            in.With(r0, [&](const float* a) {
                                const int from = std::max(j0, cols.runFrom), to = std::min(j0 + m, cols.runTo);
                                if (fy == 0.0 && cols.whole && from == j0 && to == j0 + m)
                                    loops.pick2(a + cols.index[std::size_t(j0)], m, o);
                                else if (fy == 0.0)
                                    run(a, a);  // the lower row is not read
                                else
                                    in.With(r1, [&](const float* b) { run(a, b); });
                            });
                        } else {
                            const int* ri = rowTaps.index.data() + std::size_t(i) * taps;
                            const double* rw = rowTaps.weight.data() + std::size_t(i) * taps;
                            const double* h[6];
                            for (int r = 0; r < taps; ++r) {
                                const int y = ri[r], slot = y % taps;
                                double* k = kept.data() + std::size_t(slot) * chunk;
                                if (held[std::size_t(slot)] != y) {
                                    in.With(y, [&](const float* s) {
                                        const int from = std::clamp(cols.runFrom, j0, j0 + m),
                                                  to = std::clamp(cols.runTo, from, j0 + m);
                                        const auto generic = [&](int a, int b) {
                                            if (b > a)
                                                loops.horizontal(s, cols.index.data() + a, cols.weight.data() + a, taps,
                                                                 std::size_t(Wn), b - a, k + (a - j0));
                                        };
                                        generic(j0, from);
                                        if (to > from)
                                            loops.horizontal2(s + cols.index[std::size_t(from)],
                                                              cols.weight.data() + from, taps, std::size_t(Wn),
                                                              to - from, k + (from - j0));
                                        generic(to, j0 + m);
                                    });
                                    held[std::size_t(slot)] = y;
                                }
                                h[r] = k;
                            }
                            loops.vertical(h, rw, taps, m, acc.data(), o);
                        }
                        if (cols.anyRefused)
                            for (int j = 0; j < m; ++j)
                                if (cols.refused[std::size_t(j0 + j)]) o[j] = 0.0f;
                    });
                    if (rowsDone && j0 + m == Wn) rowsDone(1);
                }
            }
        });
    }
    errors.Rethrow();
}

void RotateLikeInterp(const CZylImage& src, CZylImage& dst, int plane, CInterp::Method method, double startX,
                      double startY, double centreX, double centreY, double sinR, double cosR, float outside,
                      const std::function<void(int)>& rowsDone) {
    const int n = dst.GetWidth(), rows = dst.GetHeight();
    if (n < 1 || rows < 1) return;
    const PlaneRows in(src, plane, false), out(dst, plane, true);
    PlaneView view{nullptr, std::size_t(src.GetWidth()), src.GetWidth(), src.GetHeight()};
    if (in.Whole()) in.With(0, [&](const float* s) { view.base = s; });
    const StoreView store{&src, plane, src.GetWidth(), src.GetHeight()};
    const Loops& loops = ChosenLoops();
    const int taps = method == CInterp::LANCZOS3   ? 6
                     : method == CInterp::BILINEAR ? 2
                     : method == CInterp::NEAREST  ? 1
                                                   : 4;
    const int team = TeamFor(double(n) * rows * (taps * taps + 8.0 * taps));
    const int bands = BandCount(rows, team);
    // Tiles where both planes are addressed directly (a pinned destination
    // row per tile would cost more than the cache saves) and the start is
    // a whole or half number (see below).
    const bool tiled = view.base && out.Whole() && n > kRotateTile && std::floor(2.0 * startX) == 2.0 * startX &&
                       std::fabs(startX) + n < 4503599627370496.0;
    lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int band = 0; band < bands; ++band) {
        errors.Run([&] {
            const int first = int(std::int64_t(rows) * band / bands),
                      last = int(std::int64_t(rows) * (band + 1) / bands);
            if (tiled) {
                // Column tiles down the band: a tile's rows turn into a
                // narrow slanted strip of the source that stays in the cache
                // from one row to the next, where whole rows would walk
                // across thousands of source rows each. Every X stays a
                // whole or half number, so startX + x0 + k is the same
                // number however it is summed.
                for (int x0 = 0; x0 < n; x0 += kRotateTile) {
                    const int m = std::min(kRotateTile, n - x0);
                    for (int i = first; i < last; ++i) {
                        out.With(i, [&](float* o) {
                            loops.rotate(int(method), view, startX + x0, i + startY, centreX, centreY, sinR, cosR,
                                         outside, m, o + x0);
                        });
                        if (rowsDone && x0 + m == n) rowsDone(1);
                    }
                }
                return;
            }
            for (int i = first; i < last; ++i) {
                out.With(i, [&](float* o) {
                    if (view.base)
                        loops.rotate(int(method), view, startX, i + startY, centreX, centreY, sinR, cosR, outside, n,
                                     o);
                    else
                        base::RotateRowStore(int(method), store, startX, i + startY, centreX, centreY, sinR, cosR,
                                             outside, n, o);
                });
                if (rowsDone) rowsDone(1);
            }
        });
    }
    errors.Rethrow();
}

}  // namespace lumivex::img::geometry
