// The radii, sizes and lengths of the operations by name, checked as they
// arrive from a script or a replayed history: every value of each named
// parameter (a number, or each element of a list) must be a finite number
// no greater than the largest the filter builds, else the call throws
// lumivex::RefusedParameter, a std::length_error (a ValueError in scripts)
// that names the parameter, before anything is recorded, allocated or
// written. The dialogs hold their values far below the bound; only outside
// input reaches it. Absent and null parameters pass. The iteration counts
// of the restorations are held to their dialog's bound the same way.
#pragma once

#include "platform/CLocaleText.h"
#include "qorcim/ImageParameters.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/RefusedParameter.h"

#include <initializer_list>
#include <stdexcept>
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

// An iteration count: a number no greater than `largest`, the most the
// operation's dialog takes, else lumivex::RefusedParameter (a ValueError in
// scripts) before anything is recorded or run: a larger count runs for days
// and nothing in a script stops it. Counts below 1 are the operation's own
// refusal. Absent and null parameters pass.
inline void require_iterations(const ImageParameters& params, const char* name, int largest) {
    if (!params.contains(name)) return;
    const ImageParameterValue& value = params.get(name);
    if (!value.is_numeric()) return;
    const double count = value.as_float64();
    if (count <= double(largest)) return;
    // Numbers in the "C" locale, whatever the program's.
    throw lumivex::RefusedParameter(
        name, lumivex::text::format_c("argument '%s' %.10g is beyond the most iterations the operation takes (%d)",
                                      name, count, largest));
}

}  // namespace lumivex::spi
