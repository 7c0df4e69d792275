// The menu items drawn by the main window's menu style, rendered offscreen
// and read back pixel by pixel.
#include "lumivex/qt/OwnerMenuStyle.h"

#include "qorreg/Registry.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTest>

#include "QtTestMain.h"

using namespace lumivex;

namespace {

// A 16 x 15 icon in pure blue.
QIcon BlueIcon() {
    // QPixmap needs a running QGuiApplication, so the icon is built on demand and not held in a
    // global.
    QPixmap pm(16, 15);
    pm.fill(QColor(0, 0, 255));
    return QIcon(pm);
}

// QImage::pixel() returns 0xAARRGGBB, and an RGB32 image reads back with alpha 0xFF. Masking the
// alpha off lets the tests compare with plain 0xRRGGBB values.
QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

}  // namespace

// Draw() paints one item through the shared style without any window, while the last slot goes
// through a real QMenu. Neither passes a colour scheme or icon size, so these reach the drawing
// only through the registry values written by init() and the slots.
class QtOwnerMenu : public QObject {
    Q_OBJECT

    // One item drawn into an image of its own.
    QImage Draw(const QString& text, bool enabled, bool selected, bool checked, bool icon) {
        QStyleOptionMenuItem opt;
        opt.rect = QRect(0, 0, 200, 24);
        opt.text = text;
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        // One flag sets both the check type and the check mark, so a checkable but unchecked item
        // is never drawn here.
        opt.checkType = checked ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
        opt.checked = checked;
        opt.state = QStyle::State_None;
        if (enabled) opt.state |= QStyle::State_Enabled;
        if (selected) opt.state |= QStyle::State_Selected;
        if (icon) opt.icon = BlueIcon();
        opt.palette = QApplication::palette();
        opt.font = QApplication::font();
        QImage img(200, 24, QImage::Format_RGB32);
        // A new QImage holds undefined pixels. White is none of the colours expected below, so a
        // spot the style failed to paint cannot pass by chance.
        img.fill(Qt::white);
        QPainter p(&img);
        SharedOwnerMenuStyle()->drawControl(QStyle::CE_MenuItem, &opt, &p, nullptr);
        return img;
    }

private slots:
    // Qt Test runs init() before each test slot and skips the slot if it fails. Without this
    // reset, the light scheme and the larger icons set further down would carry over into
    // whichever slot ran next.
    void init() {
        QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT) == 1);
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeX", 16, CRegistry::TYPE_INT) == 1);
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeY", 15, CRegistry::TYPE_INT) == 1);
    }

    void darkItemsInTheTablesColours() {
        const QImage normal = Draw(QStringLiteral("&Open\tCtrl+O"), true, false, false, true);
        QCOMPARE(Rgb(normal, 1, 1), QRgb(0x282828));          // the gutter
        QCOMPARE(Rgb(normal, 198, 1), QRgb(0x444444));        // the menu area
        // The icon covers x 3 to 18 and y 3 to 17, so (11, 10) lies near its middle.
        QCOMPARE(Rgb(normal, 3 + 8, 3 + 7), QRgb(0x0000FF));  // the icon itself at (3, 3)
        const QImage selected = Draw(QStringLiteral("&Open\tCtrl+O"), true, true, false, true);
        QCOMPARE(Rgb(selected, 0, 0), QRgb(0x444444));    // border
        // Column 198 is just inside the right-hand border of the 200 pixel wide item.
        QCOMPARE(Rgb(selected, 198, 1), QRgb(0x191919));  // fill
        // At its normal place the icon would not cover (2, 2), so blue here proves the move. It
        // now ends at (17, 16); a silhouette of the same 16 x 15 size whose last pixel is (19, 18)
        // starts at (4, 4).
        QCOMPARE(Rgb(selected, 2, 2), QRgb(0x0000FF));    // icon moved to (2, 2)
        // The silhouette shows one pixel beyond the icon's lower right.
        QCOMPARE(Rgb(selected, 3 + 16, 3 + 15), QRgb(0x282828));
    }

    void aDisabledItemShowsOnlyTheSilhouette() {
        const QImage img = Draw(QStringLiteral("&Save"), false, false, false, true);
        // All 240 pixels of the icon cell are read, so one blue pixel left from the icon fails the
        // slot.
        for (int y = 3; y < 3 + 15; ++y)
            for (int x = 3; x < 3 + 16; ++x) QCOMPARE(Rgb(img, x, y), QRgb(0x5C5C5C));
        // Its label is in the disabled colour somewhere right of the gutter.
        bool disabledText = false;
        // Where the glyphs fall depends on the font, so an area is searched instead of one fixed
        // pixel. One pixel of the exact colour is enough, since smoothed edges blend with the
        // background. The search starts at 30, clear of the gutter, which ends at 21 for 16 pixel
        // icons.
        for (int x = 30; x < 120; ++x)
            for (int y = 0; y < 24; ++y) disabledText = disabledText || Rgb(img, x, y) == QRgb(0x6C6C6C);
        QVERIFY(disabledText);
    }

    void aCheckedItemDrawsItsBox() {
        const QImage img = Draw(QStringLiteral("Bar"), true, false, true, false);
        QCOMPARE(Rgb(img, 2, 2), QRgb(0xDEDEDE));   // box border
        QCOMPARE(Rgb(img, 5, 10), QRgb(0x5C5C5C));  // box fill
    }

    void theLightSchemeAndTheIconCellFollowTheSettings() {
        QVERIFY(CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT) == 1);
        const QImage light = Draw(QStringLiteral("&Open"), true, false, false, false);
        QCOMPARE(Rgb(light, 1, 1), QRgb(0xA4BCDC));  // 0xDCBCA4 as red, green, blue
        // Width 24 with height 15 leaves the cell at 16: the gutter still covers columns 0 to 21
        // and the menu area begins at 22. Only once the height is 22 as well does the gutter reach
        // column 29, so the width alone does not decide the cell.
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeX", 24, CRegistry::TYPE_INT) == 1);
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeY", 15, CRegistry::TYPE_INT) == 1);
        const QImage same = Draw(QStringLiteral("&Open"), true, false, false, false);
        QCOMPARE(Rgb(same, 16 + 5, 1), QRgb(0xA4BCDC));
        QVERIFY(Rgb(same, 16 + 6, 1) != QRgb(0xA4BCDC));
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeY", 22, CRegistry::TYPE_INT) == 1);
        const QImage wide = Draw(QStringLiteral("&Open"), true, false, false, false);
        QCOMPARE(Rgb(wide, 24 + 5, 1), QRgb(0xA4BCDC));
    }

    void aMenuUsesTheStyleAndMeasuresItsItems() {
        QMenu menu;
        QAction* open = menu.addAction(BlueIcon(), QStringLiteral("&Open"));
        open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        menu.addSeparator();
        menu.addAction(QStringLiteral("A && B"));
        UseOwnerMenuItems(&menu);
        // The pointers must be equal: the menu takes the shared style object itself, not one of
        // its own. The cast gives QCOMPARE two operands of the same type.
        QCOMPARE(menu.style(), static_cast<QStyle*>(SharedOwnerMenuStyle()));
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // grab() may deliver another pixel format, so the image is brought to the RGB32 that
        // Draw() uses.
        const QImage img = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The item's place depends on the menu's layout, so the sample points are taken from its
        // actual rectangle, near its left and right ends.
        const QRect first = menu.actionGeometry(open);
        QCOMPARE(Rgb(img, first.left() + 1, first.center().y()), QRgb(0x282828));
        QCOMPARE(Rgb(img, first.right() - 1, first.center().y()), QRgb(0x444444));
        // The row must hold the 15 pixel icon plus 6 pixels, so it is at least 21 high.
        QVERIFY(first.height() >= 15 + 6);
        menu.hide();
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtOwnerMenu>(argc, argv, "owner-menu"); }

#include "test_qt_owner_menu.moc"
