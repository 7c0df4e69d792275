// The main window's bar toggles, colour commands and workflow-bar buttons.
#include "lumivex/MainWindowCommands.h"

#include <algorithm>
#include <array>

namespace lumivex {

IPanelHost::~IPanelHost() = default;

namespace {

// Main, file, edit, image, tone, level, composite, filter.
constexpr std::array<unsigned, 8> kToolBarToggles = {22811, 22809, 22820, 22824, 22837, 22896, 22988, 22838};

bool HasSteps(const IWorkFlowBar& bar) { return bar.GetStepCount() > 0; }

}  // namespace

bool IsBarToggleCommand(unsigned id) noexcept {
    return id == kWorkFlowBarToggle ||
           std::find(kToolBarToggles.begin(), kToolBarToggles.end(), id) != kToolBarToggles.end();
}

// Ids outside the toggles get a default CommandUi. No bar can be toggled while a panel is visible:
// PanelCommands remembers the bars it hid and shows them again on leaving, so a toggle in between
// would upset that list. The workflow bar is also held while a preview dialog is open. The visible
// state passes through even when the command is blocked.
CommandUi OnUpdateBarToggle(unsigned id, bool barVisible, const IPanelHost& panels, bool previewDialogOpen) {
    if (!IsBarToggleCommand(id)) return CommandUi{};
    const bool panel = panels.GetVisiblePanel() != 0;
    const bool blocked = panel || (id == kWorkFlowBarToggle && previewDialogOpen);
    return CommandUi{!blocked, barVisible};
}

// The three state helpers answer false for a bar that is not initialized, so colour commands stay
// enabled until the bar is set up.
bool OnUpdateColourCommand(const IWorkFlowBar& bar) {
    return !IsWorkFlowRecording(bar) && !IsWorkFlowPreviewing(bar) && !IsWorkFlowRunning(bar);
}

bool IsWorkFlowBarCommand(unsigned id) noexcept {
    switch (id) {
        case kWorkFlowOpen:
        case kWorkFlowSave:
        case kWorkFlowUp:
        case kWorkFlowDown:
        case kWorkFlowDelete:
        case kWorkFlowClear:
        case kWorkFlowBatch: return true;
        default: return false;
    }
}

// Takes the bar by non-const reference because asking about Up or Down also pushes the answer to
// the bar's own button. Open needs no steps; the other commands need at least one, and recording
// blocks them all.
bool OnUpdateWorkFlowBarCommand(IWorkFlowBar& bar, unsigned id) {
    const bool recording = bar.IsRecWorkFlow();
    switch (id) {
        case kWorkFlowOpen: return !recording;
        case kWorkFlowSave:
        case kWorkFlowDelete:
        case kWorkFlowClear:
        case kWorkFlowBatch: return !recording && HasSteps(bar);
        // Index 0 is the top step. With three steps, selection 0 turns Up off, while 1 and 2 leave
        // it on.
        case kWorkFlowUp: {
            const bool on = !recording && HasSteps(bar) && bar.GetCurSel() != 0;
            bar.UpdateStyleButton(0, on);
            return on;
        }
        // The last index is the count minus one: with three steps, selection 2 turns Down off.
        // HasSteps is tested first, so the subtraction is not reached with an empty list.
        case kWorkFlowDown: {
            const bool on = !recording && HasSteps(bar) && bar.GetCurSel() != bar.GetStepCount() - 1;
            bar.UpdateStyleButton(1, on);
            return on;
        }
        default: return false;
    }
}

// Asks the update function again, so a command that arrives while disabled, or an unknown id,
// returns false with no action and no activation of the main window. That check also refreshes the
// Up or Down button.
bool OnWorkFlowBarCommand(IWorkFlowBar& bar, unsigned id, const WorkFlowBarHooks& hooks) {
    if (!OnUpdateWorkFlowBarCommand(bar, id)) return false;
    switch (id) {
        case kWorkFlowOpen: bar.OnBtnOpen(); break;
        case kWorkFlowSave: bar.OnBtnSave(); break;
        case kWorkFlowUp: bar.OnBtnUp(); break;
        case kWorkFlowDown: bar.OnBtnDown(); break;
        case kWorkFlowDelete: bar.OnBtnDelete(); break;
        case kWorkFlowClear: bar.OnBtnClear(); break;
        case kWorkFlowBatch:
            // Without a batch hook the command still counts as handled: the window is activated
            // and true returned.
            if (hooks.batchWorkFlow) hooks.batchWorkFlow();
            break;
        default: return false;
    }
    if (hooks.activateMainWindow) hooks.activateMainWindow();
    return true;
}

void OnWorkFlowStepListChanged(IWorkFlowBar& bar, const void* notification, const WorkFlowBarHooks& hooks) {
    bar.OnLstStepItemChanged(notification);
    if (hooks.activateMainWindow) hooks.activateMainWindow();
}

bool IsDocumentWorkFlowCommand(unsigned id) noexcept {
    switch (id) {
        case kWorkFlowEdit:
        case kWorkFlowRec:
        case kWorkFlowRun:
        case kWorkFlowPreviewCheck:
        case kWorkFlowPreviewAll:
        case kWorkFlowPreviewSel: return true;
        default: return false;
    }
}

// Record and the two preview range choices reach the default branch, so they need only a document
// and stay enabled during recording or with an empty list. Run and the preview check need an idle
// bar with steps.
bool OnUpdateDocumentWorkFlowCommand(const IWorkFlowBar& bar, unsigned id, bool hasDocument) {
    if (!hasDocument || !IsDocumentWorkFlowCommand(id)) return false;
    const bool idle = !bar.IsRecWorkFlow() && HasSteps(bar);
    switch (id) {
        // The selected item is looked at only once the bar is known to be idle and to have steps.
        case kWorkFlowEdit: return idle && bar.IsDlgUsedInSelectedItem();
        case kWorkFlowRun:
        case kWorkFlowPreviewCheck: return idle;
        default: return true;
    }
}

// Works like OnWorkFlowBarCommand, with the open document as a further condition; Run is carried
// out by the bar's OnBtnOk.
bool OnDocumentWorkFlowCommand(IWorkFlowBar& bar, unsigned id, bool hasDocument, const WorkFlowBarHooks& hooks) {
    if (!OnUpdateDocumentWorkFlowCommand(bar, id, hasDocument)) return false;
    switch (id) {
        case kWorkFlowEdit: bar.OnBtnEdit(); break;
        case kWorkFlowRec: bar.OnBtnRec(); break;
        case kWorkFlowRun: bar.OnBtnOk(); break;
        case kWorkFlowPreviewCheck: bar.OnChkPreview(); break;
        case kWorkFlowPreviewAll: bar.OnRdPreviewAll(); break;
        case kWorkFlowPreviewSel: bar.OnRdPreviewSel(); break;
        default: return false;
    }
    if (hooks.activateMainWindow) hooks.activateMainWindow();
    return true;
}

}  // namespace lumivex
