/*
 * Connects the workflow bar, its processor and the rest of the program. The constructor registers
 * makers for the dialogs that workflow steps use, prepares the workflow folder, puts the bar
 * widget into the frame's dock and finally makes itself known to the document host. After that the
 * host and the commands call the methods here, which pass the request to the bar's model; those
 * going through Do also refresh the widget. flow_ is owned here and is used by the widget and by
 * registered makers, so the destructor has to take these down before the processor goes.
 */
#include "WorkFlowBar.h"

#include "DocumentHost.h"
#include "lumivex/BatchCommands.h"
#include "lumivex/DialogRegistry.h"
#include "lumivex/ProcessingCommands.h"
#include "lumivex/qt/QorDialogAdaptor.h"
#include "lumivex/qt/MainFrame.h"
#include "qord01/QorSelection.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgDeconv.h"
#include "qord01/qt/DlgPixelMapping.h"
#include "qord02/qt/Dialogs.h"
#include "qord02/qt/DlgDarkFlat.h"
#include "qordbt/qt/DlgBatchWorkFlow.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorflw/qt/BarWorkFlow.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>

namespace lumivex {

namespace {

// The model takes names as UTF-8, while the program's interface uses UTF-16.
std::string Narrow(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// The selection and mask steps of a recording, as the views and the mask
// commands ask for them: the dialog library's dialog-less selection command,
// whose script line is the step the bar records.
class SelectionStep final : public ISelectionStep {
public:
    void SetSelectionParam(const Rect& rect, int kind, int shape, int reverse, double radius) override {
        step_.SetSelectionParam(rect, kind, shape, reverse, radius);
    }
    int DoSelect(int select) override { return step_.DoSelect(select); }
    void SetMaskParam(const std::string& name, int use, int reverse) override {
        step_.SetMaskParam(name, use, reverse);
    }
    int DoMask(int mode) override { return step_.DoMask(mode); }
    void NoteMaskSet() override { step_.NoteMaskSet(); }
    std::string GetCmdText() const override { return step_.GetCmdText(); }
    std::string GetParamText() const override { return step_.GetScript(); }

private:
    CQorSelection step_;
};

// The batch workflow dialog as the main window's batch command opens it:
// on this processor, letting the run's events through while it goes.
class BatchWorkFlowDialog final : public CQorDialogAdaptor, public IBatchWorkFlowDialog {
public:
    // The flow is only borrowed: it belongs to the ProgramWorkFlowBar and must outlive the dialog.
    BatchWorkFlowDialog(const std::shared_ptr<CVmManager>& manager, CPrcWorkFlow* flow)
        : CQorDialogAdaptor(std::make_unique<bt::CDlgBatchWorkFlow>(manager)) {
        Face().SetWorkFlow(flow);
    }
    // The parent window and the bar are not used: this dialog gets its processor through the
    // constructor.
    void SetParentWindow(msg::WindowHandle) override {}
    void SetWorkFlowBar(IWorkFlowBar*) override {}
    // The caller's flag is handed on by pointer, so it must stay valid while the dialog may use
    // it. The window is not needed.
    void SetProgressPump(bool* pumping, msg::WindowHandle) override { Face().SetPumpFlag(pumping); }

private:
    // The static cast holds because the constructor puts exactly this dialog type into the
    // adaptor.
    bt::CDlgBatchWorkFlow& Face() const { return *static_cast<bt::CDlgBatchWorkFlow*>(Dialog()); }
};

}  // namespace

// The order matters: makers and processor settings come first, then the widget with its handlers,
// then Init, and the host learns of the bar last, when every method can be called.
ProgramWorkFlowBar::ProgramWorkFlowBar(CMainFrame& frame, CDocumentHost& docs,
                                       const std::shared_ptr<CVmManager>& manager)
    : frame_(frame), docs_(docs), flow_(std::make_unique<CPrcWorkFlow>(manager)) {
    // The processing dialogs, by class name, for the steps that use one.
    for (const dlg::DialogRow& row : dlg::Dialogs())
        wf::RegisterWorkflowDialog(row.dialogClass, [make = row.make](const wf::DialogContext&) {
            return std::unique_ptr<ImageDialogCore>(make().release());
        });
    // The calibration dialog gets the memory manager and, as its row says,
    // the application-data folder.
    for (const dlg::CalibrationDialogRow& row : dlg::CalibrationDialogs())
        wf::RegisterWorkflowDialog(row.dialogClass, [make = row.make](const wf::DialogContext& context) {
            std::unique_ptr<CQorImageDialog> dialog = make(context.vm);
            // Only dialogs derived from the dark/flat base take the folder; for any other row the
            // cast gives null and the dialog is returned as made.
            if (auto* darkFlat = dynamic_cast<CDlgDarkFlatBase*>(dialog.get()))
                darkFlat->SetAppDataPath(context.appDataPath);
            return std::unique_ptr<ImageDialogCore>(dialog.release());
        });
    // The pixel-mapping dialog on the library the processor keeps with it.
    wf::RegisterWorkflowDialog("CDlgPixelMapping", [](const wf::DialogContext& context) {
        return std::unique_ptr<ImageDialogCore>(
            std::make_unique<CDlgPixelMapping>(context.vm, context.library).release());
    });
    // The image restoration dialog on the memory manager, showing its sample
    // through the monitor gamma.
    wf::RegisterWorkflowDialog("CDlgDeconv", [this](const wf::DialogContext& context) {
        auto dialog = std::make_unique<CDlgDeconv>(context.vm);
        // The dialog only reads the table.
        dialog->SetGammaPtr(const_cast<CGamma*>(docs_.GetMonitorGamma()));
        return std::unique_ptr<ImageDialogCore>(dialog.release());
    });
    ProcessingDialogs::Register("CDlgBatchWorkFlow", [flow = flow_.get()](const ProcessingDialogContext& context) {
        return std::make_unique<BatchWorkFlowDialog>(context.manager, flow);
    });
    DialogRegistry::Register<ISelectionStep>(ISelectionStep::kClassName,
                                             [] { return std::make_unique<SelectionStep>(); });
    // Steps that need a dialog run it through this function. A core that is not a Qt dialog cannot
    // be shown, so it counts as cancelled.
    flow_->SetModalRunner([](ImageDialogCore& dialog) {
        auto* qt = dynamic_cast<CQorImageDialog*>(&dialog);
        return qt ? qt->exec() : ImageDialogCore::kIdCancel;
    });
    std::string data = frame_.UserDataFolder().string();
    // "/home/u" becomes "/home/u/", and the workflow folder "/home/u/WorkFlow/". An empty path
    // gets no slash, as that would turn it into the root folder.
    if (!data.empty() && data.back() != '/') data += '/';
    flow_->SetAppDataPath(data);
    const std::string folder = data + "WorkFlow/";
    // With an error code the call does not throw, so a folder that cannot be created does not stop
    // the program from starting. An existing folder is no error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    QDockWidget* dock = frame_.WorkFlowBar();
    bar_ = new CBarWorkFlow(*flow_, dock);
    // The bar's batch button goes through the frame's own command, so it does nothing while that
    // command is disabled.
    bar_->SetBatchRunHandler([this] {
        if (QAction* a = frame_.CommandAction(static_cast<int>(kBatchWorkFlowCommand)); a && a->isEnabled())
            a->trigger();
    });
    // Disables or enables every image window but the active one, which stays usable throughout.
    bar_->SetLockHandler([this](bool lock) {
        QMdiArea* area = frame_.MdiArea();
        if (!area) return;
        QMdiSubWindow* active = area->activeSubWindow();
        for (QMdiSubWindow* w : area->subWindowList())
            if (w != active) w->setEnabled(!lock);
    });
    // The undo of a run and the commands a run held back are offered as
    // soon as it ends, whichever window has the keyboard.
    bar_->SetStateHandler([this] { frame_.RequestIdle(); });
    bar_->SetTitleHandler([dock](const QString& title) {
        if (dock) dock->setWindowTitle(title);
    });
    if (dock) {
        // setWidget does not delete the widget it replaces, so the old one is fetched first and
        // deleted once the bar is in its place. Deleting null is harmless when the dock was empty.
        QWidget* old = dock->widget();
        dock->setWidget(bar_);
        delete old;
    }
    // Init comes after the handlers are set, so whatever it reports can already reach the frame
    // and the dock.
    bar_->Init(folder);
    // The bar is the context of the connection, so Qt drops it when the destructor deletes the
    // bar, and no activation reaches this object afterwards.
    if (QMdiArea* area = frame_.MdiArea())
        QObject::connect(area, &QMdiArea::subWindowActivated, bar_, [this] { OnActiveDocChanged(); });
    docs_.SetWorkFlowBar(this);
}

// Takes down in reverse what the constructor set up: first the makers, then the host's pointer,
// then the widget. flow_ is destroyed last, as a member, after this body has ended.
ProgramWorkFlowBar::~ProgramWorkFlowBar() {
    // These makers refer to the processor and the host.
    ProcessingDialogs::Register("CDlgBatchWorkFlow", {});
    wf::RegisterWorkflowDialog("CDlgDeconv", {});
    docs_.SetWorkFlowBar(nullptr);
    // The widget refers to the processor: it goes first.
    delete bar_;
    bar_ = nullptr;
}

// Runs f on the model and then refreshes the widget, so that the two agree after a command. The
// queries and the selection and mask setters go to the model directly and cause no refresh.
template <class F>
void ProgramWorkFlowBar::Do(F&& f) {
    f(bar_->Model());
    bar_->Refresh();
}

void ProgramWorkFlowBar::OnActiveDocChanged() {
    // The shared pointer keeps the document alive during the call. Without an active document the
    // model is given null.
    const std::shared_ptr<CLumivexDoc> doc = docs_.ActiveDocument();
    Do([&](wf::WorkflowBarModel& m) { m.OnActiveDocChanged(doc.get()); });
}

bool ProgramWorkFlowBar::IsInitialized() const { return flow_->IsInitialized() != 0; }
bool ProgramWorkFlowBar::IsRecWorkFlow() const { return flow_->IsRecWorkFlow() != 0; }
bool ProgramWorkFlowBar::IsPreviewChecked() const { return bar_->Model().IsInPreview(); }
bool ProgramWorkFlowBar::IsProcessing() const { return flow_->IsProcessing() != 0; }
Rect ProgramWorkFlowBar::GetSelectionRect() const { return bar_->Model().GetSelectionRect(); }
bool ProgramWorkFlowBar::GetSelectionReverse() const { return bar_->Model().GetSelectionReverse() != 0; }
// A fixed answer; the model is not asked.
bool ProgramWorkFlowBar::GetSelectionInnerMask() const { return false; }
void ProgramWorkFlowBar::SetSelectionParam(int reverse, double feather) {
    bar_->Model().SetSelectionParam(reverse, feather);
}
void ProgramWorkFlowBar::SetSelection(const Rect* rect, std::int32_t value) { bar_->Model().SetSelection(rect, value); }
void ProgramWorkFlowBar::ClearSelection() { bar_->Model().ClearSelection(); }
void ProgramWorkFlowBar::SetMask(const std::u16string& name, unsigned first, unsigned second) {
    bar_->Model().SetMask(Narrow(name), static_cast<int>(first), static_cast<int>(second));
}
void ProgramWorkFlowBar::ClearMask() { bar_->Model().ClearMask(); }
void ProgramWorkFlowBar::GetMask(std::u16string& name, unsigned& first, unsigned& second) const {
    // The model fills a UTF-8 string and signed numbers, so they are received in locals and
    // converted for the caller.
    std::string n;
    int a = 0, b = 0;
    bar_->Model().GetMask(n, a, b);
    name = QString::fromStdString(n).toStdU16String();
    first = static_cast<unsigned>(a);
    second = static_cast<unsigned>(b);
}
int ProgramWorkFlowBar::GetCurSel() const { return bar_->Model().GetCurSel(); }
int ProgramWorkFlowBar::GetStepCount() const { return bar_->Model().GetStepCount(); }
bool ProgramWorkFlowBar::IsWorkFlowEmpty() const { return bar_->Model().IsWorkFlowEmpty(); }
const CLumivexDocInterface* ProgramWorkFlowBar::GetActiveDoc() const { return flow_->GetActiveDoc(); }
bool ProgramWorkFlowBar::ConfirmUnsaved() {
    bool go = true;
    // The answer is carried out through go, because Do returns nothing.
    Do([&](wf::WorkflowBarModel& m) { go = m.ConfirmUnsaved() != 0; });
    return go;
}
void ProgramWorkFlowBar::OnBtnOpen() {
    Do([](wf::WorkflowBarModel& m) { m.OnBtnOpen(); });
}
void ProgramWorkFlowBar::OnBtnSave() {
    Do([](wf::WorkflowBarModel& m) { (void)m.DoBtnSave(); });
}
void ProgramWorkFlowBar::OnBtnUp() {
    Do([](wf::WorkflowBarModel& m) { m.OnBtnUp(); });
}
void ProgramWorkFlowBar::OnBtnDown() {
    Do([](wf::WorkflowBarModel& m) { m.OnBtnDown(); });
}
void ProgramWorkFlowBar::OnBtnDelete() {
    Do([](wf::WorkflowBarModel& m) { m.OnBtnDelete(); });
}
void ProgramWorkFlowBar::OnBtnClear() {
    Do([](wf::WorkflowBarModel& m) { m.OnBtnClear(); });
}
bool ProgramWorkFlowBar::IsDlgUsedInSelectedItem() const { return bar_->Model().IsDlgUsedInSelectedItem(); }
void ProgramWorkFlowBar::OnBtnEdit() {
    Do([](wf::WorkflowBarModel& m) { m.OnBtnEdit(); });
}
// The model first learns which document is active, so that the recording refers to the present
// window. The recording state is asked before the model is called, since that call can change it;
// a press during a recording leaves the recorder's selection and mask alone.
void ProgramWorkFlowBar::OnBtnRec() {
    OnActiveDocChanged();
    // A new recording knows of no selection or mask recorded before it.
    if (!IsRecWorkFlow()) dlg::WorkflowRecorderState::process().reset();
    Do([](wf::WorkflowBarModel& m) { m.OnBtnRec(); });
}
void ProgramWorkFlowBar::OnBtnRec(int on) {
    // Resets only at a real start: switching off, or switching on while already recording, keeps
    // the recorder's state.
    if (on && !IsRecWorkFlow()) dlg::WorkflowRecorderState::process().reset();
    Do([on](wf::WorkflowBarModel& m) { m.OnBtnRec(on); });
}
void ProgramWorkFlowBar::OnBtnOk() {
    // The active document is handed over again before the run, so that it does not work with one
    // from an earlier activation.
    OnActiveDocChanged();
    Do([](wf::WorkflowBarModel& m) { m.OnBtnOk(); });
}
void ProgramWorkFlowBar::OnChkPreview() {
    // Without an argument this is a toggle: in preview it passes 0, otherwise 1.
    Do([](wf::WorkflowBarModel& m) { m.OnChkPreview(m.IsInPreview() ? 0 : 1); });
}
void ProgramWorkFlowBar::OnChkPreview(int on) {
    Do([on](wf::WorkflowBarModel& m) { m.OnChkPreview(on); });
}
void ProgramWorkFlowBar::OnRdPreviewAll() {
    Do([](wf::WorkflowBarModel& m) { m.OnRdPreviewAll(); });
}
void ProgramWorkFlowBar::OnRdPreviewSel() {
    Do([](wf::WorkflowBarModel& m) { m.OnRdPreviewSel(); });
}
// Goes through Do, so the bar is refreshed after each recorded step.
void ProgramWorkFlowBar::AddCmd(const std::string& text, const std::string& script) {
    Do([&](wf::WorkflowBarModel& m) { m.AddCmd(text, script, nullptr, 1); });
}
void ProgramWorkFlowBar::AddSelection(const std::string& text, const std::string& params) {
    Do([&](wf::WorkflowBarModel& m) { m.AddSelection(text, params); });
}
void ProgramWorkFlowBar::TurnOffRecPreview() {
    Do([](wf::WorkflowBarModel& m) { m.TurnOffRecPreview(); });
}

}  // namespace lumivex
