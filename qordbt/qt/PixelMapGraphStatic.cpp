/*
 * Draws a graph into an off-screen image, which paintEvent copies to the widget before adding the
 * selection band and a frame. Init must have created the image before anything is drawn, and it
 * runs again on each resize. Rectangles, lines and text don't request a repaint themselves;
 * EndSetPixel and the mouse band do.
 */
#include "qordbt/qt/PixelMapGraphStatic.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumivex::bt {

CPixelMapGraphStatic::CPixelMapGraphStatic(QWidget* parent) : CQorStatic(QString(), parent) {
    setMinimumSize(200, 150);
    // Qt no longer erases the background, so paintEvent has to cover the whole widget; the image
    // has the widget's size for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPixelMapGraphStatic::Init() {
    // At least 1 by 1, because a QImage with a zero side is null and can't be painted on.
    image_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image_.fill(Qt::black);
    band_.SetSize(image_.width(), image_.height());
    setting_ = false;
}

void CPixelMapGraphStatic::FillRect(const QRect& rect, std::uint32_t colour) {
    QPainter p(&image_);
    p.fillRect(rect, Colour(colour));
}

void CPixelMapGraphStatic::Line(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    QPainter p(&image_);
    p.setPen(QPen(Colour(colour), 1));
    p.drawLine(x1, y1, x2, y2);
}

void CPixelMapGraphStatic::DrawText(const QString& text, const QRect& rect, int flags) {
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(Qt::white);
    p.drawText(rect, flags, text);
}

void CPixelMapGraphStatic::SetFontSize(int height, bool bold, bool italic) {
    font_ = font();
    // setPixelSize needs a value above zero.
    font_.setPixelSize(std::max(height, 1));
    font_.setBold(bold);
    font_.setItalic(italic);
}

void CPixelMapGraphStatic::BeginSetPixel() { setting_ = true; }

void CPixelMapGraphStatic::SetPixel(int x, int y, std::uint32_t colour) {
    // Pixels count only between BeginSetPixel and EndSetPixel; a resize in between ends the run
    // through Init.
    if (!setting_ || x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    // Blue, green and red bytes of the 32-bit pixel, written in place.
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // The low byte of colour is red: 0x0000FF gives qRgb(255, 0, 0).
    line[x] = qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

void CPixelMapGraphStatic::EndSetPixel() {
    setting_ = false;
    update();
}

void CPixelMapGraphStatic::Press(const QPoint& p) {
    band_.Press(p.x(), p.y());
    update();
}

void CPixelMapGraphStatic::Move(const QPoint& p) {
    if (band_.Move(p.x(), p.y())) update();
}

void CPixelMapGraphStatic::Release() { band_.Release(); }

void CPixelMapGraphStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
    if (band_.HasSelection()) {
        p.setPen(QPen(Colour(0x00FFFF), 1));
        const int sx = band_.StartX(), sy = band_.StartY(), ex = band_.EndX(), ey = band_.EndY();
        // Two nested outlines make a border 2 pixels thick, with the end coordinates exclusive:
        // for sx 10 and ex 20 the vertical sides lie at x 10 and 19, then 11 and 18.
        for (int i = 0; i < 2; ++i) {
            p.drawLine(ex - i - 1, sy + i, sx + i, sy + i);
            p.drawLine(sx + i, sy + i, sx + i, ey - i - 1);
            p.drawLine(sx + i, ey - i - 1, ex - i - 1, ey - i - 1);
            p.drawLine(ex - i - 1, ey - i - 1, ex - i - 1, sy + i);
        }
    }
    const QRect r = rect();
    p.setPen(Colour(0x404040));
    p.drawLine(r.right(), r.top(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(Colour(0x767676));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.right(), r.top());
}

void CPixelMapGraphStatic::resizeEvent(QResizeEvent* e) {
    CQorStatic::resizeEvent(e);
    Init();  // the owner draws its graph again
}

}  // namespace lumivex::bt
