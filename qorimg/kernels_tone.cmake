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
