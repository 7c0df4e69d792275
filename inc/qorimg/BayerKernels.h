// Bayer development kernels of the processing library qorimg: one float32
// colour-filter-array plane developed into red, green and blue planes or
// into one grey plane, optionally cut to a level range, and three colour
// planes made one grey plane of raw scale.
//
// Each function is the dispatcher of the pipeline of the same name (AVX or
// SSE4.1 build, chosen once per pipeline by qorimg's runtime; see
// qorimg/KernelRuntime.h), with the pipeline's arguments in its order.
// Planes are two-dimensional float32 buffers (x with stride 1, then y, any
// row stride) whose minimum and extent place them in absolute coordinates.
// The result is 0 when every pixel of every output window has been written,
// or the Halide runtime's negative error code of the first failing entry
// check (nothing has been written then); a buffer with neither host memory
// nor a device handle makes the call a bounds query (an output reports its
// own window). Thread-safe; no state between calls.
//
// Development (bayer_to_*):
// - The pattern in the name gives the colours of the sites (even x, even y),
//   (odd x, even y), (even x, odd y), (odd x, odd y), by absolute
//   coordinates (-1 is odd): an output window placed anywhere keeps the
//   plane's phase.
// - Reads outside `input`'s window are mirrored about its own minimum and
//   extent, the edge pixel not repeated (min - 1 reads min + 1; a window one
//   pixel wide reads that pixel), so any input of at least one pixel serves
//   output windows of any size and position. Pass the whole plane to mirror
//   at the picture's edges.
// - All in float32; nothing is clamped, NaN and infinities spread to every
//   output that reads them (up to three pixels away for the colour outputs).
// - Grey value (the brightness): (B + (R + G)) x 0.33333334 of the site's
//   estimates: at a red site R = the sample, G = the mean of the four edge
//   neighbours, B = the mean of the four diagonal ones (blue sites the same
//   with red and blue exchanged); at a green site G = the sample and the
//   colours of its row and column each from the two samples beside it and
//   the diagonal means of the two other neighbours.
// - Colour outputs: brightness + 0.11111111 x the sum over the 3 x 3
//   neighbourhood of (estimate - brightness), measured sites included; the
//   estimates are the sample, the mean of the two same-colour samples beside
//   a green site, or the diagonal mean.
// - Level-cut members: the outputs as the plain member's, then each value v
//   cut as m = (v < fMax ? v : fMax) (NaN gives fMax), result
//   (m > fMin ? m : fMin); fMin above fMax gives fMin everywhere.
#pragma once

struct halide_buffer_t;

namespace lumivex::kernels {

int bayer_to_rgb_RGGB_float(halide_buffer_t* input, halide_buffer_t* output_red, halide_buffer_t* output_green,
                            halide_buffer_t* output_blue);
int bayer_to_rgb_GRBG_float(halide_buffer_t* input, halide_buffer_t* output_red, halide_buffer_t* output_green,
                            halide_buffer_t* output_blue);
int bayer_to_rgb_BGGR_float(halide_buffer_t* input, halide_buffer_t* output_red, halide_buffer_t* output_green,
                            halide_buffer_t* output_blue);
int bayer_to_rgb_GBRG_float(halide_buffer_t* input, halide_buffer_t* output_red, halide_buffer_t* output_green,
                            halide_buffer_t* output_blue);

int bayer_to_rgb_level_cut_RGGB_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output_red,
                                      halide_buffer_t* output_green, halide_buffer_t* output_blue);
int bayer_to_rgb_level_cut_GRBG_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output_red,
                                      halide_buffer_t* output_green, halide_buffer_t* output_blue);
int bayer_to_rgb_level_cut_BGGR_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output_red,
                                      halide_buffer_t* output_green, halide_buffer_t* output_blue);
int bayer_to_rgb_level_cut_GBRG_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output_red,
                                      halide_buffer_t* output_green, halide_buffer_t* output_blue);

int bayer_to_gray_RGGB_float(halide_buffer_t* input, halide_buffer_t* output);
int bayer_to_gray_GRBG_float(halide_buffer_t* input, halide_buffer_t* output);
int bayer_to_gray_BGGR_float(halide_buffer_t* input, halide_buffer_t* output);
int bayer_to_gray_GBRG_float(halide_buffer_t* input, halide_buffer_t* output);

int bayer_to_gray_level_cut_RGGB_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output);
int bayer_to_gray_level_cut_GRBG_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output);
int bayer_to_gray_level_cut_BGGR_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output);
int bayer_to_gray_level_cut_GBRG_float(halide_buffer_t* input, float fMin, float fMax, halide_buffer_t* output);

// Colour to grey in the raw scale of the destination, all in double with
// one rounding at the end:
//   t_c = ((c - fCLevelMin) x 255 x float(w_c)) / fCLevelRange for
//   w = 0.299, 0.587, 0.114 (red, green, blue);
//   togray = fGrayLevelMin + ((fGrayLevelRange x (t_b + (t_r + t_g))) x
//   (the double nearest 1/255)).
// Pointwise: each input must cover `togray`'s window. Nothing is clamped,
// and a zero level range gives an infinity or NaN.
int tograyraw_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, double fRedLevelMin,
                    double fRedLevelRange, double fGreenLevelMin, double fGreenLevelRange, double fBlueLevelMin,
                    double fBlueLevelRange, double fGrayLevelMin, double fGrayLevelRange, halide_buffer_t* togray);

}  // namespace lumivex::kernels
