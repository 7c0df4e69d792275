// Interpolation of a dark frame between two darks of known scores
// (2^(temperature / doubling) x exposure): a stand-in with the interface of
// the calibration library's own CImgDark until that lands.
#pragma once

#include "qorthm/Export.h"

#include "qorimg/ZylImage.h"

class QORTHM_EXPORT CImgDark : public CZylImage {
public:
    // `under` holds the dark below the target score and receives the result:
    // u + (S - s_u) / (s_o - s_u) x (o - u), kept between u and o. The step
    // is recorded as "exposure_interpolation". 0 (nothing changed) for a
    // missing or differently shaped `over`, or s_o equal to s_u.
    [[nodiscard]] static int DoInterpolateByScore(CZylImage* under, CZylImage* over, double score, double underScore,
                                                  double overScore, int progress);
};
