// Bayer noise-cut kernels of the processing library qorimg: hot and cool
// pixels of one float32 colour-filter-array plane replaced from their
// same-colour neighbours.
//
// Each function is the dispatcher of the pipeline of the same name, exported
// by qorimg as Halide generates it (AVX or SSE4.1 build, chosen once per
// pipeline; see qorimg/KernelRuntime.h). Arguments: `input` (float32,
// (x, y), x stride 1), the switches `bHot` and `bCool`, the thresholds
// (fractions of the pixel value), `output` (float32, (x, y), x stride 1, any
// region).
//
// - The plane is taken as covering columns 0..W-1 and rows 0..H-1 (its
//   extents) whatever its minimum. Every coordinate read is mirrored into
//   that frame without repeating the edge pixel (-1 -> 1, W -> W - 2; a
//   plane one pixel wide or high maps everything to 0), so an output region
//   may reach outside the plane.
// - Region of `input` that must be present, per dimension: for an output
//   range a..b with a - 2 >= 0 and b + 2 <= W - 1, columns a - 2 .. b + 2
//   (nothing is mirrored then); otherwise the whole frame 0 .. W - 1, which
//   means an input with minimum 0 (rows likewise). A bounds query reports
//   that region and the output's own window. Pass the whole plane with
//   minimum 0 and every output region is served.
// - Site classes by the output pixel's absolute coordinates: RGGB members
//   use the cross set (x +- 2, y), (x, y +- 2) where x + y is even and the
//   diagonal set (x +- 1, y +- 1) where it is odd; GRBG members the reverse
//   (RGGB and BGGR mosaics take the RGGB members, GRBG and GBRG the GRBG
//   ones). lo and hi are the smallest and largest of the set.
// - Hot: hi < c, |hi / c - 1| > hotThreshold, and the ring slope
//   |mean8 / mean16 - 1| (inner 8 and outer 16 pixels) plus hotThreshold is
//   at most 1 or not a number. Cool: lo > c, |lo / c - 1| > coolThreshold,
//   and in the _check_cool_slope members also slope > coolThreshold.
//   Result: lo if bCool and cool, else hi if bHot and hot, else c. The
//   _qo8_compatible members widen the float32 quotients to double before
//   subtracting 1 and comparing; the slope stays float32.
// - The result is 0, or the runtime's negative error code of the first
//   failing entry check; nothing has been written then. Thread-safe.
#pragma once

struct halide_buffer_t;

namespace lumivex::kernels {

int noisecut_bayer_RGGB_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool, float coolThreshold,
                              halide_buffer_t* output);
int noisecut_bayer_GRBG_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool, float coolThreshold,
                              halide_buffer_t* output);
int noisecut_bayer_RGGB_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                               float coolThreshold, halide_buffer_t* output);
int noisecut_bayer_GRBG_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                               float coolThreshold, halide_buffer_t* output);
int noisecut_bayer_qo8_compatible_RGGB_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                             float coolThreshold, halide_buffer_t* output);
int noisecut_bayer_qo8_compatible_GRBG_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                             float coolThreshold, halide_buffer_t* output);
int noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold,
                                                              bool bCool, float coolThreshold, halide_buffer_t* output);
int noisecut_bayer_qo8_compatible_GRBG_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold,
                                                              bool bCool, float coolThreshold, halide_buffer_t* output);

}  // namespace lumivex::kernels
