# Per-pixel math kernels of the scripting module: one generator, switched by
# the operation; the members in the order in which they are built.
set(LUMIVEX_MATH_UNARY abs acos acosh asin asinh atan atanh ceil cos cosh exp floor log log2 log10 round
    sin sinh sqrt tan tanh trunc)
set(LUMIVEX_MATH_KERNELS)
foreach(op IN LISTS LUMIVEX_MATH_UNARY ITEMS pow_scalar pow min_scalar min max_scalar max)
  lumivex_halide_kernel(lumivex_kernels math_${op}_float GENERATOR math PARAMS op=${op})
  list(APPEND LUMIVEX_MATH_KERNELS math_${op}_float)
endforeach()

# Plane-copy kernels of the Fourier functions (qorimg's spectrum-access
# generators): planes into and out of interleaved complex buffers.
set(LUMIVEX_FFT_KERNELS put_fft_float put_fft_real_float get_fft_real_float get_fft_imaginary_float)
lumivex_halide_kernel(lumivex_kernels put_fft_float)
lumivex_halide_kernel(lumivex_kernels put_fft_real_float)
lumivex_halide_kernel(lumivex_kernels get_fft_real_float GENERATOR get_fft_component PARAMS component=0)
lumivex_halide_kernel(lumivex_kernels get_fft_imaginary_float GENERATOR get_fft_component PARAMS component=1)

# The plane-copy kernels (and two edge cases of the paste kernels) through
# the kernel set's entries.
target_sources(lumivex_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_fft_kernels.cpp)
