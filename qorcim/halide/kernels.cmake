# sources and tests of the kernels area
set(QORCIM_BYTE_KERNELS
  copy_uint8 reverse_byte_order_uint16 reverse_byte_order_uint32 reverse_byte_order_uint64)
lumivex_halide_kernel(qorcim copy_uint8 NAMESPACE lumivex::kernels)
# The byte-order pipelines come from the generator qorfts shares
# (platform/halide/byte_order_generator.cpp).
foreach(bits 16 32 64)
  lumivex_halide_kernel(qorcim reverse_byte_order_uint${bits} GENERATOR reverse_byte_order PARAMS element_bits=${bits}
    NAMESPACE lumivex::kernels)
endforeach()

target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/kernels/KernelRuntime.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/kernels/CimKernels.cpp)
target_include_directories(qorcim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels)
# The control code binds to the runtime linked after it: qorcim's own.
target_link_libraries(qorcim PRIVATE lumivex_kernel_runtime qorcim_halide_runtime)

# The kernels through qorcim: its dispatchers, its runtime, its load-time set-up.
target_sources(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_kernels.cpp)
target_include_directories(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels)

# Each build of each pipeline called directly, outside qorcim (the kernels'
# archives with a runtime of the test's own).
target_sources(qorcim_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_kernels_builds.cpp)
foreach(k IN LISTS QORCIM_BYTE_KERNELS)
  target_link_libraries(qorcim_kernel_builds_test PRIVATE qorcim_k_${k})
endforeach()

# The typed kernels of every element type.
include(halide/typed_kernels.cmake)
