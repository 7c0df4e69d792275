// Automatic display levels and white balance, and the level statistics
// (medians, histogram modes, counts and deviations between two levels) that
// they and many other operations use.
//
// A CImgAutoLevel measures its own pixels and changes only its own level
// settings; it writes no pixel and records no history (callers record the
// step). Rectangles are the context's partial rectangle or the given one,
// each edge clamped into the image (null: the whole image), right and bottom
// exclusive. Statistics accumulate in double; deviations are population
// deviations; a median is element n / 2 of the sorted values (the upper
// middle one, no averaging), and a median over no values at all is 0.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>

class QORIMG_EXPORT CImgAutoLevel : public CZylImage {
public:
    // Registered as "AutoLevelMethod".
    enum Method : std::int32_t { NORMAL = 0, MEAN = 1, MEDIAN = 2, HISTOGRAM = 3, ALL = 4 };
    // Registered as "AutoLevelColor": what the histogram method adjusts.
    enum LevelColor : std::int32_t { LEVEL_COLOR = 0, LEVEL = 1, COLOR = 2, NON = 3 };

    CImgAutoLevel() = default;
    CImgAutoLevel(const CImgAutoLevel& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgAutoLevel() override = default;
    CImgAutoLevel& operator=(const CImgAutoLevel& other) = default;

    // --- Automatic levels ---
    // plane_mode non-zero (always for a grey image): each plane from its own
    // values; 0 on a colour image: one pair from the brightness, set on all
    // planes with planes 1 and 2 moving in proportion.

    // Percentiles of a 5000-bin histogram (every bin counted one higher);
    // a fraction outside (0, 1) is a fraction of the range itself.
    void DoByNormal(double low, double high, int plane_mode, lumivex::ImageProcExecuteContext* context);
    // Mean minus low and plus high standard deviations.
    void DoByMean(double low, double high, int plane_mode, lumivex::ImageProcExecuteContext* context);
    // Sampled median minus low and plus high deviations about it.
    void DoByMedian(double low, double high, int plane_mode, lumivex::ImageProcExecuteContext* context);
    // The histogram mode and the spread below it. A zero count below or
    // above plane 0's mode leaves the colour factors at 1.
    void DoByHistogram(double a, double b, int plane_mode, LevelColor what, lumivex::ImageProcExecuteContext* context);

    // The parameter pair that reproduces plane 0's current levels: MEAN and
    // MEDIAN by their own inverse, every other method by the normal one.
    void Get(double& low, double& high, Method method, lumivex::ImageProcExecuteContext* context);
    void GetByNormal(double& low, double& high, lumivex::ImageProcExecuteContext* context);
    // A zero deviation gives the default pair (1, 3).
    void GetByMean(double& low, double& high, lumivex::ImageProcExecuteContext* context);
    void GetByMedian(double& low, double& high, lumivex::ImageProcExecuteContext* context);

    // Colour images only: planes 1 and 2 get plane 0's window scaled by the
    // ratio of their mode (mean) to plane 0's; nothing when that is 0.
    void DoAutoWhiteBalanceByMode();
    void DoAutoWhiteBalanceByAvr();

    // --- Level statistics ---

    // The median of the plane (grey: plane 0; luma non-zero: the raw luma
    // 0.299 R + 0.587 G + 0.114 B), with sampling over block means of
    // k x k pixels, k = trunc(sqrt(n / 50000) + 0.5) with the integer
    // quotient, when the rectangle holds more than 50000 pixels.
    void GetMedian(float& result, int sampling, int luma, int plane, CRect* rect);
    // The medians of the four sites (0, 0), (0, 1), (1, 0), (1, 1) of the
    // 2 x 2 mosaic cell over plane 0.
    void GetMedianBayer(float& r0, float& r1, float& r2, float& r3, int sampling);
    // The medians of the eight sites of the 4 x 4 honeycomb cell over plane
    // 0 (a margin of 48 columns and 30 lines for the S2 Pro).
    void GetMedianHoneyComb(double results[8], int sampling);
    // The histogram mode (the lower edge of the fullest bin, never the first
    // or last one) of the plane or, with brightness set, of the display
    // brightness; optionally the low point 6 deviations below it and the
    // high point where eleven thin bins in a row begin.
    void GetMode(float& mode, float* low, float* high, int brightness, int plane, CRect* rect);
    // The number of stored values v with a <= v <= b.
    void GetLevelRangeNum(float a, float b, int& count, int plane, CRect* rect);
    // The deviation of those values about their mean (0 for none).
    void GetLevelRangeStd(float a, float b, double& deviation, int plane, CRect* rect);
    // The deviation of those values (raw luma with luma set) measured from
    // b (0 for none).
    void GetLevelDoubleRangeStd(float a, float b, double& deviation, int luma, int plane, CRect* rect);
};

// Colour-filter codes of the Bayer development to the shared codes: the
// first six are the same arrangements; every code passes unchanged.
QORIMG_EXPORT int ConvertCFAPattern(int code);
