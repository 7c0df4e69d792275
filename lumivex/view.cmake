# The image view. lumivex_view_core holds its rules without a user interface
# (geometry, band iterator, percentage levels, the display bitmap builder
# with its kernel and row paths, the marks as drawing primitives);
# lumivex_view is its Qt face, the ImageView widget that a child frame of the
# main window holds for a document.
lumivex_shared_library(lumivex_view_core
  ${CMAKE_CURRENT_LIST_DIR}/view/ViewInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/PreviewBands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ImageBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ViewMarks.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/ViewInfo.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/PreviewBands.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/ImageBuffer.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/ViewMarks.h)
target_link_libraries(lumivex_view_core PUBLIC qorimg qorcim PRIVATE lumivex_kernels)

lumivex_add_gtest(lumivex_view_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/view/tests/test_view_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view/tests/test_preview_bands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view/tests/test_image_buffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view/tests/test_view_marks.cpp
  LIBS lumivex_view_core SSE41)
target_include_directories(lumivex_view_core_test PRIVATE ${PROJECT_SOURCE_DIR}/qorimg/tests)
target_compile_definitions(lumivex_view_core_test PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_VIEW_ORACLE=\"${CMAKE_CURRENT_LIST_DIR}/view/tests/view_oracle.py\"")
