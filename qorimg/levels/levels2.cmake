# Colour and tone adjustments on the level frame: brightness, cut-off,
# inversion, correction curve, automatic stretch and colour, colour balance
# and levels, colour matrix, hue and Lab adjustments, false colour,
# histogram equalisation, channel separation, pinpoint curve, normalisation
# and posterisation, and the enumerations their steps store by name.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ColorToneEnums.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgBright.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgAutoStretch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgColorBalance.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgColorCorrect.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgHueAdjust.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgFalseColor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgHstEql.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgSeparation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgPinpointToneCurve.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/levels/ImgNormalize.cpp)

# The operations against numpy models (colortone_oracle.py computes the
# expected results from the inputs the tests write), on every layout; the
# SIMD-0 run of levels.cmake covers them too (same test prefix).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_color_tone.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_COLORTONE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/colortone_oracle.py\"")

# The row forms of the colour conversions and the parallel equalisation
# against the per-value rules they replace, bit for bit.
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_color_rows.cpp)
