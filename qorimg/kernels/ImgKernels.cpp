// qorimg's float-plane kernels: the exported entries forward to the
// dispatchers, which stay hidden inside the library.
#include "qorimg/Kernels.h"

#include <HalideRuntime.h>

#include "add_scalar_float.h"
#include "sub_scalar_float.h"
#include "mul_scalar_float.h"
#include "sub0_scalar_float.h"
#include "sub0_float.h"
#include "average_float.h"
#include "average256_floor_zero_float.h"
#include "average_gray256_floor_zero_float.h"
#include "bright_float.h"
#include "dark_float.h"
#include "dark_zero_round_float.h"
#include "flat_float.h"
#include "flat_with_gamma_float.h"
#include "cut_out_of_zero_level_float.h"
#include "fill_area_float.h"
#include "invert_float.h"
#include "mask_add_float.h"
#include "threshold_lt_float.h"
#include "threshold_leq_float.h"
#include "threshold_gt_float.h"
#include "threshold_geq_float.h"
#include "threshold_eq_float.h"
#include "threshold_neq_float.h"

namespace lumivex::kernels {

// The right operand is one number for the whole plane. The int result is the dispatcher's status,
// where Halide uses zero for success; the pixels go to output.
int add_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output) {
    return ::add_scalar_float(lhs, rhs, output);
}

// The operands are not interchangeable by type: lhs must be a plane and rhs a number, so a number
// minus a plane cannot be asked for directly.
int sub_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output) {
    return ::sub_scalar_float(lhs, rhs, output);
}

int mul_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output) {
    return ::mul_scalar_float(lhs, rhs, output);
}

// Shares its signature with sub_scalar_float but goes to a different dispatcher, so the choice
// between them rests on the name alone.
int sub0_scalar_float(halide_buffer_t* lhs, float rhs, halide_buffer_t* output) {
    return ::sub0_scalar_float(lhs, rhs, output);
}

// Both operands are planes here, unlike in the scalar form. Swapping lhs and rhs compiles.
int sub0_float(halide_buffer_t* lhs, halide_buffer_t* rhs, halide_buffer_t* output) {
    return ::sub0_float(lhs, rhs, output);
}

// The average is delivered through a buffer, because the return value is taken by the status;
// check the status before reading the buffer. The area is given as start and end per axis, whereas
// the histogram entries want start and size.
int average_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                  halide_buffer_t* average) {
    return ::average_float(input, start_x, end_x, start_y, end_y, average);
}

// The level pair comes before the rectangle. An int passed in its place converts to float without
// an error, so keep the order when changing a call from average_float.
int average256_floor_zero_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, int32_t start_x,
                                int32_t end_x, int32_t start_y, int32_t end_y, halide_buffer_t* average) {
    return ::average256_floor_zero_float(input, fLevelMin, fLevelRange, start_x, end_x, start_y, end_y, average);
}

// Levels are double here but float in average256_floor_zero_float. No channel weights are passed,
// so a caller cannot influence the mix through a parameter of its own.
int average_gray256_floor_zero_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                     double fRedLevelMin, double fRedLevelRange, double fGreenLevelMin,
                                     double fGreenLevelRange, double fBlueLevelMin, double fBlueLevelRange,
                                     int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                                     halide_buffer_t* average) {
    return ::average_gray256_floor_zero_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin,
                                              fGreenLevelRange, fBlueLevelMin, fBlueLevelRange, start_x, end_x, start_y,
                                              end_y, average);
}

// fAverage is a plain number that must be known before the call. A caller that gets it from
// average_float has to run that first, check its status and read the value out of the buffer.
int bright_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fAverage, float fBright,
                 float fContrast, halide_buffer_t* output) {
    return ::bright_float(input, fLevelMin, fLevelRange, fAverage, fBright, fContrast, output);
}

// No level or average goes with the plane, unlike flat_float, which needs the average as well.
int dark_float(halide_buffer_t* dark, halide_buffer_t* output) { return ::dark_float(dark, output); }

int dark_zero_round_float(halide_buffer_t* dark, halide_buffer_t* output) {
    return ::dark_zero_round_float(dark, output);
}

// Like bright_float, this expects an average already computed; nothing here derives it from the
// flat plane.
int flat_float(halide_buffer_t* flat, float fAverage, halide_buffer_t* output) {
    return ::flat_float(flat, fAverage, output);
}

// Five floats in a row, with fAverage last rather than directly after the plane as in flat_float.
// The compiler cannot detect two of them exchanged.
int flat_with_gamma_float(halide_buffer_t* flat, float fFlatMax, float fFlatGm0, float fGamma, float fOffset,
                          float fAverage, halide_buffer_t* output) {
    return ::flat_with_gamma_float(flat, fFlatMax, fFlatGm0, fGamma, fOffset, fAverage, output);
}

// fRange and fRangeR are both passed on as given. Nothing here derives one from the other or
// compares them, so the caller has to keep the two consistent.
int cut_out_of_zero_level_float(halide_buffer_t* input, float fMin, float fRange, float fRangeR,
                                halide_buffer_t* output) {
    return ::cut_out_of_zero_level_float(input, fMin, fRange, fRangeR, output);
}

// There is no input plane, and the value leads the argument list. The bounds run start and end
// along x, then along y, as in average_float.
int fill_area_float(float value, int32_t nStartX, int32_t nEndX, int32_t nStartY, int32_t nEndY,
                    halide_buffer_t* output) {
    return ::fill_area_float(value, nStartX, nEndX, nStartY, nEndY, output);
}

// The input pair precedes the output pair, each as minimum then range. Swapping the pairs still
// compiles but asks for the opposite mapping.
int invert_float(halide_buffer_t* input, float fInputLevelMin, float fInputLevelRange, float fOutputLevelMin,
                 float fOutputLevelRange, halide_buffer_t* output) {
    return ::invert_float(input, fInputLevelMin, fInputLevelRange, fOutputLevelMin, fOutputLevelRange, output);
}

// The one level pair belongs to the mask; no levels are passed for imageA or imageB.
int mask_add_float(halide_buffer_t* imageA, halide_buffer_t* imageB, halide_buffer_t* mask, float fMaskLevelMin,
                   float fMaskLevelRange, halide_buffer_t* output) {
    return ::mask_add_float(imageA, imageB, mask, fMaskLevelMin, fMaskLevelRange, output);
}

// The six threshold entries share this signature and differ in the dispatcher they reach, so the
// comparison is chosen by name, not by an argument. The limit comes before the replacement value,
// and both are float, so a swap is not caught.
int threshold_lt_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output) {
    return ::threshold_lt_float(input, threshold, value, output);
}

int threshold_leq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output) {
    return ::threshold_leq_float(input, threshold, value, output);
}

int threshold_gt_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output) {
    return ::threshold_gt_float(input, threshold, value, output);
}

int threshold_geq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output) {
    return ::threshold_geq_float(input, threshold, value, output);
}

// No tolerance is passed, so a caller that wants to match a band of values has to express it some
// other way, for instance with the ordered comparisons.
int threshold_eq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output) {
    return ::threshold_eq_float(input, threshold, value, output);
}

int threshold_neq_float(halide_buffer_t* input, float threshold, float value, halide_buffer_t* output) {
    return ::threshold_neq_float(input, threshold, value, output);
}

}  // namespace lumivex::kernels
