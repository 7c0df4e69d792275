/*
 * Translates between small index numbers and the ribbon's record fields and page types, and passes
 * ribbon commands to one shared window handle. SetRibbonMainWindow has to store that handle before
 * the two senders can reach a window. Both senders read it afresh on each call and return false,
 * sending nothing, when msg::is_target rejects it.
 */
#include "qorrbn/RibbonState.h"

#include <atomic>

namespace lumivex {

namespace {
// One main window per process; read and set on the user-interface thread.
std::atomic<std::uint64_t> g_mainWindow{0};
using Field = std::int32_t tagRibbonBarUpdateCtrlInfo::*;
// The position here is the field's public index, 0 for bDocument up to 14 for bPsfStars, so
// reordering changes what every caller's index means.
constexpr Field kFields[kRibbonFieldCount] = {
    &tagRibbonBarUpdateCtrlInfo::bDocument,
    &tagRibbonBarUpdateCtrlInfo::bPanelVisible,
    &tagRibbonBarUpdateCtrlInfo::bPreviewDialog,
    &tagRibbonBarUpdateCtrlInfo::bWorkFlowRecording,
    &tagRibbonBarUpdateCtrlInfo::bWorkFlowPreviewing,
    &tagRibbonBarUpdateCtrlInfo::bWorkFlowRunning,
    &tagRibbonBarUpdateCtrlInfo::bColorImage,
    &tagRibbonBarUpdateCtrlInfo::bUndo,
    &tagRibbonBarUpdateCtrlInfo::bOverwrite,
    &tagRibbonBarUpdateCtrlInfo::bSelection,
    &tagRibbonBarUpdateCtrlInfo::bSelectionWhole,
    &tagRibbonBarUpdateCtrlInfo::bClipboardImage,
    &tagRibbonBarUpdateCtrlInfo::bMask,
    &tagRibbonBarUpdateCtrlInfo::bUseMask,
    &tagRibbonBarUpdateCtrlInfo::bPsfStars,
};
}  // namespace

std::int32_t RibbonField(const tagRibbonBarUpdateCtrlInfo& info, int i) noexcept {
    // An index outside the table reads as 0, the same as a cleared field.
    if (i < 0 || i >= kRibbonFieldCount) return 0;
    return info.*kFields[i];
}

void SetRibbonField(tagRibbonBarUpdateCtrlInfo& info, int i, std::int32_t value) noexcept {
    if (i < 0 || i >= kRibbonFieldCount) return;
    info.*kFields[i] = value;
}

// Items 1 to 12 are page types already; 0, negatives and 13 upwards fall back to the main page.
eSEMIDLG_TAB_TYPE ItemNoToDialogID(int item) noexcept {
    if (item >= 1 && item <= 12) return static_cast<eSEMIDLG_TAB_TYPE>(item);
    return SEMIDLG_TAB_MAIN;
}

void SetRibbonMainWindow(msg::WindowHandle target) noexcept { g_mainWindow = target.id(); }

msg::WindowHandle RibbonMainWindow() noexcept { return msg::WindowHandle(g_mainWindow.load()); }

bool SendRibbonCommand(int id) {
    const msg::WindowHandle target = RibbonMainWindow();
    if (!msg::is_target(target)) return false;
    (void)msg::send_message(target, WM_COMMAND, static_cast<msg::WPARAM>(static_cast<unsigned>(id) & 0xFFFFu), 0);
    // True means only that the message was sent; the window's own result is dropped.
    return true;
}

bool SendPinMenuRequest() {
    const msg::WindowHandle target = RibbonMainWindow();
    if (!msg::is_target(target)) return false;
    (void)msg::send_message(target, WM_RIBBON_PIN_MENU, 1, 0);
    return true;
}

}  // namespace lumivex
