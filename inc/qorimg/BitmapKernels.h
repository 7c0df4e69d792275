// qorimg's display conversion of colour images into three-byte bitmap pixels:
// the same kernel as the program's image_buffer_32bit_float
// (lumivex/DisplayKernels.h describes the rule), through qorimg's runtime.
// The function is the pipeline's dispatcher, exported by qorimg as Halide
// generates it.
#pragma once

struct halide_buffer_t;

namespace lumivex::kernels {

// Bytes 0, 1, 2 of every output pixel (channel, x, y) receive the blue,
// green and red levels trunc(clamp((v - min) / range) * 255) (NaN counts as
// full scale, a pixel outside a plane reads 0); further bytes are never
// touched.
int image_buffer_32bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                             float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                             float fBlueLevelRange, halide_buffer_t* output);

}  // namespace lumivex::kernels
