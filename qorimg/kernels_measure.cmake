# noise-reduction and measurement kernels: hot and cool pixel and
# brightness-guided noise cuts, non-local means, the focus score, centroids,
# the peak search and the spectrum access of the Fourier classes
set(QORIMG_MEASURE_KERNELS
  noisecut_3x3_hotcool_float noisecut_with_brightness_float nl_means_denoising_float
  nl_means_denoising_with_normalize_float evaluate_focus_float centroid256_float centroid_gray256_float
  peak_float put_fft_real_float remin_float)
foreach(k IN LISTS QORIMG_MEASURE_KERNELS)
  lumivex_halide_kernel(qorimg ${k})
endforeach()
lumivex_halide_kernel(qorimg get_fft_real_float GENERATOR get_fft_component PARAMS component=0)
lumivex_halide_kernel(qorimg get_fft_imaginary_float GENERATOR get_fft_component PARAMS component=1)
list(APPEND QORIMG_MEASURE_KERNELS get_fft_real_float get_fft_imaginary_float)

target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/MeasureKernels.cpp)

# The kernels through qorimg's exported entries, against numpy and scipy
# (measure_oracle.py computes the expected values from the planes the test
# writes).
lumivex_add_gtest(test_measure_kernels
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_measure_kernels.cpp
  LIBS qorimg Halide::Runtime)
target_include_directories(test_measure_kernels PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(test_measure_kernels PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_MEASURE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/measure_oracle.py\""
  # the block helpers' header also holds the geometry oracle's driver
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")
# The same program once more with the SSE4.1 build forced from the start.
add_test(NAME test_measure_kernels.sse41 COMMAND test_measure_kernels)
set_tests_properties(test_measure_kernels.sse41 PROPERTIES
  ENVIRONMENT "LUMIVEX_HALIDE_FORCE_SSE41=1;LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), against each other.
lumivex_add_gtest(test_measure_kernel_builds
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_measure_kernel_builds.cpp
  LIBS Halide::Runtime)
target_include_directories(test_measure_kernel_builds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
foreach(k IN LISTS QORIMG_MEASURE_KERNELS)
  target_link_libraries(test_measure_kernel_builds PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(test_measure_kernel_builds PRIVATE
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\""
  "LUMIVEX_MEASURE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/measure_oracle.py\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")
