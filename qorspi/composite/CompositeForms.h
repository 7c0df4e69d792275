// The two forms of the RGB composite as the executor calls them, so that a
// test can stand in for the class and see which form a call takes.
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcOperationRecord.h"
#include "qorimg/ImgInterpolation.h"

#include "qorcim/ImageParameters.h"

#include <array>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::spi {

// Shift x, shift y, rotation and scale of one channel.
struct ChannelPlacement {
    double shift_x = 0.0, shift_y = 0.0, rotate = 0.0, scale = 1.0;
};

struct RgbCompositeForms {
    // CImgRgbCmpst::Do without scales.
    void (*unscaled)(CZylImage& dst, const std::array<CZylImage*, 3>& sources,
                     const std::array<ChannelPlacement, 3>& channels, int use_center, CInterp::Method interpolation,
                     ImageProcExecuteContext* context);
    // CImgRgbCmpst::Do with scales.
    void (*scaled)(CZylImage& dst, const std::array<CZylImage*, 3>& sources,
                   const std::array<ChannelPlacement, 3>& channels, int use_center, CInterp::Method interpolation,
                   ImageProcExecuteContext* context);
};

// The class's own forms.
QORSPI_EXPORT const RgbCompositeForms& rgb_composite_class_forms();

// The RGB composite through the given forms (the executor passes the
// class's).
QORSPI_EXPORT ImageProcExecResult run_rgb_composite(CZylImage* dst, CZylImage* r, CZylImage* g, CZylImage* b,
                                                    const ImageParameters& params, ImageProcExecuteContext* ctx,
                                                    const RgbCompositeForms& forms);

}  // namespace lumivex::spi
