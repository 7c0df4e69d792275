// The LRGB and Lab composites: the lightness of a luminance image with the
// colour of a second image, through the program's Lab (CColor), each side
// brought into register by its own shift and rotation (degrees) and the
// colour side by a scale, with the geometry of the colour composites
// (qorimg/ImgRgbCmpst.h). The object is the destination: a three-plane
// 32-bit float image whose planes all take the luminance image's plane-0
// level, in which the result (0..1 colour values) is expressed.
//
// A call with a null image, one without pixels or of another pixel type, an
// ab image of fewer than two planes, or a destination that is not three
// float planes writes and records nothing. Only the context's partial
// rectangle is written.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgLrgbCmpst : public CZylImage {
public:
    CImgLrgbCmpst() = default;
    CImgLrgbCmpst(const CImgLrgbCmpst& src) : CZylImage(src) {}
    CImgLrgbCmpst& operator=(const CImgLrgbCmpst&) = delete;
    ~CImgLrgbCmpst() override = default;

    // L* from the luminance image, a* and b* from the RGB image (bilinear
    // samples on the display scale, clamped to 0..5000). With `preview` an
    // alignment view instead: mode 1 |L - C|, 2 255 - |L - C|, else their
    // mean, per channel. Records "lrgb_composite_preview".
    void DoLrgb(CZylImage* l_image, double l_shift_x, double l_shift_y, double l_rotate, CZylImage* rgb_image,
                double rgb_shift_x, double rgb_shift_y, double rgb_rotate, int use_center, double scale,
                lumivex::ImageProcExecuteContext* context, int preview, unsigned preview_mode, int show_progress);
    // L* in plane 0 of the L image, a* and b* in planes 0 and 1 of the ab
    // image (raw values). level_cut only travels in the history. Records
    // "lab_composit"; whole-plane images go to the LRGB kernel.
    void DoLab(CZylImage* l_image, double l_shift_x, double l_shift_y, double l_rotate, CZylImage* ab_image,
               double ab_shift_x, double ab_shift_y, double ab_rotate, int use_center, double scale,
               CInterp::Method interpolation, int level_cut, lumivex::ImageProcExecuteContext* context,
               int show_progress);
};
