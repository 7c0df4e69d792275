// Richardson-Lucy deconvolution of a Gaussian blur under a CCD noise model.
//
// CImgLucy restores itself in place (or the execution context's partial
// rectangle, clipped to the image) plane by plane with the accelerated
// Richardson-Lucy core. Pixels are taken as 32-bit floats and written back
// as the core leaves them. It records "deconvolution_lucy" ("radius",
// "adu", "noise", "iteration").
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgLucy : public CZylImage {
public:
    CImgLucy() = default;
    CImgLucy(const CImgLucy& other) : CZylImage(other, ProgressPtr{}) {}
    explicit CImgLucy(const CZylImage& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgLucy() override = default;
    CImgLucy& operator=(const CImgLucy& other) = default;

    // The most iterations the restoration dialog takes (its four-digit
    // field); the operation catalogue refuses more from a script or a
    // replayed history, whose run could not be stopped.
    static constexpr int kLargestIteration = 9999;

    // 1 when every plane was restored and the node committed. 0 with the
    // image and its history unchanged: refused at once (no pixel memory, a
    // radius or adu not above 0, an iteration count below 1, an argument
    // not finite, an empty rectangle) or when memory cannot be had (silent);
    // after the out-of-memory message (6148) or the cancel message (6149,
    // information icon) through lumivex::UiNotifier. With showProgress not 0
    // the image reports progress and ESC cancels.
    [[nodiscard]] int Do(double radius, double adu, double noise, int iteration,
                         lumivex::ImageProcExecuteContext* context, int showProgress);
};
