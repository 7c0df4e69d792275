# Filter kernels: the separable blur with and without dark and highlight
# thresholds, the simple digital development, the six-band unsharp mask,
# star enhancement and its mask, the starry masks, and the logarithmic tone
# and log-polar resampling of a spectrum.
target_sources(qorimg_generators PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/halide/filter_generators.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/halide/starmask_generators.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/halide/logpolar_generators.cpp)

set(QORIMG_FILTER_KERNELS
  apply_filter_float apply_filter_with_threshold_float digital_developing_simple_float
  sub_band_unsharp_mask_float log_tone_float to_log_polar_float)
foreach(k IN LISTS QORIMG_FILTER_KERNELS)
  lumivex_halide_kernel(qorimg ${k} NAMESPACE lumivex::kernels)
endforeach()
lumivex_halide_kernel(qorimg star_enhance_float GENERATOR star_enhance PARAMS show_mask=false
  NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg star_enhance_show_mask_float GENERATOR star_enhance PARAMS show_mask=true
  NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg stary_mask_float GENERATOR stary_mask PARAMS blend=false
  NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg stary_mask_blend_float GENERATOR stary_mask PARAMS blend=true
  NAMESPACE lumivex::kernels)

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/FilterKernels.h)
# are the pipelines' dispatchers themselves.

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)

# The kernels through qorimg's exported entries against the numpy oracle
# (filter_oracle.py, sequential float32 taps; scipy's correlate1d), OpenCV's
# sepFilter2D and filter2D in the interior, worked values and refused calls.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_filter_kernels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/FilterOracle.cpp)
target_link_libraries(qorimg_test PRIVATE opencv_core opencv_imgproc)
target_include_directories(qorimg_test PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_FILTER_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/filter_oracle.py\"")
