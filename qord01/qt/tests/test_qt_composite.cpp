// The composite dialog's face on the offscreen platform: which controls each
// method enables, and the spins' steps with the modifier keys passed in.
#include "QtTestMain.h"

#include "qorcst/qt/ZylCtrlInfo.h"
#include "qord01/qt/CtrlThumbnail.h"
#include "qord01/qt/DlgComposit.h"
#include "qord01/qt/DlgMosaic.h"

#include "ImageTestSupport.h"
#include "qorimg/ZylImage.h"

#include <QLineEdit>
#include <functional>
#include <QtTest>

namespace {

// Finds a child widget by the id stored in its dynamic property, so the tests don't depend on
// object names or layout. A widget without the property reads as 0, so an id of 0 could match an
// unrelated widget.
QWidget* Control(QWidget& dialog, int id) {
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->property(lumivex::kControlIdProperty).toInt() == id) return w;
    // Null means no child carries the id. Callers that dereference the result directly rely on the
    // dialog having created that control.
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test. Every slot builds its own dialogs, so none depends on
// what another left behind. Q_OBJECT in a .cpp file needs the moc include at the end.
class CompositeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void methodsEnableTheirControls() {
        CDlgComposit dlg;
        // One dialog serves all methods, so UpdateStatus must disable controls as well as enable
        // them: the rate edit and spin go on at method 2, off again at 3 and back on at 11.
        for (int method = 0; method < lumivex::dlg::CompositeModel::kMethodCount; ++method) {
            dlg.Model().method = method;
            dlg.UpdateStatus();
            QVERIFY(Control(dlg, CDlgComposit::kCheckLevel)->isEnabled());
            QCOMPARE(Control(dlg, CDlgComposit::kCheckKeepPositive)->isEnabled(), method == 3);
            QCOMPARE(Control(dlg, CDlgComposit::kGroupNbr)->isEnabled(), method == 11);
            QCOMPARE(Control(dlg, CDlgComposit::kEditRate)->isEnabled(), method == 2 || method == 11);
            QCOMPARE(Control(dlg, CDlgComposit::kSpinRate)->isEnabled(), method == 2 || method == 11);
            // No images: no reference points, no size from them.
            QVERIFY(!Control(dlg, CDlgComposit::kButtonAutoSize)->isEnabled());
        }
    }

    void spinsShowTheirSteps() {
        using M = lumivex::dlg::CompositeModel;
        CDlgComposit dlg;
        // The second argument gives the direction: 0 raises the size here, while 1 lowers the
        // rotation below. The third carries the modifier keys, so no real keyboard state is
        // needed.
        dlg.OnSpin(CDlgComposit::kSpinSize, 0, M::kShiftKey | M::kControlKey);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditSize))->text(), QStringLiteral("1.0001"));
        dlg.OnSpin(CDlgComposit::kSpinRotation, 1, M::kShiftKey);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditRotation))->text(), QStringLiteral("-10.00"));
        // Direction 0 with Control moves the vertical shift by -0.10, shown in the Y field.
        dlg.OnDirection(0, M::kControlKey);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditShiftY))->text(), QStringLiteral("-0.10"));
        dlg.OnSpin(CDlgComposit::kSpinDarkBand, 0, 0);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditDarkBand))->text(), QStringLiteral("1"));
    }

    // The mosaic's and the composite's shift, rotation and size fields take
    // the keys of a number only: letters and a sign inside the text never
    // reach the field, so OK never runs with a silent 0.
    void shiftFieldsTakeNumbersOnly() {
        struct Case {
            const char* typed;
            const char* shown;
            double value;
        };
        // Refused keys are dropped one at a time and the rest still arrive: "5-3" loses its inner
        // minus and becomes 53, and "1.2.3" loses its second point and becomes 1.23. With "abc"
        // nothing is accepted, so the selected "0.00" stays.
        const Case cases[] = {
            {"abc", "0.00", 0.0},    {"5-3", "53", 53.0}, {"-12.5", "-12.5", -12.5},
            {"1.2.3", "1.23", 1.23}, {"7x", "7", 7.0},
        };
        CDlgMosaic mosaic;
        CDlgComposit composite;
        (void)mosaic.UpdateData(0);
        composite.OnSpin(CDlgComposit::kSpinRotation, 0, 0);  // a first exchange
        // The callables capture the dialogs by reference, so the table must not outlive them.
        struct Field {
            QWidget* dialog;
            int id;
            std::function<double()> value;
            std::function<void()> read;
        };
        const Field fields[] = {
            {&mosaic, CDlgMosaic::kEditShiftX, [&] { return mosaic.Model().shiftX; },
             [&] { (void)mosaic.UpdateData(1); }},
            {&mosaic, CDlgMosaic::kEditShiftY, [&] { return mosaic.Model().shiftY; },
             [&] { (void)mosaic.UpdateData(1); }},
            {&mosaic, CDlgMosaic::kEditRotation, [&] { return mosaic.Model().rotation; },
             [&] { (void)mosaic.UpdateData(1); }},
            {&composite, CDlgComposit::kEditShiftX, [&] { return composite.Model().shiftX; },
             [&] { (void)composite.UpdateData(1); }},
        };
        for (const Field& f : fields)
            for (const Case& c : cases) {
                auto* edit = qobject_cast<QLineEdit*>(Control(*f.dialog, f.id));
                QVERIFY(edit);
                edit->setText(QStringLiteral("0.00"));
                // With the whole text selected, the first accepted key replaces it. Otherwise
                // typing would continue after "0.00", and a leading minus would land inside the
                // text.
                edit->selectAll();
                // Real key events are needed here, because setText bypasses a line edit's
                // validator.
                QTest::keyClicks(edit, c.typed);
                QCOMPARE(edit->text(), QString(c.shown));
                // The field must be read into the model before its value is compared.
                f.read();
                QCOMPARE(f.value(), c.value);
            }
    }

    void transparentColourIsPickedOnTheThumbnail() {
        static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
        for (const int planes : {3, 1}) {
            auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
            // Each sample encodes its position as 100 * plane + 10 * row + column, so a wrong
            // plane, row or column shows up in the picked value.
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 8; ++x) image->SetPixelGrayRaw(x, y, float(100 * p + 10 * y + x), p);
            CDlgMosaicSetTcolor dlg;
            dlg.image = image;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.Thumbnail()->MakeThumbnail();
            lumivex::Point client;
            // Mapping pixel (3, 2) to client coordinates keeps the test independent of the
            // thumbnail's scale. PickAt has to find its way back to the same pixel.
            QVERIFY(dlg.Thumbnail()->OriginalToClient({3, 2}, client));
            QVERIFY(dlg.PickAt(client));
            // At x = 3, y = 2 the three planes hold 23, 123 and 223. A single-plane image must
            // give 23 in all three components.
            const double want[3] = {23, planes > 1 ? 123.0 : 23.0, planes > 1 ? 223.0 : 23.0};
            for (int i = 0; i < 3; ++i) QCOMPARE(dlg.colour[i], want[i]);
            // Outside the drawn image nothing changes.
            QVERIFY(!dlg.PickAt({-50, -50}));
            // The 23 is left from the successful pick above, so the failed one must not have
            // overwritten it.
            QCOMPARE(dlg.colour[0], 23.0);
        }
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<CompositeDialogTest>(argc, argv, "qord01-qt-composite");
}
#include "test_qt_composite.moc"
