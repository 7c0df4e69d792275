// The context menus of the main window's client area, chosen by the view
// tool mode, without a toolkit. Each menu resource holds one popup, whose
// entries are given here (MenuEntry of FrameTables.h); the cursor popup that
// most of them end with lists the tool-mode commands.
#pragma once

#include "lumivex_frame_core/Export.h"
#include "lumivex/FrameTables.h"

#include <vector>

namespace lumivex {

// The menu resource of a view tool mode: 1120 (modes 0 and 1), 1125 (2),
// 1168 (3), 1123 (4), 1124 (5), 1118 (6, 7), 1126 (8, 9, 16), 1121 (10),
// 1167 (11), 1169 (12), 1170 (13), 1104 (14, 15), 1115 (18), 1122 (19);
// 0 (no menu) for 17 and modes outside 0 to 19.
LUMIVEX_FRAME_CORE_EXPORT int ContextMenuResource(int mode) noexcept;

// The entries of the resource's popup; empty for a resource it does not
// know. Menu 1120 holds the thirteen popups of the menu bar and the cursor
// popup.
LUMIVEX_FRAME_CORE_EXPORT std::vector<MenuEntry> ContextMenuEntries(int resource);

}  // namespace lumivex
