// The cursor modes of the image views without a toolkit: what each mode is
// called, which command and messages enter it, what the status bar says and
// which cursor shows while it is on, and when its command is enabled.
//
// The mode itself is the main window's one program-wide number (3 at start);
// values outside 0 to 20 are no mode at all.
#pragma once

#include "lumivex_frame_core/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

inline constexpr int kCursorModeFirst = 0;
inline constexpr int kCursorModeLast = 20;
inline constexpr int kCursorModeHand = 3;

// The texts the view shows outside a mode's own: SPACE held (with cursor
// 1067) and the selection modes over the image.
inline constexpr int kStatusSpaceDrag = 1681;
inline constexpr int kStatusSelection = 1323;
inline constexpr int kCursorSpaceDrag = 1067;
inline constexpr int kCursorSelectIdle = 1050;
inline constexpr int kCursorSelectDragging = 1051;

struct CursorModeInfo {
    int mode;
    int command;       // 0: no menu command (mode 20)
    const char* menu;  // the command's menu text; "" without one
    int statusId;      // the string shown in status pane 0
    int cursor;        // the cursor over the image
    // The view messages that enter the mode (0: none).
    std::uint32_t message;
    std::uint32_t altMessage;
    const char* procedure;  // the view's mouse procedure of the mode
};

// Modes 0 to 20 in order.
LUMIVEX_FRAME_CORE_EXPORT const std::vector<CursorModeInfo>& CursorModeTable();
// The row of a mode, of a mode command and of an entering message; null for
// none.
LUMIVEX_FRAME_CORE_EXPORT const CursorModeInfo* CursorModeOf(int mode) noexcept;
LUMIVEX_FRAME_CORE_EXPORT const CursorModeInfo* CursorModeOfCommand(int command) noexcept;
LUMIVEX_FRAME_CORE_EXPORT const CursorModeInfo* CursorModeOfMessage(std::uint32_t message) noexcept;

// The text of a status string the modes use; "" for another id.
LUMIVEX_FRAME_CORE_EXPORT std::string CursorStatusText(int id);

// A cursor picture: its id, what it shows and its hot spot from the top left
// of its 32 x 32 square.
struct CursorPictureInfo {
    int id;
    const char* subject;
    int hotX;
    int hotY;
};
LUMIVEX_FRAME_CORE_EXPORT const std::vector<CursorPictureInfo>& CursorPictures();
LUMIVEX_FRAME_CORE_EXPORT const CursorPictureInfo* CursorPictureOf(int id) noexcept;

// What the enabling of the mode commands looks at.
struct CursorModeState {
    bool recording = false;   // the workflow bar records
    bool previewing = false;  // the workflow bar previews
    bool running = false;     // the workflow bar runs
    bool previewDialog = false;
    std::string previewDialogTitle;  // the running preview dialog's window text
    bool scrollBar = false;          // the view has a vertical or horizontal scroll bar
};

// Whether a mode command is enabled; false for a command that is not one.
LUMIVEX_FRAME_CORE_EXPORT bool IsCursorModeCommandEnabled(int command, const CursorModeState& state);

// The context menu of a mode in a view: 0 for none (modes 2, 14 and 20, and
// outside 0 to 20). Mode 15 shows the menu of the eyedropper target dialog
// that runs: the menu the caller found for it, else 1104.
LUMIVEX_FRAME_CORE_EXPORT int CursorModeMenu(int mode, int eyedropperMenu = 0) noexcept;

// The view messages a dialog sends to give back a cursor mode it borrowed:
// 1188 for mode 0, 1217 for 1, 1219 + N for the others; 0 outside 0 to 20.
LUMIVEX_FRAME_CORE_EXPORT std::uint32_t CursorModeRestoreMessage(int mode) noexcept;

}  // namespace lumivex
