// What the reading paths share inside the reader.
#pragma once

#include "qorcrw/Crw.h"

#include <filesystem>
#include <string>

namespace lumivex::crw {

// The stand-ins set for the paths (empty members take the real ones).
CCrw::Paths CurrentPaths();

// The required cards and, when they were written, the property cards of
// the camera: 0, or the first failing step's code. `kind` is the extension
// text.
int WriteCameraCards(const CCrw::ReadArgs& a, const std::string& kind);

// False for a CR3 file whose box tree is not one LibRaw's parser may be
// handed (NestedTree); true for any other file, which LibRaw answers for.
bool LibRawMayOpen(const std::filesystem::path& path);

}  // namespace lumivex::crw
