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

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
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
        CFileListBox* files = dialog.FileList();
        QCOMPARE(files->count(), 7);  // a, b, libdark, dark, flat, flatdark, small
        CTableBox* table = dialog.Table();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Each column has its heading over it.
        const char* const headings[] = {"画像", "ダーク", "フラット", "保存ファイル名"};
        for (int i = 0; i < 4; ++i) {
            auto* heading = qobject_cast<QLabel*>(dialog.GetDlgItem(1606 + i));
            QVERIFY(heading && heading->isVisible());
            QCOMPARE(heading->text(), QString::fromUtf8(headings[i]));
            const QRect r(table->viewport()->mapFromGlobal(heading->mapToGlobal(QPoint(0, 0))), heading->size());
            const int w = table->GetColumnWidth();
            QVERIFY2(r.center().x() >= i * w && r.center().x() < (i + 1) * w, headings[i]);
            QVERIFY2(r.bottom() < 0 && r.bottom() > -3 * r.height(), headings[i]);
        }

        // Drag "a.fts" from the list onto cell (0, 0).
        QListWidgetItem* a = files->findItems("a.fts", Qt::MatchExactly).front();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(a).center());
        std::unique_ptr<QMimeData> data = files->DragData();
        QVERIFY(data && data->hasUrls());
        const int h = table->ItemHeight(), w = table->GetColumnWidth();
        QDragEnterEvent enter(QPoint(w / 2, h / 2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        QDropEvent drop(QPointF(w / 2, h / 2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        CellTable& t = dialog.Model().Table();
        QCOMPARE(QString::fromStdString(t.GetString(0, 0)), QString::fromStdString(folder + "/a.fts"));
        QCOMPARE(QString::fromStdString(t.GetString(0, 3)), QString::fromStdString(folder + "/a.fts"));

        // The copy button puts the selected file into the current cell.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(w + w / 2, h / 2));
        QCOMPARE(t.CurColumn(), 1);
        files->setCurrentItem(files->findItems("dark.fts", Qt::MatchExactly).front());
        dialog.OnCopy();
        QCOMPARE(QString::fromStdString(t.GetString(0, 1)), QString::fromStdString(folder + "/dark.fts"));

        // A bare name typed in the cell edit joins the folder.
        (void)table->SetCurSel(0, 3);
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgBatchIndiviDarkFlat::kEdtPath));
        edit->setText("out.fts");
        emit edit->textEdited("out.fts");
        QCOMPARE(QString::fromStdString(t.GetString(0, 3)), QString::fromStdString(folder + "/out.fts"));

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
