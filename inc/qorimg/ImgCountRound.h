// Brings the values of a stacked result back into the range of counts its
// source data could hold: below the smallest count becomes the smallest,
// above the largest the largest; fractions inside the range and NaN pass
// through. The destination is the image the operation is applied to.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgCountRound : public CZylImage {
public:
    CImgCountRound() = default;
    CImgCountRound(const CImgCountRound& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgCountRound() override = default;
    CImgCountRound& operator=(const CImgCountRound& other) = default;

    // The range of a source type on every plane: the float range for the
    // real types, else 0 to 2^bits - 1 computed in double and rounded to
    // float (so INT32 ends at 4294967296).
    static void GetRange(ImageSourceType type, float* low, float* high);

    int Do(ImageSourceType type, CZylImage* source, CRect* rect, int showProgress) {
        return Do(*this, type, source, rect, showProgress);
    }
    int Do(const float* low, const float* high, CZylImage* source, CRect* rect, int showProgress) {
        return Do(*this, low, high, source, rect, showProgress);
    }

    static int Do(CZylImage& destination, ImageSourceType type, CZylImage* source, CRect* rect, int showProgress);
    // Every pixel of the rectangle (null: the whole destination; clipped to
    // it, right and bottom exclusive) and plane p of the destination becomes
    // the source's value at the same place limited to [low[p], high[p]].
    // The source may be the destination. 1; 0 with nothing written for a
    // null, empty or non-float source, one lacking the destination's planes
    // or the region's extent, or missing limits. Caption 6208 over
    // lines x planes steps.
    static int Do(CZylImage& destination, const float* low, const float* high, CZylImage* source, CRect* rect,
                  int showProgress);
};
