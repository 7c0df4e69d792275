# Region statistics: the extremes, mean, deviation and median of a rectangle
# and the sky statistics of its darker part.
target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/measure/ImgPixelInfo.cpp)
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_pixel_info.cpp)

# The pixel list of the rank equalisation and the automatic sky choice.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/measure/PixelSort.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/measure/ImgSkySelect.cpp)

# The least-squares shift search of the matching alignment.
target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/measure/ImgMatching.cpp)
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_matching.cpp)

# The count clamp of stacked results, the alignment names and the image-list
# hook of the stacking front ends.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/measure/ImgCountRound.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/measure/Alignment.cpp)
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_stacking_helpers.cpp)

# Star widths from half-maximum walks.
target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/measure/Psf.cpp)
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_psf.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_STAR_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/star_oracle.py\"")

# The automatic sky rectangle.
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_sky_select.cpp)

# The focus measure.
target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/measure/ImgEvaluateFocus.cpp)
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_focus.cpp)

# Star detection and the guide-error measure.
target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/measure/ImgEvaluateGuideError.cpp)
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_guide_error.cpp)
