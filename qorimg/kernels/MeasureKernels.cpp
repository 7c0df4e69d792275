// qorimg's noise-reduction and measurement kernels: the exported entries
// forward to the dispatchers, which stay hidden inside the library.
#include "qorimg/MeasureKernels.h"

#include <HalideRuntime.h>

#include "centroid256_float.h"
#include "centroid_gray256_float.h"
#include "evaluate_focus_float.h"
#include "get_fft_imaginary_float.h"
#include "get_fft_real_float.h"
#include "nl_means_denoising_float.h"
#include "nl_means_denoising_with_normalize_float.h"
#include "noisecut_3x3_hotcool_float.h"
#include "noisecut_with_brightness_float.h"
#include "peak_float.h"
#include "put_fft_real_float.h"
#include "remin_float.h"

namespace lumivex::kernels {

// Both thresholds are double and there are no on/off flags, unlike the Bayer entries, which take
// float thresholds and a bool for each. Calls cannot be moved between them unchanged.
int noisecut_3x3_hotcool_float(halide_buffer_t* input, double hotThreshold, double coolThreshold,
                               halide_buffer_t* noisecut) {
    return ::noisecut_3x3_hotcool_float(input, hotThreshold, coolThreshold, noisecut);
}

// A second buffer, weight, sits between the input and the numbers. The two integer radii come
// before the three doubles, blur before Laplacian.
int noisecut_with_brightness_float(halide_buffer_t* input, halide_buffer_t* weight, int32_t nR_blur,
                                   int32_t nR_laplacian, double fThreshold, double fMin, double fRange,
                                   halide_buffer_t* noisecut) {
    return ::noisecut_with_brightness_float(input, weight, nR_blur, nR_laplacian, fThreshold, fMin, fRange, noisecut);
}

// The search radius comes before the patch radius. Both are int32_t, so exchanging them compiles
// and changes the neighbourhoods asked for.
int nl_means_denoising_float(halide_buffer_t* input, int32_t nR_search, int32_t nR_patch, float h,
                             halide_buffer_t* output) {
    return ::nl_means_denoising_float(input, nR_search, nR_patch, h, output);
}

// The level pair is inserted ahead of the radii, not appended, so a call to
// nl_means_denoising_float needs its arguments moved, not just extended.
int nl_means_denoising_with_normalize_float(halide_buffer_t* input, float fMin, float fRange, int32_t nR_search,
                                            int32_t nR_patch, float h, halide_buffer_t* output) {
    return ::nl_means_denoising_with_normalize_float(input, fMin, fRange, nR_search, nR_patch, h, output);
}

// Each radius stands directly before the filter buffer it goes with, minimum first. Nothing here
// checks that a buffer matches its radius, so the caller must keep each pair together.
int evaluate_focus_float(halide_buffer_t* input, int32_t nRMin, halide_buffer_t* min_filter, int32_t nRMax,
                         halide_buffer_t* max_filter, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                         halide_buffer_t* result) {
    return ::evaluate_focus_float(input, nRMin, min_filter, nRMax, max_filter, start_x, end_x, start_y, end_y, result);
}

// The average is an input, so it must be known before the centroid is requested. The position
// comes back in two buffers, x then y, and the int is again just the status.
int centroid256_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, double average, int32_t start_x,
                      int32_t end_x, int32_t start_y, int32_t end_y, halide_buffer_t* centroid_x,
                      halide_buffer_t* centroid_y) {
    return ::centroid256_float(input, fLevelMin, fLevelRange, average, start_x, end_x, start_y, end_y, centroid_x,
                               centroid_y);
}

// All levels are double here, while centroid256_float takes them as float; the average is double
// in both. The rectangle follows the average, so a call has seven doubles before its four
// integers.
int centroid_gray256_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, double fRedLevelMin,
                           double fRedLevelRange, double fGreenLevelMin, double fGreenLevelRange,
                           double fBlueLevelMin, double fBlueLevelRange, double average, int32_t start_x,
                           int32_t end_x, int32_t start_y, int32_t end_y, halide_buffer_t* centroid_x,
                           halide_buffer_t* centroid_y) {
    return ::centroid_gray256_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin, fGreenLevelRange,
                                    fBlueLevelMin, fBlueLevelRange, average, start_x, end_x, start_y, end_y,
                                    centroid_x, centroid_y);
}

// Three buffers follow the rectangle: the value, then its column, then its row. Column before row
// matches the x before y order of the bounds, but is the reverse of usual matrix indexing.
int peak_float(halide_buffer_t* input, int32_t nStartX, int32_t nEndX, int32_t nStartY, int32_t nEndY,
               halide_buffer_t* value, halide_buffer_t* column, halide_buffer_t* row) {
    return ::peak_float(input, nStartX, nEndX, nStartY, nEndY, value, column, row);
}

// The real and imaginary getters have the same signature, so a swapped name compiles and fetches
// the other part.
int get_fft_real_float(halide_buffer_t* input, halide_buffer_t* output) { return ::get_fft_real_float(input, output); }

int get_fft_imaginary_float(halide_buffer_t* input, halide_buffer_t* output) {
    return ::get_fft_imaginary_float(input, output);
}

// Source first and destination second, as in the getters, although the data moves the other way.
int put_fft_real_float(halide_buffer_t* input, halide_buffer_t* output) { return ::put_fft_real_float(input, output); }

int remin_float(halide_buffer_t* input, halide_buffer_t* output) { return ::remin_float(input, output); }

}  // namespace lumivex::kernels
