// The JPEG reader on any bytes: from memory, the file's header, the whole
// file and a preview.
#include "FuzzSupport.h"

#include "qorjpg/Jpeg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned choice = size ? data[size - 1] : 0;
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);

    CImage memory;
    (void)CJpeg::ReadMemory(manager, &memory, data, size);  // every code is an answer
    const auto path = lumivex::fuzz::WriteInput("input.jpg", data, size);
    CImage header;
    int progressive = 0;
    (void)CJpeg::ReadHeader(&header, path, &progressive);
    if (choice & 2) {
        CImage view;
        (void)CJpeg::ReadViewImage(manager, &view, path, 0, 1 + (choice >> 2));
    } else {
        CImage whole;
        (void)CJpeg::Read(manager, &whole, path);
    }
    return 0;
}
