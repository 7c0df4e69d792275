// Display kernels of the main program: one float plane (grey members) or
// three (red, green, blue) turned into the pixels of a display bitmap.
//
// Each function forwards to the pipeline of the same name through the
// program's dispatcher (AVX or SSE4.1 build, chosen once per pipeline; see
// lumivex/KernelRuntime.h), with the pipeline's arguments in its order.
//
// - Buffers are Halide buffer descriptors; coordinates are absolute, so a
//   region of the image is drawn into a buffer of the region's size whose
//   minimums are the region's left column and top row. Planes: float32,
//   (x, y), x stride 1; a pixel outside a plane's region reads 0.
// - Level step per channel: n = (v - level minimum) / level range, limited
//   to 1 (NaN counts as 1) and then to 0; L = trunc(n * 255).
// - Gamma members: t = L * 0.003921569, q = t^e (e = fGamma, times the
//   channel's coefficient in the full members; 0^e is 1 for e = 0, else 0),
//   q limited to 0..1, G = trunc(q * range + black + 0.5) with the sum
//   limited to 0..255 first (pure members: range 255, black 0).
// - Inverted members without gamma or with the full set invert the level
//   (255 - L) before the power; the inverted pure members invert G after it.
// - Outputs: 8-bit (x, y): the grey level, or the colour palette index
//   (B & 0xC0) | ((G >> 2) & 0x38) | (R >> 5). 16-bit (x, y): bit 15 zero,
//   red in bits 14-10, green 9-5, blue 4-0, each field (v + 4, limited to
//   255) >> 3 where x + y is even (absolute coordinates), else v >> 3.
//   32-bit (channel, x, y), channel stride 1: bytes 0, 1, 2 receive blue,
//   green, red; any further byte of a pixel is never touched.
// - The result is 0, or the runtime's negative error code of the first
//   failing entry check (missing buffer, element type, dimension count,
//   x stride other than 1, a 32-bit output without channels 0..2, sizes of
//   2^31 or more); nothing has been written then, and the failure is
//   reported to the program's kernel error handler (the process goes on).
// - Every pixel of the output region is written by one call, whatever its
//   size. Thread-safe; no state between calls.
#pragma once

struct halide_buffer_t;

namespace lumivex::display {

int image_buffer_8bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                            float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                            float fBlueLevelRange, halide_buffer_t* output);
int image_buffer_16bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                             float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                             float fBlueLevelRange, halide_buffer_t* output);
int image_buffer_16bit_gamma_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                   float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                   float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange, float fGamma,
                                   float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                   float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                   float fBlueRange, halide_buffer_t* output);
int image_buffer_16bit_gamma_pure_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                        float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                        float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange,
                                        float fGamma, halide_buffer_t* output);
int image_buffer_32bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                             float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                             float fBlueLevelRange, halide_buffer_t* output);
int image_buffer_32bit_gamma_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                   float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                   float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange, float fGamma,
                                   float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                   float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                   float fBlueRange, halide_buffer_t* output);
int image_buffer_32bit_gamma_pure_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                        float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                        float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange,
                                        float fGamma, halide_buffer_t* output);
int image_buffer_gray_8bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* output);
int image_buffer_gray_16bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* output);
int image_buffer_gray_16bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                        float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                        float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                        float fBlueRange, halide_buffer_t* output);
int image_buffer_gray_16bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                             halide_buffer_t* output);
int image_buffer_gray_32bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* output);
int image_buffer_gray_32bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                        float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                        float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                        float fBlueRange, halide_buffer_t* output);
int image_buffer_gray_32bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                             halide_buffer_t* output);
int image_buffer_gray_invert_8bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                        halide_buffer_t* output);
int image_buffer_gray_invert_16bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                         halide_buffer_t* output);
int image_buffer_gray_invert_16bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                               float fRedCoefficient, float fRedMin, float fRedRange,
                                               float fGreenCoefficient, float fGreenMin, float fGreenRange,
                                               float fBlueCoefficient, float fBlueMin, float fBlueRange,
                                               halide_buffer_t* output);
int image_buffer_gray_invert_16bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                                    float fGamma, halide_buffer_t* output);
int image_buffer_gray_invert_32bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                         halide_buffer_t* output);
int image_buffer_gray_invert_32bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                               float fRedCoefficient, float fRedMin, float fRedRange,
                                               float fGreenCoefficient, float fGreenMin, float fGreenRange,
                                               float fBlueCoefficient, float fBlueMin, float fBlueRange,
                                               halide_buffer_t* output);
int image_buffer_gray_invert_32bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                                    float fGamma, halide_buffer_t* output);
}  // namespace lumivex::display
