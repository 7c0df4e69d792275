# The image's display levels, statistics, histograms and fills: whole planes
# through the typed kernels, swappable images line by line (OpenMP).
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageLevels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageStatistics.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/StoredExtremes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageVmStatistics.cpp)
target_include_directories(qorcim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/image)

# Statistics of every pixel type against numpy, under both allocation
# policies and in swapped memory; display levels.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_stats.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_stats_rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_levels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_stored_extremes.cpp)
target_include_directories(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/image ${CMAKE_CURRENT_SOURCE_DIR}/memory)
target_compile_definitions(qorcim_test PRIVATE
  "IMAGE_STATS_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/image_stats_oracle.py\"")
