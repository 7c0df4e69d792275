// Painting straight into an image's pixels for the program's drawing tools:
// the pen (foreground or background colour, or the local mean or median of
// a neighbourhood) with an undo list of the pixels it changed, and
// rectangles and ellipses in the foreground colour, outlined or filled.
//
// Rules all of them share:
// - Every write is clipped to the drawing area: the selection that the
//   document's first view reports (WM_GET_SELECTION_RECT, clamped to the
//   image), or the whole image without a document or view. Rectangles are
//   left, top, right, bottom with right and bottom exclusive.
// - Colours are three floats (red, green, blue) on the 0..255 display scale
//   of each plane's levels; a monochrome image takes the red one. The
//   colours are not initialised: SetColor comes first.
// - Images must hold 32-bit float pixels; at most three planes are painted.
// - Nothing is kept of the images and documents passed in.
#pragma once

#include "qordcm_core/Export.h"

#include "platform/WinTypes.h"
#include "qorimg/ZylColor.h"

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

class CLumivexDocInterface;
class CZylImage;

class QORDCM_CORE_EXPORT CPrcDrawing {
public:
    CPrcDrawing() = default;
    CPrcDrawing(const CPrcDrawing&) = default;
    CPrcDrawing& operator=(const CPrcDrawing&) = default;
    virtual ~CPrcDrawing();

    // which 0: the foreground, 1: the background; other values change
    // nothing.
    void SetColor(float red, float green, float blue, int which);
    // From 0x00BBGGRR.
    void SetColor(lumivex::Colour colour, int which);

    // The drawing area of the image (see the file comment).
    static void GetDrawingRect(CLumivexDocInterface* doc, const CZylImage* image, CRect* rect);
    // Writes the display-scale value (SetPixelGray256f) or the raw value
    // when (x, y) lies inside the rectangle; else nothing.
    static void SetPixelGray256f(CZylImage* image, int x, int y, float value, int plane, const CRect& rect);
    static void SetPixelGrayRaw(CZylImage* image, int x, int y, float value, int plane, const CRect& rect);

protected:
    float m_fFore[3];
    float m_fBack[3];
};

// The pen settings the user edits (section "PrcPen": "PenType", "MeanStrong",
// "MeanR", "MedianR"), read at construction and written back at
// destruction.
class QORDCM_CORE_EXPORT CPrcPen {
public:
    enum PenType : int { FORE = 0, BACK = 1, MEAN = 2, MEDIAN = 3 };

    CPrcPen();
    CPrcPen(const CPrcPen&) = default;
    CPrcPen& operator=(const CPrcPen&) = default;
    virtual ~CPrcPen();

    int GetPenType() const noexcept { return m_nPenType; }
    void SetPenType(int type) noexcept { m_nPenType = type; }
    double GetMeanStrong() const noexcept { return m_dMeanStrong; }
    // The neighbourhood choices (0 small, 1 medium, 2 large).
    double GetMeanR() const noexcept { return m_nMeanR; }
    double GetMedianR() const noexcept { return m_nMedianR; }
    // The pen dialog with the four values; OK takes them back. The
    // dialog's result (IDOK, IDCANCEL; 0 without a dialog face).
    std::int64_t Dialog();

private:
    int m_nPenType = 0;
    double m_dMeanStrong = 1.0;
    int m_nMeanR = 0;
    int m_nMedianR = 0;
};

// A document's pen strokes and their undo list (one record per pixel, the
// value before the first stroke over it).
class QORDCM_CORE_EXPORT CPrcPenView : public CPrcDrawing {
public:
    struct PixelRecord {
        int x = 0;
        int y = 0;
        float old[3] = {0.f, 0.f, 0.f};  // raw values of planes 0..2 (0 where missing)
    };

    CPrcPenView() = default;
    CPrcPenView(const CPrcPenView&) = default;
    CPrcPenView& operator=(const CPrcPenView&) = default;
    ~CPrcPenView() override;

    void SetPenType(int type) noexcept { m_nPenType = type; }
    void SetMeanStrong(double strength) noexcept { m_dMeanStrong = strength; }
    void SetMeanR(int choice) noexcept { m_nMeanR = choice; }
    void SetMedianR(int choice) noexcept { m_nMedianR = choice; }

    // One pen pixel at the point. A point outside the image changes and
    // records nothing; one outside the drawing area is recorded only.
    void SetPixel(CLumivexDocInterface* doc, CZylImage* image, CPoint point);
    // Empties the undo list (a new series of strokes).
    void InitUndo();
    bool EnableUndo() const noexcept { return !m_Undo.empty(); }
    // Exchanges every recorded pixel with its stored values: a second Undo
    // restores the strokes.
    void Undo(CZylImage* image);
    const std::vector<PixelRecord>& GetUndoList() const noexcept { return m_Undo; }

private:
    int m_nPenType = 0;
    double m_dMeanStrong = 1.0;
    int m_nMeanR = 0;
    int m_nMedianR = 0;
    std::vector<PixelRecord> m_Undo;
    std::unordered_set<std::uint64_t> m_Recorded;
};

class QORDCM_CORE_EXPORT CPrcShape : public CPrcDrawing {
public:
    CPrcShape() = default;
    CPrcShape(const CPrcShape&) = default;
    CPrcShape& operator=(const CPrcShape&) = default;
    ~CPrcShape() override;

    int GetFill() const noexcept { return m_bFill; }
    void SetFill(int fill) noexcept { m_bFill = fill; }
    // In the foreground colour; right and bottom exclusive.
    void Rectangle(CLumivexDocInterface* doc, CZylImage* image, int left, int top, int right, int bottom);
    // The ellipse inscribed in the rectangle, by a midpoint circle on the
    // longer semi-axis with the other one scaled (integer steps).
    void Ellipse(CLumivexDocInterface* doc, CZylImage* image, int left, int top, int right, int bottom);

private:
    int m_bFill = 0;
};
