// The tool commands of the document with a flow of their own, and the main
// window's pixel-mapping analysis and console.
#include "lumivex/ToolCommands.h"

#include "DocText.h"

#include "lumivex/DocumentCommands.h"
#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ModeTools.h"
#include "lumivex/ProcessingCommands.h"

namespace lumivex {

namespace {

constexpr const char* kProjectionSuffix = "-exp";
constexpr const char* kProjectionPrompt = "惑星展開図";
constexpr int kAnswerNewWindow = 6;
constexpr int kAnswerAtEnd = 7;

void NoMemory(CLumivexDoc& doc) { (void)doc.Services().prompter->MessageBox(doc::kNoMemory, doc::kOk, 0); }

}  // namespace

int OnMainWindowPixelMappingAnalysis(const std::shared_ptr<CVmManager>& manager) {
    auto dialog = ProcessingDialogs::Make(kMakePixelMappingDialog, {manager});
    if (!dialog) return 0;
    (void)dialog->DoModal();  // the analysis writes its own files
    return 1;
}

int OnMainWindowInterpreter(CInterpreter* interpreter) {
    auto dialog = DialogRegistry::Make<IInterpreterDialog>(IInterpreterDialog::kClassName);
    if (!dialog) return 0;
    dialog->SetInterpreter(interpreter);
    (void)dialog->DoModal();
    return 1;
}

bool OnUpdateMainWindowInterpreter() { return DialogRegistry::Has(IInterpreterDialog::kClassName); }

}  // namespace lumivex

using lumivex::ProcessingDialogs;

int CLumivexDoc::ProcStarryMask(const lumivex::ImageParameters* params) {
    return lumivex::RunProcessingCommand(*this, 23087, params, nullptr, CommandHost());
}

int CLumivexDoc::OnSelfFlat(const lumivex::ImageParameters* params) {
    return lumivex::RunProcessingCommand(*this, 24010, params, nullptr, CommandHost());
}

int CLumivexDoc::OnPlanetaryProjection(const lumivex::ImageParameters* params) {
    if (!m_pImage) return 0;
    // The projection goes into a new window anyway: no duplicate is made
    // for a history being edited.
    if (params == nullptr && IsFlowEditing()) {
        const int answer = services_.prompter->AskHistoryTarget();
        if (answer == lumivex::kAnswerAtEnd)
            EndHistoryEdit();
        else if (answer != lumivex::kAnswerNewWindow)
            return 0;
    }
    ImagePtr image;
    std::shared_ptr<CLumivexDoc> made;
    if (!MakeSizedDocument(lumivex::kProjectionSuffix, m_pImage.get(), image, made, lumivex::kProjectionPrompt) ||
        !made)
        return 0;
    auto dialog = ProcessingDialogs::Make(lumivex::kExpansionDialog, {m_pVmManager});
    int result = -1;
    bool failed = false;
    if (dialog) {
        // The source image is the dialog's second image; the step is never
        // recorded.
        dialog->Set(made.get(), image, m_pImage, params, 0, 1);
        result = dialog->DoModeless();
        failed = result == 1 && dialog->IsProcessError();
    }
    if (result != 1 || failed) {
        // A failed projection is no result: the window goes, and the
        // command says it did not apply.
        made->OnCloseDocument();
        return 0;
    }
    SetModifiedFlag(true);
    made->UpdateAllViews(0);
    return 1;
}

int CLumivexDoc::OnBlink() {
    if (!PrepareUndo(5)) {
        lumivex::NoMemory(*this);
        return 0;
    }
    auto dialog = ProcessingDialogs::Make(lumivex::kBlinkDialog, {m_pVmManager});
    if (dialog) {
        dialog->Set(this, m_pImage, m_pUndoImage, nullptr, 0, 1);
        (void)dialog->DoModal();  // the comparator only shows images
    }
    RevertToUndo();
    return dialog ? 1 : 0;
}

int CLumivexDoc::OnPixelMappingAnalysis() { return lumivex::OnMainWindowPixelMappingAnalysis(m_pVmManager); }

bool CLumivexDoc::OnUpdatePixelMappingAnalysis() const {
    if (services_.frame->IsPanelShown() || IsPreviewDialogOpen()) return false;
    const lumivex::DocTools& tools = *services_.tools;
    return !tools.IsWorkFlowRecording() && !tools.IsWorkFlowRunning();
}

void CLumivexDoc::ShowGraph2D() {
    if (lumivex::CDlgGraph2D* graph = services_.tools->Graph2D()) graph->Show(this, m_ptGraph2DStart, m_ptGraph2DEnd);
}

void CLumivexDoc::ShowGraph3D() {
    lumivex::Rect box{};
    if (!m_SelGraph3D.GetRect(&box)) return;
    if (lumivex::CDlgGraph3D* graph = services_.tools->Graph3D())
        graph->Show(this, {box.left, box.top}, {box.right, box.bottom});
}

bool CLumivexDoc::OnUpdateGraph() const { return !services_.frame->IsPanelShown(); }
