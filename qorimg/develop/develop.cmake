# Raw development: the development settings, enumerations and texts, the
# colour-filter pattern by header, camera lists and raw-file tags, and the
# Bayer development (compiled kernels on whole-block images, the
# row-window path on block-wise ones).
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgRawToRgbBase.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgBayerToRgb.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/BayerRgbRows.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgBayerMinimum.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgHoneyCombToRgb.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgHoneyCombMinimum.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgDark.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgSelfFlat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgFlat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/TiffTagReader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/ImgInformation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/develop/DevelopEnums.cpp)

# The development against a numpy model (bayer_develop_oracle.py), on every
# layout and with one and many threads.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_bayer_develop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_uncleared_stores.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_cfa_detection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_dark_interpolation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_self_flat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_illumination_surface.cpp)
# libtiff writes the tag reader's files in both byte orders.
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
target_link_libraries(qorimg_test PRIVATE PkgConfig::LIBTIFF)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_BAYER_DEVELOP_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/bayer_develop_oracle.py\"")

# The honeycomb development against a numpy model (honeycomb_oracle.py).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_honeycomb_develop.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_HONEYCOMB_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/honeycomb_oracle.py\"")
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_SURFACE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/surface_oracle.py\"")
