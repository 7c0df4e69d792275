# Display kernels: one generator, switched by planes (grey or colour), bits
# per pixel, gamma mode (none, full set, pure exponent) and inversion.
set(LUMIVEX_DISPLAY_KERNELS)
macro(lumivex_display_kernel name planes depth gamma invert)
  lumivex_halide_kernel(lumivex_kernels ${name} GENERATOR display
    PARAMS planes=${planes} depth=${depth} gamma=${gamma} invert=${invert})
  list(APPEND LUMIVEX_DISPLAY_KERNELS ${name})
endmacro()

lumivex_display_kernel(image_buffer_8bit_float                3  8 none false)
lumivex_display_kernel(image_buffer_16bit_float               3 16 none false)
lumivex_display_kernel(image_buffer_16bit_gamma_float         3 16 full false)
lumivex_display_kernel(image_buffer_16bit_gamma_pure_float    3 16 pure false)
lumivex_display_kernel(image_buffer_32bit_float               3 32 none false)
lumivex_display_kernel(image_buffer_32bit_gamma_float         3 32 full false)
lumivex_display_kernel(image_buffer_32bit_gamma_pure_float    3 32 pure false)
foreach(inv "" _invert)
  if(inv)
    set(flag true)
  else()
    set(flag false)
  endif()
  lumivex_display_kernel(image_buffer_gray${inv}_8bit_float             1  8 none ${flag})
  lumivex_display_kernel(image_buffer_gray${inv}_16bit_float            1 16 none ${flag})
  lumivex_display_kernel(image_buffer_gray${inv}_16bit_gamma_float      1 16 full ${flag})
  lumivex_display_kernel(image_buffer_gray${inv}_16bit_gamma_pure_float 1 16 pure ${flag})
  lumivex_display_kernel(image_buffer_gray${inv}_32bit_float            1 32 none ${flag})
  lumivex_display_kernel(image_buffer_gray${inv}_32bit_gamma_float      1 32 full ${flag})
  lumivex_display_kernel(image_buffer_gray${inv}_32bit_gamma_pure_float 1 32 pure ${flag})
endforeach()

# Paste kernels of the display rendering (the geometry generators).
set(LUMIVEX_PASTE_KERNELS paste_uint8 paste_uint16 paste3d_uint8)
foreach(k IN LISTS LUMIVEX_PASTE_KERNELS)
  lumivex_halide_kernel(lumivex_kernels ${k})
endforeach()

# Every member against the numpy model, through the kernel set's entries and
# through both builds called by their compiled names; once more with the
# SSE4.1 build forced from the start.
lumivex_add_gtest(lumivex_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_display_kernels.cpp
  LIBS lumivex_kernels SSE41)
target_include_directories(lumivex_test PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/qorimg/tests)
foreach(k IN LISTS LUMIVEX_DISPLAY_KERNELS LUMIVEX_PASTE_KERNELS)
  target_link_libraries(lumivex_test PRIVATE lumivex_kernels_k_${k})
endforeach()
target_compile_definitions(lumivex_test PRIVATE
  "LUMIVEX_PYTHON=\"${LUMIVEX_PYTHON}\""
  "LUMIVEX_HALIDE_TARGET_AVX=\"${LUMIVEX_HALIDE_TARGET_AVX}\""
  "LUMIVEX_HALIDE_TARGET_SSE41=\"${LUMIVEX_HALIDE_TARGET_SSE41}\""
  "LUMIVEX_DISPLAY_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/display_oracle.py\""
  # The shared block helpers come with the geometry oracle's runner.
  "LUMIVEX_GEOMETRY_ORACLE=\"${PROJECT_SOURCE_DIR}/qorimg/tests/geometry_oracle.py\"")
