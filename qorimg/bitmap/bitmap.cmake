# Display bitmaps: the memory and block-memory bitmaps, the drawing surface
# they draw through, and the processing image's GetDib and ToDIB.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/bitmap/Dib.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bitmap/ColorPalette.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bitmap/ZylImageDib.cpp)

# Geometry, strips and packing through a recording surface; the packed
# bitmaps decoded by Pillow and ImageMagick against numpy models
# (dib_oracle.py); kernel paths against row paths.
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_dib.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_zyl_dib.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_DIB_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/dib_oracle.py\"")

# The 256-colour palette against its Python model (palette_oracle.py).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_color_palette.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_PALETTE_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/palette_oracle.py\"")
