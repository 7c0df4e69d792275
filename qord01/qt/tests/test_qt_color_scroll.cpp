// The planetary colour-shift window on the offscreen platform: a history
// step's values and sliders at opening, the spins with Shift and Ctrl, the
// angle spin held at its end, the automatic measurement through a matcher
// that finds nothing (with its details under Ctrl), and OK leaving one step
// without the gauge.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgColorScroll.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;
using lumivex::dlg::ColorShiftModel;

namespace {

// Each plane holds a parabola across the columns plus 40 per row. Its lowest point lies at column
// 16 - p, so planes 0, 1 and 2 have it at 16, 15 and 14 and are displaced against each other by
// one column. The highest value is 17 * 17 + 40 * 23 = 1209, which lies inside the level range of
// 0 to 1500.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 32, 24, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) image->SetPixelGrayRaw(x, y, float((x - 16 + p) * (x - 16 + p) + 40 * y), p);
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, 1500.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Rejects the dialog if the driving lambda ends while it is still open, as after a failed check,
// so that DoModeless can return.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts the history lines that mention the operation; the comparison adds 1 or 0 per line.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("color_shift") != std::string::npos;
    return n;
}

}  // namespace

class QtColorScrollTests : public QObject {
    Q_OBJECT
private slots:
    void stepValuesSpinsMeasurementGaugeThenOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(32, 24, 3);
        doc.views.push_back(&view);
        auto image = MakeImage();
        // Stands for a history step being opened again: its angle and two shifts must appear in
        // the window in place of the defaults.
        lumivex::ImageParameters params;
        params.set("up_angle", 30.0);
        params.set("red", 1.5);
        params.set("blue", 2.0);
        const auto& rows = lumivex::dlg::Dialogs();
        QVERIFY(std::any_of(rows.begin(), rows.end(),
                            [](const auto& r) { return std::string(r.dialogClass) == "CDlgColorScroll"; }));
        CDlgColorScroll dlg;
        // The window asks this variable for the modifier keys, so the test can press and release
        // them without a keyboard. Ctrl is down at the opening, which turns the details on; they
        // stay on after keys is set to none, since the measurement further down still reports
        // them.
        Qt::KeyboardModifiers keys = Qt::ControlModifier;
        dlg.SetKeyState([&keys] { return keys; });
        // A matching that finds nothing.
        dlg.SetMatcher([](CZylImage&, CZylImage&, double&, double&) { return false; });
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), &params, 1, 1);
        QString texts[3];
        int pos[3] = {};
        double spun[4] = {};
        bool held = false, details = false;
        std::vector<std::string> boxes;
        // Collects the message texts and answers OK at once, so no real box waits for a click.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            details = dlg.ShowsDetails();
            // Index 0 is the angle, 1 the red and 2 the blue shift. The sliders count in
            // hundredths: 30.00 stands at 3000, 1.50 at 150 and 2.00 at 200.
            for (int i = 0; i < 3; ++i) {
                texts[i] = Item<QLineEdit>(dlg, CDlgColorScroll::kEdit[std::size_t(i)])->text();
                pos[i] = Item<QSlider>(dlg, CDlgColorScroll::kSlider[std::size_t(i)])->value();
            }
            auto* red = Item<lumivex::CDeltaSpin>(dlg, CDlgColorScroll::kSpin[1]);
            keys = Qt::NoModifier;
            // A negative delta means up. The red value has index 1 among the controls but index 0
            // in the model's shift, because the angle is kept apart there: 1.5 + 10 = 11.5.
            emit red->deltaPos(-1, true);  // Shift: 10 up
            spun[0] = dlg.Model().shift[0];
            keys = Qt::ControlModifier;
            // The Shift flag is still set, but Ctrl decides the step: 11.5 - 0.1 = 11.4.
            emit red->deltaPos(1, true);  // Ctrl wins: 0.1 down
            spun[1] = dlg.Model().shift[0];
            keys = Qt::NoModifier;
            auto* angle = Item<QLineEdit>(dlg, CDlgColorScroll::kEdit[0]);
            angle->selectAll();
            QTest::keyClicks(angle, "179.5");
            // A delta of 0 still moves the typed 179.5 to the end at 180. The next event steps up
            // again and must leave the angle there instead of wrapping it round.
            emit Item<lumivex::CDeltaSpin>(dlg, CDlgColorScroll::kSpin[0])->deltaPos(0, false);
            spun[2] = dlg.Model().angle;
            emit Item<lumivex::CDeltaSpin>(dlg, CDlgColorScroll::kSpin[0])->deltaPos(-1, false);
            held = dlg.Model().angle == 180.0;
            // Nothing found: every pair points at 90 degrees, no shift.
            Item<QPushButton>(dlg, CDlgColorScroll::kAuto)->click();
            spun[3] = dlg.Model().angle;
            // With the gauge on, the final run still draws none.
            Item<QCheckBox>(dlg, CDlgColorScroll::kGauge)->setChecked(true);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        // The handler refers to the local list of texts, so it is taken out again once the window
        // is closed.
        lumivex::SetMessageHandler({});
        QVERIFY(details);
        QCOMPARE(texts[0], QStringLiteral("30.00"));
        QCOMPARE(texts[1], QStringLiteral("1.50"));
        QCOMPARE(texts[2], QStringLiteral("2.00"));
        QCOMPARE(pos[0], 3000);
        QCOMPARE(pos[1], 150);
        QCOMPARE(pos[2], 200);
        QCOMPARE(spun[0], 11.5);
        QCOMPARE(spun[1], 11.4);
        QCOMPARE(spun[2], 180.0);
        QVERIFY(held);
        QCOMPARE(spun[3], 90.0);
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY(boxes[0].find("RefPlane : 1") == 0);
        QVERIFY(!image->IsShowColorScrollGauge());
        // The spins, the typed angle and the measurement have all changed the values by now, yet
        // the history gains a single step, and it holds the last ones: 90 degrees and no shift.
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("up_angle").get_float64(), 90.0);
        QCOMPARE(p.get("red").get_float64(), 0.0);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("ColorScroll PositionAngle=90.00 Scroll1=0.00 Scroll2=0.00"));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtColorScrollTests>(argc, argv, "qord01-qt-color-scroll");
}
#include "test_qt_color_scroll.moc"
