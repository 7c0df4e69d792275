// The bitmap reader on any bytes, in the file form and the packed form:
// the header alone and the whole image.
#include "FuzzSupport.h"

#include "qorbmp/Bmp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned choice = size ? data[size - 1] : 0;
    const auto path = lumivex::fuzz::WriteInput(choice & 2 ? "input.dib" : "input.bmp", data, size);
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);

    CImage header;
    (void)CBmp::ReadHeader(&header, path);  // every code is an answer
    CImage whole;
    (void)CBmp::Read(manager, &whole, path);
    return 0;
}
