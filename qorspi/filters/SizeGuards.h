// The radii, sizes and lengths of the operations by name, checked as they
// arrive from a script or a replayed history: every value of each named
// parameter (a number, or each element of a list) must be a finite number
// no greater than the largest the filter builds, else the call throws
// lumivex::RefusedParameter, a std::length_error (a ValueError in scripts)
// that names the parameter, before anything is recorded, allocated or
// written. The dialogs hold their values far below the bound; only outside
// input reaches it. Absent and null parameters pass.
#pragma once

#include "qorcim/ImageParameters.h"
#include "qorimg/FilterMatrix.h"

#include <initializer_list>
#include <string>

namespace lumivex::spi {

// The bound of a disc, window or line in pixels: the largest matrix radius.
inline constexpr double kLargestSize = CFilterMatrix::kLargestRadius;
// The bound of a Gaussian's sigma.
inline constexpr double kLargestSigma = CFilterMatrix::kLargestGaussianSigma;

inline void require_sizes(const ImageParameters& params, std::initializer_list<const char*> names,
                          double largest = kLargestSize) {
    for (const char* name : names) {
        if (!params.contains(name)) continue;
        const ImageParameterValue& value = params.get(name);
        const std::string what = std::string("argument '") + name + "'";
        if (value.is_numeric()) {
            CFilterMatrix::RequireSize(what.c_str(), value.as_float64(), largest, name);
        } else if (value.is_numeric_array()) {
            for (double v : value.as_float64_array()) CFilterMatrix::RequireSize(what.c_str(), v, largest, name);
        }
    }
}

}  // namespace lumivex::spi
