# Line and text drawing; text through fontconfig and FreeType.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMIVEX_FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/drawing/ImgDraw.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/drawing/TextRasterizer.cpp)
target_link_libraries(qorimg PRIVATE PkgConfig::LUMIVEX_FONTS)

target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_draw.cpp)
