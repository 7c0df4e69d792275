// Per-plane statistics of image regions: the extremes, mean, population
// standard deviation and median of a rectangle or of a square window about a
// point; the darker half of a rectangle; trimmed sky statistics of a
// rectangle or a disc; star statistics of a disc; the FWHM of the star near a
// point.
//
// Rules these members share:
// - They read the raw float pixels of the image they are applied to (the
//   static forms take it as an argument, the members measure the object
//   itself). Nothing is written to the image.
// - Rectangles are clipped edge by edge into the image (right and bottom
//   exclusive); a disc of radius r about (x, y) keeps the pixels of the
//   clipped square [x - r, x + r) x [y - r, y + r) whose squared distance is
//   strictly below r^2.
// - The outputs are arrays of three doubles, one entry per plane; every
//   array given is cleared first. Entries of planes the image lacks stay 0,
//   and so does every entry when the region holds no pixel of the image (a
//   one-pixel rectangle outside it included) or the image holds no float
//   pixels: nothing is read then.
// - Medians are the upper middle value: element n / 2 of the n values sorted
//   ascending. NaN pixels sort above every number.
// - The trimmed slice of n sorted values for the upper fraction hi and the
//   lower fraction lo runs from L = min(n / 2, max(0, trunc(n (1 - lo) 0.5)))
//   to U = min(n - 1, max(trunc(n (1 + hi) 0.5), n / 2 + 1)), both included,
//   each product evaluated from left to right in double. Fractions that are
//   not finite count as 0.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgPixelInfo : public CZylImage {
public:
    CImgPixelInfo() = default;
    CImgPixelInfo(const CImgPixelInfo& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgPixelInfo() override = default;
    CImgPixelInfo& operator=(const CImgPixelInfo& other) = default;

    // The square (x - size / 2, y - size / 2, x + size / 2 + 1,
    // y + size / 2 + 1): an even size gives a square one larger.
    void Calc(CPoint point, int size, double* maximum, double* minimum, double* mean, double* deviation,
              double* median) const {
        Calc(*this, point, size, maximum, minimum, mean, deviation, median);
    }
    // A one-pixel rectangle is read directly; larger ones run their lines in
    // parallel (each line summed in double, the lines added in order, so the
    // thread count never shows). The median costs a copy and a sort and is
    // computed only when asked for.
    void Calc(CRect rect, double* maximum, double* minimum, double* mean, double* deviation, double* median) const {
        Calc(*this, rect, maximum, minimum, mean, deviation, median);
    }
    // The darker half of the rectangle: the first n / 2 of its n sorted
    // values (the deviation over n / 2 values, the median their element
    // (n / 2) / 2); a one-pixel rectangle as Calc.
    void CalcSky(CRect rect, double* maximum, double* minimum, double* mean, double* deviation, double* median) const {
        CalcSky(*this, rect, maximum, minimum, mean, deviation, median);
    }
    // The trimmed slice of the rectangle's values.
    void CalcSky(CRect rect, double upper, double lower, double* maximum, double* minimum, double* mean,
                 double* deviation, double* median) const {
        CalcSky(*this, rect, upper, lower, maximum, minimum, mean, deviation, median);
    }
    // The trimmed slice of the disc's values.
    void CalcSky(int x, int y, int radius, double upper, double lower, double* maximum, double* minimum, double* mean,
                 double* deviation, double* median) const {
        CalcSky(*this, x, y, radius, upper, lower, maximum, minimum, mean, deviation, median);
    }
    // The trimmed slice of the disc as CalcSky (its median always computed),
    // and the equivalent diameter 2 sqrt(k / pi) of the k disc values
    // strictly above (slice median + disc peak) / 2. `spare` is only
    // cleared.
    void CalcStar(int x, int y, int radius, double upper, double lower, double* maximum, double* minimum, double* mean,
                  double* deviation, double* median, double* spare, double* diameter) const {
        CalcStar(*this, x, y, radius, upper, lower, maximum, minimum, mean, deviation, median, spare, diameter);
    }
    // The mean star width (as FWHM) of the star the climb from the brightest
    // pixel of plane 0 in (x - 10, y - 10, x + 10, y + 10) ends on; 0 when
    // there is none or it cannot be measured.
    void CalcFWHM(int x, int y, double* fwhm) { CalcFWHM(*this, x, y, fwhm); }

    static void Calc(const CZylImage& image, CPoint point, int size, double* maximum, double* minimum, double* mean,
                     double* deviation, double* median);
    static void Calc(const CZylImage& image, CRect rect, double* maximum, double* minimum, double* mean,
                     double* deviation, double* median);
    static void CalcSky(const CZylImage& image, CRect rect, double* maximum, double* minimum, double* mean,
                        double* deviation, double* median);
    static void CalcSky(const CZylImage& image, CRect rect, double upper, double lower, double* maximum,
                        double* minimum, double* mean, double* deviation, double* median);
    static void CalcSky(const CZylImage& image, int x, int y, int radius, double upper, double lower, double* maximum,
                        double* minimum, double* mean, double* deviation, double* median);
    static void CalcStar(const CZylImage& image, int x, int y, int radius, double upper, double lower, double* maximum,
                         double* minimum, double* mean, double* deviation, double* median, double* spare,
                         double* diameter);
    static void CalcFWHM(CZylImage& image, int x, int y, double* fwhm);
};
