// Both builds of qorimg's display conversion of colour images, called
// directly (outside qorimg, with a runtime of this program's own): the
// shared case (BitmapKernelCases.h) with the SSE4.1 build and, where the
// processor has AVX, the AVX build as its doors.
#include "BitmapKernelCases.h"
#include "platform/KernelBuildTable.h"

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

namespace {
using B = halide_buffer_t*;
using F = float;
}  // namespace

LUMIVEX_DECLARE_BUILDS(image_buffer_32bit_float, B, B, B, F, F, F, F, F, F, B)

std::vector<bitmap_cases::Fn> bitmap_cases::BitmapDoors() {
    std::vector<Fn> doors = {image_buffer_32bit_float_sse41};
    if (__builtin_cpu_supports("avx")) doors.push_back(image_buffer_32bit_float_avx);
    return doors;
}
