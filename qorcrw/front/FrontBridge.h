// The reader's entry points as the file front calls them, free of the
// reader's own header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#pragma once

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>

class CImage;
class CVmManager;

namespace lumivex::crw {

int ReadForFront(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path, int colorInfo,
                 int rawType, CImage* dark, msg::WindowHandle window, const char* caption);
int ReadHeaderForFront(CImage* image, const std::filesystem::path& path, msg::WindowHandle window, const char* caption);
int ReadViewForFront(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                     msg::WindowHandle window, const char* caption, int option);
int CheckTiffRawForFront(const std::filesystem::path& path);
int IsReadViewForFront(const std::filesystem::path& path, int option);

}  // namespace lumivex::crw
