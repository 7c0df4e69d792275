# noise-reduction and measurement kernels: hot and cool pixel and
# brightness-guided noise cuts, non-local means, the focus score, centroids,
# the peak search and the spectrum access of the Fourier classes
set(QORIMG_MEASURE_KERNELS
  noisecut_3x3_hotcool_float noisecut_with_brightness_float nl_means_denoising_float
  nl_means_denoising_with_normalize_float evaluate_focus_float centroid256_float centroid_gray256_float
  peak_float put_fft_real_float remin_float)
foreach(k IN LISTS QORIMG_MEASURE_KERNELS)
  lumivex_halide_kernel(qorimg ${k} NAMESPACE lumivex::kernels)
endforeach()
lumivex_halide_kernel(qorimg get_fft_real_float GENERATOR get_fft_component PARAMS component=0
  NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg get_fft_imaginary_float GENERATOR get_fft_component PARAMS component=1
  NAMESPACE lumivex::kernels)
list(APPEND QORIMG_MEASURE_KERNELS get_fft_real_float get_fft_imaginary_float)

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/MeasureKernels.h)
# are the pipelines' dispatchers themselves.

# The kernels through qorimg's exported entries, against numpy and scipy
# (measure_oracle.py computes the expected values from the planes the test
# writes).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_measure_kernels.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_MEASURE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/measure_oracle.py\"")

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), against each other.
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_measure_kernel_builds.cpp)
foreach(k IN LISTS QORIMG_MEASURE_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(qorimg_kernel_builds_test PRIVATE
  "LUMIVEX_MEASURE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/measure_oracle.py\"")
