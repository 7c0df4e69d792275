# Geometry: the interpolator and its row fetch, resolution change, canvas
# resize, rotation, crop, flip and cyclic roll.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgInterp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgRowFetch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/GeometrySupport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgResolution.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgCrop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgRotate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgFlipScroll.cpp)

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)

# Members and operations against numpy, scipy and OpenCV (geomop_oracle.py
# computes the expected planes from the planes the tests write), on both
# kinds of pixel store, and the history they leave.
lumivex_add_gtest(qorimg_geomop_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_interp.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_ops.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_history.cpp
  LIBS qorimg opencv_imgproc OpenMP::OpenMP_CXX)
target_include_directories(qorimg_geomop_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(qorimg_geomop_test PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_GEOMOP_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geomop_oracle.py\"")

# Rotation, resolution change, crop, flip and roll against OpenCV on a
# 6000 x 4000 plane.
if(LUMIVEX_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(bench_geomops ${CMAKE_CURRENT_SOURCE_DIR}/bench/bench_geomops.cpp)
  target_link_libraries(bench_geomops PRIVATE qorimg benchmark::benchmark opencv_core opencv_imgproc)
endif()
