// qorimg's display conversion: the exported entry forwards to the dispatcher.
#include "qorimg/BitmapKernels.h"

#include <HalideRuntime.h>

#include "image_buffer_32bit_float.h"

namespace lumivex::kernels {

// Takes the six levels as float, in red, green, blue order with each minimum before its range,
// whereas todib32_float takes them as double.
int image_buffer_32bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                             float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                             float fBlueLevelRange, halide_buffer_t* output) {
    // Without the leading :: the name would match this wrapper too, not just the dispatcher.
    return ::image_buffer_32bit_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin, fGreenLevelRange,
                                      fBlueLevelMin, fBlueLevelRange, output);
}

}  // namespace lumivex::kernels
