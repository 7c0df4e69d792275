# sources and tests of the memory area
# Block memory manager and image block memory.
target_sources(qorcim PRIVATE
  memory/VmSystem.cpp
  memory/VmManagerImpl.cpp
  memory/VmImage.cpp)
target_link_libraries(qorcim PRIVATE lumivex_platform_memory)

target_sources(qorcim_test PRIVATE
  tests/test_vm_shape.cpp
  tests/test_vm_limits.cpp
  tests/test_vm_manager.cpp
  tests/test_vm_image.cpp
  tests/test_vm_swap_folder.cpp
  tests/test_image_bytes.cpp)
target_link_libraries(qorcim_test PRIVATE lumivex_platform_memory)
target_include_directories(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/memory)
