// Wiener deconvolution of a Gaussian blur, and a radial window.
//
// CImgWiener restores itself in place (or the execution context's partial
// rectangle) with a Wiener filter in the frequency domain of CFft: values
// enter on the 0 .. 255 scale of each plane's display levels, the area is
// padded to powers of two by mirroring about its last column and row, and
// the point-spread function is a Gaussian of standard deviation
// radius / sqrt(2) centred on (0, 0). It records "deconvolution_wiener"
// ("radius", "gamma").
//
// CImgWindowing writes the source times a raised cosine of the given radius
// about the source's centre into itself (no history).
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgWiener : public CZylImage {
public:
    CImgWiener() = default;
    CImgWiener(const CImgWiener& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgWiener() override = default;
    CImgWiener& operator=(const CImgWiener& other) = default;

    // 1 when restored; 0 with nothing done or recorded for a radius <= 0, a
    // negative gamma, either not finite, no memory manager, or memory that
    // cannot be had. gamma 0 is the plain inverse filter; an element whose
    // denominator |H|^2 + K is 0 becomes 0. A plane whose white and black
    // points coincide is left as it is.
    [[nodiscard]] int Do(double radius, double gamma, lumivex::ImageProcExecuteContext* context, int progress);
};

class QORIMG_EXPORT CImgWindowing : public CZylImage {
public:
    CImgWindowing() = default;
    CImgWindowing(const CImgWindowing& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgWindowing() override = default;
    CImgWindowing& operator=(const CImgWindowing& other) = default;

    // 1; 0 for a null source, a destination smaller than the source, or one
    // with more planes than it.
    [[nodiscard]] int Do(int plain, double radius, CZylImage* source, int progress);
};
