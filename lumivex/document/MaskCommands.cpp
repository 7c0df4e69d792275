// The image-mask commands: choosing a window or file mask, switching its
// use and its reverse flag, the channel palette's message for the same, and
// the recording of mask changes as workflow steps.
#include "lumivex/DocumentCommands.h"

#include "DocText.h"

#include "lumivex/MainWindowMessages.h"
#include "lumivex/WorkFlowSteps.h"

namespace lumivex {
namespace {

constexpr unsigned kIconInformation = 0x40;
constexpr const char* kMaskWhileEditing = "選択マスクを使用するには、履歴編集を解除してください。";
constexpr const char* kMaskWithSelection = "選択マスクを使用するには、範囲選択を解除してください。";
// View message of a display change; wParam 2: the mask shown redraws.
constexpr std::uint32_t kViewLevelChanged = 1037;
constexpr msg::WPARAM kRedrawMask = 2;

void RedrawFirstView(CLumivexDoc& doc) {
    const auto views = doc.GetViews();
    if (!views.empty()) (void)msg::send_message(views.front(), kViewLevelChanged, kRedrawMask, 0);
}

void GatherCommandStates(CLumivexDoc& doc) {
    (void)msg::send_message(doc.Services().frame->MainWindow(), WM_GATHER_COMMAND_STATES, 0, 0);
}

// The shared part of the two switches; false when there is no mask.
bool AfterToggle(CLumivexDoc& doc) {
    const bool mainWindow = msg::is_target(doc.Services().frame->MainWindow());
    if (mainWindow) doc.CommandHost().UpdateChannelPalette();
    doc.RecordMaskStep(1);
    return mainWindow;
}

CommandUi MaskToggleUi(const CLumivexDoc& doc, bool checked) {
    if (!doc.m_Mask.HaveMask()) return {};
    // An open preview dialog keeps them: the toggle restarts its preview.
    return {!doc.Services().frame->IsPanelShown() && doc.IsWorkFlowIdle(), checked};
}

}  // namespace
}  // namespace lumivex

int CLumivexDoc::OnImageMaskSelect() {
    if (IsFlowEditing()) {
        (void)Ask(lumivex::kMaskWhileEditing, lumivex::doc::kOk | lumivex::kIconInformation);
        return 0;
    }
    if (m_Selection.GetState() != CSelectionEx::kStateNone) {
        (void)Ask(lumivex::kMaskWithSelection, lumivex::doc::kOk | lumivex::kIconInformation);
        return 0;
    }
    auto dialog =
        lumivex::DialogRegistry::Make<lumivex::IImageMaskSelectDialog>(lumivex::IImageMaskSelectDialog::kClassName);
    if (!dialog) return 0;
    const auto self = weak_from_this().lock();
    std::unique_ptr<BusyScope> busy;
    if (self) busy = std::make_unique<BusyScope>(self);
    dialog->Setup(m_pVmManager, this, &m_Mask, services_.tools->IsWorkFlowRecording());
    if (dialog->DoModal() != lumivex::IDocumentDialog::kOk) return 0;
    int kind = 2;
    if (const ImagePtr window = dialog->GetWindowImage()) {
        m_Mask.DeleteMask();
        m_Mask.SetMask(m_pImage, window);
        kind = 0;
    } else if (const std::string path = dialog->GetFilePath(); !path.empty()) {
        m_Mask.DeleteMask();
        // The dialog has tried the file; a mask that fails now is no mask.
        (void)m_Mask.SetMask(m_pImage.get(), path);
        kind = 0;
    } else {
        m_Mask.DeleteMask();
    }
    const bool maskShown = m_nShownChannel == -1;
    CommandHost().UpdateChannelPalette();
    if (maskShown) {
        lumivex::RedrawFirstView(*this);
        return 1;
    }
    RecordMaskStep(kind);
    lumivex::GatherCommandStates(*this);
    return 1;
}

void CLumivexDoc::ToggleMaskUse() {
    if (!m_Mask.HaveMask()) return;
    m_Mask.SetUseMask(m_Mask.IsUseMask() ? 0 : 1);
    if (lumivex::AfterToggle(*this) && IsPreviewDialogOpen()) CommandHost().RestartPreview();
    if (m_nShownChannel == -1) lumivex::RedrawFirstView(*this);
}

void CLumivexDoc::ToggleMaskReverse() {
    if (!m_Mask.HaveMask()) return;
    m_Mask.SetReverse(m_Mask.GetReverse() ? 0 : 1);
    if (lumivex::AfterToggle(*this) && IsPreviewDialogOpen()) {
        // The preview shows the reversed mask by itself.
        CommandHost().RestartPreview();
        return;
    }
    if (m_nShownChannel == -1) lumivex::RedrawFirstView(*this);
}

int CLumivexDoc::OnImageMaskUse() {
    ToggleMaskUse();
    lumivex::GatherCommandStates(*this);
    return 1;
}

int CLumivexDoc::OnImageMaskReverse() {
    ToggleMaskReverse();
    return 1;
}

lumivex::CommandUi CLumivexDoc::OnUpdateImageMaskUse() const {
    return lumivex::MaskToggleUi(*this, m_Mask.IsUseMask() != 0);
}

lumivex::CommandUi CLumivexDoc::OnUpdateImageMaskReverse() const {
    return lumivex::MaskToggleUi(*this, m_Mask.GetReverse() != 0);
}

void CLumivexDoc::RecordMaskStep(int kind) {
    if (!services_.tools->IsWorkFlowRecording()) return;
    lumivex::IWorkFlowBar* bar = services_.tools->WorkFlowBar();
    if (!bar) return;
    // Nothing is recorded until the selection command is registered.
    const std::unique_ptr<lumivex::ISelectionStep> step = lumivex::MakeSelectionStep();
    if (!step) return;
    switch (kind) {
        case 0: {
            std::string name;
            if (m_Mask.HaveFileMask()) {
                name = m_Mask.GetMaskFile();
            } else if (m_Mask.HaveWindowMask() && m_Mask.GetZylImage()) {
                name = m_Mask.GetZylImage()->GetOrgFileName();
            }
            step->SetMaskParam(name, 1, 0);
            if (!step->DoMask(1)) return;
            break;
        }
        case 1:
            step->SetMaskParam(std::string(), m_Mask.IsUseMask(), m_Mask.GetReverse());
            // The command reports itself that no mask was recorded.
            if (!step->DoMask(2)) return;
            break;
        case 2:
            if (!step->DoMask(3)) return;
            break;
        default: return;
    }
    lumivex::AddSelectionStep(*bar, *step);
}

namespace lumivex {

msg::LRESULT OnToggleMaskMessage(CLumivexDoc* doc, msg::WPARAM code) {
    if (!doc || doc->IsFlowEditing()) return 0;
    if (code == 101) doc->ToggleMaskUse();
    if (code == 102) doc->ToggleMaskReverse();
    return 0;
}

}  // namespace lumivex
