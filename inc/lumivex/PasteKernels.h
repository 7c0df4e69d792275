// Paste kernels of the main program: a rectangle of display pixels copied
// from a small buffer into the view's bitmap, the rest of the bitmap left as
// it was. Each forwards to the pipeline of the same name through the
// program's dispatcher (lumivex/KernelRuntime.h).
//
// For x in [start_x, end_x) and y in [start_y, end_y) (coordinates of
// `paste`), paste(x, y) = input(x - start_x + shift_x, y - start_y +
// shift_y); paste3d_uint8 copies every channel of its first dimension. Pixels
// outside the window are not written. Checked even for an empty window:
// start >= the output's minimum, end <= its last coordinate + 1, and the
// source window likewise within the input; a failed check returns the
// runtime's negative code with nothing written. Serial, on the calling
// thread.
#pragma once

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::display {

int paste_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y, int32_t shift_x,
                int32_t shift_y, halide_buffer_t* paste);
int paste_uint16(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                 int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);
int paste3d_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                  int32_t shift_x, int32_t shift_y, halide_buffer_t* paste);

}  // namespace lumivex::display
