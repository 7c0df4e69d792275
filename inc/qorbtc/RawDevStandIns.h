// Stand-ins for the operations that the single-frame development calls and
// that other libraries have not built yet: the hot/cool pixel removal and
// pixel mapping and the honeycomb development (the automatic levels are
// qordcm's CPrcAutoLevel). Each keeps the interface its caller expects (destination first,
// source second, results 1 success and 0 failure) and is replaced by its
// library's own.
//
// Rectangles are the context's partial rectangle (null context: the whole
// image); outside it the destination takes the source's pixels.
#pragma once

#include "qorbtc/Export.h"

#include "platform/WinTypes.h"
#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ZylImage.h"

#include <string>
#include <vector>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORBTC_EXPORT CImgFilterMisc {
public:
    // Pixels whose map value is not 0 become the mean of the nearest
    // non-defective pixels of the same colour site (step 2 with a pattern of
    // 1 to 4 or 11 to 14 and `sitewise`, else 1).
    [[nodiscard]] static int PixelMapping(CZylImage* dst, CZylImage* map, int cfa, CZylImage* src,
                                          lumivex::ImageProcExecuteContext* context, int sitewise);
    [[nodiscard]] static int PixelMapping(CZylImage* dst, CZylImage* map, CZylImage* src,
                                          lumivex::ImageProcExecuteContext* context, int sitewise);
    // A pixel further above (hot) or below (cool) the mean of its eight
    // same-site neighbours than threshold x the plane's level range becomes
    // that mean.
    [[nodiscard]] static int CFANoiseCut(CZylImage* dst, int cfa, int cool, double coolThreshold, int hot,
                                         double hotThreshold, CZylImage* src, lumivex::ImageProcExecuteContext* context,
                                         int progress);
    [[nodiscard]] static int NoiseCut(CZylImage* dst, double radius, int cool, double coolThreshold, int hot,
                                      double hotThreshold, CZylImage* src, lumivex::ImageProcExecuteContext* context,
                                      int progress);
    // The brightness-dependent noise cut of the easy adjustments: pixels
    // darker than the threshold (0..255 display scale) move towards the mean
    // of their 3 x 3 neighbours by the strength, fading out above it.
    // Recorded with the other stand-ins (qorbtc/FilterSpecialStandIn.h).
    [[nodiscard]] static int NoiseCutWithBrightness(CZylImage* dst, double threshold, double radius, double strength,
                                                    int lapRadius, CZylImage* src,
                                                    lumivex::ImageProcExecuteContext* context, int progress);
    // The pixel radius the noise cut reads: trunc(radius) + the Laplacian
    // radius, at least 1. The outputs may be null.
    static int GetNoiseCutWithBrightness_nR(double radius, int lapRadius, int* blurR, int* lapR);
};

// The honeycomb development is not available yet: every call fails, so a
// honeycomb frame ends its development with the development's error line.
class QORBTC_EXPORT CImgHoneyCombToRgb {
public:
    [[nodiscard]] static int GetSubMinCount(CZylImage* src, int method, int cfa, int asShot, double ratio,
                                            float cfaMin[8], std::vector<std::string>* log);
    [[nodiscard]] static int GetWBGainAuto(CZylImage* src, int cfa, const float* cfaMin, double gains[8]);
    [[nodiscard]] static int Do(CZylImage* dst, CZylImage* src);
};
