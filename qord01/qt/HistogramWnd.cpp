/*
 * Paints a histogram widget from an off-screen picture. Attach builds the picture and prepares the
 * histogram object for the current size, UpdateHistogram and EnableWindow go through GetHistogram,
 * which composes picture_, and paintEvent only copies the result to the screen. While picture_ is
 * null, as it is for an empty widget, drawing requests end early and painting falls back to the
 * plain background.
 */
#include "qord01/qt/HistogramWnd.h"

#include "qorimg/ZylImage.h"

#include <QPainter>

CHistogramWnd::CHistogramWnd(QWidget* parent) : QWidget(parent) {}

CHistogramWnd::~CHistogramWnd() = default;

int CHistogramWnd::Attach() {
    CreateObj();
    if (picture_.isNull()) return 0;
    histogram_.m_bOffscreenOnly = 1;
    histogram_.m_bUseThinning = 1;
    surface_.resize(size());
    (void)histogram_.SetWindow(&surface_);
    model_.SetClientWidth(width());
    return 1;
}

void CHistogramWnd::SetParameter(const int* channel, QColor text, QColor back) {
    model_.SetChannelPtr(channel);
    text_ = text;
    back_ = back;
}

int CHistogramWnd::EnableWindow(int enable) {
    m_bEnabled = enable;
    histogram_.SetColourSet(enable ? 0 : 1);
    GetHistogram(false, false);
    return !m_bEnabled;
}

void CHistogramWnd::CreateObj() {
    picture_ = width() > 0 && height() > 0 ? QImage(size(), QImage::Format_RGB32) : QImage();
    DrawBKColor();
}

void CHistogramWnd::DrawBKColor() {
    if (picture_.isNull()) return;
    QPainter p(&picture_);
    p.fillRect(picture_.rect(), back_);
    // The default pen's one-pixel black frame.
    p.setPen(Qt::black);
    // An outline drawn with a one-pixel pen covers one pixel more than its rectangle each way, so
    // a 100 by 50 picture takes a 99 by 49 rectangle to keep the right and bottom edges visible.
    p.drawRect(picture_.rect().adjusted(0, 0, -1, -1));
}

void CHistogramWnd::UpdateHistogram(bool onlyIfChanged, bool recompute, bool showBusyText) {
    if (onlyIfChanged) {
        if (!model_.IsUpdateHistogram()) return;
        // A reported change forces the recompute, whatever the caller passed.
        recompute = true;
    }
    GetHistogram(recompute, showBusyText);
    model_.SaveState();
}

void CHistogramWnd::GetHistogram(bool recompute, bool showBusyText) {
    if (picture_.isNull()) return;
    CZylImage* shown = model_.GetTargetImage();
    if (model_.BackgroundOnly() || !shown) {
        DrawBKColor();
        repaint();
        return;
    }
    if (recompute && showBusyText) {
        QPainter p(&picture_);
        p.fillRect(picture_.rect(), back_);
        p.setPen(text_);
        p.drawText(picture_.rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kBusyText));
        p.end();
        // repaint() draws at once; update() would wait for the event loop, which stays blocked
        // until the work below is done.
        repaint();
    }
    histogram_.Redraw(recompute ? 1 : 0);
    const auto in = model_.GetDrawInputs();
    std::string lo, hi;
    histogram_.Draw(*shown, in.hstMin, in.hstMax, in.levelMin.data(), in.levelMax.data(), in.plane, in.posMin.data(),
                    in.posMax.data(), lo, hi, 0, in.outlines ? 1 : 0);
    const QImage& drawn = histogram_.MemoryImage();
    QPainter p(&picture_);
    p.drawImage(0, 0, drawn, 0, 0, width(), height());
    // Closed before repaint(), because paintEvent reads picture_.
    p.end();
    repaint();
}

void CHistogramWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), back_);
    else
        p.drawImage(0, 0, picture_);
}
