/*
 * Computes the least-squares coefficients of four kinds of surface. Solve() checks its input,
 * publishes the sample arrays through protected members, and calls the one hook the kind
 * overrides. Flat and parabolic kinds fill a small square system of sums, which SolveGaussJordan()
 * solves in place; cubic and quartic kinds fill one row per sample for a singular-value
 * decomposition. The work matrices are members and are reused from fit to fit.
 */
#include "Fitting.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace lumivex::dlg {

FittingWorkMatrix::FittingWorkMatrix() : rows(1), cols(1), data(new double[1]{0.0}) {}

void FittingWorkMatrix::Resize(int r, int c) {
    if (rows == r && cols == c && data) return;
    // The sizes change only after the allocation has succeeded, so an exception leaves the matrix
    // as it was.
    data.reset(new double[std::size_t(r) * std::size_t(c)]);
    rows = r;
    cols = c;
}

// Reduces the matrix to the identity, so the right-hand side becomes the solution. For 2x + y = 5
// and x + 3y = 10 the first pivot is 3: the second row becomes 1/3, 1 | 10/3 and the first 5/3, 0
// | 5/3. The pivot 5/3 then gives x = 1, and removing x from the second row gives y = 3.
int SolveGaussJordan(FittingWorkMatrix& a, FittingWorkMatrix& b, int n) {
    if (n < 0 || n >= a.rows || a.cols < 2) return kGaussJordanRefused;
    // Storage runs column by column, so the first entries are column 0 of b.
    double* rhs = b.data.get();
    // One mark per index: the pivot is moved onto the diagonal, so index k
    // stands for both row k and column k.
    std::array<int, CFitting::kWorkSize> mark{};
    int prow = 0, pcol = 0;
    for (int step = 0; step < n; ++step) {
        // Starting at 0 with a >= test lets an all-zero remainder still yield a pivot, which the
        // magnitude check below then turns down. A NaN fails the test and is never picked.
        double big = 0.0;
        bool found = false;
        for (int r = 0; r < n; ++r) {
            if (mark[std::size_t(r)] == 1) continue;
            for (int c = 0; c < n; ++c) {
                if (mark[std::size_t(c)] == 0) {
                    const double m = std::fabs(a.At(r, c));
                    // A later element of equal magnitude wins.
                    if (m >= big) {
                        big = m;
                        prow = r;
                        pcol = c;
                        found = true;
                    }
                } else if (mark[std::size_t(c)] > 1) {
                    return kGaussJordanSingular;
                }
            }
        }
        // Nothing comparable left (every candidate not a number): the last
        // pivot's column would be chosen a second time.
        if (!found) return kGaussJordanSingular;
        ++mark[std::size_t(pcol)];
        // Only rows are exchanged, never columns, so unknown k ends in rhs[k] and needs no
        // reordering at the end. The right-hand side has to move with its row.
        if (prow != pcol) {
            for (int c = 0; c < n; ++c) std::swap(a.At(prow, c), a.At(pcol, c));
            std::swap(rhs[prow], rhs[pcol]);
        }
        const double pivot = a.At(pcol, pcol);
        // Written as a negated >= so that a NaN pivot is refused as well.
        if (!(std::fabs(pivot) >= 1e-10)) return kGaussJordanSingular;
        for (int c = 0; c < n; ++c) a.At(pcol, c) /= pivot;
        rhs[pcol] /= pivot;
        for (int r = 0; r < n; ++r) {
            if (r == pcol) continue;
            // The factor is copied out because the loop overwrites that very element when it
            // reaches column pcol.
            const double f = a.At(r, pcol);
            for (int c = 0; c < n; ++c) a.At(r, c) -= a.At(pcol, c) * f;
            rhs[r] -= rhs[pcol] * f;
        }
    }
    return kGaussJordanSolved;
}

CFitting::CFitting() = default;
CFitting::~CFitting() = default;

// Both hooks are empty here because a kind overrides only the one its branch of Solve() calls.
void CFitting::MakeDesignMatrix(Eigen::MatrixXd&, Eigen::VectorXd&) {}
void CFitting::MakeNormalEquation() {}

int CFitting::Solve(const double* x, const double* y, const double* z, int points, double* coefficients, int terms) {
    // At least as many samples as terms are required; the checks run before anything is stored, so
    // a refused call leaves the object as it was.
    if (terms <= 0 || points < terms || !x || !y || !z || !coefficients) return 0;
    points_ = points;
    terms_ = terms;
    coefficients_ = coefficients;
    x_ = x;
    y_ = y;
    z_ = z;
    normal_.Resize(kWorkSize, kWorkSize);
    rhs_.Resize(kWorkSize, kWorkSize);

    // The class alone selects the method: anything not derived from the cubic or quartic kind
    // takes the normal equations.
    if (!dynamic_cast<CFittingCubic*>(this) && !dynamic_cast<CFittingQuartic*>(this)) {
        // The work storage is never initialised and keeps the last fit's
        // numbers: a kind that fills fewer terms than asked must meet
        // zeros, not leftovers.
        if (terms < kWorkSize) {
            for (int c = 0; c < terms; ++c)
                for (int r = 0; r < terms; ++r) normal_.At(r, c) = 0.0;
            for (int r = 0; r < terms; ++r) rhs_.data[std::size_t(r)] = 0.0;
        }
        MakeNormalEquation();
        const int code = SolveGaussJordan(normal_, rhs_, terms);
        if (code != kGaussJordanSolved) {
            char text[64];
            std::snprintf(text, sizeof text, "Fitting error: %d", code);
            (void)lumivex::ShowMessage(text, MB_OK);
            return 0;
        }
        // Copied out only after success, so a failed elimination leaves the caller's coefficients
        // as they were.
        for (int i = 0; i < terms; ++i) coefficients[i] = rhs_.data[std::size_t(i)];
        return 1;
    }

    // Zero matters when more terms are asked for than the kind has: the surplus columns stay zero,
    // and the minimum-norm solution gives them coefficient 0.
    Eigen::MatrixXd design = Eigen::MatrixXd::Zero(points, terms);
    Eigen::VectorXd values = Eigen::VectorXd::Zero(points);
    MakeDesignMatrix(design, values);
    // The default threshold counts tiny singular values as zero, so a
    // rank-deficient set gives the minimum-norm solution.
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(design, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd solution = svd.solve(values);
    for (int i = 0; i < terms; ++i) coefficients[i] = solution(i);
    return 1;
}

// Sets the derivatives of the squared error with respect to a, b and c to zero, which gives a
// symmetric system of sums. The samples (0,0,1), (1,0,3) and (0,1,4) lead to a + c = 3, b + c = 4
// and a + b + 3c = 8, solved by a = 2, b = 3, c = 1.
void CFittingFlat::MakeNormalEquation() {
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sxz = 0, syz = 0, sz = 0;
    for (int i = 0; i < points_; ++i) {
        const double x = x_[i], y = y_[i], z = z_[i];
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sx += x;
        sy += y;
        sxz += x * z;
        syz += y * z;
        sz += z;
    }
    auto& m = normal_;
    m.At(0, 0) = sxx, m.At(0, 1) = sxy, m.At(0, 2) = sx;
    m.At(1, 0) = sxy, m.At(1, 1) = syy, m.At(1, 2) = sy;
    m.At(2, 0) = sx, m.At(2, 1) = sy, m.At(2, 2) = double(points_);
    rhs_.data[0] = sxz, rhs_.data[1] = syz, rhs_.data[2] = sz;
}

void CFittingParabolic::MakeNormalEquation() {
    double s4 = 0, s2x = 0, s2y = 0, s2 = 0, sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0;
    double s2z = 0, sxz = 0, syz = 0, sz = 0;
    for (int i = 0; i < points_; ++i) {
        const double x = x_[i], y = y_[i], z = z_[i];
        // The squared distance from the origin acts as one variable with its own coefficient k, so
        // four terms suffice. The point (3, 4) adds 25 to s2 and 625 to s4.
        const double r2 = x * x + y * y;
        s4 += r2 * r2;
        s2x += r2 * x;
        s2y += r2 * y;
        s2 += r2;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sx += x;
        sy += y;
        s2z += r2 * z;
        sxz += x * z;
        syz += y * z;
        sz += z;
    }
    auto& m = normal_;
    m.At(0, 0) = s4, m.At(0, 1) = s2x, m.At(0, 2) = s2y, m.At(0, 3) = s2;
    m.At(1, 0) = s2x, m.At(1, 1) = sxx, m.At(1, 2) = sxy, m.At(1, 3) = sx;
    m.At(2, 0) = s2y, m.At(2, 1) = sxy, m.At(2, 2) = syy, m.At(2, 3) = sy;
    m.At(3, 0) = s2, m.At(3, 1) = sx, m.At(3, 2) = sy, m.At(3, 3) = double(points_);
    rhs_.data[0] = s2z, rhs_.data[1] = sxz, rhs_.data[2] = syz, rhs_.data[3] = sz;
}

namespace {

// The monomials x^(d-k) y^k of degrees 0..degree, in the order 1, x, y,
// x², xy, y², ...; as many as the design matrix has columns.
void FillMonomials(Eigen::MatrixXd& design, Eigen::VectorXd& values, const double* xs, const double* ys,
                   const double* zs, int points, int degree) {
    const Eigen::Index cols = design.cols();
    for (int i = 0; i < points; ++i) {
        const double x = xs[i], y = ys[i];
        Eigen::Index col = 0;
        // Both loops also stop at the last column, so a design matrix with fewer terms is filled
        // without writing past it.
        for (int d = 0; d <= degree && col < cols; ++d) {
            // The power of x falls as that of y rises: x = 2, y = 3 and degree 2 fill 1, 2, 3, 4,
            // 6, 9. SurfaceGraphModel::Evaluate() depends on this order.
            for (int k = 0; k <= d && col < cols; ++k) {
                double v = 1.0;
                for (int e = 0; e < d - k; ++e) v *= x;
                for (int e = 0; e < k; ++e) v *= y;
                design(i, col++) = v;
            }
        }
        values(i) = zs[i];
    }
}

}  // namespace

void CFittingCubic::MakeDesignMatrix(Eigen::MatrixXd& design, Eigen::VectorXd& z) {
    // Degree 3 gives 1 + 2 + 3 + 4 = 10 columns.
    FillMonomials(design, z, x_, y_, z_, points_, 3);
}

void CFittingQuartic::MakeDesignMatrix(Eigen::MatrixXd& design, Eigen::VectorXd& z) {
    // Degree 4 adds five more columns, 15 in all.
    FillMonomials(design, z, x_, y_, z_, points_, 4);
}

}  // namespace lumivex::dlg
