// Commands by name: "kind:name" texts that outside programs (through the
// window's endpoint) and the guide pages use to run a command. The kind is
// "menu" or "proc" ("proc" when there is no colon). A "menu" name is looked
// up, case-sensitively and exactly, in the menu command table and runs that
// menu command; a command never runs through a shell.
#pragma once

#include "lumivex_app_core/Export.h"

#include <string>
#include <string_view>

namespace lumivex {

struct MenuCommandEntry {
    const char* name;
    int id;
};

// The menu command table in its order.
LUMIVEX_APP_CORE_EXPORT const MenuCommandEntry* MenuCommandTable(std::size_t* count);
// The command id of a menu name; 0 when the table has none.
LUMIVEX_APP_CORE_EXPORT int FindMenuCommand(std::string_view name);

struct LUMIVEX_APP_CORE_EXPORT CommandRequest {
    enum Kind { Menu, Proc, Bad } kind = Bad;
    std::string name;  // the part after the colon
    int menuId = 0;    // Menu: the command id, 0 when not found
};
LUMIVEX_APP_CORE_EXPORT CommandRequest ParseCommandString(std::string_view command);

// The refusal texts (shown with the warning icon).
LUMIVEX_APP_CORE_EXPORT std::string MenuNotFoundText(std::string_view name);
LUMIVEX_APP_CORE_EXPORT std::string BadCommandText(std::string_view name);

}  // namespace lumivex
