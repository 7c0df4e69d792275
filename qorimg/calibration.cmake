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

# DarkFlat, GetHistogram and CalcMinMaxTrimmed against numpy and ccdproc
# (bench_zyl_calibration_peers.py, run by the benchmark), in the same run.
if(LUMIVEX_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(bench_zyl_calibration ${CMAKE_CURRENT_SOURCE_DIR}/bench/bench_zyl_calibration.cpp)
  target_link_libraries(bench_zyl_calibration PRIVATE qorimg benchmark::benchmark)
  target_compile_definitions(bench_zyl_calibration PRIVATE
    "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
    "LUMIVEX_CALIB_PEERS=\"${CMAKE_CURRENT_SOURCE_DIR}/bench/bench_zyl_calibration_peers.py\"")
endif()
