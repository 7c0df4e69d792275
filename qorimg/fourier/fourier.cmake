# Fourier planes: the parallel transform with its line kernels, phase-only
# correlation and log-polar sampling, and the serial transform with the
# helpers of the Wiener deconvolution.
target_sources(qorimg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/Fftd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/FftdLine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/FftdLanesAvx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/FftdPoc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/Fft.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/ImgFourier.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/ImgWiener.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fourier/ImgWavelet.cpp)

# FFTW (double and single precision) is the tests' oracle and the
# benchmarks' peer; qorimg itself never links it.
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3 fftw3f)
target_sources(qorimg_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_fourier_planes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_fourier_poc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_fourier_operation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_fourier_wiener.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_fourier_wavelet.cpp)
target_link_libraries(qorimg_test PRIVATE PkgConfig::FFTW3)
# The numpy model of the shift estimate's peak rule.
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_POC_MODEL=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/poc_peak_model.py\"")
