// Pieces the composite executors share.
#pragma once

#include "composite/CompositeForms.h"

#include "qorimg/ZylImage.h"

#include "qorcim/ImageParameters.h"

#include <string>

namespace lumivex::spi {

// The destination of a colour composite has three planes.
inline bool three_planes(CZylImage& dst) { return dst.GetPlanes() == 3 || dst.ChangePlanes(3); }

// prefix + "shift_x", "shift_y", "rotate" and, with a scale, "scale".
inline ChannelPlacement read_placement(const ImageParameters& params, const std::string& prefix, bool with_scale) {
    ChannelPlacement p;
    p.shift_x = params.get(prefix + "shift_x").get_float64();
    p.shift_y = params.get(prefix + "shift_y").get_float64();
    p.rotate = params.get(prefix + "rotate").get_float64();
    if (with_scale) p.scale = params.get(prefix + "scale").get_float64();
    return p;
}

}  // namespace lumivex::spi
