// The Bitran reader on any bytes: each form answers a code and leaves the
// image empty.
#include "FuzzSupport.h"

#include "qorbrn/Bitran.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.ccd", data, size);
    CImage image;
    CBitranParam options;
    (void)CBitran::Read(lumivex::fuzz::MakeManager(size & 1), &image, path, &options);
    (void)CBitran::ReadHeader(&image, path);
    if (!image.IsEmpty()) std::abort();
    return 0;
}
