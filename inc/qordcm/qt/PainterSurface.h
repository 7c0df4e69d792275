// The drawing surface of the bitmaps (qorimg/DrawSurface.h) on a QPainter:
// each draw wraps the source rectangle's rows in a QImage of the bitmap's
// format (8 bits Format_Indexed8 with the colour table, 16 bits
// Format_RGB555, 24 bits Format_BGR888, 32 bits Format_RGB32), top row first
// whatever the bitmap's row order, and paints it at the destination
// rectangle, scaled with the nearest source pixel when the sizes differ.
//
// Colours of 8-bit bitmaps: a bitmap with RGB colours uses its own colour
// table; one of palette indices the selected palette (indices beyond it are
// black) or, with none selected, a grey ramp, the default palette of grey
// displays. The unused fourth byte of a 32-bit pixel is never read as
// alpha: every drawn pixel is opaque.
//
// Only the part of a source rectangle inside the bitmap is drawn, at its
// share of the destination; the raster operation SRCCOPY is the one the
// painter carries out (any other draws nothing and reports false).
#pragma once

#include "qordcm/Export.h"

#include "qorimg/Dib.h"
#include "qorimg/DrawSurface.h"

#include <QImage>

#include <vector>

class QPainter;
class QScreen;

namespace lumivex {

class QORDCM_EXPORT PainterSurface : public DrawSurface {
public:
    // The painter and the screen are borrowed; a null screen stands for the
    // primary screen.
    explicit PainterSurface(QPainter* painter, const QScreen* screen = nullptr) : painter_(painter), screen_(screen) {}

    // The override when one is set, else the screen's: depths up to 8 give
    // 8, up to 16 give 16, deeper ones (an X display of depth 24 keeps 32
    // bits per pixel) 32, and 32 without a screen.
    int BitCount() const override;
    // 8, 16, 24 or 32; 0 returns to the screen's.
    void SetBitCount(int bits) noexcept { bits_ = bits; }
    void SelectPalette(const std::vector<PALETTEENTRY>* palette) override { palette_ = palette; }
    bool Draw(const CMemoryDIB& bitmap, const CRect& source, const CRect& destination, std::uint32_t rop) override;

    // The rows of `source` (clipped to the bitmap by the caller) as an image
    // of the matching format with the colours described above; a null image
    // for other bit counts or an empty rectangle.
    static QImage ToImage(const CMemoryDIB& bitmap, const CRect& source, const std::vector<PALETTEENTRY>* palette);

private:
    QPainter* painter_;
    const QScreen* screen_;
    const std::vector<PALETTEENTRY>* palette_ = nullptr;
    int bits_ = 0;
};

}  // namespace lumivex
