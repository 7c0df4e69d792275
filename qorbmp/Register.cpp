// qorbmp's reader and writer in the file front.
#include "qorbmp/Bmp.h"

#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::bmp {

namespace {

int ReadBmp(const ImageReadRequest& r) { return CBmp::Read(r.manager, r.image, r.path, r.window, r.caption); }
int ReadBmpHeader(const ImageReadRequest& r) { return CBmp::ReadHeader(r.image, r.path, r.window, r.caption); }

}  // namespace

void RegisterBmpLibrary() {
    // A bitmap has no reduced form of its own: the preview is the image.
    const ImageFormatReader reader{ReadBmp, ReadBmpHeader, ReadBmp, {}};
    ImageReaders::Register(::ImageFileType::kBmp, reader);
    ImageReaders::Register(::ImageFileType::kDib, reader);
    FormatWriters writers = GetFormatWriters();
    writers.writeBmp = [](CImage* image, const std::string& path, int bits, msg::WindowHandle window,
                          const char* caption, int* error) {
        // The front hands over its own document images, which are
        // processing images; anything else has no bitmap form.
        auto* zyl = dynamic_cast<CZylImage*>(image);
        return zyl ? CBmp::Write(zyl, path, bits, window, caption, error) : 6;
    };
    SetFormatWriters(std::move(writers));
}

}  // namespace lumivex::bmp
