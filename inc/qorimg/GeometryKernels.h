// Geometry kernels of the processing library qorimg: copy, crop, the paste
// family, whole-pixel and fractional translations and their coverage masks.
//
// Each function is the dispatcher of the pipeline of the same name, exported
// by qorimg as Halide generates it (AVX or SSE4.1 build, chosen once per
// pipeline; see qorimg/KernelRuntime.h), with the pipeline's arguments in its
// order.
// Rules all of them share:
// - Buffers are Halide buffer descriptors over the caller's memory, two
//   dimensions (x with stride 1, then y) unless stated; coordinates are
//   absolute (index plus the dimension's minimum), so a caller places a
//   window by choosing a buffer's minimum.
// - Pixels are moved bit for bit wherever no sampling is involved.
// - The result is 0, or the Halide runtime's negative error code of the first
//   failing entry check (element type, dimension count, a region the input
//   or output does not hold, stride other than 1 in x, sizes of 2^31 or
//   more); then nothing at all has been written. A buffer with neither host
//   memory nor a device handle makes the call a bounds query: its descriptor
//   receives the region the kernel would touch and nothing is computed.
// - `input` and the output must be distinct memory: rows are copied in
//   chunks whose last one moves back over its neighbour and the tasks of one
//   call run at the same time.
// - Thread-safe; no state between calls. Concurrent calls must not write the
//   same output pixels.
#pragma once

#include "qorimg/Export.h"
#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// ---------------------------------------------------------------------------
// Copy, crop and paste (float32 planes unless named otherwise)

// output(x, y) = input(x, y) over the output's whole region, which the input
// must hold.
QORIMG_EXPORT int copy_float(halide_buffer_t* input, halide_buffer_t* output);

// output(x, y) = input(x + offset_x, y + offset_y) where that source lies in
// the input; every other output pixel is left as it was (an output wholly
// off the input: nothing written, result 0). An input without pixels is
// refused.
QORIMG_EXPORT int crop_float(halide_buffer_t* input, int32_t offset_x, int32_t offset_y, halide_buffer_t* output);

// Window pastes: for x in [start_x, end_x) and y in [start_y, end_y) (OUTPUT
// coordinates), paste(x, y) = input(x - start_x + shift_x, y - start_y +
// shift_y): (shift_x, shift_y) is the input pixel that lands on (start_x,
// start_y). Pixels outside the window are not written. Checked even for an
// empty window (end <= start): start >= the output's minimum, end <= its
// last coordinate + 1, and the source window likewise within the input.
// Serial, on the calling thread.
QORIMG_EXPORT int paste_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                              int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);
QORIMG_EXPORT int paste_uint32(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                               int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);
QORIMG_EXPORT int paste_uint16(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                               int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);
QORIMG_EXPORT int paste_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                              int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);
// Three-dimensional uint8 buffers (channel with stride 1, x, y): channels 0
// to 2 of each window pixel are written (the input must hold channels 0 to
// 2), any further channel is left alone.
QORIMG_EXPORT int paste3d_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);

// Every pixel of `paste` set to `fill`, then the window pasted as
// paste_float does. A refused call writes not even the fill.
QORIMG_EXPORT int paste_with_fill_float(halide_buffer_t* input, float fill, int32_t start_x, int32_t end_x,
                                        int32_t start_y, int32_t end_y, int32_t shift_x, int32_t shift_y,
                                        halide_buffer_t* paste);

// Rectangle paste: the rectangle [start_x, end_x) x [start_y, end_y) is in
// INPUT coordinates; output(x, y) = input(x + shift_x, y + shift_y) wherever
// that source lies in the rectangle, other output pixels are not written.
// The input must hold the part of the rectangle the output can show (for an
// empty rectangle the pixel (start_x, start_y)).
QORIMG_EXPORT int paste_rect_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y,
                                   int32_t end_y, int32_t shift_x, int32_t shift_y, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Translations and coverage masks
//
// A positive shift moves the picture right (down): output (x, y) shows the
// input at (x - shift_x, y - shift_y). Every output pixel is written.

// Whole pixels: input(x - shift_x, y - shift_y) where that lies in the
// input's declared region, else `outside`. The input must hold at least one
// pixel.
QORIMG_EXPORT int translate_intshift_float(halide_buffer_t* input, int32_t shift_x, int32_t shift_y, float outside,
                                           halide_buffer_t* output);

// Fractional shifts. With W x H the input's extents and X = float(x), a
// pixel is inside when shift_x <= X < float(W) + shift_x and likewise in y
// (the input taken to begin at (0, 0)); inside it takes the sample of the
// input at (X - shift_x, Y - shift_y), outside it takes `outside`. A NaN
// shift gives `outside` everywhere. Samplers: nearest (trunc(p + 0.5)),
// bilinear (float32, no tap of a zero fraction read), bicubic (Keys, a =
// -0.5, weights and sums in float64), Lanczos-2 and -3 (libm sin in
// float64, each axis's weights divided by their sum, float64 sums). Nearest, bilinear and bicubic clamp their
// taps into 0..W-1 x 0..H-1, the Lanczos members into the input's declared
// region.
QORIMG_EXPORT int translate_floatshift_nearest_float(halide_buffer_t* input, float shift_x, float shift_y,
                                                     float outside, halide_buffer_t* composit);
QORIMG_EXPORT int translate_floatshift_bilinear_float(halide_buffer_t* input, float shift_x, float shift_y,
                                                      float outside, halide_buffer_t* composit);
QORIMG_EXPORT int translate_floatshift_bicubic_float(halide_buffer_t* input, float shift_x, float shift_y,
                                                     float outside, halide_buffer_t* composit);
QORIMG_EXPORT int translate_floatshift_lanczos2_float(halide_buffer_t* input, float shift_x, float shift_y,
                                                      float outside, halide_buffer_t* composit);
QORIMG_EXPORT int translate_floatshift_lanczos3_float(halide_buffer_t* input, float shift_x, float shift_y,
                                                      float outside, halide_buffer_t* composit);

// Coverage masks (int32 output of 1 and 0) of a width x height plane shifted
// as above: 1 exactly where translate_intshift_float (input from (0, 0)) or
// a fractional member copies or samples, 0 where it writes `outside`.
QORIMG_EXPORT int translate_intshift_mask(int32_t width, int32_t height, int32_t shift_x, int32_t shift_y,
                                          halide_buffer_t* output);
QORIMG_EXPORT int translate_floatshift_mask(int32_t width, int32_t height, float shift_x, float shift_y,
                                            halide_buffer_t* output);

}  // namespace lumivex::kernels
