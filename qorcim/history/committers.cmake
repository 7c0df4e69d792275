# History committers, and the image's history scopes, payload digest and
# histogram sampling grid.
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/history/ImageHistoryCommitter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageHistoryScopes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageHistogramCull.cpp)

# Committers on real images; payload digests against Python's hashlib;
# sampling orders against an independent Mersenne Twister.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_committer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_committer_stack_tupled.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_scopes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_histogram_cull.cpp)
target_compile_definitions(qorcim_test PRIVATE
  "HISTOGRAM_CULL_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/histogram_cull_orders.py\"")
