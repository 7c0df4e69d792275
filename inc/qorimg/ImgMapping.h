// Operations that map an image onto a new pixel grid by a fixed rule: soft
// binning (sums of pixel blocks) and the planetary map projection (a disc
// photograph onto longitude and latitude), with the small rotation helpers
// the projection is built from.
//
// Both operations are their own destination (the caller gives them the
// size, planes and levels each member documents), record one unary
// history step, and compute the same pixels on their whole-plane and line
// paths.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

// Sums blocks of x x y pixels (no division). The destination must arrive
// with the source's size; its size becomes ceil (ceiling set) or floor of
// width / x and height / y, and output pixel (k, r) of plane p is the float
// sum of the source pixels (k x + i, r y + j) that lie inside the source,
// added line by line and, within a line, column by column. With
// update_level every plane's level minimum and maximum are multiplied by
// x y. Records "soft_binning" ("x", "y", "ceiling", "update_level").
class QORIMG_EXPORT CImgSoftBinning : public CZylImage {
public:
    CImgSoftBinning() = default;
    CImgSoftBinning(const CImgSoftBinning& other) : CZylImage(other) {}
    ~CImgSoftBinning() override = default;

    // 1 when the destination was resized and filled. 0, with nothing
    // recorded, for factors below 1, a null source, the destination itself
    // as source, a destination whose size is not the source's or that has
    // more planes than the source, or a failed resize. A memory error while
    // fetching a line passes to the caller with the record uncommitted.
    int Do(int x, int y, int ceiling, int update_level, CZylImage* source, int progress);
};

// Maps a photograph of a planet's disc onto a cylindrical map: x is
// longitude (360 degrees across the map), y latitude (180 degrees from top
// to bottom). The destination keeps its size and planes (the map is the
// centred 2:1 rectangle of it; margins hold plane 0's level minimum on
// every plane); its levels become the source's. A point faces the viewer
// when the first component of the turned direction is at least 0; its
// source position is (radius e2 + center_x, center_y - radius e3), read
// bilinearly, 0 beyond the source or on the far side. The grid draws the
// latitude lines every 30 degrees across the working rectangle and the
// longitude lines every 30 degrees on the map's lines, in each plane's
// level maximum. Records "planetary_projection".
class QORIMG_EXPORT CImgExpansion : public CZylImage {
public:
    CImgExpansion() = default;
    CImgExpansion(const CImgExpansion& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgExpansion() override = default;

    // Nothing happens (nothing is recorded) for a null source, one without
    // pixels or with fewer planes than the destination. A memory error met
    // by a worker leaves the loop and passes to the caller, the record
    // uncommitted.
    void Do(CZylImage* source, double center_x, double center_y, double radius, double center_latitude, double roll,
            double polar_axis_ratio, int grid, lumivex::ImageProcExecuteContext* context, int progress);
};

// Rotation helpers of the projection: 3 x 3 matrices of doubles, row-major
// (m[row][column]), acting on column vectors whose first component points
// toward the viewer, the second to the right of the picture and the third
// up. Angles in degrees. Pure functions, safe from any thread.
namespace lumivex::zylacl {

using Matrix3 = double[3][3];

// Turns about the first axis (the line of sight) by `angle`: a positive
// roll turns the picture's up direction toward its right (the globe's image
// turns clockwise as seen by the viewer): (0, 0, 1) goes to
// (0, sin a, cos a).
QORIMG_EXPORT void RotateX(double angle, Matrix3 out) noexcept;
// Turns about the second axis (the picture's horizontal): a positive angle
// brings the direction of latitude `angle` on the central meridian,
// (cos a, 0, sin a), to the viewer (1, 0, 0).
QORIMG_EXPORT void RotateY(double angle, Matrix3 out) noexcept;
// The view of a surface graph: a ground vector (u forward, v right, 0) is
// turned about the ground's normal (the third axis) by `roll`, as RotateZ,
// then about the second axis so that a positive `pitch` lifts the far side
// of the ground up the picture. In the result the first component points
// into the picture, the second to its right and the third up.
// out = RotateY(-pitch) RotateZ(roll).
QORIMG_EXPORT void RotatePrm1(double roll, double pitch, Matrix3 out) noexcept;
// out = a b; out may be either operand.
QORIMG_EXPORT void MulMatrix(const Matrix3 a, const Matrix3 b, Matrix3 out) noexcept;
// The unit vector of longitude `lon` and latitude `lat`:
// (cos lat cos lon, cos lat sin lon, sin lat).
QORIMG_EXPORT void AdToDc(double lon, double lat, double out[3]) noexcept;
// out = m in; out may be in.
QORIMG_EXPORT void RotateDc(const double in[3], const Matrix3 m, double out[3]) noexcept;

// The image-plane helpers of the trimming geometry, in the same sense as
// RotateX: with x to the right and y down the picture, RotateZ(a) applied
// to (x, y, 0) gives (x cos a + y sin a, -x sin a + y cos a, 0), so
// RotateZ(-a) turns a point by a clockwise on the screen, the turn that
// CImgComposit gives a frame of rotation a.
QORIMG_EXPORT void UnitMatrix(Matrix3 out) noexcept;
QORIMG_EXPORT void RotateZ(double angle, Matrix3 out) noexcept;
// out = a + b; out may be either operand.
QORIMG_EXPORT void DcAdd(const double a[3], const double b[3], double out[3]) noexcept;
// The Euclidean distance between the points a and b.
[[nodiscard]] QORIMG_EXPORT double DcDist(const double a[3], const double b[3]) noexcept;

}  // namespace lumivex::zylacl
