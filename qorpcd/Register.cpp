// qorpcd's reader in the file front.
#include "qorpcd/PhotoCD.h"

#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::pcd {

namespace {

// The resolution the user chose for this file (Base when the options have none).
int Resolution(const ImageReadRequest& r) { return r.param ? r.param->GetPcdResolution() : 3; }

int ReadPcd(const ImageReadRequest& r) {
    return CPhotoCD::Read(r.manager, r.image, r.path, Resolution(r), r.window, r.caption);
}

// The smallest resolution serves as the preview.
int ReadPcdPreview(const ImageReadRequest& r) {
    return CPhotoCD::Read(r.manager, r.image, r.path, 1, r.window, r.caption);
}

}  // namespace

void RegisterPhotoCdLibrary() {
    ImageReaders::Register(::ImageFileType::kPhotoCd, ImageFormatReader{ReadPcd, {}, ReadPcdPreview, {}});
}

}  // namespace lumivex::pcd
