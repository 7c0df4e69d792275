// C++ entries of qorimg's minimum and maximum filters.
#include "qorimg/MinMaxKernels.h"

#include "min_filter_3x3_float.h"
#include "min_filter_5x5_float.h"
#include "min_filter_7x7_float.h"
#include "min_filter_9x9_float.h"
#include "min_filter_11x11_float.h"
#include "min_filter_13x13_float.h"
#include "min_filter_15x15_float.h"
#include "min_filter_17x17_float.h"
#include "min_filter_19x19_float.h"
#include "min_filter_21x21_float.h"
#include "max_filter_3x3_float.h"
#include "max_filter_5x5_float.h"
#include "max_filter_7x7_float.h"
#include "max_filter_9x9_float.h"
#include "max_filter_11x11_float.h"
#include "max_filter_13x13_float.h"
#include "max_filter_15x15_float.h"
#include "max_filter_17x17_float.h"
#include "max_filter_19x19_float.h"
#include "max_filter_21x21_float.h"

namespace lumivex::kernels {

int min_filter_3x3_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_3x3_float(input, output); }
int min_filter_5x5_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_5x5_float(input, output); }
int min_filter_7x7_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_7x7_float(input, output); }
int min_filter_9x9_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_9x9_float(input, output); }
int min_filter_11x11_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_11x11_float(input, output); }
int min_filter_13x13_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_13x13_float(input, output); }
int min_filter_15x15_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_15x15_float(input, output); }
int min_filter_17x17_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_17x17_float(input, output); }
int min_filter_19x19_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_19x19_float(input, output); }
int min_filter_21x21_float(halide_buffer_t* input, halide_buffer_t* output) { return ::min_filter_21x21_float(input, output); }

int max_filter_3x3_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_3x3_float(input, output); }
int max_filter_5x5_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_5x5_float(input, output); }
int max_filter_7x7_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_7x7_float(input, output); }
int max_filter_9x9_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_9x9_float(input, output); }
int max_filter_11x11_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_11x11_float(input, output); }
int max_filter_13x13_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_13x13_float(input, output); }
int max_filter_15x15_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_15x15_float(input, output); }
int max_filter_17x17_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_17x17_float(input, output); }
int max_filter_19x19_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_19x19_float(input, output); }
int max_filter_21x21_float(halide_buffer_t* input, halide_buffer_t* output) { return ::max_filter_21x21_float(input, output); }

MinMaxFilterKernel MinFilterKernel(int radius) {
    static constexpr MinMaxFilterKernel kByRadius[] = {
        &min_filter_3x3_float,
        &min_filter_5x5_float,
        &min_filter_7x7_float,
        &min_filter_9x9_float,
        &min_filter_11x11_float,
        &min_filter_13x13_float,
        &min_filter_15x15_float,
        &min_filter_17x17_float,
        &min_filter_19x19_float,
        &min_filter_21x21_float,
    };
    return radius >= 1 && radius <= 10 ? kByRadius[radius - 1] : nullptr;
}

MinMaxFilterKernel MaxFilterKernel(int radius) {
    static constexpr MinMaxFilterKernel kByRadius[] = {
        &max_filter_3x3_float,
        &max_filter_5x5_float,
        &max_filter_7x7_float,
        &max_filter_9x9_float,
        &max_filter_11x11_float,
        &max_filter_13x13_float,
        &max_filter_15x15_float,
        &max_filter_17x17_float,
        &max_filter_19x19_float,
        &max_filter_21x21_float,
    };
    return radius >= 1 && radius <= 10 ? kByRadius[radius - 1] : nullptr;
}

}  // namespace lumivex::kernels
