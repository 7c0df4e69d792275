// The shift dialogs and the field-of-view calculator on the offscreen
// platform: the search with its wrap, history and Enter, the kind lists,
// the spins with their modifiers, the camera texts, the unsigned position
// angle, and every caption fitting its control.
#include "QtTestMain.h"

#include "qorcst/Services.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/ShiftDialogModels.h"
#include "qordcm/SmallBody.h"
#include "qordcm/qt/DlgShift.h"

#include <QLabel>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// With LUMIVEX_SHOT_DIR set (the run on a virtual X display), the dialog's
// picture goes there for the screenshot check.
void SaveShot(QWidget& dlg, const char* name) {
    // Without the variable nothing is saved, so an ordinary run leaves no pictures behind.
    const QByteArray dir = qgetenv("LUMIVEX_SHOT_DIR");
    if (dir.isEmpty()) return;
    // Handles pending layout and paint events first, so the picture shows the finished dialog.
    QCoreApplication::processEvents();
    QVERIFY(dlg.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png"));
}

// Every label and button shows its whole caption.
void ExpectCaptionsFit(QWidget& dlg) {
    // One pixel of tolerance: a caption that wants 80 pixels passes at 79 and fails at 78. Labels
    // are checked even when hidden, buttons only when visible, so call this after show().
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (!l->text().isEmpty()) QVERIFY2(l->width() >= l->sizeHint().width() - 1, qPrintable(l->text()));
    for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty() && b->isVisible())
            QVERIFY2(b->width() >= b->sizeHint().width() - 1, qPrintable(b->text()));
}

}  // namespace

// The element files and the camera list are prepared once and shared by the slots, which only read
// them.
class ShiftDialogTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The element files are made afresh by a Python script, so the tests need an interpreter.
        // A script that does not finish within a minute, or ends with a code other than 0, fails
        // the setup.
        QProcess p;
        p.start(LUMIVEX_PYTHON, {LUMIVEX_SOURCE_DIR "/qordcm/tests/make_element_files.py", dir_.path()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(comets_.OpenElementFile((dir_.path() + "/comets.eld").toStdString()), 1);
        QCOMPARE(minor_.OpenElementFile((dir_.path() + "/orphan.eld").toStdString()), 1);
        QFile list(dir_.path() + "/cams.txt");
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The first maker has the same camera twice, with binning 1 and 2, and the second maker
        // has one camera. The calculator test relies on this order.
        list.write(
            "Orion,ST-7,1,6.9,4.6,9,9,16,100000,2.3,15\nOrion,ST-7,2,6.9,4.6,18,18,16,200000,4.6,15\n"
            "Nadir,FF,1,36,24,5,5,14,40000,0.8,3.2\n");
        // Closing flushes the text to disk before the path is handed over for reading.
        list.close();
        CPrcOptics::SetCameraListPath((dir_.path() + "/cams.txt").toStdString());
    }
    // The path is static and would otherwise outlive the temporary folder it points into.
    void cleanupTestCase() { CPrcOptics::SetCameraListPath({}); }

    void objectChooserSearchesWrapsAndKeepsItsHistory() {
        std::vector<std::string> messages;
        // Collects the messages instead of showing them, so no box has to be answered. It refers
        // to the local vector and is therefore removed again before the test ends.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            messages.push_back(text);
            return 1;
        });
        lumivex::CDlgShiftObject dlg;
        dlg.m_pComets = &comets_;
        dlg.m_pMinorPlanets = &minor_;
        dlg.m_nObjtype = -1;  // none: the comets
        // The stored object is found when the dialog opens and its line selected, in the last of
        // three rows.
        dlg.m_strObject = "1p";
        dlg.show();
        QCOMPARE(dlg.KindCombo()->currentIndex(), 0);
        QCOMPARE(dlg.ObjectList()->count(), 3);
        QCOMPARE(dlg.ObjectList()->currentRow(), 2);
        ExpectCaptionsFit(dlg);
        SaveShot(dlg, "shift-object");

        // Enter in the search field searches and leaves the dialog open.
        dlg.SearchCombo()->setEditText("neowise");
        dlg.SearchCombo()->lineEdit()->setFocus();
        QTest::keyClick(dlg.SearchCombo()->lineEdit(), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.ObjectList()->currentRow(), 0);
        // The current line's object again only after the wrap.
        dlg.SearchCombo()->setEditText("P");
        // The search starts after the current line: from row 0 the first call finds row 1 and the
        // second row 2.
        dlg.OnSearch();
        QCOMPARE(dlg.ObjectList()->currentRow(), 1);
        dlg.OnSearch();
        QCOMPARE(dlg.ObjectList()->currentRow(), 2);
        dlg.SearchCombo()->setEditText("none such");
        dlg.OnSearch();
        // A text of blanks and a semicolon counts as no name, and gets the request for one instead
        // of the not-found message.
        dlg.SearchCombo()->setEditText(" ; ");
        dlg.OnSearch();
        for (const char* t : {"qa", "qb", "qc", "qd", "qe"}) {
            dlg.SearchCombo()->setEditText(t);
            dlg.OnSearch();
        }
        // More names than this were searched, so the oldest have dropped out and the newest stands
        // first.
        QCOMPARE(dlg.SearchCombo()->count(), 5);
        QCOMPARE(dlg.SearchCombo()->itemText(0), QStringLiteral("qe"));
        // Seven messages: one for \"none such\", one for the text without a name and five for qa
        // to qe. The searches that found a line add none.
        const std::vector<std::string> want = {"一致する天体はありません。", "検索する名前を入力してください。",
                                               "一致する天体はありません。", "一致する天体はありません。",
                                               "一致する天体はありません。", "一致する天体はありません。",
                                               "一致する天体はありません。"};
        QCOMPARE(messages, want);

        // The minor planets; OK takes the selected object's identifier.
        dlg.KindCombo()->setCurrentIndex(1);
        QCOMPARE(dlg.ObjectList()->count(), 1);
        dlg.ObjectList()->setCurrentRow(0);
        dlg.ObjectList()->setFocus();
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(dlg.m_strObject), QStringLiteral("433"));
        QCOMPARE(dlg.m_nObjtype, 1);
        lumivex::SetMessageHandler({});
        // The history was written when the dialog closed.
        lumivex::CDlgShiftObject again;
        // A new dialog with the same data; its history can only come from what the first one
        // stored.
        again.m_pComets = &comets_;
        again.m_pMinorPlanets = &minor_;
        again.show();
        QCOMPARE(again.SearchCombo()->count(), 5);
        QCOMPARE(again.SearchCombo()->currentText(), QStringLiteral("qe"));
    }

    void calculatorListsCamerasSpinsAndShowsAngles() {
        lumivex::CDlgCalcAngle dlg;
        dlg.m_nPixelMode = 0;
        dlg.m_dFocal = 1000;
        dlg.m_nVendor = 1;
        dlg.m_nCamera = 0;
        dlg.m_nFovUnit = 0;
        dlg.m_nScaleUnit = 1;
        dlg.show();
        // The second maker's chip is 36 x 24 mm. At a focal length of 1000 mm that is 36 / 1000
        // rad = 2.06 and 24 / 1000 rad = 1.38 degrees, shown as 2.1 x 1.4. A pixel of 5 µm covers
        // 0.005 / 1000 x 206265 = 1.03 arc seconds.
        QCOMPARE(dlg.ChipText(), QStringLiteral("36 x 24"));
        QCOMPARE(dlg.PixelText(), QStringLiteral("5 x 5"));
        QCOMPARE(dlg.FovText(), QStringLiteral("2.1 x 1.4"));
        QCOMPARE(dlg.ScaleText(), QStringLiteral("1.03 x 1.03"));
        ExpectCaptionsFit(dlg);
        SaveShot(dlg, "calc-angle");
        // A delta of -1 raises the value. The steps are 1 with both flags, 100 with the last flag
        // alone and 10 with none: 1000, 1001, 1101, then down to 1091.
        dlg.SpinFocal(-1, true, true);  // Ctrl and Shift together: 1
        QCOMPARE(dlg.m_dFocal, 1001.0);
        dlg.SpinFocal(-1, false, true);
        QCOMPARE(dlg.m_dFocal, 1101.0);
        dlg.SpinFocal(1, false, false);
        QCOMPARE(dlg.m_dFocal, 1091.0);
        // The maker's second camera shows with its binning.
        dlg.SelectVendor(0);
        auto* cameras = qobject_cast<QListWidget*>(dlg.GetDlgItem(lumivex::CalcAngleModel::kListCamera));
        QVERIFY(cameras);
        QCOMPARE(cameras->item(1)->text(), QStringLiteral("ST-7 <2x2>"));
        // Pixel mode: the entered size; a zero size leaves the text.
        dlg.SetPixelMode(1);
        // In pixel mode the size comes from the edit fields, so the camera list is switched off.
        QVERIFY(!cameras->isEnabled());
        const QString before = dlg.ScaleText();
        auto* width = qobject_cast<QLineEdit*>(dlg.GetDlgItem(lumivex::CalcAngleModel::kEditPixelW));
        width->setText("0");
        // setText does not emit textEdited, which stands for typing by the user, so the test emits
        // it by hand to start the recalculation.
        emit width->textEdited("0");
        QCOMPARE(dlg.ScaleText(), before);
        dlg.accept();
        QCOMPARE(dlg.m_nPixelMode, 1);
        // The zero is still stored on accept; it only keeps the scale text from being
        // recalculated.
        QCOMPARE(dlg.m_dPixelW, 0.0);
    }

    void shiftDialogShowsTheOpticsAndTakesNoSignedAngle() {
        lumivex::CDlgShift dlg;
        // A reference into the dialog, so the values set here are what it shows, and after
        // accept() the same variable holds what it took back.
        auto& m = dlg.Motion();
        m.m_nUnitTime = 1, m.m_dMotionRa = -1.5, m.m_nUnitRa = 2, m.m_dMotionDc = -3, m.m_nUnitDc = 2;
        m.m_dPosDc = -20, m.m_dImageAngle = -45, m.m_nImageFlip = 0;
        dlg.show();
        QVERIFY(dlg.FocalText().endsWith(" mm"));
        ExpectCaptionsFit(dlg);
        // The field is picked by the id kept in its qorId property, and must already show 0 before
        // the dialog is accepted.
        for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
            if (e->property("qorId").toInt() == 1602) QCOMPARE(e->text(), QStringLiteral("0"));
        dlg.accept();
        QCOMPARE(m.m_dImageAngle, 0.0);  // no sign: a negative value becomes 0
        QCOMPARE(m.m_dMotionRa, -1.5);   // motions keep theirs
        QCOMPARE(m.m_dPosDc, -20.0);
    }

private:
    QTemporaryDir dir_;
    // The chooser gets plain pointers to these two, so they are members and outlive each dialog.
    CSmallBody comets_, minor_;
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<ShiftDialogTests>(argc, argv, "qordcm-shift"); }

#include "test_qt_shift.moc"
