# Bayer noise-cut kernels: one generator, switched by the pattern (which
# parity holds the green sites), the precision of the deviation tests and
# the cool slope test.
set(QORIMG_NOISECUT_KERNELS)
foreach(pattern RGGB GRBG)
  foreach(qo8 false true)
    foreach(slope false true)
      set(name noisecut_bayer)
      if(qo8)
        string(APPEND name _qo8_compatible)
      endif()
      string(APPEND name _${pattern})
      if(slope)
        string(APPEND name _check_cool_slope)
      endif()
      string(APPEND name _float)
      lumivex_halide_kernel(qorimg ${name} GENERATOR bayer_noisecut
        PARAMS pattern=${pattern} qo8_compatible=${qo8} check_cool_slope=${slope})
      list(APPEND QORIMG_NOISECUT_KERNELS ${name})
    endforeach()
  endforeach()
endforeach()

target_sources(qorimg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kernels/NoiseCutKernels.cpp)

# Every member against the numpy model (np.pad reflect), through qorimg's
# entries and through both builds called by their compiled names (the
# kernels' archives with a runtime of the test's own); once more with the
# SSE4.1 build forced from the start.
lumivex_add_gtest(test_noisecut_kernels
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_noisecut_kernels.cpp
  LIBS qorimg Halide::Runtime SSE41)
target_include_directories(test_noisecut_kernels PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
foreach(k IN LISTS QORIMG_NOISECUT_KERNELS)
  target_link_libraries(test_noisecut_kernels PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(test_noisecut_kernels PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\""
  "LUMIVEX_NOISECUT_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/noisecut_oracle.py\""
  "LUMIVEX_GEOMETRY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/geometry_oracle.py\"")
