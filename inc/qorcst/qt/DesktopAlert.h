// The desktop notification window: a frameless window with a small caption
// and a close button over the caller's content, which slides in at a screen
// point (by default the bottom-right corner of the available desktop) and
// closes itself after its auto-close time.
#pragma once

#include "qorcst/Export.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;

namespace lumivex {

class QORCST_EXPORT CZylDesktopAlertWnd : public QWidget {
    Q_OBJECT
public:
    enum AnimationType { NoAnimation = 0, Unfold = 1, Slide = 2, Fade = 3 };

    explicit CZylDesktopAlertWnd(QWidget* owner = nullptr);
    ~CZylDesktopAlertWnd() override;

    void SetAnimationType(int type) { animation_ = type; }
    void SetAnimationSpeed(int ms) { speed_ = ms; }
    // 0 (clear) to 255 (opaque).
    void SetTransparency(int alpha) { alpha_ = alpha; }
    void SetSmallCaption(bool on) { smallCaption_ = on; }
    // Milliseconds until the window closes itself; 0 never.
    void SetAutoCloseTime(int ms) { autoClose_ = ms; }
    int GetAutoCloseTime() const { return autoClose_; }
    void SetCaption(const QString& text);

    // Shows the content (taken over) with its top-left at `at`, or at the
    // default corner for (-1, -1).
    bool Create(QWidget* content, QPoint at = QPoint(-1, -1));
    // Where the window ends after its animation.
    QRect FinalGeometry() const { return final_; }

signals:
    // Once, when the window closes (auto-close, its button or close()).
    void alertClosed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int animation_ = Slide;
    int speed_ = 30;
    int alpha_ = 255;
    bool smallCaption_ = true;
    int autoClose_ = 0;
    bool closedOnce_ = false;
    QRect final_;
    QLabel* caption_ = nullptr;
    QTimer* timer_ = nullptr;
    QPropertyAnimation* slide_ = nullptr;
};

}  // namespace lumivex
