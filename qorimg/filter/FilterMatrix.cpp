// Kernel matrices and their builders.
#include "qorimg/FilterMatrix.h"
#include "qorimg/RefusedParameter.h"

#include "platform/CLocaleText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Builds square convolution kernels of side 2 * nR + 1, stored row by row with the centre in the
// middle element. The builders size the matrix through MakeMtx, which discards the old contents,
// and then fill it by offsets from the centre. Blurring and sharpening kernels end in Normalize so
// that their weights sum to 1, while the Laplacian and the masks keep raw values. A return of 0
// means a refused request.
constexpr int kMaxRadius = CFilterMatrix::kLargestRadius;

inline double D2(int x, int y) { return double(x) * double(x) + double(y) * double(y); }

// A radius-like double truncated toward zero into [lo, kMaxRadius]; NaN
// and values below lo give lo.
inline int TruncRadius(double v, int lo) {
    const double t = std::trunc(v);
    // The negated test also catches NaN, for which the comparison is false.
    if (!(t >= double(lo))) return lo;
    return t > double(kMaxRadius) ? kMaxRadius : int(t);
}

}  // namespace

CFilterMatrix::CFilterMatrix(int nR, int required) { (void)MakeMtx(nR, required, 0); }  // sizes as asked

CFilterMatrix::CFilterMatrix(int nR, const float* values, int count) { (void)SetMtx(nR, values, count); }

CFilterMatrix::CFilterMatrix(int nR, const double* values, int count) { (void)SetMtx(nR, values, count); }

CFilterMatrix::CFilterMatrix(const CFilterMatrix& other) { *this = other; }

CFilterMatrix& CFilterMatrix::operator=(const CFilterMatrix& other) {
    if (this == &other) return *this;
    if (!other.m_pValues) {
        m_pValues.reset();
        Init();
        return *this;
    }
    // The copy is allocated before any member changes, so a failed allocation leaves this matrix
    // as it was.
    auto values = std::make_unique<float[]>(std::size_t(other.m_nCount));
    std::memcpy(values.get(), other.m_pValues.get(), std::size_t(other.m_nCount) * sizeof(float));
    m_pValues = std::move(values);
    m_nR = other.m_nR;
    m_nSide = other.m_nSide;
    m_nCount = other.m_nCount;
    return *this;
}

void CFilterMatrix::Init() noexcept {
    m_pValues.reset();
    m_nR = m_nSide = m_nCount = 0;
}

// The size comes from nR alone; required is only checked against it. With nR 1 there are 9
// elements, so required 10 returns 0, yet the nine zeros stay allocated.
int CFilterMatrix::MakeMtx(int nR, int required, int zeroFill) {
    m_pValues.reset();
    Init();
    if (nR < 0) return 0;
    if (nR > kMaxRadius) throw std::bad_alloc();
    m_nR = nR;
    m_nSide = 2 * nR + 1;
    m_nCount = m_nSide * m_nSide;
    m_pValues = std::make_unique<float[]>(std::size_t(m_nCount));
    if (required != 0 && required > m_nCount) return 0;
    if (zeroFill) std::memset(m_pValues.get(), 0, std::size_t(m_nCount) * sizeof(float));
    return 1;
}

// A count of 0 means a full matrix. With nR 1 and count 5 the last four elements are 0. A negative
// count passes MakeMtx and is stopped before the copy.
int CFilterMatrix::SetMtx(int nR, const float* values, int count) {
    if (!MakeMtx(nR, count, 0)) return 0;
    const int n = count == 0 ? m_nCount : count;
    if (n < 0 || !values) return 0;
    std::memcpy(m_pValues.get(), values, std::size_t(n) * sizeof(float));
    // Elements beyond a short count are 0 rather than unset.
    for (int i = n; i < m_nCount; ++i) m_pValues[std::size_t(i)] = 0.0f;
    return 1;
}

int CFilterMatrix::SetMtx(int nR, const double* values, int count) {
    if (!MakeMtx(nR, count, 0)) return 0;
    const int n = count == 0 ? m_nCount : count;
    if (n < 0 || !values) return 0;
    for (int i = 0; i < m_nCount; ++i) m_pValues[std::size_t(i)] = i < n ? float(values[i]) : 0.0f;
    return 1;
}

// Offsets count from the centre: with nR 2, (0, -1) gives 1 * 5 + 2 = 7. The range test is on the
// combined index, so callers keep x within [-nR, nR].
float* CFilterMatrix::GetMtxPtr(int x, int y) noexcept {
    const long long i = (long long)(y + m_nR) * m_nSide + (x + m_nR);
    return m_pValues && i >= 0 && i < m_nCount ? m_pValues.get() + i : nullptr;
}

const float* CFilterMatrix::GetMtxPtr(int x, int y) const noexcept {
    return const_cast<CFilterMatrix*>(this)->GetMtxPtr(x, y);
}

float CFilterMatrix::GetPrm(int index) const noexcept {
    return m_pValues && index >= 0 && index < m_nCount ? m_pValues[std::size_t(index)] : 0.0f;
}

float CFilterMatrix::GetPrm(int x, int y) const noexcept {
    const float* p = GetMtxPtr(x, y);
    return p ? *p : 0.0f;
}

void CFilterMatrix::Normalize() noexcept {
    if (!m_pValues) return;
    float sum = 0.0f;
    for (int i = 0; i < m_nCount; ++i) sum += m_pValues[std::size_t(i)];
    if (sum == 0.0f) return;
    for (int i = 0; i < m_nCount; ++i) m_pValues[std::size_t(i)] /= sum;
}

// Only the upper end is tested, so negative finite values pass; minus infinity is refused by
// isfinite. A null parameter is reported as an empty name.
void CFilterMatrix::RequireSize(const char* what, double value, double largest, const char* parameter) {
    if (std::isfinite(value) && value <= largest) return;
    // Numbers in the "C" locale, whatever the program's.
    using lumivex::text::format_c;
    const std::string text = std::isnan(value)   ? format_c("%s must be a number, not nan", what)
                             : std::isinf(value) ? format_c("%s must be a finite number, not %.10g", what, value)
                                                 : format_c("%s %.10g is beyond the largest the filter builds (%.10g)",
                                                            what, value, largest);
    throw lumivex::RefusedParameter(parameter ? parameter : "", text);
}

// The kernel reaches about 2.8 sigma: sigma 2 gives trunc(6.6) = 6. Small, negative and NaN sigmas
// give 1.
int CFilterMatrix::GetGaussian_nR(double sigma) noexcept {
    const double n = std::trunc(sigma * 2.8 + 1.0);
    if (!(n >= 2.0)) return 1;
    return n > double(kMaxRadius) ? kMaxRadius : int(n);
}

int CFilterMatrix::MakeGaussian(double sigma) { return MakeGaussian(GetGaussian_nR(sigma), sigma); }

// A sigma of -1 stands for nR. Other negative values act like their absolute value, because sigma
// enters squared.
int CFilterMatrix::MakeGaussian(int nR, double sigma) {
    if (!MakeMtx(nR, 0, 0)) return 0;
    if (sigma == -1.0) sigma = nR;
    float* v = m_pValues.get();
    // Sigma 0 would divide by zero below, so the kernel becomes a single 1 in the centre.
    if (sigma == 0.0) {
        std::memset(v, 0, std::size_t(m_nCount) * sizeof(float));
        v[m_nCount / 2] = 1.0f;
        return 1;
    }
    for (int y = -nR; y <= nR; ++y)
        for (int x = -nR; x <= nR; ++x) *v++ = float(std::exp(D2(x, y) / (sigma * (-2.0) * sigma)));
    Normalize();
    return 1;
}

// The centre gets 1 and the other elements within radius get weight. With nR 1, radius 1 and
// weight 0.5 the sum is 1 + 4 * 0.5 = 3, so the centre ends at 1/3 and its four neighbours at 1/6.
int CFilterMatrix::MakeMean(int nR, double radius, double weight) {
    if (!MakeMtx(nR, 0, 1)) return 0;
    if (radius == -1.0) radius = nR;
    const double r2 = radius * radius;
    for (int y = -nR; y <= nR; ++y)
        for (int x = -nR; x <= nR; ++x)
            if (D2(x, y) <= r2) *GetMtxPtr(x, y) = (x == 0 && y == 0) ? 1.0f : float(weight);
    Normalize();
    return 1;
}

// Here radius bounds the squared distance: 1 takes four neighbours, 2 takes eight. With four
// neighbours and strength 0.5 each is -0.5 and the centre is 4 * 0.5 + 1 = 3, a sum of 1 that
// keeps flat areas unchanged.
int CFilterMatrix::MakeSharp(double radius, double strength) {
    const int nR = TruncRadius(radius, 1);
    if (!MakeMtx(nR, 0, 1)) return 0;
    if (radius == -1.0) radius = nR;
    int n = 0;
    for (int y = -nR; y <= nR; ++y)
        for (int x = -nR; x <= nR; ++x)
            if ((x != 0 || y != 0) && D2(x, y) <= radius) {
                *GetMtxPtr(x, y) = float(-strength);
                ++n;
            }
    *GetMtxPtr(0, 0) = float(double(n) * strength + 1.0);
    Normalize();
    return 1;
}

// The centre equals the number of -1 neighbours, so the sum is 0 and a flat area gives 0. The
// radius bounds the squared distance, as in MakeSharp.
int CFilterMatrix::MakeLaplacian(int nR, double radius) {
    if (!MakeMtx(nR, 0, 1)) return 0;
    if (radius == -1.0) radius = nR;
    int n = 0;
    for (int y = -nR; y <= nR; ++y)
        for (int x = -nR; x <= nR; ++x)
            if ((x != 0 || y != 0) && D2(x, y) <= radius) {
                *GetMtxPtr(x, y) = -1.0f;
                ++n;
            }
    *GetMtxPtr(0, 0) = float(n);
    return 1;
}

// Returns the number of ones rather than a success flag: nR 2 with radius 2 gives 13.
int CFilterMatrix::MakeMask(int nR, double radius) {
    if (!MakeMtx(nR, 0, 1)) return 0;
    if (radius == -1.0) radius = nR;
    const double r2 = radius * radius;
    int n = 0;
    for (int y = -nR; y <= nR; ++y)
        for (int x = -nR; x <= nR; ++x)
            if (D2(x, y) <= r2) {
                *GetMtxPtr(x, y) = 1.0f;
                ++n;
            }
    return n;
}

int CFilterMatrix::MakeCFAMask(int colour, int bayer) {
    struct Offset {
        int x, y;
    };
    static constexpr Offset kAxes[4] = {{0, -2}, {-2, 0}, {2, 0}, {0, 2}};
    static constexpr Offset kNear[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr Offset kCorners[4] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
    const Offset* set = nullptr;
    if (bayer) {
        if (colour != 0 && colour != 1 && colour != 2) return 0;
        if (!MakeMtx(colour == 1 ? 1 : 2, 0, 1)) return 0;
        set = colour == 1 ? kNear : kAxes;
    } else {
        if (!MakeMtx(2, 0, 1)) return 0;
        // Checked after MakeMtx here, so a refused colour leaves a zeroed 5 by 5 matrix, while the
        // branch above keeps the old contents.
        if (colour != 0 && colour != 1 && colour != 2) return 0;
        set = colour == 1 ? kAxes : kCorners;
    }
    for (int i = 0; i < 4; ++i) *GetMtxPtr(set[i].x, set[i].y) = 1.0f;
    return 4;
}

// Offsets outside the square clamp to the nearest border element: with nR 1, (2, 0) becomes column
// 2 of row 1, index 5.
int CFilterMatrix::GetIndex(int x, int y, int nR) noexcept {
    const int side = 2 * nR + 1;
    int col = x + nR, row = y + nR;
    col = col < 0 ? 0 : col > 2 * nR ? 2 * nR : col;
    row = row < 0 ? 0 : row > 2 * nR ? 2 * nR : row;
    return row * side + col;
}

float CFilterMatrix::Hokan4(float a, float b, float c, float d, float fx, float fy) noexcept {
    return (1.0f - fy) * (1.0f - fx) * a + (1.0f - fx) * fy * c + (1.0f - fy) * fx * b + fx * fy * d;
}

int CFilterMatrix::MakeGuideErrorCanceller(int nR, double length, double angle, double strength) {
    if (!MakeMtx(nR, 0, 1)) return 0;
    if (length == -1.0) length = nR;  // the line spans the whole row (callers keep length <= nR)
    const double theta = (90.0 - angle) * 3.141592653589793 / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    CFilterMatrix line;
    if (!line.MakeMtx(nR, 0, 1)) return 0;
    for (int x = -nR; x <= nR; ++x)
        if (x != 0) *line.GetMtxPtr(x, 0) = -1.0f;
    float lineSum = 0.0f;
    for (int i = 0; i < line.m_nCount; ++i) lineSum += line.m_pValues[std::size_t(i)];
    *line.GetMtxPtr(0, 0) = 1.0f - lineSum;
    const float* L = line.m_pValues.get();
    float total = 0.0f;
    for (int y = -nR; y <= nR; ++y)
        for (int x = -nR; x <= nR; ++x) {
            // The centre is set last, from the sum of all the others, so it must stay out of
            // total.
            if (x == 0 && y == 0) continue;
            // Each target element is turned back into the frame of the horizontal line and sampled
            // there between four elements. Angle 90 makes theta 0 and leaves the line horizontal;
            // angle 0 makes it vertical.
            const double u = x * c - y * s;
            const double v = y * c + x * s;
            const double fu = std::floor(u), cu = std::ceil(u), fv = std::floor(v), cv = std::ceil(v);
            const float a = L[GetIndex(int(fu), int(fv), nR)];
            const float b = L[GetIndex(int(cu), int(fv), nR)];
            const float cc = L[GetIndex(int(fu), int(cv), nR)];
            const float d = L[GetIndex(int(cu), int(cv), nR)];
            const float value = Hokan4(a, b, cc, d, float(u - fu), float(v - fv));
            *GetMtxPtr(x, y) = value;
            total += value;
        }
    *GetMtxPtr(0, 0) = float((1.0 - double(total)) * strength);
    // With nR 1, angle 90 and strength 2 the line gives -1 on both sides, so the centre is (1 + 2)
    // * 2 = 6. Dividing by the sum 4 gives -0.25, 1.5, -0.25.
    Normalize();
    return 1;
}

GaussianKernel1D MakeGaussianKernel1D(float sigma) {
    CFilterMatrix matrix;
    (void)matrix.MakeGaussian(double(sigma));  // cannot fail for the radii GetGaussian_nR gives
    GaussianKernel1D k;
    k.radius = matrix.GetR();
    k.size = 2 * k.radius + 1;
    // The middle row lies in contiguous memory. It is only part of a matrix that sums to 1, so the
    // row is scaled again below to sum to 1 itself.
    const float* row = matrix.GetMtxPtr(-k.radius, 0);
    k.weights.assign(row, row + k.size);
    float sum = 0.0f;
    for (float w : k.weights) sum += w;
    if (sum != 0.0f)
        for (float& w : k.weights) w /= sum;
    return k;
}
