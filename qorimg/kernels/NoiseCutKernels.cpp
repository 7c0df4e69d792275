// qorimg's Bayer noise-cut kernels: the exported entries forward to the
// dispatchers, which stay hidden inside the library.
#include "qorimg/NoiseCutKernels.h"

#include <HalideRuntime.h>

#include "noisecut_bayer_GRBG_check_cool_slope_float.h"
#include "noisecut_bayer_GRBG_float.h"
#include "noisecut_bayer_RGGB_check_cool_slope_float.h"
#include "noisecut_bayer_RGGB_float.h"
#include "noisecut_bayer_qo8_compatible_GRBG_check_cool_slope_float.h"
#include "noisecut_bayer_qo8_compatible_GRBG_float.h"
#include "noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float.h"
#include "noisecut_bayer_qo8_compatible_RGGB_float.h"

namespace lumivex::kernels {

// Each flag stands directly before its threshold. bool and float convert into each other
// implicitly, so a swapped pair still compiles: passing 0.5 and true gives bHot = true, since
// nonzero is true, and hotThreshold = 1.0.
int noisecut_bayer_RGGB_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool, float coolThreshold,
                              halide_buffer_t* output) {
    // Both thresholds are forwarded even when their flag is false; this wrapper does not clear or
    // replace them.
    return ::noisecut_bayer_RGGB_float(input, bHot, hotThreshold, bCool, coolThreshold, output);
}

// The slope check is selected by calling this entry; no slope limit or extra flag is passed. A
// caller can therefore switch the check on or off by choosing a function, with the argument list
// unchanged.
int noisecut_bayer_RGGB_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                               float coolThreshold, halide_buffer_t* output) {
    return ::noisecut_bayer_RGGB_check_cool_slope_float(input, bHot, hotThreshold, bCool, coolThreshold, output);
}

// The qo8 compatible entries are separate dispatchers behind the same signature, so the variant
// has to be decided before the call and cannot be changed through an argument.
int noisecut_bayer_qo8_compatible_RGGB_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                             float coolThreshold, halide_buffer_t* output) {
    return ::noisecut_bayer_qo8_compatible_RGGB_float(input, bHot, hotThreshold, bCool, coolThreshold, output);
}

// Combines both choices. Layout, compatibility and slope check give 2 x 2 x 2 = 8 entries, which
// share one signature and could sit in one table of function pointers.
int noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold,
                                                              bool bCool, float coolThreshold,
                                                              halide_buffer_t* output) {
    return ::noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float(input, bHot, hotThreshold, bCool, coolThreshold,
                                                                       output);
}

// The Bayer layout is not an argument and nothing here compares it with the data, so the caller
// must know the layout of the plane. RGGB and GRBG are the two that have entries.
int noisecut_bayer_GRBG_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool, float coolThreshold,
                              halide_buffer_t* output) {
    return ::noisecut_bayer_GRBG_float(input, bHot, hotThreshold, bCool, coolThreshold, output);
}

int noisecut_bayer_GRBG_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                               float coolThreshold, halide_buffer_t* output) {
    return ::noisecut_bayer_GRBG_check_cool_slope_float(input, bHot, hotThreshold, bCool, coolThreshold, output);
}

// Counterpart of the qo8 compatible RGGB entry. A caller that picks the layout at run time must
// choose within the same variant, or the compatibility setting changes along with the layout.
int noisecut_bayer_qo8_compatible_GRBG_float(halide_buffer_t* input, bool bHot, float hotThreshold, bool bCool,
                                             float coolThreshold, halide_buffer_t* output) {
    return ::noisecut_bayer_qo8_compatible_GRBG_float(input, bHot, hotThreshold, bCool, coolThreshold, output);
}

int noisecut_bayer_qo8_compatible_GRBG_check_cool_slope_float(halide_buffer_t* input, bool bHot, float hotThreshold,
                                                              bool bCool, float coolThreshold,
                                                              halide_buffer_t* output) {
    return ::noisecut_bayer_qo8_compatible_GRBG_check_cool_slope_float(input, bHot, hotThreshold, bCool, coolThreshold,
                                                                       output);
}

}  // namespace lumivex::kernels
