// The exchange with the raw helper program (private to the front).
#pragma once

#include <filesystem>

namespace lumivex::qorios {

// The helper's format check of a Fujifilm file: 1 readable, 0 not, 24 when
// the helper cannot be started.
int CheckRawHelperFormat(const std::filesystem::path& path);

}  // namespace lumivex::qorios
