// The graph windows on the offscreen platform: shown for a document with
// its caption and coordinates, hidden only for their own document, the
// profile's magnification edit (0 ignored, 80 capped) and its scroll bar,
// the grey profile's two scale texts, the surface's turn buttons and its
// two-line coordinates.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qord03/qt/DlgGraph.h"
#include "qordcm/qt/CtrlGraph.h"
#include "qorimg/ZylImage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <filesystem>

using namespace dcmtest;

namespace {

std::shared_ptr<CZylImage> MakeImage(int w, int h) {
    // The manager is a function-local static, so the configuration runs once and the images made
    // here share one manager, with its drive in the temporary folder.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    // The values repeat within 0 to 199, inside the level range of 0 to 255 set below, so the
    // curves vary and stay within the scale.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float((x * 7 + y * 3) % 200), 0);
    (void)image->SetLevel(0, 0.0, 255.0, 1.0);
    return image;
}

template <class W>
W* Child(QWidget& parent, int id) {
    // The controls are found by their number as object name. A wrong number or widget type gives
    // null, which is why some callers check the pointer before using it.
    return parent.findChild<W*>(QString::number(id));
}

}  // namespace

// QtTest finds the private slots through the meta-object and runs them as tests. As the class
// stands in a .cpp file, the moc include at the end of the file must stay.
class QtGraphWindowTests : public QObject {
    Q_OBJECT

private slots:
    void ProfileShowsAndHidesPerDocument() {
        FakeDoc doc, other;
        CDlgGraph2D window;
        QCOMPARE(window.Create(nullptr), 1);
        QVERIFY(!window.isVisible());
        window.Show(&doc, MakeImage(200, 10), {0, 5}, {199, 5});
        QVERIFY(window.IsShow(&doc));
        QVERIFY(!window.IsShow(&other));
        QCOMPARE(window.windowTitle(), QString::fromUtf8("2Dグラフ [ a.fts ]"));
        QCOMPARE(window.CoordinatesText(), QString("(0,5)-(199,5)"));
        // One grey curve: only the top maximum and the bottom minimum.
        QVERIFY(!window.ScaleText(0).isEmpty());
        QVERIFY(!window.ScaleText(5).isEmpty());
        // Index 0 is the top maximum and index 5 the bottom minimum; the four between belong to
        // the colour curves and stay empty for one plane.
        for (int i : {1, 2, 3, 4}) QVERIFY(window.ScaleText(i).isEmpty());
        window.Hide(&other);
        QVERIFY(window.isVisible());
        window.Hide(&doc);
        QVERIFY(!window.isVisible());
    }

    void ProfileMagnificationAndScrolling() {
        FakeDoc doc;
        CDlgGraph2D window;
        (void)window.Create(nullptr);
        window.resize(600, 400);
        window.Show(&doc, MakeImage(200, 10), {0, 5}, {199, 5});
        // The resize and the layout have to be handled before the graph has its real width, on
        // which the scroll range depends.
        QCoreApplication::processEvents();
        window.UpdateGraph();
        // 200 samples fit the graph at 1: no scrolling.
        QVERIFY(window.Graph()->width() > 200);
        QVERIFY(!window.Bar()->isEnabled());
        auto* edit = Child<QLineEdit>(window, 1338);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        // The keys arrive as 8 and then 80, with no Enter, so the edit has to take effect while
        // typing. The selection made before lets the new digits replace the old text.
        QTest::keyClicks(edit, "80");
        QCOMPARE(window.Model().Magnification(), 50.0);
        QVERIFY(window.Bar()->isEnabled());
        // At 50 the 200 samples are 10000 pixels wide, and the bar covers what the graph cannot
        // show.
        QCOMPARE(window.Bar()->maximum(), 200 * 50 - window.Graph()->width());
        edit->selectAll();
        QTest::keyClicks(edit, "0");
        QCOMPARE(window.Model().Magnification(), 50.0);
        window.Bar()->setValue(500);
        // The bar counts screen pixels and the shift counts samples: 500 / 50 gives 10, negative
        // because the curve moves left.
        QCOMPARE(window.Model().Shift(), -10);
    }

    void SurfaceTurnsAndCoordinates() {
        FakeDoc doc;
        CDlgGraph3D window;
        (void)window.Create(nullptr);
        window.Show(&doc, MakeImage(12, 10), {1, 2}, {9, 8});
        QCOMPARE(window.windowTitle(), QString::fromUtf8("3Dグラフ [ a.fts ]"));
        QCOMPARE(window.CoordinatesText(), QString("(1, 2) - (9, 8)"));
        auto* left = Child<QPushButton>(window, 1348);
        auto* up = Child<QPushButton>(window, 1346);
        QVERIFY(left && up);
        // Nine clicks of 5 degrees take the starting 45 down to 0, and the next one wraps.
        for (int i = 0; i < 9; ++i) left->click();
        QCOMPARE(window.Model().Roll(), 0.0);
        left->click();
        QCOMPARE(window.Model().Roll(), 355.0);
        for (int i = 0; i < 20; ++i) up->click();
        QCOMPARE(window.Model().Pitch(), 145.0);

        CDlgGraph3D wide;
        (void)wide.Create(nullptr);
        wide.Show(&doc, MakeImage(12, 10), {1000, 2000}, {3000, 4000});
        QVERIFY(wide.CoordinatesText().contains('\n'));
    }

    void ProfileSettingsDialog() {
        CDlgGraph2dSet set;
        set.vscale = 1;
        set.minima = {-5.0, 0.0, 0.0};
        set.show();
        QVERIFY(!set.RangeEnabled());
        // With vscale 1 the range fields are locked; choosing the radio for vscale 2 opens them.
        QVERIFY(!Child<QLineEdit>(set, 1330)->isEnabled());
        Child<QRadioButton>(set, 1335)->click();
        QVERIFY(Child<QLineEdit>(set, 1330)->isEnabled());
        // R minimum: CTRL steps by 0.1, SHIFT by 10 (CTRL wins), no limit.
        set.Step(0, true, Qt::ControlModifier | Qt::ShiftModifier);
        set.Step(0, false, Qt::ShiftModifier);
        set.Step(1, true, {});
        set.accept();
        QCOMPARE(set.vscale, 2);
        // CTRL with SHIFT takes -5 to -4.9, then SHIFT alone takes off 10. QCOMPARE allows for
        // rounding in doubles, so the decimal sum need not be exact.
        QCOMPARE(set.minima[0], -14.9);
        QCOMPARE(set.maxima[0], 1001.0);
    }

    void SurfaceSettingsDialogMapsItsRadios() {
        CDlgGraph3dSet set;
        set.level = 0;  // the display levels: the middle radio
        set.value = 0;  // the maximum: the middle radio
        set.show();
        QVERIFY(Child<QRadioButton>(set, 1363)->isChecked());
        QVERIFY(Child<QRadioButton>(set, 1366)->isChecked());
        QVERIFY(!Child<QLineEdit>(set, 1357)->isEnabled());
        // The first radio of each group does not stand for mode 0: it gives level 1 and value 2,
        // so a button's position must not be stored as the mode.
        Child<QRadioButton>(set, 1362)->click();
        Child<QRadioButton>(set, 1365)->click();
        set.accept();
        QCOMPARE(set.level, 1);
        QCOMPARE(set.value, 2);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtGraphWindowTests>(argc, argv, "qord03-qt-graph"); }

#include "test_qt_graph_windows.moc"
