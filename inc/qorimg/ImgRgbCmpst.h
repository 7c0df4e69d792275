// The colour composites: one colour image from three single-channel images,
// each brought into register by its own shift, rotation (degrees) and, in
// the scaled forms, scale. CImgRgbCmpst takes red, green and blue;
// CImgCmyComposit takes cyan, magenta and yellow and converts them to RGB.
// The object is the destination: a three-plane 32-bit float image whose
// size is the output size.
//
// Rules every member shares:
// - Destination (x, y) reads a channel's source at: u = x - sx - cx,
//   v = cy - (y - sy); turned: (cx + s(cos u - sin v), cy - s(sin u + cos v));
//   scaled only: (cx + s u, cy + s(y - sy - cy)); else (x - sx, y - sy). The
//   centre is each source's standard centre when use_center is set, else its
//   middle. Points outside a source give 0.
// - A colour source gives plane 0, 1, 2 for red, green, blue and 2, 0, 1
//   for cyan, magenta, yellow; a monochrome source its plane 0.
// - A call with a null source, a source or destination without pixels, or a
//   destination that is not three float planes writes and records nothing.
// - Whole-plane images go to the composite kernels (all three channels,
//   no progress); every other store, a working image that cannot be made,
//   or a kernel that fails takes the row path. Only the context's partial
//   rectangle is written.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <string>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgRgbCmpst : public CZylImage {
public:
    CImgRgbCmpst() = default;
    CImgRgbCmpst(const CImgRgbCmpst& src) : CZylImage(src) {}
    CImgRgbCmpst& operator=(const CImgRgbCmpst&) = delete;
    ~CImgRgbCmpst() override = default;

    // channel_flags: null, or three ints; on the row path only the channels
    // whose flag is set are computed unless all are set. caption empty: the
    // default caption. Records "rgb_composite".
    void Do(CZylImage* r_image, double r_shift_x, double r_shift_y, double r_rotate, CZylImage* g_image,
            double g_shift_x, double g_shift_y, double g_rotate, CZylImage* b_image, double b_shift_x, double b_shift_y,
            double b_rotate, int use_center, CInterp::Method interpolation, lumivex::ImageProcExecuteContext* context,
            int* channel_flags, int show_progress, std::string caption);
    // The scaled form: the row path samples bilinearly whatever the method.
    void Do(CZylImage* r_image, double r_shift_x, double r_shift_y, double r_rotate, double r_scale, CZylImage* g_image,
            double g_shift_x, double g_shift_y, double g_rotate, double g_scale, CZylImage* b_image, double b_shift_x,
            double b_shift_y, double b_rotate, double b_scale, int use_center, CInterp::Method interpolation,
            lumivex::ImageProcExecuteContext* context, int* channel_flags, int show_progress, std::string caption);
};

class QORIMG_EXPORT CImgCmyComposit : public CZylImage {
public:
    CImgCmyComposit() = default;
    CImgCmyComposit(const CImgCmyComposit& src) : CZylImage(src) {}
    CImgCmyComposit& operator=(const CImgCmyComposit&) = delete;
    ~CImgCmyComposit() override = default;

    // Red = M + Y - C, green = C + Y - M, blue = C + M - Y, unclamped.
    // Records "cmy_composite".
    void Do(CZylImage* c_image, double c_shift_x, double c_shift_y, double c_rotate, double c_scale, CZylImage* m_image,
            double m_shift_x, double m_shift_y, double m_rotate, double m_scale, CZylImage* y_image, double y_shift_x,
            double y_shift_y, double y_rotate, double y_scale, int use_center, CInterp::Method interpolation,
            lumivex::ImageProcExecuteContext* context, int unused, int show_progress);
    // Row path only; records nothing.
    void Do(CZylImage* c_image, double c_shift_x, double c_shift_y, double c_rotate, CZylImage* m_image,
            double m_shift_x, double m_shift_y, double m_rotate, CZylImage* y_image, double y_shift_x, double y_shift_y,
            double y_rotate, int use_center, CInterp::Method interpolation, lumivex::ImageProcExecuteContext* context,
            int unused, int show_progress);
};
