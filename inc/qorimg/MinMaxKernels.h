// Minimum and maximum filters of the processing library qorimg.
//
// For every pixel (x, y) of the output's region, the minimum (min_filter_*)
// or maximum (max_filter_*) of the input over the disk of radius r around
// it: the offsets (dx, dy) with dx^2 + dy^2 <= r^2. A filter is named after
// the square around its disk, N = 2r + 1, for r = 1 to 10.
//
// `input` is the whole plane: a two-dimensional float32 buffer with origin
// (0, 0) and stride 1 in x. Samples beyond its edges repeat its edge rows and
// columns. `output` is a two-dimensional float32 buffer with stride 1 in x
// over the whole plane or any rectangle of it (its min is the rectangle's
// corner, in plane coordinates); it must not share memory with `input`.
//
// The disk's samples are folded from the top row down, each row from left to
// right, starting from +inf (-inf for the maximum), with
// acc = acc < s ? acc : s (acc > s ? acc : s for the maximum). A NaN sample
// thus replaces the accumulator and the next sample replaces it again.
//
// Each returns 0, or the Halide runtime's negative error code when a buffer
// is refused (element type, dimensions, stride, an input that does not cover
// the clamped samples); nothing is written then.
#pragma once

#include "qorimg/Export.h"

struct halide_buffer_t;

namespace lumivex::kernels {

QORIMG_EXPORT int min_filter_3x3_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_5x5_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_7x7_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_9x9_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_11x11_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_13x13_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_15x15_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_17x17_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_19x19_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int min_filter_21x21_float(halide_buffer_t* input, halide_buffer_t* output);

QORIMG_EXPORT int max_filter_3x3_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_5x5_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_7x7_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_9x9_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_11x11_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_13x13_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_15x15_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_17x17_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_19x19_float(halide_buffer_t* input, halide_buffer_t* output);
QORIMG_EXPORT int max_filter_21x21_float(halide_buffer_t* input, halide_buffer_t* output);

using MinMaxFilterKernel = int (*)(halide_buffer_t* input, halide_buffer_t* output);

// The filter of disk radius `radius` (1 to 10), or nullptr for any other.
QORIMG_EXPORT MinMaxFilterKernel MinFilterKernel(int radius);
QORIMG_EXPORT MinMaxFilterKernel MaxFilterKernel(int radius);

}  // namespace lumivex::kernels
