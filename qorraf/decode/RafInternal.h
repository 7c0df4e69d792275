// What the reader's source files share.
#pragma once

#include "qorraf/Raf.h"

#include <filesystem>
#include <string>

#include "../front/RafEntry.h"

namespace lumivex::raf {

// The undeveloped Bayer mosaic with its pattern, source type and levels;
// `bits` gets the tag's bit count.
int ReadBayerMosaic(const CRaf::ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int& bits);

}  // namespace lumivex::raf
