// The main window's menu and tool-bar tables, free of any toolkit.
//
// The menu bar (resource 1100) holds thirteen popups; an entry is a command
// (its identifier, its text with the "&" access mark and its shortcut text),
// a separator or a popup of further entries. The tool bars are listed in the
// order the main window makes them; a button identifier of 0 is a separator.
#pragma once

#include "lumivex_frame_core/Export.h"

#include <string>
#include <vector>

namespace lumivex {

struct LUMIVEX_FRAME_CORE_EXPORT MenuEntry {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    int id = 0;
    std::string text;
    std::string shortcut;
    std::vector<MenuEntry> items;
};

// The thirteen popups of the menu bar, "ファイル(&F)" to "ヘルプ(&H)".
LUMIVEX_FRAME_CORE_EXPORT const std::vector<MenuEntry>& MainMenuTable();
// The first command entry of the menu with the identifier, or null.
LUMIVEX_FRAME_CORE_EXPORT const MenuEntry* FindMenuCommand(int id);

enum class BarDocking { AnySide, TopAndBottom, None };

struct LUMIVEX_FRAME_CORE_EXPORT ToolButtonDef {
    int id = 0;             // 0: a separator
    const char* shortName;  // the prompt's short name; empty where it has none
};

struct LUMIVEX_FRAME_CORE_EXPORT ToolBarDef {
    const char* className;
    int resource;
    int captionId;
    const char* caption;
    int normalBitmap;
    int hotBitmap;
    BarDocking docking;
    // The command that shows and hides the bar from the settings menu.
    int toggleCommand;
    std::vector<ToolButtonDef> buttons;
};

// CBarMain, CBarFile, CBarImage, CBarTone, CBarFilter, CBarComposit,
// CBarLevel and then CBarEdit, the tool palette.
LUMIVEX_FRAME_CORE_EXPORT const std::vector<ToolBarDef>& ToolBarTable();
// The index of the edit palette in ToolBarTable.
inline constexpr std::size_t kEditBarIndex = 7;
// The swatch buttons of the edit palette and the images they show.
inline constexpr int kDrawColorCommand = 22826;
inline constexpr int kBackColorCommand = 22825;
inline constexpr int kDrawColorImage = 20;
inline constexpr int kBackColorImage = 21;
// The workflow bar's show/hide command.
inline constexpr int kWorkFlowBarCommand = 23033;

}  // namespace lumivex
