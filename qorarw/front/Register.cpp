// The Sony reader in the file front.
#include "qorarw/ArwLibrary.h"

#include "ArwEntry.h"

#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorimg/ZylImage.h"

namespace lumivex::arw {

// Fills one ImageFormatReader with callbacks that unpack a request and pass its fields to the Arw
// entry functions, then moves it into ImageReaders under number 21. Only the read callback needs
// r.param, and it answers 3 when that is null.
void RegisterArwLibrary() {
    lumivex::ImageFormatReader reader;
    reader.read = [](const lumivex::ImageReadRequest& r) {
        if (!r.param) return 3;
        // A null dark pointer means raw dark is off in the request's parameters.
        CImage* dark = r.param->IsRawDark() ? r.param->GetRawDarkImage() : nullptr;
        return ReadArwByNumber(r.manager, r.image, r.path, r.param->IsRawColorAuto(), int(r.param->GetRawType()), dark,
                               r.window, r.caption);
    };
    reader.readHeader = [](const lumivex::ImageReadRequest& r) { return ReadArwHeaderEntry(r.image, r.path); };
    reader.readViewImage = [](const lumivex::ImageReadRequest& r) {
        return ReadArwViewEntry(r.manager, r.image, r.path, r.window, r.caption);
    };
    reader.isReadable = [](const std::filesystem::path& path) { return IsArwReadableEntry(path); };
    lumivex::ImageReaders::Register(21, std::move(reader));
}

}  // namespace lumivex::arw
