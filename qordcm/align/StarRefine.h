// The stars of the star alignment's grey images, and the rotation and shift
// refined from them.
//
// The rotation-invariant correlation measures the angle on the log-polar
// map's angle axis, whose column is 180 / R degrees (0.35 at R = 512, 0.09
// at R = 2048), and the bilinear sampling of that map leaves a pattern tied
// to the pixel grid that correlates at zero rotation: small rotations come
// out short. The stars of both images, matched under that estimate and
// fitted by a rotation and a shift, give the angle to a few thousandths of
// a degree and the shift to a few hundredths of a pixel.
#pragma once

#include "qordcm_core/Export.h"

#include <cstddef>
#include <vector>

class CZylImage;

namespace lumivex::align {

// A star's position (pixel centres at whole coordinates) and its height
// above the local sky.
struct Star {
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
};

struct StarList {
    std::vector<Star> stars;
};

// Up to `limit` of the highest stars of plane 0, brightest first: local
// maxima, well above the noise, of the plane smoothed by the weights 1 2 1 on
// each axis (which take out the 2 x 2 colour pattern of an undeveloped colour
// frame), whose four neighbours carry the star too in the plane as it is (a
// hot pixel's do not), placed by the Gaussian through the smoothed peak and
// its neighbours on each axis above the sky around the star.
QORDCM_CORE_EXPORT std::vector<Star> FindStars(const CZylImage& gray, std::size_t limit = 400);

// The rigid motion of the stars: an image star lies at
// C + Rot(angle) (p + (x, y) - C) for the reference star p, with C the
// image's centre (width / 2, height / 2), the convention of the alignment's
// results. `angle` (degrees), x and y come in as the correlation's estimate
// and leave refined; false (and left as they came) when too few stars
// match or the fit does not hold.
struct StarFit {
    int matched = 0;
    double rms = 0.0;  // px, of the matched stars about the fit
};
[[nodiscard]] QORDCM_CORE_EXPORT bool RefineByStars(const std::vector<Star>& reference, const std::vector<Star>& image,
                                                    int imageWidth, int imageHeight, double& angle, double& x,
                                                    double& y, StarFit* fit = nullptr);

}  // namespace lumivex::align
