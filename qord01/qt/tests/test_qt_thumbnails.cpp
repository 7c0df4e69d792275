// The reduced-image controls on the offscreen platform: the painted picture
// is the made bitmap at its offset, mouse drags on each control move what
// the models say, the point menu's items depend on the hit, and deletions
// reach the owner as a queued call.
#include "HelperTestSupport.h"
#include "QtTestMain.h"

#include "qord01/qt/CtrlThumbnail.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylImage.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using lumivex::Point;

namespace {

// The size decides the positions used below. In a 200 by 150 picture at scale 1 the image is
// centred, with margins of 50 and 35; the picture's own offset of 1 puts image pixel (0, 0) at
// client (51, 36).
std::shared_ptr<CZylImage> Image() {
    return helpertest::MakeImage(100, 80, 1, helpertest::RandomValues(100 * 80, 11, 0, 255));
}

// The client of 202 by 152 leaves a one-pixel edge around a 200 by 150 picture. A failing QVERIFY
// here returns from Show only, though the test is still marked as failed.
template <class W>
void Show(W& w) {
    w.resize(202, 152);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    (void)w.grab();  // the first paint makes the picture
}

// An exact match, with no allowance for blended edges. The colour 0x0000FF handed to the controls
// has red in its low byte.
bool IsRed(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); }

}  // namespace

class ThumbnailControlsTest : public QObject {
    Q_OBJECT

private slots:
    void basePaintsThePictureAtItsOffset() {
        CCtrlThumbnail w;
        w.SetImage(Image(), 1.0);
        Show(w);
        // Comparing QImages also compares their format, so the grab is converted before it is set
        // against the picture.
        const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& picture = w.Picture();
        QCOMPARE(picture.size(), QSize(200, 150));
        QCOMPARE(w.Geometry().OffsetX(), 1);
        QCOMPARE(shown.copy(1, 1, 200, 150), picture);
        Point p;
        QVERIFY(w.ClientToImage({51, 36}, p));
        QCOMPARE(p.x, 0);
        QCOMPARE(p.y, 0);
    }

    void profileArrowFollowsTheMouse() {
        CCtrlFlatThumbnail w;
        w.resize(202, 152);
        w.Init(Image(), 1.0, 0, QCursor(Qt::CrossCursor), {0, 0, 202, 152});
        w.SetFittingFunc(0, 0x0000FF);
        Show(w);
        QSignalSpy moved(&w, &CCtrlThumbnail::handleMoved);
        // A reference to the live model, so the checks after the drag see its new state.
        auto& m = w.Model();
        QCOMPARE(m.leftLinear.x, 56);
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(56, 76));
        QTest::mouseMove(&w, QPoint(60, 70));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(60, 70));
        // The whole press, move and release gives one signal.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(m.leftLinear, (Point{60, 70}));
        // The right point is the left one mirrored through the middle of the client: 202 - 60 =
        // 142 and 152 - 70 = 82.
        QCOMPARE(m.rightLinear, (Point{142, 82}));
        const QImage shown = w.grab().toImage();
        // The handle squares reach 8 pixels out from their points.
        QVERIFY(IsRed(shown, 60 - 8, 70));
        QVERIFY(IsRed(shown, 142 + 8, 82));

        // The contour picture is made by the contour pass.
        int levels = -1;
        lumivex::Rect partial;
        w.SetContourRunner([&](CZylImage& dest, int l, int, CZylImage*, lumivex::ImageProcExecuteContext* context) {
            levels = l;
            if (context && context->partial_rect()) partial = *context->partial_rect();
            for (int y = 0; y < dest.GetHeight(); ++y)
                for (int x = 0; x < dest.GetWidth(); ++x) dest.SetPixelGrayRaw(x, y, 0.0f, 0);
        });
        w.SetContour(1, 5, 0);
        QCOMPARE(levels, 5);
        QCOMPARE(partial, (lumivex::Rect{0, 0, 202, 152}));
        QCOMPARE(w.Picture().pixel(3, 3), qRgb(0, 0, 0));
    }

    void pointsAddDragAndTheMenu() {
        QObject owner;
        int updates = 0;
        CCtrlFlatPointThumbnail w;
        w.resize(202, 152);
        w.Init(Image(), 1.0, 0, QCursor(Qt::CrossCursor), {0, 0, 202, 152}, &owner, [&] { ++updates; });
        w.SetFittingFunc(2, 0x0000FF);
        Show(w);
        // Client (61, 46) is image (10, 10), after taking off 51 and 36.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(61, 46));
        std::vector<Point> points;
        QVERIFY(w.GetPoints(points));
        QCOMPARE(points, (std::vector<Point>{{10, 10}}));
        // The press is 2 and 1 pixels off the point but within its handle, so it grabs the point
        // instead of adding one. The drag of (20, 20) is added to (10, 10); the point doesn't jump
        // to the pointer, which would give (32, 31).
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(63, 47));
        QTest::mouseMove(&w, QPoint(83, 67));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(83, 67));
        QVERIFY(w.GetPoints(points));
        QCOMPARE(points, (std::vector<Point>{{30, 30}}));
        QVERIFY(IsRed(w.grab().toImage(), 81 - 8, 66));

        // The caller owns the returned menu. Away from the points it offers the clear command
        // alone.
        std::unique_ptr<QMenu> away(w.CreatePointMenu(QPoint(140, 100)));
        QCOMPARE(away->actions().size(), 1);
        QCOMPARE(away->actions()[0]->text(), QString::fromUtf8("クリア(&C)"));
        std::unique_ptr<QMenu> on(w.CreatePointMenu(QPoint(81, 66)));
        const auto items = on->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QString::fromUtf8("この点を削除(&D)"));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QString::fromUtf8("クリア(&C)"));
        items[0]->trigger();
        QVERIFY(w.GetPoints(points));
        QVERIFY(points.empty());
        QCOMPARE(updates, 0);  // queued, not called from inside the command
        QCoreApplication::processEvents();
        QCOMPARE(updates, 1);
    }

    void discHandlesFollowTheMouse() {
        CCtrlExpThumbnail w;
        w.SetImage(Image(), 1.0);
        w.SetParam({50, 40}, 20.0, 0.0, 1.0);
        Show(w);
        const QImage before = w.grab().toImage();
        QVERIFY(IsRed(before, 51 + 70, 36 + 40 + 8));  // the 0 degree handle's lower edge
        QSignalSpy moved(&w, &CCtrlThumbnail::handleMoved);
        // The centre is at client (101, 76) and y grows downwards, so with a radius of 20 this
        // handle lies at (101, 96).
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(101, 96));  // the 90 degree handle
        QTest::mouseMove(&w, QPoint(131, 116));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(131, 116));
        QCOMPARE(moved.count(), 1);
        Point centre;
        double radius = 0, angle = -1;
        w.GetParam(centre, radius, angle);
        // The pointer ends 30 across and 40 down from the centre, and the root of 900 + 1600 is
        // 50. This handle sets the radius only, so the angle and the centre stay as they were.
        QCOMPARE(radius, 50.0);
        QCOMPARE(angle, 0.0);
        QCOMPARE(centre, (Point{50, 40}));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<ThumbnailControlsTest>(argc, argv, "qord01-qt-thumbnails");
}
#include "test_qt_thumbnails.moc"
