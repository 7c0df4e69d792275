// The common-frame dark and flat batch dialog on the offscreen platform: its
// enabling table applied to the controls, the sliders and spins against the
// values, the combos' tool tips, and a run in which OK reads "中断", a second OK press stops the run
// after the first target and Cancel is ignored until it has stopped.
#include "CappedSave.h"
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/qt/DlgBatchCommonDarkFlat.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace lumivex::bt;

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    std::unique_ptr<CDlgBatchCommonDarkFlat> dialog;
    Fixture() {
        for (const char* s : {CommonDarkFlatBatch::kSection, CommonDarkFlatBatch::kValueSection})
            (void)lumivex::CRegistry::RemoveRegKey(s);
        const std::string command = std::string(LUMIVEX_PYTHON) + " " + LUMIVEX_SOURCE_DIR +
                                    "/qordbt/tests/batch_frame_files.py frames " + dir.path().toStdString();
        if (std::system(command.c_str()) != 0) qFatal("the frames were not written");
        dialog = std::make_unique<CDlgBatchCommonDarkFlat>(manager);
        dialog->SetAppDataPath(dir.path().toStdString());
        dialog->show();
    }
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    template <class W>
    W* Item(int id) const {
        return qobject_cast<W*>(dialog->GetDlgItem(id));
    }
    bool On(int id) const { return dialog->GetDlgItem(id) && dialog->GetDlgItem(id)->isEnabled(); }
};

}  // namespace

class QtDlgBatchCommonDarkFlatTests : public QObject {
    Q_OBJECT
private slots:
    void captionDefaultsAndEnabling() {
        Fixture f;
        QCOMPARE(f.dialog->windowTitle(), QString::fromUtf8("共通ダーク/フラット補正：バッチ"));
        // Defaults: dark and flat on, no library, nothing listed.
        QVERIFY(f.Item<QCheckBox>(1508)->isChecked());
        QVERIFY(f.Item<QCheckBox>(1521)->isChecked());
        QVERIFY(f.On(1510) && f.On(1523) && f.On(1526) && !f.On(1528) && !f.On(1554));
        QVERIFY(!f.On(lumivex::CQorDialog::IDOK));
        QVERIFY(!f.On(BatchDialogBase::kGrpOutput));
        f.Item<QCheckBox>(1512)->click();  // the dark from the library
        QVERIFY(!f.On(1510) && f.On(1554) && f.On(1555));
        f.Item<QCheckBox>(1521)->click();  // flat off
        QVERIFY(!f.On(1523) && !f.On(1526) && !f.On(1539) && !f.On(1544));
        QVERIFY(f.On(1521));  // never disabled

        f.dialog->TargetList()->AddFile(f.Path("a.fts"));
        f.dialog->UpdateStatus();
        QVERIFY(f.On(lumivex::CQorDialog::IDOK) && f.On(BatchDialogBase::kGrpOutput) &&
                !f.On(BatchDialogBase::kCmbFolder));
        f.Item<QAbstractButton>(BatchDialogBase::kRdFolder)->click();
        QVERIFY(f.On(BatchDialogBase::kCmbFolder) && f.On(BatchDialogBase::kBtnFolder));
        QCOMPARE(f.dialog->GetDlgItem(BatchDialogBase::kLblCount)->property("text").toString(),
                 QString::fromUtf8("[ 1枚 ]"));
    }

    void slidersSpinsAndEdits() {
        Fixture f;
        auto* gamma = f.Item<QSlider>(CDlgBatchCommonDarkFlat::kSldGamma);
        auto* offset = f.Item<QSlider>(CDlgBatchCommonDarkFlat::kSldOffset);
        QCOMPARE(gamma->value(), 50);   // gamma 1
        QCOMPARE(offset->value(), 50);  // offset 0
        // Both boxes show their values from the start, the offset's 0 too.
        QCOMPARE(f.Item<QLineEdit>(CDlgBatchCommonDarkFlat::kEdtGamma)->text(), QString("1"));
        QCOMPARE(f.Item<QLineEdit>(CDlgBatchCommonDarkFlat::kEdtOffset)->text(), QString("0"));
        gamma->setValue(80);
        QCOMPARE(f.dialog->Model().dGamma, 1.3);
        QCOMPARE(f.Item<QLineEdit>(CDlgBatchCommonDarkFlat::kEdtGamma)->text(), QString("1.3"));
        offset->setValue(70);
        QCOMPARE(f.dialog->Model().dOffset, 20.0);
        emit qobject_cast<lumivex::CDeltaSpin*>(f.dialog->GetDlgItem(CDlgBatchCommonDarkFlat::kSpnOffset))
            ->deltaPos(-5, false);
        QCOMPARE(f.dialog->Model().dOffset, 25.0);
        QCOMPARE(offset->value(), 75);
        auto* edit = f.Item<QLineEdit>(CDlgBatchCommonDarkFlat::kEdtGamma);
        edit->setText("2.5");
        emit edit->textEdited("2.5");
        QCOMPARE(f.dialog->Model().dGamma, 2.5);  // beyond the slider, as typed
        QCOMPARE(gamma->value(), 100);            // the slider stops at its end
    }

    // Each frame combo and the folder combo tell the full text of their
    // selection in their tool tips.
    void toolTipsShowTheFullSelection() {
        Fixture f;
        struct {
            CComboImageModel& model;
            CComboImage* combo;
            const char* file;
        } combos[] = {{f.dialog->Model().DarkCombo(), f.dialog->DarkCombo(), "dark.fts"},
                      {f.dialog->Model().FlatCombo(), f.dialog->FlatCombo(), "flat.fts"},
                      {f.dialog->Model().DarkOfFlatCombo(), f.dialog->DarkOfFlatCombo(), "flatdark.fts"}};
        for (auto& c : combos) {
            c.model.AddFile(f.Path(c.file));
            c.model.SetCurSel(0);
            emit c.combo->activated(0);
            QCOMPARE(c.combo->toolTip(), QString::fromStdString(f.Path(c.file)));
        }
        std::filesystem::create_directories(f.Path("out"));
        f.dialog->AddOutputFolder(f.Path("out"));
        QVERIFY(f.Item<QComboBox>(BatchDialogBase::kCmbFolder)
                    ->toolTip()
                    .startsWith(QString::fromStdString(f.Path("out"))));
    }

    void okAbortsTheRunAfterATarget() {
        Fixture f;
        for (const char* n : {"a.fts", "b.fts"}) f.dialog->TargetList()->AddFile(f.Path(n));
        f.dialog->Model().DarkCombo().AddFile(f.Path("dark.fts"));
        f.dialog->Model().DarkCombo().SetCurSel(0);
        std::filesystem::create_directories(f.Path("out"));
        f.dialog->AddOutputFolder(f.Path("out"));
        f.Item<QAbstractButton>(BatchDialogBase::kRdFolder)->click();
        f.Item<QCheckBox>(1521)->click();  // no flat
        auto* ok = f.Item<QPushButton>(lumivex::CQorDialog::IDOK);
        QStringList captions;
        bool listEnabled = true;
        int pumps = 0;
        f.dialog->Frame().SetEventPump([&] {
            ++pumps;
            captions << ok->text();
            listEnabled = f.dialog->TargetList()->isEnabled();
            f.dialog->OnCancel();  // ignored while running
            f.dialog->OnOK();      // the second press
        });
        dcmtest::Prompter prompter({}, lumivex::IDYES);
        f.dialog->OnOK();
        QCOMPARE(pumps, 1);
        QCOMPARE(captions, QStringList{QString::fromUtf8("中断")});
        QVERIFY(!listEnabled);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(ok->text(), QString("OK"));
        QVERIFY(f.On(BatchDialogBase::kBtnAddFile) && f.On(lumivex::CQorDialog::IDCANCEL));
        QCOMPARE(int(std::filesystem::exists(f.Path("out/a.fts"))) + int(std::filesystem::exists(f.Path("out/b.fts"))),
                 1);
        // A run through both targets closes the dialog.
        f.dialog->Frame().SetEventPump({});
        f.dialog->OnOK();
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(std::filesystem::exists(f.Path("out/a.fts")) && std::filesystem::exists(f.Path("out/b.fts")));
    }

    // ダークライブラリ(B)... and OK, where the library's list cannot be
    // written: the box names the list and why, and the dialog stays open.
    void libraryThatCannotBeWrittenSaysSo() {
        Fixture f;
        f.Item<QCheckBox>(1512)->click();  // the dark from the library
        CDarkItem dark;
        dark.strFilePath = f.Path("a.fts");
        dark.strModel = "ST-7";
        QVERIFY(f.dialog->Model().Library().Add(&dark) >= 0);
        bool listed = false;
        const lumivex::test::AnswerWhenShown<CDlgDarkLibrary> library([&](CDlgDarkLibrary& chooser) {
            listed = chooser.List()->count() == 1;
            chooser.accept();
        });
        const auto box = lumivex::test::SaveIntoCappedFile(
            [&] { QTest::mouseClick(f.Item<QPushButton>(1555), Qt::LeftButton); }, "dark-library-not-saved");
        QVERIFY(listed);
        // The list file and the system's cause, then the library's line.
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX_SAYING(box, QString::fromStdString(f.dialog->Model().Library().ListPath()),
                                                "ライブラリを保存できませんでした。");
        QVERIFY(f.dialog->isVisible());
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDlgBatchCommonDarkFlatTests>(argc, argv, "qordbt-cdf");
}

#include "test_qt_dlg_batch_common_dark_flat.moc"
