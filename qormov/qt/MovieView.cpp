// The movie control's picture, drawn.
#include "qormov/qt/MovieView.h"

#include "qormov/SerReader.h"

#include <QPainter>

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

MovieView::~MovieView() { SetMovie(nullptr); }

void MovieView::SetMovie(CMovieCtrl* ctrl) {
    // The callback captures this, so the old control must let go of it before the view changes
    // movie or dies. That control must still be alive here.
    if (m_pCtrl) m_pCtrl->onPicture = nullptr;
    m_pCtrl = ctrl;
    if (m_pCtrl) m_pCtrl->onPicture = [this] { update(); };
    update();
}

QImage MovieView::FrameImage() const {
    if (!m_pCtrl || m_pCtrl->Picture().empty()) return {};
    const MoviePicture& pic = m_pCtrl->Picture();
    // The rows are packed, hence the explicit stride of width * 3. QImage only refers to the
    // buffer it is given; copy() makes the result independent of the next picture.
    return QImage(pic.rgb.data(), pic.width, pic.height, pic.width * 3, QImage::Format_RGB888).copy();
}

QRect MovieView::FrameRect() const {
    if (!m_pCtrl || m_pCtrl->Picture().empty()) return {};
    const MoviePicture& pic = m_pCtrl->Picture();
    if (m_pCtrl->m_nReaderKind == kMovieReaderSer) {
        const SerRect r = FitFrameRect(width(), height(), pic.width, pic.height);
        return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
    }
    // A 32 x 24 picture in a 100 x 60 view becomes 80 x 60 and starts at (10, 0).
    const QSize size = QSize(pic.width, pic.height).scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void MovieView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect target = FrameRect();
    if (target.isEmpty()) {
        const CSERReader* ser = m_pCtrl ? m_pCtrl->SerReader() : nullptr;
        if (ser && m_pCtrl->m_nReaderKind == kMovieReaderSer && !ser->FailureText().empty()) {
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(ser->FailureText()));
        }
        return;
    }
    const QImage frame = FrameImage();
    // One smaller side is enough to choose smoothing; pure enlargement repeats pixels and keeps
    // their edges hard.
    const bool shrinks = target.width() < frame.width() || target.height() < frame.height();
    const QImage drawn = target.size() == frame.size()
                             ? frame
                             : frame.scaled(target.size(), Qt::IgnoreAspectRatio,
                                            shrinks ? Qt::SmoothTransformation : Qt::FastTransformation);
    painter.drawImage(target.topLeft(), drawn);
}
