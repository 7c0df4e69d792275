// The small polynomial helpers of the dark-scale search.
#pragma once

#include "qorimg/Export.h"

namespace lumivex {

// The value at x of the polynomial of degree n - 1 through the n points
// (xs[k], ys[k]) (Lagrange form; the abscissae must differ).
QORIMG_EXPORT double Lagrange(double x, int n, const double* xs, const double* ys);

// Refines the minimum of the sampled measure y(x) (n >= 6 samples, x rising)
// by two rounds of eleven evaluations of the six-point polynomial around the
// smallest sample. 0 (outputs untouched) for fewer than 6 samples.
QORIMG_EXPORT int RefineMinimumByLagrange(const double* x, const double* y, int n, double& best, double& value);

}  // namespace lumivex
