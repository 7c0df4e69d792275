// The selection's stand-in dialogs on the offscreen platform: what the edit
// dialog shows of the selection it is given and the rectangle and shape it
// gives back, its entries kept inside the image; the blur dialog's switch
// and radius; both made through the registry by class name and run modally.
#include "QtTestMain.h"
#include "lumivex/qt/SelectionDialogs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

using namespace lumivex;

class SelectionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void editShowsTheSelectionAndGivesBackItsEntries() {
        CDlgSelectEdit dlg;
        dlg.Setup(Rect{10, 20, 110, 70}, true, 200, 150, false);
        QCOMPARE(dlg.LeftBox()->value(), 10);
        QCOMPARE(dlg.TopBox()->value(), 20);
        QCOMPARE(dlg.WidthBox()->value(), 100);
        QCOMPARE(dlg.HeightBox()->value(), 50);
        QVERIFY(dlg.IsEllipse());
        dlg.LeftBox()->setValue(5);
        dlg.HeightBox()->setValue(60);
        QCOMPARE(dlg.GetRect(), (Rect{5, 20, 105, 80}));
        // The entries stay inside the image: a size beyond it is cut.
        dlg.WidthBox()->setValue(500);
        QCOMPARE(dlg.WidthBox()->value(), 200);
        // Without a selection: the whole image, box shape.
        CDlgSelectEdit none;
        none.Setup(Rect{}, false, 64, 48, false);
        QCOMPARE(none.GetRect(), (Rect{0, 0, 64, 48}));
        QVERIFY(!none.IsEllipse());
    }

    void blurShowsItsSwitchAndRadius() {
        CDlgSelectBlur dlg;
        dlg.Setup(true, 3.5);
        QVERIFY(dlg.IsBlur());
        QCOMPARE(dlg.GetRadius(), 3.5);
        QVERIFY(dlg.RadiusBox()->isEnabled());
        dlg.BlurBox()->setChecked(false);
        QVERIFY(!dlg.IsBlur());
        QVERIFY(!dlg.RadiusBox()->isEnabled());
    }

    void madeByClassNameAndRunModally() {
        RegisterSelectionDialogs();
        auto edit = DialogRegistry::Make<ISelectEditDialog>("CDlgSelectEdit");
        QVERIFY(edit);
        QVERIFY(dynamic_cast<CDlgSelectEdit*>(edit.get()));
        // Another kind under that name is no blur dialog.
        QVERIFY(!DialogRegistry::Make<ISelectBlurDialog>("CDlgSelectEdit"));
        QVERIFY(!DialogRegistry::Make<ISelectEditDialog>("CDlgNoSuch"));
        auto blur = DialogRegistry::Make<ISelectBlurDialog>("CDlgSelectBlur");
        QVERIFY(blur);
        auto* widget = dynamic_cast<CDlgSelectBlur*>(blur.get());
        QTimer::singleShot(0, widget, [widget] { widget->accept(); });
        QCOMPARE(blur->DoModal(), IDocumentDialog::kOk);
        QTimer::singleShot(0, widget, [widget] { widget->reject(); });
        QCOMPARE(blur->DoModal(), IDocumentDialog::kCancel);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<SelectionDialogsTest>(argc, argv, "selection-dialogs-run");
}

#include "test_selection_dialogs.moc"
