// The individual-frame dark and flat batch dialog on the offscreen
// platform: the folder's files listed, a file dragged from the list onto a
// table cell, the copy button, a bare name typed into the cell edit joined
// to the folder, and OK running the rows and keeping the dark and flat
// cells in the settings.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/qt/DlgBatchIndiviDarkFlat.h"
#include "qorreg/Registry.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <filesystem>

using namespace lumivex::bt;

class QtDlgBatchIndiviTests : public QObject {
    Q_OBJECT
private slots:
    void dragCopyTypeAndRun() {
        (void)lumivex::CRegistry::RemoveRegKey(IndividualDarkFlatBatch::kSection);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string command = std::string(LUMIVEX_PYTHON) + " " + LUMIVEX_SOURCE_DIR +
                                    "/qordbt/tests/batch_frame_files.py frames " + folder;
        QVERIFY(std::system(command.c_str()) == 0);
        (void)lumivex::CRegistry::Write(IndividualDarkFlatBatch::kSection, "Dir", folder);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        CDlgBatchIndiviDarkFlat dialog(manager);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("個別ダーク/フラット補正：バッチ"));
        BatchFileList* files = dialog.FileList();
        QCOMPARE(files->count(), 7);  // a, b, libdark, dark, flat, flatdark, small

        // Drag "a.fts" from the list onto cell (0, 0).
        QListWidgetItem* a = files->findItems("a.fts", Qt::MatchExactly).front();
        std::unique_ptr<QMimeData> data(files->model()->mimeData({files->indexFromItem(a)}));
        QVERIFY(data->hasUrls());
        BatchCellView* table = dialog.Table();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(table->model()->index(0, 0).isValid());
        const QPoint cell = table->visualRect(table->model()->index(0, 0)).center();
        QVERIFY(table->DropUrls(cell, *data));
        CellTable& t = dialog.Model().Table();
        QCOMPARE(QString::fromStdString(t.GetString(0, 0)), QString::fromStdString(folder + "/a.fts"));
        QCOMPARE(QString::fromStdString(t.GetString(0, 3)), QString::fromStdString(folder + "/a.fts"));

        // The copy button puts the selected file into the current cell.
        table->setCurrentCell(0, 1);
        files->setCurrentItem(files->findItems("dark.fts", Qt::MatchExactly).front());
        dialog.OnCopy();
        QCOMPARE(QString::fromStdString(t.GetString(0, 1)), QString::fromStdString(folder + "/dark.fts"));

        // A bare name typed in the cell edit joins the folder.
        table->setCurrentCell(0, 3);
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgBatchIndiviDarkFlat::kEdtPath));
        edit->setText("out.fts");
        emit edit->textEdited("out.fts");
        QCOMPARE(QString::fromStdString(t.GetString(0, 3)), QString::fromStdString(folder + "/out.fts"));
        QCOMPARE(table->item(0, 3)->text(), QString::fromStdString(folder + "/out.fts"));

        dcmtest::Prompter prompter;
        dialog.OnOK();
        QVERIFY(!dialog.isVisible());
        QVERIFY(prompter.texts.empty());
        QVERIFY(std::filesystem::exists(folder + "/out.fts"));
        std::string kept;
        QCOMPARE(lumivex::CRegistry::Read(IndividualDarkFlatBatch::kSection, "DarkFlat000", std::string(), kept), 1);
        QCOMPARE(QString::fromStdString(kept), QString::fromStdString("000001" + folder + "/dark.fts"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtDlgBatchIndiviTests>(argc, argv, "qordbt-ind"); }

#include "test_qt_dlg_batch_indivi_dark_flat.moc"
