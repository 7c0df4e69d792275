# lumivex_document: the image document and the list of open documents,
# without a user interface (the views, the main window and the dialogs reach
# it through its interfaces and the window-message layer).
lumivex_shared_library(lumivex_document
  ${CMAKE_CURRENT_LIST_DIR}/document/DocText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/LumivexDocSave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/SelectionEx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/DocumentList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/DocFileFront.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/DocText.h
  ${PROJECT_SOURCE_DIR}/inc/qordcm/LumivexDocInterface.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocumentServices.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/LumivexDoc.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocumentList.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/SelectionEx.h
  ${PROJECT_SOURCE_DIR}/inc/lumivex/DocFileFront.h)
target_link_libraries(lumivex_document PUBLIC qorios qorimg qorfts qorcim qorreg)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/document/tests ${CMAKE_CURRENT_BINARY_DIR}/document_tests)
