// Profile (ini) files, the format of the dialogs' parameter files: lines
// "[Section]" and "key=value" in UTF-8, sections and keys compared without
// regard to case, blanks around keys and values ignored, lines starting with
// ";" or "#" kept as comments. Python's configparser (interpolation off)
// reads what is written here, and files it writes are read back.
//
// Values are read at most kProfileValueLimit characters long. Every change
// rewrites the whole file through a temporary file in the same folder that
// replaces it in one rename, so a failure never leaves half a file. Writing
// fails (false) when the folder cannot be written; a missing or unreadable
// file reads as empty. A file of more than 16 MB is no parameter file: it
// reads as empty and is never rewritten.
#pragma once

#include "qordcm_core/Export.h"

#include <string>

namespace lumivex::profile {

inline constexpr std::size_t kProfileValueLimit = 1023;

// The value, or `def` when the section or key is missing.
QORDCM_CORE_EXPORT std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                                          const std::string& def);
// True when the key exists in the section.
QORDCM_CORE_EXPORT bool HasKey(const std::string& path, const std::string& section, const std::string& key);
// Sets the key (made with its section when missing); the file is made when
// missing.
[[nodiscard]] QORDCM_CORE_EXPORT bool WriteString(const std::string& path, const std::string& section,
                                                  const std::string& key, const std::string& value);
// Removes the section with its keys; true also when there was none.
[[nodiscard]] QORDCM_CORE_EXPORT bool RemoveSection(const std::string& path, const std::string& section);

}  // namespace lumivex::profile
