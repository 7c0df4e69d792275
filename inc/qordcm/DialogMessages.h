// The window messages between the dialog bases, the image views and the
// main window, with what travels in their parameters.
//
// Views are the document's message targets (CLumivexDocInterface::GetViews).
// The main window is the calling thread's main window of the processing
// library (lumivex::img::GetThreadMainWindow): the program registers its
// main frame there on the user-interface thread, the tests a fake target
// that records what arrives; without one, messages to it are lost and
// answer 0. Pointers passed in a parameter stay the sender's; receivers
// answer synchronously.
#pragma once

#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"
#include "qorimg/ImgSupport.h"

#include <cstdint>

namespace lumivex::dcm {

// --- To a view ---
inline constexpr std::uint32_t WM_UPDATE_PREVIEW = 1029;      // wParam const CRect* or 0 (the rest)
inline constexpr std::uint32_t WM_REDRAW_BEGIN = 1030;        // wParam band factor, lParam band mode
inline constexpr std::uint32_t WM_REDRAW_NEXT_BAND = 1031;    // wParam CRect* to fill; non-zero while bands remain
inline constexpr std::uint32_t WM_GET_SELECTION_RECT = 1034;  // wParam CRect* to fill
inline constexpr std::uint32_t WM_VIEW_ZOOM = 1035;           // 1 in, 2 out
inline constexpr std::uint32_t WM_VIEW_SCROLL = 1036;         // 1 left, 2 right, 4 up, 8 down
inline constexpr std::uint32_t WM_VIEW_LEVEL_STEP = 1045;     // 1, 2, 4, 8, 16, 32 (see the key table)

// --- To the main window ---
// WM_PROGRESS (1136) codes PROGRESS_PUMP_ON/OFF (14, 15) around processing
// at OK, PROGRESS_ATTACH_DIALOG/DETACH_DIALOG (16, 17) for a progress dialog.
using lumivex::WM_PROGRESS;
// wParam CLumivexDocInterface** the frame fills (null: none).
inline constexpr std::uint32_t WM_GET_PREVIEW_TARGET_DOC = 1050;
// wParam std::string* (the workflow bar's mask file), lParam int*
// ((reverse << 16) | use).
inline constexpr std::uint32_t WM_GET_MASK_SETTING = 1162;
// wParam CRect* mapped in place from dialog units to pixels.
inline constexpr std::uint32_t WM_MAP_DIALOG_RECT = 1164;
// wParam the dialog (ImageDialogCore*) before its window exists; 1171 when
// it is destroyed.
inline constexpr std::uint32_t WM_PREVIEW_DIALOG_BEGIN = 1170;
inline constexpr std::uint32_t WM_PREVIEW_DIALOG_END = 1171;

// --- From a view to the running preview dialog (ImageDialogCore::OnViewMessage) ---
// A left-button release in a view while the dialog runs (wParam the view's
// state, 0); the preview dialogs pass it to OnUpdateViewState.
inline constexpr std::uint32_t WM_VIEW_STATE_CHANGED = 1241;
// The pointer moved over a view in the pixel-information mode: wParam 1
// (the client area), lParam the screen point (x low word, y high word).
inline constexpr std::uint32_t WM_VIEW_NCMOUSEMOVE = 0x00A0;
// wParam one of the codes below; lParam the document for 204 and 205.
inline constexpr std::uint32_t WM_CHANNEL_PALETTE_NOTIFY = 1185;
inline constexpr msg::WPARAM kPaletteChannelChanged = 201;
inline constexpr msg::WPARAM kPaletteClearLevelButtons = 202;
inline constexpr msg::WPARAM kPaletteHistogramDone = 203;
inline constexpr msg::WPARAM kPaletteLevelsSaved = 204;
inline constexpr msg::WPARAM kPaletteLevelsRestored = 205;
// WM_GET_SELECTION_RECT (1034) also goes to the main window, with lParam
// pointing at the image's width and height (int[2]): the workflow bar's
// selection, or the whole image.

inline msg::WindowHandle MainWindow() noexcept { return img::GetThreadMainWindow(); }

inline msg::LRESULT SendToMain(std::uint32_t message, msg::WPARAM wParam, msg::LPARAM lParam) {
    return msg::send_message(MainWindow(), message, wParam, lParam);
}

}  // namespace lumivex::dcm
