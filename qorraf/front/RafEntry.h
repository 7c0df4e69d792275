// The reader's entries with the raw type and the honeycomb direction as
// numbers, for the file front's registration, which cannot see the
// reader's enumeration of the raw type (the front's read options name
// theirs the same).
#pragma once

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>

class CImage;
class CVmManager;
namespace lumivex {
class ImageParameters;
}

namespace lumivex::raf {

int ReadRafByNumber(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                    int colorAuto, int rawType, int direction, CImage* dark, lumivex::msg::WindowHandle window,
                    const char* caption);
int ReadRafHeaderEntry(CImage* image, const std::filesystem::path& path, lumivex::msg::WindowHandle window,
                       const char* caption);
int ReadRafViewEntry(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path,
                     lumivex::msg::WindowHandle window, const char* caption);
int IsRafReadableEntry(const std::filesystem::path& path);
int RafComponentEntry(const std::filesystem::path& path);

// Records the honeycomb direction as "options", by the name of its
// enumeration.
void SetDirectionParameter(lumivex::ImageParameters& parameters, int direction);

}  // namespace lumivex::raf
