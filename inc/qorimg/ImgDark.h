// A dark frame made from two darks that bracket the wanted one: one of a
// lower score (under) and one of a higher score (over), the score being
// whatever the caller ranks darks by (the dark library uses exposure x
// 2^(temperature / doubling step)).
//
// The object holds the under dark before the call and the result after it;
// the over dark has its width, height and planes. Pixels are computed in
// double precision and stored as float.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgDark : public CZylImage {
public:
    CImgDark() = default;
    CImgDark(const CImgDark& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgDark() override = default;

    // p + r (q - p), r = (target - under) / (over - under), held between p
    // and q: a target outside the two scores gives the nearer dark. Recorded
    // as "exposure_interpolation" (target, under, over; the under dark and
    // the over dark as sources). 1, or 0 when nothing changes (no over dark,
    // another shape, equal scores).
    [[nodiscard]] int DoInterpolateByScore(CZylImage* over, double target, double under, double overScore,
                                           int progress);
    // p + (q - p) r1 + (q - p) r2, not held and not recorded.
    [[nodiscard]] int DoInterpolateByProportion(CZylImage* over, double under1, double over1, double target1,
                                                double under2, double over2, double target2, int progress);
    // (q - p) r + p + p f, f = 2^(ref - target2 / step), ref the nearer of
    // under2 and over2; not held and not recorded.
    [[nodiscard]] int DoInterpolateByPower(CZylImage* over, double under1, double over1, double target1, double under2,
                                           double over2, double target2, double step, int progress);
};
