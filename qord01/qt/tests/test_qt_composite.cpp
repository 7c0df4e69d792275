// The composite dialog's face on the offscreen platform: which controls each
// method enables, and the spins' steps with the modifier keys passed in.
#include "QtTestMain.h"

#include "qorcst/qt/ZylCtrlInfo.h"
#include "qord01/qt/DlgComposit.h"

#include <QLineEdit>
#include <QtTest>

namespace {

QWidget* Control(QWidget& dialog, int id) {
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->property(lumivex::kControlIdProperty).toInt() == id) return w;
    return nullptr;
}

}  // namespace

class CompositeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void methodsEnableTheirControls() {
        CDlgComposit dlg;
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
        dlg.OnSpin(CDlgComposit::kSpinSize, 0, M::kShiftKey | M::kControlKey);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditSize))->text(), QStringLiteral("1.0001"));
        dlg.OnSpin(CDlgComposit::kSpinRotation, 1, M::kShiftKey);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditRotation))->text(), QStringLiteral("-10.00"));
        dlg.OnDirection(0, M::kControlKey);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditShiftY))->text(), QStringLiteral("-0.10"));
        dlg.OnSpin(CDlgComposit::kSpinDarkBand, 0, 0);
        QCOMPARE(qobject_cast<QLineEdit*>(Control(dlg, CDlgComposit::kEditDarkBand))->text(), QStringLiteral("1"));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<CompositeDialogTest>(argc, argv, "qord01-qt-composite");
}
#include "test_qt_composite.moc"
