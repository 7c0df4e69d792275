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
    int scale = 10000;   // hundredths of a percent: an image pixel covers scale / 10000 printer pixels
    int brightness = 0;  // 0 to 70: the black level goes down by brightness / 256 of the range
};

class LUMIVEX_APP_CORE_EXPORT CStandInDocument {
public:
    // Reads the file as float data; null when the read failed (the file
    // front has shown why).
    static std::unique_ptr<CStandInDocument> Open(const std::shared_ptr<CVmManager>& manager, const std::string& path,
                                                  int showErrors);

    // A document of an image already in memory.
    static std::unique_ptr<CStandInDocument> FromImage(std::shared_ptr<CZylImage> image, const std::string& path);

    const std::string& PathName() const noexcept { return path_; }
    // The file name, the view's caption.
    std::string Title() const;
    CZylImage* Image() const noexcept { return image_.get(); }
    const std::shared_ptr<CZylImage>& ImagePtr() const noexcept { return image_; }
    PrintSettings& Print() noexcept { return print_; }
    const PrintSettings& Print() const noexcept { return print_; }

private:
    std::string path_;
    std::shared_ptr<CZylImage> image_;
    PrintSettings print_;
};

}  // namespace lumivex
