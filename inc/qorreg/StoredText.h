// A setting's text exactly as stored, for the few readers that tell an
// empty stored text from a missing value (CRegistry's reads take both for
// the default).
#pragma once

#include "qorreg/Export.h"

#include <optional>
#include <string>

namespace lumivex {

// The text of the user hive, else of the machine hive, an empty one
// included; nothing when neither holds the value. Ignores SHIFT.
QORREG_EXPORT std::optional<std::string> ReadStoredText(const std::string& section, const std::string& name);

}  // namespace lumivex
