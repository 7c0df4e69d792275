// The Canon reader's registration with the file front.
#include "qorcrw/CrwLibrary.h"

#include "FrontBridge.h"

#include "qorios/ImageReaders.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"

namespace lumivex::crw {

// Connects the front's requests to the bridge functions. The reader is filed under 16, the same
// number that Read_CRWCR2_Use32BitSDK passes to the helper as kCanon.
void RegisterCrwLibrary() {
    ImageFormatReader reader;
    reader.read = [](const ImageReadRequest& r) {
        if (!r.param) return 3;
        // A dark image left in the options is ignored unless its switch is on.
        CImage* dark = r.param->IsRawDark() ? r.param->GetRawDarkImage() : nullptr;
        return ReadForFront(r.manager, r.image, r.path, r.param->IsRawColorAuto(), int(r.param->GetRawType()), dark,
                            r.window, r.caption);
    };
    reader.readHeader = [](const ImageReadRequest& r) {
        return ReadHeaderForFront(r.image, r.path, r.window, r.caption);
    };
    reader.readViewImage = [](const ImageReadRequest& r) {
        return ReadViewForFront(r.manager, r.image, r.path, r.window, r.caption, r.previewOption);
    };
    ImageReaders::Register(16, std::move(reader));
    // The current checks are fetched, two members are replaced and the set is stored again, so
    // checks that other readers registered survive.
    CameraRawChecks checks = ImageReaders::GetCameraRawChecks();
    checks.checkTiffRaw = CheckTiffRawForFront;
    checks.crwIsReadViewImage = IsReadViewForFront;
    ImageReaders::SetCameraRawChecks(std::move(checks));
}

}  // namespace lumivex::crw
