# Typed kernels: statistics, histograms, fill and pixel-type conversion of
# arrays of every stored element type (inc/qorcim/TypedKernels.h). One generator
# per family in qorcim's generator program; the element types are set per
# pipeline through the generators' type parameters.
target_sources(qorcim_generators PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/halide/typed_generators.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/halide/changebits_generators.cpp)

# The type words of the pipeline names and Halide's names for them.
set(QORCIM_TYPE_WORDS uint8 int16 uint16 int32 uint32 float double)
set(QORCIM_HALIDE_TYPE_uint8 uint8)
set(QORCIM_HALIDE_TYPE_int16 int16)
set(QORCIM_HALIDE_TYPE_uint16 uint16)
set(QORCIM_HALIDE_TYPE_int32 int32)
set(QORCIM_HALIDE_TYPE_uint32 uint32)
set(QORCIM_HALIDE_TYPE_float float32)
set(QORCIM_HALIDE_TYPE_double float64)

# The entries lumivex::kernels::cim::<pipeline> (inc/qorcim/TypedKernels.h)
# are the pipelines' dispatchers themselves.
set(ns lumivex::kernels::cim)
set(QORCIM_TYPED_KERNELS "")
foreach(t IN LISTS QORCIM_TYPE_WORDS)
  set(ht ${QORCIM_HALIDE_TYPE_${t}})
  foreach(family average getminmax getminmaxavr getdev histogram)
    lumivex_halide_kernel(qorcim ${family}_${t} GENERATOR typed_${family} PARAMS input.type=${ht} NAMESPACE ${ns})
    list(APPEND QORCIM_TYPED_KERNELS ${family}_${t})
  endforeach()
  lumivex_halide_kernel(qorcim histogram_inverse_${t} GENERATOR typed_histogram PARAMS input.type=${ht} inverse=true NAMESPACE ${ns})
  lumivex_halide_kernel(qorcim fill_${t} GENERATOR typed_fill PARAMS value.type=${ht} NAMESPACE ${ns})
  list(APPEND QORCIM_TYPED_KERNELS histogram_inverse_${t} fill_${t})
endforeach()

# Conversions: normalize mapping and shift and clamp from each of the seven
# types to each integer type (7 x 5 each); static casts to float and double.
foreach(s IN ITEMS double float int16 int32 uint8 uint16 uint32)
  foreach(d IN ITEMS int16 int32 uint8 uint16 uint32)
    foreach(kind normalize_mapping shift_clamp)
      set(p changebits_${kind}_${s}_to_${d})
      lumivex_halide_kernel(qorcim ${p} GENERATOR changebits_${kind}
        PARAMS input.type=${QORCIM_HALIDE_TYPE_${s}} changebits.type=${QORCIM_HALIDE_TYPE_${d}} NAMESPACE ${ns})
      list(APPEND QORCIM_TYPED_KERNELS ${p})
    endforeach()
  endforeach()
endforeach()
foreach(pair IN ITEMS int16:float int16:double int32:float int32:double uint8:float uint8:double
                      uint16:float uint16:double uint32:float uint32:double double:float float:double)
  string(REPLACE ":" ";" st "${pair}")
  list(GET st 0 s)
  list(GET st 1 d)
  set(p changebits_static_cast_${s}_to_${d})
  lumivex_halide_kernel(qorcim ${p} GENERATOR changebits_static_cast
    PARAMS input.type=${QORCIM_HALIDE_TYPE_${s}} changebits.type=${QORCIM_HALIDE_TYPE_${d}} NAMESPACE ${ns})
  list(APPEND QORCIM_TYPED_KERNELS ${p})
endforeach()

target_sources(qorcim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/CimTypedKernels.cpp)

# Through qorcim: the pipelines' examples and edge cases, the plane helpers.
target_sources(qorcim_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_typed_kernels.cpp)

# Every pipeline's two builds against numpy models: a runner calls both builds
# of a pipeline by name (qorcim's table of both builds, the kernels' archives
# with a runtime of its own) and requires equal results; the python script
# makes the cases and checks them.
add_executable(typed_kernel_runner
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/typed_kernel_runner.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/qorcim_kernel_builds.cpp)
target_link_libraries(typed_kernel_runner PRIVATE lumivex_inc)
target_link_libraries(typed_kernel_runner PRIVATE Halide::Runtime)
target_link_libraries(typed_kernel_runner PRIVATE "$<TARGET_PROPERTY:qorcim,LUMIVEX_HALIDE_KERNELS>")
add_test(NAME qorcim_typed_kernels.numpy_oracle
  COMMAND ${LUMIVEX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_typed_kernels.py
          $<TARGET_FILE:typed_kernel_runner>)
set_tests_properties(qorcim_typed_kernels.numpy_oracle PROPERTIES
  ENVIRONMENT "LUMIVEX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
