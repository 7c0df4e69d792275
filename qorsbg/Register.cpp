// qorsbg's reader, writer and subtype checks in the file front.
#include "qorsbg/Sbig.h"

#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::sbig {

namespace {

// These adapters unpack a read request into CSbig's argument lists. The header one passes no
// manager, because CSbig::ReadHeader describes the image without allocating its plane.
int ReadSbig(const ImageReadRequest& r) { return CSbig::Read(r.manager, r.image, r.path, r.window, r.caption); }
int ReadSbigHeader(const ImageReadRequest& r) { return CSbig::ReadHeader(r.image, r.path, r.window, r.caption); }

}  // namespace

void RegisterSbigLibrary() {
    // A camera frame has no reduced form of its own: the preview is the frame.
    ImageReaders::Register(::ImageFileType::kSbig, ImageFormatReader{ReadSbig, ReadSbigHeader, ReadSbig, {}});
    // The current writers are taken, only the SBIG entries are replaced, and the whole set is put
    // back. Starting from an empty FormatWriters would drop whatever entries were set before.
    FormatWriters writers = GetFormatWriters();
    writers.sbigType = [](const CImage* image) { return static_cast<int>(CSbig::GetSbigType(image)); };
    writers.sbigIsType = [](int subtype, const std::string& extension) {
        // The subtype arrives as an int and may carry the compression bit; IsSbigType clears that
        // bit before it compares.
        return CSbig::IsSbigType(static_cast<unsigned>(subtype), extension);
    };
    writers.sbigIsWritable = [](const CImage* image, int subtype) {
        return CSbig::IsWritable(image, static_cast<unsigned>(subtype));
    };
    writers.sbigCompression = [](const std::string& format) { return CSbig::GetSbigCompression(format); };
    writers.writeSbig = [](CImage* image, const std::string& path, unsigned subtype, msg::WindowHandle window,
                           const char* caption,
                           int* error) { return CSbig::Write(image, path, subtype, window, caption, error); };
    SetFormatWriters(std::move(writers));
}

}  // namespace lumivex::sbig
