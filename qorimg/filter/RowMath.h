// The inner loops of the convolution engine: one tap across a span of
// columns. Each is built for AVX2 and for the baseline, chosen once by the
// processor; both add products the same way (a product rounded, then
// added: no fused multiply-add), so every build gives the same bits.
#pragma once

namespace lumivex::img::filter {

// o[i] = 0 + k s[i].
void RowScaled(float* o, const float* s, float k, int n) noexcept;
// o[i] += k s[i].
void RowAddScaled(float* o, const float* s, float k, int n) noexcept;
// o[i] += w[0] s[i] + w[1] s[i + 1] + ... + w[taps - 1] s[i + taps - 1],
// added one product after the other (the same as RowAddScaled tap by tap).
void RowAddTaps(float* o, const float* s, const float* w, int taps, int n) noexcept;
// o[i] = 0 + w[0] r[0][i], then + w[1] r[1][i], ... + w[rows - 1]
// r[rows - 1][i], one product after the other (the same as RowScaled and
// then RowAddScaled row by row).
void RowWeightedSum(float* o, const float* const* r, const float* w, int rows, int n) noexcept;

}  // namespace lumivex::img::filter
