// The interpolator's sampling rules over whole planes: the resolution change
// as separable passes (a horizontal pass per source row, then a vertical pass
// per output row, the weights computed once per output column and once per
// output row) and the rotation as tight rows of the same per-pixel rule.
// Both give the bits that CInterp::Do gives one pixel at a time (they take
// the same weights, the Lanczos ones divided by their sum, and sum the same
// double-precision products in the same order).
#pragma once

#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <functional>

namespace lumivex::img::geometry {

// Plane `plane` of src resampled into the same plane of dst, which already
// has its new size W' x H': output (j, i) is CInterp::Do of the method at
// (float(j) x rx, float(i) x ry), rx = float(W) / float(W') and ry likewise
// in single precision; a method outside 0..4 gives 0.0. Runs on the OpenMP
// team in bands of output rows and calls rowsDone(1) from the workers after
// each output row. Planes kept in one block are addressed directly; on
// line-block stores each source row is pinned while its horizontal pass
// reads it and each destination row while it is written.
void ResampleLikeInterp(const CZylImage& src, CZylImage& dst, int plane, CInterp::Method method,
                        const std::function<void(int)>& rowsDone);

// The rotation fetch of CInterp (SHIFT_ROTATE) for every row of plane
// `plane` of dst: output (k, i) stands for the point (startX + k,
// i + startY) of the unrotated frame and takes the method's sample at its
// turned point about (centreX, centreY) where that lies in 0..W-1 x 0..H-1,
// else `outside`. The samples are CInterp::Do's. Runs on the OpenMP team in
// bands of rows; rowsDone as above. A line-block source is read pixel by
// pixel through the store.
void RotateLikeInterp(const CZylImage& src, CZylImage& dst, int plane, CInterp::Method method, double startX,
                      double startY, double centreX, double centreY, double sinR, double cosR, float outside,
                      const std::function<void(int)>& rowsDone);

}  // namespace lumivex::img::geometry
