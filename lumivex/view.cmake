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

find_package(Qt6 REQUIRED COMPONENTS Widgets)
lumivex_shared_library(lumivex_view
  ${CMAKE_CURRENT_LIST_DIR}/viewqt/ImageView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewqt/DrawHelpers.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/ImageView.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DrawHelpers.h)
set_target_properties(lumivex_view PROPERTIES AUTOMOC ON)
target_link_libraries(lumivex_view PUBLIC lumivex_view_core lumivex_document lumivex_frame Qt6::Widgets
  PRIVATE qorreg)

include(${PROJECT_SOURCE_DIR}/qorcst/QtTesting.cmake)
lumivex_add_qttest(lumivex_view_qt_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewqt/tests/test_image_view.cpp
  LIBS lumivex_view lumivex_platform_settings)
target_include_directories(lumivex_view_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests
  ${PROJECT_SOURCE_DIR}/qorimg/tests ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(lumivex_view_qt_test PRIVATE "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\"")
