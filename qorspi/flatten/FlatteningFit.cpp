// Sampling, the Gauss-Jordan solve, the four fits and the surface floors of
// the flattening operations.
#include "qorspi/Flattening.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "qorreg/Registry.h"

#include <Eigen/Dense>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace lumivex::spi {

namespace {

// Turns marked points into the coefficients of a surface and computes the least value the simpler
// surfaces reach. A fit asks for the sampling scale, takes medians around the points on a copy
// reduced by that scale, solves in reduced coordinates and then scales the coefficients back to
// full-image ones. The parabola and the plane go through normal equations and CFlatMatrix, the
// cubic and the quartic through an SVD. Sampling and scaling back must use the same scale. No
// state is kept between calls.
constexpr std::size_t kMostPoints = 100;

// The corners of the processing rectangle: the context's partial rectangle
// with each edge clamped to the image, else the whole image (right and
// bottom one beyond the last column and row).
CRect processing_rect(const CZylImage& image, const ImageProcExecuteContext* context) {
    const int w = image.GetWidth(), h = image.GetHeight();
    const CRect* partial = context ? context->partial_rect() : nullptr;
    if (!partial) return {0, 0, w, h};
    // A rectangle beyond the image collapses onto its edge: with w = 100, left 120 and right 150
    // both become 100. Its corners can still be evaluated.
    return {std::clamp(partial->left, 0, w), std::clamp(partial->top, 0, h), std::clamp(partial->right, 0, w),
            std::clamp(partial->bottom, 0, h)};
}

// Four corners give the true minimum over the rectangle only for a surface that is linear or
// curves downwards. The callers therefore use it for planes and for parabolas with a negative
// leading coefficient.
template <class F>
double least_at_corners(const CRect& r, F&& surface) {
    const CPoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    double least = surface(corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i) least = std::min(least, surface(corners[i].x, corners[i].y));
    return least;
}

// X^2 + Y^2 in 64 bits: 32 bits overflow beyond about 46,000 pixels of
// diagonal.
double radius_squared(int x, int y) {
    // Each factor is widened before the product: 50,000 squared is 2,500,000,000, already above
    // the 32-bit limit of 2,147,483,647.
    return double(std::int64_t(x) * std::int64_t(x) + std::int64_t(y) * std::int64_t(y));
}

// The list is flat, x then y, and `least` counts values, not points: 8 asks for four points. An
// odd count is refused because its last x has no y.
bool enough_values(const std::vector<std::int32_t>& points, std::size_t least) {
    return points.size() % 2 == 0 && points.size() >= least;
}

// Each term's coefficient times s raised to the term's degree.
void to_full_image(double* k, int count, double s) {
    // The degrees follow the column order of the design matrix in fit_polynomial; change both
    // together. A reduced coordinate is s times the full one, so a term of degree 2 found at s =
    // 0.5 is multiplied by 0.25.
    static constexpr int kDegree[15] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4};
    for (int i = 0; i < count; ++i) k[i] *= std::pow(s, kDegree[i]);
}

bool fit_polynomial(CZylImage* image, const std::vector<std::int32_t>& points, int terms, double* k) {
    if (!image || !enough_values(points, std::size_t(terms) * 2)) return false;
    const double s = flattening_sample_scale(image, false);
    const auto samples = sample_flattening_points(image, points, s, false);
    const auto n = Eigen::Index(samples.value.size());
    // Checked again after sampling, since points whose box is empty were dropped and the list was
    // capped. With fewer samples than terms the surface is not determined.
    if (n < terms) return false;
    Eigen::MatrixXd design(n, terms);
    Eigen::VectorXd z(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double x = samples.x[std::size_t(i)], y = samples.y[std::size_t(i)];
        const double row[15] = {
            1.0,          x,         y,         x * x,         x * y,         y * y,         x * x * x,
            x * x * y,    x * y * y, y * y * y, x * x * x * x, x * x * x * y, x * x * y * y, x * y * y * y,
            y * y * y * y};
        for (int t = 0; t < terms; ++t) design(i, t) = row[t];
        z(i) = samples.value[std::size_t(i)];
    }
    // The SVD solves the least-squares problem on the design matrix itself. Normal equations would
    // square its condition number, which matters with fourth powers of pixel coordinates.
    // Dependent columns do not stop it: the solution of least norm comes back.
    Eigen::BDCSVD<Eigen::MatrixXd> svd(design, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd solution = svd.solve(z);
    for (int t = 0; t < terms; ++t) k[t] = solution(t);
    to_full_image(k, terms, s);
    return true;
}

}  // namespace

// --- CFlatMatrix ---

CFlatMatrix::CFlatMatrix(int rows, int columns)
    : rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      values_(std::size_t(rows_) * std::size_t(columns_), 0.0) {}

// Gauss-Jordan elimination with full pivoting on the leading n by n block. On success this matrix
// holds its own inverse and column 0 of rhs the solution. On false after the size check, both may
// be partly reduced and must not be used.
bool CFlatMatrix::SolveGaussJordan(CFlatMatrix& rhs, int n) {
    // The block must lie inside both matrices (the column count too: the
    // elimination reads n columns).
    if (n <= 0 || rows_ < n || columns_ < n || rhs.rows_ < n || rhs.columns_ < 1) return false;
    std::vector<int> pivoted(std::size_t(n), 0), rowOf(std::size_t(n), 0), columnOf(std::size_t(n), 0);
    for (int step = 0; step < n; ++step) {
        double largest = 0.0;
        int prow = -1, pcol = -1;
        for (int r = 0; r < n; ++r) {
            if (pivoted[std::size_t(r)] == 1) continue;
            for (int c = 0; c < n; ++c) {
                if (pivoted[std::size_t(c)] == 0) {
                    // Starting from 0 with >= lets an all-zero block still name a pivot, which the
                    // size test below then rejects. A NaN compares false, so a block of NaNs names
                    // none.
                    if (std::fabs(at(r, c)) >= largest) largest = std::fabs(at(r, c)), prow = r, pcol = c;
                } else if (pivoted[std::size_t(c)] > 1) {
                    return false;
                }
            }
        }
        if (pcol < 0) return false;
        ++pivoted[std::size_t(pcol)];
        // The pivot is brought onto the diagonal by a row swap. For rows (0, 2) and (4, 1) the
        // largest entry is 4 at row 1, column 0, so the rows change places and 4 becomes the pivot
        // of column 0.
        if (prow != pcol) {
            for (int c = 0; c < n; ++c) std::swap(at(prow, c), at(pcol, c));
            std::swap(rhs.at(prow, 0), rhs.at(pcol, 0));
        }
        rowOf[std::size_t(step)] = prow;
        columnOf[std::size_t(step)] = pcol;
        // The limit is absolute, not relative to the size of the other entries.
        if (!(std::fabs(at(pcol, pcol)) >= 1e-10)) return false;
        const double inverse = 1.0 / at(pcol, pcol);
        // Writing 1 before the row is scaled leaves 1 / pivot in this place, so the inverse grows
        // inside the matrix without a second one.
        at(pcol, pcol) = 1.0;
        for (int c = 0; c < n; ++c) at(pcol, c) *= inverse;
        rhs.at(pcol, 0) *= inverse;
        for (int r = 0; r < n; ++r) {
            if (r == pcol) continue;
            // The factor has to be saved before its entry is cleared; the cleared place then
            // collects the inverse's value.
            const double factor = at(r, pcol);
            at(r, pcol) = 0.0;
            for (int c = 0; c < n; ++c) at(r, c) -= at(pcol, c) * factor;
            rhs.at(r, 0) -= rhs.at(pcol, 0) * factor;
        }
    }
    // The row swaps are undone as column swaps, last one first, to put the inverse in order. The
    // solution in rhs needs no such step.
    for (int step = n - 1; step >= 0; --step)
        if (rowOf[std::size_t(step)] != columnOf[std::size_t(step)])
            for (int r = 0; r < n; ++r) std::swap(at(r, rowOf[std::size_t(step)]), at(r, columnOf[std::size_t(step)]));
    return true;
}

// --- Sampling ---

double flattening_sample_scale(const CZylImage* image, bool compatible) {
    // The scale never enlarges. With a limit of 1024, an image of 4096 by 2048 gives the smaller
    // of 0.5 and 0.25, so 0.25, and both sides then fit. The compatible form keeps the fixed limit
    // of 512 and does not read the registry.
    if (!image) return 1.0;
    int limit = 512;
    if (!compatible) {
        (void)CRegistry::Read("Dialog\\Flat", "MaxSize", 1024, &limit, CRegistry::TYPE_INT);
        // A size of 0 or less would make an empty sampling copy.
        if (limit <= 0) limit = 1024;
    }
    const int w = image->GetWidth(), h = image->GetHeight();
    if (w > limit || h > limit) return std::min(double(limit) / double(h), double(limit) / double(w));
    return 1.0;
}

// Returns coordinates in the reduced image, not the full one. The set can be shorter than the list
// or empty, so callers must count it before solving.
FlatSampleSet sample_flattening_points(CZylImage* image, const std::vector<std::int32_t>& points, double s,
                                       bool compatible) {
    FlatSampleSet set;
    if (!image || image->GetWidth() < 1 || image->GetHeight() < 1) return set;
    // Points after the hundredth are ignored, and a trailing x without a y is dropped by the
    // division.
    const std::size_t n = std::min(points.size() / 2, kMostPoints);
    std::unique_ptr<CZylImage> reduced;
    CZylImage* sampled = image;
    // An exact comparison is enough, because flattening_sample_scale returns the literal 1.0 when
    // no reduction is needed.
    if (s != 1.0) {
        // The sizes are truncated, so a very thin image can vanish: 4096 by 3 at 0.25 gives a
        // height of 0, and the empty set makes the fit fail.
        const int w = int(double(image->GetWidth()) * s), h = int(double(image->GetHeight()) * s);
        if (w < 1 || h < 1) return set;
        // Shaped like the image (the resampling starts from its size); its
        // pixels are all replaced.
        reduced =
            std::make_unique<CZylImage>(image->VmManager(), image->GetBitsPixel(), image->GetWidth(),
                                        image->GetHeight(), image->GetPlanes(), 1.0, 0.0, image->IsSigned() ? 1 : 0);
        if (reduced->IsEmpty() || !lumivex::LentImage<CImgResolution>(reduced.get())->Do(image, w, h, 1)) return set;
        sampled = reduced.get();
    }
    const int w = sampled->GetWidth(), h = sampled->GetHeight();
    // The box grows with the image: 1024 by 768 gives max(20, 15) / 2 = 10, a box of 21 by 21
    // pixels away from the edges. Below 100 pixels on both sides half is 0 and the box is a single
    // pixel.
    const int half = std::max(w / 50, h / 50) / 2;
    // Three or more planes are fitted on a weighted brightness; the compatible form and images
    // with fewer planes use the first plane alone.
    const bool luminance = !compatible && sampled->GetPlanes() >= 3;
    set.x.reserve(n), set.y.reserve(n), set.value.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Clamped as a double, because converting an out-of-range double to int is undefined. Half
        // the int range leaves room to add `half` without overflow.
        const auto trunc_scaled = [s](std::int32_t v) {
            return int(std::clamp(std::trunc(double(v) * s), double(std::numeric_limits<int>::min() / 2),
                                  double(std::numeric_limits<int>::max() / 2)));
        };
        const int x = trunc_scaled(points[2 * i]), y = trunc_scaled(points[2 * i + 1]);
        const CRect box{std::clamp(x - half, 0, w - 1), std::clamp(y - half, 0, h - 1),
                        std::clamp(x + half + 1, 0, w - 1), std::clamp(y + half + 1, 0, h - 1)};
        // No median of an empty box.
        if (box.right <= box.left || box.bottom <= box.top) continue;
        double median[3] = {0, 0, 0};
        CImgPixelInfo::Calc(*sampled, box, nullptr, nullptr, nullptr, nullptr, median);
        // The scaled point is stored as it is, even if its box was cut at the image edge.
        set.x.push_back(x);
        set.y.push_back(y);
        set.value.push_back(luminance ? 0.299 * median[0] + 0.587 * median[1] + 0.114 * median[2] : median[0]);
    }
    return set;
}

// --- Fits ---

bool fit_parabolic_surface(CZylImage* image, const std::vector<std::int32_t>& points,
                           const ImageProcExecuteContext* context, double& a, double& b, double& c, double& d,
                           double& surfaceFloor, bool compatible) {
    if (!image || !enough_values(points, 8)) return false;
    const double s = flattening_sample_scale(image, compatible);
    const auto samples = sample_flattening_points(image, points, s, compatible);
    const std::size_t n = samples.value.size();
    if (n < 4) return false;
    // The normal equations: m sums the products of the terms and rhs sums value times term, over
    // all samples. The term order r2, x, y, 1 fixes the solution's order a, b, c, d.
    CFlatMatrix m(4, 4), rhs(4, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = samples.x[i], y = samples.y[i], z = samples.value[i];
        const double r2 = x * x + y * y;
        const double t[4] = {r2, x, y, 1.0};
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) m.at(r, k) += t[r] * t[k];
            rhs.at(r, 0) += z * t[r];
        }
    }
    if (!m.SolveGaussJordan(rhs, 4)) return false;
    // The squared term takes s twice, the linear ones once and the constant not at all: at s = 0.5
    // a fitted 0.004 becomes 0.001.
    a = rhs.at(0, 0) * s * s;
    b = rhs.at(1, 0) * s;
    c = rhs.at(2, 0) * s;
    d = rhs.at(3, 0);
    // A parabola opening upwards can have its lowest point inside the rectangle, where the corners
    // would miss it; its floor is passed as 0.
    if (a >= 0) {
        surfaceFloor = 0.0;
    } else {
        const double A = a, B = b, C = c, D = d;
        surfaceFloor = least_at_corners(processing_rect(*image, context),
                                        [&](int X, int Y) { return A * radius_squared(X, Y) + B * X + C * Y + D; });
    }
    return true;
}

bool fit_planar_surface(CZylImage* image, const std::vector<std::int32_t>& points,
                        const ImageProcExecuteContext* context, double& b, double& c, double& d, double& surfaceFloor,
                        bool compatible) {
    if (!image || !enough_values(points, 6)) return false;
    const double s = flattening_sample_scale(image, compatible);
    const auto samples = sample_flattening_points(image, points, s, compatible);
    const std::size_t n = samples.value.size();
    // Three samples are the fewest that determine a plane. If they lie on one line, the system has
    // no unique solution.
    if (n < 3) return false;
    CFlatMatrix m(3, 3), rhs(3, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = samples.x[i], y = samples.y[i], z = samples.value[i];
        const double t[3] = {x, y, 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) m.at(r, k) += t[r] * t[k];
            rhs.at(r, 0) += z * t[r];
        }
    }
    if (!m.SolveGaussJordan(rhs, 3)) return false;
    b = rhs.at(0, 0) * s;
    c = rhs.at(1, 0) * s;
    d = rhs.at(2, 0);
    const double B = b, C = c, D = d;
    surfaceFloor = least_at_corners(processing_rect(*image, context), [&](int X, int Y) { return B * X + C * Y + D; });
    return true;
}

// No floor is computed, so the context goes unused. The coefficients start with the constant,
// unlike the two smaller fits, which end with it.
bool fit_cubic_surface(CZylImage* image, const std::vector<std::int32_t>& points, const ImageProcExecuteContext*,
                       double k[10]) {
    return fit_polynomial(image, points, 10, k);
}

// Needs at least 15 points, that is 30 values.
bool fit_quartic_surface(CZylImage* image, const std::vector<std::int32_t>& points, const ImageProcExecuteContext*,
                         double k[15]) {
    return fit_polynomial(image, points, 15, k);
}

// --- The given surfaces' floors ---

bool simple_parabolic_corner_minimum(const CZylImage* image, const std::vector<std::int32_t>& centre, double a,
                                     double b, const ImageProcExecuteContext* context, CPoint& centrePoint,
                                     double& surfaceFloor) {
    // The centre is handed back for drawing but does not enter the floor.
    if (!image || centre.size() != 2) return false;
    centrePoint = {centre[0], centre[1]};
    if (a >= 0) {
        surfaceFloor = 0.0;
        return true;
    }
    // From the image origin, not from the centre: stored histories depend
    // on it.
    surfaceFloor =
        least_at_corners(processing_rect(*image, context), [&](int X, int Y) { return a * radius_squared(X, Y) + b; });
    return true;
}

bool simple_planar_corner_minimum(const CZylImage* image, const std::vector<std::int32_t>& left,
                                  const std::vector<std::int32_t>& right, double a, double b,
                                  const ImageProcExecuteContext* context, CPoint& leftPoint, CPoint& rightPoint,
                                  double& surfaceFloor) {
    if (!image || left.size() != 2 || right.size() != 2) return false;
    leftPoint = {left[0], left[1]};
    rightPoint = {right[0], right[1]};
    // Subtracted as doubles, since the difference of two 32-bit coordinates can overflow.
    const double dx = double(right[0]) - double(left[0]), dy = double(right[1]) - double(left[1]);
    double cosine = 0.0, sine = 0.0;
    // Unit direction from left to right. From (0, 0) to (30, 40) the slope is 4/3, the cosine
    // sqrt(9/25) = 0.6 and the sine 0.8. A vertical pair has no slope and is handled apart; two
    // equal points count as pointing to smaller y.
    if (dx != 0.0) {
        const double slope = dy / dx;
        cosine = (dx > 0 ? 1.0 : -1.0) * std::sqrt(1.0 / (1.0 + slope * slope));
        sine = slope * cosine;
    } else {
        sine = dy > 0 ? 1.0 : -1.0;
    }
    // The left and right x alone, as stored histories were made.
    const auto m = double((std::int64_t(left[0]) + std::int64_t(right[0])) / 2);
    // Continuing that example with a = 2 and b = 1: m is 15, so corner (100, 0) gives 2 * (60 -
    // 15) + 1 = 91.
    surfaceFloor = least_at_corners(processing_rect(*image, context),
                                    [&](int X, int Y) { return a * (X * cosine + Y * sine - m) + b; });
    return true;
}

}  // namespace lumivex::spi
