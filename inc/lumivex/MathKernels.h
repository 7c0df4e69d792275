// Per-pixel math kernels of the main program. Each forwards to the pipeline
// of the same name through the program's dispatcher (lumivex/KernelRuntime.h)
// and returns its status: 0 when the output was written, the runtime's
// negative code (nothing written) when a check failed.
//
// Planes are two-dimensional float buffers, stride 1 in x; the output is
// computed over its own region, which every input must cover. Element rules:
// round goes halfway to the even neighbour; exp gives 0 for NaN, infinities
// and results below the smallest normal float; log of NaN and of +inf is
// finite; pow: a positive base gives exp(v log x), then v = 0 gives 1, a zero
// base 0, a fractional v NaN, an even or odd v +-exp(v log |x|); min and max
// give the second operand when either is NaN.
#pragma once

struct halide_buffer_t;

namespace lumivex::math {

#define LUMIVEX_MATH_UNARY_KERNEL(name) int name(halide_buffer_t* input, halide_buffer_t* output);
#define LUMIVEX_MATH_SCALAR_KERNEL(name) int name(halide_buffer_t* input, float value, halide_buffer_t* output);
#define LUMIVEX_MATH_BINARY_KERNEL(name) int name(halide_buffer_t* lhs, halide_buffer_t* rhs, halide_buffer_t* output);
#include "lumivex/MathKernelList.h"
#undef LUMIVEX_MATH_UNARY_KERNEL
#undef LUMIVEX_MATH_SCALAR_KERNEL
#undef LUMIVEX_MATH_BINARY_KERNEL

}  // namespace lumivex::math
