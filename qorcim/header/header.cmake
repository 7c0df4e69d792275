# The FITS header: card list, camera metadata and observation times.
target_sources(qorcim PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/header/CardText.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/header/CfaMove.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/header/Header.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/header/HeaderObservation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/header/PlateSolution.cpp)
target_link_libraries(qorcim PRIVATE lumivex_platform_time)

# Card list; headers written by astropy are read back card for card. The
# colour-filter pattern and its cards through moves by whole pixels.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_cfa_move.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_header_cards.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_header_read.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_plate_solution.cpp)
target_compile_definitions(qorcim_test PRIVATE
  "FITS_HEADER_FIXTURES_SCRIPT=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/make_fits_headers.py\"")

# Observation times and the calendar layer under them, against ERFA.
target_sources(qorcim_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_obstime_calendar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_obstime.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_header_camera.cpp)
target_link_libraries(qorcim_test PRIVATE lumivex_platform_time PkgConfig::ERFA)
