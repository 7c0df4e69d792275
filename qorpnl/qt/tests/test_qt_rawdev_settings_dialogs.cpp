// The RAW-development bar's four settings dialogs on the offscreen
// platform, opened the way the bar opens them: the fields show the panel's
// records and store back into them on OK (and nothing on Cancel), the
// reduced forms opened with SHIFT, the input rules of the edits and spins,
// the library's sets and the optics saved by the moving-object dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "QtTestMain.h"
#include "qord01/qt/DlgAutoStretchFilter.h"
#include "qordcm/PrcOptics.h"
#include "qorpnl/qt/RawDevSettingsDialogs.h"
#include "qorpnl/qt/RawDevSettingsDlgs.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;
using lumivex::CRegistry;

namespace {

// Finds a dialog's control by its number. The static_cast is unchecked, so the dialog must really
// be a CQorDialog, as the ones handed to the run hook here are taken to be.
template <class W>
W* Ctrl(QWidget& dialog, int id) {
    auto* w = qobject_cast<W*>(static_cast<CQorDialog&>(dialog).GetDlgItem(id));
    // The cast gives null both for an absent number and for a control of another class, so this
    // message covers the two cases. qFatal ends the whole program, which is why callers use the
    // returned pointer without testing it.
    if (!w) qFatal("control %d missing", id);
    return w;
}

// Replaces an edit's text at once, as pasting does.
void Type(QLineEdit* edit, const QString& text) {
    // setText alone does not emit textEdited, which Qt keeps for changes made by the user, so the
    // signal is emitted by hand to reach slots connected to it. The text arrives in one piece:
    // "0.5" is not seen first as "0" and "0.", as it would be with single key clicks.
    edit->setText(text);
    emit edit->textEdited(text);
}

// Turns a UTF-8 literal into a QString, so that Japanese captions can be compared with what the
// controls show.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A dialog run that the test body drives; a body that stops at a failed
// check leaves the dialog cancelled.
std::function<int(QDialog&)> Run(std::function<void(QDialog&)> body) {
    // The body is copied into the returned function, but what the body itself captures by
    // reference must still be alive when a dialog is opened. No modal loop is started here: the
    // body shows the dialog, works its controls and closes it.
    return [body](QDialog& d) {
        body(d);
        // A failed QVERIFY or QCOMPARE returns only from the body, not from the test. accept and
        // reject both hide the dialog, so one still visible was left early. Rejecting it makes the
        // opening call report a cancel, and the check around that call stops the test too.
        if (d.isVisible()) d.reject();
        return d.result();
    };
}

}  // namespace

// Each case fills a RawDevSettings, puts its own functions into the hooks of a
// RawDevSettingsDialogs, opens a dialog through it and then checks the records. The shiftHeld hook
// picks the full or the reduced form, and the run hook receives the finished dialog in place of a
// user. The hooks must be set before the opening call. The Metcalf and development cases also go
// through the registry, because their values are loaded from it or saved to it.
class RawDevSettingsDialogsTests : public QObject {
    Q_OBJECT

private slots:
    void compositeShowsStoredValuesAndStoresOnOk() {
        RawDevSettings s;
        s.compositInfo.param.nPosInterpolation = 5;
        s.compositInfo.param.bCountRound = 0;
        // The stored formats count from 1 while the combo rows count from 0, so 0 belongs to no
        // row. Further down, row 9 is stored as 10.
        s.nCompositOutFileType = 0;
        s.compositInfo.bOverWrite = 0;
        RawDevSettingsDialogs dialogs(s);
        // A fixed answer keeps the real keyboard state from choosing the form.
        dialogs.shiftHeld = [] { return false; };
        dialogs.run = Run([](QDialog& d) {
            d.show();
            // A value outside the tables shows bicubic and the first format.
            auto* interp = Ctrl<QComboBox>(d, 3004);
            QCOMPARE(interp->count(), 5);
            QCOMPARE(interp->currentText(), U("バイキュービック"));
            QCOMPARE(Ctrl<QComboBox>(d, 3006)->currentText(), U("FITS(実数32ビット)"));
            QCOMPARE(Ctrl<QComboBox>(d, 3006)->count(), 10);
            // This box shows the opposite of bOverWrite: 0 is shown checked, and the click below
            // that clears it stores 1. The count rounding box next to it follows its flag
            // directly.
            QVERIFY(Ctrl<QCheckBox>(d, 3007)->isChecked());
            QVERIFY(!Ctrl<QCheckBox>(d, 3001)->isChecked());
            QVERIFY(Ctrl<QComboBox>(d, 3004)->isVisible());
            // Unlike the file format, the interpolation is stored as its row number, so row 4
            // comes back as 4.
            interp->setCurrentIndex(4);
            Ctrl<QComboBox>(d, 3006)->setCurrentIndex(9);
            Ctrl<QCheckBox>(d, 3007)->click();
            Ctrl<QCheckBox>(d, 3001)->click();
            d.accept();
        });
        // The call returns true only because the body accepted the dialog. The records are checked
        // after it, since the edits are stored on OK.
        QVERIFY(dialogs.CmpSettings(nullptr));
        QCOMPARE(s.compositInfo.param.nPosInterpolation, 4);
        QCOMPARE(s.nCompositOutFileType, 10);
        QCOMPARE(s.compositInfo.bOverWrite, 1);
        QCOMPARE(s.compositInfo.param.bCountRound, 1);

        // Cancel leaves the records as they were.
        dialogs.run = Run([](QDialog& d) {
            d.show();
            // Row 0 would be stored as 0, so the 4 found after the cancel shows that the new
            // choice was dropped.
            Ctrl<QComboBox>(d, 3004)->setCurrentIndex(0);
            d.reject();
        });
        QVERIFY(!dialogs.CmpSettings(nullptr));
        QCOMPARE(s.compositInfo.param.nPosInterpolation, 4);
    }

    void compositeReducedFormDefaultsOnlyTheCountRounding() {
        RawDevSettings s;
        // The interpolation, the file format and the overwrite flag belong to controls this form
        // hides. Both the Default button and OK have to leave them at these values.
        s.compositInfo.param.nPosInterpolation = 3;
        s.compositInfo.param.bCountRound = 0;
        s.nCompositOutFileType = 7;
        s.compositInfo.bOverWrite = 0;
        RawDevSettingsDialogs dialogs(s);
        dialogs.shiftHeld = [] { return true; };
        dialogs.run = Run([](QDialog& d) {
            d.show();
            for (int id = 3002; id <= 3007; ++id) {
                QWidget* w = static_cast<CQorDialog&>(d).GetDlgItem(id);
                // Numbers in the range without a control are passed over. The others must be
                // disabled as well as hidden.
                if (w) QVERIFY2(!w->isVisible() && !w->isEnabled(), qPrintable(QString::number(id)));
            }
            QVERIFY(Ctrl<QCheckBox>(d, 3001)->isVisible());
            // Default acts on the one setting this form shows: the count rounding goes from 0 to
            // 1, and OK stores it.
            Ctrl<QPushButton>(d, 3008)->click();
            QVERIFY(Ctrl<QCheckBox>(d, 3001)->isChecked());
            d.accept();
        });
        QVERIFY(dialogs.CmpSettings(nullptr));
        QCOMPARE(s.compositInfo.param.bCountRound, 1);
        QCOMPARE(s.compositInfo.param.nPosInterpolation, 3);
        QCOMPARE(s.nCompositOutFileType, 7);
        QCOMPARE(s.compositInfo.bOverWrite, 0);
    }

    void autoStretchClampsAndTakesLibrarySets() {
        RawDevSettings s;
        s.defaultImgInfo.devParam.dASFilter[0] = 0.5;
        s.defaultImgInfo.devParam.dASFilter[1] = 1.0;
        s.defaultImgInfo.devParam.dASFilter[2] = 1.2;
        RawDevSettingsDialogs dialogs(s, "/data/panel");
        // The folder is the data folder with the library's name added. The path given here has no
        // closing slash, so the separator is put in as well.
        QCOMPARE(dialogs.LibraryFolder(), std::string("/data/panel/AutoStretchFilterLibrary/"));
        std::string libraryFolder;
        dialogs.run = Run([&](QDialog& qd) {
            // The cast holds because AutoStretch hands its own dialog class to the run hook. This
            // body must not be used with another opening call.
            auto& d = static_cast<CDlgRawDevAutoStretch&>(qd);
            d.show();
            // The sliders hold whole hundredths: 0.5 stands at 50 and 1.2 at 120, while the edit
            // shows the coefficient itself.
            QCOMPARE(Ctrl<QSlider>(d, 3702)->value(), 50);
            QCOMPARE(Ctrl<QSlider>(d, 3710)->value(), 120);
            QCOMPARE(Ctrl<QLineEdit>(d, 3703)->text(), QString("0.5"));
            // Typed above 1.4: 1.4, shown in the edit and at the slider's end.
            Type(Ctrl<QLineEdit>(d, 3703), "2");
            QCOMPARE(d.Record().devParam.dASFilter[0], 1.4);
            QCOMPARE(Ctrl<QLineEdit>(d, 3703)->text(), QString("1.4"));
            QCOMPARE(Ctrl<QSlider>(d, 3702)->value(), 140);
            // The spin goes on to 3.0 (up is -1), the slider stays at 140.
            for (int i = 0; i < 20; ++i) d.onSpin(0, -1, false);
            // Going from 1.4 to 3.0 in twenty steps needs at least 0.08 a step, so false as the
            // last argument means a coarser step than the 0.01 that true gives below. The edit and
            // the spin have different upper limits, 1.4 and 3.0.
            QCOMPARE(d.Record().devParam.dASFilter[0], 3.0);
            QCOMPARE(Ctrl<QSlider>(d, 3702)->value(), 140);
            // A positive count steps down and true asks for the fine step, so 1.0 becomes 0.99 and
            // the slider moves to 99.
            d.onSpin(1, 1, true);
            QCOMPARE(d.Record().devParam.dASFilter[1], 0.99);
            QCOMPARE(Ctrl<QSlider>(d, 3706)->value(), 99);
            // In floating point 0.29 * 100 lies just below 29. If the value were cut to a whole
            // number on its way back to the slider, the position would slip to 28 and the edit
            // would show 0.28.
            Ctrl<QSlider>(d, 3710)->setValue(29);
            QCOMPARE(d.Record().devParam.dASFilter[2], 0.29);
            QCOMPARE(Ctrl<QLineEdit>(d, 3711)->text(), QString("0.29"));
            // The library gets the folder and the current coefficients; a
            // set read with a coefficient above 3 arrives as 3.
            d.runLibrary = [&](CDlgAutoStretchFilter& library) {
                libraryFolder = library.Library().AppDataPath();
                // The set reaches the dialog through this signal, not through the returned number:
                // the checks after OK find the three values stored although the library run
                // returns 2.
                library.Library().filterValuesChosen(3.5, 0.25, 1.1);
                return 2;
            };
            Ctrl<QPushButton>(d, 3713)->click();
            d.accept();
        });
        QVERIFY(dialogs.AutoStretch(nullptr));
        QCOMPARE(libraryFolder, std::string("/data/panel/AutoStretchFilterLibrary/"));
        QCOMPARE(s.defaultImgInfo.devParam.dASFilter[0], 3.0);
        QCOMPARE(s.defaultImgInfo.devParam.dASFilter[1], 0.25);
        QCOMPARE(s.defaultImgInfo.devParam.dASFilter[2], 1.1);

        // Cancel after a library read leaves the record; without a folder
        // the library button does nothing.
        dialogs.SetDataFolder({});
        bool libraryRan = false;
        dialogs.run = Run([&](QDialog& qd) {
            auto& d = static_cast<CDlgRawDevAutoStretch&>(qd);
            d.show();
            d.runLibrary = [&](CDlgAutoStretchFilter&) { return libraryRan = true, 1; };
            Ctrl<QPushButton>(d, 3713)->click();
            // The set is passed in directly, since no library runs without a folder. It changes
            // only the dialog's copy: the slider shows 20 for 0.2, a zero coefficient reads "0",
            // and after the cancel the record still holds 3.0.
            d.onLibrarySet(0.0, 0.2, 0.3);
            QCOMPARE(Ctrl<QSlider>(d, 3706)->value(), 20);
            QCOMPARE(Ctrl<QLineEdit>(d, 3703)->text(), QString("0"));
            d.reject();
        });
        QVERIFY(!dialogs.AutoStretch(nullptr));
        QVERIFY(!libraryRan);
        QCOMPARE(s.defaultImgInfo.devParam.dASFilter[0], 3.0);
    }

    void metcalfEditsFocalLengthAndSavesTheOptics() {
        QTemporaryDir dir;
        QFile list(dir.path() + "/cams.txt");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(
            "Orion,ST-7,1,6.9,4.6,9,9,16,100000,2.3,15\nOrion,ST-8,1,13.8,9.2,9,9,16,100000,2.3,15\n"
            "Nadir,FF,1,36,24,5,5,14,40000,0.8,3.2\nNadir,GG,1,36,24,6.5,6.5,14,40000,0.8,3.2\n");
        // Closing writes the buffered lines to disk, which has to happen before the optics read
        // the list by its path.
        list.close();
        // The path is static and so shared by every CPrcOptics object, including those the dialog
        // makes. It is set back to empty at the end of the case.
        CPrcOptics::SetCameraListPath((dir.path() + "/cams.txt").toStdString());
        {
            CPrcOptics optics;
            optics.SetFocLen(500.0);
            // Both numbers count from 0 in the order of the list: maker 0 is Orion and its model 1
            // is ST-8, the pair the dialog is expected to show.
            QCOMPARE(optics.SetVendorCamera(0, 1), 1);
            // The dialog is not given this object. It finds the focal length and the camera
            // through what is saved here, so the save has to come before the dialog opens.
            optics.Save();
        }
        RawDevSettings s;
        RawDevSettingsDialogs dialogs(s);
        std::vector<std::string> told;
        dialogs.run = Run([&](QDialog& qd) {
            auto& d = static_cast<CDlgRawDevMetcalf&>(qd);
            // Messages are collected in a list, so their text can be compared and no message box
            // waits for an answer.
            d.tell = [&](const std::string& text) { told.push_back(text); };
            d.show();
            auto* focal = Ctrl<QLineEdit>(d, 3405);
            QCOMPARE(focal->text(), QString("500"));
            QCOMPARE(Ctrl<QComboBox>(d, 3409)->currentText(), QString("Orion"));
            QCOMPARE(Ctrl<QComboBox>(d, 3411)->currentText(), QString("ST-8"));
            QCOMPARE(Ctrl<QLabel>(d, 3401)->text(), QString("-----"));
            // A letter goes again, the caret one back.
            focal->setCursorPosition(1);
            // The caret stands after the 5, so the key makes "5X00" with the caret at 2. Removing
            // the letter has to bring back both the text and the caret position 1.
            QTest::keyClick(focal, Qt::Key_X);
            QCOMPARE(focal->text(), QString("500"));
            QCOMPARE(focal->cursorPosition(), 1);
            // Out of range: the message with its bounds and the previous value.
            Type(focal, "0.5");
            QCOMPARE(told.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(told[0]), U("焦点距離は 1.0 以上 99999.9 以下の範囲で指定してください。"));
            QCOMPARE(focal->text(), QString("500"));
            Type(focal, "1");
            // A spin past a bound ends on the bound, while a typed value out of range is replaced
            // by the previous one. One step down from 1 stays at 1.0, and one coarse step up from
            // 99995 ends at 99999.9.
            d.onSpin(1, true);
            QCOMPARE(d.FocalLength(), 1.0);
            Type(focal, "99995");
            d.onSpin(-1, false);
            QCOMPARE(d.FocalLength(), 99999.9);
            QCOMPARE(focal->text(), QString("99999.9"));
            Type(focal, "1200");
            // Another maker selects its first model.
            Ctrl<QComboBox>(d, 3409)->setCurrentIndex(1);
            QCOMPARE(Ctrl<QComboBox>(d, 3411)->currentText(), QString("FF"));
            // The row was 1 for ST-8. It must go back to 0 with the new maker, or the second Nadir
            // model would be taken instead of the first.
            QCOMPARE(d.ModelIndex(), 0);
            // FF and GG differ in pixel width, 5 against 6.5, so the width read after OK also
            // tells which of the two was saved.
            Ctrl<QComboBox>(d, 3411)->setCurrentIndex(1);
            QCOMPARE(d.Camera().model, std::string("GG"));
            // With 0 returned no object is taken, and the label keeps its dashes.
            d.chooseObject = [] { return 0; };
            Ctrl<QPushButton>(d, 3402)->click();
            QCOMPARE(Ctrl<QLabel>(d, 3401)->text(), QString("-----"));
            d.accept();
        });
        QVERIFY(dialogs.Metcalf(nullptr));
        {
            // A new object reads what was saved, so these checks cover the saving and not just the
            // dialog's own state.
            const CPrcOptics optics;
            QCOMPARE(optics.GetFocLen(), 1200.0);
            QCOMPARE(optics.GetVendor(), std::string("Nadir"));
            QCOMPARE(optics.GetCamera(), std::string("GG"));
            QCOMPARE(optics.GetPixelW(), 6.5);
        }
        // Cancel saves nothing.
        dialogs.run = Run([](QDialog& d) {
            d.show();
            Type(Ctrl<QLineEdit>(d, 3405), "300");
            d.reject();
        });
        QVERIFY(!dialogs.Metcalf(nullptr));
        QCOMPARE(CPrcOptics().GetFocLen(), 1200.0);
        // A stored maker the list no longer has: no selection, and OK keeps
        // the camera while it saves the focal length.
        QVERIFY(CRegistry::Write(CPrcOptics::kSection, "VendorList", 7, CRegistry::TYPE_INT));
        dialogs.run = Run([](QDialog& d) {
            d.show();
            // The list has makers 0 and 1 only, so the stored 7 selects no row, and without a
            // maker there are no models to list.
            QCOMPARE(Ctrl<QComboBox>(d, 3409)->currentIndex(), -1);
            QCOMPARE(Ctrl<QComboBox>(d, 3411)->count(), 0);
            Type(Ctrl<QLineEdit>(d, 3405), "800");
            d.accept();
        });
        QVERIFY(dialogs.Metcalf(nullptr));
        {
            const CPrcOptics optics;
            QCOMPARE(optics.GetFocLen(), 800.0);
            // The empty combos must not overwrite the camera: GG and its 6.5 pixel width survive
            // while the focal length changes from 1200 to 800.
            QCOMPARE(optics.GetCamera(), std::string("GG"));
            QCOMPARE(optics.GetPixelW(), 6.5);
        }
        CPrcOptics::SetCameraListPath({});
    }

    void developmentRoundTripsTheStoredSettings() {
        // Stored values, as the panel reads them.
        const char* section = RawDevSettings::kSection;
        // Several of these values cannot pass through the dialog unchanged. Method 0 is shown as
        // the average and returns as 2, file type 0 returns as 1, and the offset -0.125 becomes
        // -0.12 because its slider holds whole hundredths.
        QVERIFY(CRegistry::Write(section, "RawDevDarkImage_CompositMethod", 0, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(section, "RawDevFlatImage_CompositMethod", 4, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(section, "RawDevFlatImage_CompositSigma", 2.25));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_FlatOffset", -0.125));
        QVERIFY(CRegistry::Write(section, "RawDevDarkImage_FileExt", 0, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(section, "RawDevDarkImage_FileName", std::string("MyDark")));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_ManualLevelMethod", 1, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_ManualLevelMin_Mean", 1.5));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_ManualLevelMax_Mean", 2.5));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_B2RCFAHoneyComb", 13, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_B2RSubMinConutMethod", 2, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(section, "RawDevDispose_B2RWBGainValue", 2, CRegistry::TYPE_INT));
        RawDevSettings s;
        // With false, Update loads the settings from the section. With true, as further down, it
        // writes them there. Both return 1 on success.
        QCOMPARE(s.Update(section, false), 1);
        // This copy, taken before the dialog changes anything, is the base of the expected
        // settings built below.
        const RawDevSettings before = s;

        RawDevSettingsDialogs dialogs(s);
        dialogs.shiftHeld = [] { return false; };
        dialogs.run = Run([](QDialog& d) {
            d.show();
            QCOMPARE(Ctrl<QComboBox>(d, 3503)->currentText(), U("加算平均"));
            QCOMPARE(Ctrl<QComboBox>(d, 3503)->toolTip(), U("加算平均"));
            QCOMPARE(Ctrl<QComboBox>(d, 3512)->currentText(), U("FITS(実数32ビット)"));
            QCOMPARE(Ctrl<QLineEdit>(d, 3510)->text(), QString("MyDark"));
            QCOMPARE(Ctrl<QLineEdit>(d, 3521)->text(), QString("-12"));
            QCOMPARE(Ctrl<QSlider>(d, 3520)->value(), -12);
            QCOMPARE(Ctrl<QComboBox>(d, 3579)->currentText(), QString("GBGR"));
            QCOMPARE(Ctrl<QComboBox>(d, 3606)->currentText(), U("色別"));
            // σ only for σ clipping (method 4): the flat's, not the dark's.
            QVERIFY(!Ctrl<QLineEdit>(d, 3504)->isEnabled());
            QVERIFY(Ctrl<QLineEdit>(d, 3527)->isEnabled());
            QCOMPARE(Ctrl<QLineEdit>(d, 3527)->text(), QString("2.25"));
            // The mean shows the histogram radio with the mean's own values.
            QVERIFY(Ctrl<QRadioButton>(d, 3564)->isChecked());
            QCOMPARE(Ctrl<QLineEdit>(d, 3556)->text(), QString("1.5"));
            QCOMPARE(Ctrl<QLineEdit>(d, 3560)->text(), QString("2.5"));
            QCOMPARE(Ctrl<QLabel>(d, 3558)->text(), U("σ"));
            // Manual gains only with white balance on and the manual value.
            QVERIFY(Ctrl<QLineEdit>(d, 3595)->isEnabled());
            // This click selects the automatic gain value, which disables the manual gains. The
            // second click further down finds the button already checked, so the choice stays
            // automatic and is stored as 1.
            Ctrl<QRadioButton>(d, 3591)->click();
            QVERIFY(!Ctrl<QLineEdit>(d, 3595)->isEnabled());
            // Kept, the mean's values stay in its slots and the histogram's
            // own are shown from then on.
            QCOMPARE(Ctrl<QLineEdit>(d, 3556)->text(), QString("1.1"));
            QCOMPARE(Ctrl<QLabel>(d, 3558)->text(), QString());
            Ctrl<QRadioButton>(d, 3591)->click();
            d.accept();
        });
        QVERIFY(dialogs.DevSettings(nullptr));
        // Changed only where the dialog's rules say so.
        QCOMPARE(s.makeCorrectSet.darkMake.nMethod, 2);
        QCOMPARE(s.makeCorrectSet.nDarkFileType, 1);
        QCOMPARE(s.defaultImgInfo.devParam.dFlatOffset, -0.12);
        QCOMPARE(s.defaultImgInfo.devParam.nManualLevelMethod, 3);
        // Slot 1 holds the mean's limits and slot 3 the histogram's. The method moves from 1 to 3,
        // but the limits are not copied across: 1.5 and 2.5 stay in slot 1, and slot 3 has its own
        // 1.1 and 4.51.
        QCOMPARE(s.defaultImgInfo.devParam.dManualLevelMin[1], 1.5);
        QCOMPARE(s.defaultImgInfo.devParam.dManualLevelMax[1], 2.5);
        QCOMPARE(s.defaultImgInfo.devParam.dManualLevelMin[3], 1.1);
        QCOMPARE(s.defaultImgInfo.devParam.dManualLevelMax[3], 4.51);
        QCOMPARE(int(s.defaultImgInfo.devParam.devParam.WBGainValue), 1);
        QCOMPARE(s.makeCorrectSet.flatMake.dThreshold, 2.25);
        QCOMPARE(s.defaultImgInfo.devParam.nCFAHoneyComb, 13);
        QCOMPARE(int(s.defaultImgInfo.devParam.devParam.SubMinCountMethod), 2);
        QCOMPARE(s.makeCorrectSet.strDarkFileName, std::string("MyDark"));
        // The rest comes back as it went in.
        RawDevSettings expected = before;
        expected.makeCorrectSet.darkMake.nMethod = 2;
        expected.makeCorrectSet.nDarkFileType = 1;
        expected.defaultImgInfo.devParam.dFlatOffset = -0.12;
        expected.defaultImgInfo.devParam.nManualLevelMethod = 3;
        expected.defaultImgInfo.devParam.devParam.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
        // Both sets are written by the same routine into sections of their own and then compared
        // name by name as text. A setting added to WrittenNames is covered without a change here.
        QCOMPARE(expected.Update("DevDialogExpected", true), 1);
        QCOMPARE(s.Update("DevDialogActual", true), 1);
        for (const std::string& name : RawDevSettings::WrittenNames()) {
            std::string a, b;
            (void)CRegistry::Read("DevDialogExpected", name, std::string("?"), a);
            (void)CRegistry::Read("DevDialogActual", name, std::string("?"), b);
            QVERIFY2(a == b, name.c_str());
        }
        // And the panel stores what the dialog gave.
        QCOMPARE(s.Update(section, true), 1);
        double offset = 0.0;
        (void)CRegistry::Read(section, "RawDevDispose_FlatOffset", 0.0, &offset);
        QCOMPARE(offset, -0.12);
    }

    void developmentInputRules() {
        RawDevSettings s;
        // Nothing in these tests is written to this section beforehand, so loading from it gives
        // the defaults the checks below start from, such as a sigma of 1.5.
        QCOMPARE(s.Update("FreshDevSettings", false), 1);
        RawDevSettingsDialogs dialogs(s);
        dialogs.shiftHeld = [] { return false; };
        dialogs.run = Run([](QDialog& qd) {
            auto& d = static_cast<CDlgRawDevDevSettings&>(qd);
            d.show();
            // A zero shows as "0", not as an empty edit.
            QCOMPARE(Ctrl<QLineEdit>(d, 3521)->text(), QString("0"));
            // σ: 0 brings the previous value back; a spin to 0 is refused.
            Ctrl<QComboBox>(d, 3503)->setCurrentIndex(2);
            QVERIFY(Ctrl<QLineEdit>(d, 3504)->isEnabled());
            Type(Ctrl<QLineEdit>(d, 3504), "0");
            QCOMPARE(Ctrl<QLineEdit>(d, 3504)->text(), QString("1.5"));
            Type(Ctrl<QLineEdit>(d, 3504), "0.1");
            // One step down from 0.1 would reach 0, which is not a valid sigma, so the value stays
            // at 0.1 and is not cut to a bound.
            d.onSigmaSpin(3504, 1);
            QCOMPARE(d.Model().s.dark.sigma, 0.1);
            // The level methods keep their own pairs.
            Type(Ctrl<QLineEdit>(d, 3556), "1.3");
            // The same edits serve each level method. The 1.3 just typed stays with the histogram,
            // this button brings up the other method's 0.0005 with a percent sign, and going back
            // shows 1.3 again. After OK they are found in slots 3 and 0.
            Ctrl<QRadioButton>(d, 3566)->click();
            QCOMPARE(Ctrl<QLineEdit>(d, 3556)->text(), QString("0.0005"));
            QCOMPARE(Ctrl<QLabel>(d, 3558)->text(), QString("%"));
            Ctrl<QRadioButton>(d, 3564)->click();
            QCOMPARE(Ctrl<QLineEdit>(d, 3556)->text(), QString("1.3"));
            QCOMPARE(Ctrl<QLabel>(d, 3562)->text(), QString());
            // Bounds: the curve and the gains as typed and stepped.
            Type(Ctrl<QLineEdit>(d, 3587), "9");
            QCOMPARE(d.Model().s.wbGainCurve, 5.0);
            QCOMPARE(Ctrl<QLineEdit>(d, 3587)->text(), QString("5"));
            // The typed 9 is cut to 5.0, which puts the slider at 500, as it counts hundredths. A
            // step up then changes nothing, and a fine step down gives 4.99.
            QCOMPARE(Ctrl<QSlider>(d, 3586)->value(), 500);
            d.onSpin(3587, -1, false);
            QCOMPARE(d.Model().s.wbGainCurve, 5.0);
            d.onSpin(3587, 1, true);
            QCOMPARE(d.Model().s.wbGainCurve, 4.99);
            // A spin can bring several steps at once. Twenty up end at the cool threshold's upper
            // bound 1.0, and 200 down end at the flat gamma's lower bound 0.0.
            d.onSpin(3545, -20, false);
            QCOMPARE(d.Model().s.coolThreshold, 1.0);
            d.onSpin(3517, 200, false);
            QCOMPARE(d.Model().s.flatGamma, 0.0);
            // A slider sets value = position / 100 and keeps what was typed.
            Type(Ctrl<QLineEdit>(d, 3510), "Typed");
            Ctrl<QSlider>(d, 3520)->setValue(29);
            QCOMPARE(d.Model().s.flatOffset, 0.29);
            // This edit shows the offset in hundredths, so 0.29 reads "29". The edits of the
            // auto-stretch dialog show the coefficient itself.
            QCOMPARE(Ctrl<QLineEdit>(d, 3521)->text(), QString("29"));
            QCOMPARE(Ctrl<QLineEdit>(d, 3510)->text(), QString("Typed"));
            // Saving off disables the file name.
            QVERIFY(Ctrl<QLineEdit>(d, 3510)->isEnabled());
            Ctrl<QCheckBox>(d, 3508)->click();
            QVERIFY(!Ctrl<QLineEdit>(d, 3510)->isEnabled());
            d.accept();
        });
        QVERIFY(dialogs.DevSettings(nullptr));
        // Saving switched off is stored as -1 in the output type. The name is still stored,
        // although its edit is disabled.
        QCOMPARE(s.makeCorrectSet.darkWrite.nOutIOType, -1);
        QCOMPARE(s.makeCorrectSet.strDarkFileName, std::string("Typed"));
        // Method numbers are not combo rows: row 2, chosen above, is sigma clipping and is stored
        // as method 4.
        QCOMPARE(s.makeCorrectSet.darkMake.nMethod, 4);
        QCOMPARE(s.defaultImgInfo.devParam.dManualLevelMin[3], 1.3);
        QCOMPARE(s.defaultImgInfo.devParam.dManualLevelMin[0], 0.0005);
    }

    void developmentReducedFormShowsAndDefaultsItsOwnControls() {
        RawDevSettings s;
        // The flat gamma, the dark protection and the Bayer pattern have controls in the reduced
        // form and should return to their defaults. The dark method, the gamma and the thumbnail
        // setting below are hidden there and should not change.
        s.defaultImgInfo.devParam.dFlatGamma = 1.4;
        s.defaultImgInfo.devParam.bDarkProtectedMinusCount = 0;
        s.defaultImgInfo.devParam.nCFABayer = 3;
        s.makeCorrectSet.darkMake.nMethod = 3;
        s.defaultImgInfo.devParam.devParam.GammaValue = 2.0;
        s.defaultImgInfo.devParam.devParam.ThumbnailAdjust = 1;
        RawDevSettingsDialogs dialogs(s);
        dialogs.shiftHeld = [] { return true; };
        dialogs.run = Run([](QDialog& d) {
            d.show();
            auto& dialog = static_cast<CQorDialog&>(d);
            for (int id = 3500; id <= 3615; ++id) {
                QWidget* w = dialog.GetDlgItem(id);
                if (!w) continue;
                // The reduced form shows three runs of controls: 3500 to 3501, 3514 to 3524 and
                // 3574 to 3579. The Default button, 3616, lies outside the loop and is checked by
                // itself.
                const bool kept = id <= 3501 || (id >= 3514 && id <= 3524) || (id >= 3574 && id <= 3579);
                QVERIFY2(w->isVisible() == kept, qPrintable(QString::number(id)));
            }
            QVERIFY(Ctrl<QPushButton>(d, 3616)->isVisible());
            Ctrl<QPushButton>(d, 3616)->click();
            // Default puts the gamma back from 1.4 to 1, and the slider follows to 100.
            QCOMPARE(Ctrl<QLineEdit>(d, 3517)->text(), QString("1"));
            QCOMPARE(Ctrl<QSlider>(d, 3516)->value(), 100);
            QVERIFY(Ctrl<QCheckBox>(d, 3501)->isChecked());
            QCOMPARE(Ctrl<QComboBox>(d, 3577)->currentIndex(), 0);
            d.accept();
        });
        QVERIFY(dialogs.DevSettings(nullptr));
        QCOMPARE(s.defaultImgInfo.devParam.dFlatGamma, 1.0);
        QCOMPARE(s.defaultImgInfo.devParam.bDarkProtectedMinusCount, 1);
        QCOMPARE(s.defaultImgInfo.devParam.nCFABayer, 0);
        // The hidden ones keep their values.
        QCOMPARE(s.makeCorrectSet.darkMake.nMethod, 3);
        QCOMPARE(s.defaultImgInfo.devParam.devParam.GammaValue, 2.0);
        QCOMPARE(s.defaultImgInfo.devParam.devParam.ThumbnailAdjust, 1);

        // The full form's Default resets the rest as well.
        dialogs.shiftHeld = [] { return false; };
        dialogs.run = Run([](QDialog& d) {
            d.show();
            // The same records are opened again, with the dark method still 3, the gamma 2.0 and
            // the thumbnail setting 1. The values after OK therefore come from this button, with
            // the median stored as method 5.
            Ctrl<QPushButton>(d, 3616)->click();
            QCOMPARE(Ctrl<QComboBox>(d, 3503)->currentText(), U("中央値"));
            d.accept();
        });
        QVERIFY(dialogs.DevSettings(nullptr));
        QCOMPARE(s.makeCorrectSet.darkMake.nMethod, 5);
        QCOMPARE(s.defaultImgInfo.devParam.devParam.GammaValue, 1.0);
        QCOMPARE(s.defaultImgInfo.devParam.devParam.ThumbnailAdjust, 0);
        QCOMPARE(s.makeCorrectSet.strDarkFileName, std::string("DarkResult"));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<RawDevSettingsDialogsTests>(argc, argv, "qorpnl-rawdev-dialogs");
}

#include "test_qt_rawdev_settings_dialogs.moc"
