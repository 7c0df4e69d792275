// The whole-plane paths of the processing image's transfers: each takes
// planes that lie whole in memory (allocation policy other than 0) and
// returns false when its pipeline could not run, in which case the caller
// takes its line path. This file is the one place where the pipelines are
// bound to the transfers.
#pragma once

#include <cstdint>

namespace lumivex::img {

// dst(x, y) = src(x, y) for left <= x < right, top <= y < bottom; src is
// srcWidth x srcHeight and covers the rectangle, dst is width x height.
bool PastePlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, int left, int top,
                int right, int bottom);

// dst(x, y) = src(x + left, y + top) over the whole dst (dstWidth x
// dstHeight); src is srcWidth x srcHeight.
bool CropPlane(const float* src, int srcWidth, int srcHeight, float* dst, int dstWidth, int dstHeight, int left,
               int top);

// plane lines count..height - 1 move to 0..height - count - 1, read from a
// copy of the plane; the last count lines keep their values.
bool LiftPlane(const float* copy, float* plane, int width, int height, int count);

}  // namespace lumivex::img
