// The translation that best lays a second image over this one: the mean
// squared difference between this image and the second image, its
// brightness first scaled plane by plane to this image's, is minimised over
// a square window of whole-pixel shifts (every second shift, then the eight
// neighbours of the best), optionally refined to a tenth of a pixel.
//
// A shift (dx, dy) compares pixel (x, y) of this image with pixel
// (x - dx, y - dy) of the second image.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgMatching : public CZylImage {
public:
    // The score of a shift that leaves no overlap (whole and fractional).
    static constexpr double kNoOverlap = 3.402823466e38;
    static constexpr double kNoOverlapFractional = 3.4028234663852886e38;

    CImgMatching() = default;
    CImgMatching(const CImgMatching& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgMatching() override = default;
    CImgMatching& operator=(const CImgMatching& other) = default;

    // x and y give the centre of the search and receive the best shift: 1.
    // 0 (x and y untouched) when no candidate overlaps this image or an
    // argument is missing. Caption 6152 over window^2 / 4 + 9 steps (+ 288
    // with refine).
    [[nodiscard]] int Do(CZylImage* other, double* x, double* y, int window, int refine, int showProgress) {
        return Do(*this, other, x, y, window, refine, showProgress);
    }
    double CalcValue(CZylImage* other, int dx, int dy, const double* ratio) const {
        return CalcValue(*this, other, dx, dy, ratio);
    }
    double CalcValue(CZylImage* other, double dx, double dy, const double* ratio) const {
        return CalcValue(*this, other, dx, dy, ratio);
    }

    [[nodiscard]] static int Do(CZylImage& image, CZylImage* other, double* x, double* y, int window, int refine,
                                int showProgress);
    // Sum of (image - ratio[p] * other)^2 over the overlap and the planes
    // both images have, divided by overlap area times planes; fractional
    // shifts sample the second image bilinearly (positions at or past its
    // last column or line read that one with full weight). The lines run in
    // parallel, each summed in double and the lines added in order, so the
    // thread count never shows.
    static double CalcValue(const CZylImage& image, CZylImage* other, int dx, int dy, const double* ratio);
    static double CalcValue(const CZylImage& image, CZylImage* other, double dx, double dy, const double* ratio);
    // image mean / other mean per plane (float), planes 1 and 2 only when
    // both are colour images (else 0); a plane whose ratio is not finite or
    // whose second mean is 0 takes 1, so a real overlap still scores.
    static void CalcRatio(CZylImage& image, CZylImage& other, double ratio[3]);
};
