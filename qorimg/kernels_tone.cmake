# statistics and tone kernels: minimum and maximum (plane and brightness),
# anti-aliased grey, colour and brightness histograms (plain and inverse
# bins), tone curves, gamma correction, background stretch, display bitmap
set(QORIMG_TONE_KERNELS
  getminmax_float getminmax_brightness_float
  histogram_antialias_float histogram_antialias_rgb_float histogram_antialias_brightness_float
  tone_curve_gray_float tone_curve_color_float gamma_correct_float stretch_float todib32_float)
foreach(k IN LISTS QORIMG_TONE_KERNELS)
  lumivex_halide_kernel(qorimg ${k})
endforeach()
foreach(h histogram_antialias histogram_antialias_rgb histogram_antialias_brightness)
  lumivex_halide_kernel(qorimg ${h}_inverse_float GENERATOR ${h}_float PARAMS inverse=true)
  list(APPEND QORIMG_TONE_KERNELS ${h}_inverse_float)
endforeach()

target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/ToneKernels.cpp)

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)

# The kernels through qorimg's exported entries against the numpy oracle
# (tone_oracle.py), OpenCV's calcHist and minMaxLoc.
lumivex_add_gtest(test_tone_kernels
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_tone_kernels.cpp
  LIBS qorimg Halide::Runtime opencv_core opencv_imgproc)
target_include_directories(test_tone_kernels PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(test_tone_kernels PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\""
  "LUMIVEX_TONE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/tone_oracle.py\"")
# The same program once more with the SSE4.1 build forced from the start.
add_test(NAME test_tone_kernels.sse41 COMMAND test_tone_kernels)
set_tests_properties(test_tone_kernels.sse41 PROPERTIES
  ENVIRONMENT "LUMIVEX_HALIDE_FORCE_SSE41=1;LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), each with its own seeds.
lumivex_add_gtest(test_tone_kernel_builds
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_tone_kernel_builds.cpp
  LIBS Halide::Runtime)
target_include_directories(test_tone_kernel_builds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
foreach(k IN LISTS QORIMG_TONE_KERNELS)
  target_link_libraries(test_tone_kernel_builds PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(test_tone_kernel_builds PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\""
  "LUMIVEX_TONE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/tone_oracle.py\""
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\"")
