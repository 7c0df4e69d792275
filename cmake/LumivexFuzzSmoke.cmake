# The fuzz targets' smoke runs in the main build. The targets need a clang
# build of their libraries under the sanitizers, which this build is not:
# `fuzz.build` runs tools/fuzz/build.sh into a folder of this build (only the
# targets and the libraries they link, an incremental no-op once built), and
# each target then runs a few seconds on its seeds as `fuzz.<name>`, all in
# parallel. Registered only where clang and its libFuzzer runtime exist.
set(LUMIVEX_FUZZ_CXX clang++-16 CACHE STRING "The clang of the fuzz build")
set(LUMIVEX_FUZZ_SMOKE_SECONDS 4 CACHE STRING "Seconds of each fuzz target's smoke run")
find_program(LUMIVEX_FUZZ_CXX_PATH ${LUMIVEX_FUZZ_CXX})
if(LUMIVEX_FUZZ_CXX_PATH)
  execute_process(COMMAND ${LUMIVEX_FUZZ_CXX_PATH} --print-runtime-dir
                  OUTPUT_VARIABLE runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT EXISTS "${runtime_dir}/libclang_rt.fuzzer-x86_64.a")
    set(LUMIVEX_FUZZ_CXX_PATH "")
  endif()
endif()
if(NOT LUMIVEX_FUZZ_CXX_PATH)
  message(STATUS "No ${LUMIVEX_FUZZ_CXX} with libFuzzer: the fuzz smoke runs are not registered")
  return()
endif()

include(${PROJECT_SOURCE_DIR}/tools/fuzz/targets.cmake)
# Another folder (a build-fuzz/ made by hand) is reused as it is.
set(LUMIVEX_FUZZ_BUILD_DIR ${CMAKE_BINARY_DIR}/fuzz CACHE PATH "The fuzz build of the smoke runs")
set(fuzz_dir ${LUMIVEX_FUZZ_BUILD_DIR})
string(REGEX REPLACE "\\+\\+" "" fuzz_cc ${LUMIVEX_FUZZ_CXX_PATH})
add_test(NAME fuzz.build COMMAND ${PROJECT_SOURCE_DIR}/tools/fuzz/build.sh)
set_tests_properties(fuzz.build PROPERTIES
  ENVIRONMENT "LUMIVEX_FUZZ_BUILD_DIR=${fuzz_dir};LUMIVEX_FUZZ_CXX=${LUMIVEX_FUZZ_CXX_PATH};LUMIVEX_FUZZ_CC=${fuzz_cc};LUMIVEX_HALIDE_PREBUILT_DIR=${CMAKE_BINARY_DIR}"
  FIXTURES_SETUP lumivex_fuzz_build
  # The build runs its own jobs; ctest keeps as many slots for it.
  PROCESSORS 4
  # tools/build.sh has built it already; a by-hand ctest starts it first.
  COST 10000
  TIMEOUT 3600)
list(LENGTH LUMIVEX_FUZZ_TARGETS count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  list(GET LUMIVEX_FUZZ_TARGETS ${i} name)
  add_test(NAME fuzz.${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/fuzz/smoke.sh ${fuzz_dir} ${name} ${LUMIVEX_FUZZ_SMOKE_SECONDS})
  set_tests_properties(fuzz.${name} PROPERTIES FIXTURES_REQUIRED lumivex_fuzz_build TIMEOUT 300)
endforeach()
