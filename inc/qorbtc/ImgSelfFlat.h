// Stand-in for the self-flat of the honeycomb, dark interpolation and
// self-flat operations, which another library will provide: a flat made
// from the image itself (a wide box blur) and the division by it. Called
// on the destination, as the program's operations are; 1 success, 0
// failure.
#pragma once

#include "qorbtc/Export.h"

#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORBTC_EXPORT CImgSelfFlat : public CZylImage {
public:
    // The flat: each plane blurred by a box of half-width radius x the
    // shorter side (at least 1 pixel), blended with the plane's mean by
    // 1 - strength (strength limited to 0..1).
    [[nodiscard]] static int MakeFlatImage(double radius, double strength, CZylImage* src, CZylImage* flat);
    // This image becomes src x mean / flat inside the context's rectangle
    // (null context: the whole image) and src elsewhere; flat pixels at or
    // below 0 leave the source pixel.
    [[nodiscard]] int Do(CZylImage* src, CZylImage* flat, const float means[3],
                         lumivex::ImageProcExecuteContext* context);
};
