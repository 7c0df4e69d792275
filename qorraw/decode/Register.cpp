// The pixel-dump reader and the camera-raw readers in the file front.
#include "qorraw/RawImage.h"

#include "qorraw/CameraRawReader.h"

#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorimg/ZylImage.h"

namespace lumivex::raw {

namespace {

// Connects the pixel-dump reader and the camera-raw readers to the format table of the file front.
// For a dump, LayoutOf turns the read parameters into the layout that both the full read and the
// header read use. For a camera raw, the registered lambdas carry a pointer to the kind and
// forward each request to the shared functions.
RAWIMAGE LayoutOf(const CReadParam& p) {
    RAWIMAGE l;
    l.type = p.GetBitsPixel();
    l.width = p.GetWidth();
    l.height = p.GetHeight();
    l.planes = p.GetPlanes();
    l.skip = p.GetHeaderSize();
    l.bigEndian = p.GetByteOrder();
    l.isSigned = p.GetSigned();
    return l;
}

int ReadDump(const ImageReadRequest& r) {
    // Without parameters there is no layout, and the file itself cannot supply one.
    if (!r.param) return 3;
    const RAWIMAGE l = LayoutOf(*r.param);
    return CRawImage::Read(r.manager, r.image, r.path, &l, r.window, r.caption);
}

// The header of a dump is its layout: nothing in the file tells more.
int ReadDumpHeader(const ImageReadRequest& r) {
    if (!r.param || !r.image) return 3;
    const RAWIMAGE l = LayoutOf(*r.param);
    // Only size and plane count are tested and the file is not opened, so a 0 from here does not
    // promise that ReadDump will succeed.
    if (l.width <= 0 || l.height <= 0 || (l.planes != 1 && l.planes != 3)) return 5;
    r.image->SetBitsPixel(ImageDataType(l.type));
    r.image->SetSigned(l.isSigned != 0);
    r.image->SetWidth(l.width);
    r.image->SetHeight(l.height);
    r.image->SetPlanes(l.planes);
    r.image->SetOrgWidth(l.width);
    r.image->SetOrgHeight(l.height);
    r.image->SetOrgPlanes(l.planes);
    r.image->SetSourceType(ImageSourceType(l.type));
    r.image->SetOrgFileName(r.path);
    return 0;
}

}  // namespace

void RegisterCameraRawReader(int type, const CameraRawKind& kind) {
    // The lambdas keep this pointer and not a copy, so the kind must live as long as the
    // registration does.
    const CameraRawKind* k = &kind;
    ImageFormatReader reader;
    reader.read = [k](const ImageReadRequest& r) {
        if (!r.param) return 3;
        // The dark image counts only while its switch is on; otherwise null is passed and no dark
        // is used.
        CImage* dark = r.param->IsRawDark() ? r.param->GetRawDarkImage() : nullptr;
        return ReadCameraRaw(*k, r.manager, r.image, r.path, r.param->IsRawColorAuto(), int(r.param->GetRawType()),
                             dark, r.window, r.caption);
    };
    reader.readHeader = [k](const ImageReadRequest& r) {
        return ReadCameraRawHeader(*k, r.image, r.path, r.window, r.caption);
    };
    reader.readViewImage = [k](const ImageReadRequest& r) {
        return ReadCameraRawView(*k, r.manager, r.image, r.path, r.window, r.caption);
    };
    reader.isReadable = [k](const std::filesystem::path& path) { return IsCameraRawReadable(*k, path); };
    ImageReaders::Register(type, std::move(reader));
}

void RegisterRawImageReader() {
    // The full read fills two slots, and the last slot holds no function.
    ImageReaders::Register(::ImageFileType::kByteImage, {ReadDump, ReadDumpHeader, ReadDump, {}});
}

}  // namespace lumivex::raw
