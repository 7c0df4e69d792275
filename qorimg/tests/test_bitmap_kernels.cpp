// qorimg's display conversion of colour images through its exported entry,
// dispatcher and runtime: the shared case (BitmapKernelCases.h) with the
// entry as its one door.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include "BitmapKernelCases.h"
#include "qorimg/BitmapKernels.h"

std::vector<bitmap_cases::Fn> bitmap_cases::BitmapDoors() { return {&lumivex::kernels::image_buffer_32bit_float}; }
