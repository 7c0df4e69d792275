# Bayer development kernels: a colour-filter-array plane developed to red,
# green and blue or to grey, for each of the four patterns, with and without
# a level cut of the outputs; and three colour planes to one grey plane of
# raw scale.
target_sources(qorimg_generators PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/halide/bayer_generators.cpp)
set(QORIMG_BAYER_KERNELS)
foreach(kind rgb gray)
  foreach(pattern RGGB GRBG BGGR GBRG)
    foreach(cut false true)
      set(name bayer_to_${kind})
      if(cut)
        string(APPEND name _level_cut)
      endif()
      string(APPEND name _${pattern}_float)
      lumivex_halide_kernel(qorimg ${name} GENERATOR bayer_to_${kind}
        PARAMS pattern=${pattern} level_cut=${cut} NAMESPACE lumivex::kernels)
      list(APPEND QORIMG_BAYER_KERNELS ${name})
    endforeach()
  endforeach()
endforeach()
lumivex_halide_kernel(qorimg tograyraw_float NAMESPACE lumivex::kernels)
list(APPEND QORIMG_BAYER_KERNELS tograyraw_float)

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/BayerKernels.h)
# are the pipelines' dispatchers themselves.

# Every member against the numpy models of bayer_oracle.py, through qorimg's
# exported entries (and once more with the SSE4.1 builds forced).
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_bayer_kernels.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_BAYER_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/bayer_oracle.py\"")
