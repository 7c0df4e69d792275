// The Mutoh reader on any bytes, in both layouts: each answers a code and
// leaves the image empty.
#include "FuzzSupport.h"

#include "qormtf/Mutoh.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.mtf", data, size);
    CImage image;
    for (const auto kind : {CMutoh::MUTOH_MTF, CMutoh::MUTOH_BIN}) {
        (void)CMutoh::Read(lumivex::fuzz::MakeManager(size & 1), &image, path, kind);
        (void)CMutoh::ReadHeader(&image, path, kind);
    }
    if (!image.IsEmpty()) std::abort();
    return 0;
}
