// Bitmaps drawn with QPainter.
#include "qordcm/qt/PainterSurface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRectF>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace lumivex {

// A nonzero bits_ wins. Otherwise the screen's depth is rounded up to 8, 16 or 32: a depth of 15
// gives 16, and 24 gives 32. With no screen at all the answer is 32.
int PainterSurface::BitCount() const {
    if (bits_ != 0) return bits_;
    const QScreen* screen = screen_ ? screen_ : QGuiApplication::primaryScreen();
    if (!screen) return 32;
    const int depth = screen->depth();
    return depth <= 8 ? 8 : depth <= 16 ? 16 : 32;
}

// Copies the source part of the bitmap into a QImage of the same pixel layout. The rectangle is
// not clipped here, so it must lie inside the bitmap, as Draw() ensures. An unsupported depth, an
// empty rectangle or an empty bitmap gives a null image.
QImage PainterSurface::ToImage(const CMemoryDIB& bitmap, const CRect& source,
                               const std::vector<PALETTEENTRY>* palette) {
    QImage::Format format = QImage::Format_Invalid;
    int bpp = 0;
    switch (bitmap.GetBitCount()) {
        case 8: format = QImage::Format_Indexed8, bpp = 1; break;
        case 16: format = QImage::Format_RGB555, bpp = 2; break;
        case 24: format = QImage::Format_BGR888, bpp = 3; break;
        case 32: format = QImage::Format_RGB32, bpp = 4; break;
        default: return {};
    }
    const int w = source.Width(), h = source.Height();
    if (w <= 0 || h <= 0 || bitmap.IsEmpty()) return {};
    QImage image(w, h, format);
    if (image.isNull()) return {};
    // The bitmap keeps its rows bottom-up; the image runs top-down.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bitmap.GetRow(source.top + y) + std::ptrdiff_t(source.left) * bpp;
        std::uint8_t* line = image.scanLine(y);
        // Rows are copied one at a time because QImage pads its lines to 4 bytes: 3 pixels of 24
        // bits are 9 bytes in a line of 12.
        std::memcpy(line, row, std::size_t(w) * std::size_t(bpp));
        // Format_RGB32 expects its fourth byte to be 0xFF, while the bitmap's may hold anything.
        if (bpp == 4)
            for (int x = 0; x < w; ++x) line[4 * x + 3] = 0xFF;
    }
    if (bpp == 1) {
        // Colours come from the bitmap's own table, else from the palette passed in, else from a
        // grey ramp. Starting from black covers a short palette: with 16 entries, indices 16 to
        // 255 stay black.
        QList<QRgb> table(256, qRgb(0, 0, 0));
        if (bitmap.GetUsageColors() == 0 && bitmap.GetPalColors() == 256 &&
            bitmap.GetBIMSize() >= sizeof(BITMAPINFOHEADER) + 4 * 256) {
            const std::uint8_t* q = bitmap.GetBIMPtr() + sizeof(BITMAPINFOHEADER);
            // Table entries are stored blue, green, red, unused, hence the reversed indices. The
            // size test above guarantees that all 1024 bytes are there.
            for (int i = 0; i < 256; ++i, q += 4) table[i] = qRgb(q[2], q[1], q[0]);
        } else if (palette) {
            const int n = int(std::min<std::size_t>(palette->size(), 256));
            for (int i = 0; i < n; ++i)
                table[i] = qRgb((*palette)[i].peRed, (*palette)[i].peGreen, (*palette)[i].peBlue);
        } else {
            for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
        }
        image.setColorTable(table);
    }
    return image;
}

bool PainterSurface::Draw(const CMemoryDIB& bitmap, const CRect& source, const CRect& destination, std::uint32_t rop) {
    if (!painter_ || !painter_->isActive() || rop != SRCCOPY || bitmap.IsEmpty()) return false;
    const int sw = source.Width(), sh = source.Height();
    if (sw <= 0 || sh <= 0) return false;
    const CRect clipped{std::max(source.left, 0), std::max(source.top, 0), std::min(source.right, bitmap.GetWidth()),
                        std::min(source.bottom, bitmap.GetHeight())};
    // Nothing of the bitmap to show is a draw of nothing, not a failure.
    if (clipped.Width() <= 0 || clipped.Height() <= 0) return true;
    const QImage image = ToImage(bitmap, clipped, palette_);
    if (image.isNull()) return false;
    // The scale comes from the unclipped source, so the visible part lands where it would in a
    // full draw. Source columns -10 to 90 of a bitmap 50 wide, drawn 200 wide at 0, scale by 2;
    // columns 0 to 50 remain and cover 20 to 120.
    const double kx = double(destination.Width()) / sw, ky = double(destination.Height()) / sh;
    const QRectF target(destination.left + (clipped.left - source.left) * kx,
                        destination.top + (clipped.top - source.top) * ky, clipped.Width() * kx, clipped.Height() * ky);
    painter_->save();
    // Source mode replaces the destination pixels instead of blending, and without smoothing a
    // scaled draw repeats or drops whole pixels. save() and restore() keep both settings from
    // leaking to the painter's owner.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_->drawImage(target, image, QRectF(0, 0, image.width(), image.height()));
    painter_->restore();
    return true;
}

}  // namespace lumivex
