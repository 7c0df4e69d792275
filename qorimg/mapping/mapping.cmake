# Soft binning and the planetary map projection with its rotation helpers.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/mapping/ImgSoftBinning.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mapping/ImgExpansion.cpp)

# Binning against numpy reshape-sums and the projection against a float64
# numpy model of its geometry (mapping_oracle.py), both paths.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_soft_binning.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_expansion.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_MAPPING_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/mapping_oracle.py\"")
