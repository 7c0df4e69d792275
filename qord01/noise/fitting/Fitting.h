// Least-squares polynomial surfaces z = f(x, y) through sample points, for
// the flat-field sample-point graph. Not part of the library's published
// headers: the flattening dialog and the library's tests reach it here.
//
// x and y are image pixel coordinates (column, row), z the sampled
// brightness. The caller's arrays are only read during Solve and are not
// kept beyond it. The flat and parabolic kinds go through their normal
// equations and a Gauss-Jordan elimination with full pivoting; a singular
// or oversized system shows "Fitting error: %d" through lumivex::ShowMessage
// and leaves the coefficients untouched. The cubic and quartic kinds solve
// the over-determined system by singular-value decomposition and never
// fail: rank-deficient sets give the minimum-norm coefficients.
//
// One object serves one fit at a time (user-interface thread only); its
// work matrices are kept between fits.
#pragma once

#include "qord01_core/Export.h"

#include <Eigen/Dense>

#include <memory>

namespace lumivex::dlg {

// A matrix of doubles whose element (r, c) is stored at c * rows + r.
struct QORD01_CORE_EXPORT FittingWorkMatrix {
    int rows = 0;
    int cols = 0;
    std::unique_ptr<double[]> data;

    FittingWorkMatrix();
    // Replaces the storage by rows x cols doubles left uninitialised unless
    // it already has that size.
    void Resize(int r, int c);
    double& At(int r, int c) noexcept { return data[std::size_t(c) * std::size_t(rows) + std::size_t(r)]; }
    double At(int r, int c) const noexcept { return data[std::size_t(c) * std::size_t(rows) + std::size_t(r)]; }
};

// Result codes of SolveGaussJordan.
inline constexpr int kGaussJordanSolved = 0;
inline constexpr int kGaussJordanRefused = 1;
inline constexpr int kGaussJordanSingular = 2;

// Solves the n x n system in matrix (left overwritten) for the right-hand
// side whose first n entries receive the solution. Refuses (1) n < 0, n not
// below the matrix's row count or fewer than 2 columns; 2 for a pivot below
// 1e-10 in magnitude (or not a number) or a column chosen twice.
[[nodiscard]] QORD01_CORE_EXPORT int SolveGaussJordan(FittingWorkMatrix& matrix, FittingWorkMatrix& rhs, int n);

class QORD01_CORE_EXPORT CFitting {
public:
    static constexpr int kWorkSize = 100;

    CFitting();
    virtual ~CFitting();
    CFitting(const CFitting&) = delete;
    CFitting& operator=(const CFitting&) = delete;

    // 1 when the term-count coefficients were written, else 0 (no terms,
    // fewer points than terms and null arrays silently; a failed
    // elimination with its message).
    [[nodiscard]] int Solve(const double* x, const double* y, const double* z, int points, double* coefficients,
                            int terms);

protected:
    // One row per sample and one column per term, the values in z.
    virtual void MakeDesignMatrix(Eigen::MatrixXd& design, Eigen::VectorXd& z);
    // The upper-left terms x terms block of the normal matrix and the first
    // terms entries of the right-hand side.
    virtual void MakeNormalEquation();

    int points_ = 0;
    int terms_ = 0;
    double* coefficients_ = nullptr;
    const double* x_ = nullptr;
    const double* y_ = nullptr;
    const double* z_ = nullptr;
    FittingWorkMatrix normal_;
    FittingWorkMatrix rhs_;
};

// z = a x + b y + c; coefficients a, b, c.
class QORD01_CORE_EXPORT CFittingFlat : public CFitting {
public:
    static constexpr int kTerms = 3;

protected:
    void MakeNormalEquation() override;
};

// z = k (x² + y²) + a x + b y + c; coefficients k, a, b, c.
class QORD01_CORE_EXPORT CFittingParabolic : public CFitting {
public:
    static constexpr int kTerms = 4;

protected:
    void MakeNormalEquation() override;
};

// Terms 1, x, y, x², xy, y², x³, x²y, xy², y³.
class QORD01_CORE_EXPORT CFittingCubic : public CFitting {
public:
    static constexpr int kTerms = 10;

protected:
    void MakeDesignMatrix(Eigen::MatrixXd& design, Eigen::VectorXd& z) override;
};

// The cubic terms, then x⁴, x³y, x²y², xy³, y⁴.
class QORD01_CORE_EXPORT CFittingQuartic : public CFitting {
public:
    static constexpr int kTerms = 15;

protected:
    void MakeDesignMatrix(Eigen::MatrixXd& design, Eigen::VectorXd& z) override;
};

}  // namespace lumivex::dlg
