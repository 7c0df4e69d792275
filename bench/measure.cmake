# qorimg's noise-reduction and measurement kernels (both builds, called
# directly) against OpenCV's median, Gaussian, non-local means, moments and
# channel extraction, in the same run.
find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc photo)
add_executable(bench_measure ${CMAKE_CURRENT_SOURCE_DIR}/bench_measure.cpp)
target_link_libraries(bench_measure PRIVATE Halide::Runtime benchmark::benchmark opencv_core opencv_imgproc
  opencv_photo qorimg_k_noisecut_3x3_hotcool_float qorimg_k_evaluate_focus_float qorimg_k_nl_means_denoising_float
  qorimg_k_centroid256_float qorimg_k_get_fft_real_float)
target_compile_definitions(bench_measure PRIVATE
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\"")
