// The batch menu's handlers of the document and of the main window.
#include "lumivex/BatchCommands.h"

#include "DocText.h"

#include "lumivex/DocumentList.h"
#include "lumivex/MainWindowMessages.h"
#include "lumivex/ToolCommands.h"

#include "qorthm/PrcLibrary.h"

namespace lumivex {

IBatchSampleDialog::~IBatchSampleDialog() = default;
IBatchStackDialog::~IBatchStackDialog() = default;
IBatchWorkFlowDialog::~IBatchWorkFlowDialog() = default;
IBatchInterpreterDialog::~IBatchInterpreterDialog() = default;

namespace {

// The DoModal answer that counts as accepted; the sample batches treat any other value as a
// cancel.
constexpr int kOk = 1;

// Goes from the command id to a class name and from there to the dialog registered under it. An id
// without a class name gives null, and callers answer a null dialog by returning 0 before they
// touch a document.
std::unique_ptr<IProcessingDialog> MakeDialog(unsigned id, std::shared_ptr<CVmManager> manager) {
    const char* dialogClass = BatchDialogClass(id);
    if (!*dialogClass) return nullptr;
    return ProcessingDialogs::Make(dialogClass, ProcessingDialogContext{std::move(manager)});
}

// The sample dialogs' set-up after Set: registry, new title, gamma, an
// empty selection rectangle and the workspace colour.
void SetUpSample(IProcessingDialog& dialog, std::shared_ptr<ImageSnapshotRegistry> registry, const std::string& title,
                 const CGamma* gamma, Colour back) {
    // The registry and the title go just to dialogs that implement the sample interface; gamma,
    // rectangle and colour go to whatever dialog is passed.
    auto* sample = dynamic_cast<IBatchSampleDialog*>(&dialog);
    if (sample) sample->SetSnapshotRegistry(std::move(registry));
    if (sample) sample->SetNewDocumentTitle(title);
    dialog.SetGammaPtr(gamma);
    dialog.SetSelectionRect(CRect{});
    dialog.SetBackColor(back);
}

// Null means either that the dialog is no sample dialog or that it made no new document. The
// document handler then takes its own image as the one changed.
CLumivexDoc* ResultOf(const IProcessingDialog& dialog) {
    const auto* sample = dynamic_cast<const IBatchSampleDialog*>(&dialog);
    return sample ? sample->GetResultDocument() : nullptr;
}

void ShowResult(CLumivexDoc& made) {
    made.InvalidateLevelBase();
    made.UpdateAllViews(0);
}

// True means the command may run. A missing bar counts as no workflow at all, so then the open
// preview alone decides. With previewingDisables set, a workflow that is merely previewing blocks
// as well.
bool NoPreviewNorWorkFlow(bool previewOpen, const IWorkFlowBar* bar, bool previewingDisables) {
    if (previewOpen) return false;
    if (!bar) return true;
    return !IsWorkFlowRecording(*bar) && !IsWorkFlowRunning(*bar) &&
           !(previewingDisables && IsWorkFlowPreviewing(*bar));
}

// The dialog gets the present value and the owner's counter moves on at once: from 4, the dialog
// receives 4 and the counter becomes 5. The number is used up even if the dialog makes no
// document. A null counter leaves the dialog as it was.
void HandCounter(IBatchStackDialog& stack, int* counter) {
    if (!counter) return;
    stack.SetNewDocumentCounter(*counter);
    ++*counter;
}

// Runs the stack dialog on a working document of the same size, depth and planes as this one, with
// this document's image as the reference, and closes the working document afterwards. Returns 0
// when it could not start and 1 once the dialog has run.
int OnDocumentBatchStack(CLumivexDoc& doc, DocCommandHost& host) {
    CDocumentList* list = doc.Services().documents;
    if (!list || !doc.m_pImage || doc.m_pImage->IsEmpty()) return 0;
    auto dialog = MakeDialog(kBatchStack, doc.m_pVmManager);
    // A dynamic_cast of a null pointer gives null, so the one test below covers both a missing
    // dialog and one of another type. It comes before the working document is made, so that
    // failure leaves nothing to close.
    auto* stack = dynamic_cast<IBatchStackDialog*>(dialog.get());
    if (!stack) return 0;
    const CZylImage& source = *doc.m_pImage;
    std::shared_ptr<CZylImage> image;
    const auto work = list->MakeNewDocument(source.VmManager(), source.GetBitsPixel(), source.GetWidth(),
                                            source.GetHeight(), source.GetPlanes(), "New.fts", image);
    if (!work || !image) return 0;
    // Marked, not recognised by its title: only 1191 lets it close.
    work->SetAlignmentPreview(true);
    image->SetOrgFileName(std::string("New.fts"));
    // The working image takes over the source's level range plane by plane, before the first
    // update of its views.
    for (int q = 0; q < source.GetPlanes(); ++q) (void)image->SetLevel(q, source.GetLevelMin(q), source.GetLevelMax(q));
    work->UpdateAllViews(0);
    dialog->Set(work.get(), work->m_pImage, work->m_pUndoImage, nullptr, 0, 1);
    stack->SetReferenceImage(doc.m_pImage);
    stack->SetSnapshotRegistry(doc.m_pSnapshotRegistry);
    HandCounter(*stack, host.NewDocumentCounter());
    (void)dialog->DoModeless();  // whatever it ended with, the working window goes
    // The dialog was handed the working document by plain pointer in Set, so it has to be gone
    // before that document closes.
    dialog.reset();
    (void)msg::send_message(doc.Services().frame->MainWindow(), WM_ALLOW_PREVIEW_CLOSE, 0, 0);
    // Must follow the message above: a document marked as an alignment preview does not close
    // without that permission.
    work->OnCloseDocument();
    host.SendToFirstView(doc, WM_RESET_VIEW_TOOL);
    return 1;
}

// The pixel-mapping batch over the library read from the application-data
// folder (a library not read yet starts empty); `doc` null for the main
// window's run, which prepares no undo.
int RunPixelMappingBatch(CLumivexDoc* doc, const std::shared_ptr<CVmManager>& manager, const std::string& appData) {
    auto dialog = MakeDialog(kBatchPixelMapping, manager);
    if (!dialog) return 0;
    // Failing here leaves the document as it was, since the dialog has not yet been given the
    // image.
    if (doc && !doc->PrepareUndo(2)) {
        (void)doc->Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0);
        return 0;
    }
    CPrcPixelMappingLibrary library(manager);
    // The path has to be set before Read, which looks for the library in that folder.
    library.SetAppDataPath(appData);
    (void)library.Read();
    dialog->SetPixelMappingLibrary(&library);
    if (doc)
        dialog->Set(doc, doc->m_pImage, nullptr, nullptr, 0, 1);
    else
        dialog->Set(nullptr, nullptr, nullptr, nullptr, 0, 1);
    (void)dialog->DoModal();
    // The dialog's answer is not passed on: 1 says that it ran, even if it was cancelled.
    return 1;
}

}  // namespace

// The names are lookup keys for ProcessingDialogs, so each must match the registered name to the
// letter. An unknown id gives an empty string and not null, which lets MakeDialog test the first
// character directly.
const char* BatchDialogClass(unsigned id) noexcept {
    switch (id) {
        case kBatchNoiseCut: return "CDlgBatchNoiseCut";
        case kBatchPosition: return "CDlgBatchPosition";
        case kBatchBrighter: return "CDlgBatchBrighter";
        case kBatchMetcalf: return "CDlgBatchMetcalf";
        // The spelling is part of the key; changing it here alone would make the lookup miss the
        // dialog.
        case kBatchCustom: return "CDlgBatchCustomComposit";
        case kBatchStack: return "CDlgBatchStack";
        case kBatchCommonDarkFlat: return "CDlgBatchCommonDarkFlat";
        case kBatchIndiviDarkFlat: return "CDlgBatchIndiviDarkFlat";
        case kBatchPixelMapping: return "CDlgBatchPixelMapping";
        case kBatchBayerToRgb: return "CDlgBatchBayerToRgb";
        case kBatchInterpreter: return "CDlgBatchInterpreter";
        case kBatchWorkFlowCommand: return "CDlgBatchWorkFlow";
        default: return "";
    }
}

// Returns 0 for an id it does not run, a dialog that cannot be made or an undo that cannot be
// prepared. A cancelled or failed brighter or Metcalf batch also gives 0, while the other dialogs
// give 1 whatever they answered.
int OnDocumentBatchCommand(CLumivexDoc& doc, unsigned id, DocCommandHost& host) {
    switch (id) {
        case kBatchNoiseCut:
        case kBatchPosition: {
            auto dialog = MakeDialog(id, doc.m_pVmManager);
            if (!dialog) return 0;
            // No undo is prepared here and the undo argument is null, unlike in the brighter and
            // Metcalf case.
            dialog->Set(&doc, doc.m_pImage, nullptr, nullptr, 0, 1);
            (void)dialog->DoModal();  // the work is the dialog's, whatever it answers
            return 1;
        }
        case kBatchBrighter:
        case kBatchMetcalf: {
            auto dialog = MakeDialog(id, doc.m_pVmManager);
            if (!dialog) return 0;
            // Has to precede Set, which hands m_pUndoImage to the dialog, and the revert paths
            // below depend on it too.
            if (!doc.PrepareUndo(2)) {
                (void)doc.Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0);
                return 0;
            }
            dialog->Set(&doc, doc.m_pImage, doc.m_pUndoImage, nullptr, 0, 1);
            SetUpSample(*dialog, doc.m_pSnapshotRegistry, doc.Services().frame->GetNewDocumentTitle(),
                        host.MonitorGamma(), host.BackColour());
            // Two ways back: a cancel goes through RevertToUndo with no view update here, while an
            // accepted run that reports a process error goes through Undo and then redraws the
            // views.
            if (dialog->DoModal() != kOk) {
                doc.RevertToUndo();
                return 0;
            }
            if (dialog->IsProcessError()) {
                (void)doc.Undo(0);
                doc.UpdateAllViews(0);
                return 0;
            }
            // The result is either a new document, and then this one is not marked as modified, or
            // the image of this document, which is marked and redrawn.
            if (CLumivexDoc* made = ResultOf(*dialog)) {
                ShowResult(*made);
            } else {
                doc.SetModifiedFlag(true);
                doc.UpdateAllViews(0);
            }
            return 1;
        }
        case kBatchStack: return OnDocumentBatchStack(doc, host);
        case kBatchPixelMapping: return RunPixelMappingBatch(&doc, doc.m_pVmManager, host.AppDataPath());
        case kBatchCommonDarkFlat:
        case kBatchIndiviDarkFlat: {
            // These dialogs get no Set call, so they do not receive the document; just the common
            // variant is told the application-data folder.
            auto dialog = MakeDialog(id, doc.m_pVmManager);
            if (!dialog) return 0;
            if (id == kBatchCommonDarkFlat) dialog->SetAppDataPath(host.AppDataPath());
            dialog->SetBackColor(host.BackColour());
            (void)dialog->DoModal();
            return 1;
        }
        case kBatchBayerToRgb: {
            auto dialog = MakeDialog(id, doc.m_pVmManager);
            if (!dialog) return 0;
            // The undo is prepared although Set below passes null for the undo image.
            if (!doc.PrepareUndo(2)) {
                (void)doc.Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0);
                return 0;
            }
            dialog->Set(&doc, doc.m_pImage, nullptr, nullptr, 0, 1);
            (void)dialog->DoModal();
            return 1;
        }
        default: return 0;
    }
}

// A shown panel or an unregistered dialog disables the command before the id is looked at more
// closely.
bool OnUpdateDocumentBatchCommand(const CLumivexDoc& doc, unsigned id) {
    if (doc.Services().frame->IsPanelShown() || !ProcessingDialogs::Has(BatchDialogClass(id))) return false;
    const DocTools& tools = *doc.Services().tools;
    const bool previewOpen = doc.IsPreviewDialogOpen();
    switch (id) {
        case kBatchPosition:
            // The position batch needs at least one StdPt in the image; with one it falls through
            // to the same conditions as the noise cut.
            if (!doc.m_pImage || doc.m_pImage->GetStdPtNum() <= 0) return false;
            [[fallthrough]];
        case kBatchNoiseCut:
            return !previewOpen && !tools.IsWorkFlowRecording() && !tools.IsWorkFlowPreviewing() &&
                   !tools.IsWorkFlowRunning();
        case kBatchPixelMapping:
        // Unlike the two commands above, these stay enabled while a workflow is previewing.
        case kBatchBayerToRgb: return !previewOpen && !tools.IsWorkFlowRecording() && !tools.IsWorkFlowRunning();
        default: return false;
    }
}

// Runs the batches without a current document, so there is no undo to prepare or revert. Once a
// dialog has run the result is 1, even after a cancel, which differs from the document's brighter
// and Metcalf handling.
int OnMainWindowBatchCommand(unsigned id, const BatchMainWindow& frame) {
    switch (id) {
        case kBatchBrighter:
        case kBatchMetcalf:
        case kBatchCustom: {
            auto dialog = MakeDialog(id, frame.manager);
            if (!dialog) return 0;
            dialog->Set(nullptr, nullptr, nullptr, nullptr, 0, 1);
            SetUpSample(*dialog, frame.snapshots, frame.newDocumentTitle, frame.gamma, frame.backColour);
            // With null passed for document and image, a new document is the one result to show;
            // after a cancel or an error there is nothing to put back.
            if (dialog->DoModal() == kOk && !dialog->IsProcessError()) {
                if (CLumivexDoc* made = ResultOf(*dialog)) ShowResult(*made);
            }
            return 1;
        }
        case kBatchPixelMapping: return RunPixelMappingBatch(nullptr, frame.manager, frame.appDataPath);
        case kBatchWorkFlowCommand: {
            auto dialog = MakeDialog(id, frame.manager);
            auto* flow = dynamic_cast<IBatchWorkFlowDialog*>(dialog.get());
            if (!flow) return 0;
            flow->SetParentWindow(frame.mainWindow);
            flow->SetWorkFlowBar(frame.bar);
            flow->SetProgressPump(frame.pumpFlag, frame.pumpWindow);
            (void)dialog->DoModal();
            return 1;
        }
        case kBatchInterpreter: {
            auto dialog = MakeDialog(id, frame.manager);
            auto* script = dynamic_cast<IBatchInterpreterDialog*>(dialog.get());
            if (!script) return 0;
            script->SetParentWindow(frame.mainWindow);
            script->SetInterpreter(frame.interpreter);
            script->SetProgressPump(frame.pumpFlag, frame.pumpWindow);
            (void)dialog->DoModal();
            return 1;
        }
        // This command has no entry in BatchDialogClass, so it is passed on rather than made
        // through MakeDialog.
        case kPixelMappingAnalysisCommand: return OnMainWindowPixelMappingAnalysis(frame.manager);
        case kBatchStack: {
            auto dialog = MakeDialog(id, frame.manager);
            auto* stack = dynamic_cast<IBatchStackDialog*>(dialog.get());
            if (!stack) return 0;
            stack->SetSnapshotRegistry(frame.snapshots);
            HandCounter(*stack, frame.newDocumentCounter);
            (void)dialog->DoModeless();
            // Asked for after the dialog has run: any document it holds is closed here, again with
            // the permission sent first. Null means there is none to close. The dialog is still
            // alive at this point, as the pointer comes from it.
            if (CLumivexDoc* held = stack->GetDocument()) {
                (void)msg::send_message(frame.mainWindow, WM_ALLOW_PREVIEW_CLOSE, 0, 0);
                held->OnCloseDocument();
            }
            return 1;
        }
        case kBatchCommonDarkFlat:
        case kBatchIndiviDarkFlat: {
            auto dialog = MakeDialog(id, frame.manager);
            if (!dialog) return 0;
            if (id == kBatchCommonDarkFlat) dialog->SetAppDataPath(frame.appDataPath);
            dialog->SetBackColor(frame.backColour);
            (void)dialog->DoModal();
            return 1;
        }
        case kBatchBayerToRgb: {
            auto dialog = MakeDialog(id, frame.manager);
            if (!dialog) return 0;
            dialog->Set(nullptr, nullptr, nullptr, nullptr, 0, 1);
            (void)dialog->DoModal();
            return 1;
        }
        default: return 0;
    }
}

// The switch lets known ids through to the common test at the end; ids with a condition of their
// own are handled inside it.
bool OnUpdateMainWindowBatchCommand(unsigned id, const BatchMainWindow& frame) {
    switch (id) {
        case kBatchBrighter:
        case kBatchMetcalf:
        case kBatchCustom:
        case kBatchStack:
        case kBatchCommonDarkFlat:
        case kBatchIndiviDarkFlat:
        case kBatchPixelMapping:
        case kBatchBayerToRgb:
        case kBatchInterpreter: break;
        case kPixelMappingAnalysisCommand:
            // Decided here with its own dialog name, because BatchDialogClass would give the
            // common test an empty string for this id.
            if (frame.panelShown || !ProcessingDialogs::Has(kMakePixelMappingDialog)) return false;
            return NoPreviewNorWorkFlow(frame.previewDialogOpen, frame.bar, true);
        case kBatchWorkFlowCommand:
            // A missing bar must be refused here, since NoPreviewNorWorkFlow takes a null bar as
            // no obstacle.
            if (!frame.bar || frame.bar->IsWorkFlowEmpty()) return false;
            break;
        default: return false;  // not built here: no command that does nothing
    }
    if (frame.panelShown || !ProcessingDialogs::Has(BatchDialogClass(id))) return false;
    return NoPreviewNorWorkFlow(frame.previewDialogOpen, frame.bar, true);
}

}  // namespace lumivex
