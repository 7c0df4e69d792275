// The reader's entries with the raw type as its number, for the file
// front's registration, which cannot see the reader's enumeration.
#pragma once

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>

class CImage;
class CVmManager;

namespace lumivex::nef {

int ReadNefByNumber(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                    int colorInfo, int rawType, CImage* dark, lumivex::msg::WindowHandle window, const char* caption);
int ReadNefHeaderEntry(CImage* image, const std::filesystem::path& path);
int ReadNefViewEntry(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                     lumivex::msg::WindowHandle window, const char* caption);
int IsNefReadableEntry(const std::filesystem::path& path);

}  // namespace lumivex::nef
