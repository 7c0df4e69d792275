// The Nikon reader in the file front.
#include "qornef/NefLibrary.h"

#include "NefEntry.h"

#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorimg/ZylImage.h"

namespace lumivex::nef {

// Fills a reader with four small lambdas that unpack the front's request and call the entries of
// NefEntry.h, then registers it under type 15. The raw type crosses as a plain int.
void RegisterNefLibrary() {
    lumivex::ImageFormatReader reader;
    reader.read = [](const lumivex::ImageReadRequest& r) {
        // Only the full read needs the parameters, for colour, raw type and dark frame; the header
        // and view reads do without them.
        if (!r.param) return 3;
        CImage* dark = r.param->IsRawDark() ? r.param->GetRawDarkImage() : nullptr;
        return ReadNefByNumber(r.manager, r.image, r.path, r.param->IsRawColorAuto(), int(r.param->GetRawType()), dark,
                               r.window, r.caption);
    };
    reader.readHeader = [](const lumivex::ImageReadRequest& r) { return ReadNefHeaderEntry(r.image, r.path); };
    reader.readViewImage = [](const lumivex::ImageReadRequest& r) {
        return ReadNefViewEntry(r.manager, r.image, r.path, r.window, r.caption);
    };
    reader.isReadable = [](const std::filesystem::path& path) { return IsNefReadableEntry(path); };
    lumivex::ImageReaders::Register(15, std::move(reader));
}

}  // namespace lumivex::nef
