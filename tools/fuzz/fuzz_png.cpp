// The PNG reader on any bytes: the header alone, the whole image and its
// transparency.
#include "FuzzSupport.h"

#include "qorpng/Png.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.png", data, size);
    const unsigned choice = size ? data[size - 1] : 0;
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);

    CImage header;
    (void)CPng::ReadHeader(&header, path);  // every code is an answer
    CImage whole;
    (void)CPng::Read(manager, &whole, path);
    CPng::Extras extras;
    (void)CPng::ReadExtras(path, extras);
    return 0;
}
