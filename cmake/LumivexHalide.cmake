# Ahead-of-time Halide kernels.
#
# Every pipeline is built twice from the same definition and schedule, for an
# AVX target and an SSE4.1 target, and Halide's multi-target wrapper (named as
# the pipeline) chooses between them on the first call by asking the runtime
# which features the processor has. A pipeline may name its own list of
# builds instead (TARGETS), most capable first: the wrapper takes the first
# whose features the processor has, the last without asking. Each shared
# library links its own copy of the runtime, hidden inside it. Every build is
# strict_float, so all builds of a pipeline give the same bits.

set(LUMIVEX_HALIDE_TARGET_AVX2  x86-64-linux-avx-avx2-sse41-strict_float)
set(LUMIVEX_HALIDE_TARGET_AVX   x86-64-linux-avx-sse41-strict_float)
set(LUMIVEX_HALIDE_TARGET_SSE41 x86-64-linux-sse41-strict_float)
set(LUMIVEX_HALIDE_TARGET_PLAIN x86-64-linux-strict_float)
# The four builds: AVX2, AVX, SSE4.1 and plain x86-64.
set(LUMIVEX_HALIDE_FOUR_TARGETS ${LUMIVEX_HALIDE_TARGET_AVX2} ${LUMIVEX_HALIDE_TARGET_AVX}
    ${LUMIVEX_HALIDE_TARGET_SSE41} ${LUMIVEX_HALIDE_TARGET_PLAIN})
set(LUMIVEX_HALIDE_RUNTIME_TARGET x86-64-linux)

# A build of this tree whose kernels another build links as they are (the
# fuzz build names the main build). Halide's objects do not depend on the
# C++ compiler or its flags, so a clang or sanitizer build that links them
# gets the same code without running every generator a second time; the
# generator programs are then not built at all.
set(LUMIVEX_HALIDE_PREBUILT_DIR "" CACHE PATH "A build of this tree whose Halide kernels are linked instead of generated")

# The folder of the prebuilt build that matches the current binary folder.
function(_lumivex_halide_prebuilt_dir out)
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(${out} ${LUMIVEX_HALIDE_PREBUILT_DIR}/${rel} PARENT_SCOPE)
endfunction()

# lumivex_halide_generators(<target> SOURCES <files...>)
#   One generator executable per library holds all of its generators. Its
#   entry (platform/halide/generator_main.cpp) is Halide's command line with
#   the multi-target builds made so that the dispatcher's metadata keep the
#   declared argument names.
function(lumivex_halide_generators target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(exclude "")
  if(LUMIVEX_HALIDE_PREBUILT_DIR)
    # Kept as a target for the libraries that add generator sources to it.
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${target} ${exclude} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/platform/halide/generator_main.cpp)
  target_link_libraries(${target} PRIVATE Halide::Halide Threads::Threads ${CMAKE_DL_LIBS})
  # Generators run at build time only; they need no sanitizer and they are
  # slow to compile, so keep them out of the project's debug flags.
  target_compile_options(${target} PRIVATE -O1 -w -fno-sanitize=all)
  target_link_options(${target} PRIVATE -fno-sanitize=all)
endfunction()

# lumivex_halide_runtime(<library> GENERATORS <generator target>)
#   Creates <library>_halide_runtime, the one runtime of <library>.
function(lumivex_halide_runtime library)
  cmake_parse_arguments(ARG "" "GENERATORS" "" ${ARGN})
  set(rt ${library}_halide_runtime)
  if(LUMIVEX_HALIDE_PREBUILT_DIR)
    _lumivex_halide_prebuilt_dir(pre)
    add_library(${rt} STATIC IMPORTED GLOBAL)
    set_target_properties(${rt} PROPERTIES IMPORTED_LOCATION ${pre}/lib${rt}.a
      INTERFACE_LINK_LIBRARIES "Halide::Runtime;Threads::Threads;${CMAKE_DL_LIBS}")
    return()
  endif()
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${rt}.o)
  add_custom_command(OUTPUT ${obj}
    COMMAND ${ARG_GENERATORS} -r ${rt} -e object -o ${CMAKE_CURRENT_BINARY_DIR}
            target=${LUMIVEX_HALIDE_RUNTIME_TARGET}
    DEPENDS ${ARG_GENERATORS}
    COMMENT "Generating the Halide runtime of ${library}"
    VERBATIM)
  add_library(${rt} STATIC ${obj})
  set_target_properties(${rt} PROPERTIES LINKER_LANGUAGE CXX POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${rt} INTERFACE Halide::Runtime Threads::Threads ${CMAKE_DL_LIBS})
  set_property(TARGET ${rt} PROPERTY Halide_RT_TARGETS ${LUMIVEX_HALIDE_RUNTIME_TARGET})
endfunction()

# lumivex_halide_kernel(<library> <pipeline> [GENERATOR <name>] [PARAMS k=v...]
#                       [NAMESPACE <namespace>] [TARGETS <target>...])
#   Declares one pipeline of <library>, built for the AVX and SSE4.1 targets
#   (or for TARGETS, taken from LUMIVEX_HALIDE_TARGET_AVX2, _AVX, _SSE41 and
#   _PLAIN, most capable first; ${LUMIVEX_HALIDE_FOUR_TARGETS} gives all four),
#   and records it on <library> (for lumivex_halide_kernel_set). Without NAMESPACE the
#   dispatcher is the C function <pipeline>, hidden inside <library> (callers
#   inside the library include "<pipeline>.h"). With NAMESPACE the dispatcher
#   is the C++ function <namespace>::<pipeline> and is exported by <library>
#   as it is: it is the library's entry, no forwarding function is written.
function(lumivex_halide_kernel library pipeline)
  cmake_parse_arguments(ARG "" "GENERATOR;NAMESPACE" "PARAMS;TARGETS" ${ARGN})
  if(NOT ARG_TARGETS)
    set(ARG_TARGETS ${LUMIVEX_HALIDE_TARGET_AVX} ${LUMIVEX_HALIDE_TARGET_SSE41})
  endif()
  foreach(t IN LISTS ARG_TARGETS)
    if(NOT t IN_LIST LUMIVEX_HALIDE_FOUR_TARGETS)
      message(FATAL_ERROR "lumivex_halide_kernel(${library} ${pipeline}): target ${t} is not one of "
                          "LUMIVEX_HALIDE_TARGET_AVX2, _AVX, _SSE41 or _PLAIN")
    endif()
  endforeach()
  get_target_property(done ${library} LUMIVEX_HALIDE_KERNEL_SET)
  if(done)
    message(FATAL_ERROR "lumivex_halide_kernel(${library} ${pipeline}) comes after "
                        "lumivex_halide_kernel_set(${library}): declare every kernel before it")
  endif()
  if(NOT ARG_GENERATOR)
    set(ARG_GENERATOR ${pipeline})
  endif()
  set(kernel ${library}_k_${pipeline})
  set(features "")
  set(qualified ${pipeline})
  if(ARG_NAMESPACE)
    set(features FEATURES c_plus_plus_name_mangling)
    set(qualified ${ARG_NAMESPACE}::${pipeline})
  endif()
  set(kernel_dir ${CMAKE_CURRENT_BINARY_DIR})
  if(LUMIVEX_HALIDE_PREBUILT_DIR)
    _lumivex_halide_prebuilt_dir(kernel_dir)
    add_library(${kernel} STATIC IMPORTED GLOBAL)
    set_target_properties(${kernel} PROPERTIES IMPORTED_LOCATION ${kernel_dir}/lib${kernel}.a
      INTERFACE_LINK_LIBRARIES ${library}_halide_runtime)
  else()
    add_halide_library(${kernel} FROM ${library}_generators
      GENERATOR ${ARG_GENERATOR}
      FUNCTION_NAME ${qualified}
      PARAMS ${ARG_PARAMS}
      TARGETS ${ARG_TARGETS}
      ${features}
      USE_RUNTIME ${library}_halide_runtime)
    set_target_properties(${kernel} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  # Callers include "<pipeline>.h".
  set(fwd_dir ${CMAKE_CURRENT_BINARY_DIR}/halide_include)
  file(CONFIGURE OUTPUT ${fwd_dir}/${pipeline}.h
       CONTENT "#pragma once\n#include \"${kernel}.h\"\n" @ONLY)
  target_include_directories(${kernel} INTERFACE ${fwd_dir} ${kernel_dir})
  target_link_libraries(${library} PRIVATE ${kernel})
  if(ARG_NAMESPACE)
    # The archives linked into a library stay hidden in it; the dispatcher's
    # own object is linked in directly, so that the library exports it (the
    # builds it calls and the runtime stay hidden).
    target_sources(${library} PRIVATE ${kernel_dir}/${kernel}_wrapper.o)
  endif()
  set_property(TARGET ${library} APPEND PROPERTY LUMIVEX_HALIDE_PIPELINES ${qualified})
  set_property(TARGET ${library} APPEND PROPERTY LUMIVEX_HALIDE_KERNELS ${kernel})
  # The builds of each pipeline, in the order of LUMIVEX_HALIDE_PIPELINES
  # ("|" between targets: one list entry per pipeline).
  list(JOIN ARG_TARGETS "|" builds)
  set_property(TARGET ${library} APPEND PROPERTY LUMIVEX_HALIDE_PIPELINE_BUILDS "${builds}")
endfunction()

# The assembler name of the argv entry of one build of a pipeline:
# "<pipeline>-<target>-no_runtime_argv" for a C pipeline, its C++ mangled
# form (a function of void**) for a pipeline in a namespace.
function(_lumivex_halide_build_symbol out qualified target)
  string(REPLACE "::" ";" parts "${qualified}")
  list(POP_BACK parts name)
  if(NOT parts)
    set(${out} "${name}-${target}-no_runtime_argv" PARENT_SCOPE)
    return()
  endif()
  set(sym "_ZN")
  foreach(p IN LISTS parts)
    string(LENGTH "${p}" n)
    string(APPEND sym "${n}${p}")
  endforeach()
  set(build "${name}-${target}-c_plus_plus_name_mangling-no_runtime_argv")
  string(LENGTH "${build}" n)
  string(APPEND sym "${n}${build}EPPv")
  set(${out} "${sym}" PARENT_SCOPE)
endfunction()

# lumivex_halide_kernel_set(<library>)
#   Called once at the end of a library's CMake, after every
#   lumivex_halide_kernel of it. Generates from the pipelines recorded on
#   <library>:
#   - <library>_pipelines.h, which includes the header of every pipeline
#     (the library's sources and tests include it to reach them all);
#   - the table of the builds: for every pipeline its name, metadata and
#     the argv entries of its AVX and SSE4.1 builds, and of its AVX2 and
#     plain builds where it has them, for direct calls
#     (inc/platform/KernelBuildTable.h);
#   - <library>_kernel_builds_test (made here unless the library has it
#     already), which links every pipeline's archive with a runtime of its
#     own, and its generic case: every build of every pipeline gives the
#     same result code and the same output bytes on the same inputs.
function(lumivex_halide_kernel_set library)
  set_property(TARGET ${library} PROPERTY LUMIVEX_HALIDE_KERNEL_SET TRUE)
  get_target_property(pipelines ${library} LUMIVEX_HALIDE_PIPELINES)
  get_target_property(kernels ${library} LUMIVEX_HALIDE_KERNELS)
  get_target_property(build_sets ${library} LUMIVEX_HALIDE_PIPELINE_BUILDS)
  get_target_property(lib_bin ${library} BINARY_DIR)
  set(gen_dir ${lib_bin}/halide_include)

  set(umbrella "// Generated by lumivex_halide_kernel_set: every pipeline of ${library}.\n#pragma once\n")
  foreach(k IN LISTS kernels)
    string(APPEND umbrella "#include \"${k}.h\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${gen_dir}/${library}_pipelines.h CONTENT "${umbrella}")

  set(table "// Generated by lumivex_halide_kernel_set: the builds of every pipeline of ${library}.\n")
  string(APPEND table "#include \"platform/KernelBuildTable.h\"\n\n")
  set(entries "")
  set(i 0)
  foreach(q IN LISTS pipelines)
    string(REPLACE "::" ";" parts "${q}")
    list(POP_BACK parts name)
    list(JOIN parts "::" ns)
    list(GET build_sets ${i} builds)
    string(REPLACE "|" ";" builds "${builds}")
    if(ns)
      string(APPEND table "namespace ${ns} { const halide_filter_metadata_t* ${name}_metadata(); }\n")
    else()
      string(APPEND table "extern \"C\" const halide_filter_metadata_t* ${name}_metadata();\n")
    endif()
    # Slots in the entry's order: AVX, SSE4.1, AVX2, plain (nullptr where
    # the pipeline has no such build).
    set(slots "")
    foreach(slot avx sse41 avx2 plain)
      string(TOUPPER ${slot} upper)
      set(t ${LUMIVEX_HALIDE_TARGET_${upper}})
      if(t IN_LIST builds)
        _lumivex_halide_build_symbol(sym "${q}" ${t})
        string(APPEND table "extern \"C\" int lumivex_build_${i}_${slot}(void**) LUMIVEX_BUILD_LABEL(\"${sym}\");\n")
        string(APPEND slots ", &lumivex_build_${i}_${slot}")
      else()
        string(APPEND slots ", nullptr")
      endif()
    endforeach()
    string(APPEND entries "    {\"${q}\", &${q}_metadata${slots}},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND table "\nconst lumivex::test::KernelBuildEntry lumivex::test::kKernelBuilds[] = {\n${entries}};\n")
  string(APPEND table "const int lumivex::test::kKernelBuildCount = ${i};\n")
  file(CONFIGURE OUTPUT ${lib_bin}/${library}_kernel_builds.cpp CONTENT "${table}")

  set(test ${library}_kernel_builds_test)
  if(NOT TARGET ${test})
    lumivex_add_gtest(${test} LIBS Halide::Runtime)
  endif()
  target_sources(${test} PRIVATE
    ${lib_bin}/${library}_kernel_builds.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/KernelBuildsAgree.cpp)
  foreach(k IN LISTS kernels)
    target_link_libraries(${test} PRIVATE ${k})
  endforeach()
endfunction()
