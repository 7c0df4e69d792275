// Pieces the composite executors share.
#pragma once

#include "composite/CompositeForms.h"

#include "qorimg/ZylImage.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/RefusedParameter.h"

#include <climits>
#include <cmath>
#include <initializer_list>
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

// A placement that moves its source by whole pixels only: its rows are
// copied, nothing is sampled between pixels.
inline bool whole_pixels(const ChannelPlacement& p) {
    const auto whole = [](double v) { return std::trunc(v) == v && v >= double(INT_MIN) && v <= double(INT_MAX); };
    return p.rotate == 0.0 && p.scale == 1.0 && whole(p.shift_x) && whole(p.shift_y);
}

// NONE names no way of sampling: a source placed between pixels, turned or
// scaled would read 0 everywhere it lands (or another method than the one
// named), and the composite would report success. Refused as a
// RefusedChoice (std::invalid_argument), a ValueError in scripts and a
// step's refused parameter in a replay; whole-pixel shifts copy rows, need
// no sampling and keep running by NONE.
inline void require_sampling(CInterp::Method method, const char* name,
                             std::initializer_list<ChannelPlacement> placements) {
    if (method != CInterp::NONE) return;
    for (const ChannelPlacement& p : placements)
        if (!whole_pixels(p))
            throw lumivex::RefusedChoice(name, std::string("argument '") + name +
                                                   "' NONE does not resample: a shift between pixels, a rotation "
                                                   "or a scale needs BILINEAR, BICUBIC, LANCZOS2, LANCZOS3 or NEAREST");
}

// The lightness composites sample every pixel at its place, whole-pixel
// shifts too: by NONE the last row and column of each side read 0 even
// unmoved. Refused as above whatever the placement.
inline void require_sampler(CInterp::Method method, const char* name) {
    if (method != CInterp::NONE) return;
    throw lumivex::RefusedChoice(name, std::string("argument '") + name +
                                           "' NONE does not sample: give BILINEAR, BICUBIC, LANCZOS2, LANCZOS3 or "
                                           "NEAREST");
}

}  // namespace lumivex::spi
