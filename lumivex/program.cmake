# The program lumivex. lumivex_app_core holds its start-up list, command
# line, reset, commands by name and page rendering without a user interface,
# without a user interface; the executable is its Qt face.
lumivex_shared_library(lumivex_app_core
  app/StartupSequence.cpp
  app/CleanReset.cpp
  app/CommandByName.cpp
  app/PageRender.cpp
  app/OpenBatch.cpp
  app/AppCommands.cpp
  app/PageSetupModel.cpp
  app/FrameCommands.cpp
  app/EnvironmentForm.cpp
  app/GammaForm.cpp
  app/OperationCatalogue.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/EnvironmentForm.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/GammaForm.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/StartupSequence.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/CleanReset.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/CommandByName.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/PageRender.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/OpenBatch.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/AppCommands.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/PageSetupModel.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameCommands.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/OperationCatalogue.h)
target_link_libraries(lumivex_app_core PUBLIC qorreg lumivex_frame_core qorcim PRIVATE qorios qorimg qorcst_core
  qordcm_core)

lumivex_add_gtest(lumivex_app_core_test
  SOURCES
    app/tests/test_startup.cpp
    app/tests/test_commands.cpp
    app/tests/test_page_render.cpp
    app/tests/test_open_batch.cpp
    app/tests/test_page_setup.cpp
    app/tests/test_frame_commands.cpp
    app/tests/test_operation_catalogue.cpp
  LIBS lumivex_app_core lumivex_frame_core qorios qorimg qorcim qorcst_core lumivex_platform_settings)
target_include_directories(lumivex_app_core_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/qorreg/tests)
target_compile_definitions(lumivex_app_core_test PRIVATE "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_SAMPLE_FITS=\"${PROJECT_SOURCE_DIR}/samples/starfield.fits\"")

# The program's Qt face: the application object, the frame's progress and
# busy guard, the documents with their views, printing.
lumivex_shared_library(lumivex_app
  app/LumivexApp.cpp
  app/LumivexApp.h
  app/FrameProgress.cpp
  app/FrameProgress.h
  app/FullScreen.cpp
  app/FullScreen.h
  app/AppDialogs.cpp
  app/AppDialogs.h
  app/DocumentHost.cpp
  app/DocumentHost.h
  app/Printing.cpp
  app/Printing.h)
set_target_properties(lumivex_app PROPERTIES AUTOMOC ON)
target_include_directories(lumivex_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/app)
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
target_link_libraries(lumivex_app PUBLIC lumivex_app_core lumivex_frame lumivex_document lumivex_document_qt
  lumivex_view qorcim Qt6::Widgets Qt6::PrintSupport
  PRIVATE qorios qorios_dialogs qorimg qorcst qorreg)
target_link_libraries(lumivex_app PRIVATE qordcm_core qordcm)

add_executable(lumivex app/main.cpp)
target_link_libraries(lumivex PRIVATE lumivex_app)

lumivex_add_qttest(lumivex_app_qt_test
  SOURCES app/tests/test_qt_program.cpp
  LIBS lumivex_app lumivex_frame qorcst qorcim qorimg qorreg lumivex_platform_settings)
target_include_directories(lumivex_app_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests)

lumivex_add_qttest(lumivex_processing_qt_test
  SOURCES app/tests/test_qt_processing.cpp
  LIBS lumivex_app lumivex_frame lumivex_document_qt qordcm qorcim qorimg qorreg lumivex_platform_settings)
target_include_directories(lumivex_processing_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests)

# The real program under a virtual display: the window's screenshot, the
# image where the view shows it, and the exit through the endpoint.
add_test(NAME lumivex.xvfb_start_and_exit
  COMMAND ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/check_program_run.py
          $<TARGET_FILE:lumivex> ${CMAKE_BINARY_DIR}/test-tmp/program-run)
set_tests_properties(lumivex.xvfb_start_and_exit PROPERTIES TIMEOUT 120)
# The docked ribbon's captions on the real program's screen: each drawn
# whole inside its button.
add_test(NAME lumivex.xvfb_ribbon_captions
  COMMAND ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/check_ribbon_captions.py
          $<TARGET_FILE:lumivex> ${PROJECT_SOURCE_DIR}/samples/starfield.fits
          ${CMAKE_BINARY_DIR}/test-tmp/ribbon-captions)
set_tests_properties(lumivex.xvfb_ribbon_captions PROPERTIES TIMEOUT 120)

# Shell registration: the desktop entry and the MIME types of the files the
# program opens.
install(FILES app/share/lumivex.desktop DESTINATION share/applications)
install(FILES app/share/lumivex-mime.xml DESTINATION share/mime/packages RENAME lumivex.xml)
add_test(NAME lumivex.shell_files
  COMMAND ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/check_shell_files.py
          ${CMAKE_CURRENT_SOURCE_DIR}/app/share)

# The exit path with the real application object: its own program, since the
# application object is the process's one QApplication.
add_executable(lumivex_exit_test app/tests/test_program_exit.cpp)
target_link_libraries(lumivex_exit_test PRIVATE lumivex_app lumivex_frame qorcst qorreg)
add_test(NAME lumivex.exit_path
  COMMAND lumivex_exit_test ${PROJECT_SOURCE_DIR}/samples/starfield.fits)
set_tests_properties(lumivex.exit_path PROPERTIES TIMEOUT 120
  ENVIRONMENT "LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")

# The real program driven on a virtual display of its own (xdotool, import):
# a client that leaves the endpoint while its command's box is open, the
# zoom commands, and the message boxes after each themed dialog.
set(LUMIVEX_XVFB xvfb-run -a -s "-screen 0 1280x1024x24")
add_test(NAME lumivex.xvfb_endpoint_client_leaves
  COMMAND ${LUMIVEX_XVFB} ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/check_endpoint_client_leaves.py
          $<TARGET_FILE:lumivex> ${PROJECT_SOURCE_DIR}/samples/starfield.fits
          ${CMAKE_BINARY_DIR}/test-tmp/endpoint-client-leaves)
add_test(NAME lumivex.xvfb_view_zoom
  COMMAND ${LUMIVEX_XVFB} ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/check_view_zoom.py
          $<TARGET_FILE:lumivex> ${CMAKE_BINARY_DIR}/test-tmp/view-zoom)
set_tests_properties(lumivex.xvfb_endpoint_client_leaves lumivex.xvfb_view_zoom PROPERTIES TIMEOUT 120)
foreach(dialog about open saveas fitsoptions)
  add_test(NAME lumivex.xvfb_box_after_${dialog}
    COMMAND ${LUMIVEX_XVFB} ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/check_box_after_dialog.py
            $<TARGET_FILE:lumivex> ${PROJECT_SOURCE_DIR}/samples/starfield.fits
            ${CMAKE_BINARY_DIR}/test-tmp/box-after-${dialog} ${dialog})
  set_tests_properties(lumivex.xvfb_box_after_${dialog} PROPERTIES TIMEOUT 120)
endforeach()

# The toolkit's texts of the file dialogs and the view's commands of the
# menus, with the real application object.
add_executable(lumivex_texts_test app/tests/test_program_texts.cpp)
target_link_libraries(lumivex_texts_test PRIVATE lumivex_app lumivex_frame lumivex_view qorrbn qorcim)
add_test(NAME lumivex.toolkit_texts_and_view_commands
  COMMAND lumivex_texts_test ${PROJECT_SOURCE_DIR}/samples/starfield.fits)
set_tests_properties(lumivex.toolkit_texts_and_view_commands PROPERTIES TIMEOUT 120
  ENVIRONMENT "LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
