// Statistics and tone kernels of the processing library qorimg: minimum and
// maximum, anti-aliased histograms, tone curves, gamma correction, the
// background stretch and the display bitmap conversion.
//
// Each function is the dispatcher of the pipeline of the same name (AVX or
// SSE4.1 build, chosen once per pipeline by qorimg's runtime; see
// qorimg/KernelRuntime.h), with the pipeline's arguments in its order.
// Planes are two-dimensional float32 buffers (x with stride 1, then y) with
// absolute coordinates. The result is 0 or the Halide runtime's negative
// error code of the first failing entry check; then nothing has been
// written. A buffer with neither host memory nor a device handle makes the
// call a bounds query. Thread-safe; no state between calls.
//
// These are qorimg's own kernels; qorcim's typed statistics of the same
// names live in lumivex::kernels::cim and follow rules of their own.
#pragma once

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// ---------------------------------------------------------------------------
// Minimum and maximum (outputs: zero-dimensional float32 buffers)
//
// NaN never enters either value; a plane or rectangle with no number gives
// +inf and -inf. Among equal extremes the last one in row-major order is
// reported (it decides the sign of a zero).

// The whole plane, whose minimum must be (0, 0).
int getminmax_float(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum);

// The brightness 0.114 B + (0.299 R + 0.587 G) (float32, products rounded,
// red and green summed first) over the rectangle [nStartX, nStartX + nWidth)
// x [nStartY, nStartY + nHeight), which each plane must contain.
int getminmax_brightness_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, int32_t nStartX,
                               int32_t nStartY, int32_t nWidth, int32_t nHeight, halide_buffer_t* minimum,
                               halide_buffer_t* maximum);

// ---------------------------------------------------------------------------
// Anti-aliased histograms (outputs: one-dimensional int32, any min and
// extent; every entry of the region is written)
//
// s = nBins / (fMax - fMin), D = max(nBins, 2). When 0 < s <= 1 each value
// is displaced by (d x 3) / s, d in [-1, 1) a hash of the pixel's absolute
// coordinates (the seeds differ between the AVX and SSE4.1 builds). Plain
// bins p = s (t - fMin), inverse bins p = (D - 1) + s (fMin - t); the bin is
// trunc(p) clamped to 0 .. D - 1, NaN p giving 0. Output entries outside
// 0 .. D - 1 are 0. The counts do not depend on the number of threads, and
// rectangles of any height are counted (the scratch is bounded).

int histogram_antialias_float(halide_buffer_t* input, int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                              double fMin, double fMax, int32_t nBins, halide_buffer_t* histogram);
int histogram_antialias_inverse_float(halide_buffer_t* input, int32_t nStartX, int32_t nStartY, int32_t nWidth,
                                      int32_t nHeight, double fMin, double fMax, int32_t nBins,
                                      halide_buffer_t* histogram);

// Red, green and blue in one call; the displacement is rounded to float32
// and added in float32, the same for the three colours of a pixel.
int histogram_antialias_rgb_float(halide_buffer_t* inputR, halide_buffer_t* inputG, halide_buffer_t* inputB,
                                  int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight, double fMin,
                                  double fMax, int32_t nBins, halide_buffer_t* histogramR, halide_buffer_t* histogramG,
                                  halide_buffer_t* histogramB);
int histogram_antialias_rgb_inverse_float(halide_buffer_t* inputR, halide_buffer_t* inputG, halide_buffer_t* inputB,
                                          int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                                          double fMin, double fMax, int32_t nBins, halide_buffer_t* histogramR,
                                          halide_buffer_t* histogramG, halide_buffer_t* histogramB);

// The brightness B' + (R' + G') in double, each term ((v - min) x 255 w) /
// range, rounded once to float32, counted as above.
int histogram_antialias_brightness_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                         int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                                         double fRedLevelMin, double fRedLevelRange, double fGreenLevelMin,
                                         double fGreenLevelRange, double fBlueLevelMin, double fBlueLevelRange,
                                         double fMin, double fMax, int32_t nBins, halide_buffer_t* histogram);
int histogram_antialias_brightness_inverse_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                                 int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                                                 double fRedLevelMin, double fRedLevelRange, double fGreenLevelMin,
                                                 double fGreenLevelRange, double fBlueLevelMin, double fBlueLevelRange,
                                                 double fMin, double fMax, int32_t nBins, halide_buffer_t* histogram);

// ---------------------------------------------------------------------------
// Tone curves, gamma, stretch (float32 arithmetic)

// Tables: one-dimensional float32 from index 0 with at least two entries.
// The entry at or below the normalised position (no interpolation); above
// the top the line top + (v - top) x slope with the last segment's slope
// (never falling). The colour kernel applies curve_color first and
// curve_gray on its result. A NaN pixel gives fLevelMin (grey) or the
// master curve's entry 0 (colour). `input` and `output` must be distinct.
int tone_curve_gray_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* curve_gray,
                          halide_buffer_t* output);
int tone_curve_color_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* curve_color,
                           halide_buffer_t* curve_gray, halide_buffer_t* output);

// In place: w = (v - fLevelMin) / fLevelRange; where w > 0, v becomes
// fLevelMin + fLevelRange x powf(w, fGamma) (no clamp above
// the range); elsewhere (NaN included) v stays bit for bit. Every width;
// each element is corrected exactly once.
int gamma_correct_float(float fLevelMin, float fLevelRange, float fGamma, halide_buffer_t* output);

// output = (input - fBkgMean) x fK + (fOffset + fBkg), no clamp. `input`
// and `output` must be distinct.
int stretch_float(halide_buffer_t* input, float fBkgMean, float fK, float fOffset, float fBkg, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Display bitmap

// dib: uint8, three dimensions (byte within the pixel with stride 1, column,
// row); channels 0, 1, 2 receive blue, green, red, any further byte is left
// alone. Each channel reads its plane at column x and row H - 1 - y (H that
// plane's height), 0 outside the plane; t = (s - min) / range in double,
// NaN giving 1, clamped to 0 .. 1; the byte is trunc(t x 255). Runs on the
// calling thread.
int todib32_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, double fRedLevelMin,
                  double fRedLevelRange, double fGreenLevelMin, double fGreenLevelRange, double fBlueLevelMin,
                  double fBlueLevelRange, halide_buffer_t* dib);

}  // namespace lumivex::kernels
