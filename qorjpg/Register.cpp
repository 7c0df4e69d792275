// qorjpg's reader, writer and format-text reader in the file front.
#include "qorjpg/Jpeg.h"

#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

namespace lumivex::jpeg {

namespace {

int ReadJpeg(const ImageReadRequest& r) { return CJpeg::Read(r.manager, r.image, r.path, r.window, r.caption); }
// The null third argument means the caller is not told the progressive flag here. No manager is
// passed either.
int ReadJpegHeader(const ImageReadRequest& r) {
    return CJpeg::ReadHeader(r.image, r.path, nullptr, r.window, r.caption);
}
// The param pointer is read only when the setting is 0, so it must be set for a culled preview,
// while the whole-image path works without it.
int ReadJpegView(const ImageReadRequest& r) {
    // The setting that makes every preview the whole image, as for TIFF.
    int whole = 0;
    (void)CRegistry::Read("IO", "ViewImageMainRead", 0, &whole, CRegistry::TYPE_BOOL);  // absent: 0
    if (whole) return ReadJpeg(r);
    return CJpeg::ReadViewImage(r.manager, r.image, r.path, r.param->GetCullRatio(), r.param->GetCullStdWidth(),
                                r.window, r.caption);
}

}  // namespace

void RegisterJpegLibrary() {
    ImageReaders::Register(::ImageFileType::kJpeg, {ReadJpeg, ReadJpegHeader, ReadJpegView, {}});
    // The writers are fetched, changed in two fields and put back as one set. Starting from an
    // empty FormatWriters instead would drop whatever other formats had registered.
    FormatWriters writers = GetFormatWriters();
    // CJpeg::Write takes these arguments in the same order, and its return code goes back
    // unchanged.
    writers.writeJpeg = [](CImage* image, const std::string& path, int quality, int progressive,
                           msg::WindowHandle window, const char* caption, int* error) {
        return CJpeg::Write(image, path, quality, progressive, window, caption, error);
    };
    writers.jpegProgressiveMode = [](const std::string& format) { return CJpeg::GetProgressiveMode(format); };
    SetFormatWriters(std::move(writers));
}

}  // namespace lumivex::jpeg
