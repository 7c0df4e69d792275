/*
 * Smooths the dark parts of an image towards the mean of the eight neighbours and reports how far
 * such a cut reaches.
 */
#include "StandInRows.h"
#include "qorbtc/FilterSpecialStandIn.h"
#include "qorbtc/RawDevStandIns.h"

#include <algorithm>
#include <cmath>

namespace sti = lumivex::standin;

int CImgFilterMisc::NoiseCutWithBrightness(CZylImage* dst, double threshold, double radius, double strength,
                                           int lapRadius, CZylImage* src, lumivex::ImageProcExecuteContext* context,
                                           int) {
    // The call is recorded before the checks, so refused calls appear in the list too; a null
    // source gets an empty rectangle.
    const CRect r = src ? sti::StandInRect(*src, context) : CRect{};
    sti::RecordFilterCall({"NoiseCutWithBrightness", dst, src, r, {threshold, radius, strength, double(lapRadius)}});
    if (!sti::StandInShapesFit(dst, src) || dst == src) return 0;
    sti::Neighbourhood3x3(*dst, *src, r, [&](int p, float m, float mean) {
        const int q = std::min(p, src->GetPlanes() - 1);
        // Full strength up to the threshold, fading to none 64 display steps
        // above it: the cut smooths the sky and leaves bright detail alone.
        const double b = src->To256(double(m), q);
        // With threshold 40 and strength 0.6 the weight is 0.6 up to level 40, 0.3 at level 72 and
        // 0 from level 104 on.
        const double w = std::clamp(1.0 - (b - threshold) / 64.0, 0.0, 1.0) * strength;
        return float(m + w * (double(mean) - double(m)));
    });
    return 1;
}

int CImgFilterMisc::GetNoiseCutWithBrightness_nR(double radius, int lapRadius, int* blurR, int* lapR) {
    // The finite check comes before the cast, as converting NaN or infinity to int is undefined. A
    // radius of 2.7 with a Laplacian radius of 3 gives 2 and 3, and 5 is returned.
    const int b = std::max(1, int(std::isfinite(radius) ? std::max(0.0, radius) : 0.0));
    const int l = std::max(0, lapRadius);
    if (blurR) *blurR = b;
    if (lapR) *lapR = l;
    return b + l;
}
