/*
 * Shows a small frameless window on top of the others, with a caption bar above content given by
 * the caller, and destroys it once it is closed. The constructor builds the bar and an idle timer;
 * Create adds the content, works out size and place, shows the window and starts the timer. Create
 * reads the opacity, animation and lifetime, so these have to be in place before it runs. The
 * close button and the timer both go through close(), so closeEvent is where alertClosed is sent.
 */
#include "qorcst/qt/DesktopAlert.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

CZylDesktopAlertWnd::CZylDesktopAlertWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Closing also destroys the object, so whoever keeps a pointer must drop it when alertClosed
    // arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName("DesktopAlert");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    caption_ = new QLabel(this);
    caption_->setObjectName("DesktopAlertCaption");
    auto* close = new QToolButton(this);
    close->setObjectName("DesktopAlertClose");
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    bar->addWidget(caption_, 1);
    bar->addWidget(close);
    layout->addLayout(bar);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::close);
}

CZylDesktopAlertWnd::~CZylDesktopAlertWnd() = default;

void CZylDesktopAlertWnd::SetCaption(const QString& text) {
    caption_->setText(text);
    setWindowTitle(text);
}

bool CZylDesktopAlertWnd::Create(QWidget* content, QPoint at) {
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    }
    if (smallCaption_) {
        QFont f = caption_->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        caption_->setFont(f);
    }
    // 128 gives an opacity of about 0.5; 300 is clamped to 255 and gives 1.0.
    setWindowOpacity(std::clamp(alpha_, 0, 255) / 255.0);
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // (-1, -1) asks for the bottom right corner of the work area. QRect::right() is x + width - 1,
    // hence the + 1: a desk 1920 wide from 0 and an alert 200 wide give x = 1720.
    if (at == QPoint(-1, -1)) at = QPoint(desk.right() + 1 - size.width(), desk.bottom() + 1 - size.height());
    final_ = QRect(at, size);
    if (animation_ == Slide && speed_ > 0) {
        // In from below the final place; the speed is the milliseconds per step
        // of the framework's animation, about a tenth of the way each.
        setGeometry(final_.translated(0, size.height()));
        slide_ = new QPropertyAnimation(this, "pos", this);
        // A speed of 50 makes the slide last 500 ms.
        slide_->setDuration(speed_ * 10);
        slide_->setStartValue(final_.topLeft() + QPoint(0, size.height()));
        slide_->setEndValue(final_.topLeft());
        show();
        slide_->start();
    } else {
        setGeometry(final_);
        show();
    }
    // The lifetime counts from the start of the slide, not from its end. At 0 or less the alert
    // stays until something closes it.
    if (autoClose_ > 0) timer_->start(autoClose_);
    return true;
}

void CZylDesktopAlertWnd::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // A close can be refused or asked for twice; the signal goes out once, for the first accepted
    // one.
    if (e->isAccepted() && !closedOnce_) {
        closedOnce_ = true;
        emit alertClosed();
    }
}

}  // namespace lumivex
