// Stand-in for the self flat, until the calibration library has its own:
// the flat is made from the image itself and the image divided by it. Its
// calls are recorded with the other stand-ins' (qorbtc/FilterSpecialStandIn.h)
// and follow their rules (destination first, results 1 success and 0
// failure, only the context's rectangle written).
#pragma once

#include "qorbtc/Export.h"

#include "qorimg/ZylImage.h"

#include <memory>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORBTC_EXPORT CImgSelfFlat {
public:
    // The flat of each plane: its mean blended with the mean of each line by
    // the strength (0..1), so that a strong self flat evens out line
    // banding. The radius is recorded only. 0 for a missing or empty source
    // or when memory runs out (the flat is then released).
    [[nodiscard]] static int MakeFlatImage(double radius, double strength, CZylImage* src,
                                           std::shared_ptr<CZylImage>* flat);
    // dst = src / flat x the flat's mean of the plane; pixels over a flat
    // value of 0 keep the source's. 0 when the images do not fit.
    [[nodiscard]] static int Do(CZylImage* dst, CZylImage* src, CZylImage* flat, const float flatAvr[3],
                                lumivex::ImageProcExecuteContext* context);
};
