# qorimg's bitmaps of colour images: the colour 32-bit display member of the
# program's display generator.
lumivex_halide_kernel(qorimg image_buffer_32bit_float GENERATOR display
  PARAMS planes=3 depth=32 gamma=none invert=false)
target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/BitmapKernels.cpp)

# Against the display kernels' numpy model, through qorimg's entry and both
# builds by name (the kernel's archive with a runtime of the test's own).
lumivex_add_gtest(test_bitmap_kernels
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_bitmap_kernels.cpp
  LIBS qorimg qorimg_k_image_buffer_32bit_float Halide::Runtime SSE41)
target_include_directories(test_bitmap_kernels PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/lumivex/tests)
target_compile_definitions(test_bitmap_kernels PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\""
  "LUMIVEX_DISPLAY_ORACLE=\"${PROJECT_SOURCE_DIR}/lumivex/tests/display_oracle.py\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")
