// Star widths: from a point near a star, the climb to its peak, the
// background level (base) from the profile beyond the star on four sides
// (the border pixel where the profile falls all the way to the border, as
// on a noiseless flat sky), and the distances from the peak to half
// maximum to the left, right, up and down, along the image axes and along
// the diagonals. A measurement set collects the Gaussian widths (sigma) of
// the stars added and gives their mean or median, as sigma or as full width
// at half maximum.
//
// A pixel value is the mean over the image's planes; samples off the axes
// are bilinear and never read outside the image.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <vector>

class QORIMG_EXPORT PSF {
public:
    static constexpr double kToSigma = 0.4246609;
    static constexpr double kToFwhm = 2.35482004;

    // Reads Max (section "Psf", value "Max", default 64; a value not above
    // 0 takes the default): the largest accepted FWHM and, truncated, the
    // most steps one half-width walk may take.
    explicit PSF(CZylImage* image);
    PSF(const PSF&) = default;
    PSF& operator=(const PSF&) = default;
    virtual ~PSF() = default;

    // Measures the star near the point and stores its sigma: 1, else 0.
    int Add(CPoint point);
    int GetCount() const noexcept { return int(widths_.size()); }
    const std::vector<double>& GetWidths() const noexcept { return widths_; }
    double GetMax() const noexcept { return max_; }

    // 1 with the value written when it lies above 1e-6 and below Max, else
    // 0 and nothing written. The median is the upper middle value; it sorts
    // the stored widths.
    int GetMeanPSF(double* sigma) const;
    int GetMedianPSF(double* sigma);
    // The same as FWHM; the output is always written (0 when invalid).
    int GetMeanFWHM(double* fwhm) const;
    int GetMedianFWHM(double* fwhm);

    // Climbs from the point to the peak and gives the left, right, upper and
    // lower half widths of the orientation (axes or diagonals) with the
    // larger elongation, the diagonals on equal ratios, and the peak when
    // asked. 1, or 0 with the outputs untouched.
    int GetFWHMXY(CPoint point, double* left, double* right, double* upper, double* lower, CPoint* peak) const;

    static double FwhmToPsf(double fwhm) noexcept { return fwhm * kToSigma; }
    static double PsfToFwhm(double sigma) noexcept { return sigma * kToFwhm; }

    // The value at a point, sampled about a centre turned by an angle in
    // degrees when the angle is not 0 and the centre not (-1, -1); 0 outside.
    double GetPixelValue(CPoint point, CPoint centre, double angle) const;
    CPoint ClimbToPeak(CPoint point) const;
    int GetBase(CPoint peak, double* base) const;
    int GetFWHMXY(CPoint peak, double base, double* left, double* right, double* upper, double* lower,
                  double angle) const;
    int GetFWHM(CPoint peak, double base, double* fwhm) const;

private:
    double Value(int x, int y) const { return GetPixelValue(CPoint{x, y}, CPoint{-1, -1}, 0.0); }
    double Value(int x, int y, CPoint centre, double angle) const { return GetPixelValue(CPoint{x, y}, centre, angle); }

    CZylImage* image_;
    std::vector<double> widths_;
    double max_ = 64.0;
};
