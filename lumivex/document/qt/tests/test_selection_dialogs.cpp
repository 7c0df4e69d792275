// The selection's dialogs on the offscreen platform: what the edit dialog
// shows of the selection it is given, its coupled fields by anchor, its
// refusals that keep it open and the rectangle and shape it gives back; the blur dialog's switch
// and radius; both made through the registry by class name and run modally.
#include "QtTestMain.h"
#include "lumivex/qt/SelectionDialogs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

using namespace lumivex;

class SelectionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void editShowsTheSelectionAndGivesBackItsEntries() {
        using F = SelectEditFields;
        CDlgSelectEdit dlg;
        std::vector<std::string> told;
        dlg.SetMessage([&](const std::string& t) { told.push_back(t); });
        dlg.Setup(Rect{10, 20, 110, 70}, true, 200, 150, true);
        dlg.show();  // as the modal run shows it, reading the stored anchor
        const auto text = [&](F::Field f) { return dlg.Field(f)->text().toStdString(); };
        QCOMPARE(text(F::Left), std::string("10"));
        QCOMPARE(text(F::CenterX), std::string("60"));
        QCOMPARE(text(F::CenterY), std::string("45"));
        QCOMPARE(text(F::Width), std::string("100"));
        QVERIFY(dlg.IsEllipse());
        QCOMPARE(dlg.OkButton()->text(), QString::fromUtf8("OK (記録中)"));
        QVERIFY(dlg.Field(F::Left)->isEnabled() && !dlg.Field(F::CenterX)->isEnabled());
        // Typing the left edge moves the centre.
        QTest::keyClick(dlg.Field(F::Left), Qt::Key_Backspace);  // "1"
        QCOMPARE(text(F::CenterX), std::string("51"));
        // With the centre anchor a new width keeps the centre.
        dlg.CentreButton()->setChecked(true);
        QVERIFY(!dlg.Field(F::Left)->isEnabled() && dlg.Field(F::CenterX)->isEnabled());
        dlg.Field(F::Width)->selectAll();
        QTest::keyClicks(dlg.Field(F::Width), "20");
        QCOMPARE(text(F::Left), std::string("41"));
        QCOMPARE(dlg.GetRect(), (Rect{41, 20, 61, 70}));
        // A minus is no number: the field empties.
        dlg.Field(F::Height)->selectAll();
        QTest::keyClicks(dlg.Field(F::Height), "-");
        QCOMPARE(text(F::Height), std::string());
        // Refusals keep the dialog open; a size in range closes it.
        dlg.accept();
        QCOMPARE(told, (std::vector<std::string>{"幅と高さには1以上の値を入力してください。"}));
        QVERIFY(dlg.isVisible());
        // About the centre, a height of 500 puts the top outside.
        QTest::keyClicks(dlg.Field(F::Height), "500");
        dlg.accept();
        QCOMPARE(told.back(), std::string("左上の座標が画像の範囲外です。"));
        dlg.Field(F::Height)->selectAll();
        QTest::keyClicks(dlg.Field(F::Height), "50");
        dlg.accept();
        QCOMPARE(told.size(), std::size_t(2));  // nothing more to tell
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The anchor is kept for the next time.
        CDlgSelectEdit next;
        next.show();
        QVERIFY(next.CentreButton()->isChecked());
        next.reject();
        // Without a selection: the whole image, box shape.
        CDlgSelectEdit none;
        none.Setup(Rect{}, true, 64, 48, false);
        QCOMPARE(none.GetRect(), (Rect{0, 0, 64, 48}));
        QVERIFY(!none.IsEllipse());
        QCOMPARE(none.OkButton()->text(), QString("OK"));
    }

    void blurShowsItsSwitchAndRadius() {
        CDlgSelectBlur dlg;
        dlg.Setup(true, 3.5);
        QVERIFY(dlg.IsBlur());
        QCOMPARE(dlg.GetRadius(), 3.5);
        QVERIFY(dlg.RadiusBox()->isEnabled());
        QCOMPARE(dlg.RadiusSlider()->value(), 35);
        dlg.RadiusSlider()->setValue(123);
        QCOMPARE(dlg.GetRadius(), 12.3);
        // Typed beyond the range: 50 and a tenth at once.
        dlg.RadiusBox()->setValue(60);
        QCOMPARE(dlg.GetRadius(), 50.0);
        QCOMPARE(dlg.RadiusSlider()->value(), 500);
        dlg.RadiusBox()->setValue(0);
        QCOMPARE(dlg.GetRadius(), 0.1);
        dlg.RadiusBox()->setValue(7.5);
        dlg.BlurBox()->setChecked(false);
        QVERIFY(!dlg.IsBlur());
        QVERIFY(!dlg.RadiusBox()->isEnabled() && !dlg.RadiusSlider()->isEnabled());
        // OK keeps the radius for the next showing.
        dlg.show();
        dlg.RadiusBox()->setValue(7.5);
        dlg.accept();
        CDlgSelectBlur next;
        next.show();
        QCOMPARE(next.GetRadius(), 7.5);
        next.RadiusBox()->setValue(2.0);
        next.reject();  // Cancel keeps what OK stored
        CDlgSelectBlur third;
        third.show();
        QCOMPARE(third.GetRadius(), 7.5);
        third.reject();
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
