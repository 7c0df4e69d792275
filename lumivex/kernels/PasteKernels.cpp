// The program's paste kernels (entries as in DisplayKernels.cpp).
#include "lumivex/PasteKernels.h"

#include <HalideRuntime.h>

#include "KernelSet.h"
#include "paste3d_uint8.h"
#include "paste_uint16.h"
#include "paste_uint8.h"

namespace lumivex::display {

// Forwards paste calls to the global kernels, one entry per pixel type or layout, with the hooks
// ensured first and the result returned unchanged.
int paste_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y, int32_t shift_x,
                int32_t shift_y, halide_buffer_t* paste) {
    EnsureKernelRuntime();
    // The six int32_t values are start and end for x, then for y, then the two shifts. They go on
    // without clamping or an order check, and the compiler would accept any exchange among them.
    return ::paste_uint8(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

int paste_uint16(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                 int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    EnsureKernelRuntime();
    return ::paste_uint16(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

int paste3d_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                  int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    EnsureKernelRuntime();
    return ::paste3d_uint8(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

}  // namespace lumivex::display
