# geometry kernels: copy, crop, the paste family, whole-pixel and fractional
# translations and their coverage masks
set(QORIMG_GEOMETRY_KERNELS
  copy_float crop_float paste_rect_float paste_float paste_uint32 paste_uint16 paste_uint8 paste3d_uint8
  paste_with_fill_float translate_intshift_float translate_intshift_mask translate_floatshift_mask)
foreach(k IN LISTS QORIMG_GEOMETRY_KERNELS)
  lumivex_halide_kernel(qorimg ${k} NAMESPACE lumivex::kernels)
endforeach()
foreach(s nearest bilinear bicubic lanczos2 lanczos3)
  lumivex_halide_kernel(qorimg translate_floatshift_${s}_float GENERATOR translate_floatshift PARAMS sampler=${s}
    NAMESPACE lumivex::kernels)
  list(APPEND QORIMG_GEOMETRY_KERNELS translate_floatshift_${s}_float)
endforeach()

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/GeometryKernels.h)
# are the pipelines' dispatchers themselves.

# The kernels through qorimg's exported entries, against numpy and scipy
# (the oracle script computes the expected blocks from the blocks the test
# writes).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geometry_kernels.cpp)
target_include_directories(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), against each other.
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geometry_kernel_builds.cpp)
target_include_directories(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
foreach(k IN LISTS QORIMG_GEOMETRY_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(qorimg_kernel_builds_test PRIVATE
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")

# The shared generator pieces themselves, through Halide's JIT (the compiler
# exports none of the runtime's names, so it shares the program with qorimg,
# whose runtime stays hidden inside it).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_generator_pieces.cpp)
target_link_libraries(qorimg_test PRIVATE Halide::Halide)
target_include_directories(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/halide)
