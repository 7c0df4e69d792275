// The processing commands with the dialog framework's dialogs on the
// offscreen platform: a modeless run keeps the main window usable and its
// document open, a modal row runs its own exec(), and the adaptor carries
// OK, Cancel and undo through the real protocol. Also the main window's
// bar toggles, colour commands and workflow buttons over a fake panel
// window and a fake workflow bar.
#include "DocumentHost.h"
#include "qordcm/ImageDialogCore.h"
#include "FrameProgress.h"

#include "lumivex/qt/ImageView.h"
#include "lumivex/qt/MainFrame.h"
#include "lumivex/qt/QorDialogAdaptor.h"
#include "qord01/qt/DlgLevel.h"
#include "qord01/qt/DlgToneCurve.h"
#include "qord01/qt/Dialogs.h"

#include "qorcim/VmManager.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"
#include "qordcm/qt/QorImageDialog.h"
#include "qordcm/QorNoDialog.h"
#include "qorcst/Services.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QToolBar>
#include <QStatusBar>
#include <QDockWidget>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "QtTestMain.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

constexpr unsigned kModelessRow = 22915;  // tone reduction: a preview dialog
constexpr unsigned kModalRow = 23069;     // the Fourier transform: a modal dialog
constexpr unsigned kRunnerRow = 22810;    // inversion: the dialog-less runner
constexpr unsigned kLevelRow = 22771;     // the level dialog: an eyedropper target
constexpr int kLevelMinItem = 23021;      // the views' "レベル最小値に設定"

// The final runs of every dialog made (the dialog is gone when its handler
// returns).
int finalRuns = 0;

// Every pixel of the undo image plus one into the image: the preview's
// bands and the final OK alike.
template <class Base>
class PlusOneDialog : public Base {
public:
    int ImageProc(lumivex::ImageProcExecuteContext* context, int final) override {
        const auto& image = this->GetImage();
        const auto& undo = this->GetUndoImage();
        if (!image || !undo || undo->IsEmpty()) return 0;
        int l = 0, t = 0, r = 0, b = 0;
        image->NormalizeRect(context, l, t, r, b);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) image->SetPixelGrayRaw(x, y, undo->GetPixelGrayRaw(x, y, 0) + 1.f, 0);
        if (final) ++finalRuns;
        return 1;
    }
    int SetCmd() override {
        this->cmdText_ = "plus one";
        this->script_ = "PlusOne()";
        return 1;
    }
};

// The runner's form of the same: plus one, or a failure that writes
// nothing.
class PlusOneRunner : public CQorNoDialog {
public:
    explicit PlusOneRunner(bool fail) : fail_(fail) {}
    int ImageProc(Context* context, int) override {
        if (fail_ || !m_pImage || !m_pUndoImage) return 0;
        int l = 0, t = 0, r = 0, b = 0;
        m_pImage->NormalizeRect(context, l, t, r, b);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                m_pImage->SetPixelGrayRaw(x, y, m_pUndoImage->GetPixelGrayRaw(x, y, 0) + 1.f, 0);
        return 1;
    }

private:
    bool fail_;
};

// What the probe saw while the dialog ran.
struct Seen {
    bool shown = false;
    bool frameEnabled = false;
    bool dialogModal = true;
    QWidget* modalWidget = nullptr;
    bool previewOpen = false;
    bool closeRefused = false;
    bool documentKept = false;
};

// Once the made dialog shows and ready() holds, records what the program
// looks like, then ends the dialog (accept or reject). Polls, so that it
// also runs inside the dialog's own loop; gives up after five seconds
// (closing the dialog) so that a fault never hangs the run.
void Drive(QPointer<CQorImageDialog>& dialog, bool ok, Seen& seen, const std::function<void(Seen&)>& probe,
           const std::function<bool()>& ready = {}) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, &dialog, ok, &seen, probe, ready] {
        const bool give = ++*ticks > 500;
        if (!give && !(dialog && dialog->isVisible() && (!ready || ready()))) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) return;
        if (!give) {
            seen.shown = true;
            probe(seen);
        }
        if (ok && !give)
            dialog->accept();
        else
            dialog->reject();
    });
    timer->start();
}

float Pixel(const CLumivexDoc& doc, int x, int y) { return doc.m_pImage->GetPixelGrayRaw(x, y, 0); }

class Panels : public IPanelHost {
public:
    int GetVisiblePanel() const override { return shown; }
    int shown = 0;
};

// A panel window that enters panel display when it shows, as the real one
// does.
class PanelWindow : public IPanelHost {
public:
    int GetVisiblePanel() const override { return shown; }
    bool IsAvailable() const override { return true; }
    bool Exists() const override { return made; }
    bool Create(const std::shared_ptr<CVmManager>&, msg::WindowHandle, const std::string&) override {
        made = true;
        return true;
    }
    void OnPanelChange(int mode, const RawDevPanelParam&) override { next = mode; }
    void OnPanelChange(int mode, const ProcPanelParam& p) override {
        next = mode;
        image = p.image;
    }
    void Show() override {
        shown = next;
        if (commands) commands->OnPanelMode(1);
    }
    void Hide() override { shown = 0; }
    PanelCommands* commands = nullptr;
    bool made = false;
    int shown = 0, next = 0;
    std::shared_ptr<CZylImage> image;
};

class Bar : public IWorkFlowBar {
public:
    bool IsInitialized() const override { return true; }
    bool IsRecWorkFlow() const override { return recording; }
    bool IsPreviewChecked() const override { return preview; }
    int GetStepCount() const override { return steps; }
    int GetCurSel() const override { return 0; }
    void OnBtnClear() override { calls.push_back("clear"); }
    void OnLstStepItemChanged(const void*) override { calls.push_back("list"); }
    void OnBtnOk() override { calls.push_back("run"); }
    void AddCmd(const std::string& text, const std::string& script) override { recorded = {text, script}; }
    std::vector<std::string> recorded;
    bool recording = false, preview = false;
    int steps = 0;
    std::vector<std::string> calls;
};

}  // namespace

class QtProcessing : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CFrameProgress> progress_;
    std::unique_ptr<CDocumentHost> host_;
    std::shared_ptr<CVmManager> manager_ = CVmManager::Create();
    QPointer<CQorImageDialog> made_;

    // A 4 x 4 document of values 0 .. 15 in its child frame.
    std::shared_ptr<CLumivexDoc> Document() {
        std::shared_ptr<CZylImage> image;
        auto doc = host_->Documents().MakeNewDocument(manager_, DataTypeReal32, 4, 4, 1, "p.fts", image);
        if (!doc) return nullptr;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) doc->m_pImage->SetPixelGrayRaw(x, y, float(y * 4 + x), 0);
        (void)doc->m_pImage->SetLevel(0, 0.0, 16.0);
        doc->SetModifiedFlag(false);
        return doc;
    }

    template <class Dialog>
    void Register(const char* dialogClass) {
        RegisterQorDialog(dialogClass, [this](const ProcessingDialogContext&) {
            auto d = std::make_unique<Dialog>();
            made_ = d.get();
            return d;
        });
    }

    void Probe(const std::shared_ptr<CLumivexDoc>& doc, Seen& seen) {
        QMdiSubWindow* sub = frame_->MdiArea()->subWindowList().value(0);
        seen.frameEnabled = frame_->isEnabled() && frame_->MdiArea()->isEnabled();
        seen.dialogModal = made_->isModal() || made_->windowModality() != Qt::NonModal;
        seen.modalWidget = QApplication::activeModalWidget();
        seen.previewOpen = host_->IsPreviewDialogOpen();
        seen.closeRefused = sub && !sub->close();
        seen.documentKept = host_->Documents().GetDocumentCount() == 1 && doc->BusyCount() > 0;
    }

private slots:
    void init() {
        for (const char* k : {"General", "ControlBar", "DlgBar", "Dialog", "Exchange", "Color"})
            (void)CRegistry::RemoveRegKey(k);
        finalRuns = 0;
        frame_ = std::make_unique<CMainFrame>();
        QVERIFY(frame_->Create());
        frame_->show();
        progress_ = std::make_unique<CFrameProgress>(frame_.get());
        host_ = std::make_unique<CDocumentHost>(*frame_, progress_->handle(), manager_);
        // The dialogs tell the main window of their start and end.
        img::SetThreadMainWindow(host_->MainWindow());
        ProcessingDialogs::Clear();
    }
    void cleanup() {
        ProcessingDialogs::Clear();
        img::SetThreadMainWindow({});
        host_.reset();
        progress_.reset();
        frame_.reset();
    }

    void modelessRunKeepsTheMainWindowUsableAndOkApplies() {
        Register<PlusOneDialog<CQorPreviewDialog>>("CDlgReduceTone");
        const auto doc = Document();
        QVERIFY(doc);
        Seen seen;
        Drive(made_, true, seen, [&](Seen& s) { Probe(doc, s); });
        ProcessingHost processing;
        QCOMPARE(RunProcessingCommand(*doc, kModelessRow, nullptr, nullptr, processing), 1);
        QVERIFY(seen.shown);
        // A local loop: nothing modal, the main window enabled, the
        // document's frame refuses to close while the dialog runs.
        QVERIFY(seen.frameEnabled);
        QVERIFY(!seen.dialogModal);
        QCOMPARE(seen.modalWidget, static_cast<QWidget*>(nullptr));
        QVERIFY(seen.previewOpen);
        QVERIFY(seen.closeRefused);
        QVERIFY(seen.documentKept);
        QVERIFY(!host_->IsPreviewDialogOpen());
        QVERIFY(!made_);  // the dialog lived until the handler returned
        // OK applied once at full size and marked the document.
        QCOMPARE(finalRuns, 1);
        QCOMPARE(Pixel(*doc, 0, 0), 1.f);
        QCOMPARE(Pixel(*doc, 3, 3), 16.f);
        QVERIFY(doc->IsModified());
        // Undo gives the image before the command back, and redoes.
        QVERIFY(doc->OnUpdateEditUndo().enabled);
        doc->OnEditUndo();
        QCOMPARE(Pixel(*doc, 0, 0), 0.f);
        QCOMPARE(Pixel(*doc, 3, 3), 15.f);
        doc->OnEditUndo();
        QCOMPARE(Pixel(*doc, 3, 3), 16.f);
    }

    void aRecordedStepGoesToTheWorkFlowBar() {
        Register<PlusOneDialog<CQorPreviewDialog>>("CDlgReduceTone");
        Bar bar;
        bar.recording = true;
        host_->SetWorkFlowBar(&bar);
        const auto doc = Document();
        QVERIFY(doc);
        Seen seen;
        Drive(made_, true, seen, [&](Seen& s) { Probe(doc, s); });
        QCOMPARE(RunProcessingCommand(*doc, kModelessRow, nullptr, nullptr, host_->Processing()), 1);
        QVERIFY(seen.shown);
        QCOMPARE(Pixel(*doc, 3, 3), 16.f);
        // Recorded, not marked modified.
        QVERIFY(!doc->IsModified());
        QCOMPARE(bar.recorded, (std::vector<std::string>{"plus one", "PlusOne()"}));
        host_->SetWorkFlowBar(nullptr);
    }

    void cancelAfterAPreviewRestoresTheImage() {
        Register<PlusOneDialog<CQorPreviewDialog>>("CDlgReduceTone");
        // The row's undo kind comes from the setting; after a copy (1) only
        // the preview's image-changed flag brings the image back.
        for (const int kind : {0, 1, 2}) {
            QVERIFY(CRegistry::Write("General", "UndoDefault", kind, CRegistry::TYPE_INT) == 1);
            const auto doc = Document();
            QVERIFY(doc);
            Seen seen;
            bool previewed = false;
            // Cancel only once the preview has written into the image.
            Drive(
                made_, false, seen, [&](Seen& s) { Probe(doc, s); },
                [&] {
                    auto* preview = qobject_cast<CQorPreviewDialog*>(made_.data());
                    previewed = preview && preview->Preview().IsImageModified() && !preview->Preview().IsRunning();
                    return previewed;
                });
            ProcessingHost processing;
            QCOMPARE(RunProcessingCommand(*doc, kModelessRow, nullptr, nullptr, processing), 0);
            const std::string row = "undo kind " + std::to_string(kind);
            QVERIFY2(seen.shown && previewed, row.c_str());
            QVERIFY2(Pixel(*doc, 0, 0) == 0.f && Pixel(*doc, 3, 3) == 15.f, row.c_str());
            QVERIFY2(!doc->IsModified(), row.c_str());
            // The preview's result was dropped; nothing is left to redo.
            QVERIFY2(!doc->OnUpdateEditUndo().enabled, row.c_str());
            doc->OnCloseDocument();
        }
    }

    void theLevelDialogTakesTheViewsPickAsItsMinimum() {
        Register<CDlgLevel>("CDlgLevel");
        const auto doc = Document();
        QVERIFY(doc);
        auto* view = frame_->findChild<ImageView*>();
        QVERIFY(view);
        int kind = -1;
        bool window = false;
        double picked = -1;
        Seen seen;
        Drive(made_, true, seen, [&](Seen&) {
            const DocTools* tools = doc->Services().tools;
            kind = tools->SpuitMenuType();
            window = bool(tools->SpuitTarget());
            // The view's menu on the pixel (2, 1) of value 6: its pick is
            // posted to the dialog.
            doc->m_nSpuitKind = 1;
            doc->m_ptSpuit = CPoint{2, 1};
            view->OnModeCommand(kLevelMinItem);
            auto* level = static_cast<CDlgLevel*>(made_.data());
            for (int i = 0; i < 200 && level->Model().LevelMin() != 6.0; ++i) {
                (void)msg::dispatch_messages();
                QTest::qWait(5);
            }
            picked = level->Model().LevelMin();
        });
        QCOMPARE(RunProcessingCommand(*doc, kLevelRow, nullptr, nullptr, host_->Processing()), 1);
        QVERIFY(seen.shown);
        // The views showed the level menu and their pick reached the
        // dialog, whose OK set it.
        QCOMPARE(kind, 1);
        QVERIFY(window);
        QCOMPARE(picked, 6.0);
        QCOMPARE(doc->m_pImage->GetLevelMin(0), 6.0);
        // The target ends with the command.
        QCOMPARE(doc->Services().tools->SpuitMenuType(), 0);
        QVERIFY(!doc->Services().tools->SpuitTarget());
    }

    void theAdaptorGivesAPickWindowOnlyToADialogWithAMenu() {
        CQorDialogAdaptor curve(std::make_unique<CDlgToneCurve>());
        QCOMPARE(curve.SpuitMenuType(), 3);
        QVERIFY(msg::is_target(curve.SpuitWindow()));
        CQorDialogAdaptor plain(std::make_unique<PlusOneDialog<CQorPreviewDialog>>());
        QCOMPARE(plain.SpuitMenuType(), 0);
        QVERIFY(!plain.SpuitWindow());
    }

    // The views' eyedropper menu of a running dialog is its kind, for every
    // kind and for every dialog of the library: a dialog that takes picks
    // never leaves the views on the general menu, whose level entries would
    // change the display behind it.
    void everyModelessDialogShowsTheMenuOfItsKind() {
        for (int type = CQorModelessDialog::TYPE_NONE; type <= CQorModelessDialog::TYPE_SELF_FLAT; ++type) {
            CQorModelessDialog bare(static_cast<CQorModelessDialog::Type>(type));
            QCOMPARE(bare.SpuitMenuType(), type);
        }
        const std::map<std::string, int> kinds = {
            {"CDlgLevel", 1},     {"CDlgDigitalDvlp", 1},       {"CDlgFalseColor", 1},    {"CDlgBkgSmooth", 2},
            {"CDlgToneCurve", 3}, {"CDlgPinpointToneCurve", 4}, {"CDlgHueAdjustment", 5}, {"CDlgSelfFlat", 6},
        };
        std::map<std::string, int> found;
        for (const dlg::DialogRow& row : dlg::Dialogs()) {
            std::unique_ptr<CQorImageDialog> dialog = row.make();
            const auto* modeless = dynamic_cast<const CQorModelessDialog*>(dialog.get());
            if (!modeless) continue;
            QVERIFY2(dialog->SpuitMenuType() == int(modeless->GetType()), row.dialogClass);
            found[row.dialogClass] = dialog->SpuitMenuType();
            // The adaptor hands such a dialog the views' picks.
            CQorDialogAdaptor adaptor(std::move(dialog));
            QVERIFY2(adaptor.SpuitMenuType() == found[row.dialogClass], row.dialogClass);
            QVERIFY2(bool(adaptor.SpuitWindow()) == (found[row.dialogClass] != 0), row.dialogClass);
        }
        QCOMPARE(found, kinds);
        // Every command that gives its dialog the views' picks names one of
        // them.
        for (const ProcCommand& row : ProcessingCommands())
            if (row.eyedropper) QVERIFY2(kinds.count(row.dialogClass) == 1, row.dialogClass);
    }

    void modalRowRunsItsOwnExec() {
        Register<PlusOneDialog<CQorImageDialog>>("CDlgFourier");
        const auto doc = Document();
        QVERIFY(doc);
        Seen seen;
        QWidget* dialog = nullptr;
        Drive(made_, true, seen, [&](Seen& s) {
            Probe(doc, s);
            dialog = made_.data();
        });
        ProcessingHost processing;
        QCOMPARE(RunProcessingCommand(*doc, kModalRow, nullptr, nullptr, processing), 1);
        QVERIFY(seen.shown);
        QVERIFY(seen.dialogModal);
        QCOMPARE(seen.modalWidget, dialog);
        QVERIFY(!seen.previewOpen);
        QCOMPARE(Pixel(*doc, 2, 1), 7.f);
        QVERIFY(doc->IsModified());
        doc->OnEditUndo();
        QCOMPARE(Pixel(*doc, 2, 1), 6.f);
    }

    void aDialogThatCannotBeMadeChangesNothing() {
        RegisterQorDialog("CDlgReduceTone", [](const ProcessingDialogContext&) { return nullptr; });
        const auto doc = Document();
        QVERIFY(doc);
        ProcessingHost processing;
        QCOMPARE(RunProcessingCommand(*doc, kModelessRow, nullptr, nullptr, processing), 0);
        QCOMPARE(Pixel(*doc, 3, 3), 15.f);
        QVERIFY(!doc->IsModified());
        QVERIFY(!doc->OnUpdateEditUndo().enabled);
    }

    void theRunnerAppliesOrLeavesTheImage() {
        std::vector<std::string> told;
        SetMessageHandler([&](const std::string& text, unsigned) {
            told.push_back(text);
            return 1;
        });
        for (const bool fail : {false, true}) {
            RegisterQorNoDialog(
                "CQorProc", [fail](const ProcessingDialogContext&) { return std::make_unique<PlusOneRunner>(fail); });
            const auto doc = Document();
            QVERIFY(doc);
            told.clear();
            ProcessingHost processing;
            QCOMPARE(RunProcessingCommand(*doc, kRunnerRow, nullptr, nullptr, processing), fail ? 0 : 1);
            QCOMPARE(Pixel(*doc, 3, 3), fail ? 15.f : 16.f);
            QCOMPARE(doc->IsModified(), !fail);
            // A failure is told, never passed on as a result.
            QCOMPARE(told.size(), std::size_t(fail ? 1 : 0));
            QCOMPARE(doc->OnUpdateEditUndo().enabled, !fail);
            if (!fail) {
                doc->OnEditUndo();
                QCOMPARE(Pixel(*doc, 3, 3), 15.f);
            }
            doc->OnCloseDocument();
        }
        SetMessageHandler({});
    }

    void panelDisplayHidesTheBarsThatShowedAndBringsThemBack() {
        const auto doc = Document();
        QVERIFY(doc);
        // The program's stand-in panel window keeps both commands off.
        QVERIFY(!host_->Panels().OnUpdatePanelCommand(kPanelRawDevCommand).enabled);
        QVERIFY(!OnUpdateDocumentCommand(doc.get(), kPanelProcCommand, host_->Commands()).enabled);

        PanelWindow panels;
        panels.commands = &host_->Panels();
        host_->SetPanelHost(&panels);
        frame_->ToolBar(1)->hide();
        const auto visibleBars = [this] {
            std::vector<QWidget*> shown;
            for (QWidget* w : frame_->findChildren<QWidget*>())
                if ((qobject_cast<QToolBar*>(w) || qobject_cast<QDockWidget*>(w) || qobject_cast<QStatusBar*>(w)) &&
                    w->parentWidget() == frame_.get() && !w->isHidden())
                    shown.push_back(w);
            return shown;
        };
        const std::vector<QWidget*> before = visibleBars();
        QVERIFY(before.size() > 2);
        frame_->setAcceptDrops(true);  // as the program's start does

        QVERIFY(OnUpdateDocumentCommand(doc.get(), kPanelProcCommand, host_->Commands()).enabled);
        QCOMPARE(ExecuteDocumentCommand(*doc, kPanelProcCommand, host_->Commands()), 1);
        QCOMPARE(panels.shown, 2);
        QCOMPARE(panels.image, doc->m_pImage);
        QVERIFY(visibleBars().empty());
        QVERIFY(!frame_->acceptDrops());
        // The composite panel replaces it; leaving brings back exactly the
        // bars that showed, the hidden one still hidden.
        host_->Panels().OnPanelRawdev();
        QCOMPARE(panels.shown, 1);
        QVERIFY(visibleBars().empty());
        host_->Panels().OnPanelRawdev();
        QCOMPARE(panels.shown, 0);
        QCOMPARE(visibleBars(), before);
        QVERIFY(frame_->ToolBar(1)->isHidden());
        QVERIFY(frame_->acceptDrops());
        host_->SetPanelHost(nullptr);
    }

    void togglesAndColourCommandsFollowThePanelAndTheWorkFlow() {
        Panels panels;
        Bar bar;
        host_->SetPanelHost(&panels);
        host_->SetWorkFlowBar(&bar);
        const int toggles[] = {22811, 22809, 22820, 22824, 22837, 22896, 22988, 22838, 23033};
        // A hidden bar's toggle shows it and carries the check mark; again
        // hides it.
        for (int id : toggles) {
            QAction* a = frame_->CommandAction(id);
            QVERIFY2(a, std::to_string(id).c_str());
            host_->UpdateMainWindowCommands();
            QVERIFY2(a->isEnabled() && !a->isChecked(), std::to_string(id).c_str());
            a->trigger();
            host_->UpdateMainWindowCommands();
            QVERIFY2(a->isChecked(), std::to_string(id).c_str());
            a->trigger();
            host_->UpdateMainWindowCommands();
            QVERIFY2(!a->isChecked(), std::to_string(id).c_str());
        }
        QVERIFY(!host_->IsPanelShown());
        // A panel disables every toggle; the colour commands stay.
        panels.shown = 1;
        QVERIFY(host_->IsPanelShown());
        host_->UpdateMainWindowCommands();
        for (int id : toggles) QVERIFY2(!frame_->CommandAction(id)->isEnabled(), std::to_string(id).c_str());
        for (int id : {22826, 22825}) QVERIFY(frame_->CommandAction(id)->isEnabled());
        // A preview dialog disables only the workflow bar's toggle.
        panels.shown = 0;
        // The running dialog as message 1170 announces it: its base.
        lumivex::ImageDialogCore dialog;
        (void)msg::send_message(host_->MainWindow(), WM_PREVIEW_DIALOG_BEGIN, reinterpret_cast<msg::WPARAM>(&dialog),
                                0);
        host_->UpdateMainWindowCommands();
        QVERIFY(!frame_->CommandAction(23033)->isEnabled());
        QVERIFY(frame_->CommandAction(22809)->isEnabled());
        (void)msg::send_message(host_->MainWindow(), WM_PREVIEW_DIALOG_END, 0, 0);
        // Recording or previewing disables the colour commands, and the
        // documents see the same workflow state.
        bar.recording = true;
        host_->UpdateMainWindowCommands();
        for (int id : {22826, 22825}) QVERIFY(!frame_->CommandAction(id)->isEnabled());
        QVERIFY(host_->IsWorkFlowActive());
        bar.recording = false;
        bar.preview = true;
        host_->UpdateMainWindowCommands();
        for (int id : {22826, 22825}) QVERIFY(!frame_->CommandAction(id)->isEnabled());
        bar.preview = false;
        host_->UpdateMainWindowCommands();
        for (int id : {22826, 22825}) QVERIFY(frame_->CommandAction(id)->isEnabled());

        // The bar's buttons come back to it; the batch button runs the
        // batch workflow command of the menu.
        int batches = 0;
        frame_->SetCommandHandler(23034, [&] { ++batches; });
        QVERIFY(!host_->OnUpdateWorkFlowBarCommand(6227));
        QVERIFY(!host_->OnWorkFlowBarCommand(6227));
        bar.steps = 2;
        QVERIFY(host_->OnWorkFlowBarCommand(6227));
        // The bar's button as the bar sends it: a command to the main window.
        QCOMPARE(msg::send_message(host_->MainWindow(), 0x0111, 6230, 0), msg::LRESULT{0});
        host_->OnWorkFlowStepListChanged(nullptr);
        QCOMPARE(bar.calls, (std::vector<std::string>{"clear", "list"}));
        QCOMPARE(batches, 1);
        // Running the workflow works on the active image: without an image
        // window the button reaches nothing.
        bar.calls.clear();
        QVERIFY(!host_->OnUpdateWorkFlowBarCommand(6229));
        (void)msg::send_message(host_->MainWindow(), 0x0111, 6229, 0);
        QVERIFY(bar.calls.empty());
        const auto doc = Document();
        QVERIFY(doc);
        QVERIFY(host_->OnUpdateWorkFlowBarCommand(6229));
        (void)msg::send_message(host_->MainWindow(), 0x0111, 6229, 0);
        QCOMPARE(bar.calls, std::vector<std::string>{"run"});
        // Taken back, the host answers as a program without them.
        host_->SetWorkFlowBar(nullptr);
        host_->SetPanelHost(nullptr);
        QVERIFY(!host_->OnWorkFlowBarCommand(6227));
        QVERIFY(!host_->IsWorkFlowActive());
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtProcessing>(argc, argv, "processing-run"); }

#include "test_qt_processing.moc"
