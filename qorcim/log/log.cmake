# The processing log: an HTML page with JPEG pictures and FITS copies of the
# logged images and arrays.
find_package(JPEG REQUIRED)
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/log/HtmlLogWriter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/log/LogFiles.cpp)
target_link_libraries(qorcim PRIVATE JPEG::JPEG)

# The files are read back by independent tools: libjpeg's decoder (pixels and
# quantisation tables), fitsverify and astropy (Debian's Python).
find_program(LUMIVEX_FITSVERIFY fitsverify)
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_processing_log.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_processing_log_files.cpp)
target_link_libraries(qorcim_test PRIVATE JPEG::JPEG)
target_compile_definitions(qorcim_test PRIVATE
  "LUMIVEX_FITSVERIFY=\"${LUMIVEX_FITSVERIFY}\""
  "LOG_FITS_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/log_fits_oracle.py\"")
