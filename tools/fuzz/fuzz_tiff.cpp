// The TIFF reader on any bytes: the header alone, the whole first image, the
// reduced preview and what the file holds beyond the first image.
#include "FuzzSupport.h"

#include "qortif/Tiff.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.tif", data, size);
    const unsigned choice = size ? data[size - 1] : 0;
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);

    CImage header;
    (void)CTiff::ReadHeader(&header, path);  // every code is an answer
    CImage whole;
    (void)CTiff::Read(manager, &whole, path);
    CImage preview;
    (void)CTiff::ReadViewImage(manager, &preview, path, (choice >> 1) & 1, (choice & 2) ? 0.5 : 3.0);
    CTiff::Extras extras;
    (void)CTiff::ReadExtras(path, extras);
    return 0;
}
