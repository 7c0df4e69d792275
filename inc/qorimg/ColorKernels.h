// Colour kernels of the processing library qorimg: the colour matrix on
// levelled channels, the Lab and lightness planes, the CMY composite and
// the LRGB composite.
//
// Each function is the dispatcher of the pipeline of the same name (AVX or
// SSE4.1 build, chosen once per pipeline by qorimg's runtime; see
// qorimg/KernelRuntime.h), with the pipeline's arguments in its order.
// Planes are two-dimensional float32 buffers (x with stride 1, then y) with
// absolute coordinates: each output is computed over its own region, and the
// plane inputs are read at the same coordinates (the LRGB composite reads
// its inputs at the positions its geometry gives). The result is 0 or the
// Halide runtime's negative error code of the first failing entry check;
// then nothing has been written. Outputs never share memory with inputs.
// Thread-safe; no state between calls.
#pragma once

struct halide_buffer_t;

namespace lumivex::kernels {

// ---------------------------------------------------------------------------
// Colour matrix
//
// Output channel c (matrix row i; fAij weighs input j in output i) at each
// pixel, in float64: t_j = (fAij (v_j - minIn_j)) / rangeIn_j,
// s = (t_R + t_G) + t_B, corrected = minOut_c + rangeOut_c s; then
// (1 - fStrength) v_c + fStrength corrected (color_correct_float) or
// corrected alone (color_correct1_float), rounded to float32. No clamp; a
// zero input range gives IEEE infinities or NaN. Every input must cover the
// bounding box of the three output regions.

int color_correct_float(halide_buffer_t* red_input, halide_buffer_t* green_input, halide_buffer_t* blue_input,
                        double fA11, double fA12, double fA13, double fA21, double fA22, double fA23, double fA31,
                        double fA32, double fA33, double fStrength, double fRedLevelMinInput,
                        double fRedLevelRangeInput, double fGreenLevelMinInput, double fGreenLevelRangeInput,
                        double fBlueLevelMinInput, double fBlueLevelRangeInput, double fRedLevelMinOutput,
                        double fRedLevelRangeOutput, double fGreenLevelMinOutput, double fGreenLevelRangeOutput,
                        double fBlueLevelMinOutput, double fBlueLevelRangeOutput, halide_buffer_t* red_output,
                        halide_buffer_t* green_output, halide_buffer_t* blue_output);
int color_correct1_float(halide_buffer_t* red_input, halide_buffer_t* green_input, halide_buffer_t* blue_input,
                         double fA11, double fA12, double fA13, double fA21, double fA22, double fA23, double fA31,
                         double fA32, double fA33, double fRedLevelMinInput, double fRedLevelRangeInput,
                         double fGreenLevelMinInput, double fGreenLevelRangeInput, double fBlueLevelMinInput,
                         double fBlueLevelRangeInput, double fRedLevelMinOutput, double fRedLevelRangeOutput,
                         double fGreenLevelMinOutput, double fGreenLevelRangeOutput, double fBlueLevelMinOutput,
                         double fBlueLevelRangeOutput, halide_buffer_t* red_output, halide_buffer_t* green_output,
                         halide_buffer_t* blue_output);

// ---------------------------------------------------------------------------
// Lab planes
//
// The program's Lab (CIE 1931 RGB primaries, equal-energy white; not
// sRGB/D65): with `with_floor0`, NaN and values not above 0 count as 0;
// s = R + G + B in float32, then in float64 the brightness factor
// k = (s / 3)^1.2 (1 below 3e-7 or for NaN s) on each channel, XYZ through
// the 5.6508-row matrix, L = 116 t_Y^(1/3) - 16 above 0.008856 and
// 903.29 t_Y below, f = t^(1/3) or 7.78 t + 16/116, a = 500 (f(X) - f(Y)),
// b = 200 (f(Y) - f(Z)); 1 in all channels is L = 100. Nothing is clamped.
// tolab_l_float writes the very L plane of tolab_float. Every input must
// cover the bounding box of the output regions.

int tolab_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, bool with_floor0,
                halide_buffer_t* outputL, halide_buffer_t* outputA, halide_buffer_t* outputB);
int tolab_l_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, bool with_floor0,
                  halide_buffer_t* outputL);

// ---------------------------------------------------------------------------
// CMY to RGB, one output channel per pipeline, in float32:
// red (M + Y) - C, green (Y + (C - (Y + M)) 0.5) 2, blue
// (M + (C - (M + Y)) 0.5) 2. No clamp. Every input must cover the output.

int cmy2rgb_red_float(halide_buffer_t* cyan, halide_buffer_t* magenta, halide_buffer_t* yellow,
                      halide_buffer_t* output);
int cmy2rgb_green_float(halide_buffer_t* cyan, halide_buffer_t* magenta, halide_buffer_t* yellow,
                        halide_buffer_t* output);
int cmy2rgb_blue_float(halide_buffer_t* cyan, halide_buffer_t* magenta, halide_buffer_t* yellow,
                       halide_buffer_t* output);

// ---------------------------------------------------------------------------
// LRGB composite
//
// Over the union of the three output regions: each destination pixel (x, y)
// samples inputL under the L frame's shift, centre and rotation and inputA
// and inputB under the a/b frame's (also scaled by scale_ab), all in
// float32: u = (x + sx) - cx, v = cy - (y + sy),
// xs = cx + k (u cos - v sin), ys = H - (k (u sin + v cos) + (H - cy)).
// A position that is NaN or outside [0, W) x [0, H) of its input gives
// `outside`; else the bilinear sample of the edge-clamped neighbours, a
// neighbour of weight 0 left out. The Lab triple becomes red, green and
// blue (CIE 1931 RGB, equal-energy white, the inverse of tolab_float up to
// float32 rounding, channels floored at 0, mean raised to 1/2.2 unless
// below 1e-7), and output = fLevelMin + fLevelRange channel. The inputs are
// read in absolute coordinates 0 .. extent - 1 and must have mins 0.

int lrgb_composit_float(halide_buffer_t* inputL, halide_buffer_t* inputA, halide_buffer_t* inputB, float shift_x_l,
                        float shift_y_l, float center_x_l, float center_y_l, float cosR_l, float sinR_l,
                        float shift_x_ab, float shift_y_ab, float center_x_ab, float center_y_ab, float cosR_ab,
                        float sinR_ab, float scale_ab, float outside, float fLevelMinR, float fLevelRangeR,
                        float fLevelMinG, float fLevelRangeG, float fLevelMinB, float fLevelRangeB,
                        halide_buffer_t* outputR, halide_buffer_t* outputG, halide_buffer_t* outputB);

}  // namespace lumivex::kernels
