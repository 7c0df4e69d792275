/*
 * Shows a hue bar with numbered markers and a movable line for one hue. The bar and markers are
 * painted into offscreen_ when layout_ asks for them, while the line goes straight onto the
 * widget, so moving it leaves the stored bar untouched. Hue positions and on/off states come from
 * layout_; a resize rebuilds the image and paints at once.
 */
#include "qord01/qt/HueStatic.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

using lumivex::dlg::HueBarLayout;

CHueStatic::CHueStatic(QWidget* parent) : QWidget(parent) {
    // Qt skips clearing the background, so paintEvent has to cover the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CHueStatic::~CHueStatic() = default;

void CHueStatic::Init() {
    CreateObj();
    layout_.Init();
    if (!offscreen_.isNull()) offscreen_.fill(Qt::black);
}

void CHueStatic::CreateObj() {
    const QSize size = this->size();
    layout_.Resize(size.width(), size.height());
    if (size.isEmpty()) {
        offscreen_ = QImage();
        return;
    }
    offscreen_ = QImage(size, QImage::Format_RGB32);
    offscreen_.fill(Qt::black);
}

void CHueStatic::SetSpuit(const CPrcSpuit* spuit, const CZylImage* levels) { layout_.SetSpuit(spuit, levels); }

void CHueStatic::Invalidate() {
    ++invalidated_;
    update();
}

void CHueStatic::DrawPixelInfo(double hue) {
    // A repaint is requested only when the layout reports a change.
    if (layout_.DrawPixelInfo(hue)) Invalidate();
}

void CHueStatic::ErasePixelInfo() {
    if (layout_.ErasePixelInfo()) Invalidate();
}

bool CHueStatic::Draw() {
    if (offscreen_.isNull()) return false;
    offscreen_.fill(Qt::black);
    // Runs paintEvent at once, and DrawHueBar there refills the black image if the layout wants
    // the bar.
    repaint();
    return true;
}

void CHueStatic::DrawHueBar() {
    if (offscreen_.isNull() || !layout_.NeedsBar()) return;
    const int w = offscreen_.width(), h = offscreen_.height();
    QPainter p(&offscreen_);
    for (int x = 0; x < w; ++x) {
        const HueBarLayout::Rgb8 c = HueBarLayout::ColumnColour(layout_.ColumnHue(x));
        p.fillRect(x, 0, 1, h, QColor(c.r, c.g, c.b));
    }
    const QFontMetrics fm(font());
    const QRect label(0, 0, fm.horizontalAdvance(QStringLiteral("##")), fm.height());
    for (int i = 0; i < HueBarLayout::kMarkers; ++i) {
        if (!layout_.MarkerOn(i)) continue;
        const int x = layout_.HueToX(layout_.MarkerHue(i));
        p.setPen(QColor(255, 255, 255));
        p.drawLine(x, 0, x, h - 1);
        // Centres a two-character label on the marker line: with a label 16 wide and x at 100, the
        // disc area spans 93 to 108.
        const QRect disc = label.translated(x - label.width() / 2 + 1, 0);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        p.drawEllipse(disc.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(disc, Qt::AlignCenter, QString::number(i + 1));
    }
    layout_.BarDrawn();
}

void CHueStatic::paintEvent(QPaintEvent*) {
    DrawHueBar();
    QPainter p(this);
    if (offscreen_.isNull()) return;
    p.drawImage(0, 0, offscreen_);
    if (layout_.PixelOn()) {
        const int x = layout_.HueToX(layout_.PixelHue());
        p.setPen(QColor(255, 255, 255));
        p.drawLine(x, 0, x, height() - 1);
    }
}

void CHueStatic::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    CreateObj();
    (void)Draw();
}
