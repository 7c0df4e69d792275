include(GoogleTest)

# Test programs are compiled at a lower optimisation than the libraries they
# test: the code under test is the libraries' (built as configured), while a
# test's own sources are assertions, fixtures and small reference loops, and
# at -O3 they took nearly half the build's compile time for no faster run.
set(LUMIVEX_TEST_OPTIMIZE -O1 CACHE STRING "Optimisation of the test programs' own sources in optimised builds")
function(lumivex_test_sources_options target)
  if(LUMIVEX_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${LUMIVEX_TEST_OPTIMIZE}>)
  endif()
endfunction()

# The environment of every GoogleTest entry. The entries run side by side, as
# many as there are cores, and most open OpenMP regions on small planes:
# teams that spin after each region would only take the cores from the other
# entries and from the kernels' thread pools, so their threads sleep as soon
# as a region ends (what is computed does not depend on it).
set(LUMIVEX_TEST_ENV "LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" "OMP_WAIT_POLICY=passive")
# Under ThreadSanitizer every OpenMP region runs on the thread that opens it:
# GCC's OpenMP runtime is not instrumented, and the sanitizer, blind to its
# barriers, would report every region's accesses as races
# (tools/tsan-suppressions.txt).
if(LUMIVEX_TSAN)
  list(APPEND LUMIVEX_TEST_ENV "OMP_NUM_THREADS=1")
endif()

# lumivex_add_gtest_rerun(<entry> PROGRAM <target> [ARGS <args...>]
#                         [ENV K=V...] [SHARDS <n>])
#   One more run of a GoogleTest program (or of the cases its ARGS filter),
#   for a setting that holds for the whole process. With SHARDS the run is
#   <n> ctest entries, <entry>.shard<i>, each running every n-th case
#   (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), so that ctest
#   spreads a long run over the cores; together they run every case once.
#   A long run is given as many shards as it takes to end with the rest of
#   the suite (tools/test.sh names the slowest entries).
function(lumivex_add_gtest_rerun entry)
  cmake_parse_arguments(ARG "" "PROGRAM;SHARDS" "ARGS;ENV" ${ARGN})
  set(env ${LUMIVEX_TEST_ENV} ${ARG_ENV})
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS_EQUAL 1)
    add_test(NAME ${entry} COMMAND ${ARG_PROGRAM} ${ARG_ARGS})
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${entry}.shard${index} COMMAND ${ARG_PROGRAM} ${ARG_ARGS})
    # Started ahead of the single cases: on a first run, with no timings
    # of an earlier run to order by, a long entry begun last would keep
    # the cores waiting for it.
    set_tests_properties(${entry}.shard${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index};${env}"
      COST 100)
  endforeach()
endfunction()

# lumivex_add_gtest(<name> [SOURCES <files...>] LIBS <targets...> [ENV K=V...]
#                   [SSE41] [SHARDS <n>])
#   A GoogleTest program whose cases become ctest tests (more sources can be
#   added later with target_sources). The whole program is also run once more
#   under a comma-decimal locale (de_DE.UTF-8): the test main adopts the
#   environment's locale, so number texts that depend on the process locale
#   fail there. With SSE41 (programs that reach Halide kernels) the whole
#   program runs once more with the SSE4.1 build of every kernel forced from
#   the start, as <name>.sse41. With SHARDS each of these whole-program runs
#   is <n> entries (see lumivex_add_gtest_rerun).
#   One program per library, named <library>_test; a second,
#   <library>_kernel_builds_test, only where kernel archives are linked
#   without the library.
function(lumivex_add_gtest name)
  cmake_parse_arguments(ARG "SSE41" "SHARDS" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lumivex_test_sources_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumivex_test_main GTest::gtest GTest::gmock)
  set(env ${LUMIVEX_TEST_ENV} ${ARG_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
  # The discovered entries get their environment from a file read after the
  # discovery's: the discovery's own PROPERTIES keep only the first variable
  # of a list.
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  string(CONCAT env_script
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${env_file}" CONTENT "${env_script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
  lumivex_add_gtest_rerun(${name}.comma_locale PROGRAM ${name} SHARDS "${ARG_SHARDS}"
    ENV "LC_ALL=de_DE.UTF-8" ${ARG_ENV})
  if(ARG_SSE41)
    lumivex_add_gtest_rerun(${name}.sse41 PROGRAM ${name} SHARDS "${ARG_SHARDS}"
      ENV "LUMIVEX_HALIDE_FORCE_SSE41=1" ${ARG_ENV})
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
