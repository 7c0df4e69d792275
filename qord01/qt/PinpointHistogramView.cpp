/*
 * Draws a histogram with grid, markers and an optional tone curve onto a widget it does not own.
 * Attach puts an event filter on the widget, Draw updates the counts in layout_ and composes
 * image_ through Picture, and the filter answers paint events by copying image_. Painting
 * therefore computes nothing, and a new curve or marker shows only after the next Draw.
 */
#include "qord01/qt/PinpointHistogramView.h"

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>

using lumivex::dlg::ColourRef;
using lumivex::dlg::PinpointHistogramLayout;

namespace {

QColor ToQColor(ColourRef c) {
    return QColor(lumivex::dlg::RedOfRef(c), lumivex::dlg::GreenOfRef(c), lumivex::dlg::BlueOfRef(c));
}

}  // namespace

// Stands in for the window's own paint handler. It keeps a plain reference to the view, which
// holds it through filter_ and so outlives it.
class CPinpointHistogramView::Filter : public QObject {
public:
    explicit Filter(CPinpointHistogramView& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == owner_.window_.data()) {
            QPainter painter(owner_.window_.data());
            owner_.PaintWindow(painter);
            // Returning true stops the event here, so the window's own painting does not run over
            // the picture.
            return true;
        }
        return false;
    }

private:
    CPinpointHistogramView& owner_;
};

CPinpointHistogramView::CPinpointHistogramView() : filter_(std::make_unique<Filter>(*this)) {}

CPinpointHistogramView::~CPinpointHistogramView() {
    // The window may outlive this view, so the filter comes off before it is destroyed.
    if (window_) window_->removeEventFilter(filter_.get());
}

int CPinpointHistogramView::Attach(QWidget* window) {
    // Only one window carries the filter at a time. A null window detaches and gives the layout a
    // width of 0.
    if (window_) window_->removeEventFilter(filter_.get());
    window_ = window;
    if (window_) {
        window_->installEventFilter(filter_.get());
        window_->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return layout_.SetWidth(window ? window->width() : 0);
}

void CPinpointHistogramView::SetToneCurve(const std::vector<double>& curve) {
    if (&curve == &curve_) return;
    curve_ = curve;
}

void CPinpointHistogramView::Draw(CZylImage* image, double low, double high, std::string* lowLabel,
                                  std::string* highLabel, int recompute, double marker1, double marker2, double marker3,
                                  double pixelValue) {
    if (!window_) return;
    const int width = window_->width(), height = window_->height();
    // Without recompute the earlier counts and labels stand and only the picture is made anew,
    // which is enough when just a marker has moved.
    if (recompute) {
        // A control resized since it was attached gets as many bins as it
        // now has columns.
        if (layout_.Bins() != std::max(width - 2, 0)) layout_.SetWidth(width);
        if (image)
            layout_.Compute(*image, low, high, m_bLog, m_bSampling, m_bProgress);
        else {
            layout_.SetRange(low, high);
            layout_.SetCounts({}, 0);
        }
        if (lowLabel) *lowLabel = layout_.LowLabel();
        if (highLabel) *highLabel = layout_.HighLabel();
    }
    Picture(width, height, marker1, marker2, marker3, pixelValue);
    window_->update();
}

void CPinpointHistogramView::Picture(int width, int height, double marker1, double marker2, double marker3,
                                     double pixelValue) {
    // At least 1 by 1, since a zero-sized QImage is null and cannot be painted on.
    image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image_.fill(ToQColor(PinpointHistogramLayout::kBackground));
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);

    const std::vector<int> tops = layout_.BarTops(height);
    const QColor bars = ToQColor(PinpointHistogramLayout::kBars);
    // Bar i fills column i + 1, which leaves the first column free; with a height of 100 and a top
    // of 30 it covers rows 30 to 99.
    for (std::size_t i = 0; i < tops.size(); ++i) p.fillRect(int(i) + 1, tops[i], 1, height - tops[i], bars);
    const auto outline = layout_.OutlinePoints(height);
    if (outline.size() > 1) {
        QPolygon poly;
        for (const auto& pt : outline) poly << QPoint(pt.x, pt.y);
        p.setPen(QPen(bars, 2, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(poly);
    }

    const QColor grid = ToQColor(PinpointHistogramLayout::kGrid);
    // Later layers cover earlier ones, so grid, markers, pixel mark and curve go above the bars in
    // that order.
    for (int x : PinpointHistogramLayout::GridLines(width)) p.fillRect(x, 0, 1, height, grid);
    for (int y : PinpointHistogramLayout::GridLines(height)) p.fillRect(0, y, width, 1, grid);

    const double markers[3] = {marker1, marker2, marker3};
    for (int m = 0; m < 3; ++m) {
        const int x = layout_.ColumnOf(markers[m], width);
        p.fillRect(x, 0, 1, height,
                   ToQColor(m == 0 ? PinpointHistogramLayout::kMarker1 : PinpointHistogramLayout::kMarker23));
    }

    if (layout_.ShowsPixelMark(pixelValue)) {
        const int x = layout_.ColumnOf(pixelValue, width);
        p.setPen(QPen(ToQColor(PinpointHistogramLayout::kPixelMark), 1, Qt::DotLine, Qt::FlatCap));
        // The stroke's end points are not part of it.
        p.drawPoint(x, 1);
        if (height - 2 >= 1) p.drawLine(x - 1, 1, x - 1, height - 2);
    }

    // An empty curve also leaves out the diagonal from bottom left to top right.
    if (!curve_.empty()) {
        p.setPen(QPen(ToQColor(PinpointHistogramLayout::kDiagonal), 1));
        p.drawLine(0, height, width, 0);
        QPolygon poly;
        for (const auto& pt : PinpointHistogramLayout::CurvePolyline(curve_, width, height)) poly << QPoint(pt.x, pt.y);
        p.setPen(QPen(ToQColor(PinpointHistogramLayout::kCurve), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(poly);
    }
}

void CPinpointHistogramView::PaintWindow(QPainter& painter) const {
    // No picture exists before the first Draw, so the background alone is shown.
    if (image_.isNull()) {
        if (window_) painter.fillRect(window_->rect(), ToQColor(PinpointHistogramLayout::kBackground));
        return;
    }
    painter.drawImage(0, 0, image_);
}
