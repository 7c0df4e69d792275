// The colour development of the interior of a mosaic in AVX2 rows: the same
// float operations in the same order as the compiled development kernel
// (qorimg/BayerKernels.h), so the two give the same bits, with each site's
// colour known from the row and lane it falls in instead of chosen per
// pixel, and the working rows of a band held in the cache.
#pragma once

#include "qorimg/Export.h"

#include <cstddef>

namespace lumivex::img {

// Whether the rows can run here (the processor has AVX2 and the kernels are
// not held to their SSE4.1 builds).
QORIMG_EXPORT bool BayerRgbRowsUsable();

// A mosaic plane and the three output planes of a colour development. The
// mosaic is `width` x `height` with rows `stride` apart; the outputs are
// `outWidth` x `outHeight` with rows `outWidth` apart and hold the mosaic's
// pixel (x, y) at row y - `outTop`, column x - `outLeft`. `cfa` is the
// pattern: 1 RGGB, 2 GRBG, 3 BGGR, 4 GBRG (the colours of the sites (even
// x, even y), (odd x, even y), (even x, odd y), (odd x, odd y)).
struct BayerRgbPlanes {
    const float* mosaic = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
    int cfa = 1;
    float* out[3] = {nullptr, nullptr, nullptr};
    int outWidth = 0, outHeight = 0;
    int outLeft = 0, outTop = 0;
    bool levelCut = false;
    float fMin = 0.f, fMax = 0.f;
};

// Develops the whole output window: with `rows` (and BayerRgbRowsUsable())
// the interior by these rows and the frame around it by the compiled
// kernel, which mirrors its reads at the mosaic's edges; otherwise all of
// it by the kernel. Returns 0, or the first nonzero code of a kernel call
// or task.
QORIMG_EXPORT int DevelopBayerRgb(const BayerRgbPlanes& p, bool rows = true);

// A rectangle of output pixels, in the mosaic's coordinates.
struct BayerRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// The part of `want` these rows develop: at least four columns and three
// rows from every edge (where no read is mirrored), starting on an even
// column with an even width of at least 16 columns and at least one row;
// empty otherwise.
BayerRect BayerRgbRowsInterior(const BayerRgbPlanes& p, const BayerRect& want);

// Develops `rect` (a rectangle BayerRgbRowsInterior gave) on the library's
// kernel threads; returns the first nonzero code of a task (0 on success).
QORIMG_EXPORT int BayerRgbRows(const BayerRgbPlanes& p, const BayerRect& rect);

}  // namespace lumivex::img
