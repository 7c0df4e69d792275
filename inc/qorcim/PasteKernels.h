// The float-plane paste kernel of the image class library.
//
// Through qorcim's dispatcher (AVX or SSE4.1 build, see KernelRuntime.h).
// The result is 0, or the Halide runtime's negative halide_error_code_t of
// the first failed entry check (element type, dimension count, stride 1 in
// dimension 0, the input not covering the region read, `paste` not covering
// the rectangle, sizes of 2^31 or more); then nothing is written.
#pragma once

#include "qorcim/Export.h"

#include <cstdint>

struct halide_buffer_t;

// Kept apart from other libraries' builds of the same pipeline.
namespace lumivex::kernels::cim {

// For start_x <= x < end_x and start_y <= y < end_y:
//   paste(x, y) = input(x - start_x + shift_x, y - start_y + shift_y).
// Every other pixel of `paste` is left as it is; an empty range (an end not
// above its start) writes nothing and needs no coverage. Both buffers are
// two-dimensional float32; coordinates are the buffers' own (mins count).
QORCIM_EXPORT int paste_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                              int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);

}  // namespace lumivex::kernels::cim
