# The main window. lumivex_frame_core holds its rules without a user
# interface (composite folder, window list, caption, icon size, side-bar
# values, help topic, new-document title, palettes, idle hooks, the menu and
# tool-bar tables, the program settings); lumivex_frame is its Qt face, the
# window that the program's start-up makes.
lumivex_shared_library(lumivex_frame_core
  mainframe/CompositFolder.cpp
  mainframe/FrameRules.cpp
  mainframe/FrameTables.cpp
  mainframe/IdleHooks.cpp
  mainframe/Environment.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/CompositFolder.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameRules.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameTables.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/IdleHooks.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/Environment.h)
target_link_libraries(lumivex_frame_core PUBLIC qorreg)

lumivex_add_gtest(lumivex_frame_core_test
  SOURCES
    mainframe/tests/test_composit_folder.cpp
    mainframe/tests/test_frame_rules.cpp
  LIBS lumivex_frame_core lumivex_platform_settings)
target_include_directories(lumivex_frame_core_test PRIVATE ${PROJECT_SOURCE_DIR}/qorreg/tests)
