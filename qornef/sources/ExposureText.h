// The text of an Exif exposure time n/d seconds: "1/N" for a whole N,
// else the seconds themselves ("0.6", "30").
#pragma once

#include "platform/CLocaleText.h"

#include <cmath>
#include <string>

namespace lumivex::nef {

inline std::string ExposureText(double n, double d) {
    if (n < d && std::fmod(d, n) == 0.0) return text::format_c("1/%.0f", d / n);
    return text::format_c("%g", n / d);
}

}  // namespace lumivex::nef
