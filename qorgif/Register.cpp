// qorgif's reader, writer and format-text reader in the file front.
#include "qorgif/Gif.h"

#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::gif {

namespace {

int ReadGif(const ImageReadRequest& r) { return CGif::Read(r.manager, r.image, r.path, r.window, r.caption); }
int ReadGifHeader(const ImageReadRequest& r) { return CGif::ReadHeader(r.image, r.path, r.window, r.caption); }

}  // namespace

void RegisterGifLibrary() {
    // A GIF has no reduced form of its own: the preview is the image.
    ImageReaders::Register(::ImageFileType::kGif, {ReadGif, ReadGifHeader, ReadGif, {}});
    FormatWriters writers = GetFormatWriters();
    writers.writeGif = [](CImage* image, const std::string& path, int kind, msg::WindowHandle window,
                          const char* caption, int* error) {
        // The front hands over its own document images, which are
        // processing images; anything else has no bitmap form.
        auto* zyl = dynamic_cast<CZylImage*>(image);
        return zyl ? CGif::Write(zyl, path, kind, window, caption, error) : 6;
    };
    writers.gifType = [](const std::string& format) { return CGif::GetType(format); };
    SetFormatWriters(std::move(writers));
}

}  // namespace lumivex::gif
