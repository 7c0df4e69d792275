// The GIF reader on any bytes: the header alone and the first image.
#include "FuzzSupport.h"

#include "qorgif/Gif.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.gif", data, size);
    const unsigned choice = size ? data[size - 1] : 0;
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);

    CImage header;
    (void)CGif::ReadHeader(&header, path);  // every code is an answer
    CImage whole;
    (void)CGif::Read(manager, &whole, path);
    return 0;
}
