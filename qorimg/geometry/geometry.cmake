# Geometry: the interpolator and its row fetch, resolution change, canvas
# resize, rotation, crop, flip and cyclic roll.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgInterp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgRowFetch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/GeometrySupport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ResamplePasses.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgResolution.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgCrop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgRotate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/ImgFlipScroll.cpp)

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc)

# Members and operations against numpy, scipy and OpenCV (geomop_oracle.py
# computes the expected planes from the planes the tests write), on both
# kinds of pixel store, and the history they leave; the resolution change
# and rotation against the interpolator one pixel at a time.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_interp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_ops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_history.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_resample_paths.cpp)
target_link_libraries(qorimg_test PRIVATE opencv_imgproc OpenMP::OpenMP_CXX)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_GEOMOP_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geomop_oracle.py\"")

# The plate solution in the header follows every operation that moves the
# pixels, or goes with a note: astropy places every pixel before and after
# (wcs_oracle.py).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geomop_wcs.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_WCS_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/wcs_oracle.py\"")

