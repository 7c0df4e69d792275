// qorimg's statistics and tone kernels: the exported entries forward to the
// dispatchers, which stay hidden inside the library.
#include "qorimg/ToneKernels.h"

#include <HalideRuntime.h>

#include "getminmax_float.h"
#include "getminmax_brightness_float.h"
#include "histogram_antialias_float.h"
#include "histogram_antialias_inverse_float.h"
#include "histogram_antialias_rgb_float.h"
#include "histogram_antialias_rgb_inverse_float.h"
#include "histogram_antialias_brightness_float.h"
#include "histogram_antialias_brightness_inverse_float.h"
#include "tone_curve_gray_float.h"
#include "tone_curve_color_float.h"
#include "gamma_correct_float.h"
#include "stretch_float.h"
#include "todib32_float.h"

namespace lumivex::kernels {

// No rectangle is passed, in contrast to the brightness form below. The two results come back
// through buffers, minimum first.
int getminmax_float(halide_buffer_t* input, halide_buffer_t* minimum, halide_buffer_t* maximum) {
    return ::getminmax_float(input, minimum, maximum);
}

int getminmax_brightness_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, int32_t nStartX,
                               int32_t nStartY, int32_t nWidth, int32_t nHeight, halide_buffer_t* minimum,
                               halide_buffer_t* maximum) {
    return ::getminmax_brightness_float(red, green, blue, nStartX, nStartY, nWidth, nHeight, minimum, maximum);
}

// The value span is given by its two ends, not as a minimum and a range as in the tone curves: a
// span from 100 to 1100 is 100, 1100 here and 100, 1000 there. nBins travels apart from the
// histogram buffer and is not compared with it here, so the caller must size the buffer to suit.
int histogram_antialias_float(halide_buffer_t* input, int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                              double fMin, double fMax, int32_t nBins, halide_buffer_t* histogram) {
    return ::histogram_antialias_float(input, nStartX, nStartY, nWidth, nHeight, fMin, fMax, nBins, histogram);
}

// Takes the same arguments in the same order as histogram_antialias_float, so the direction is
// chosen by name and a mix-up goes unnoticed by the compiler.
int histogram_antialias_inverse_float(halide_buffer_t* input, int32_t nStartX, int32_t nStartY, int32_t nWidth,
                                      int32_t nHeight, double fMin, double fMax, int32_t nBins,
                                      halide_buffer_t* histogram) {
    return ::histogram_antialias_inverse_float(input, nStartX, nStartY, nWidth, nHeight, fMin, fMax, nBins, histogram);
}

// One fMin, fMax and nBins serves the three channels, so a caller that needs a separate span per
// channel has to call the single-plane form three times. The results are three buffers in the same
// R, G, B order as the inputs.
int histogram_antialias_rgb_float(halide_buffer_t* inputR, halide_buffer_t* inputG, halide_buffer_t* inputB,
                                  int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight, double fMin,
                                  double fMax, int32_t nBins, halide_buffer_t* histogramR, halide_buffer_t* histogramG,
                                  halide_buffer_t* histogramB) {
    return ::histogram_antialias_rgb_float(inputR, inputG, inputB, nStartX, nStartY, nWidth, nHeight, fMin, fMax, nBins,
                                           histogramR, histogramG, histogramB);
}

// The inverse keeps the grouping of the forward form: three planes, the area, the span, the bins,
// then three histograms.
int histogram_antialias_rgb_inverse_float(halide_buffer_t* inputR, halide_buffer_t* inputG, halide_buffer_t* inputB,
                                          int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                                          double fMin, double fMax, int32_t nBins, halide_buffer_t* histogramR,
                                          halide_buffer_t* histogramG, halide_buffer_t* histogramB) {
    return ::histogram_antialias_rgb_inverse_float(inputR, inputG, inputB, nStartX, nStartY, nWidth, nHeight, fMin,
                                                   fMax, nBins, histogramR, histogramG, histogramB);
}

// Two kinds of limits meet here: a minimum and range for each channel, then fMin and fMax as the
// ends of the histogram span. That makes eight doubles in a row, so check the order by hand when
// editing a call. A single histogram comes back for the three planes.
int histogram_antialias_brightness_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                         int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                                         double fRedLevelMin, double fRedLevelRange, double fGreenLevelMin,
                                         double fGreenLevelRange, double fBlueLevelMin, double fBlueLevelRange,
                                         double fMin, double fMax, int32_t nBins, halide_buffer_t* histogram) {
    return ::histogram_antialias_brightness_float(red, green, blue, nStartX, nStartY, nWidth, nHeight, fRedLevelMin,
                                                  fRedLevelRange, fGreenLevelMin, fGreenLevelRange, fBlueLevelMin,
                                                  fBlueLevelRange, fMin, fMax, nBins, histogram);
}

// Matches histogram_antialias_brightness_float argument for argument; keep the two parameter lists
// in step when changing either.
int histogram_antialias_brightness_inverse_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                                 int32_t nStartX, int32_t nStartY, int32_t nWidth, int32_t nHeight,
                                                 double fRedLevelMin, double fRedLevelRange, double fGreenLevelMin,
                                                 double fGreenLevelRange, double fBlueLevelMin, double fBlueLevelRange,
                                                 double fMin, double fMax, int32_t nBins, halide_buffer_t* histogram) {
    return ::histogram_antialias_brightness_inverse_float(
        red, green, blue, nStartX, nStartY, nWidth, nHeight, fRedLevelMin, fRedLevelRange, fGreenLevelMin,
        fGreenLevelRange, fBlueLevelMin, fBlueLevelRange, fMin, fMax, nBins, histogram);
}

// The curve is a buffer prepared by the caller and stands between the levels and the output.
int tone_curve_gray_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* curve_gray,
                          halide_buffer_t* output) {
    return ::tone_curve_gray_float(input, fLevelMin, fLevelRange, curve_gray, output);
}

// The colour curve comes before the gray one. When extending a call to tone_curve_gray_float,
// insert the new curve ahead of the existing one, since the reverse order compiles too.
int tone_curve_color_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* curve_color,
                           halide_buffer_t* curve_gray, halide_buffer_t* output) {
    return ::tone_curve_color_float(input, fLevelMin, fLevelRange, curve_color, curve_gray, output);
}

// There is no input buffer: the result is determined by the three numbers and by the shape of
// output, which the caller must therefore set up before the call.
int gamma_correct_float(float fLevelMin, float fLevelRange, float fGamma, halide_buffer_t* output) {
    return ::gamma_correct_float(fLevelMin, fLevelRange, fGamma, output);
}

// fBkgMean opens the four floats and fBkg closes them. The names are close and the types equal, so
// a swap is easy to make and not diagnosed.
int stretch_float(halide_buffer_t* input, float fBkgMean, float fK, float fOffset, float fBkg,
                  halide_buffer_t* output) {
    return ::stretch_float(input, fBkgMean, fK, fOffset, fBkg, output);
}

// Levels are double here. Going to the float levels of image_buffer_32bit_float can round them:
// float has a 24-bit significand, so 16777217 becomes 16777216. The opposite direction is exact.
int todib32_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, double fRedLevelMin,
                  double fRedLevelRange, double fGreenLevelMin, double fGreenLevelRange, double fBlueLevelMin,
                  double fBlueLevelRange, halide_buffer_t* dib) {
    return ::todib32_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin, fGreenLevelRange,
                           fBlueLevelMin, fBlueLevelRange, dib);
}

}  // namespace lumivex::kernels
