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
        PARAMS pattern=${pattern} qo8_compatible=${qo8} check_cool_slope=${slope}
        NAMESPACE lumivex::kernels)
      list(APPEND QORIMG_NOISECUT_KERNELS ${name})
    endforeach()
  endforeach()
endforeach()

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/NoiseCutKernels.h)
# are the pipelines' dispatchers themselves.

# Every member against the numpy model (np.pad reflect), the rule's edge
# cases and refused calls (tests/NoiseCutKernelCases.h), through qorimg's
# exported entries ...
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_noisecut_kernels.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_NOISECUT_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/noisecut_oracle.py\"")

# ... and through both builds of each pipeline called directly, outside
# qorimg (the kernels' archives with a runtime of the test's own).
target_sources(qorimg_kernel_builds_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_noisecut_kernel_builds.cpp)
foreach(k IN LISTS QORIMG_NOISECUT_KERNELS)
  target_link_libraries(qorimg_kernel_builds_test PRIVATE qorimg_k_${k})
endforeach()
target_compile_definitions(qorimg_kernel_builds_test PRIVATE
  "LUMIVEX_NOISECUT_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/noisecut_oracle.py\"")
