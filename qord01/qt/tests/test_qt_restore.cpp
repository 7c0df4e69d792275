// The PSF result and camera selection windows on the offscreen platform:
// the PSF texts shown, the apply buttons disabled for "－", the four
// sections written with the message and the window staying open; the
// camera lists from a small list file, a maker change taking its first
// model, a double click accepting, and the caller's values kept when the
// list cannot be read.
#include "QtTestMain.h"
#include "TestSupport.h"

#include "DlgAdu.h"
#include "qord01/DeconvModel.h"
#include "qord01/qt/DlgPsf.h"
#include "qorreg/Registry.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <fstream>

namespace {

// Writes a small camera list to the temporary folder and runs the PSF and camera windows through
// exec. A zero-delay timer queued before exec works the controls from inside the window's event
// loop. Input goes in through the window's fields or its model beforehand; results are read from
// the model, the message sink or the registry after exec has returned.
std::string CameraList() {
    const auto dir = lumivex::test::TempRoot() / "qt-camera-list";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "QORCCD.TXT").string();
    std::ofstream f(path);
    // The last two columns come back as adu and readout, for example 0.9 and 8.5 for Beta's B2.
    // The two A1 lines differ in the third column and count as two models of Alpha.
    f << "# test cameras\n"
         "Alpha,A1,1,10,8,9,9,16,50000,1.5,11\n"
         "Alpha,A1,2,10,8,18,18,16,200000,3.0,12\n"
         "Beta,B1,1,20,15,6,6,12,20000,0.8,7.5\n"
         "Beta,B2,1,20,15,6,6,12,20000,0.9,8.5\n";
    // The stream is destroyed on return, which flushes and closes it, so the caller gets the path
    // of a complete file.
    return path;
}

// Controls are found by object name, which is the id in decimal. An unknown id gives null, and the
// callers do not test for it.
template <class W>
W* Item(QWidget& dlg, int id) {
    return dlg.findChild<W*>(QString::number(id));
}

}  // namespace

class QtRestoreTests : public QObject {
    Q_OBJECT
private slots:
    void psfAppliesToTheFourSections() {
        // With the sections gone, a Sigma found later must have been written by the apply button.
        for (const char* s : lumivex::dlg::PsfResultModel::kTargets) (void)lumivex::CRegistry::RemoveRegKey(s);
        CDlgPsf dlg;
        dlg.m_strCount = "5";
        dlg.m_strMedian = "2.345";
        dlg.m_strMean = "－";
        std::vector<std::string> messages;
        dlg.SetMessageSink([&](const std::string& m) { messages.push_back(m); });
        bool meanOff = false, medianOn = false, stillOpen = false;
        QString shown;
        QTimer::singleShot(0, &dlg, [&] {
            meanOff = !Item<QPushButton>(dlg, CDlgPsf::kApplyMean)->isEnabled();
            medianOn = Item<QPushButton>(dlg, CDlgPsf::kApplyMedian)->isEnabled();
            shown = Item<QLabel>(dlg, CDlgPsf::kMedian)->text() + "|" + Item<QLabel>(dlg, CDlgPsf::kCount)->text();
            Item<QPushButton>(dlg, CDlgPsf::kApplyMedian)->click();
            // click() runs its handler before returning, so this shows that applying did not close
            // the window; only the Close button below does.
            stillOpen = dlg.isVisible();
            Item<QPushButton>(dlg, CDlgPsf::kClose)->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(meanOff);
        QVERIFY(medianOn);
        QVERIFY(stillOpen);
        QCOMPARE(shown, QString("2.345|5"));
        // Exactly one message is expected for the four sections together, not one for each.
        QCOMPARE(messages, (std::vector<std::string>{"PSFの値を 2.345 に設定しました。"}));
        for (const char* s : lumivex::dlg::PsfResultModel::kTargets) {
            std::string text;
            // The empty default would show up as an empty text if a section had been skipped.
            lumivex::CRegistry::UpdateReg(s, "Sigma", std::string(), text, 0);
            QCOMPARE(QString::fromStdString(text), QString("2.345"));
        }
        // A fresh model reads the registry and must get the stored text back as the number 2.345,
        // so what is written also suits the window that uses it.
        lumivex::dlg::DeconvModel next;
        next.UpdateRegistry(0);
        QCOMPARE(next.radius, 2.345);
    }

    void cameraListsAndDoubleClick() {
        CDlgAdu dlg;
        dlg.SetListPath(CameraList());
        dlg.Model().maker = 0;
        dlg.Model().model = 1;
        // No line of the list has an adu or readout of 9, so these values cannot pass for ones
        // taken from the list.
        dlg.Model().adu = 9, dlg.Model().readout = 9;
        QStringList makers, modelsAfter;
        double takenAdu = 0;
        QTimer::singleShot(0, &dlg, [&] {
            auto* m = Item<QListWidget>(dlg, CDlgAdu::kMakers);
            auto* models = Item<QListWidget>(dlg, CDlgAdu::kModels);
            for (int i = 0; i < m->count(); ++i) makers << m->item(i)->text();
            // Taken before the maker changes, so it shows the record chosen by the opening indices
            // 0 and 1.
            takenAdu = dlg.Model().record.adu;
            // The model list is refilled during this call; the loop below reads it without
            // returning to the event loop.
            m->setCurrentRow(1);
            for (int i = 0; i < models->count(); ++i) modelsAfter << models->item(i)->text();
            models->setCurrentRow(1);
            // Emitting the signal directly avoids depending on where the row is laid out on the
            // offscreen platform.
            emit models->itemDoubleClicked(models->item(1));
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(makers, (QStringList{"Alpha", "Beta"}));
        QCOMPARE(takenAdu, 3.0);  // Alpha's second model, "A1 <2x2>"
        QCOMPARE(modelsAfter, (QStringList{"B1", "B2"}));
        // Both indices count from 0: Beta is the second maker and B2 its second model.
        QCOMPARE(dlg.Model().maker, 1);
        QCOMPARE(dlg.Model().model, 1);
        QCOMPARE(dlg.Model().adu, 0.9);
        QCOMPARE(dlg.Model().readout, 8.5);
    }

    void cameraUnreadableListKeepsValues() {
        CDlgAdu dlg;
        dlg.SetListPath((lumivex::test::TempRoot() / "missing" / "QORCCD.TXT").string());
        dlg.Model().maker = 0;
        dlg.Model().adu = 2.5, dlg.Model().readout = 6;
        int rows = -1;
        QTimer::singleShot(0, &dlg, [&] {
            // Counted inside the running window; the starting -1 would remain if the timer never
            // fired, while 0 means an empty list.
            rows = Item<QListWidget>(dlg, CDlgAdu::kMakers)->count();
            dlg.OnOK();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(rows, 0);
        // OK without any list row must leave the caller's numbers as they were, not reset them to
        // 0.
        QCOMPARE(dlg.Model().adu, 2.5);
        QCOMPARE(dlg.Model().readout, 6.0);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtRestoreTests>(argc, argv, "qord01-qt-restore"); }
#include "test_qt_restore.moc"
