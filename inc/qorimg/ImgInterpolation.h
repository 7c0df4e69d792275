// The interpolator of the processing library: samples a processing image at
// fractional positions by one of five methods, maps output pixels onto the
// source under a shift, a rotation about a centre and a scale, and fetches
// whole output rows of a shifted or rotated source.
//
// It serves the resolution change, the row-wise rotation, the compositing
// and the median stacking. The source is not owned and must outlive the
// interpolator and must not be resized while the row table is in use.
//
// Pixel reads: when every plane of the source is one block (allocation
// policy other than 0), the row table keeps the row addresses of the planes,
// whose blocks stay pinned for the table's life, and a read is two indexed
// loads. On block-wise stores the table stays empty and every read asks the
// store for the pixel's address, pinned until the value is read, so no
// unpinned address is ever used across fetches of other threads; the
// whole-pixel row fetch pins the row it copies.
//
// Sampling (Do, GetPixData, the point interpolators and the row fetches)
// only reads and may run on several threads at once; SetBParam and
// GetImageYaddress must not run while others sample.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QORIMG_EXPORT CInterp {
public:
    // Registered as "InterpolationMethod": "NONE", "BILINEAR", "BICUBIC",
    // "LANCZOS2", "LANCZOS3", "NEAREST".
    enum Method : std::int32_t { NONE = -1, BILINEAR = 0, BICUBIC = 1, LANCZOS2 = 2, LANCZOS3 = 3, NEAREST = 4 };
    // The row-fetch variant: whole-pixel shift (rows copied), fractional
    // shift (every value sampled), rotation about the centre.
    enum ShiftMethod : std::int32_t { SHIFT_INT = 0, SHIFT_FLOAT = 1, SHIFT_ROTATE = 2 };

    explicit CInterp(Method method);
    // Fractional kind on the source, row table built; the int is not used.
    CInterp(Method method, CZylImage* src, int unused);
    CInterp(const CInterp&) = delete;
    CInterp& operator=(const CInterp&) = delete;
    ~CInterp();

    // Row-fetch set-up. The centre is the source's standard centre when
    // useStdCentre is not 0, else (width x 0.5, height x 0.5). Rebuilds the
    // row table.
    void SetBParam(ShiftMethod kind, CZylImage* src, double startX, double endX, int normalize, float outside,
                   int planeSel, double sinR, double cosR, double scale, int useStdCentre);
    // Pixel-query set-up; the shift kind follows from cosine and the shifts.
    // Leaves the column range, the levels and the row table as they are.
    void SetBParam(CZylImage* src, double shiftX, double shiftY, double sinR, double cosR, double scale,
                   int useStdCentre, int planeSel, float outside);
    void GetImageYaddress();

    // The plane's value at (x, y) by the method; 0.0 when the point
    // interpolator refuses the position or the method is not 0..4.
    float Do(double x, double y, int plane) const;
    // One source pixel; the coordinates are not range-tested.
    float GetPixData(int x, int y, int plane) const;

    // Output pixel (x, y) after the pixel-query set-up: raw, or each plane
    // on its 0..255 scale. Selector -1 on a colour source mixes 0.299,
    // 0.587, 0.114. Outside the source: the outside value, *outside = 1.
    float GetBPixelGrayRaw(int x, int y, int* outside, double* srcX, double* srcY) const;
    float GetBPixelGray256f(int x, int y, int* outside, double* srcX, double* srcY) const;
    // Lightness (plane 0) and chroma (planes 0 and 1) with the scale.
    float GetPixelL(int x, int y) const;
    void GetPixelAb(int x, int y, double* a, double* b) const;

    // Output rows (after the row-fetch set-up). y is the row in source terms
    // before rotation. The three-output form writes end column - start
    // column values into p (and q, r for selector -1); the one-output form
    // the raw plane named by the selector. The median form writes, for each
    // of `selector` planes, end column - start column + 1 values and flags
    // (1 taken from the source, 0 outside), plane after plane.
    void GetBLine(double y, float* p, float* q, float* r) const;
    void GetBLine(double y, float* p) const;
    void GetBLineMed(double y, float* values, int* flags) const;

    // Japanese display name, English name; empty for any other value.
    static std::string GetString(Method method);
    static std::string GetEngString(Method method);
    // "Bilinear", "Bicubic", "Lanczos2", "Lanczos3", "NearestNeighbor" in any
    // case give 0..4; anything else -1.
    static Method GetMethod(const std::string& name);

    Method GetMethodValue() const noexcept { return m_Method; }
    ShiftMethod GetShiftMethod() const noexcept { return m_ShiftMethod; }
    // Whether the row table holds addresses (every plane one block).
    bool HasRowTable() const noexcept { return !m_RowTable.empty(); }

    static double KernelBicubic(double x, double a);
    static double KernelLanczos(double x, double a);

protected:
    int Bilinear(const CZylImage* src, int plane, double x, double y, float* out) const;
    int Bicubic(const CZylImage* src, int plane, double x, double y, float* out) const;
    int Lanczos2(const CZylImage* src, int plane, double x, double y, float* out) const;
    int Lanczos3(const CZylImage* src, int plane, double x, double y, float* out) const;
    int Nearest(const CZylImage* src, int plane, double x, double y, float* out) const;
    static float Calc(const double* rowWeights, const float* samples, const double* colWeights, int taps);

    float GetBPixelGrayRaw(double x, double y, int plane) const;
    float GetBPixelGray256f(double x, double y, int plane) const;

    void GetBLine_int(double y, float* p, float* q, float* r) const;
    void GetBLine_float(double y, float* p, float* q, float* r) const;
    void GetBLine_rotate(double y, float* p, float* q, float* r) const;
    void GetBLine_int(double y, float* p) const;
    void GetBLine_float(double y, float* p) const;
    void GetBLine_rotate(double y, float* p) const;
    void GetBLineMed_int(double y, float* values, int* flags) const;
    void GetBLineMed_float(double y, float* values, int* flags) const;
    void GetBLineMed_rotate(double y, float* values, int* flags) const;

private:
    float Pix(const CZylImage* src, int x, int y, int plane) const;
    // out[k] = Do(startX + (from + k), y, plane) for k < count; a separable
    // method over the row table computes each weight set once per distinct
    // fraction instead of once per sample.
    void DoRow(double startX, int from, int count, double y, int plane, float* out) const;
    // DoRow over a source without a row table: the rows of y pinned once.
    void DoRowPinned(double startX, int from, int count, double y, int plane, float* out) const;
    int Separable(const CZylImage* src, int plane, double x, double y, float* out, int taps, double a,
                  bool lanczos) const;
    // Writes the three-output conversion of samples s[0..2] at index k.
    void Put3(float* p, float* q, float* r, int k, const float* s, bool inFloat) const;
    void Fill3(float* p, float* q, float* r, int from, int to) const;
    void SourcePoint(int x, int y, bool scaled, double* sx, double* sy) const;
    int SourcePlane(int plane) const;

    Method m_Method;
    ShiftMethod m_ShiftMethod = SHIFT_INT;
    CZylImage* m_pSrc = nullptr;
    double m_fStartX = 0.0, m_fEndX = 0.0;
    int m_nStartX = -1, m_nEndX = -1;
    int m_bNormalize = 0;
    float m_fOutside = 0.0f;
    int m_nPlaneSel = 0;
    double m_fSin = 0.0, m_fCos = 0.0;
    double m_fScale = 1.0;
    double m_fShiftX = 0.0, m_fShiftY = 0.0;
    CfPoint m_Center{0.0, 0.0};
    int m_nWidth = 0, m_nHeight = 0;
    int m_nColor = 0;
    float m_fLevelMin[3] = {0, 0, 0};
    float m_fLevelFactor[3] = {0, 0, 0};
    double m_fLevelMinD[3] = {0, 0, 0};
    double m_fLevelRangeD[3] = {1, 1, 1};
    // Row addresses, plane after plane, and the pins that keep them valid.
    std::vector<const float*> m_RowTable;
    std::vector<std::unique_ptr<CVmImage::AutoReleaseHandle>> m_Pins;
    int m_nTablePlanes = 0;
    int m_nPlaneTop[5] = {0, 0, 0, 0, 0};
};

// A line buffer of median stacking: values (read as floats) and flags of one
// length.
class QORIMG_EXPORT CLineData {
public:
    explicit CLineData(int length);
    virtual ~CLineData();
    CLineData(const CLineData&) = delete;
    CLineData& operator=(const CLineData&) = delete;

    float* Values() noexcept { return m_Values.data(); }
    int* Flags() noexcept { return m_Flags.data(); }
    int GetLength() const noexcept { return int(m_Values.size()); }

private:
    std::vector<float> m_Values;
    std::vector<int> m_Flags;
};
