// C++ entry of qorcim's float-plane paste kernel.
#include "qorcim/PasteKernels.h"

#include "paste_float.h"

namespace lumivex::kernels::cim {

int paste_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    return ::paste_float(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

}  // namespace lumivex::kernels::cim
