# Composites and stacking: the two-image composite with its row samplers and
# the non-blooming method, the RGB, CMY, LRGB and Lab composites, the mosaic,
# the binding to the generated composite kernels, and the many-frame stacker.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/CompositEnums.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/CompositKernelPath.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/ImgComposit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/ImgCompositRows.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/ImgMedianComposit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/ImgRgbCmpst.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/ImgLrgbCmpst.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/composite/ImgMosaic.cpp)
# The member table of the composite kernels is generated beside the build.
target_include_directories(qorimg PRIVATE ${CMAKE_CURRENT_BINARY_DIR})

# The operations against numpy, scipy and astropy (composite_oracle.py), on
# both kinds of pixel store, and the history they record.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_composite_ops.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_median_stack.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_color_composite.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_lrgb_composite.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_mosaic.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_COMPOSITE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/composite_oracle.py\"")
