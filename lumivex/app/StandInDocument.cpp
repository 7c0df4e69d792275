/*
 * Makes a document either by reading a file or around an image already in memory. Both ways return
 * null rather than a document without an image.
 */
#include "StandInDocument.h"

#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

namespace lumivex {

std::unique_ptr<CStandInDocument> CStandInDocument::Open(const std::shared_ptr<CVmManager>& manager,
                                                         const std::string& path, int showErrors) {
    int autoLevel = 1;
    std::shared_ptr<CZylImage> image = CZylImageIO::ReadFile(manager, path, DataTypeReal32, &autoLevel, showErrors);
    if (!image) return nullptr;
    // Drawing needs display levels, so an image read without them gets default ones.
    if (image->GetLevelMin().empty() && !image->SetDefaultLevel()) return nullptr;
    auto doc = std::make_unique<CStandInDocument>();
    doc->path_ = path;
    doc->image_ = std::move(image);
    return doc;
}

std::unique_ptr<CStandInDocument> CStandInDocument::FromImage(std::shared_ptr<CZylImage> image,
                                                              const std::string& path) {
    // Levels are not filled in here: RenderDisplayRgb refuses an image that comes without them.
    if (!image) return nullptr;
    auto doc = std::make_unique<CStandInDocument>();
    doc->path_ = path;
    doc->image_ = std::move(image);
    return doc;
}

std::string CStandInDocument::Title() const { return CZylImageIO::GetFileName(path_); }

}  // namespace lumivex
