// Stand-ins for the digital development and the star filters that the easy
// adjustments call, until the filter library has its own, and the record of
// the calls every stand-in of the easy adjustments makes (the noise cut by
// brightness and the self flat record there too), so that the engine's
// choice of what to compute, where and from which image can be checked.
//
// Each stand-in keeps the interface its caller expects (destination first,
// source second, results 1 success and 0 failure) and does something cheap
// and plausible to the pixels. It writes only inside the context's partial
// rectangle (null context: the whole image), each edge clamped into the
// image; outside it the destination keeps what it held, as the library's
// filters do. The destination must already have the source's size and
// planes. A filter reads at most its radius function's pixels around a
// written pixel.
#pragma once

#include "qorbtc/Export.h"

#include "platform/WinTypes.h"
#include "qorimg/ZylImage.h"

#include <string>
#include <vector>

namespace lumivex {
class ImageProcExecuteContext;

namespace standin {

// One call of a stand-in filter.
struct FilterCall {
    std::string name;                        // the member's name, "StarSharpFilter"
    const CZylImage* destination = nullptr;  // null for the preparing calls that write no image
    const CZylImage* source = nullptr;
    CRect rect{};                // the rectangle written (clamped)
    std::vector<double> values;  // the numeric arguments in call order
};

// Appends a call; safe from several threads. Only the latest few thousand
// calls are kept.
QORBTC_EXPORT void RecordFilterCall(FilterCall call);
// The calls since the last take, in call order; the record is emptied.
QORBTC_EXPORT std::vector<FilterCall> TakeFilterCalls();

// The context's partial rectangle clamped into the image (null context or
// none: the whole image); edges are not reordered.
QORBTC_EXPORT CRect StandInRect(const CZylImage& image, ImageProcExecuteContext* context);
// 1 when both images exist, have pixels and the destination has the
// source's width, height and at least its planes.
QORBTC_EXPORT bool StandInShapesFit(const CZylImage* destination, const CZylImage* source);

}  // namespace standin
}  // namespace lumivex

class QORBTC_EXPORT CImgFilterSpecial {
public:
    // Prepares the digital development from the source: per plane the
    // level minimum and range, the plane-0 sky level on the 0..255 scale
    // (mean of the plane) and unit multipliers times the gains. Writes no
    // pixel. 0 for a missing or empty source.
    [[nodiscard]] static int DigitalDvlp1(CZylImage* dst, int blurType, const double edge[3], double edgeWeight,
                                          const double gain[3], CZylImage* src, float min[3], float range[3],
                                          float* a256, float mul[3], lumivex::ImageProcExecuteContext* context,
                                          int progress);
    // The hyperbolic development u (1 + a) / (u + a) of the 0..1 value u with
    // a the sky level, blended with u by the strength, through each plane's
    // prepared minimum and range.
    [[nodiscard]] static int DigitalDvlpOnly(CZylImage* dst, int mode, CZylImage* src, double strength,
                                             const int mask[3], const float min[3], const float range[3], float a256,
                                             const float mul[3], lumivex::ImageProcExecuteContext* context,
                                             int progress);
    // Pixel radius of the mean blur of the given edge: at least 1.
    static int GetDigitalDvlp_Mean_nR(double edge);

    // m + (12 - n) / 12 (m - mean of the 3 x 3 neighbours) for pixels above
    // the threshold (0..1 of the plane's level range).
    [[nodiscard]] static int StarSharpFilter(CZylImage* dst, const double radius[3], const double strength[3],
                                             const double threshold[3], int mode, CZylImage* src,
                                             lumivex::ImageProcExecuteContext* context, int progress);
    // m + magnification x 0.25 x the excess of m over the mean of its 3 x 3
    // neighbours, for pixels above the threshold.
    [[nodiscard]] static int StarEnhanceFilter2(CZylImage* dst, const double radius[3], const double magnification[3],
                                                const double threshold[3], int mode, CZylImage* src,
                                                lumivex::ImageProcExecuteContext* context, int progress);
    // Pixel radius the star enhancement reads: trunc(radius) + 1.
    static int StarEnhanceFilter2_nR(double radius);
};
