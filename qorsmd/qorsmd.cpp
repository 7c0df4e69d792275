// qorsmd: the exported AVX2 float sort. This file itself is built without
// AVX2; the vector code lives in the qorsmd_avx2 archive linked into the
// library, whose own symbols stay hidden.
#include "qorsmd/QorSmd.h"

#include "SortAvx2.h"

extern "C" void qsort_float_avx2(float* data, std::uint64_t count) { lumivex::smd::detail::sort_floats(data, count); }
