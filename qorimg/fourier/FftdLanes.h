// The plane transform's groups of eight lines in 256-bit vectors, built for
// processors with AVX (the caller asks the processor first). Each lane goes
// through its own line's operations, as the four-lane groups do, so every
// build gives the same bits.
#pragma once

#include "qorimg/Fftd.h"

#include <cstdint>

namespace lumivex::img::fourier {

inline constexpr int kWideLanes = 8;

// Rows y0 .. y0 + 7 of a W-sample plane, in place; scratch holds 16 W
// floats, 32-byte aligned.
void WideRowGroup(dcomplex* a, int W, int y0, bool back, const float* w, const std::int32_t* ip, float* scratch);
// Columns x0 .. x0 + 7 of a W x H plane, in place; scratch holds 16 H
// floats, 32-byte aligned.
void WideColumnGroup(dcomplex* a, int W, int H, int x0, bool back, const float* w, const std::int32_t* ip,
                     float* scratch);

}  // namespace lumivex::img::fourier
