// Maximum-entropy deconvolution of a Gaussian blur, and the Gaussian
// point-spread function both deconvolutions use.
//
// CImgMem restores itself in place (or the execution context's partial
// rectangle, clipped to the image) plane by plane with the maximum-entropy
// core; nothing is written back unless every plane succeeded. It records
// "deconvolution_mem" ("radius", "noise", "iteration").
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgMem : public CZylImage {
public:
    CImgMem() = default;
    CImgMem(const CImgMem& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgMem() override = default;
    CImgMem& operator=(const CImgMem& other) = default;

    // The most iterations the restoration dialog takes (its four-digit
    // field); the operation catalogue refuses more from a script or a
    // replayed history, whose run could not be stopped.
    static constexpr int kLargestIteration = 9999;

    // 1 when restored and committed. 0 with the image and history unchanged:
    // refused at once (no pixel memory, a radius or noise not above 0 or not
    // finite, an empty rectangle, a plane whose data sum is not above 0) or
    // memory for the arrays not had (silent); after message 6149 (cancel,
    // information icon) or 6148 (the core's failures) through
    // lumivex::UiNotifier. iteration <= 0 runs until the change tests stop.
    [[nodiscard]] int Do(double radius, double noise, int iteration, lumivex::ImageProcExecuteContext* context,
                         int progress);

    // A width x height Gaussian of standard deviation sigma centred on
    // (0.5 width, 0.5 height), summing to 1; array new (delete[] it), null
    // when the memory cannot be had. Sizes of 0 or less fill nothing.
    static float* MakeGauss(double sigma, int width, int height);

    // The status of a plane, read digit by digit from the lowest: 8 cancels,
    // 1 to 4 and 7 mean a failure of memory, 0, 5, 6 and 9 pass. Returns 0
    // success, 1 memory, 2 cancelled.
    static int DecodeStatus(int status);
};
