// The tone-curve widget on the offscreen platform (256 x 256): mouse edits
// and their signal, the 5-pixel stop, right clicks, the point limit and the
// capped overlap of the colour histograms.
#include "QtTestMain.h"

#include "qorcve/qt/ToneCurveWidget.h"
#include "qorreg/Registry.h"

#include <QSignalSpy>
#include <QtTest>

#include <vector>

namespace {

void Mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void Press(QWidget& w, QPoint at) { Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at); }
void Drag(QWidget& w, QPoint at) { Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at); }
void Release(QWidget& w, QPoint at) { Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at); }
void RightClick(QWidget& w, QPoint at) {
    Mouse(w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    Mouse(w, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
}

}  // namespace

class QtToneCurveWidgetTests : public QObject {
    Q_OBJECT
private slots:
    void editsWithTheMouse() {
        ToneCurveWidget w;
        w.resize(256, 256);
        QSignalSpy changed(&w, &ToneCurveWidget::ToneCurveChanged);
        // A press on the line adds a point and grabs it; the drag step and
        // the release report.
        Press(w, {128, 128});
        QCOMPARE(w.Model().PointCount(), 3);
        QCOMPARE(changed.count(), 0);
        Drag(w, {128, 64});
        Release(w, {128, 64});
        QCOMPARE(w.Model().PointX(1), 0.5f);
        QCOMPARE(w.Model().PointY(1), 0.75f);
        QCOMPARE(changed.count(), 2);
        // The drag stops 5 pixels before the right end (x 256).
        Press(w, {128, 64});
        Drag(w, {252, 64});
        QCOMPARE(w.Model().PointX(1), 0.5f);
        Drag(w, {251, 64});
        QCOMPARE(w.Model().PointX(1), 251.0f / 256.0f);
        Release(w, {251, 64});
        QCOMPARE(changed.count(), 4);
        // The ends stay and report nothing; the inner point goes.
        RightClick(w, {0, 254});
        RightClick(w, {255, 1});
        QCOMPARE(w.Model().PointCount(), 3);
        QCOMPARE(changed.count(), 4);
        RightClick(w, {251, 64});
        QCOMPARE(w.Model().PointCount(), 2);
        QCOMPARE(changed.count(), 5);
        // No 65th point.
        for (int i = 0; i < 70; ++i) w.SetClickPoint(float(i + 1) / 80.0f);
        QCOMPARE(w.Model().PointCount(), 64);
        QVERIFY(!w.grab().isNull());
    }

    void overlappedHistogramsAreCapped() {
        // Where the three colour histograms overlap every channel stops at
        // the stored cap (158 when none is stored).
        for (const int cap : {0, 100}) {
            if (cap)
                QVERIFY(lumivex::CRegistry::Write("Dialog\\Histgram", "ToneCurveHistgramOverlapColor", cap,
                                                  lumivex::CRegistry::TYPE_INT) == 1);
            ToneCurveWidget w;
            w.resize(256, 256);
            std::vector<float> full(1024, 1.0f);
            w.SetPlanes(3);
            w.ModifyHistogramRGB(full.data(), full.data(), full.data());
            const QImage shot = w.grab().toImage();
            const int want = cap ? cap : 158;
            QCOMPARE(shot.pixelColor(10, 200), QColor(want, want, want));
            // A single histogram afterwards repaints the background.
            w.ModifyHistogram(full.data(), 1);
            QCOMPARE(w.grab().toImage().pixelColor(10, 200), QColor(81, 157, 81));
        }
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtToneCurveWidgetTests>(argc, argv, "qorcve-qt"); }
#include "test_qt_tone_curve_widget.moc"
