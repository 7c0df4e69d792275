// The eight-lane groups of the plane transform, compiled for AVX. Only
// this file is: the caller reaches it after asking the processor, and the
// split-radix templates are built here in a namespace of their own.
#include "FftdLanes.h"

#include <cstdint>
#include <cstring>
#include <utility>

#pragma GCC push_options
#pragma GCC target("avx")

// Must precede the include: under the name FftdLine.cpp uses, sr, the linker could merge the two
// builds' template instances and run AVX code on a processor without it.
#define LUMIVEX_SPLIT_RADIX_NAMESPACE sr_avx
#include "SplitRadix.h"

namespace lumivex::img::fourier {

namespace {

// One component of eight samples, a lane per line. Access through Wide* assumes 32-byte alignment,
// hence the rule for scratch.
typedef float Wide __attribute__((vector_size(32)));

}  // namespace

// Transposes the rows so that lane l carries row y0 + l; all eight rows must lie inside the plane,
// as nothing here checks y0.
void WideRowGroup(dcomplex* a, int W, int y0, bool back, const float* w, const std::int32_t* ip, float* scratch) {
    Wide* v = reinterpret_cast<Wide*>(scratch);
    dcomplex* rows[kWideLanes];
    for (int l = 0; l < kWideLanes; ++l) rows[l] = a + std::size_t(y0 + l) * std::size_t(W);
    for (int x = 0; x < W; ++x) {
        Wide re, im;
        for (int l = 0; l < kWideLanes; ++l) {
            re[l] = rows[l][x].re;
            im[l] = rows[l][x].im;
        }
        v[2 * x] = re;
        v[2 * x + 1] = im;
    }
    sr_avx::Line(v, W, back, w, ip);
    for (int x = 0; x < W; ++x)
        for (int l = 0; l < kWideLanes; ++l) rows[l][x] = dcomplex{v[2 * x][l], v[2 * x + 1][l]};
}

void WideColumnGroup(dcomplex* a, int W, int H, int x0, bool back, const float* w, const std::int32_t* ip,
                     float* scratch) {
    Wide* v = reinterpret_cast<Wide*>(scratch);
    for (int y = 0; y < H; ++y) {
        const float* row = reinterpret_cast<const float*>(a + std::size_t(y) * std::size_t(W) + x0);
        Wide p0, p1;
        // The plane need not be 32-byte aligned at x0, so memcpy does the unaligned load.
        std::memcpy(&p0, row, sizeof p0);
        std::memcpy(&p1, row + 8, sizeof p1);
        // Indices 8 to 15 select from p1: p0 = re0 im0 .. re3 im3 and p1 = re4 im4 .. re7 im7 give
        // re0 .. re7 here.
        v[2 * y] = __builtin_shufflevector(p0, p1, 0, 2, 4, 6, 8, 10, 12, 14);
        v[2 * y + 1] = __builtin_shufflevector(p0, p1, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    sr_avx::Line(v, H, back, w, ip);
    for (int y = 0; y < H; ++y) {
        float* row = reinterpret_cast<float*>(a + std::size_t(y) * std::size_t(W) + x0);
        // Undoes the split: index 8 is im0, so p0 becomes re0 im0 re1 im1 and so on to im3.
        const Wide p0 = __builtin_shufflevector(v[2 * y], v[2 * y + 1], 0, 8, 1, 9, 2, 10, 3, 11);
        const Wide p1 = __builtin_shufflevector(v[2 * y], v[2 * y + 1], 4, 12, 5, 13, 6, 14, 7, 15);
        std::memcpy(row, &p0, sizeof p0);
        std::memcpy(row + 8, &p1, sizeof p1);
    }
}

}  // namespace lumivex::img::fourier

#pragma GCC pop_options
