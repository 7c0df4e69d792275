/*
 * Paints the ribbon's images in code and hands them out by number through RibbonBitmap. Icon
 * strips and close crosses are drawn on a red key background, pin and menu images on a solid
 * scheme colour, and the logo on real transparency. Disabled strips are greyed from the coloured
 * ones, so both share one layout. Nothing is cached here: each call paints a new image.
 */
#include "qorrbn/qt/RibbonArt.h"

#include "qorrbn/RibbonPages.h"

#include <QPainter>
#include <QPainterPath>

namespace lumivex {
namespace {

constexpr QRgb kKey = 0xFFFF0000u;

// A distinct, never pure red, colour per icon.
QColor IconColour(int seed) {
    // Hues near red move to 30: seed 7 gives 349 and becomes 30, while seed 8 gives 396, wraps to
    // 36 and stays.
    const int hue = (seed * 47 + 20) % 360;
    return QColor::fromHsv(hue < 15 || hue > 345 ? 30 : hue, 150, 230);
}

// One 16 x 15 glyph: a framed tile with one of four marks.
void DrawGlyph(QPainter& p, int x0, int seed, bool dark) {
    const QColor c = IconColour(seed);
    const QColor edge = dark ? QColor(230, 230, 230) : QColor(40, 40, 40);
    // Antialiasing would blend edge pixels with the red background into shades that no longer
    // match the key.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(edge);
    p.setBrush(c);
    // With its one-pixel pen the frame covers columns 1 to 14 and rows 1 to 13, which leaves a key
    // border between neighbouring icons.
    p.drawRect(x0 + 1, 1, 13, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    switch (seed % 4) {
        case 0: p.drawEllipse(x0 + 5, 4, 6, 6); break;
        case 1: p.drawRect(x0 + 4, 4, 8, 2), p.drawRect(x0 + 4, 8, 8, 2); break;
        case 2: {
            const QPoint tri[3] = {{x0 + 8, 3}, {x0 + 12, 10}, {x0 + 4, 10}};
            p.drawPolygon(tri, 3);
            break;
        }
        default: p.drawRect(x0 + 7, 3, 2, 9), p.drawRect(x0 + 4, 6, 8, 2); break;
    }
}

QImage Strip(int icons, int seed, bool dark) {
    QImage img(16 * icons, 15, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    // Consecutive seeds change the colour and step through the four marks, so neighbours in a
    // strip differ.
    for (int i = 0; i < icons; ++i) DrawGlyph(p, 16 * i, seed + i, dark);
    return img;
}

// The same strip in grey; the key stays.
QImage Grey(const QImage& src) {
    QImage img = src.copy();
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (IsRibbonKey(row[x])) continue;
            // Halving and lifting keeps the grey between 64 and 191: white, 255, becomes 127 + 64
            // = 191.
            const int v = qGray(row[x]) / 2 + 64;
            row[x] = qRgb(v, v, v);
        }
    }
    return img;
}

QImage CloseIcon(bool dark, bool disabled) {
    QImage img(16, 15, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    const QColor c = disabled ? QColor(110, 110, 110) : (dark ? QColor(200, 200, 200) : QColor(50, 50, 50));
    p.setPen(QPen(c, 2));
    p.drawLine(4, 3, 11, 10);
    p.drawLine(11, 3, 4, 10);
    return img;
}

// 18 x 18 push-pin and menu images; "down" is the pinned (or selected) look.
QImage PinImage(bool dark, bool down, bool menu) {
    QImage img(18, 18, QImage::Format_ARGB32_Premultiplied);
    // The background is a solid colour, so unlike the strips these images hold no key pixels.
    img.fill(dark ? QColor(40, 40, 40) : QColor(240, 240, 240));
    QPainter p(&img);
    const QColor c = dark ? QColor(196, 196, 196) : QColor(60, 60, 60);
    p.setPen(c);
    p.setBrush(down ? c : Qt::transparent);
    if (menu) {
        for (int i = 0; i < 3; ++i) p.drawRect(4, 4 + 4 * i, 9, 1);
    } else if (down) {
        p.drawRect(7, 3, 4, 7);
        p.drawLine(4, 10, 13, 10);
        p.drawLine(9, 11, 9, 15);
    } else {
        p.drawRect(3, 7, 7, 4);
        p.drawLine(10, 4, 10, 13);
        p.drawLine(11, 9, 15, 9);
    }
    return img;
}

}  // namespace

QImage RibbonBitmap(int id) {
    switch (id) {
        case 17110: return CloseIcon(false, false);
        case 17111: return CloseIcon(false, true);
        case 17112: return CloseIcon(true, false);
        case 17113: return CloseIcon(true, true);
        case 17114: return Strip(kRibbonTabCount, 3, false);
        case 17115: return Strip(kRibbonTabCount, 3, true);
        case 17116: return PinImage(false, true, false);
        case 17117: return PinImage(false, false, false);
        case 17118: return PinImage(true, true, false);
        case 17119: return PinImage(true, false, false);
        case 17120: return PinImage(false, false, true);
        case 17121: return PinImage(false, true, true);
        case 17122: return PinImage(true, false, true);
        case 17123: return PinImage(true, true, true);
        default: break;
    }
    // Other numbers are looked up in the page table. Seeds start at type * 5, so the strip of a
    // page of type 2 begins with seed 10. A number found nowhere yields a null image.
    for (const RibbonPageDef& page : RibbonPageTable()) {
        if (id == page.stripNormal) return Strip(page.iconCount, page.type * 5, true);
        if (id == page.stripDisabled) return Grey(Strip(page.iconCount, page.type * 5, true));
    }
    return {};
}

QImage RibbonLogoImage() {
    QImage img(92, 42, QImage::Format_ARGB32);
    // The logo is drawn over the page's own background, so whatever the shapes leave free must
    // stay transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 160, 220, 90));
    p.drawEllipse(QPointF(70, 21), 16, 16);
    p.setBrush(QColor(230, 230, 240, 150));
    for (const QPointF& star : {QPointF(12, 10), QPointF(30, 30), QPointF(48, 8), QPointF(84, 36)})
        p.drawEllipse(star, 1.6, 1.6);
    return img;
}

}  // namespace lumivex
