// The whole-plane path of the composites: one generated composite kernel run
// over every plane of images that keep each plane in one block.
#pragma once

#include "qorimg/ZylImage.h"

#include <cstdint>
#include <string>

namespace lumivex::img::composite {

// Every scalar any member of the composite family takes; a member's call
// picks its own. The level fields are read from the images per plane.
struct CompositScalars {
    std::int32_t ishift_x = 0, ishift_y = 0;
    float shift_x = 0, shift_y = 0, center_x = 0, center_y = 0, cosR = 1, sinR = 0, scale = 1;
    float outside = 0, weight = 0.5f;
    float level_min_a = 0, level_range_a = 255, level_min_b = 0, level_range_b = 255;
};

// The member named composit_<kind>[_level|_with_scale][_<sampler>]_<mode>_float
// run for every plane of the destination: dst plane i from a's plane
// min(i, planes of a - 1) and b's plane min(i, planes of b - 1). `rect` (null:
// the whole image) is clipped to a's size; the kernel computes a tile of at
// least 64 x 32 around it, of which only the clipped rectangle is written:
// pixels outside it keep their values. With a level member the levels of a's
// and b's planes are handed through, and the outside value enters as a raw
// offset from b's level minimum (outside x 255 / range of b).
// `bPlane` other than -1 takes that plane of b for every destination plane.
// False when the member does not exist, a plane cannot be had in memory or a
// kernel fails; planes already computed keep their new values.
bool RunCompositKernel(const std::string& name, CZylImage& dst, CZylImage* a, CZylImage* b, const CRect* rect,
                       CompositScalars scalars, int bPlane = -1);

// The rectangle the kernel path computes for `rect` in a width x height
// image: clipped, then widened to at least 64 x 32 (less only when the
// image is smaller). `partial` is false when the result is the whole image.
CRect KernelRect(const CRect* rect, int width, int height, bool* partial);

}  // namespace lumivex::img::composite
