/*
 * Shows a document's image in a scroll area. Redraw renders the image into a stored picture and
 * sizes the inner canvas to it; painting then only copies the exposed part of that picture, so a
 * changed image appears only after another Redraw.
 */
#include "StandInView.h"

#include "StandInDocument.h"
#include "lumivex/PageRender.h"

#include "qorimg/ZylImage.h"

#include <QPainter>
#include <QPaintEvent>

#include <cstring>

namespace lumivex {

class CStandInView::Canvas : public QWidget {
public:
    // Qt need not erase the background first, as the picture covers the whole canvas.
    explicit Canvas(CStandInView* view) : QWidget(view), view_(view) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.drawImage(e->rect(), view_->picture_, e->rect());
        // The signal goes out once in the canvas's life, after the first draw.
        if (!painted_) {
            painted_ = true;
            emit view_->firstPainted();
        }
    }

private:
    CStandInView* view_;
    bool painted_ = false;
};

QImage DisplayPicture(const CStandInDocument& document, int brightness) {
    std::vector<std::uint8_t> rgb;
    const CZylImage* image = document.Image();
    if (!image || !RenderDisplayRgb(*image, brightness, rgb)) return {};
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    QImage picture(w, h, QImage::Format_RGB888);
    if (picture.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        // Copied row by row because QImage pads its rows to 4 bytes: 5 pixels take 15 bytes in rgb
        // but 16 in the picture.
        std::memcpy(picture.scanLine(y), rgb.data() + static_cast<std::size_t>(y) * w * 3,
                    static_cast<std::size_t>(w) * 3);
    }
    return picture;
}

// The document is not owned and must outlive the view.
CStandInView::CStandInView(CStandInDocument* document, QWidget* parent)
    : QScrollArea(parent), document_(document), canvas_(new Canvas(this)) {
    setObjectName("CLumivexView");
    setFrameShape(QFrame::NoFrame);
    // Around a small image the view is black, as the display paints it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    setWidget(canvas_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWindowTitle(QString::fromStdString(document->Title()));
    Redraw();
}

void CStandInView::Redraw() {
    picture_ = DisplayPicture(*document_, 0);
    // A failed rendering gives a null picture, which shrinks the canvas to nothing.
    canvas_->resize(picture_.size());
    // Needed when the size is unchanged, as resize alone then causes no repaint.
    canvas_->update();
}

}  // namespace lumivex
