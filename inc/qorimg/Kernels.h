// Float-plane kernels of the processing library qorimg: scalar and plane
// arithmetic, rectangle averages, brightness and contrast, dark and flat
// calibration, level cut, inversion, fill, mask blending and thresholds.
//
// Each function is the dispatcher of the pipeline of the same name, exported
// by qorimg as Halide generates it (it takes the AVX or SSE4.1 build, see
// qorimg/KernelRuntime.h), with the pipeline's arguments in the pipeline's
// order. Rules all of them share:
// - Planes are two-dimensional float32 Halide buffers: dimension 0 is x with
//   stride 1, dimension 1 is y with any stride, and either minimum may be any
//   value; a buffer cut out of a plane keeps the plane's coordinates, and
//   inputs are read at the coordinates of the output pixel, so every input
//   must cover the output's region (it may be larger).
// - Every pixel of the output's region is computed, whatever its size, and
//   nothing outside it is written.
// - Formulas are single float32 operations in the order given (no fused or
//   regrouped arithmetic); the averages work in float64 as stated.
// - The result is 0, or the runtime's negative error code of the first
//   failing entry check (wrong type or dimension count, stride other than 1
//   in x, an input not covering the output, sizes of 2^31 or more); then no
//   output is written. Callers must check it.
// - Pure kernels (all but dark, flat and fill) write `output` from their
//   inputs only and may run in place (output over the same memory as an
//   input of the same region). Thread-safe; no state between calls.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// output = lhs + rhs, lhs - rhs, lhs x rhs.
QORIMG_EXPORT int add_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output);
QORIMG_EXPORT int sub_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output);
QORIMG_EXPORT int mul_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output);
// output = 0 where lhs < rhs, else lhs - rhs (a NaN lhs or rhs gives NaN).
QORIMG_EXPORT int sub0_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output);
// output = lhs - rhs where that is > 0, else +0 (a NaN difference gives 0).
QORIMG_EXPORT int sub0_float(halide_buffer_t* lhs, halide_buffer_t* rhs, halide_buffer_t* output);

// The mean over columns start_x <= x < end_x and rows start_y <= y < end_y
// (input coordinates, ends exclusive) into the zero-dimensional float64
// buffer `average`: each term divided by the pixel count N, summed per row,
// then over the rows. An empty rectangle gives 0.
//   average_float: term = input.
//   average256_floor_zero_float: term = 255 x max((input - fLevelMin) /
//     fLevelRange, 0) in float32 (NaN gives 0, no clamp at 255).
//   average_gray256_floor_zero_float: in float64 each plane's max((v - min) /
//     range, 0) (NaN gives 0), s = (76.24499872326851 R + 149.68500316143036
//     G) + 29.070000015199184 B, narrowed to float32 and floored at 0.
QORIMG_EXPORT int average_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                halide_buffer_t* average);
QORIMG_EXPORT int average256_floor_zero_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                              int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                              halide_buffer_t* average);
QORIMG_EXPORT int average_gray256_floor_zero_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                                   double fRedLevelMin, double fRedLevelRange, double fGreenLevelMin,
                                                   double fGreenLevelRange, double fBlueLevelMin,
                                                   double fBlueLevelRange, int32_t start_x, int32_t end_x,
                                                   int32_t start_y, int32_t end_y, halide_buffer_t* average);

// Brightness and contrast on the display scale: n = (input - fLevelMin) /
// fLevelRange; d = 255 n - fAverage; c = (fContrast d) x 1/256; b = (fBright
// + c) x 0.0039215689f; output = fLevelMin + fLevelRange (n + b). Not
// clamped. A zero fLevelRange copies the input unchanged.
QORIMG_EXPORT int bright_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fAverage,
                               float fBright, float fContrast, halide_buffer_t* output);

// In place on `output` (read and written; `dark` / `flat` cover its region):
//   dark_float: output -= dark.
//   dark_zero_round_float: output = output - dark where > 0, else +0 (NaN 0).
//   flat_float: where flat > 0, output = (output x fAverage) / flat; other
//     pixels (flat <= 0 or NaN) keep their value.
//   flat_with_gamma_float: n = (flat - fFlatGm0) / (fFlatMax - fFlatGm0),
//     p = n^fGamma (Halide's polynomial exp and log; for n <= 0: 1 when fGamma
//     is 0, else 0 for n = 0, else signed for a whole fGamma and NaN
//     otherwise), g = (fFlatGm0 + (fFlatMax - fFlatGm0) p) + fOffset x
//     fAverage; where g > 0, output = (output x fAverage) / g, elsewhere (NaN
//     included) unchanged.
// The flat kernels run on the calling thread.
QORIMG_EXPORT int dark_float(halide_buffer_t* dark, halide_buffer_t* output);
QORIMG_EXPORT int dark_zero_round_float(halide_buffer_t* dark, halide_buffer_t* output);
QORIMG_EXPORT int flat_float(halide_buffer_t* flat, float fAverage, halide_buffer_t* output);
QORIMG_EXPORT int flat_with_gamma_float(halide_buffer_t* flat, float fFlatMax, float fFlatGm0, float fGamma,
                                        float fOffset, float fAverage, halide_buffer_t* output);

// Level cut: output = max(((input - fMin) x fRangeR) / fRange, 0) (NaN gives
// 0, no upper clamp). A zero fRange gives fRangeR where input > fMin and 0
// elsewhere.
QORIMG_EXPORT int cut_out_of_zero_level_float(halide_buffer_t* input, float fMin, float fRange, float fRangeR,
                                              halide_buffer_t* output);

// Sets columns nStartX..nEndX-1 of rows nStartY..nEndY-1 of `output` to
// `value` and leaves every other pixel as it was. An end not above its start
// fills nothing; a non-empty rectangle must lie inside the output's region
// (the caller clips it), else nothing is written and the bounds error is
// returned.
QORIMG_EXPORT int fill_area_float(float value, int32_t nStartX, int32_t nEndX, int32_t nStartY, int32_t nEndY,
                                  halide_buffer_t* output);

// output = fOutputLevelMin + fOutputLevelRange x ((fInputLevelMin - input) /
// fInputLevelRange + 1), not clamped. A zero fInputLevelRange gives
// fOutputLevelMin + fOutputLevelRange where input <= fInputLevelMin,
// fOutputLevelMin where it is above (NaN stays NaN).
QORIMG_EXPORT int invert_float(halide_buffer_t* input, float fInputLevelMin, float fInputLevelRange,
                               float fOutputLevelMin, float fOutputLevelRange, halide_buffer_t* output);

// output = imageB + (imageA - imageB) w, w = (mask - fMaskLevelMin) /
// fMaskLevelRange limited to 1 first, then floored at 0 (a NaN quotient
// gives 1). A zero fMaskLevelRange gives w = 0 where mask < fMaskLevelMin,
// else 1.
QORIMG_EXPORT int mask_add_float(halide_buffer_t* imageA, halide_buffer_t* imageB, halide_buffer_t* mask,
                                 float fMaskLevelMin, float fMaskLevelRange, halide_buffer_t* output);

// output = value where the test of input i against threshold holds, else i:
//   lt: i < threshold        leq: !(threshold < i)
//   gt: threshold < i        geq: !(i < threshold)
//   eq: i == threshold       neq: !(i == threshold)
// single IEEE comparisons (false for a NaN operand, so leq, geq and neq write
// `value` where i or threshold is NaN).
QORIMG_EXPORT int threshold_lt_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output);
QORIMG_EXPORT int threshold_leq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output);
QORIMG_EXPORT int threshold_gt_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output);
QORIMG_EXPORT int threshold_geq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output);
QORIMG_EXPORT int threshold_eq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output);
QORIMG_EXPORT int threshold_neq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output);

}  // namespace lumivex::kernels
