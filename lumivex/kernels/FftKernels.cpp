// The program's plane-copy kernels (entries as in DisplayKernels.cpp).
#include "lumivex/FftKernels.h"

#include <HalideRuntime.h>

#include "KernelSet.h"
#include "get_fft_imaginary_float.h"
#include "get_fft_real_float.h"
#include "put_fft_float.h"
#include "put_fft_real_float.h"

namespace lumivex::fft {

// Forwards two put and two get plane copies to the global kernels of the same names, after making
// sure of the runtime hooks and with each kernel's result returned as it is.
int put_fft_float(halide_buffer_t* input_re, halide_buffer_t* input_im, halide_buffer_t* output) {
    // The display:: prefix is needed because fft is a sibling namespace, where the plain name
    // would not be found.
    display::EnsureKernelRuntime();
    return ::put_fft_float(input_re, input_im, output);
}

int put_fft_real_float(halide_buffer_t* input, halide_buffer_t* output) {
    display::EnsureKernelRuntime();
    return ::put_fft_real_float(input, output);
}

int get_fft_real_float(halide_buffer_t* input, halide_buffer_t* output) {
    display::EnsureKernelRuntime();
    return ::get_fft_real_float(input, output);
}

int get_fft_imaginary_float(halide_buffer_t* input, halide_buffer_t* output) {
    display::EnsureKernelRuntime();
    return ::get_fft_imaginary_float(input, output);
}

}  // namespace lumivex::fft
