# resampling kernels: rotation and its coverage mask, resolution change, bin
# sums and the four-point spline curve
set(QORIMG_RESAMPLE_KERNELS rotate_mask binning_float binning2f_float spline_interpolation_4x5_float)
foreach(k IN LISTS QORIMG_RESAMPLE_KERNELS)
  lumivex_halide_kernel(qorimg ${k} NAMESPACE lumivex::kernels)
endforeach()
foreach(s nearest bilinear bicubic lanczos2 lanczos3)
  lumivex_halide_kernel(qorimg rotate_${s}_float GENERATOR rotate PARAMS sampler=${s} NAMESPACE lumivex::kernels)
  list(APPEND QORIMG_RESAMPLE_KERNELS rotate_${s}_float)
endforeach()
# The nearest and Lanczos resolution changes have four builds.
foreach(s nearest bilinear bicubic lanczos2 lanczos3)
  set(builds "")
  if(s STREQUAL "nearest" OR s MATCHES "^lanczos")
    set(builds TARGETS ${LUMIVEX_HALIDE_FOUR_TARGETS})
  endif()
  lumivex_halide_kernel(qorimg resolution_${s}_float GENERATOR resolution PARAMS sampler=${s}
    NAMESPACE lumivex::kernels ${builds})
  list(APPEND QORIMG_RESAMPLE_KERNELS resolution_${s}_float)
endforeach()

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/ResampleKernels.h)
# are the pipelines' dispatchers themselves. Their tests compare against
# numpy and scipy through the geometry oracle's samplers.
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_resample_kernels.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_RESAMPLE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/resample_oracle.py\"")

# The builds of each pipeline called directly, outside qorimg.
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_resample_kernel_builds.cpp)
foreach(k IN LISTS QORIMG_RESAMPLE_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
