# statistics and tone kernels: minimum and maximum (plane and brightness),
# anti-aliased grey, colour and brightness histograms (plain and inverse
# bins), tone curves, gamma correction, background stretch, display bitmap
set(QORIMG_TONE_KERNELS
  getminmax_float getminmax_brightness_float
  histogram_antialias_float histogram_antialias_rgb_float histogram_antialias_brightness_float
  tone_curve_gray_float tone_curve_color_float gamma_correct_float stretch_float todib32_float)
foreach(k IN LISTS QORIMG_TONE_KERNELS)
  lumivex_halide_kernel(qorimg ${k} NAMESPACE lumivex::kernels)
endforeach()
foreach(h histogram_antialias histogram_antialias_rgb histogram_antialias_brightness)
  lumivex_halide_kernel(qorimg ${h}_inverse_float GENERATOR ${h}_float PARAMS inverse=true
    NAMESPACE lumivex::kernels)
  list(APPEND QORIMG_TONE_KERNELS ${h}_inverse_float)
endforeach()

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/ToneKernels.h)
# are the pipelines' dispatchers themselves.

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)

# The kernels through qorimg's exported entries against the numpy oracle
# (tone_oracle.py), OpenCV's calcHist and minMaxLoc.
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_tone_kernels.cpp)
target_link_libraries(qorimg_test PRIVATE opencv_core opencv_imgproc)
target_include_directories(qorimg_test PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_TONE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/tone_oracle.py\"")

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), each with its own seeds.
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_tone_kernel_builds.cpp)
foreach(k IN LISTS QORIMG_TONE_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(qorimg_kernel_builds_test PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_TONE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/tone_oracle.py\"")
