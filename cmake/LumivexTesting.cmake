include(GoogleTest)

# lumivex_add_gtest(<name> [SOURCES <files...>] LIBS <targets...> [ENV K=V...]
#                   [SSE41])
#   A GoogleTest program whose cases become ctest tests (more sources can be
#   added later with target_sources). The whole program is also run once more
#   under a comma-decimal locale (de_DE.UTF-8): the test main adopts the
#   environment's locale, so number texts that depend on the process locale
#   fail there. With SSE41 (programs that reach Halide kernels) the whole
#   program runs once more with the SSE4.1 build of every kernel forced from
#   the start, as <name>.sse41.
#   One program per library, named <library>_test; a second,
#   <library>_kernel_builds_test, only where kernel archives are linked
#   without the library.
function(lumivex_add_gtest name)
  cmake_parse_arguments(ARG "SSE41" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumivex_test_main GTest::gtest GTest::gmock)
  set(env "LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" ${ARG_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60)
  add_test(NAME ${name}.comma_locale COMMAND ${name})
  set_tests_properties(${name}.comma_locale PROPERTIES
    ENVIRONMENT "LC_ALL=de_DE.UTF-8;${env}")
  if(ARG_SSE41)
    add_test(NAME ${name}.sse41 COMMAND ${name})
    set_tests_properties(${name}.sse41 PROPERTIES
      ENVIRONMENT "LUMIVEX_HALIDE_FORCE_SSE41=1;${env}")
  endif()
endfunction()

# lumivex_add_oracle_test(<name> <command...>)
#   An oracle run (a script that drives one of our programs and checks what
#   it prints), registered twice like the GoogleTest programs: as it is and
#   under the comma-decimal locale.
function(lumivex_add_oracle_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  add_test(NAME ${name}.comma_locale COMMAND ${ARGN})
  set_tests_properties(${name}.comma_locale PROPERTIES ENVIRONMENT "LC_ALL=de_DE.UTF-8")
endfunction()
