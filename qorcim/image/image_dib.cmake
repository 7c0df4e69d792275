# The image made from a packed device-independent bitmap (qordib decodes
# run-length bitmaps for it).
target_sources(qorcim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/image/ImageAttachDib.cpp)
target_link_libraries(qorcim PUBLIC qordib)

# Pixels against the models of an independent BMP writer (Debian's Python);
# OpenCV's BMP reader, when present, checks that the files are ordinary BMPs.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_dib.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_image_dib_fuzz.cpp)
target_include_directories(qorcim_test PRIVATE ${PROJECT_SOURCE_DIR}/qordib/tests)
target_compile_definitions(qorcim_test PRIVATE
  "BMP_ORACLE=\"${PROJECT_SOURCE_DIR}/qordib/tests/bmp_oracle.py\"")
find_package(OpenCV QUIET COMPONENTS core imgcodecs)
if(OpenCV_FOUND)
  target_link_libraries(qorcim_test PRIVATE opencv_core opencv_imgcodecs)
  target_compile_definitions(qorcim_test PRIVATE LUMIVEX_HAVE_OPENCV)
else()
  message(STATUS "OpenCV not found: the bitmap tests do not cross-check their files with it")
endif()
