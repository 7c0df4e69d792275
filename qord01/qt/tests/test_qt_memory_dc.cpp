// The off-screen picture's creation and copy rules and the radio button that
// moves the check only with CTRL held, on the offscreen platform.
#include "QtTestMain.h"

#include "qord01/qt/MemoryDC.h"
#include "qord01/qt/NoKeyRadio.h"

#include <QPainter>
#include <QWidget>
#include <QtTest>

namespace {

// White everywhere, so any pixel the copy did not reach can be told from a painted one.
QImage Canvas() {
    QImage c(8, 6, QImage::Format_RGB32);
    c.fill(Qt::white);
    return c;
}

}  // namespace

class MemoryDCTest : public QObject {
    Q_OBJECT
private slots:
    void zeroSizeKeepsThePictureButCopiesNothing() {
        QWidget w;
        CMemoryDC dc;
        QVERIFY(dc.Create(&w, 4, 3));
        dc.Image()->fill(Qt::red);
        // A zero width succeeds without replacing the 4 x 3 picture, but the reported width
        // becomes 0. FullBlt() then also succeeds and paints nothing, so the red picture must not
        // show on the canvas.
        QVERIFY(dc.Create(&w, 0, 3));
        QVERIFY(dc.Image() != nullptr);
        QCOMPARE(dc.Image()->size(), QSize(4, 3));
        QCOMPARE(dc.Width(), 0);
        QImage canvas = Canvas();
        QPainter p(&canvas);
        QVERIFY(dc.FullBlt(&p));
        p.end();
        QCOMPARE(canvas.pixelColor(0, 0), QColor(Qt::white));
    }

    void secondCreateReplacesAndBltLandsAtTheOffset() {
        QImage device = Canvas();
        CMemoryDC dc;
        QVERIFY(dc.Create(&device, 4, 3));
        dc.Image()->fill(Qt::red);
        QVERIFY(dc.Create(&device, 2, 2));
        QCOMPARE(dc.Image()->size(), QSize(2, 2));
        // A new picture starts out black; the red of the one before is gone.
        QCOMPARE(dc.Image()->pixelColor(0, 0), QColor(Qt::black));
        dc.Image()->fill(Qt::blue);
        QImage canvas = Canvas();
        QPainter p(&canvas);
        // The 2 x 2 picture at offset (3, 1) covers x 3..4 and y 1..2. The checks take two
        // opposite corners of that area and the pixels just right and left of it.
        QVERIFY(dc.FullBlt(&p, 3, 1));
        p.end();
        QCOMPARE(canvas.pixelColor(3, 1), QColor(Qt::blue));
        QCOMPARE(canvas.pixelColor(4, 2), QColor(Qt::blue));
        QCOMPARE(canvas.pixelColor(5, 1), QColor(Qt::white));
        QCOMPARE(canvas.pixelColor(2, 1), QColor(Qt::white));
        // After Empty() there is no picture and the copy reports failure, unlike the zero-size
        // case above, which reports success.
        dc.Empty();
        QPainter q(&canvas);
        QVERIFY(!dc.FullBlt(&q));
        QVERIFY(!dc.FullBlt(nullptr));
    }

    void copiesTakeThePicture() {
        CMemoryDC empty;
        // The copy is made from a pointer, and a source without a picture gives an equally empty
        // copy.
        CMemoryDC fromEmpty(&empty);
        QVERIFY(fromEmpty.Image() == nullptr);
        QCOMPARE(fromEmpty.Width(), 0);

        QImage device = Canvas();
        CMemoryDC dc;
        QVERIFY(dc.Create(&device, 3, 2));
        dc.Image()->fill(Qt::green);
        // The odd pixel sits in the last column and row of the 3 x 2 picture, so it is found in
        // the copy only if the full extent was taken over.
        dc.Image()->setPixelColor(2, 1, Qt::red);
        CMemoryDC copy(&dc);
        QCOMPARE(copy.Width(), 3);
        QCOMPARE(copy.Height(), 2);
        QCOMPARE(copy.Image()->pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(copy.Image()->pixelColor(2, 1), QColor(Qt::red));
        dc.Image()->fill(Qt::blue);  // the copy owns its own picture
        QCOMPARE(copy.Image()->pixelColor(0, 0), QColor(Qt::green));
    }

    void formatCreateTakesTwentyFourOrThirtyTwoBits() {
        struct Case {
            unsigned bits, planes;
            bool ok;
            int depth;
        };
        // The plane count matters as well as the bits: 32 bits are accepted with one plane and
        // refused with two. The depth of a refused case is a filler that is not compared.
        const Case cases[] = {
            {24, 1, true, 24}, {32, 1, true, 32}, {16, 1, false, 0}, {8, 1, false, 0}, {32, 2, false, 0}};
        for (const Case& c : cases) {
            CMemoryDC dc;
            QCOMPARE(dc.Create(5, 4, c.bits, c.planes), c.ok);
            QCOMPARE(dc.Image() != nullptr, c.ok);
            if (c.ok) QCOMPARE(dc.Image()->depth(), c.depth);
        }
    }

    void radiosMoveOnlyWithControl() {
        QWidget box;
        // Both buttons have the same parent, which makes them exclusive, and the parent deletes
        // them. The second is moved to the right so that the Right key has a neighbour to go to.
        auto* a = new CNoKeyRadio(QStringLiteral("A"), &box);
        auto* b = new CNoKeyRadio(QStringLiteral("B"), &box);
        b->move(60, 0);
        a->setChecked(true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        a->setFocus();
        // An ordinary radio button would move the check on a plain arrow key; here it must stay on
        // the first button until CTRL is held.
        QTest::keyClick(a, Qt::Key_Right);
        QVERIFY(a->isChecked());
        QTest::keyClick(a, Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(b->isChecked());
        QVERIFY(!a->isChecked());
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<MemoryDCTest>(argc, argv, "qord01-qt-memdc"); }
#include "test_qt_memory_dc.moc"
