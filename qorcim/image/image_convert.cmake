# Pixel-type conversion of the image object: the typed conversion routines
# (blocks through the conversion kernels, or line by line) behind ChangeBits.
target_sources(qorcim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageConvertRoutines.cpp)
# The plain loops must round exactly as the kernels do: no fused multiply-add.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/image/ImageConvertRoutines.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")

# Requests, records, failures, the window test, progress and worked examples;
# every pair of types under every mapping and allocation policy against a
# numpy model of the formulas; images as the file readers give them (scaled
# and not) there and back by every mapping.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_convert.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_convert_oracle.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_convert_scaled.cpp)
target_compile_definitions(qorcim_test PRIVATE
  "CONVERT_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/convert_oracle.py\"")
