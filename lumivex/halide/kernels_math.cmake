# Per-pixel math kernels of the scripting module: one generator, switched by
# the operation; the members in the order in which they are built.
set(LUMIVEX_MATH_UNARY abs acos acosh asin asinh atan atanh ceil cos cosh exp floor log log2 log10 round
    sin sinh sqrt tan tanh trunc)
set(LUMIVEX_MATH_KERNELS)
foreach(op IN LISTS LUMIVEX_MATH_UNARY ITEMS pow_scalar pow min_scalar min max_scalar max)
  lumivex_halide_kernel(lumivex_kernels math_${op}_float GENERATOR math PARAMS op=${op})
  list(APPEND LUMIVEX_MATH_KERNELS math_${op}_float)
endforeach()
