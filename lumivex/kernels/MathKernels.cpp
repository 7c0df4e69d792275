// The program's math kernels (entries as in DisplayKernels.cpp).
#include "lumivex/MathKernels.h"

#include <HalideRuntime.h>

#include "KernelSet.h"
#include "lumivex_kernels_pipelines.h"

namespace lumivex::math {

// Generates math entries from three macros, one per operand shape, each expanding to a function
// that ensures the hooks and then forwards to the global kernel of the same name. The macros come
// before the list header so that it can use them inside this namespace.
#define LUMIVEX_MATH_UNARY_KERNEL(name)                         \
    int name(halide_buffer_t* input, halide_buffer_t* output) { \
        display::EnsureKernelRuntime();                         \
        return ::name(input, output);                           \
    }
#define LUMIVEX_MATH_SCALAR_KERNEL(name)                                     \
    int name(halide_buffer_t* input, float value, halide_buffer_t* output) { \
        display::EnsureKernelRuntime();                                      \
        return ::name(input, value, output);                                 \
    }
// Operand order is kept, lhs before rhs, which matters wherever the operation is not commutative.
#define LUMIVEX_MATH_BINARY_KERNEL(name)                                            \
    int name(halide_buffer_t* lhs, halide_buffer_t* rhs, halide_buffer_t* output) { \
        display::EnsureKernelRuntime();                                             \
        return ::name(lhs, rhs, output);                                            \
    }
#include "lumivex/MathKernelList.h"

}  // namespace lumivex::math
