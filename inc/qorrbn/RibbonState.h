// The ribbon's state record, its tab types and the messages it exchanges
// with the main window, free of any toolkit.
//
// The ribbon carries out no command itself: every button, and the push pin,
// reaches the main window as a message sent synchronously to the main
// window's message target (SetRibbonMainWindow). Without a main window
// nothing is sent.
#pragma once

#include "qorrbn_core/Export.h"
#include "qorcim/WindowMessage.h"

#include <cstdint>

namespace lumivex {

// What the program's state allows, filled by the main window after every
// change: 15 consecutive 32-bit flags in this order. Fields bColorImage to
// bSelectionWhole and bMask to bPsfStars are 0 without an active document.
struct tagRibbonBarUpdateCtrlInfo {
    std::int32_t bDocument = 0;            // an image document is active
    std::int32_t bPanelVisible = 0;        // a processing or RAW panel is visible
    std::int32_t bPreviewDialog = 0;       // a modeless preview dialog is open
    std::int32_t bWorkFlowRecording = 0;   // the workflow bar records (read by no page)
    std::int32_t bWorkFlowPreviewing = 0;  // the workflow preview is on, not recording
    std::int32_t bWorkFlowRunning = 0;     // a workflow runs
    std::int32_t bColorImage = 0;          // the active image has more than two dimensions
    std::int32_t bUndo = 0;                // the active document can undo
    std::int32_t bOverwrite = 0;           // the active image can be saved over its file
    std::int32_t bSelection = 0;           // a finished selection
    std::int32_t bSelectionWhole = 0;      // that selection is exactly the whole image
    std::int32_t bClipboardImage = 0;      // the clipboard holds a readable image
    std::int32_t bMask = 0;                // a window mask or a file mask
    std::int32_t bUseMask = 0;             // the mask is in use
    std::int32_t bPsfStars = 0;            // a star is picked for PSF measurement
};
static_assert(sizeof(tagRibbonBarUpdateCtrlInfo) == 15 * 4);
inline constexpr int kRibbonFieldCount = 15;

// Field i of the record, in declaration order (0 .. 14); 0 outside.
QORRBN_CORE_EXPORT std::int32_t RibbonField(const tagRibbonBarUpdateCtrlInfo& info, int i) noexcept;
QORRBN_CORE_EXPORT void SetRibbonField(tagRibbonBarUpdateCtrlInfo& info, int i, std::int32_t value) noexcept;

// The tab types: the tab index of the bar, the page class and template
// 17001 + type.
enum eSEMIDLG_TAB_TYPE : int {
    SEMIDLG_TAB_MAIN = 0,
    SEMIDLG_TAB_FILE = 1,
    SEMIDLG_TAB_SELECT = 2,
    SEMIDLG_TAB_IMAGE = 3,
    SEMIDLG_TAB_CALIB = 4,
    SEMIDLG_TAB_COMPOSITE = 5,
    SEMIDLG_TAB_TONE = 6,
    SEMIDLG_TAB_COLOR = 7,
    SEMIDLG_TAB_FILTER = 8,
    SEMIDLG_TAB_DENOISE = 9,
    SEMIDLG_TAB_TOOL = 10,
    SEMIDLG_TAB_DISP = 11,
    SEMIDLG_TAB_SETTING = 12,
};
inline constexpr int kRibbonTabCount = 13;

// Tab index to tab type: the index for 1 .. 12, the home page for every
// other value.
QORRBN_CORE_EXPORT eSEMIDLG_TAB_TYPE ItemNoToDialogID(int item) noexcept;

// --- Messages and identifiers ---

inline constexpr std::uint32_t WM_COMMAND = 0x0111;
// Sent with wParam 1 and lParam 0 for the display-type menu.
inline constexpr std::uint32_t WM_RIBBON_PIN_MENU = msg::WM_USER + 190;
// The main window fills the record and passes it to the shown bar.
inline constexpr std::uint32_t WM_UPDATE_RIBBON_STATE = msg::WM_USER + 191;
static_assert(WM_RIBBON_PIN_MENU == 1214 && WM_UPDATE_RIBBON_STATE == 1215);

inline constexpr int IDC_RIBBON_CLOSE = 1000;
inline constexpr int IDC_RIBBON_TAB = 1001;
inline constexpr int IDC_RIBBON_PUSHPIN = 17300;  // also the command that swaps the two bars
inline constexpr int IDC_RIBBON_MENU = 17301;
// The main window's display-type commands: always shown, pop-up, no ribbon.
inline constexpr int ID_RIBBON_ALWAYS = 24020;
inline constexpr int ID_RIBBON_POPUP = 24021;
inline constexpr int ID_RIBBON_NONE = 24022;
// The quick access bar that the ribbon toggles: the main window's side bar.
inline constexpr int ID_QABAR = 23049;

// The main window's message target; the null handle names none.
QORRBN_CORE_EXPORT void SetRibbonMainWindow(msg::WindowHandle target) noexcept;
QORRBN_CORE_EXPORT msg::WindowHandle RibbonMainWindow() noexcept;
// WM_COMMAND with wParam = id (notification code 0, as from a menu) and
// lParam 0, sent; returns when the main window has carried it out. False
// without a main window.
QORRBN_CORE_EXPORT bool SendRibbonCommand(int id);
// WM_RIBBON_PIN_MENU with wParam 1, lParam 0. False without a main window.
QORRBN_CORE_EXPORT bool SendPinMenuRequest();

}  // namespace lumivex
