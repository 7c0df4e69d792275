// The camera-raw core and the general decoder on any bytes: the first byte
// picks the reader kind and the delivery, the rest is the file. Every entry
// a reader has is run: the readability check, the header, the preview, the
// mosaic, the whole raw area, and the pixel dump with a layout from the
// first bytes.
#include "FuzzSupport.h"

#include "qorraw/CameraRawReader.h"
#include "qorraw/RawDecoder.h"
#include "qorraw/RawImage.h"

#include "qorcim/Image.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    namespace raw = lumivex::raw;
    const std::uint8_t pick = data[0];
    const raw::CameraRawKind* kinds[] = {&raw::DngKind(), &raw::PefKind(), &raw::MrwKind(), &raw::OrfKind()};
    const raw::CameraRawKind& kind = *kinds[pick & 3];
    const int rawType = (pick >> 2) % 3;
    const auto path = lumivex::fuzz::WriteInput("input.raw", data + 1, size - 1);
    const auto manager = lumivex::fuzz::MakeManager((pick & 0x40) != 0);

    (void)raw::IsCameraRawReadable(kind, path);
    {
        CImage image;
        (void)raw::ReadCameraRawHeader(kind, &image, path, {}, nullptr);
    }
    {
        CImage image;
        (void)raw::ReadCameraRawView(kind, manager, &image, path, {}, nullptr);
    }
    {
        CImage image;
        (void)raw::ReadCameraRaw(kind, manager, &image, path, pick >> 7, rawType, nullptr, {}, nullptr);
    }
    {
        CImage image;
        (void)CLibRawImage::Read(manager, &image, path);
    }
    {
        // The layout from the file's own first bytes, bounded to small
        // images so that an input means a read, not a refusal.
        RAWIMAGE layout;
        const std::int32_t types[] = {8, 16, 32, -32, -64};
        layout.type = types[pick % 5];
        layout.width = size > 2 ? 1 + data[1] % 64 : 1;
        layout.height = size > 3 ? 1 + data[2] % 64 : 1;
        layout.planes = (pick & 0x20) ? 3 : 1;
        layout.skip = size > 4 ? data[3] % 16 : 0;
        layout.bigEndian = (pick >> 3) & 1;
        layout.isSigned = (pick >> 4) & 1;
        CImage image;
        (void)CRawImage::Read(manager, &image, path, &layout);
    }
    return 0;
}
