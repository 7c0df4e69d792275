/*
 * Draws a histogram with range markers into an off-screen picture and shows it in a window it does
 * not own. Draw recomputes the bins only when m_bRecalc is set, then lets Picture render the
 * layout into image_. An event filter on the bound window answers paint events from that picture.
 * The pixel indicator is drawn over the picture at paint time and is never stored in it, so moving
 * or erasing it takes only a repaint. SetWindow has to come first, since Draw returns at once
 * without a window.
 */
#include "qord01/qt/Histogram.h"

#include "qordcm/NumberText.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <chrono>
#include <cstring>

using lumivex::dlg::HistogramLayout;
using lumivex::dlg::HistogramRole;
using lumivex::dlg::Rgb;

namespace {

QColor ToQColor(Rgb c) { return QColor(lumivex::dlg::RedOf(c), lumivex::dlg::GreenOf(c), lumivex::dlg::BlueOf(c)); }

}  // namespace

// Paints the drawer's picture in place of the bound window's own painting.

class CHistogram::Filter : public QObject {
public:
    explicit Filter(CHistogram& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true keeps the widget's own paint code from running afterwards. Other events
        // pass through unchanged.
        if (event->type() == QEvent::Paint && watched == owner_.window_.data()) {
            QPainter painter(owner_.window_.data());
            owner_.PaintWindow(painter);
            return true;
        }
        return false;
    }

private:
    CHistogram& owner_;
};

CHistogram::CHistogram() : filter_(std::make_unique<Filter>(*this)) {}

CHistogram::~CHistogram() {
    // The window can live longer than this object, and its filter refers back to it, so the two
    // are separated first.
    if (window_) window_->removeEventFilter(filter_.get());
}

// Moves the filter to the new window and adapts the layout to its width. Null detaches and passes
// a width of 0. The returned bin count is the one the layout settled on.
int CHistogram::SetWindow(QWidget* window) {
    if (window_) window_->removeEventFilter(filter_.get());
    window_ = window;
    if (window_) {
        window_->installEventFilter(filter_.get());
        // Tells Qt not to clear the background before painting, as the picture covers the whole
        // window; this avoids flicker.
        window_->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    const int bins = layout_.SetWidth(window ? window->width() : 0);
    m_bRecalc = 1;
    m_bShowBusyText = 1;
    return bins;
}

void CHistogram::Redraw(int recalc) {
    // Stores the flag as given, so a zero also withdraws a recalculation still waiting. The bins
    // themselves are computed by the next Draw, not here.
    m_bRecalc = recalc;
    if (!m_bOffscreenOnly && window_) window_->update();
}

void CHistogram::Draw(CZylImage& image, double fMin, double fMax, int nPlane, std::string& strMin, std::string& strMax,
                      int bBrightnessOnly, int bOutlines) {
    Draw(image, fMin, fMax, nullptr, nullptr, nPlane, nullptr, nullptr, strMin, strMax, bBrightnessOnly, bOutlines);
}

void CHistogram::Draw(CZylImage& image, double fMin, double fMax, const double* pLevelMin, const double* pLevelMax,
                      int nPlane, const int* pPosMin, const int* pPosMax, std::string& strMin, std::string& strMax,
                      int bBrightnessOnly, int bOutlines) {
    // Without a window the two strings stay as the caller passed them.
    if (!window_) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int width = window_->width(), height = window_->height();
    if (m_bRecalc) {
        const auto start = std::chrono::steady_clock::now();
        if (m_bShowBusyText && !m_bOffscreenOnly) {
            image_ = QImage(width, height, QImage::Format_RGB32);
            image_.fill(ToQColor(layout_.Colour(HistogramRole::kBackground)));
            QPainter p(&image_);
            p.setFont(window_->font());
            p.setPen(ToQColor(layout_.Colour(HistogramRole::kText)));
            p.drawText(image_.rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kBusyText));
            p.end();
            indicator_ = false;
            // repaint draws immediately, whereas update would wait for the event loop, which
            // Compute keeps busy until the text is no longer needed.
            window_->repaint();
        }
        // The switches reach the layout only on this path, so a changed one takes effect once
        // m_bRecalc is set.
        layout_.SetLog(m_bLog != 0);
        layout_.SetShowPeak(m_bShowPeak != 0);
        layout_.SetUseThinning(m_bUseThinning != 0);
        layout_.Compute(image, fMin, fMax, pLevelMin, pLevelMax, bBrightnessOnly != 0, m_bShowProgress != 0);
        // The width of one bin, handed to the formatter along with each limit. A range from 0 to
        // 1000 with 250 bins gives 4.
        const double step = (fMax - fMin) / layout_.Bins();
        CFltPtrCtrl f;
        strMin = f.Str(fMin, step);
        strMax = f.Str(fMax, step);
        // One quick computation is enough to know that the text would only
        // flicker.
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) m_bShowBusyText = 0;
        m_bRecalc = 0;
    } else {
        const double step = (fMax - fMin) / layout_.Bins();
        CFltPtrCtrl f;
        strMin = f.Str(fMin, step);
        strMax = f.Str(fMax, step);
    }
    Picture(image.IsColor(), nPlane, pPosMin, pPosMax, bBrightnessOnly != 0, bOutlines != 0);
    if (!m_bOffscreenOnly) window_->update();
    QGuiApplication::restoreOverrideCursor();
}

void CHistogram::Picture(bool colour, int plane, const int* posMin, const int* posMax, bool brightnessOnly,
                         bool outlines) {
    const int width = window_->width(), height = window_->height();
    std::vector<std::uint32_t> raster;
    std::vector<HistogramLayout::MarkerPlace> markers;
    layout_.Render(raster, width, height, colour, plane, posMin, posMax, brightnessOnly, outlines, &markers);
    image_ = QImage(width, height, QImage::Format_RGB32);
    // The raster is packed without gaps, so row y begins at y * width; with a width of 300, row 2
    // starts at pixel 600. Each row goes to its own scanLine.
    for (int y = 0; y < height; ++y)
        std::memcpy(image_.scanLine(y), raster.data() + std::size_t(y) * std::size_t(width),
                    std::size_t(width) * sizeof(std::uint32_t));
    if (markers.empty()) return;
    QPainter p(&image_);
    p.setFont(window_->font());
    const QFontMetrics fm(window_->font());
    // All labels take the size of two characters, so markers with one or two digits get equal
    // ellipses.
    const QRect measured = fm.boundingRect(QRect(0, 0, 1, 1), Qt::AlignHCenter, QStringLiteral("##"));
    for (const auto& m : markers) {
        QRect label(0, 0, measured.width(), measured.height());
        // Centres the label two pixels right of the marker: with x at 100 and a measured width of
        // 14 the left edge lies at 95.
        label.translate(m.x + 2 - measured.width() / 2, 0);
        p.setPen(ToQColor(layout_.Colour(HistogramRole::kMarkerShadow)));
        p.setBrush(ToQColor(layout_.Colour(HistogramRole::kMarker)));
        p.drawEllipse(label);
        p.setPen(ToQColor(layout_.Colour(HistogramRole::kText)));
        p.drawText(label, Qt::AlignHCenter | Qt::TextSingleLine, QString::number(m.number));
    }
}

void CHistogram::PaintWindow(QPainter& painter) const {
    // Before the first Draw there is no picture, so the window is filled with the background
    // colour.
    if (image_.isNull()) {
        if (window_) painter.fillRect(window_->rect(), ToQColor(layout_.Colour(HistogramRole::kBackground)));
        return;
    }
    if (indicator_)
        DrawPixelInfo(painter, indicatorValue_);
    else
        painter.drawImage(0, 0, image_);
}

void CHistogram::DrawPixelInfo(double value) {
    indicator_ = true;
    indicatorValue_ = value;
    if (window_) window_->update();
}

void CHistogram::DrawPixelInfo(QPainter& painter, double value) const {
    painter.drawImage(0, 0, image_);
    // The stroke height follows the picture, not the window, which may have been resized since the
    // picture was made.
    const int height = image_.isNull() ? (window_ ? window_->height() : 0) : image_.height();
    for (const auto& s : layout_.IndicatorStrokes(value, height)) {
        painter.setPen(ToQColor(layout_.Colour(s.role)));
        // The end point is not part of a stroke, as the picture's strokes.
        if (s.x0 == s.x1 && s.y0 == s.y1) continue;
        // drawLine includes its end pixel, so the end is moved back by one towards the start: 10
        // to 20 ends at 19, 20 to 10 ends at 11. An axis without extent stays unchanged.
        const int ex = s.x1 - (s.x1 > s.x0) + (s.x1 < s.x0), ey = s.y1 - (s.y1 > s.y0) + (s.y1 < s.y0);
        painter.drawLine(s.x0, s.y0, ex, ey);
    }
}

void CHistogram::ErasePixelInfo() {
    indicator_ = false;
    if (window_) window_->update();
}
