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
target_include_directories(lumivex_view_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests ${CMAKE_CURRENT_LIST_DIR}/viewqt/tests
  ${PROJECT_SOURCE_DIR}/qorimg/tests ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(lumivex_view_qt_test PRIVATE "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\"")

if(LUMIVEX_BENCHMARKS)
  # The display bitmap's paths against a plain QImage conversion.
  add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/bench/bench_view.cpp)
  target_link_libraries(bench_view PRIVATE lumivex_view_core Qt6::Gui benchmark::benchmark)
  target_include_directories(bench_view PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()

# A real view of the bundled FITS image on an X server (Xvfb): its screenshot
# against the display bitmap.
add_executable(view_screenshot ${CMAKE_CURRENT_LIST_DIR}/viewqt/tests/view_screenshot.cpp)
set_target_properties(view_screenshot PROPERTIES AUTOMOC ON)
target_link_libraries(view_screenshot PRIVATE lumivex_view qorfts Qt6::Test)
target_include_directories(view_screenshot PRIVATE ${CMAKE_CURRENT_LIST_DIR}/viewqt/tests
  ${PROJECT_SOURCE_DIR}/qorimg/tests ${PROJECT_SOURCE_DIR}/tests/support)
add_test(NAME lumivex_view_screenshot
  COMMAND ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/viewqt/tests/view_screenshot_check.py
    $<TARGET_FILE:view_screenshot> ${PROJECT_SOURCE_DIR}/samples/starfield.fits
    ${CMAKE_BINARY_DIR}/test-tmp/view-screenshot)
set_tests_properties(lumivex_view_screenshot PROPERTIES
  ENVIRONMENT "LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" TIMEOUT 180)
