# arithmetic, average, brightness, dark/flat, level-cut and threshold kernels:
# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/Kernels.h) are
# the pipelines' dispatchers themselves.
set(QORIMG_ARITH_KERNELS
  add_scalar_float sub_scalar_float mul_scalar_float sub0_scalar_float sub0_float
  average_float average256_floor_zero_float average_gray256_floor_zero_float
  bright_float dark_float dark_zero_round_float flat_float flat_with_gamma_float
  cut_out_of_zero_level_float fill_area_float invert_float mask_add_float
  threshold_lt_float threshold_leq_float threshold_gt_float threshold_geq_float
  threshold_eq_float threshold_neq_float)
lumivex_halide_kernel(qorimg add_scalar_float  GENERATOR scalar_arith_float PARAMS operation=add NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg sub_scalar_float  GENERATOR scalar_arith_float PARAMS operation=sub NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg mul_scalar_float  GENERATOR scalar_arith_float PARAMS operation=mul NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg sub0_scalar_float GENERATOR scalar_arith_float PARAMS operation=sub0 NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg sub0_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg average_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg average256_floor_zero_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg average_gray256_floor_zero_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg bright_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg dark_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg dark_zero_round_float GENERATOR dark_float PARAMS zero_round=true NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg flat_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg flat_with_gamma_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg cut_out_of_zero_level_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg fill_area_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg invert_float NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg mask_add_float NAMESPACE lumivex::kernels)
foreach(cmp lt leq gt geq eq neq)
  lumivex_halide_kernel(qorimg threshold_${cmp}_float GENERATOR threshold_float PARAMS comparison=${cmp} NAMESPACE lumivex::kernels)
endforeach()


# The kernels through qorimg's dispatchers, against numpy (the oracle script
# computes the expected planes from the inputs the test writes).
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_arith_kernels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/PlaneOracle.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_PLANE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/plane_oracle.py\"")
# The runtime's cases call kernels from inside an OpenMP team of their own.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_arith_kernels.cpp APPEND PROPERTY COMPILE_OPTIONS
  ${OpenMP_CXX_FLAGS})
target_link_libraries(qorimg_test PRIVATE OpenMP::OpenMP_CXX)

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), against each other.
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_arith_kernel_builds.cpp)
foreach(k IN LISTS QORIMG_ARITH_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
