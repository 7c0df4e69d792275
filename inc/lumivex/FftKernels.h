// Plane-copy kernels of the Fourier functions: float planes (x, y) into and
// out of interleaved complex buffers (c, x, y), c = 0 the real and c = 1 the
// imaginary part, c with stride 1. Each forwards to the pipeline of the same
// name through the program's dispatcher (lumivex/KernelRuntime.h) and
// returns 0, or the runtime's negative code with nothing written when a
// check fails (a missing buffer, another element type or dimension count, a
// first stride other than 1, an input that does not cover the output).
//
// put_fft_float writes input_re and input_im into components 0 and 1,
// put_fft_real_float the input and zeros (serial, on the calling thread);
// the get kernels copy component 0 or 1 into a dense plane (lines in
// parallel). Other components are never touched.
#pragma once

struct halide_buffer_t;

namespace lumivex::fft {

int put_fft_float(halide_buffer_t* input_re, halide_buffer_t* input_im, halide_buffer_t* output);
int put_fft_real_float(halide_buffer_t* input, halide_buffer_t* output);
int get_fft_real_float(halide_buffer_t* input, halide_buffer_t* output);
int get_fft_imaginary_float(halide_buffer_t* input, halide_buffer_t* output);

}  // namespace lumivex::fft
