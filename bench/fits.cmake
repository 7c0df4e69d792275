# Reading and writing a 60-megapixel FITS image against cfitsio, in the same
# run, with a plain file read and write as the limit.
pkg_check_modules(CFITSIO REQUIRED IMPORTED_TARGET cfitsio)
add_executable(bench_fits ${CMAKE_CURRENT_SOURCE_DIR}/bench_fits.cpp)
target_link_libraries(bench_fits PRIVATE qorfts benchmark::benchmark PkgConfig::CFITSIO)
target_compile_definitions(bench_fits PRIVATE LUMIVEX_BENCH_FITS_ASTROPY="${CMAKE_CURRENT_LIST_DIR}/bench_fits_astropy.py")
# The save's header-and-pixels step, without fsync, comes from qorfts's own header.
target_include_directories(bench_fits PRIVATE ${PROJECT_SOURCE_DIR}/qorfts)
