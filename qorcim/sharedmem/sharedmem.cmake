# The float-plane paste kernel and the shared-memory image hand-over.
target_sources(qorcim_generators PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/halide/paste_generators.cpp)
lumivex_halide_kernel(qorcim paste_float NAMESPACE lumivex::kernels::cim)

target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/sharedmem/SharedMemObjects.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sharedmem/SharedMem.cpp)

# The kernel against a plain loop.
target_sources(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_sharedmem_paste.cpp)

# The helper's end of the hand-over as a program of its own, which the
# hand-over tests start as the peer process.
add_executable(qorcim_sharedmem_peer ${CMAKE_CURRENT_SOURCE_DIR}/tests/sharedmem_peer.cpp)
target_include_directories(qorcim_sharedmem_peer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(qorcim_sharedmem_peer PRIVATE qorcim)

target_sources(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_sharedmem.cpp)
target_include_directories(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(qorcim_test PRIVATE
  "LUMIVEX_SHAREDMEM_PEER=\"$<TARGET_FILE:qorcim_sharedmem_peer>\"")
add_dependencies(qorcim_test qorcim_sharedmem_peer)
