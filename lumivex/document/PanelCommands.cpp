// The panel commands and the main window's panel display.
#include "lumivex/PanelCommands.h"

#include "lumivex/LumivexDoc.h"

namespace lumivex {

IPanelFrame::~IPanelFrame() = default;

namespace {

// These are also the numbers that the panel host reports as visible and takes in OnPanelChange; 0
// stands for no panel.
constexpr int kRawDevPanel = 1;
constexpr int kProcPanel = 2;

// Both processing commands lead to the same panel, so both appear checked while it is open.
int PanelOfCommand(unsigned id) {
    switch (id) {
        case kPanelRawDevCommand: return kRawDevPanel;
        case kPanelProcCommand:
        case kPanelProcNoImageCommand: return kProcPanel;
        default: return 0;
    }
}

}  // namespace

// An existing panel window is reused and the manager is then ignored. After Create, Exists is
// asked again, so a reported success without a window still counts as failure.
bool PanelCommands::EnsurePanelWindow(const std::shared_ptr<CVmManager>& manager) {
    IPanelHost& panels = frame_.Panels();
    if (panels.Exists()) return true;
    // A panel window that cannot be made leaves the bars, drops and commands
    // as they were: hiding them would leave an empty work area.
    if (!panels.Create(manager, frame_.Window(), frame_.UserDataFolder()) || !panels.Exists()) {
        frame_.ReportPanelFailure();
        return false;
    }
    return true;
}

void PanelCommands::ShowProcessing(int firstValue, int sourceKind, std::shared_ptr<CZylImage> image, int sideBar,
                                   const std::shared_ptr<CVmManager>& manager) {
    IPanelHost& panels = frame_.Panels();
    // Called while its panel is showing, this acts as a switch: it leaves the panel display and
    // ignores the other arguments.
    if (panels.Exists() && panels.GetVisiblePanel() == kProcPanel) {
        OnPanelMode(0);
        return;
    }
    if (!EnsurePanelWindow(manager)) return;
    ProcPanelParam param;
    param.firstValue = firstValue;
    param.sourceKind = sourceKind;
    param.image = std::move(image);
    param.sideBar = sideBar;
    // The content is set before the window is shown, so the panel does not appear with its
    // previous content.
    panels.OnPanelChange(kProcPanel, param);
    panels.Show();
}

void PanelCommands::OnPanelProc(CLumivexDoc& doc) {
    // During flow editing the image comes from the processing target, and only when that target
    // stands at the end of its flow; otherwise the command does nothing.
    if (doc.IsFlowEditing()) {
        CLumivexDoc* target = doc.GetProcessingTarget();
        if (target && target->IsAtFlowEnd()) {
            // A duplicate made for the edit is held while the panel takes
            // its image.
            const auto keep = target->weak_from_this().lock();
            ShowProcessing(0, 2, target->m_pImage, frame_.SideBarOnThirdItem() ? 1 : 0, target->m_pVmManager);
        }
        return;
    }
    ShowProcessing(0, 2, doc.m_pImage, frame_.SideBarOnThirdItem() ? 1 : 0, doc.m_pVmManager);
}

// Opens the panel with a null image; with no document to ask, the manager comes from the frame.
void PanelCommands::OnPanelProcNoImage() { ShowProcessing(1, 3, nullptr, 0, frame_.Manager()); }

void PanelCommands::OnPanelRawdev() {
    IPanelHost& panels = frame_.Panels();
    if (panels.Exists() && panels.GetVisiblePanel() == kRawDevPanel) {
        OnPanelMode(0);
        return;
    }
    if (!EnsurePanelWindow(frame_.Manager())) return;
    RawDevPanelParam param;
    param.sideBar = frame_.SideBarOnThirdItem() ? 1 : 0;
    panels.OnPanelChange(kRawDevPanel, param);
    panels.Show();
}

void PanelCommands::OnPanelMode(int enter) {
    if (enter != 0) {
        // Switching from one panel to the other enters again: the bars
        // remembered at the first entry are the ones to bring back.
        if (!inPanelDisplay_) {
            // Only visible bars are noted: if bars 0 and 2 are visible and 1 is not, the list is
            // {0, 2} and bar 1 stays hidden after leaving.
            hiddenBars_.clear();
            for (int bar = 0; bar < frame_.BarCount(); ++bar)
                if (frame_.IsBarVisible(bar)) hiddenBars_.push_back(bar);
        }
        for (int bar : hiddenBars_) frame_.ShowBar(bar, false);
        inPanelDisplay_ = true;
        frame_.SetAcceptDrops(false);
        return;
    }
    IPanelHost& panels = frame_.Panels();
    if (panels.Exists()) panels.Hide();
    frame_.SetAcceptDrops(true);
    // The list is cleared once the bars are back, so leaving a second time, or without having
    // entered, shows no bars.
    for (int bar : hiddenBars_) frame_.ShowBar(bar, true);
    hiddenBars_.clear();
    inPanelDisplay_ = false;
    frame_.UpdateRibbon();
    frame_.UpdateChannelPalette();
}

// The mark tells whether this command's panel is on show, and that alone disables it. A preview
// dialog and a recording or running workflow also block it; a missing workflow bar counts as not
// busy.
CommandUi PanelCommands::OnUpdatePanelCommand(unsigned id) const {
    const int panel = PanelOfCommand(id);
    if (panel == 0) return CommandUi{};
    const IPanelHost& panels = frame_.Panels();
    const bool shown = panels.Exists() && panels.GetVisiblePanel() == panel;
    const IWorkFlowBar* bar = frame_.WorkFlowBar();
    const bool busy = bar && (IsWorkFlowRecording(*bar) || IsWorkFlowRunning(*bar));
    const bool enabled = panels.IsAvailable() && !shown && !frame_.IsPreviewDialogOpen() && !busy;
    return CommandUi{enabled, shown};
}

}  // namespace lumivex
