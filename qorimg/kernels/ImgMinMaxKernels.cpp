// The choice of qorimg's minimum and maximum filter by radius (the filters
// themselves are the pipelines' dispatchers).
#include "qorimg/MinMaxKernels.h"

#include "qorimg_pipelines.h"

namespace lumivex::kernels {

MinMaxFilterKernel MinFilterKernel(int radius) {
    static constexpr MinMaxFilterKernel kByRadius[] = {
        &min_filter_3x3_float,   &min_filter_5x5_float,   &min_filter_7x7_float,   &min_filter_9x9_float,
        &min_filter_11x11_float, &min_filter_13x13_float, &min_filter_15x15_float, &min_filter_17x17_float,
        &min_filter_19x19_float, &min_filter_21x21_float,
    };
    return radius >= 1 && radius <= 10 ? kByRadius[radius - 1] : nullptr;
}

MinMaxFilterKernel MaxFilterKernel(int radius) {
    static constexpr MinMaxFilterKernel kByRadius[] = {
        &max_filter_3x3_float,   &max_filter_5x5_float,   &max_filter_7x7_float,   &max_filter_9x9_float,
        &max_filter_11x11_float, &max_filter_13x13_float, &max_filter_15x15_float, &max_filter_17x17_float,
        &max_filter_19x19_float, &max_filter_21x21_float,
    };
    return radius >= 1 && radius <= 10 ? kByRadius[radius - 1] : nullptr;
}

}  // namespace lumivex::kernels
