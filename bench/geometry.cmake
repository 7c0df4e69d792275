# qorimg's translation, copy and paste kernels (both builds, called
# directly) against OpenCV's warpAffine and copyTo, in the same run.
find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)
add_executable(bench_geometry ${CMAKE_CURRENT_SOURCE_DIR}/bench_geometry.cpp)
target_link_libraries(bench_geometry PRIVATE Halide::Runtime benchmark::benchmark opencv_core opencv_imgproc
  qorimg_k_copy_float qorimg_k_paste_float qorimg_k_translate_intshift_float
  qorimg_k_translate_floatshift_bilinear_float qorimg_k_translate_floatshift_bicubic_float
  qorimg_k_translate_floatshift_lanczos3_float)
target_compile_definitions(bench_geometry PRIVATE
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\"")
