# geometry kernels: copy, crop, the paste family, whole-pixel and fractional
# translations and their coverage masks
set(QORIMG_GEOMETRY_KERNELS
  copy_float crop_float paste_rect_float paste_float paste_uint32 paste_uint16 paste_uint8 paste3d_uint8
  paste_with_fill_float translate_intshift_float translate_intshift_mask translate_floatshift_mask)
foreach(k IN LISTS QORIMG_GEOMETRY_KERNELS)
  lumivex_halide_kernel(qorimg ${k})
endforeach()
foreach(s nearest bilinear bicubic lanczos2 lanczos3)
  lumivex_halide_kernel(qorimg translate_floatshift_${s}_float GENERATOR translate_floatshift PARAMS sampler=${s})
  list(APPEND QORIMG_GEOMETRY_KERNELS translate_floatshift_${s}_float)
endforeach()

target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/GeometryKernels.cpp)

# The kernels through qorimg's exported entries, against numpy and scipy
# (the oracle script computes the expected blocks from the blocks the test
# writes).
lumivex_add_gtest(test_geometry_kernels
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geometry_kernels.cpp
  LIBS qorimg Halide::Runtime)
target_include_directories(test_geometry_kernels PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(test_geometry_kernels PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")
# The same program once more with the SSE4.1 build forced from the start.
add_test(NAME test_geometry_kernels.sse41 COMMAND test_geometry_kernels)
set_tests_properties(test_geometry_kernels.sse41 PROPERTIES
  ENVIRONMENT "LUMIVEX_HALIDE_FORCE_SSE41=1;LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")

# Both builds of each pipeline called directly, outside qorimg (the kernels'
# archives with a runtime of the test's own), against each other.
lumivex_add_gtest(test_geometry_kernel_builds
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geometry_kernel_builds.cpp
  LIBS Halide::Runtime)
target_include_directories(test_geometry_kernel_builds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
foreach(k IN LISTS QORIMG_GEOMETRY_KERNELS)
  target_link_libraries(test_geometry_kernel_builds PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(test_geometry_kernel_builds PRIVATE
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")

# The shared generator pieces themselves, through Halide's JIT.
lumivex_add_gtest(test_generator_pieces
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_generator_pieces.cpp
  LIBS Halide::Halide)
target_include_directories(test_generator_pieces PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/halide)
