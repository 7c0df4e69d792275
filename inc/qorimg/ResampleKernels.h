// Resampling kernels of the processing library qorimg: rotation about a
// centre and its coverage mask, resolution change, bin sums and the
// four-point spline curve.
//
// Each function is the dispatcher of the pipeline of the same name, exported
// by qorimg as Halide generates it, with the pipeline's arguments in its
// order. Most pipelines have an AVX and an SSE4.1 build; the nearest and
// Lanczos resolution changes have four (AVX2, AVX, SSE4.1, plain x86-64).
// Each dispatcher chooses once per process (qorimg/KernelRuntime.h). All
// builds and both schedules of a pipeline give the same bits.
// Rules all of them share:
// - Buffers are Halide buffer descriptors over the caller's memory, two
//   dimensions (x with stride 1, then y); coordinates are absolute (index
//   plus the dimension's minimum), and output pixel (x, y) is computed from
//   x and y themselves, so a buffer that begins at (left, top) receives that
//   window of the full result. Every pixel of the output's region is
//   written.
// - The result is 0, or the Halide runtime's negative error code of the first
//   failing entry check (element type, dimension count, an input that does
//   not hold the region read, stride other than 1 in x, sizes of 2^31 or
//   more); then nothing has been written. A buffer with neither host memory
//   nor a device handle makes the call a bounds query.
// - Positions are float32; the input is only read and must not overlap the
//   output. Thread-safe, no state between calls; concurrent calls must not
//   write the same output pixels.
#pragma once

#include "qorimg/Export.h"
#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// ---------------------------------------------------------------------------
// Rotation (float32 planes)
//
// For output pixel (x, y), in float32 and grouped as written, with W and H
// the input's extents:
//   dx = (x + shift_x) - center_x,  u = center_y - (y + shift_y),
//   X = center_x + (cosR * dx - sinR * u),
//   Y = H - ((sinR * dx + cosR * u) + (H - center_y)).
// The pixel is the member's sample at (X, Y) where 0 <= X < W and
// 0 <= Y < H, else `outside` (a position that is not a number is outside).
// Content turns from +x towards +y (clockwise on screen for sinR > 0). Taps
// are clamped into columns 0..W-1 and rows 0..H-1 (the Lanczos members: into
// the input's declared region); callers pass inputs that begin at (0, 0).
// Tiles of 64 x 32 when both planes are at least that large, rows otherwise.
// Samplers: nearest (trunc(p + 0.5)), bilinear (float32, exact at zero
// fractions), bicubic (a = -0.5, float64 sums), Lanczos-2 and -3 (weights
// per pixel from the double sine, each axis's divided by their sum, float64
// sums).
QORIMG_EXPORT int rotate_nearest_float(halide_buffer_t* input, float shift_x, float shift_y, float center_x,
                                       float center_y, float cosR, float sinR, float outside, halide_buffer_t* output);
QORIMG_EXPORT int rotate_bilinear_float(halide_buffer_t* input, float shift_x, float shift_y, float center_x,
                                        float center_y, float cosR, float sinR, float outside, halide_buffer_t* output);
QORIMG_EXPORT int rotate_bicubic_float(halide_buffer_t* input, float shift_x, float shift_y, float center_x,
                                       float center_y, float cosR, float sinR, float outside, halide_buffer_t* output);
QORIMG_EXPORT int rotate_lanczos2_float(halide_buffer_t* input, float shift_x, float shift_y, float center_x,
                                        float center_y, float cosR, float sinR, float outside, halide_buffer_t* output);
QORIMG_EXPORT int rotate_lanczos3_float(halide_buffer_t* input, float shift_x, float shift_y, float center_x,
                                        float center_y, float cosR, float sinR, float outside, halide_buffer_t* output);

// The coverage of the same transform for a frame of width x height: int32 1
// exactly where a rotation member given an input of that size and the same
// six scalars takes a sample, 0 where it writes `outside`.
QORIMG_EXPORT int rotate_mask(int32_t width, int32_t height, float shift_x, float shift_y, float center_x,
                              float center_y, float cosR, float sinR, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Resolution change (float32 planes)
//
// output(x, y) is the member's sample of the input at (x * sx, y * sy), with
// sx = float(W) / float(new_width) and sy = float(H) / float(new_height) in
// float32: no half-pixel offset, no prefilter, taps clamped into the input
// (nearest, bilinear, bicubic: columns 0..W-1 and rows 0..H-1; Lanczos: the
// declared region). Bicubic uses a = -0.1. A new size of 0 or less gives the
// scale 0 in that axis. Tiles of 64 x 4 when both planes are at least that
// large, rows otherwise.
QORIMG_EXPORT int resolution_nearest_float(halide_buffer_t* input, int32_t new_width, int32_t new_height,
                                           halide_buffer_t* output);
QORIMG_EXPORT int resolution_bilinear_float(halide_buffer_t* input, int32_t new_width, int32_t new_height,
                                            halide_buffer_t* output);
QORIMG_EXPORT int resolution_bicubic_float(halide_buffer_t* input, int32_t new_width, int32_t new_height,
                                           halide_buffer_t* output);
QORIMG_EXPORT int resolution_lanczos2_float(halide_buffer_t* input, int32_t new_width, int32_t new_height,
                                            halide_buffer_t* output);
QORIMG_EXPORT int resolution_lanczos3_float(halide_buffer_t* input, int32_t new_width, int32_t new_height,
                                            halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Bin sums (sums, not means)
//
// binned(x, y) = the sum of input pixels (x * BX + k, y * BY + j), k < BX,
// j < BY, that lie in the valid area; the grid is anchored at coordinate 0
// and the input's extents give the area. A bin size of 0 gives zeros (and
// success); bins at negative coordinates are 0.
// binning_float: square bins of nBins, float64 sums, only whole bins: columns
// from nBins * floor(W / nBins) on, and rows likewise, count as 0.
QORIMG_EXPORT int binning_float(halide_buffer_t* input, int32_t nBins, halide_buffer_t* binned);
// binning2f_float: nBinsX x nBinsY bins, float32 sums; the partial bins at
// the right and bottom edges sum the pixels they hold.
QORIMG_EXPORT int binning2f_float(halide_buffer_t* input, int32_t nBinsX, int32_t nBinsY, halide_buffer_t* binned);

// ---------------------------------------------------------------------------
// Four-point spline curve
//
// spline_params: float64, 4 columns (the points) x 5 rows (x, value, first,
// second and third-order coefficient, as the spline solver stores them; the
// cubic segment takes b from column 1 and c, d from column 2). Per pixel, in
// float64: u = (input - fMin) / fRange; u equal to a point's x (x0 .. x3 in
// turn) gives its value; x0 < u < x1 and x2 < u < x3 the straight segments,
// x1 < u < x2 the cubic ((d t + c) t + b) t + y1 with t = u - x1; otherwise
// u itself. The result is limited to at most 1, then at least 0, and
// output = fMin + fRange * w rounded once to float32. A pixel that gives no
// number stays not a number.
QORIMG_EXPORT int spline_interpolation_4x5_float(halide_buffer_t* input, halide_buffer_t* spline_params, double fMin,
                                                 double fRange, halide_buffer_t* output);

}  // namespace lumivex::kernels
