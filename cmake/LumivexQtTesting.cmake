# lumivex_add_qttest(<name> SOURCES <files...> LIBS <targets...>)
#   A Qt Test program, run as one ctest test on the offscreen platform, so
#   that it needs no display, and once more under the comma-decimal locale
#   that QApplication adopts. Its main (tests/support/qt/QtTestMain.h) gives
#   the run private settings hives; the rest of its environment is every
#   GoogleTest entry's.
find_package(Qt6 REQUIRED COMPONENTS Test)
function(lumivex_add_qttest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lumivex_test_sources_options(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${LUMIVEX_TEST_ENV}"
    TIMEOUT 120)
  add_test(NAME ${name}.comma_locale COMMAND ${name})
  set_tests_properties(${name}.comma_locale PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8;${LUMIVEX_TEST_ENV}"
    TIMEOUT 120)
endfunction()
