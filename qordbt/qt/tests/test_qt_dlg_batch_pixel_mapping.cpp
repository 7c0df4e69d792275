// The batch pixel-mapping dialog on the offscreen platform: the
// colour-filter controls follow the first row, and OK in the folder mode
// writes the corrected images, lists the one of another size than the map in
// the summary and closes the dialog.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/qt/DlgBatchPixelMapping.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <filesystem>

using namespace lumivex::bt;

class QtDlgBatchPixelMappingTests : public QObject {
    Q_OBJECT
private slots:
    void runIntoAFolder() {
        (void)lumivex::CRegistry::RemoveRegKey(BatchPixelMapping::kResultSection);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string py = std::string(LUMIVEX_PYTHON) + " " + LUMIVEX_SOURCE_DIR + "/qordbt/tests/";
        QCOMPARE(std::system((py + "batch_frame_files.py frames " + folder).c_str()), 0);
        QCOMPARE(std::system((py + "pixel_map_oracle.py mapfile " + folder + "/map.fts 8 6 0 9 20").c_str()), 0);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        CDlgBatchPixelMapping dialog(manager, nullptr);
        dialog.show();
        auto on = [&](int id) { return dialog.GetDlgItem(id)->isEnabled(); };
        QVERIFY(!on(CDlgBatchPixelMapping::kChkCFA) && !on(lumivex::CQorDialog::IDOK));
        for (const char* n : {"a.fts", "small.fts"}) dialog.TargetList()->AddFile(folder + "/" + n);
        dialog.UpdateStatus();
        // A grey first row: the option offered, the manual choice forced.
        QVERIFY(on(CDlgBatchPixelMapping::kChkCFA) && !on(CDlgBatchPixelMapping::kRdAuto));
        std::filesystem::create_directories(folder + "/out");
        dialog.AddOutputFolder(folder + "/out");
        qobject_cast<QAbstractButton*>(dialog.GetDlgItem(BatchDialogBase::kRdFolder))->click();
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgBatchPixelMapping::kEdtMap))
            ->setText(QString::fromStdString(folder + "/map.fts"));
        dcmtest::Prompter prompter({}, lumivex::IDYES);
        dialog.OnOK();
        QVERIFY(!dialog.isVisible());
        QVERIFY(std::filesystem::exists(folder + "/out/a.fts"));
        QVERIFY(!std::filesystem::exists(folder + "/out/small.fts"));
        QVERIFY(!prompter.texts.empty());
        QVERIFY(QString::fromStdString(prompter.texts.back()).contains("small.fts"));
        QCOMPARE(dialog.Model().MapReads(), 1);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDlgBatchPixelMappingTests>(argc, argv, "qordbt-pxmbatch");
}

#include "test_qt_dlg_batch_pixel_mapping.moc"
