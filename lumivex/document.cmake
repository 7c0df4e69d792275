# lumivex_document: the image document and the list of open documents,
# without a user interface (the views, the main window and the dialogs reach
# it through its interfaces and the window-message layer).
lumivex_shared_library(lumivex_document
  ${CMAKE_CURRENT_LIST_DIR}/document/DocText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocSave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocUndo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/ProcessingCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/MainWindowMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocWorkFlow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/MainWindowCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/CalibrationCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/SelectionEx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/DocumentList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/DocFileFront.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/DocText.h
  ${PROJECT_SOURCE_DIR}/inc/qordcm/LumivexDocInterface.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocumentServices.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/LumivexDoc.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/ProcessingCommands.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/MainWindowMessages.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/MainWindowCommands.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/CalibrationCommands.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocumentList.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/SelectionEx.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocFileFront.h)
target_link_libraries(lumivex_document PUBLIC qorios qorimg qorfts qorcim qorreg)
target_link_libraries(lumivex_document PUBLIC qordcm_core)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/document/tests ${CMAKE_CURRENT_BINARY_DIR}/document_tests)

# lumivex_document_qt: the document's questions as themed dialogs.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
lumivex_shared_library(lumivex_document_qt
  ${CMAKE_CURRENT_LIST_DIR}/documentqt/DocumentDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/documentqt/QorDialogAdaptor.cpp
  ${PROJECT_SOURCE_DIR}/inc/lumivex/QorDialogAdaptor.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocumentDialogs.h)
set_target_properties(lumivex_document_qt PROPERTIES AUTOMOC ON)
target_link_libraries(lumivex_document_qt PUBLIC lumivex_document qorios qorcst Qt6::Widgets PRIVATE qorios_dialogs)
target_link_libraries(lumivex_document_qt PRIVATE qordcm)

include(${PROJECT_SOURCE_DIR}/qorcst/QtTesting.cmake)
lumivex_add_qttest(lumivex_document_qt_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documentqt/tests/test_document_dialogs.cpp
  LIBS lumivex_document_qt lumivex_platform_settings)
target_include_directories(lumivex_document_qt_test PRIVATE ${PROJECT_SOURCE_DIR}/qorcst/tests)
