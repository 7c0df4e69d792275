// Digital development and the star filters: star sharpening and star
// enhancement.
//
// The object is the destination of every operation and must have the
// source's size and planes (at most three); a source that does not fit is
// refused (nothing written, nothing recorded). Per-plane arrays have three
// elements, element p for plane p; a one-plane image uses element 0.
//
// Digital development works on each plane's display scale, 0 at LevelMin and
// 255 at LevelMin + LevelRange of the destination: a pixel X is divided by
// its blur B plus the offset A and multiplied by M, X / (B + A) M, with a
// gamma curve before (DigitalDvlp2) or after (DigitalDvlpGmAftrDdp) the
// division or none and a blend with the source (DigitalDvlpOnly). The caller
// sets the destination's levels, then DigitalDvlp1 prepares the blur of
// every plane in the destination's convolution objects and the constants,
// then one pass runs with the same, unchanged source. Guards of the
// formulas: a plane of display range 0 is copied from the source by the
// passes; a gamma that is not a positive finite number counts as 1; a gamma
// range of 0 leaves that plane's curve out; on an image of fewer than three
// planes every channel choice reads plane 0's blur.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgFilterSpecial : public CZylImage {
public:
    using CZylImage::CZylImage;
    CImgFilterSpecial() = default;
    CImgFilterSpecial(const CImgFilterSpecial& other) : CZylImage(other, ProgressPtr{}) {}
    CImgFilterSpecial& operator=(const CImgFilterSpecial& other) = default;
    ~CImgFilterSpecial() override = default;

    // --- Digital development: preparation ---

    // The gamma curve in single precision: v where v - base <= 0, else
    // base + range ((v - base) / range)^power.
    static float DigitalDvlpGamma(float v, float power, float base, float range);
    // Brightness range of the curve from plane 0 of the source (CalcMinMax):
    // level type 0 (0, max), 1 (min, max), 2 (min, display maximum), 3 (the
    // destination's LevelMin, max); on three planes planes 1 and 2 carry
    // plane 0's values over through the destination's display levels. range
    // = max - min for all three elements.
    void DigitalDvlpGetMinMax(int levelType, CZylImage* source, float min[3], float max[3], float range[3]);
    // The display levels the developed image is to carry, mapped through
    // each plane's curve (nothing when every gamma is 1).
    void DigitalDvlpGetLevel(const double gamma[3], int levelType, CZylImage* source, double* levelMin,
                             double* levelMax);
    // max(1, 2 trunc(edge)).
    static int GetDigitalDvlp_Mean_nR(double edge);
    // The median of plane 0 of the source that DigitalDvlp1 puts into M
    // (block sampling on, the whole image).
    static float DigitalDvlpMedian(CZylImage* source);
    // Step one of DigitalDvlp1 alone: the destination's convolution object
    // of every plane holds the blur of that source plane (kind 0 Gaussian of
    // sigma edge[p], 1 the mean disc of radius edge[p]). 0 and nothing
    // touched for another kind or a source that does not fit.
    int DigitalDvlpPrepareBlur(int blurKind, const double edge[3], double meanWeight, CZylImage* source);
    // Blur kind 0 Gaussian of sigma edge[p], 1 the mean disc; any other kind
    // changes nothing. A is the highlight on plane 0's display scale, every
    // mul the median's display value plus A (both curved first unless
    // gammaAfter).
    void DigitalDvlp1(double highlight, int blurKind, const double edge[3], double meanWeight, const double gamma[3],
                      int levelType, CZylImage* source, float min[3], float range[3], float& A, float mul[3],
                      int gammaAfter);

    // --- Digital development: passes ---

    // channel[p] 0..2 takes that plane's blur, above 2 the mean of the three
    // planes' display values (a negative value counts as 0).
    void DigitalDvlp2(int develop, const double gamma[3], CZylImage* source, const int channel[3], const float min[3],
                      const float range[3], const float& A, const float mul[3], const CRect* rect, int showProgress);
    void DigitalDvlpGmAftrDdp(int develop, const double gamma[3], CZylImage* source, const int channel[3],
                              const float min[3], const float range[3], const float& A, const float mul[3],
                              const CRect* rect, int showProgress);
    // Over the context's partial rectangle; the compiled pipeline when both
    // images keep each plane in one block and channel[p] = p (its border
    // mirrors rows and columns, the loop's that of the convolution objects).
    void DigitalDvlpOnly(int develop, CZylImage* source, double strength, const int channel[3], const float min[3],
                         const float range[3], float A, const float mul[3], lumivex::ImageProcExecuteContext* context,
                         int showProgress);

    // --- Star sharpening ---

    // The number of offsets of the disc of the radius (the window count).
    static int GetStarSharpFilterNum(double radius);
    // The value at the fractional rank of the disc window sorted ascending
    // (the rank clamped into [0, n - 1]) replaces the pixel unless it lies
    // within the relative threshold of the window's maximum; with
    // leaveCenter a pixel equal to that maximum stays.
    void StarSharpFilter(const double radius[3], const double rank[3], const double threshold[3], int leaveCenter,
                         CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress);

    // --- Star enhancement ---

    // The source plus weight times the smoothed, thresholded high-pass of
    // the lightly smoothed source (showMask: the source's display minimum
    // instead of the source); records "star_enhance". Images held in small
    // blocks run the same pipelines on contiguous copies of each plane.
    void StarEnhanceFilter2(const double radius[3], const double weight[3], const double threshold[3], int showMask,
                            CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress);
    // GetGaussian_nR(radius) + 4: the margin a partial rectangle needs.
    static int StarEnhanceFilter2_nR(double radius);
    // The older form over a rectangle (none: the whole image), one value of
    // each for every plane, computed on line rings and recording nothing:
    // the Gaussian (sigma radius, cut to 5 x 5 without renormalising) of the
    // source limited to its display levels, made absolute; its 3 x 3
    // high-pass made absolute and cut to 0 below threshold x 256 / 255 x
    // the display range; that smoothed by the 3 x 3 Gaussian of sigma 1,
    // times weight, added to the source (showMask: to its display minimum).
    // Lines beyond the image mirror without the edge, columns repeat it.
    void StarEnhanceFilter(double radius, double weight, double threshold, int showMask, CZylImage* source,
                           const CRect* rect, int showProgress);

    // --- Starry mask ---

    // The display minimum plus multiplier times the Gaussian (sigma radius)
    // of the 3 x 3 high-pass, cut below the threshold (a fraction of the
    // display range), of the sigma-1 blur of the source limited to its
    // display levels; blend averages it with the source. Records
    // "starry_mask". The compiled pipelines where both images keep each
    // plane in one block, else per-thread line rings.
    void StaryMask(double radius, double multiplier, double threshold, int blend, CZylImage* source,
                   lumivex::ImageProcExecuteContext* context, int showProgress);

    // --- Nebula smoother ---

    // A pixel whose 3 x 3 high-pass reaches the threshold is a star pixel;
    // star pixels and pixels within the mask disc of one keep their value,
    // every other pixel becomes the Gaussian mean (sigma radius) of the
    // non-star pixels around it. showMask shows kept pixels at the display
    // maximum and smoothed ones at the minimum. Serial.
    void NebularSmootherFilter(const double radius[3], const double threshold[3], const double maskSize[3],
                               int showMask, CZylImage* source, const CRect* rect, int showProgress);
};
