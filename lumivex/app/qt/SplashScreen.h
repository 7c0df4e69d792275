// The start-up picture: shown topmost, centred on the monitor of the main
// window's saved place (or the primary screen), for two seconds or until
// the start-up closes it. The pictures are drawn by the program.
#pragma once

#include "lumivex_app/Export.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSplashScreen>

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgOpening : public QSplashScreen {
    Q_OBJECT
public:
    // place: the main window's saved rectangle (empty: none).
    explicit CDlgOpening(const QRect& place);

    // x = left + (width - window width) / 2 + 4 with its lowest three bits
    // cleared, y = top + (height - window height) / 2.
    static QPoint Position(const QRect& monitor, const QSize& window);
    // The picture: the larger one from a screen scale of 1.5.
    static QPixmap Picture(double ratio);
};

}  // namespace lumivex
