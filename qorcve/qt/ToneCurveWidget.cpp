/*
 * Shows a ToneCurveModel and passes mouse events and data to it. Painting has two layers:
 * PaintBackground renders histogram and grid into background_, and paintEvent draws curve, points
 * and marker over a copy. Calls that alter the histogram or the plane count must set
 * backgroundDirty_, while curve and marker calls only ask for a repaint. Edits come back through
 * the model's changed handler, which repaints and emits ToneCurveChanged.
 */
#include "qorcve/qt/ToneCurveWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using lumivex::dlg::ToneCurveModel;

namespace {

constexpr int kBins = ToneCurveModel::kHistogramBins;

// The top of each column: the highest bar among the bins drawn at it.
std::vector<int> Columns(const std::array<float, kBins>& bars, int w, int h) {
    // Height h means no bar, since the drawing loops end at h - 2. At 256 pixels four bins share a
    // column and the tallest shows; at 2048 every second column stays empty.
    std::vector<int> top(std::size_t(std::max(w + 1, 1)), h);
    for (int i = 0; i < kBins; ++i) {
        int x = 0, y = 0;
        ToneCurveModel::ValueToClient(double(i) / kBins, bars[std::size_t(i)], w, h, x, y);
        if (x >= 0 && x <= w) top[std::size_t(x)] = std::min(top[std::size_t(x)], y);
    }
    return top;
}

}  // namespace

ToneCurveWidget::ToneCurveWidget(QWidget* parent) : QWidget(parent) {
    // The cap is read once, so a later change of the setting reaches only widgets built after it.
    model_.SetOverlapCap(ToneCurveModel::ReadOverlapCap());
    model_.SetChangedHandler([this] {
        update();
        emit ToneCurveChanged();
    });
    setMinimumSize(129, 129);
}

ToneCurveWidget::~ToneCurveWidget() = default;

void ToneCurveWidget::SetPlanes(int planes) {
    model_.SetPlanes(planes);
    backgroundDirty_ = true;
    update();
}

// Emits no signal, because the model does not call its handler here; a listener may therefore set
// the curve without starting a loop.
void ToneCurveWidget::SetToneCurve(const float* curve) {
    model_.SetToneCurve(curve);
    update();
}

void ToneCurveWidget::ModifyHistogram(const float* data, int plane) {
    model_.ModifyHistogram(data, plane);
    backgroundDirty_ = true;
    update();
}

void ToneCurveWidget::ModifyToneCurve(const float* curve, bool refit) {
    model_.ModifyToneCurve(curve, refit);
    update();
}

void ToneCurveWidget::ModifyHistogramRGB(const float* r, const float* g, const float* b) {
    model_.ModifyHistogramRGB(r, g, b);
    backgroundDirty_ = true;
    update();
}

void ToneCurveWidget::DrawPixelInfo(float x) {
    model_.DrawPixelInfo(x);
    update();
}

void ToneCurveWidget::ErasePixelInfo() {
    model_.ErasePixelInfo();
    update();
}

// Needs no update() of its own: the changed handler repaints when the model accepts the point.
void ToneCurveWidget::SetClickPoint(float x) { model_.SetClickPoint(x); }

void ToneCurveWidget::PaintBackground(int w, int h) {
    QImage canvas(w, h, QImage::Format_RGB32);
    const QRgb background = qRgb(64, 64, 64);
    canvas.fill(background);
    // The histogram: one bar set in its colour, or the three colour sets
    // with their overlaps added and capped.
    const auto single = [&](const std::array<float, kBins>& bars, QRgb colour) {
        const auto top = Columns(bars, w, h);
        const int bottom = h - 2;
        for (int x = 0; x < w; ++x)
            for (int y = top[std::size_t(x)]; y <= bottom; ++y) canvas.setPixel(x, y, colour);
    };
    const int plane = model_.HistogramPlane();
    if (model_.Planes() != 3) {
        single(model_.Histogram(0), qRgb(106, 106, 106));
    } else if (plane == -1 && model_.HistogramGrey()) {
        single(model_.Histogram(0), qRgb(124, 124, 124));
    } else if (plane == -1) {
        const QRgb own[3] = {qRgb(175, 97, 102), qRgb(81, 157, 81), qRgb(100, 127, 175)};
        const QRgb add[3] = {qRgb(233, 49, 61), qRgb(0, 197, 0), qRgb(63, 96, 228)};
        // Only the low byte counts: a stored 300 gives 44.
        const int cap = std::clamp(model_.OverlapCap() & 0xFF, 0, 255);
        for (int p = 0; p < 3; ++p) {
            const auto top = Columns(model_.Histogram(p), w, h);
            for (int x = 0; x < w; ++x)
                for (int y = top[std::size_t(x)] + 1; y <= h - 2; ++y) {
                    const QRgb c = canvas.pixel(x, y);
                    // The background colour marks a pixel no plane has reached yet. The first
                    // plane there sets its own colour uncapped; later ones add theirs. With full
                    // bars and cap 158, red leaves (175, 97, 102), green makes it (158, 158, 102)
                    // and blue (158, 158, 158).
                    if (c == background) {
                        canvas.setPixel(x, y, own[p]);
                        continue;
                    }
                    canvas.setPixel(
                        x, y,
                        qRgb(std::min(qRed(c) + qRed(add[p]), cap), std::min(qGreen(c) + qGreen(add[p]), cap),
                             std::min(qBlue(c) + qBlue(add[p]), cap)));
                }
        }
    } else {
        const QRgb colours[3] = {qRgb(175, 97, 102), qRgb(81, 157, 81), qRgb(100, 127, 175)};
        // A plane outside 0 to 2 takes the nearest colour. The bars are in Histogram(0) for every
        // plane.
        single(model_.Histogram(0), colours[std::clamp(plane, 0, 2)]);
    }
    QPainter p(&canvas);
    const QColor line(182, 182, 182);
    p.setPen(line);
    // The outline reaches one pixel beyond the given size, hence w - 1 and h - 1.
    p.drawRect(0, 0, w - 1, h - 1);
    // Whole-number quarters: at width 130 the lines stand at 32, 64 and 96, and the last part
    // takes the remainder. They are drawn after the bars so that these do not hide them.
    for (int k = 1; k < 4; ++k) {
        p.drawLine((w / 4) * k, h - 1, (w / 4) * k, 0);
        p.drawLine(0, (h / 4) * k, w, (h / 4) * k);
    }
    p.end();
    background_ = canvas;
    backgroundDirty_ = false;
}

void ToneCurveWidget::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    // The histogram and grid are drawn again only after they change.
    if (backgroundDirty_ || background_.size() != QSize(w, h)) PaintBackground(w, h);
    // QImage shares its pixels until one copy is painted on, so the drawing below leaves
    // background_ unchanged.
    QImage canvas = background_;
    QPainter p(&canvas);
    const QColor line(182, 182, 182);
    p.setPen(line);
    // The curve through every table entry, then the points.
    const auto& table = model_.Table();
    const int n = int(table.size());
    QPolygon poly;
    poly.reserve(n + 1);
    int x0 = 0, y0 = 0;
    // The line starts from the value (0, 0), so a curve whose first sample is higher shows a
    // vertical stroke at the left edge.
    ToneCurveModel::ValueToClient(0.0, 0.0, w, h, x0, y0);
    poly.append(QPoint(x0, y0));
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0;
        // Divides by n, not n - 1, to match HitCurve; the line and the area that takes a press
        // stay together.
        ToneCurveModel::ValueToClient(double(i) / n, table[std::size_t(i)], w, h, x, y);
        poly.append(QPoint(x, y));
    }
    p.drawPolyline(poly);
    p.setBrush(line);
    for (int k = 0; k < model_.PointCount(); ++k) {
        int x = 0, y = 0;
        ToneCurveModel::ValueToClient(model_.PointX(k), model_.PointY(k), w, h, x, y);
        p.drawEllipse(QRect(x - 4, y - 4, 8, 8));
    }
    // Three one-pixel lines side by side, only X coming from the marker. At marker 1, x equals w
    // and just the left line at w - 1 falls inside the image.
    if (const auto marker = model_.Marker()) {
        int x = 0, y = 0;
        ToneCurveModel::ValueToClient(*marker, 0.0, w, h, x, y);
        p.setPen(QColor(44, 235, 44));
        p.drawPolyline(QPolygon({QPoint(x, 1), QPoint(x - 1, 1), QPoint(x - 1, h - 1)}));
        p.setPen(QColor(12, 172, 12));
        p.drawLine(x, 2, x, h - 1);
        p.setPen(QColor(0, 108, 0));
        p.drawPolyline(QPolygon({QPoint(x + 1, 1), QPoint(x + 1, h - 1), QPoint(x - 2, h - 1)}));
    }
    p.end();
    QPainter(this).drawImage(0, 0, canvas);
}

// The image is drawn at (0, 0) in the widget's full size, so mouse positions are already the
// model's client pixels.
void ToneCurveWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        (void)model_.LeftPress(pt.x(), pt.y(), width(), height());  // a new point shows at the update below
    else if (e->button() == Qt::RightButton)
        model_.RightPress();
    update();
}

void ToneCurveWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // A move event carries no button of its own, so the held buttons are tested. An accepted step
    // repaints through the changed handler; a refused one needs no repaint.
    if (e->buttons() & Qt::LeftButton) (void)model_.Move(pt.x(), pt.y(), width(), height());
}

// The left release ends a drag and the right release removes a point; the model decides whether
// either is reported.
void ToneCurveWidget::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        model_.LeftRelease();
    else if (e->button() == Qt::RightButton)
        (void)model_.RightRelease(pt.x(), pt.y(), width(), height());
    update();
}
