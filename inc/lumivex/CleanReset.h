// The reset of every user setting and the user data, asked for by the
// "/CLEAN" switch. One generation survives as ".bak": the user folder
// U = <local data>/Orlenwick/lumivex10 becomes U.bak (through U.$$$, so that a
// folder in use fails before anything is lost) and the settings key "10.0"
// becomes "10.0.bak".
//
// The forced delete removes read-only entries too (a folder without write
// permission is made writable first), removes a symbolic link as the link
// and never follows it, and never leaves the given folder.
#pragma once

#include "lumivex_app_core/Export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumivex {

// Removes the folder and everything below it. True when nothing is left at
// the path (also when there was nothing).
[[nodiscard]] LUMIVEX_APP_CORE_EXPORT bool ForceRemoveTree(const std::filesystem::path& path);

// The user folder under the local data folder.
LUMIVEX_APP_CORE_EXPORT std::filesystem::path ResetUserFolder(const std::filesystem::path& localData);

// The reset itself; false when the user folder could not be moved aside
// (in use). An empty localData fails.
[[nodiscard]] LUMIVEX_APP_CORE_EXPORT bool ResetUserSettings(const std::filesystem::path& localData);

// The texts of the reset dialogue.
LUMIVEX_APP_CORE_EXPORT std::string ResetQuestionText();
LUMIVEX_APP_CORE_EXPORT std::string ResetFailedText();
LUMIVEX_APP_CORE_EXPORT std::string ResetDoneText();
LUMIVEX_APP_CORE_EXPORT std::string ResetSkippedText();
LUMIVEX_APP_CORE_EXPORT std::string ResetStartText();

// The start's word on a settings file that could not be parsed: kept aside
// as `keptAs` with the defaults in force, or, with no kept copy, left as
// `file` with nothing saved in this run.
LUMIVEX_APP_CORE_EXPORT std::string DamagedSettingsText(const std::string& file, const std::string& keptAs);
// The start's word on values of the settings file that their settings do
// not accept ("section\name = value" each), now back at their defaults.
LUMIVEX_APP_CORE_EXPORT std::string RefusedSettingsText(const std::vector<std::string>& values);

}  // namespace lumivex
