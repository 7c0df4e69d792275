// The Fujifilm reader in the file front.
#include "qorraf/RafLibrary.h"

#include "RafEntry.h"

#include "qorcim/ImageParameters.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorimg/ZylImage.h"

namespace lumivex::raf {

// Stored under "options" as an enum value, so the history shows a name: direction 2 reads back as
// HORIZONTAL.
void SetDirectionParameter(lumivex::ImageParameters& parameters, int direction) {
    parameters.set("options", eHONEYCOMB_DIRECT(direction));
}

// Files the callbacks under format number 17. Call it before the front is asked for that format.
void RegisterRafLibrary() {
    ImageFormatReader reader;
    reader.read = [](const ImageReadRequest& r) {
        // The settings below are read through this pointer, so a request without them ends here
        // with 3.
        if (!r.param) return 3;
        // A dark image counts only while its switch is on.
        CImage* dark = r.param->IsRawDark() ? r.param->GetRawDarkImage() : nullptr;
        return ReadRafByNumber(r.manager, r.image, r.path, r.param->IsRawColorAuto(), int(r.param->GetRawType()),
                               int(r.param->GetRawDirect()), dark, r.window, r.caption);
    };
    reader.readHeader = [](const ImageReadRequest& r) {
        return ReadRafHeaderEntry(r.image, r.path, r.window, r.caption);
    };
    reader.readViewImage = [](const ImageReadRequest& r) {
        return ReadRafViewEntry(r.manager, r.image, r.path, r.window, r.caption);
    };
    reader.isReadable = [](const std::filesystem::path& path) { return IsRafReadableEntry(path); };
    ImageReaders::Register(17, std::move(reader));
    // Read, change one entry, write back: the checks other libraries have set stay in place.
    CameraRawChecks checks = ImageReaders::GetCameraRawChecks();
    checks.rafComponentType = [](const std::filesystem::path& path) { return RafComponentEntry(path); };
    ImageReaders::SetCameraRawChecks(std::move(checks));
}

}  // namespace lumivex::raf
