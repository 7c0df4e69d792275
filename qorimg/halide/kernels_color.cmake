# Colour kernels: the colour matrix on levelled channels (with and without
# the strength blend), the Lab and lightness planes, the three planes of the
# CMY composite and the LRGB composite of a lightness and a colour frame.
target_sources(qorimg_generators PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/halide/color_generators.cpp)

lumivex_halide_kernel(qorimg color_correct_float PARAMS blend=true NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg color_correct1_float GENERATOR color_correct_float PARAMS blend=false
  NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg tolab_float PARAMS l_only=false NAMESPACE lumivex::kernels)
lumivex_halide_kernel(qorimg tolab_l_float GENERATOR tolab_float PARAMS l_only=true NAMESPACE lumivex::kernels)
foreach(c red green blue)
  lumivex_halide_kernel(qorimg cmy2rgb_${c}_float GENERATOR cmy2rgb_float PARAMS channel=${c}
    NAMESPACE lumivex::kernels)
endforeach()
lumivex_halide_kernel(qorimg lrgb_composit_float NAMESPACE lumivex::kernels)

# qorimg's entries lumivex::kernels::<pipeline> (inc/qorimg/ColorKernels.h)
# are the pipelines' dispatchers themselves.

# The kernels through qorimg's exported entries against the numpy oracle
# (color_oracle.py: float64 Lab and colour matrix with math.pow, float32 CMY
# and LRGB in the kernels' order of operations), worked values, regions and
# refused calls.
target_sources(qorimg_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_color_kernels.cpp)
target_compile_definitions(qorimg_test PRIVATE
  "LUMIVEX_COLOR_ORACLE=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/color_oracle.py\"")
