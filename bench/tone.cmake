# qorimg's statistics and tone kernels (both builds, called directly) against
# OpenCV's calcHist, minMaxLoc, convertTo and merge, in the same run
# (bench_tone_numpy.py times numpy's histogram and take on the same sizes).
find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)
add_executable(bench_tone ${CMAKE_CURRENT_SOURCE_DIR}/bench_tone.cpp)
target_link_libraries(bench_tone PRIVATE Halide::Runtime benchmark::benchmark opencv_core opencv_imgproc
  qorimg_k_histogram_antialias_float qorimg_k_getminmax_float qorimg_k_tone_curve_gray_float
  qorimg_k_stretch_float qorimg_k_todib32_float)
target_compile_definitions(bench_tone PRIVATE
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\"")
