// Illumination surfaces removed from an image: per colour plane a smooth
// surface S(x, y) is subtracted (mode 0: m - S + R, keeping the surface's
// reference level R) or divided out (mode 1: (R + u) / (S + u) (m + u) - u,
// with u = -min(s, source floor), 1 when that is 0, s the surface's own
// minimum for an upward paraboloid and the surface floor otherwise).
//
// x is the column and y the line in the whole image whatever the processed
// rectangle (the context's partial rectangle, else the whole image; pixels
// outside it are not written). Each argument holds one element per plane
// (a one-plane image uses element 0). The object is the destination, shaped
// like the source by the caller; nothing is recorded.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgFlat : public CZylImage {
public:
    CImgFlat() = default;
    CImgFlat(const CImgFlat& other) : CZylImage(other, ProgressPtr{}) {}
    CImgFlat& operator=(const CImgFlat&) = default;
    ~CImgFlat() override = default;

    // level + coefficient ((x - cx)^2 + (y - cy)^2); R = level.
    void DoParabolic(CZylImage* source, const CPoint centre[3], const double coefficient[3], const double level[3],
                     const double surfaceFloor[3], const double sourceFloor[3], int mode,
                     lumivex::ImageProcExecuteContext* context, int progress);
    // level + coefficient t, t the signed distance from the midpoint of the
    // two points along the direction from the first to the second; R = level.
    void DoFlat(CZylImage* source, const CPoint first[3], const CPoint second[3], const double coefficient[3],
                const double level[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                lumivex::ImageProcExecuteContext* context, int progress);
    // A (x^2 + y^2) + B x + C y + D; R the vertex value, 0 when A is 0.
    void DoParabolicPoint(CZylImage* source, const double A[3], const double B[3], const double C[3], const double D[3],
                          const double surfaceFloor[3], const double sourceFloor[3], int mode,
                          lumivex::ImageProcExecuteContext* context, int progress);
    // a x + b y + c; R = c.
    void DoFlatPoint(CZylImage* source, const double a[3], const double b[3], const double c[3],
                     const double surfaceFloor[3], const double sourceFloor[3], int mode,
                     lumivex::ImageProcExecuteContext* context, int progress);
    // The coefficients of 1, x, y, x^2, xy, y^2, x^3, x^2y, xy^2, y^3; R the
    // constant one.
    void DoCubicPoint(CZylImage* source, const double k[10][3], const double surfaceFloor[3],
                      const double sourceFloor[3], int mode, lumivex::ImageProcExecuteContext* context, int progress);
    // ... and x^4, x^3y, x^2y^2, xy^3, y^4.
    void DoQuarticPoint(CZylImage* source, const double k[15][3], const double surfaceFloor[3],
                        const double sourceFloor[3], int mode, lumivex::ImageProcExecuteContext* context, int progress);
};
