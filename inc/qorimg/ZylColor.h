// Small value types of the processing library: a colour held as RGB, XYZ and
// L*a*b* at once (CColor), a point with integer and double coordinates side
// by side (CfPoint), a monitor gamma set with its lookup tables (CGamma), and
// the in-place quicksorts of float and double arrays.
//
// The colour conversions are the program's own: the "Lab" here is CIE RGB
// with a brightness weighting and an equal-energy white, not sRGB/D65, so no
// library Lab conversion gives the same numbers.
#pragma once

#include "qorimg/Export.h"
#include "platform/WinTypes.h"

#include <array>
#include <vector>

// The program's names of the small geometry types.
using CPoint = lumivex::Point;
using CSize = lumivex::Size;
using CRect = lumivex::Rect;

// R, G, B, X, Y, Z, L, a, b; all 0 in a new colour.
class QORIMG_EXPORT CColor {
public:
    CColor() = default;
    CColor(const CColor&) = default;
    CColor& operator=(const CColor&) = default;
    virtual ~CColor() = default;

    // Store components without converting.
    void SetRgb(double r, double g, double b) noexcept { m_R = r, m_G = g, m_B = b; }
    void SetXyz(double x, double y, double z) noexcept { m_X = x, m_Y = y, m_Z = z; }
    void SetLab(double l, double a, double b) noexcept { m_L = l, m_a = a, m_b = b; }
    void Setab(double a, double b) noexcept { m_a = a, m_b = b; }

    double GetR() const noexcept { return m_R; }
    double GetG() const noexcept { return m_G; }
    double GetB() const noexcept { return m_B; }
    double GetX() const noexcept { return m_X; }
    double GetY() const noexcept { return m_Y; }
    double GetZ() const noexcept { return m_Z; }
    double GetL() const noexcept { return m_L; }
    double Geta() const noexcept { return m_a; }
    double Getb() const noexcept { return m_b; }

    // RGB is first weighted by its mean to the power 1.2 (the stored RGB are
    // replaced by the weighted ones), then turned by the normalised CIE 1931
    // matrix.
    void RgbToXyz(double r, double g, double b);
    // The exact inverse matrix, negative components raised to 0, then the
    // inverse brightness weighting.
    void XyzToRgb(double x, double y, double z);
    // Through RgbToXyz against the white 5.6508 (R = G = B = 1).
    void RgbToLab(double r, double g, double b);
    // From the stored L, a, b (or these) back to RGB.
    void LabToRgb(double l, double a, double b);
    void LabToRgb();

    // The same conversions of n colours at once (arrays of n, outputs may
    // not overlap inputs): the numbers one CColor per colour gives, bit for
    // bit, with the arithmetic in vectors where the processor allows.
    // RgbToLab: L, a and b of (r[i], g[i], b[i]).
    static void RgbToLab(const double* r, const double* g, const double* b, int n, double* L, double* a, double* bb);
    // LabToRgb: the R, G and B it leaves for (l[i], a[i], b[i]).
    static void LabToRgb(const double* l, const double* a, const double* b, int n, double* R, double* G, double* B);
    // The same two conversions of float rows, with the arithmetic in float
    // (within 1e-5 of the double formula, relative to the scale of the
    // colour's values); colours holding a value that is not finite or lies
    // beyond the float range the pass keeps safe take the double formula.
    static void RgbToLab(const float* r, const float* g, const float* b, int n, float* L, float* a, float* bb);
    static void LabToRgb(const float* l, const float* a, const float* b, int n, float* R, float* G, float* B);
    // std::cbrt of n values (the math library's own bits); out may not
    // overlap in.
    static void CubeRoots(const double* in, int n, double* out);

private:
    double m_R = 0, m_G = 0, m_B = 0;
    double m_X = 0, m_Y = 0, m_Z = 0;
    double m_L = 0, m_a = 0, m_b = 0;
};

// A point with integer and double coordinates, always set together.
class QORIMG_EXPORT CfPoint : public CPoint {
public:
    CfPoint() = default;
    CfPoint(int ix, int iy) noexcept { Set(ix, iy); }
    // The integer coordinates are the doubles truncated toward zero.
    CfPoint(double dx, double dy) noexcept { Set(dx, dy); }
    CfPoint(const CfPoint&) = default;
    CfPoint& operator=(const CfPoint&) = default;
    virtual ~CfPoint() = default;

    void Set(int ix, int iy) noexcept {
        x = ix;
        y = iy;
        fx = ix;
        fy = iy;
    }
    void Set(double dx, double dy) noexcept {
        x = static_cast<int>(dx);
        y = static_cast<int>(dy);
        fx = dx;
        fy = dy;
    }

    double fx = 0.0;
    double fy = 0.0;
};

// A monitor gamma set: gray gamma, per-colour gammas, white and black points
// and three 256-entry tables. Stored in section "Gamma" of the settings.
class QORIMG_EXPORT CGamma {
public:
    // On, gammas 1, white points 255, black points 0; tables computed.
    CGamma();
    CGamma(const CGamma&) = default;
    CGamma(CGamma&&) noexcept = default;
    CGamma& operator=(const CGamma&) = default;
    CGamma& operator=(CGamma&&) noexcept = default;
    virtual ~CGamma() = default;

    int GetState() const noexcept { return m_bOn; }
    int Enable() const noexcept { return m_bOn; }
    void SetState(int on) noexcept { m_bOn = on; }

    void SetGamma(double gamma) noexcept { m_fGamma = gamma; }
    double GetGamma() const noexcept { return m_fGamma; }
    void SetColor(double r, double g, double b) noexcept { m_fColor = {r, g, b}; }
    void GetColor(double& r, double& g, double& b) const noexcept { r = m_fColor[0], g = m_fColor[1], b = m_fColor[2]; }
    void SetWhite(double r, double g, double b) noexcept { m_fWhite = {r, g, b}; }
    void GetWhite(double& r, double& g, double& b) const noexcept { r = m_fWhite[0], g = m_fWhite[1], b = m_fWhite[2]; }
    void SetBlack(double r, double g, double b) noexcept { m_fBlack = {r, g, b}; }
    void GetBlack(double& r, double& g, double& b) const noexcept { r = m_fBlack[0], g = m_fBlack[1], b = m_fBlack[2]; }

    // table[c][i] = trunc(t (white - black) + black), t = (i / 255)^(gray
    // gamma x colour gamma) clamped to 0..1.
    void Calc();
    // Gammas 1, black 0, white 255, tables recomputed; the on-flag stays.
    void Init();
    // Colour 0, 1 or 2.
    double* GetGammaTbl(int colour) noexcept { return m_Table[static_cast<std::size_t>(colour)].data(); }
    const double* GetGammaTbl(int colour) const noexcept { return m_Table[static_cast<std::size_t>(colour)].data(); }
    // The table entry of v truncated toward zero and clamped to 0..255.
    double Convert(double v, int colour) const noexcept;
    // Every colour gamma 1, black point 0 and white - black 255 (the gray
    // gamma is not looked at).
    bool IsPure() const noexcept;

    // Reads every value (a missing "ON" reads as off), then Calc.
    void Load();
    // The ten values only when on; "ON" always.
    void Save() const;

private:
    int m_bOn = 1;
    double m_fGamma = 1.0;
    std::array<double, 3> m_fColor{1.0, 1.0, 1.0};
    std::array<double, 3> m_fWhite{255.0, 255.0, 255.0};
    std::array<double, 3> m_fBlack{0.0, 0.0, 0.0};
    std::array<std::vector<double>, 3> m_Table;
    int m_nTableSize = 256;
};

// Sorts values[first..last] (both inclusive) ascending in place; a range with
// first >= last is left alone.
QORIMG_EXPORT void QuickSort(float* values, int first, int last);
QORIMG_EXPORT void QuickSort(double* values, int first, int last);
