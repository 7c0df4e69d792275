# The processing image (CZylImage), its value types, convolution objects,
# string table and progress reporting.
find_package(OpenCV 4.6 REQUIRED COMPONENTS core)
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImagePixel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImageProgress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImageMarkers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImageTransfer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylPlaneKernels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylColor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylColorFloat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImgSupport.cpp)
# The row forms of the colour conversions must round as the one-colour forms
# do, whatever the target: no fused multiply-add.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/image/ZylColor.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
lumivex_tsan_ifunc_sources(${CMAKE_CURRENT_SOURCE_DIR}/image/ZylColor.cpp)
# OpenCV stays inside the library: its public headers use its own types, so
# its users need neither OpenCV's headers nor its link.
target_include_directories(qorimg PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(qorimg PRIVATE opencv_core Halide::Runtime)

# Members against fixed cases and OpenCV.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_color.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_progress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_transfer.cpp)
target_link_libraries(qorimg_test PRIVATE qordib OpenMP::OpenMP_CXX)

# A runner that reads float32 planes, calls members and writes the results,
# driven by a script whose numpy models give the expected values.
add_executable(zyl_image_runner ${CMAKE_CURRENT_SOURCE_DIR}/tests/zyl_image_runner.cpp)
target_link_libraries(zyl_image_runner PRIVATE qorimg)
lumivex_add_oracle_test(qorimg_zyl_image.numpy_oracle
  ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_zyl_image.py $<TARGET_FILE:zyl_image_runner>
  ${CMAKE_BINARY_DIR}/test-tmp)

# Crop, Paste and ToCvMat32F against OpenCV's ROI copy and convertTo.
if(LUMIVEX_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(bench_zyl_image ${CMAKE_CURRENT_SOURCE_DIR}/bench/bench_zyl_image.cpp)
  target_link_libraries(bench_zyl_image PRIVATE qorimg benchmark::benchmark opencv_core)
  target_include_directories(bench_zyl_image PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
