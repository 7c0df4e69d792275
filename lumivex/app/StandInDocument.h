// The program's document until the image document library takes its place:
// one image read through the file front, its path and title, and the print
// settings of its view. Nothing else of a document (history panel, undo,
// saving) is here.
#pragma once

#include "lumivex_app_core/Export.h"

#include <memory>
#include <string>

class CVmManager;
class CZylImage;

namespace lumivex {

// Print settings of one view (the page-setup values).
struct PrintSettings {
    int scale = 100;     // percent of the image's pixels per printer dot
    int brightness = 0;  // 0 to 255, lifts the page's black level
};

class LUMIVEX_APP_CORE_EXPORT CStandInDocument {
public:
    // Reads the file as float data; null when the read failed (the file
    // front has shown why).
    static std::unique_ptr<CStandInDocument> Open(const std::shared_ptr<CVmManager>& manager, const std::string& path,
                                                  int showErrors);

    const std::string& PathName() const noexcept { return path_; }
    // The file name, the view's caption.
    std::string Title() const;
    CZylImage* Image() const noexcept { return image_.get(); }
    const std::shared_ptr<CZylImage>& ImagePtr() const noexcept { return image_; }
    PrintSettings& Print() noexcept { return print_; }

private:
    std::string path_;
    std::shared_ptr<CZylImage> image_;
    PrintSettings print_;
};

}  // namespace lumivex
