// How well a telescope tracked during an exposure: stars found in four small
// windows near the image centre are measured along the image axes and the
// diagonals (PSF), and the measure is the square root of the mean of their
// width ratios: 1 for round stars, about sqrt 2 for stars twice as long as
// wide.
//
// Stars are searched on a copy reduced by b = trunc(W / 1024) (at least 1)
// after a high pass (minus a box mean of radius width / 256), and measured
// on the full-resolution grey image.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>
#include <vector>

// One star. The field order is shared with the readers of star lists.
struct QORIMG_EXPORT CStarPos {
    CRect rect{};    // the star's square about its centroid, full resolution
    double x = 0.0;  // pixel-centre position (index + 0.5)
    double y = 0.0;
    std::int32_t measured = 0;  // 1 once the half widths are measured
    double left = 0.0;          // half widths from the peak to half maximum
    double right = 0.0;
    double upper = 0.0;
    double lower = 0.0;
    double spare = 0.0;
};

// The windows in which stars were detected (full resolution) and the
// measured stars.
struct QORIMG_EXPORT CStarPosEx {
    std::vector<CRect> windows;
    std::vector<CStarPos> stars;
    void RemoveAll() {
        windows.clear();
        stars.clear();
    }
};

class QORIMG_EXPORT CImgEvaluateGuideError : public CZylImage {
public:
    CImgEvaluateGuideError() = default;
    CImgEvaluateGuideError(const CImgEvaluateGuideError& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgEvaluateGuideError() override = default;
    CImgEvaluateGuideError& operator=(const CImgEvaluateGuideError& other) = default;

    // The measure of `image` (>= 1), 0 when no star was measured, -1 when
    // memory ran out; `success` (may be null) receives 1 when a star was
    // measured, `stars` (may be null) the windows and the measured stars.
    double Do(CZylImage* image, int* success, CStarPosEx* stars) const { return Evaluate(image, success, stars); }
    // Stars of the detection image (this object) inside the window (null:
    // the whole image; detection coordinates) in up to `rounds` rounds, at
    // full-resolution positions of `grey` (binned by `bin`): their count.
    std::int64_t DetectStars(CZylImage* grey, int bin, CRect* window, int rounds, std::vector<CStarPos>& found) {
        return DetectStars(*this, grey, bin, window, rounds, found);
    }

    static double Evaluate(CZylImage* image, int* success, CStarPosEx* stars);
    static std::int64_t DetectStars(CZylImage& detection, CZylImage* grey, int bin, CRect* window, int rounds,
                                    std::vector<CStarPos>& found);
};
