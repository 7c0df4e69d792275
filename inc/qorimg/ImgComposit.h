// The two-image composite: a second image B, moved into register by a shift,
// a rotation (degrees, about B's standard centre or its middle) and in DoMag
// a scale, combined with a first image A pixel by pixel by one of twelve
// methods. The object is the destination; it must already have A's width,
// height and planes, and every image holds 32-bit float pixels.
//
// Rules every member shares:
// - A call that cannot be carried out (a null image, one without pixels or
//   of another pixel type, a destination of another shape than A) writes
//   nothing and records nothing.
// - A destination that is also A or B reads from a copy of that image, so an
//   in-place call gives what separate images give.
// - Destination pixel (x, y) reads B at u = x - shift_x, v = y - shift_y,
//   turned about the centre (cx, cy) by theta = rotate x pi / 180:
//   bx = cx + cos(u - cx) - sin(cy - v), by = cy - (sin(u - cx) + cos(cy - v)).
//   Points outside B read the outside value: 255 for MUL and DIV, else 0.
// - With the level scale each value is taken to its image's 0..255 display
//   scale of its plane, combined there and mapped back through A's level.
//   Screen, unscreen and values outside 0..11 always use the level scale.
// - Whole-plane images (one block per plane) go to the generated composite
//   kernels; every other store, and any kernel that fails, takes the row
//   path. The whole-plane path reports no progress. Only the rectangle of
//   the execution context is written (the kernel path widens it to at least
//   64 x 32 pixels).
// - Do and DoMag record one "stack" history step; Do65 and Abr record none.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <cstdint>
#include <string>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgComposit : public CZylImage {
public:
    // Registered as "StackingMethod"; screen and unscreen carry the names
    // "SCREEN" and "UNSCREEN" so that such a step can be saved and replayed.
    enum Method : std::int32_t {
        MEAN = 0,
        ADD = 1,
        WEIGHTED_MEAN = 2,
        SUB = 3,
        MUL = 4,
        DIV = 5,
        ABS_DIFF = 6,
        BRIGHTER = 7,
        DARKER = 8,
        SCREEN = 9,
        UNSCREEN = 10,
        NBR = 11,
    };

    CImgComposit() = default;
    // The image part is copied; no progress sink is attached.
    CImgComposit(const CImgComposit& src) : CZylImage(src) {}
    CImgComposit& operator=(const CImgComposit&) = delete;
    ~CImgComposit() override = default;

    // The recorded composite. use_center set: turn about B's standard centre,
    // clear: about (width / 2, height / 2). caption_id -1: the default
    // caption.
    void Do(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate, int use_center,
            Method method, CInterp::Method interpolation, double weight, int use_level, int round_zero,
            double nbr_level, int nbr_pixel, lumivex::ImageProcExecuteContext* context, int show_progress,
            int caption_id);
    // weight 0.5, round_zero 0, nbr_level 0.95, nbr_pixel 0, no context, no
    // progress.
    void Do(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate, int use_center,
            Method method, CInterp::Method interpolation, int use_level);
    // The recorded composite with a scale (B pixels per destination pixel),
    // bilinear, computed in double precision; NBR copies A.
    void DoMag(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate, int use_center,
               double scale, Method method, CInterp::Method interpolation, double weight, int use_level, int round_zero,
               double nbr_level, int nbr_pixel, lumivex::ImageProcExecuteContext* context, int show_progress,
               int caption_id);
    // The unrecorded composite with the class's own row samplers (nearest
    // for whole-pixel shifts, bilinear otherwise, always about B's standard
    // centre); NBR goes to Abr.
    void Do65(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate, Method method,
              double weight, int use_level, int round_zero, double nbr_level, int nbr_pixel,
              lumivex::ImageProcExecuteContext* context, int show_progress, int caption_id);
    void Do65(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate, Method method,
              int use_level);
    // The non-blooming composite of Do65 (bilinear samples through the
    // processing image's own mapping, about B's standard centre).
    void Abr(CZylImage* image_a, CZylImage* image_b, double shift_x, double shift_y, double rotate, Method method,
             double weight, int use_level, int round_zero, double nbr_level, int nbr_pixel,
             lumivex::ImageProcExecuteContext* context, int show_progress, int caption_id);

    // The display name of a method (UTF-8); "不明" for any other value.
    static std::string GetString(Method method);
    // 255 for MUL and DIV, 0 for every other method.
    static float GetOutsideValue(Method method);

private:
    // One destination row of B's samples for the columns left .. right - 1
    // (Do65's samplers). x0, x1 and y are left - shift_x, right - shift_x and
    // row - shift_y (whole pixels: floored, row shift truncated). dest_colour
    // and b_colour are -1 for three planes; min and scale are B's level
    // minimum and 255 / range per plane (plane 0's three times for a
    // monochrome B). A monochrome destination receives only p.
    static void GetBLine_int(CZylImage* b, int x0, int x1, int y, int use_level, int width, int height, float outside,
                             int dest_colour, int b_colour, float* p, float* q, float* r, float min0, float min1,
                             float min2, float scale0, float scale1, float scale2);
    static void GetBLine_float(CZylImage* b, float x0, float x1, float y, int use_level, int width, int height,
                               float outside, int dest_colour, int b_colour, float* p, float* q, float* r, float min0,
                               float min1, float min2, float scale0, float scale1, float scale2);
    static void GetBLine_rotate(CZylImage* b, float x0, float x1, float y, int use_level, int width, int height,
                                float outside, float sin_theta, float cos_theta, int dest_colour, int b_colour,
                                float* p, float* q, float* r, float min0, float min1, float min2, float scale0,
                                float scale1, float scale2);
    struct Args;
    // Whether the call can be carried out (shape and pixel checks).
    bool Accepts(const CZylImage* a, const CZylImage* b) const;
    void DoComposit(const Args& args);
    void DoCompositOrg(const Args& args);
    void DoComposit65(const Args& args);
    void DoNbrComposit(const Args& args, bool own_sampling);
    void DoMagComposit(const Args& args);
    bool RunKernelPath(const Args& args, int left, int top, int right, int bottom);
};
