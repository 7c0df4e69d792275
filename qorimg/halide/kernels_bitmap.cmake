# qorimg's bitmaps of colour images: the colour 32-bit display member of the
# program's display generator.
lumivex_halide_kernel(qorimg image_buffer_32bit_float GENERATOR display
  PARAMS planes=3 depth=32 gamma=none invert=false NAMESPACE lumivex::kernels)

# qorimg's entry lumivex::kernels::image_buffer_32bit_float
# (inc/qorimg/BitmapKernels.h) is the pipeline's dispatcher itself.

# Against the display kernels' numpy model (tests/BitmapKernelCases.h),
# through qorimg's exported entry ...
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_bitmap_kernels.cpp)
target_include_directories(qorimg_test PRIVATE ${PROJECT_SOURCE_DIR}/lumivex/tests)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_DISPLAY_ORACLE=\"${PROJECT_SOURCE_DIR}/lumivex/tests/display_oracle.py\"")

# ... and through both builds called directly, outside qorimg (the kernel's
# archive with a runtime of the test's own).
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_bitmap_kernel_builds.cpp)
target_include_directories(qorimg_kernel_builds_test PRIVATE ${PROJECT_SOURCE_DIR}/lumivex/tests)
target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_image_buffer_32bit_float)
target_compile_definitions(qorimg_kernel_builds_test PRIVATE
  "LUMIVEX_DISPLAY_ORACLE=\"${PROJECT_SOURCE_DIR}/lumivex/tests/display_oracle.py\"")
