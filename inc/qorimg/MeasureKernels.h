// Noise-reduction and measurement kernels of the processing library qorimg:
// hot and cool pixel and brightness-guided noise cuts, non-local means, the
// focus score, the intensity-weighted centroids, the peak search and the
// moves between a complex spectrum and planes.
//
// Each function forwards to the pipeline of the same name through qorimg's
// dispatcher (AVX or SSE4.1 build, chosen once per pipeline; see
// qorimg/KernelRuntime.h), with the pipeline's arguments in its order.
// Rules all of them share:
// - Planes are float32 Halide buffer descriptors, x (stride 1) then y.
//   Coordinates are absolute; callers pass whole planes of origin (0, 0) as
//   inputs, and the output's region (or the rectangle given) chooses what is
//   computed. Border rules work on the input's extents from coordinate 0.
// - Every region the buffers allow is computed, however small.
// - The result is 0, or the Halide runtime's negative error code of the first
//   failing entry check (element type, dimension count, a region the input
//   does not hold, stride other than 1 in x, sizes of 2^31 or more); then
//   nothing has been written. A buffer with neither host memory nor a device
//   handle makes the call a bounds query.
// - Inputs and outputs must be distinct memory. Thread-safe; no state
//   between calls.
#pragma once

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// ---------------------------------------------------------------------------
// Noise cuts

// m = the exact median of the pixel C and its four edge neighbours (the edge
// pixel repeated outside the plane); the output is m where C < m and
// |m / C - 1| > coolThreshold, or m < C and |m / C - 1| > hotThreshold (the
// ratio in float64 from the widened floats), else C. Corners and planes one
// pixel wide or high never change; a NaN centre is kept.
int noisecut_3x3_hotcool_float(halide_buffer_t* input, double hotThreshold, double coolThreshold,
                               halide_buffer_t* noisecut);

// Pulls each pixel c towards the separable blur B (taps weight(0 .. 2R),
// R = nR_blur, vertical sums first, float32) unless B or the 3 x 3 Laplacian
// L is bright: with level(v) = 255 clamp((v - fMin) / fRange, 0, 1) and
// k(v) = max(level(v) - T, 0) / (255 - max(T, 0)), the output is
// c + (B - c)(1 - k(B))(1 - k(L)) in float64, rounded once. T >= 255 gives
// B. The border mirrors without repeating the edge pixel ("-1 reads 1").
// nR_laplacian is not read.
int noisecut_with_brightness_float(halide_buffer_t* input, halide_buffer_t* weight, int32_t nR_blur,
                                   int32_t nR_laplacian, double fThreshold, double fMin, double fRange,
                                   halide_buffer_t* noisecut);

// ---------------------------------------------------------------------------
// Non-local means (search radius s, patch radius p, strength h > 0)
//
// Each output pixel is the mean of the (2s + 1)^2 candidates of its search
// window weighted by exp(max((-k distance) / (2p + 1)^2, -50)), k = 1 / (h h),
// distance the sum of squared differences of the (2p + 1)^2 patches, the
// plane mirrored without repeating its edge pixel. The normalised member
// computes on (v - fMin) / fRange and maps the result back.
int nl_means_denoising_float(halide_buffer_t* input, int32_t nR_search, int32_t nR_patch, float h,
                             halide_buffer_t* output);
int nl_means_denoising_with_normalize_float(halide_buffer_t* input, float fMin, float fRange, int32_t nR_search,
                                            int32_t nR_patch, float h, halide_buffer_t* output);

// ---------------------------------------------------------------------------
// Measurements over a rectangle [start_x, end_x) x [start_y, end_y)

// The mean over the rectangle of |fine - coarse|, each a separable blur
// (vertical pass first) with the taps min_filter(0 .. 2 nRMin) and
// max_filter(0 .. 2 nRMax), the plane mirrored without repeating its edge
// pixel; result is a zero-dimensional float64 buffer. An empty rectangle
// gives 0.
int evaluate_focus_float(halide_buffer_t* input, int32_t nRMin, halide_buffer_t* min_filter, int32_t nRMax,
                         halide_buffer_t* max_filter, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                         halide_buffer_t* result);

// The centroid (absolute x and y, zero-dimensional float64 buffers) of the
// rectangle's pixels weighted by the square of their excess over `average`
// on the 0..255 scale: m = ((v - fLevelMin) 255) / fLevelRange in float32.
// No pixel above average gives NaN for both, an empty rectangle 0.
int centroid256_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, double average, int32_t start_x,
                      int32_t end_x, int32_t start_y, int32_t end_y, halide_buffer_t* centroid_x,
                      halide_buffer_t* centroid_y);

// The same on the grey value of three planes: each plane's max((v - min) /
// range, 0) in float64, weighted by 255 x 0.299f, 0.587f and 0.114f, rounded
// to float32.
int centroid_gray256_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, double fRedLevelMin,
                           double fRedLevelRange, double fGreenLevelMin, double fGreenLevelRange, double fBlueLevelMin,
                           double fBlueLevelRange, double average, int32_t start_x, int32_t end_x, int32_t start_y,
                           int32_t end_y, halide_buffer_t* centroid_x, halide_buffer_t* centroid_y);

// The brightest pixel of the rectangle [nStartX, nEndX) x [nStartY, nEndY):
// seeded by the pixel (0, 0) with column and row -1, rows then columns in
// increasing order, only a strictly greater pixel replacing the peak. Among
// equal maxima the first wins; (seed, -1, -1) when no pixel beats the seed,
// even one in the rectangle. A NaN pixel never becomes the peak and a NaN
// seed counts as -infinity. Zero-dimensional outputs: float32 value, int32
// column and row.
int peak_float(halide_buffer_t* input, int32_t nStartX, int32_t nEndX, int32_t nStartY, int32_t nEndY,
               halide_buffer_t* value, halide_buffer_t* column, halide_buffer_t* row);

// ---------------------------------------------------------------------------
// Spectra: float32 buffers (component, x, y), component 0 the real part and
// 1 the imaginary part, x stride 2.

// output(x, y) = input(0, x, y) (real) or input(1, x, y) (imaginary), bit
// for bit.
int get_fft_real_float(halide_buffer_t* input, halide_buffer_t* output);
int get_fft_imaginary_float(halide_buffer_t* input, halide_buffer_t* output);

// output(0, x, y) = input(x, y) and output(1, x, y) = 0 over the output's x
// and y; other components are left alone (the output must hold 0 and 1).
int put_fft_real_float(halide_buffer_t* input, halide_buffer_t* output);

// The smallest real part over the input's x and y extents (from 0) into a
// zero-dimensional float32 buffer; NaN real parts are ignored, imaginary
// parts never read; +infinity for an empty or all-NaN spectrum.
int remin_float(halide_buffer_t* input, halide_buffer_t* output);

}  // namespace lumivex::kernels
