// The interpreter and workflow batch dialogs on the offscreen platform: the
// method box and the enabling as scripts are chosen and "参照のみ(&E)" is
// checked, a second OK during a run that only asks to stop it, the TIFF
// settings asked before ".tif" replaces an unwritable format, and the
// workflow dialog's refusal of an empty workflow.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/qt/DlgBatchInterpreter.h"
#include "qordbt/qt/DlgBatchWorkFlow.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <functional>

namespace {

using namespace lumivex::bt;

// Stands in for an open document with one image. GetPathName puts "/data/" before the title, so
// "a.fts" becomes "/data/a.fts", and `modified` lets a test see which targets a run has changed.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool modified = false;
    ImagePtr GetImage() override { return image; }
    std::string GetPathName() const override { return "/data/" + title; }
    void SetModifiedFlag(bool m) override { modified = m; }
};

// Two filter functions; each call runs `during` first and gives the image
// with one added.
struct Script : FilterScript {
    // May be left empty; Call checks it before running it.
    std::function<void()> during;
    // Borrowed from the test, which must keep the counter alive. Being shared, it adds up the
    // calls of every Script the loader makes.
    int* calls;
    explicit Script(int* c) : calls(c) {}
    // Not in alphabetical order, so the later check that item 0 is "alpha" shows that the dialog
    // doesn't keep this order.
    std::vector<std::string> Names() const override { return {"zeta", "alpha"}; }
    bool Has(const std::string& n) const override { return n == "zeta" || n == "alpha"; }
    std::shared_ptr<CZylImage> Call(const std::string&, const std::shared_ptr<CZylImage>& image) override {
        // Counted before the hook runs, so a call in which a stop is asked for is included.
        ++*calls;
        if (during) during();
        // The work is done on a clone, which leaves the caller's pixels as they were.
        auto out = std::shared_ptr<CZylImage>(image->Clone());
        out->SetPixelGrayRaw(0, 0, out->GetPixelGrayRaw(0, 0, 0) + 1, 0);
        return out;
    }
};

std::shared_ptr<CZylImage> Image(const std::shared_ptr<CVmManager>& manager) {
    return std::make_shared<CZylImage>(manager, DataTypeReal32, 4, 3, 1, 1.0, 0.0, 1);
}

}  // namespace

// QtTest runs each private slot as a test of its own. Each builds its own manager and dialog, but
// registry values live outside them.
class QtDlgBatchScriptTests : public QObject {
    Q_OBJECT
private slots:
    void methodBoxEnablingAndASecondOkDuringTheRun() {
        (void)lumivex::CRegistry::RemoveRegKey(ScriptBatch::kSection);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        CDlgBatchInterpreter dialog(manager);
        int calls = 0, loads = 0;
        std::function<void()> during;
        dialog.SetLoader([&](const std::string&) {
            ++loads;
            auto s = std::make_unique<Script>(&calls);
            // Looks up the test's `during` at each call instead of copying it, so a hook assigned
            // later also reaches scripts already loaded.
            s->during = [&] {
                if (during) during();
            };
            return s;
        });
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("インタプリタ：バッチ"));
        Doc a, b;
        a.title = "a.fts";
        a.image = Image(manager);
        b.title = "b.fts";
        b.image = Image(manager);
        dialog.TargetList()->AddImage(&a);
        dialog.TargetList()->AddImage(&b);
        dialog.UpdateStatus();
        QWidget* ok = dialog.GetDlgItem(lumivex::IDOK);
        QVERIFY(!ok->isEnabled());  // no script yet
        QVERIFY(!dialog.MethodBox()->isEnabled());

        QTemporaryDir folder;
        const std::string path = (folder.path() + "/f.py").toStdString();
        // The loader supplies the names, so the content doesn't matter. The temporary stream
        // closes at the end of this statement, and the file is complete before SetScript gets its
        // path.
        std::ofstream(path) << "\n";
        dialog.SetScript(path);
        QCOMPARE(dialog.MethodBox()->count(), 2);
        QCOMPARE(dialog.MethodBox()->itemText(0), QString("alpha"));
        QVERIFY(ok->isEnabled());
        dialog.SetScript("");  // the file dialog cancelled
        QCOMPARE(dialog.MethodBox()->count(), 0);
        QVERIFY(!ok->isEnabled());
        dialog.SetScript(path);

        // Reference-only switches the output group off even with a file.
        dialog.TargetList()->AddFile("/data/listed.fts");
        dialog.UpdateStatus();
        QVERIFY(dialog.GetDlgItem(BatchDialogBase::kRdOverwrite)->isEnabled());
        qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CDlgBatchInterpreter::kChkRefOnly))->click();
        QVERIFY(!dialog.GetDlgItem(BatchDialogBase::kRdOverwrite)->isEnabled());
        // The second click unchecks the box again, since the run below is expected to modify a
        // document.
        qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CDlgBatchInterpreter::kChkRefOnly))->click();
        dialog.TargetList()->Model().SetCurSel(0);
        dialog.OnBtnDel();
        QCOMPARE(dialog.TargetList()->Model().GetCount(), 2);

        // The press that reaches the first call only asks; the run stops
        // before the second image and the dialog stays open.
        auto* button = qobject_cast<QPushButton*>(ok);
        QString captionDuring;
        bool pressed = false;
        // Runs inside the outer OnOK. The `pressed` guard limits it to one nested press, so a
        // further call could not ask again, and the caption is read while the run is still going
        // on.
        during = [&] {
            if (pressed) return;
            pressed = true;
            dialog.OnOK();
            captionDuring = button->text();
        };
        dcmtest::Prompter prompter({lumivex::IDYES});
        // The SetScript calls above have loaded scripts too, so only the difference counts: the
        // run itself must load exactly once.
        const int loadsBefore = loads;
        dialog.OnOK();
        QCOMPARE(prompter.texts, std::vector<std::string>{LoadString(IDS_SCRIPT_ABORT_ASK)});
        QCOMPARE(captionDuring, QString::fromStdString(LoadString(IDS_ABORTING)));
        QCOMPARE(loads, loadsBefore + 1);
        QCOMPARE(calls, 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(button->text(), QString("OK"));
        // Exactly one of the two, without assuming which the list takes first.
        QCOMPARE(int(a.modified) + int(b.modified), 1);
    }

    void tiffExtensionAsksTheTiffSettingsBeforeARun() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        CDlgBatchInterpreter dialog(manager);
        dialog.show();
        // In capitals, so the TIFF settings must be asked for whatever the case of the extension.
        dialog.Model().SetBatchSaveExtension(".TIF");
        dialog.TargetList()->AddFile("/data/m31.cr2");  // a format that cannot be written
        dialog.Frame().m_nOutput = kOutputOverwrite;
        for (const bool accept : {false, true}) {
            bool asked = false;
            // Queued before CheckValue blocks in the modal settings dialog, whose event loop then
            // fires it. Without it nothing would close that dialog and the test would hang.
            QTimer::singleShot(0, [&] {
                QWidget* w = QApplication::activeModalWidget();
                asked = w && w->inherits("lumivex::CDlgSaveTiff");
                if (auto* d = qobject_cast<QDialog*>(w)) accept ? d->accept() : d->reject();
            });
            // Rejecting the settings makes the check fail, and accepting them lets it pass.
            QCOMPARE(dialog.Model().CheckValue(), accept);
            QVERIFY(asked);
        }
        std::string bits;
        // The default is empty, so a non-empty result means a value is stored.
        lumivex::CRegistry::Read("IO", "SaveTiffBitsPixel", std::string(), bits);
        QVERIFY(!bits.empty());
    }

    void workflowDialogRefusesAnEmptyWorkflow() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        // Declared before the dialog and so destroyed after it; the dialog is given only a
        // pointer.
        CPrcWorkFlow flow(manager);
        CDlgBatchWorkFlow dialog(manager);
        dialog.SetWorkFlow(&flow);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("ワークフロー：バッチ"));
        Doc a;
        a.image = Image(manager);
        dialog.TargetList()->AddImage(&a);
        dialog.UpdateStatus();
        // OK is enabled although the workflow has no steps; the refusal comes only when it is
        // pressed.
        QVERIFY(dialog.GetDlgItem(lumivex::IDOK)->isEnabled());
        dcmtest::Prompter prompter;
        dialog.OnOK();
        QCOMPARE(prompter.texts, std::vector<std::string>{kNoWorkFlow});
        QVERIFY(dialog.isVisible());
        QVERIFY(!a.modified);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDlgBatchScriptTests>(argc, argv, "qordbt-script");
}
#include "test_qt_dlg_batch_script.moc"
