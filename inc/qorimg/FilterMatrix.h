// The square kernel matrix of every convolution, rank and mask filter of the
// processing library, and the normalised one-dimensional Gaussian that the
// focus evaluation and the starry masks take.
//
// A matrix of radius nR holds (2 nR + 1)^2 single-precision weights row by
// row: element (x, y), x the horizontal and y the vertical offset in
// [-nR, nR] (y grows downward), lies at (y + nR) (2 nR + 1) + (x + nR); the
// centre is at count / 2. Weights are computed in double precision and
// stored as float; sums over a matrix are single precision in element order.
// In every builder that takes a radius, sigma or length besides nR, the
// value -1 exactly stands for nR. A size whose element count does not fit an
// int throws std::bad_alloc, as an allocation failure does.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>
#include <memory>
#include <vector>

class QORIMG_EXPORT CFilterMatrix {
public:
    // The largest radius whose (2 nR + 1)^2 elements fit an int.
    static constexpr int kLargestRadius = 23169;
    // The largest Gaussian sigma whose kernel (nR = trunc(2.8 sigma + 1))
    // stays within that radius.
    static constexpr double kLargestGaussianSigma = (kLargestRadius - 1) / 2.8;

    // The one check of a radius or size that a caller hands in from outside
    // (a script, a history written by hand or by another program): throws
    // std::length_error (lumivex::RefusedParameter of `parameter`, the
    // name the history records, when given) naming `what` and the value when
    // it is NaN, infinite or above `largest`, so that nothing is made for
    // it. Negative finite values pass: every filter reads them as its
    // smallest size.
    static void RequireSize(const char* what, double value, double largest, const char* parameter = nullptr);

    CFilterMatrix() = default;
    // MakeMtx(nR, required, 0); a failing size leaves the matrix unset.
    CFilterMatrix(int nR, int required);
    CFilterMatrix(int nR, const float* values, int count);
    CFilterMatrix(int nR, const double* values, int count);
    CFilterMatrix(const CFilterMatrix& other);
    CFilterMatrix& operator=(const CFilterMatrix& other);
    virtual ~CFilterMatrix() = default;

    // nR, side and count set for the radius and the old values freed; 0 when
    // a non-zero `required` exceeds the count (the matrix keeps its new size,
    // values unset) or nR is negative (the matrix is then empty). With
    // zeroFill every element becomes 0.
    [[nodiscard]] int MakeMtx(int nR, int required, int zeroFill);
    // Copies the first `count` values (0: the whole matrix); 0 when the
    // count exceeds the matrix.
    [[nodiscard]] int SetMtx(int nR, const float* values, int count);
    [[nodiscard]] int SetMtx(int nR, const double* values, int count);

    // Address of element (x, y); null when the linear index lies outside the
    // matrix (only the linear index is checked: (-nR, y) is the start of row
    // y).
    float* GetMtxPtr(int x, int y) noexcept;
    const float* GetMtxPtr(int x, int y) const noexcept;
    // 0 outside the matrix.
    float GetPrm(int index) const noexcept;
    float GetPrm(int x, int y) const noexcept;
    // Divides every element by the sum of all (nothing when it is 0).
    void Normalize() noexcept;

    int GetR() const noexcept { return m_nR; }
    int GetSide() const noexcept { return m_nSide; }
    int GetCount() const noexcept { return m_nCount; }
    const float* GetValues() const noexcept { return m_pValues.get(); }

    // trunc(sigma x 2.8 + 1) when that is at least 2, else 1 (NaN and
    // negative sigmas give 1).
    static int GetGaussian_nR(double sigma) noexcept;

    // The builders return 1 (MakeMask and MakeCFAMask return counts).
    // exp(d^2 / (-2 sigma^2)) normalised; sigma 0 gives the identity.
    [[nodiscard]] int MakeGaussian(double sigma);
    [[nodiscard]] int MakeGaussian(int nR, double sigma);
    // The disc d^2 <= radius^2 of `weight`, the centre 1, normalised.
    [[nodiscard]] int MakeMean(int nR, double radius, double weight);
    // nR = max(1, trunc(radius)); -strength where 0 < d^2 <= radius (the
    // radius compared with the squared distance itself), the centre
    // n strength + 1, normalised.
    [[nodiscard]] int MakeSharp(double radius, double strength);
    // -1 where 0 < d^2 <= radius, the centre their count; not normalised.
    [[nodiscard]] int MakeLaplacian(int nR, double radius);
    // 1 where d^2 <= radius^2; the number of ones.
    [[nodiscard]] int MakeMask(int nR, double radius);
    // The four same-colour neighbours of a colour-filter site (colour 0
    // red, 1 green, 2 blue; Bayer or honeycomb layout); 4, or 0 for another
    // colour.
    [[nodiscard]] int MakeCFAMask(int colour, int bayer);
    // The line kernel turned to a guiding error's direction (degrees; 90
    // horizontal, 0 vertical), normalised.
    [[nodiscard]] int MakeGuideErrorCanceller(int nR, double length, double angle, double strength);

protected:
    void Init() noexcept;
    // (x + nR, y + nR) each clamped into [0, 2 nR], as a linear index.
    static int GetIndex(int x, int y, int nR) noexcept;
    // Bilinear: a at (floor, floor), b at (ceil column, floor row), c at
    // (floor column, ceil row), d at (ceil, ceil).
    static float Hokan4(float a, float b, float c, float d, float fx, float fy) noexcept;

private:
    std::unique_ptr<float[]> m_pValues;
    int m_nR = 0;
    int m_nSide = 0;
    int m_nCount = 0;
};

// A normalised one-dimensional Gaussian: `size` = 2 radius + 1 weights,
// the centre in the middle, summing to 1 in single precision.
struct QORIMG_EXPORT GaussianKernel1D {
    std::int32_t size = 0;
    std::int32_t radius = 0;
    std::vector<float> weights;
};

// The centre row of CFilterMatrix::MakeGaussian(sigma), each weight divided
// by the row's single-precision sum (left to right).
QORIMG_EXPORT GaussianKernel1D MakeGaussianKernel1D(float sigma);
