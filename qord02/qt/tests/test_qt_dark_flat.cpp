// The dark/flat window on the offscreen platform: it opens with the preview
// off, the flat's controls follow its check box, a typed offset is held to
// the spin's range, and OK with a dark file subtracts it and records one
// step and the script line.
#include "CappedSave.h"
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qord02/qt/DlgDarkFlat.h"
#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace dcmtest;

namespace {

// Built on the first call and shared by the images and dialogs of both tests. Its backing files go
// to the system's temporary directory.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    return manager;
}

// Makes an 8 by 6 ramp with the value base + x + 8y. Two such images differ by the same amount at
// each pixel, so subtracting one from the other leaves a flat result.
std::shared_ptr<CZylImage> MakeImage(float base) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) image->SetPixelGrayRaw(x, y, base + float(x + 8 * y), 0);
    (void)image->SetLevel(0, 0.0, 1000.0, 1.0);
    return image;
}

}  // namespace

// Both tests queue their user actions on a zero timer before DoModeless, which doesn't return
// until the dialog is closed. The actions therefore run inside its event loop and must end by
// closing it.
class QtDarkFlatTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. Settings stored by an earlier run would
    // otherwise change the state the dialog opens in.
    void init() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\DarkFlat");
        (void)lumivex::CRegistry::RemoveRegKey("DarkFlat");
    }

    void okSubtractsTheChosenDark() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(8, 6, 5);
        doc.views.push_back(&view);
        const auto dir = std::filesystem::temp_directory_path() / "qord02-qt-dark-flat";
        std::filesystem::create_directories(dir);
        const std::string darkPath = (dir / "dark.fits").string();
        auto darkImage = MakeImage(10.0f);
        QCOMPARE(CFits::Write(darkImage.get(), darkPath, 0), FitsResult::kOk);
        auto image = MakeImage(500.0f);
        CDlgDarkFlat2 dlg(Manager());
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // Each variable starts with the opposite of what is expected, so the checks fail if the
        // timer's actions never run.
        bool previewOn = true, gammaWithFlatOff = true, gammaWithFlatOn = false;
        double offset = 0;
        QTimer::singleShot(0, &dlg, [&] {
            previewOn = dlg.PreviewCheckBox()->isChecked();
            auto* flat = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgDarkFlatBase::kChkFlat));
            auto* gamma = dlg.GetDlgItem(CDlgDarkFlatBase::kEdtGamma);
            // Clicks only a checked box, so that the flat is off at this point whatever the
            // default. The click lands 4 pixels from the left edge, on the box's indicator.
            if (flat->isChecked()) QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(4, flat->height() / 2));
            gammaWithFlatOff = gamma->isEnabled();
            QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(4, flat->height() / 2));
            gammaWithFlatOn = gamma->isEnabled();
            auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgDarkFlatBase::kEdtOffset));
            edit->selectAll();
            QTest::keyClicks(edit, "-100");
            // Read from the model and not from the edit field: the typed -100 must have arrived
            // there as -50.
            offset = dlg.Model().dFlatOffset;
            // Takes the flat out again, since no flat file was chosen and OK is to run with the
            // dark alone.
            QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(4, flat->height() / 2));
            auto* combo = qobject_cast<CComboImage*>(dlg.GetDlgItem(CDlgDarkFlatBase::kCmbDark));
            combo->AddFile(darkPath);
            // The selection handler is called directly after the file is added, in place of a
            // choice made by mouse.
            dlg.OnSelchange(CDlgDarkFlatBase::kCmbDark);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(!previewOn);
        QVERIFY(!gammaWithFlatOff);
        QVERIFY(gammaWithFlatOn);
        QCOMPARE(offset, -50.0);
        // Pixel (3, 2) is 500 + 3 + 16 = 519 in the light and 10 + 19 = 29 in the dark, which
        // leaves 490.
        QCOMPARE(float(image->GetPixel(3, 2, 0)), 490.0f);
        const auto lines = lumivex::history_script_lines(image->HistoryNode());
        QVERIFY(!lines.empty() && lines.back().find("dark_calibration") != std::string::npos);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QString::fromStdString("DarkFlat DarkFile=\"" + darkPath + "\" DarkProtectedMinusCountCheck=True"));
    }

    // ダークライブラリ(L)... and OK, where the library's list cannot be
    // written: the box names the list and why, and the dialog stays open.
    void libraryThatCannotBeWrittenSaysSo() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(8, 6, 5);
        doc.views.push_back(&view);
        QTemporaryDir dir;
        CDlgDarkFlat2 dlg(Manager());
        // The library's list file goes under this temporary directory, away from the user's own
        // data. The path is passed with its closing slash.
        dlg.SetAppDataPath(dir.path().toStdString() + "/");
        dlg.Set(&doc, MakeImage(500.0f), std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool listed = false, open = false;
        lumivex::test::SaveBox box;
        QTimer::singleShot(0, &dlg, [&] {
            CDarkItem dark;
            dark.strFilePath = dir.filePath("dark.fits").toStdString();
            dark.strModel = "ST-7";
            (void)dlg.Frames().Library().Add(&dark);
            auto* use = qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgDarkFlatBase::kChkDarkLibrary));
            if (!use->isChecked()) QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
            // Set up before the click that opens the chooser. It notes that the added dark is
            // listed and then accepts, which leads to the attempt to save.
            const lumivex::test::AnswerWhenShown<CDlgDarkLibrary> library([&](CDlgDarkLibrary& chooser) {
                listed = chooser.List()->count() == 1;
                chooser.accept();
            });
            auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(CDlgDarkFlatBase::kBtnDarkLibrary));
            // The click runs inside the capped save, so writing the list fails and the message
            // that appears is kept in box.
            box = lumivex::test::SaveIntoCappedFile([&] { QTest::mouseClick(button, Qt::LeftButton); },
                                                    "dark-flat-library-not-saved");
            // Must be read before reject(), which closes the dialog and would make it invisible in
            // any case.
            open = dlg.isVisible();
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QVERIFY(listed);
        // The list file and the system's cause, then the library's line.
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX_SAYING(box, QString::fromStdString(dlg.Frames().Library().ListPath()),
                                                "ライブラリを保存できませんでした。");
        QVERIFY(open);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDarkFlatTests>(argc, argv, "qord02-qt-dark-flat");
}
#include "test_qt_dark_flat.moc"
