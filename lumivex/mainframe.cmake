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
  mainframe/ContextMenus.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/ContextMenus.h
  mainframe/OwnerMenuItem.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/OwnerMenuItem.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/CompositFolder.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameRules.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameTables.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/IdleHooks.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/Environment.h)
target_link_libraries(lumivex_frame_core PUBLIC qorreg PRIVATE qorios)

lumivex_add_gtest(lumivex_frame_core_test
  SOURCES
    mainframe/tests/test_composit_folder.cpp
    mainframe/tests/test_frame_rules.cpp
    mainframe/tests/test_context_menus.cpp
    mainframe/tests/test_owner_menu_item.cpp
  LIBS lumivex_frame_core lumivex_platform_settings)
target_include_directories(lumivex_frame_core_test PRIVATE ${PROJECT_SOURCE_DIR}/qorreg/tests)

find_package(Qt6 REQUIRED COMPONENTS Widgets Network)
lumivex_shared_library(lumivex_frame
  mainframe/MainFrame.cpp
  mainframe/FrameBars.cpp
  mainframe/OwnerMenuStyle.cpp
  mainframe/FrameRibbon.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/OwnerMenuStyle.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameRibbon.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/MainFrame.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/FrameBars.h)
set_target_properties(lumivex_frame PROPERTIES AUTOMOC ON)
target_link_libraries(lumivex_frame PUBLIC lumivex_frame_core qorcst qorrbn Qt6::Widgets PRIVATE qorimg qorios Qt6::Network)

include(${PROJECT_SOURCE_DIR}/qorcst/QtTesting.cmake)
lumivex_add_qttest(lumivex_frame_qt_test
  SOURCES mainframe/tests/test_qt_main_frame.cpp
  LIBS lumivex_frame lumivex_platform_settings Qt6::Network)
target_include_directories(lumivex_frame_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests)

# The owner-drawn menu items, rendered offscreen; the main window's ribbon.
lumivex_add_qttest(lumivex_frame_menu_qt_test
  SOURCES mainframe/tests/test_qt_owner_menu.cpp
  LIBS lumivex_frame lumivex_platform_settings)
target_include_directories(lumivex_frame_menu_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests)
lumivex_add_qttest(lumivex_frame_ribbon_qt_test
  SOURCES mainframe/tests/test_qt_frame_ribbon.cpp
  LIBS lumivex_frame qorrbn lumivex_platform_settings)
target_include_directories(lumivex_frame_ribbon_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests)
