// Rules of the main window's own commands without a toolkit: the menu
// editing by the Menu settings, the restart note of the environment
// settings, and the name a duplicate is offered.
#pragma once

#include "lumivex_app_core/Export.h"

#include <functional>
#include <string>
#include <vector>

namespace lumivex {

// The Menu settings that take commands out of the menus.
struct LUMIVEX_APP_CORE_EXPORT MenuOptions {
    bool interpreter = false;  // EnableInterpreter, default no
    bool workflow = true;      // EnableWorkflow, default yes
    bool fft = false;          // EnableFFT, default no
};
LUMIVEX_APP_CORE_EXPORT MenuOptions ReadMenuOptions();

// One popup's entries as command ids (0 a separator, -1 a sub-popup); the
// popup is recognised by its first entry. Returns which entries stay, in
// the same order.
LUMIVEX_APP_CORE_EXPORT std::vector<bool> EditPopupBySettings(const std::vector<int>& ids, const MenuOptions& options);

// The note shown after the environment settings, empty when nothing that
// needs a restart changed.
LUMIVEX_APP_CORE_EXPORT std::string RestartNote(bool toolBarSize, bool panelSizeOrCompositFolder, bool virtualMemory);

// The path offered for a duplicate of the document at `path`: its name
// without a trailing "-<digits>", then "-1", "-2", ... until a name that no
// open document has (isOpen compares as titles do, without regard to case)
// and no file on disk: the numbered frames of a night lie beside their
// source, and a duplicate's first save must not replace one unasked. Empty
// when the search finds none (platform::FirstFreeName): a name too long for
// the file system, a folder that cannot be looked into, too many taken.
LUMIVEX_APP_CORE_EXPORT std::string DuplicateProposal(const std::string& path,
                                                      const std::function<bool(const std::string&)>& isOpen);

// Why the duplicate dialog refuses a title (empty: it takes it): no title,
// the source's own title, or the title of an open document in the source's
// folder (titles compare without regard to case). The dialog stays open.
LUMIVEX_APP_CORE_EXPORT std::string DuplicateTitleRefusal(const std::string& title, const std::string& sourceTitle,
                                                          const std::string& folder,
                                                          const std::function<bool(const std::string&)>& isOpen);

// The question the duplicate dialog asks before it takes a title that names
// a file already there (empty: none is there, or the name cannot be looked
// at, where the duplicate's save asks for a name): the duplicate's save
// would replace it. No keeps the dialog open.
LUMIVEX_APP_CORE_EXPORT std::string DuplicateReplaceQuestion(const std::string& title, const std::string& folder);

}  // namespace lumivex
