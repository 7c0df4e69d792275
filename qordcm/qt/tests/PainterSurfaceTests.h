// The bitmaps' painter surface on the offscreen platform: memory and
// block-memory bitmaps of every bit count drawn onto an image through
// QPainter, each pixel of the canvas compared with the colour the bitmap
// holds (and the background everywhere else), for one-to-one draws across a
// 50-row strip boundary, stretched draws and a source partly outside the
// bitmap.
#pragma once

#include "qordcm/qt/PainterSurface.h"

#include "qorcim/VmImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace surfacetest {

inline std::shared_ptr<CVmManager> Manager() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    return manager;
}

inline std::vector<PALETTEENTRY> Palette() {
    std::vector<PALETTEENTRY> p(256);
    for (int i = 0; i < 256; ++i) p[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t((i * 7) & 255), 0};
    return p;
}

// The bitmap's pixel at (x, y) as the test writes it.
inline COLORREF Colour(int x, int y) {
    return COLORREF(((x * 37 + y * 11) & 255) | (((x * 5 + y * 29) & 255) << 8) | (((x * 13 + y * 3 + 7) & 255) << 16));
}
inline int Index(int x, int y) { return (x * 7 + y * 13) & 255; }

constexpr QRgb kBackground = 0xFF102030;

struct Case {
    const char* name;
    bool vm;
    int bits;
    bool palette;  // 8 bits: a colour palette, else grey
};

}  // namespace surfacetest

class PainterSurfaceTests : public QObject {
    Q_OBJECT
private:
    // Fills a bitmap of the case with the pattern.
    template <class Dib>
    static void Fill(Dib& dib, const surfacetest::Case& c) {
        for (int y = 0; y < dib.GetHeight(); ++y)
            for (int x = 0; x < dib.GetWidth(); ++x) {
                if (c.bits == 8)
                    dib.SetPixel8(x, y, std::uint32_t(surfacetest::Index(x, y)));
                else
                    dib.SetPixel(x, y, surfacetest::Colour(x, y));
            }
    }

    // The canvas pixel expected for bitmap pixel (x, y): the component bits
    // that the format keeps.
    static bool Matches(QRgb got, const surfacetest::Case& c, int x, int y) {
        if (qAlpha(got) != 255) return false;
        if (c.bits == 8) {
            const int i = surfacetest::Index(x, y);
            const auto pal = surfacetest::Palette();
            if (!c.palette) return qRed(got) == i && qGreen(got) == i && qBlue(got) == i;
            return qRed(got) == pal[i].peRed && qGreen(got) == pal[i].peGreen && qBlue(got) == pal[i].peBlue;
        }
        const COLORREF v = surfacetest::Colour(x, y);
        const int r = int(v & 0xFF), g = int((v >> 8) & 0xFF), b = int((v >> 16) & 0xFF);
        if (c.bits == 16) return qRed(got) >> 3 == r >> 3 && qGreen(got) >> 3 == g >> 3 && qBlue(got) >> 3 == b >> 3;
        return qRed(got) == r && qGreen(got) == g && qBlue(got) == b;
    }

    // Draws with `draw` onto a fresh canvas, then checks every canvas pixel:
    // inside `dst` the bitmap pixel that `source` names, elsewhere the
    // background.
    static void Check(const surfacetest::Case& c, int canvasW, int canvasH,
                      const std::function<int(lumivex::DrawSurface*)>& draw, const CRect& dst,
                      const std::function<QPoint(int, int)>& source) {
        QImage canvas(canvasW, canvasH, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(surfacetest::kBackground);
        {
            QPainter painter(&canvas);
            lumivex::PainterSurface surface(&painter);
            surface.SetBitCount(c.bits);
            QVERIFY2(draw(&surface) == 1, c.name);
        }
        for (int y = 0; y < canvasH; ++y)
            for (int x = 0; x < canvasW; ++x) {
                const QRgb got = canvas.pixel(x, y);
                const bool inside = x >= dst.left && x < dst.right && y >= dst.top && y < dst.bottom;
                const QPoint s = inside ? source(x, y) : QPoint(-1, -1);
                const bool ok = inside && s.x() >= 0 ? Matches(got, c, s.x(), s.y()) : got == surfacetest::kBackground;
                if (!ok) {
                    const std::string m = std::string(c.name) + " at " + std::to_string(x) + "," + std::to_string(y);
                    QFAIL(m.c_str());
                }
            }
    }

    // Bitmaps of each case, W x H, filled; the palette stays alive for the
    // draw.
    template <class Body>
    static void WithBitmap(const surfacetest::Case& c, int w, int h, Body&& body) {
        static const std::vector<PALETTEENTRY> pal = surfacetest::Palette();
        const PALETTEENTRY* p = c.bits == 8 && c.palette ? pal.data() : nullptr;
        if (c.vm) {
            CVmDIB dib(surfacetest::Manager());
            QVERIFY2(dib.CreateBits(surfacetest::Manager(), w, h, c.bits, p), c.name);
            if (p) dib.SetColorPalette(&pal);
            Fill(dib, c);
            body(static_cast<CBaseDIB&>(dib));
        } else {
            CMemoryDIB dib;
            QVERIFY2(dib.CreateBits(w, h, c.bits, p), c.name);
            Fill(dib, c);
            body(static_cast<CBaseDIB&>(dib));
        }
    }

    static const std::vector<surfacetest::Case>& Cases() {
        static const std::vector<surfacetest::Case> cases = {
            {"memory 8 palette", false, 8, true}, {"memory 8 grey", false, 8, false}, {"memory 16", false, 16, false},
            {"memory 24", false, 24, false},      {"memory 32", false, 32, false},    {"vm 8 palette", true, 8, true},
            {"vm 8 grey", true, 8, false},        {"vm 16", true, 16, false},         {"vm 24", true, 24, false},
            {"vm 32", true, 32, false},
        };
        return cases;
    }

private slots:
    void surfaceBitCountFollowsTheScreenUnlessOverridden() {
        QImage canvas(4, 4, QImage::Format_RGB32);
        QPainter painter(&canvas);
        lumivex::PainterSurface surface(&painter);
        const int depth = QGuiApplication::primaryScreen()->depth();
        QCOMPARE(surface.BitCount(), depth <= 8 ? 8 : depth <= 16 ? 16 : 32);
        surface.SetBitCount(16);
        QCOMPARE(surface.BitCount(), 16);
        surface.SetBitCount(0);
        QCOMPARE(surface.BitCount(), depth <= 8 ? 8 : depth <= 16 ? 16 : 32);
    }

    // One-to-one: 100 rows from row 10 cross the block-memory bitmap's strip
    // boundary at 50 drawn rows; the source starts inside the bitmap and
    // runs past its right edge (the part beyond stays background).
    void blitShowsTheBitmapsPixels() {
        for (const auto& c : Cases())
            WithBitmap(c, 37, 120, [&](CBaseDIB& dib) {
                const int x0 = 3, y0 = 2, w = c.vm ? 30 : 40, h = 100, sx = 4, sy = 10;
                // A memory bitmap clips its source, a block-memory one fills
                // the columns past its edge with zero bytes.
                const int shown = c.vm ? w : 37 - sx;
                Check(
                    c, 60, 110,
                    [&](lumivex::DrawSurface* s) { return dib.BitBlt(s, x0, y0, w, h, sx, sy, lumivex::SRCCOPY); },
                    CRect{x0, y0, x0 + shown, y0 + h}, [&](int x, int y) { return QPoint(x - x0 + sx, y - y0 + sy); });
            });
    }

    // Twice as wide and three times as high: each canvas pixel shows the
    // source pixel its centre falls on; the 110 source rows are three
    // strips for the block-memory bitmap.
    void stretchShowsTheNearestSourcePixel() {
        for (const auto& c : Cases())
            WithBitmap(c, 37, 120, [&](CBaseDIB& dib) {
                const int x0 = 1, y0 = 2, sx = 5, sy = 6, sw = 20, sh = 110;
                Check(
                    c, 44, 335,
                    [&](lumivex::DrawSurface* s) {
                        return dib.StretchBlt(s, x0, y0, 2 * sw, 3 * sh, sx, sy, sw, sh, lumivex::SRCCOPY);
                    },
                    CRect{x0, y0, x0 + 2 * sw, y0 + 3 * sh},
                    [&](int x, int y) { return QPoint(sx + (x - x0) / 2, sy + (y - y0) / 3); });
            });
    }

    // A stretched source that starts left of and above the memory bitmap
    // draws only its part inside, at that part's share of the destination.
    void stretchOfASourcePartlyOutsideDrawsOnlyTheInside() {
        const surfacetest::Case c{"memory 24 outside", false, 24, false};
        WithBitmap(c, 10, 8, [&](CBaseDIB& dib) {
            Check(
                c, 40, 40,
                [&](lumivex::DrawSurface* s) {
                    return dib.StretchBlt(s, 0, 0, 28, 24, -4, -2, 14, 12, lumivex::SRCCOPY);
                },
                CRect{8, 4, 28, 20}, [&](int x, int y) { return QPoint(x / 2 - 4, y / 2 - 2); });
        });
    }

    void otherRasterOperationsAndAClosedPainterDrawNothing() {
        CMemoryDIB dib;
        QVERIFY(dib.CreateBits(4, 4, 24));
        QImage canvas(8, 8, QImage::Format_RGB32);
        canvas.fill(surfacetest::kBackground);
        QPainter painter(&canvas);
        lumivex::PainterSurface surface(&painter);
        surface.SetBitCount(24);
        QCOMPARE(dib.BitBlt(&surface, 0, 0, 4, 4, 0, 0, 0x008800C6), 0);
        painter.end();
        QCOMPARE(dib.BitBlt(&surface, 0, 0, 4, 4, 0, 0, lumivex::SRCCOPY), 0);
        QCOMPARE(canvas.pixel(1, 1), surfacetest::kBackground);
    }
};
