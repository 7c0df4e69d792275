// The line tools on a real view on the offscreen platform: deactivation
// ends their drags, and the painted view shows the rubber band and the
// finished line where the primitives say.
#include "lumivex/qt/ImageView.h"

#include "ViewTestDoc.h"
#include "lumivex/DrawLine.h"
#include "lumivex/LumivexDoc.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ZylImage.h"

#include <QTest>

#include "QtTestMain.h"

#include <memory>

using namespace lumivex;
using namespace lumivex::viewtest;

namespace {

// A 40 x 30 grey image at 100 % in a 200 x 150 view: pixel (x, y) is at
// client (x + 80, y + 60).
struct LineFixture : Fixture {
    // The view is 200 x 150 and the image 40 x 30, so centring leaves (200 - 40) / 2 = 80 columns
    // and (150 - 30) / 2 = 60 rows beside it. Every client coordinate in these tests rests on that
    // offset; another size here would shift them all.
    LineFixture() : Fixture(40, 30, 1) {
        view = std::make_unique<ImageView>(doc, nullptr);
        view->SetScreenBits(24);
        view->resize(200, 150);
        view->show();
        view->OnUpdate(*doc, 0);
        (void)QTest::qWaitForWindowExposed(view.get());
    }
    // One fixed format lets two pictures be compared pixel by pixel and as a whole, whatever
    // format the grab itself delivers.
    QImage Grab() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    std::unique_ptr<ImageView> view;
};

}  // namespace

class QtViewLine : public QObject {
    Q_OBJECT
private slots:
    // The tool is pressed and moved directly, without mouse events, so the deactivation is the one
    // thing that can end the drag. Mode 8 exercises the drawing line and the other modes the
    // measuring line.
    void deactivationEndsTheDragsOfTheLineTools() {
        LineFixture fx;
        for (const int mode : {0, 3, 8, 17}) {
            fx.frame.cursorMode = mode;
            fx.view->OnActivateView(true);
            CDrawLine& line = mode == 8 ? fx.doc->m_LineDraw : fx.doc->m_LineMeasure;
            QCOMPARE(line.OnLButtonDown(fx.view.get(), {85, 66}), 1);
            line.OnMouseMove({100, 70});
            QCOMPARE(line.GetState(), CDrawLine::kStateDragging);
            QVERIFY(fx.view->HasCapture());
            // Losing the activation finishes the line where the last move left it instead of
            // discarding it: client (100, 70) less the offset (80, 60) is pixel (20, 10). The
            // mouse capture must go as well.
            fx.view->OnActivateView(false);
            QCOMPARE(line.GetState(), CDrawLine::kStateFinished);
            QVERIFY(!fx.view->HasCapture());
            Point s, e;
            line.GetPoints(s, e);
            QCOMPARE(s, (Point{5, 6}));
            QCOMPARE(e, (Point{20, 10}));
            // Modes 0, 3 and 17 share the measuring line, so it has to be empty again before the
            // next round presses it.
            line.Clear();
        }
    }

    // Each step gives a band of ten pixels, k = 0 to 9. For step (1, 0) these are x = 100 to 109
    // on row 75, while the pointer's own pixel at x = 110 must stay unchanged.
    void theBandCoversItsStartAndNotItsEndInEveryDirection() {
        LineFixture fx;
        const QImage before = fx.Grab();
        CDrawLine& line = fx.doc->m_LineGraph2D;
        const Point start{100, 75};  // pixel (20, 15)
        for (const Point step : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}, Point{1, 1}, Point{-1, -1},
                                 Point{1, -1}, Point{-1, 1}}) {
            QCOMPARE(line.OnLButtonDown(fx.view.get(), start), 1);
            // Ten pixels either way stay inside the image: columns 10 to 30 of 40 and rows 5 to 25
            // of 30.
            line.OnMouseMove({start.x + 10 * step.x, start.y + 10 * step.y});
            const QImage band = fx.Grab();
            for (int y = 0; y < band.height(); ++y) {
                for (int x = 0; x < band.width(); ++x) {
                    bool covered = false;
                    for (int k = 0; k < 10; ++k) covered |= x == start.x + k * step.x && y == start.y + k * step.y;
                    const bool turned = (band.pixel(x, y) & 0xFFFFFF) != (before.pixel(x, y) & 0xFFFFFF);
                    // Comparing for equality catches both faults, a band pixel left undrawn and a
                    // pixel changed outside the band.
                    if (turned != covered)
                        QFAIL(qPrintable(QString("step (%1, %2): (%3, %4) %5")
                                             .arg(step.x)
                                             .arg(step.y)
                                             .arg(x)
                                             .arg(y)
                                             .arg(covered ? "not drawn" : "drawn")));
                }
            }
            // Cancelling a drag leaves a finished line behind, which would still be painted in the
            // next direction's picture; clearing removes it.
            line.CancelDrag();
            line.Clear();
        }
    }

    void aDrawnLineShowsInTheViewAtOnce() {
        LineFixture fx;
        const QImage before = fx.Grab();
        CDrawLine& tool = fx.doc->m_LineDraw;
        // From pixel (5, 6) to (25, 6) in the frame's drawing colour (black).
        QCOMPARE(tool.OnLButtonDown(fx.view.get(), {85, 66}), 1);
        tool.OnMouseMove({95, 66});
        // The release lies ten pixels beyond the last move, so the line's end must come from the
        // release point and not from the move at (95, 66).
        tool.OnLButtonUp({105, 66});
        QCOMPARE(tool.GetState(), CDrawLine::kStateFinished);
        QCOMPARE(fx.doc->m_pImage->HistoryNode()->name(), std::string("draw_line"));
        // With no overlay left, the black pixels checked below can only come from the image that
        // the tool has drawn into.
        QVERIFY(fx.doc->BuildViewOverlay(*fx.view).empty());
        const QImage after = fx.Grab();
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                // Unlike the rubber band, the line drawn into the image includes its far end: x =
                // 85 to 105 is 21 pixels.
                const bool onLine = y == 66 && x >= 85 && x <= 105;  // both ends drawn
                const QRgb a = after.pixel(x, y) & 0xFFFFFF;
                if (onLine && a != 0)
                    QFAIL(qPrintable(QString("(%1, %2) is not drawn: %3").arg(x).arg(y).arg(a, 6, 16)));
                if (!onLine && a != (before.pixel(x, y) & 0xFFFFFF))
                    QFAIL(qPrintable(QString("(%1, %2) changed off the line").arg(x).arg(y)));
            }
        }
    }

    void paintsTheBandAndTheFinishedLineWhereThePrimitivesSay() {
        LineFixture fx;
        const QImage before = fx.Grab();
        CDrawLine& line = fx.doc->m_LineMeasure;
        QCOMPARE(line.OnLButtonDown(fx.view.get(), {85, 66}), 1);
        line.OnMouseMove({105, 66});  // pixel (25, 6)
        const OverlayList list = fx.doc->BuildViewOverlay(*fx.view);
        QCOMPARE(list.size(), std::size_t(1));
        // The primitive is in client coordinates, the same ones the mouse used, and it names the
        // far end although the painted band leaves that pixel out.
        QCOMPARE(list[0].points, (std::vector<Point>{{85, 66}, {105, 66}}));
        // Off the line nothing changes; on it (far end excluded) the band
        // turns every pixel into its complement, the finished line shows
        // white and black dots.
        const auto onLine = [](int x, int y) { return y == 66 && x >= 85 && x < 105; };
        const QImage band = fx.Grab();
        for (int y = 0; y < band.height(); ++y) {
            for (int x = 0; x < band.width(); ++x) {
                const QRgb a = band.pixel(x, y) & 0xFFFFFF, b = before.pixel(x, y) & 0xFFFFFF;
                if (!onLine(x, y) && a != b) QFAIL(qPrintable(QString("(%1, %2) changed off the band").arg(x).arg(y)));
                // The complement flips all 24 colour bits, so 0x404040 has to turn into 0xBFBFBF;
                // this holds for any image content below the band.
                if (onLine(x, y) && a != (~b & 0xFFFFFF))
                    QFAIL(qPrintable(QString("(%1, %2) is not the complement").arg(x).arg(y)));
            }
        }
        line.CancelDrag();
        const QImage finished = fx.Grab();
        int white = 0, black = 0;
        for (int y = 0; y < finished.height(); ++y) {
            for (int x = 0; x < finished.width(); ++x) {
                const QRgb a = finished.pixel(x, y) & 0xFFFFFF, b = before.pixel(x, y) & 0xFFFFFF;
                if (!onLine(x, y)) {
                    if (a != b) QFAIL(qPrintable(QString("(%1, %2) changed off the line").arg(x).arg(y)));
                    continue;
                }
                white += a == 0xFFFFFF;
                black += a == 0x000000;
                if (a != 0xFFFFFF && a != 0x000000)
                    QFAIL(qPrintable(QString("(%1, %2) is neither white nor black").arg(x).arg(y)));
            }
        }
        // The 20 pixels of the line must show both colours. A solid white or solid black line
        // would pass the check on each pixel but fail here.
        QVERIFY(white > 0 && black > 0);
        // Cleared: the picture is the image alone again.
        line.Clear();
        QCOMPARE(fx.Grab(), before);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtViewLine>(argc, argv, "view-line"); }

#include "test_view_line.moc"
