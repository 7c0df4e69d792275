// Placeholder bodies of the alignment and the driver until their own
// sources arrive; every call reports a refusal.
#include "qorbtc/ImgRawDevComposit.h"

// The driver source defines this same member, and a program can link only one of the two
// definitions. *remaining keeps the value the caller gave it.
eRAWDEVRESULT CImgRawDevComposit::Composit(std::int64_t* remaining) {
    (void)remaining;
    return RAWDEVRESULT_ERROR;
}

// Neither *failed nor *rect is written, so a caller that started them at zero reads zero back.
eRAWDEVRESULT CImgRawDevComposit::CalcPositionAlign(eRAWDEVCOMPOSIT_POSALIGN mode, std::int32_t bRotate,
                                                    std::int32_t bBinning, std::int32_t binning,
                                                    const std::string& caption, std::int64_t* failed,
                                                    lumivex::Rect* rect) {
    (void)mode;
    (void)bRotate;
    (void)bBinning;
    (void)binning;
    (void)caption;
    (void)failed;
    (void)rect;
    return RAWDEVRESULT_ERROR;
}

// The result is 0 for all input and *out stays untouched, so a caller must not read a rectangle
// from it.
std::int32_t CImgRawDevComposit::CalcInnerRect(lumivex::Rect a, lumivex::Rect b, double x, double y, double rotate,
                                               double scale, lumivex::Rect* out) {
    (void)a;
    (void)b;
    (void)x;
    (void)y;
    (void)rotate;
    (void)scale;
    (void)out;
    return 0;
}

// Gives 0 whatever the point, rectangles or placement.
std::int32_t CImgRawDevComposit::PtInRect2(double x, double y, lumivex::Rect a, lumivex::Rect b, double shiftX,
                                           double shiftY, double rotate, double scale) {
    (void)x;
    (void)y;
    (void)a;
    (void)b;
    (void)shiftX;
    (void)shiftY;
    (void)rotate;
    (void)scale;
    return 0;
}
