/*
 * Paints an image preview through two buffers: picture_ holds the source and display_ an
 * off-screen copy of the widget's face. Filling picture_ through GetBitmapPtr changes nothing on
 * screen until UpdatePreviewImage has scaled it into display_ and the widget repaints. paintEvent
 * just copies display_, so a resize rebuilds that buffer and draws the picture again.
 */
#include "qorthm_dialogs/qt/StcPreview.h"

#include "qorthm/PhotoInfo.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

CQorStcPreview::CQorStcPreview(QWidget* parent) : QWidget(parent) {}

CQorStcPreview::~CQorStcPreview() = default;

void CQorStcPreview::Init(const QRgb* background, QSize box) {
    if (background) background_ = *background;
    box_ = box;
    CreateBmpObjectDst();
    CreateBmpObjectPreview();
}

void CQorStcPreview::CreateBmpObjectDst() {
    display_.reset();
    const QSize size = this->size();
    if (size.isEmpty()) return;
    display_ = std::make_unique<QImage>(size, QImage::Format_RGB32);
    ClearBitmap();
}

void CQorStcPreview::CreateBmpObjectPreview() {
    picture_ = std::make_unique<QImage>();
    hasPicture_ = 0;
}

void CQorStcPreview::DeleteBmpObjectDst() { display_.reset(); }

void CQorStcPreview::DeleteBmpObjectPreview() {
    picture_.reset();
    hasPicture_ = 0;
}

QImage* CQorStcPreview::GetBitmapPtr(int renew) {
    // An existing but still empty picture is reused; a filled or missing one is replaced, which
    // makes pointers from earlier calls invalid.
    if (renew && (!picture_ || !picture_->isNull())) {
        CreateBmpObjectPreview();
        hasPicture_ = 0;
    }
    return picture_.get();
}

void CQorStcPreview::ClearBitmap() {
    if (!display_ || display_->isNull()) return;
    QPainter p(display_.get());
    p.fillRect(display_->rect(), QColor::fromRgb(background_));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, display_->width() - 1, display_->height() - 1);
}

void CQorStcPreview::UpdatePreviewImage() {
    if (!hasPicture_ || !picture_ || picture_->isNull() || !display_ || display_->isNull()) return;
    const double W = picture_->width(), H = picture_->height();
    const int w = display_->width(), h = display_->height();
    // The cap of 1.0 stops small pictures being enlarged. An 800x600 picture in a 200x200 widget
    // gives s = min(0.25, 0.33, 1.0) = 0.25, so it is drawn 200x150 at (0, 25).
    const double s = std::min({w / W, h / H, 1.0});
    const int dw = static_cast<int>(W * s), dh = static_cast<int>(H * s);
    drawn_ = QRect((w - dw) >> 1, (h - dh) >> 1, dw, dh);
    smooth_ = s < 1.0;
    QPainter p(display_.get());
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    p.drawImage(drawn_, *picture_, picture_->rect());
}

QImage CQorStcPreview::WrapPicture(const CPhotoPicture& picture) {
    if (picture.IsEmpty()) return {};
    // The QImage uses the pixels of picture.bits without copying them, so picture must outlive it.
    return QImage(picture.bits.data(), picture.width, picture.height, picture.stride, QImage::Format_BGR888);
}

void CQorStcPreview::paintEvent(QPaintEvent*) {
    if (!display_) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), *display_, QRect(QPoint(0, 0), size()));
}

void CQorStcPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CreateBmpObjectDst();
    UpdatePreviewImage();
    update();
}
