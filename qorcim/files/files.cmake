# The atomic replace of saved files, shared by every format's writer.
target_sources(qorcim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/files/FileReplace.cpp)
target_sources(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_file_replace.cpp)
