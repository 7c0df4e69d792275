/*
 * Draws the start-up picture in code, places it on the right monitor and closes it by a timer. The
 * constructor picks the screen, lets Picture draw in the size that suits its scale, and gives the
 * resulting size to Position.
 */
#include "SplashScreen.h"

#include "qorcst/ResScale.h"
#include "qorcst/qt/QorStyle.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace lumivex {

QPoint CDlgOpening::Position(const QRect& monitor, const QSize& window) {
    // Adding 4 before clearing the low bits rounds to the nearest multiple of 8. A 480 wide window
    // on a 1366 wide monitor at 0 has 443 to its left; 447 with the bits cleared is 440.
    const int x = (monitor.left() + (monitor.width() - window.width()) / 2 + 4) & ~7;
    const int y = monitor.top() + (monitor.height() - window.height()) / 2;
    return {x, y};
}

QPixmap CDlgOpening::Picture(double ratio) {
    const bool large = ratio >= 1.5;
    const QSize size = large ? QSize(720, 405) : QSize(480, 270);
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(8, 12, 32));
    sky.setColorAt(1, QColor(28, 40, 66));
    p.fillRect(picture.rect(), sky);
    // A few stars of a fixed pattern.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        // The remainders keep each centre inside either picture size; at 480 x 270, star 1 lands
        // at 110, 82. Opacity runs from 120 to at most 254.
        const int x = (i * 97 + 13) % size.width(), y = (i * 53 + 29) % size.height();
        const int r = 1 + (i % 3 == 0);
        p.setBrush(QColor(255, 255, 255, 120 + (i * 37) % 135));
        p.drawEllipse(QPoint(x, y), r, r);
    }
    QFont f = p.font();
    f.setPixelSize(size.height() / 6);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(230, 236, 255));
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Lumivex"));
    return picture;
}

CDlgOpening::CDlgOpening(const QRect& place) {
    setObjectName("DlgOpening");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // screenAt gives null when the saved place lies on no present screen, for example after a
    // monitor was unplugged; the primary screen then stands in.
    QScreen* screen = place.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(place.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const CResScale scale;
    setPixmap(Picture(scale.GetRatio(screen ? std::optional<int>(int(screen->logicalDotsPerInchY())) : std::nullopt)));
    // The primary screen counts from 0, 0.
    QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
    if (place.isEmpty()) monitor.moveTopLeft(QPoint(0, 0));
    move(Position(monitor, pixmap().size()));
    // The timer needs a running event loop, and is dropped if the window is destroyed first.
    QTimer::singleShot(2000, this, [this] { close(); });
}

}  // namespace lumivex
