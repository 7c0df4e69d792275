// Background flattening by name: surfaces fitted through sample points
// (parabolic, planar, cubic, quartic) and the surfaces a caller gives
// directly (paraboloid, plane), handed to CImgFlat's pixel pass.
//
// The fitting runs on a sampled copy of large images: s =
// flattening_sample_scale, boxes of about a fiftieth of the longer side
// around each point (trunc(x s), trunc(y s)), the upper median of each box
// (element n / 2 of its sorted values) and, on a colour image, the luminance
// 0.299 R + 0.587 G + 0.114 B of the three plane medians. A point whose box
// holds no pixel is skipped. Coefficients come back in full-image
// coordinates (each term's coefficient times s to its degree).
//
// The executors read the parameters, fit or check the given surface and
// call one CImgFlat operation; nothing is written before every check and
// fit has passed. The flatten_* forms run the same steps but hand the
// surface to a caller's pass instead of CImgFlat (the benchmark times the
// fitting alone with an empty pass, the tests record what was handed over).
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcOperationRecord.h"
#include "qorimg/ZylColor.h"

#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CZylImage;
class CImgFlat;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::spi {

// Samples of one fit, in sampled-image coordinates.
struct FlatSampleSet {
    std::vector<double> x, y, value;
};

// A dense float64 matrix stored column by column (row r, column c at
// r + c x rows), zero-filled when made.
class QORSPI_EXPORT CFlatMatrix {
public:
    CFlatMatrix(int rows, int columns);

    int Rows() const noexcept { return rows_; }
    int Columns() const noexcept { return columns_; }
    double& at(int r, int c) { return values_[std::size_t(r) + std::size_t(c) * std::size_t(rows_)]; }
    double at(int r, int c) const { return values_[std::size_t(r) + std::size_t(c) * std::size_t(rows_)]; }

    // Gauss-Jordan elimination of the leading n x n block with full
    // pivoting, in place; `rhs` (first column used) becomes the solution.
    // Among equal magnitudes the later element (rows, then columns, in
    // order) is the pivot. False when n < 1, the matrix has fewer than n
    // rows or no column, a column is pivoted twice, or a pivot's magnitude
    // is below 1e-10.
    bool SolveGaussJordan(CFlatMatrix& rhs, int n);

private:
    int rows_;
    int columns_;
    std::vector<double> values_;
};

// The sampling scale: limit 512 when compatible, else "MaxSize" of section
// "Dialog\Flat" (default 1024; 0 or less is taken as 1024); min(limit /
// height, limit / width) when the image exceeds the limit, else 1 (also
// without an image).
QORSPI_EXPORT double flattening_sample_scale(const CZylImage* image, bool compatible);

// The samples of the first 100 pairs of `points` (x, y in full-image
// pixels) on the image resampled bilinearly by s (itself when s is 1). The
// median of plane 0 alone when compatible or the image has one plane.
QORSPI_EXPORT FlatSampleSet sample_flattening_points(CZylImage* image, const std::vector<std::int32_t>& points,
                                                     double s, bool compatible);

// The fits. False for an odd list, fewer values than 8 (parabolic), 6
// (planar), 20 (cubic) or 30 (quartic), fewer usable samples than points
// the model needs, or a singular system (parabolic, planar). The surface
// floor is the least value of the surface at the four corners of the
// processing rectangle (the context's partial rectangle clamped to the
// image, else the whole image with right and bottom one beyond the last
// pixel); an upward paraboloid's (a >= 0) is 0.
QORSPI_EXPORT bool fit_parabolic_surface(CZylImage* image, const std::vector<std::int32_t>& points,
                                         const ImageProcExecuteContext* context, double& a, double& b, double& c,
                                         double& d, double& surfaceFloor, bool compatible);
QORSPI_EXPORT bool fit_planar_surface(CZylImage* image, const std::vector<std::int32_t>& points,
                                      const ImageProcExecuteContext* context, double& b, double& c, double& d,
                                      double& surfaceFloor, bool compatible);
// Coefficients of 1, x, y, x^2, xy, y^2, x^3, x^2y, xy^2, y^3 (and x^4,
// x^3y, x^2y^2, xy^3, y^4), least squares by a thin SVD: the minimum-norm
// solution when the points do not determine the surface.
QORSPI_EXPORT bool fit_cubic_surface(CZylImage* image, const std::vector<std::int32_t>& points,
                                     const ImageProcExecuteContext* context, double k[10]);
QORSPI_EXPORT bool fit_quartic_surface(CZylImage* image, const std::vector<std::int32_t>& points,
                                       const ImageProcExecuteContext* context, double k[15]);

// The floors of the given surfaces over the processing rectangle's corners
// (X, Y) measured from the image origin: a (X^2 + Y^2) + b for a < 0 (0
// otherwise), and a (X cos + Y sin - m) + b with m = (x1 + x2) / 2
// truncated and (cos, sin) the unit direction from left to right ((0, 1)
// for dx = 0 and dy > 0, else (0, -1) when dx = 0). False without an image
// or for a point array not of two values.
QORSPI_EXPORT bool simple_parabolic_corner_minimum(const CZylImage* image, const std::vector<std::int32_t>& centre,
                                                   double a, double b, const ImageProcExecuteContext* context,
                                                   CPoint& centrePoint, double& surfaceFloor);
QORSPI_EXPORT bool simple_planar_corner_minimum(const CZylImage* image, const std::vector<std::int32_t>& left,
                                                const std::vector<std::int32_t>& right, double a, double b,
                                                const ImageProcExecuteContext* context, CPoint& leftPoint,
                                                CPoint& rightPoint, double& surfaceFloor);

// One call of CImgFlat as an executor makes it.
struct FlatSurface {
    enum class Kind { Parabolic, Flat, ParabolicPoint, FlatPoint, CubicPoint, QuarticPoint };
    Kind kind = Kind::Parabolic;
    // Parabolic: the centres; Flat: the left and right points.
    CPoint first[3]{}, second[3]{};
    // Per term, per plane: Parabolic and Flat coefficient then constant;
    // ParabolicPoint A, B, C, D; FlatPoint a, b, c; the polynomial ones in
    // their term order.
    double k[15][3]{};
    double surfaceFloor[3]{};
    double sourceFloor[3]{};
    int division = 0;
};
using FlatSurfacePass = std::function<void(const FlatSurface&)>;

// CImgFlat's call for the surface, progress 0.
QORSPI_EXPORT void apply_flat_surface(CImgFlat& destination, CZylImage* source, const FlatSurface& surface,
                                      ImageProcExecuteContext* context);

// The operation's executor steps on the source with the surface handed to
// `pass` (called once, on success only). `operation` is one of the six
// flattening identifiers; another answers NotImplemented.
QORSPI_EXPORT ImageProcExecResult flatten(const std::string& operation, CZylImage* source,
                                          const ImageParameters& params, ImageProcExecuteContext* context,
                                          const FlatSurfacePass& pass);

}  // namespace lumivex::spi
