# Richardson-Lucy and maximum-entropy deconvolution with their cores and
# their own transforms (FFTW serves only the tests and the benchmarks).
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/deconv/ComplexFft.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/deconv/LucyCore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/deconv/RealFft.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/deconv/MemCore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/deconv/ImgLucy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/deconv/ImgMem.cpp)
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_deconv_fft.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_deconv_lucy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_deconv_mem.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_DECONV_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/deconv_oracle.py\"")
