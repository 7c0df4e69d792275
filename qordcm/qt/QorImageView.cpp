/*
 * Shows a bitmap in a widget with zoom, overlay lines, circles, texts, a gauge and a navigator
 * thumbnail. CopyImage() takes the bitmap and converts it to picture_, Draw() composes everything
 * in the off-screen image back_, and paintEvent() only copies back_ to the screen. New content
 * therefore appears only after Draw(). Mouse, wheel and timer events are translated and passed to
 * the view's own handlers, and notices go to the parent widget.
 */
#include "qordcm/qt/QorImageView.h"

#include "qorcim/WindowMessage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cstring>

namespace {

// The lowest byte is red: 0x000080 gives QColor(128, 0, 0), a dark red.
QColor ToQColor(lumivex::Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QPoint Q(CPoint p) { return QPoint(p.x, p.y); }

// Built from width and height because the right and bottom of a CRect lie one past the last pixel,
// while those of a QRect are the last pixel.
QRect QR(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

CQorImageView::CQorImageView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    // paintEvent() covers the widget with back_, so Qt need not clear the background first, which
    // would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    CreateDrawInfoFont();
}

CQorImageView::~CQorImageView() = default;

bool CQorImageView::Create(const QRect& rect, QWidget* parent, unsigned /*id*/) {
    if (!parent) return false;
    // setParent() hides the widget, so the caller has to show it after Create().
    setParent(parent);
    setObjectName("QorImageView");
    setGeometry(rect);
    Init();
    return true;
}

void CQorImageView::Init() {
    CreateObj();
    CreateDrawInfoFont();
    back_.fill(Qt::black);
}

void CQorImageView::CreateObj() {
    SetClientRect(CRect{0, 0, width(), height()});
    // At least one pixel each way, because a QImage of size 0 is null and Draw() would refuse it.
    const QSize s(std::max(width(), 1), std::max(height(), 1));
    back_ = QImage(s, QImage::Format_RGB32);
    back_.fill(Qt::black);
    white_ = QImage(s, QImage::Format_RGB32);
    white_.fill(Qt::white);
}

void CQorImageView::CreateDrawInfoFont() {
    // Starts from the application font each time, so repeated calls do not enlarge it further. A
    // font set in points reports a pixel size of -1 and is scaled in points: 12 pixels become 13,
    // 9 points become 9.9.
    infoFont_ = QApplication::font();
    if (infoFont_.pixelSize() > 0)
        infoFont_.setPixelSize(infoFont_.pixelSize() * 110 / 100);
    else
        infoFont_.setPointSizeF(infoFont_.pointSizeF() * 1.1);
    infoFont_.setWeight(QFont::Normal);
}

void CQorImageView::RebuildPicture() {
    if (CMemoryDIB::IsEmpty()) {
        picture_ = QImage();
        return;
    }
    const int w = GetWidth(), h = GetHeight(), bits = GetBitCount();
    picture_ = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = GetRow(y);
        auto* out = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (bits) {
                // 8-bit pixels are shown as grey levels; no palette is consulted.
                case 8: out[x] = qRgb(row[x], row[x], row[x]); break;
                case 16: {
                    const unsigned v = unsigned(row[2 * x]) | (unsigned(row[2 * x + 1]) << 8);
                    // Five bits each for red, green and blue, shifted up to eight: 0x7FFF becomes
                    // (248, 248, 248), so full white stays slightly below 255.
                    out[x] = qRgb(int((v >> 10) & 31) << 3, int((v >> 5) & 31) << 3, int(v & 31) << 3);
                    break;
                }
                case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
                default: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
        }
    }
}

void CQorImageView::CopyImage(CBaseDIB* bitmap, CRect* rect) {
    if (!bitmap || bitmap->IsEmpty()) {
        CMemoryDIB::Empty();
        picture_ = QImage();
        SetImageSize(0, 0);
        return;
    }
    const bool same = !CMemoryDIB::IsEmpty() && bitmap->GetWidth() == GetWidth() &&
                      bitmap->GetHeight() == GetHeight() && bitmap->GetBitCount() == GetBitCount();
    // A partial copy makes sense only onto a bitmap of the same size and depth. Otherwise the
    // rectangle is dropped and the whole bitmap is taken.
    CRect* part = same ? rect : nullptr;
    if (auto* vm = dynamic_cast<CVmDIB*>(bitmap))
        CMemoryDIB::CopyImage(vm, part);
    else if (auto* mem = dynamic_cast<CMemoryDIB*>(bitmap))
        CMemoryDIB::CopyImage(mem, part);
    RebuildPicture();
    SetImageSize(GetWidth(), GetHeight());
}

// With a rectangle, the black fill is skipped and the rest of the earlier frame stays in back_.
// The overlays are drawn after the image and so lie on top of it. The inner block ends the painter
// before repaint(), which runs paintEvent() at once and reads back_. Without redrawNow the result
// waits for the next paint.
bool CQorImageView::Draw(bool redrawNow, CRect* rect) {
    if (back_.isNull()) return false;
    {
        QPainter p(&back_);
        if (!rect) p.fillRect(back_.rect(), Qt::black);
        if (!IsEmptyImage()) {
            DrawImage(p, rect);
            DrawLine(p);
            DrawCircle(p);
            DrawGauge(p);
            DrawArea(p);
            DrawStrings(p);
        }
        DrawFrame(p);
    }
    if (redrawNow) repaint();
    return true;
}

void CQorImageView::DrawImage(QPainter& p, CRect* rect) {
    if (picture_.isNull()) return;
    // Smoothing is for shrinking only; enlarged pixels keep hard edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, Mag() < 1.0);
    const CRect r = GetDrawRect(true);
    if (rect) {
        // The rectangle is in image coordinates, so both corners are mapped to the control, and a
        // part that falls outside the drawing area is skipped.
        const CPoint d1 = ToControlPos(CPointF(rect->left, rect->top));
        const CPoint d2 = ToControlPos(CPointF(rect->right, rect->bottom));
        const QRect dst(d1.x, d1.y, d2.x - d1.x, d2.y - d1.y);
        if (dst.intersects(QR(r)))
            p.drawImage(dst, picture_, QRect(rect->left, rect->top, rect->Width(), rect->Height()));
    } else {
        const lumivex::ViewBlit b = FullBlit();
        p.drawImage(QRect(b.dx, b.dy, b.dw, b.dh), picture_, QRect(b.sx, b.sy, b.sw, b.sh));
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    DrawString(p, MagLabel());
}

void CQorImageView::DrawLine(QPainter& p) {
    for (const auto& l : Lines()) {
        if (!l.show) continue;
        p.setPen(QPen(ToQColor(l.colour), 1));
        p.drawLine(Q(ToControlPos(l.start)), Q(ToControlPos(l.end)));
    }
}

void CQorImageView::DrawCircle(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    for (const auto& c : Circles()) {
        if (!c.show) continue;
        CPoint centre;
        int r = 0;
        if (!CircleGeometry(c, centre, r)) continue;
        p.setPen(QPen(ToQColor(c.colour), 1));
        // The outline inside the box (c - r, c + r + 1), as the arc does.
        p.drawEllipse(QRect(centre.x - r, centre.y - r, 2 * r, 2 * r));
    }
}

void CQorImageView::DrawGauge(QPainter& p) {
    if (!GaugeShown()) return;
    // Points 0 to 3 are two red lines, 4 to 7 two green ones, and 8 to 10 the corners of the
    // filled triangle.
    const auto g = GaugePoints();
    const QColor red = ToQColor(0x000080), green = ToQColor(0x008000);
    p.setPen(QPen(red, 1));
    p.drawLine(Q(g[0]), Q(g[1]));
    p.drawLine(Q(g[2]), Q(g[3]));
    p.setPen(QPen(green, 1));
    p.drawLine(Q(g[4]), Q(g[5]));
    p.drawLine(Q(g[6]), Q(g[7]));
    p.setBrush(green);
    const QPoint tri[3] = {Q(g[8]), Q(g[9]), Q(g[10])};
    p.drawPolygon(tri, 3);
    p.setBrush(Qt::NoBrush);
}

void CQorImageView::DrawArea(QPainter& p) {
    if (!NavigatorVisible()) return;
    const auto n = Navigator();
    const QRect t = QR(n.thumb), v = QR(n.visible);
    const QColor box = ToQColor(0xB49100);
    p.setPen(QPen(box, 1));
    p.setBrush(box);
    // The outline of this rectangle reaches from one pixel before the thumbnail to one pixel after
    // it, and the thumbnail drawn next leaves just that border visible.
    p.drawRect(t.adjusted(-1, -1, 0, 0));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::SmoothPixmapTransform, 150.0 / ImageWidth() < 1.0);
    p.drawImage(t, picture_, picture_.rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Everything in the thumbnail except the part now in view gets a veil of white at 48/255,
    // about 19 percent.
    QRegion outside = QRegion(t).subtracted(QRegion(v));
    p.save();
    p.setClipRegion(outside);
    p.setOpacity(48.0 / 255.0);
    p.drawImage(0, 0, white_);
    p.restore();
    p.save();
    // Keeps the outline of the visible part from running beyond the thumbnail and its border.
    p.setClipRect(t.adjusted(-1, -1, 1, 1));
    p.setPen(QPen(ToQColor(0x0091B4), 1));
    const QPoint pts[5] = {{n.visible.left, n.visible.top},
                           {n.visible.right - 1, n.visible.top},
                           {n.visible.right - 1, n.visible.bottom - 1},
                           {n.visible.left, n.visible.bottom - 1},
                           {n.visible.left, n.visible.top}};
    p.drawPolyline(pts, 5);
    p.restore();
}

void CQorImageView::DrawStrings(QPainter& p) {
    for (const auto& t : Texts()) DrawString(p, t);
}

void CQorImageView::DrawString(QPainter& p, const lumivex::ViewText& t) {
    if (!t.show || t.text.empty()) return;
    p.setFont(infoFont_);
    const QString text = QString::fromStdString(t.text);
    // The large box leaves room for the text at its natural size; TextRect() then places a
    // rectangle of that size.
    const QRect measured = QFontMetrics(infoFont_).boundingRect(QRect(0, 0, 10000, 10000), 0, text);
    const CRect at = TextRect(t, measured.width(), measured.height());
    const QRect r = QR(at);
    if (t.openFace) {
        p.setPen(ToQColor(t.outline));
        // The text is drawn nine times, shifted by -1 to 1 both ways, and then once more in its
        // own colour on top, which leaves a 1-pixel outline.
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) p.drawText(r.translated(i, j), 0, text);
    }
    p.setPen(ToQColor(t.colour));
    p.drawText(r, 0, text);
}

void CQorImageView::DrawFrame(QPainter& p) {
    if (!FrameShown()) return;
    const CRect c = ClientRect();
    p.setPen(QPen(ToQColor(FrameColour()), 1));
    const QPoint pts[5] = {
        {c.left, c.top}, {c.right - 1, c.top}, {c.right - 1, c.bottom - 1}, {c.left, c.bottom - 1}, {c.left, c.top}};
    p.drawPolyline(pts, 5);
}

void CQorImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, back_);
}

void CQorImageView::resizeEvent(QResizeEvent*) {
    // The buffers are made anew in the new size before OnSize(). Their old content is lost, and
    // back_ is black until the next Draw().
    CreateObj();
    OnSize(CRect{0, 0, width(), height()});
}

void CQorImageView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonDown(CPoint{int(e->position().x()), int(e->position().y())});
    QWidget::mousePressEvent(e);
}

void CQorImageView::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove(CPoint{int(e->position().x()), int(e->position().y())})) setFocus();
    QWidget::mouseMoveEvent(e);
}

void CQorImageView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonUp(CPoint{int(e->position().x()), int(e->position().y())});
    // The base handler ignores the event, so it travels on to the parent as well.
    QWidget::mouseReleaseEvent(e);
}

void CQorImageView::wheelEvent(QWheelEvent* e) {
    OnMouseWheel(e->angleDelta().y(), CPoint{int(e->position().x()), int(e->position().y())});
    // Accepting stops the wheel here; otherwise an enclosing scroll area would move too.
    e->accept();
}

void CQorImageView::timerEvent(QTimerEvent* e) {
    for (const auto& [id, qt] : timers_)
        if (qt == e->timerId()) {
            OnTimer(id);
            // Leaves at once because OnTimer() may start or stop timers, which changes the map
            // this loop walks through.
            return;
        }
    QWidget::timerEvent(e);
}

void CQorImageView::StartTimer(unsigned id, int ms) {
    // Starting a running id replaces its timer. Without the stop, the old Qt timer would run on
    // with no entry to end it by.
    StopTimer(id);
    timers_[id] = startTimer(ms);
}

void CQorImageView::StopTimer(unsigned id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    killTimer(it->second);
    timers_.erase(it);
}

void CQorImageView::ReleaseMouse() {
    // Releases the mouse only if this widget holds the grab, so another widget's grab is left
    // alone.
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void CQorImageView::Notify(unsigned message, int code) {
    // Only the direct parent is asked. If it is no MessageTarget, for example a container put in
    // between, the notice is dropped.
    auto* target = dynamic_cast<lumivex::msg::MessageTarget*>(parentWidget());
    if (target) (void)lumivex::msg::send_message(target->handle(), message, lumivex::msg::WPARAM(code), 0);
}
