# Calibration with dark and flat frames, level cut, plane means, thresholds,
# colour/gray conversion, histograms, centroids and plane statistics of the
# processing image.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImageCalib.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImageMeasure.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ZylImageLab.cpp)

target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_calibration.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_measure.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_CALIB_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/calib_oracle.py\"")
