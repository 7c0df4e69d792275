// Per-plane statistics of image regions: the extremes, mean, population
// standard deviation and median of a rectangle or of a square window about a
// point, and the statistics of the darker (sky) part of a rectangle.
//
// Rules these members share:
// - They read the pixels of the image they are applied to; any processing
//   image may be measured (the static forms take it as an argument, the
//   members measure the object itself). Nothing is written to the image.
// - The rectangle's edges are clamped into the image (right and bottom
//   exclusive); the outputs are arrays of three doubles, one entry per plane.
//   Entries of planes the image lacks are 0, and so is every entry when the
//   clamped rectangle is empty or the image holds no float pixels.
// - The median is element n / 2 of the n values sorted ascending; it is
//   computed only when its array is not null. NaN pixels sort above every
//   number, so they never make the order undefined.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgPixelInfo : public CZylImage {
public:
    CImgPixelInfo() = default;
    CImgPixelInfo(const CImgPixelInfo& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgPixelInfo() override = default;
    CImgPixelInfo& operator=(const CImgPixelInfo& other) = default;

    // The square window of side `size` centred on the point (half side
    // size / 2, integer division), as a rectangle.
    void Calc(CPoint point, int size, double* maximum, double* minimum, double* mean, double* deviation,
              double* median) const {
        Calc(*this, point, size, maximum, minimum, mean, deviation, median);
    }
    void Calc(CRect rect, double* maximum, double* minimum, double* mean, double* deviation, double* median) const {
        Calc(*this, rect, maximum, minimum, mean, deviation, median);
    }
    // The darker half of the rectangle: CalcSky with upper 0 and lower 1.
    void CalcSky(CRect rect, double* maximum, double* minimum, double* mean, double* deviation, double* median) const {
        CalcSky(*this, rect, 0.0, 1.0, maximum, minimum, mean, deviation, median);
    }
    // The slice of the n sorted values from index
    // min(n / 2, max(0, trunc(n (1 - lower) / 2))) to index
    // max(trunc((1 + upper) n / 2), n / 2 + 1), both included, the upper
    // index capped at n - 1; the median output is the slice's middle
    // element. Fractions that are not finite count as 0.
    void CalcSky(CRect rect, double upper, double lower, double* maximum, double* minimum, double* mean,
                 double* deviation, double* median) const {
        CalcSky(*this, rect, upper, lower, maximum, minimum, mean, deviation, median);
    }

    static void Calc(const CZylImage& image, CPoint point, int size, double* maximum, double* minimum, double* mean,
                     double* deviation, double* median);
    static void Calc(const CZylImage& image, CRect rect, double* maximum, double* minimum, double* mean,
                     double* deviation, double* median);
    static void CalcSky(const CZylImage& image, CRect rect, double upper, double lower, double* maximum,
                        double* minimum, double* mean, double* deviation, double* median);
};
