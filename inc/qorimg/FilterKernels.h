// Filter kernels of the processing library qorimg: the separable blur (plain
// and with dark and highlight thresholds), the simple digital development,
// the six-band unsharp mask, star enhancement and its mask, the starry
// masks, and the logarithmic tone and log-polar resampling of a spectrum.
//
// Each function is the dispatcher of the pipeline of the same name (AVX or
// SSE4.1 build, chosen once per pipeline; see qorimg/KernelRuntime.h), with
// the pipeline's arguments in its order. Rules all of them share:
// - Planes are float32 Halide buffer descriptors, x (stride 1) then y, in
//   absolute coordinates: the output's window chooses what is computed, and
//   every pixel of it is written (nothing outside it), whatever its size.
// - Weight buffers hold the 2R + 1 taps of a one-dimensional kernel at
//   coordinates 0 .. 2R; tap k weighs the sample at offset k - R (the
//   leftmost column, the topmost row first). Taps are used as they are: not
//   normalised, not flipped. A negative radius gives empty sums (0) and reads
//   no tap.
// - The border is the mirror rule without the edge pixel repeated (-1 reads
//   1, E reads E - 2, period 2E - 2; an extent of 1 maps everything to that
//   pixel). Except for the starry masks, it reflects about columns 0 .. W - 1
//   and rows 0 .. H - 1 of the input's extents whatever the input's minimum;
//   the input must then hold the region read: the window grown by the
//   kernel's reach where that stays inside the plane, else the whole plane in
//   that dimension (a whole plane of origin (0, 0) always does).
// - Sums are float32 from +0, each product rounded before it is added, taps
//   in increasing order; no fused multiply-add. A zero tap still multiplies
//   its sample (0 times infinity is NaN).
// - The result is 0, or the Halide runtime's negative error code of the
//   first failing check (-3 type, -43 dimensions, -4 a region a buffer does
//   not hold, -28 negative extent, -8 stride other than 1 in x, -5/-6 sizes
//   of 2^31 or more, -12 null buffer); then nothing has been written. An
//   input of zero width or height with a non-empty output is refused with
//   -4. A buffer with neither host memory nor a device handle makes the call
//   a bounds query.
// - Inputs and outputs must be distinct memory (log_tone_float works in
//   place on its one buffer). Thread-safe; no state between calls; results
//   do not depend on the thread count.
#pragma once

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// ---------------------------------------------------------------------------
// Separable blur

// The horizontal pass blur1(x, y) = sum_k weight(k) input(x + k - nR, y),
// then output(x, y) = sum_k weight(k) blur1(x, y + k - nR).
int apply_filter_float(halide_buffer_t* input, halide_buffer_t* weight, int32_t nR, halide_buffer_t* output);

// apply_filter_float's value f, then with t the (folded) source pixel: t
// where t < fDarkThresholdMin or t > fHighlightThresholdMax; t + (f - t) r
// where t < fDarkThreshold (r = (t - dMin) / (dThr - dMin)) or else
// t > fHighlightThreshold (r = (hMax - t) / (hMax - hThr)); f elsewhere.
// With the thresholds off (the lowest finite float twice, the highest twice)
// every finite pixel takes f.
int apply_filter_with_threshold_float(halide_buffer_t* input, halide_buffer_t* weight, int32_t nR, float fDarkThreshold,
                                      float fDarkThresholdMin, float fHighlightThreshold, float fHighlightThresholdMax,
                                      halide_buffer_t* output);

// The simple digital development: b the blur of apply_filter_float, v the
// pixel (read at the output position, not folded: the input must hold the
// window too), in float64: n = 255 (b - fMin) / fRange rounded once to
// float32, D = fA + n; where D > 0 dev = ((((v - fMin) 255) fMul) K) / D +
// fMin (K the double nearest 1/255) blended with v by fStrength (as
// (1 - s) v + s dev where the input and the window are both at least 64
// wide and 32 high, as v + s (dev - v) otherwise), rounded once; where
// D <= 0 or NaN, v bit for bit.
int digital_developing_simple_float(halide_buffer_t* input, halide_buffer_t* weight, int32_t nR, double fMin,
                                    double fRange, double fStrength, double fA, double fMul, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Sharpening

// The mean of six unsharp masks. Band k is enabled when fW_k > 0 (not for 0,
// negative or NaN); its blur b_k is the vertical pass of weights_k (radius
// nR_k) followed by the horizontal one. With c the folded pixel:
// t_k = c + fW_k (c - b_k) (c for a disabled band), S = (((((t_0 + t_1) +
// t_2) + t_3) + t_4) + t_5) * 0.16666667f; R = S + fBPrm (c - S) when
// bBrighter and S < c, else S; f = (c - fDarkThresholdMin) /
// fDarkThresholdBuf when c < fDarkThreshold, else (fHighlightThresholdMax -
// c) / fHighlightThresholdBuf; output c below fDarkThresholdMin or above
// fHighlightThresholdMax, R from fDarkThreshold to fHighlightThreshold, else
// c + f (R - c). Every band's weights are checked and every radius widens
// the input region, enabled or not.
int sub_band_unsharp_mask_float(halide_buffer_t* input, halide_buffer_t* weights0, halide_buffer_t* weights1,
                                halide_buffer_t* weights2, halide_buffer_t* weights3, halide_buffer_t* weights4,
                                halide_buffer_t* weights5, float fW0, float fW1, float fW2, float fW3, float fW4,
                                float fW5, int32_t nR0, int32_t nR1, int32_t nR2, int32_t nR3, int32_t nR4, int32_t nR5,
                                float fDarkThreshold, float fDarkThresholdMin, float fDarkThresholdBuf,
                                float fHighlightThreshold, float fHighlightThresholdMax, float fHighlightThresholdBuf,
                                bool bBrighter, float fBPrm, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Star enhancement

// f0 = the blur of the folded input by firstGaussian (radius R1: the row
// sums, then their weighted sum down the column); high_pass = |8 F(x, y)
// minus the eight neighbours of F = f0 folded (row above left to right, left,
// right, row below left to right)|, set to 0 where it is below fThresholdHp
// (a NaN magnitude is kept); f1 = the blur of high_pass folded by
// lastGaussian (R2). Output fMag f1 + the folded input pixel. The input
// region: the window grown by R2, then 1, then R1 (each growth the whole
// plane where it would cross an edge). fLevelMin is not read.
int star_enhance_float(halide_buffer_t* input, halide_buffer_t* firstGaussian, int32_t nFirstGaussianR,
                       halide_buffer_t* lastGaussian, int32_t nLastGaussianR, float fMag, float fThresholdHp,
                       float fLevelMin, halide_buffer_t* output);

// The same stages; output fLevelMin + fMag f1 (the input pixel is not read).
int star_enhance_show_mask_float(halide_buffer_t* input, halide_buffer_t* firstGaussian, int32_t nFirstGaussianR,
                                 halide_buffer_t* lastGaussian, int32_t nLastGaussianR, float fMag, float fThresholdHp,
                                 float fLevelMin, halide_buffer_t* output);

// Starry mask. These two mirror about the input buffer's own minimum and
// extent. s = the folded sample limited to fMax (NaN counts as fMax), then
// raised to fMin; B = the blur of s by gauss_first (horizontal pass first);
// t = -|B(x, y - 1)| minus |B| of the other seven neighbours (row above left
// and right, left, right, row below left to right), h = |8 |B(x, y)| + t|,
// kept where fThresholdHipass <= h, +0 elsewhere (NaN included); a = the
// blur of that by gauss_last. Output fMin + fPrm a.
int stary_mask_float(halide_buffer_t* input, halide_buffer_t* gauss_first, int32_t nR_first, float fMin, float fMax,
                     float fThresholdHipass, halide_buffer_t* gauss_last, int32_t nR_last, float fPrm,
                     halide_buffer_t* output);

// The same mask averaged with the input pixel at the output position (not
// folded, so the window must lie inside the input, else -4):
// fMin + 0.5 (fPrm a + input(x, y)).
int stary_mask_blend_float(halide_buffer_t* input, halide_buffer_t* gauss_first, int32_t nR_first, float fMin,
                           float fMax, float fThresholdHipass, halide_buffer_t* gauss_last, int32_t nR_last, float fPrm,
                           halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Spectra: three-dimensional float32 buffers (component with stride 1:
// 0 real, 1 imaginary; column; row).

// In place: every real part v becomes ln(1 + v) when remin > 0, else
// ln(1 + (v - remin)), with Halide's float32 logarithm (NaN and +inf pass
// through); imaginary parts are not touched. Dimension 0 must contain
// coordinate 0.
int log_tone_float(float remin, halide_buffer_t* output);

// Log-polar resampling of the real part: output column x is the angle
// x fDeltaTheta + fThetaStart, row y the log radius y fDeltaRho + fRhoStart;
// the real part is sampled bilinearly at (e^rho cos theta + width / 2,
// e^rho sin theta + height / 2) (width, height: the input's extents in
// dimensions 1 and 2, columns and rows addressed from 0); an exact column or
// row leaves the taps beyond it out; positions at or beyond -0.5 and
// width - 0.5 (height - 0.5) give 0. Every other component is 0.
int to_log_polar_float(halide_buffer_t* input, float fRhoStart, float fDeltaRho, float fThetaStart, float fDeltaTheta,
                       halide_buffer_t* output);

}  // namespace lumivex::kernels
