# The image object: description, lifecycle, shape changes.
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/image/Image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageShape.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageChangeBits.cpp)

target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_model.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_lifecycle.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_shape.cpp)
