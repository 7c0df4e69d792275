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
