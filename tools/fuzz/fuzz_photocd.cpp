// The Photo CD reader on any bytes, at a resolution picked by the first
// byte (the valid ones and those outside 1 to 5).
#include "FuzzSupport.h"

#include "qorpcd/PhotoCD.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int resolution = size ? data[0] % 7 : 3;  // 0 to 6
    if (size) ++data, --size;
    const auto path = lumivex::fuzz::WriteInput("input.pcd", data, size);
    CImage image;
    (void)CPhotoCD::Read(lumivex::fuzz::MakeManager(resolution & 1), &image, path, resolution);
    return 0;
}
