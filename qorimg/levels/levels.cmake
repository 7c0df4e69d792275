# Level and tone operations: the shared operation frame and unary history
# record, arithmetic with a constant, tone curves and the H-alpha curve, the
# spline curve and spline interpolation, automatic levels and the level
# statistics.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/LevelFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgCalculation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgToneCurve.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/Spline.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgSplineInterpolation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgLevelStats.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgAutoLevel.cpp)

# The operations against numpy and scipy models (levels_oracle.py computes
# the expected results from the inputs the tests write), on every layout.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_levels_ops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_levels_stats.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_LEVELS_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/levels_oracle.py\"")

# The same with the SIMD setting 0: the serial forms wherever no kernel runs.
lumivex_add_gtest_rerun(qorimg_test.levels_simd0 PROGRAM qorimg_test ARGS --gtest_filter=Levels*
  ENV LUMIVEX_TEST_SIMD=0 SHARDS 6)
