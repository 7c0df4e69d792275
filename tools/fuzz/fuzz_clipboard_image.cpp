// The clipboard image format's reader on any bytes.
#include "FuzzSupport.h"

#include "qorclp/ClipboardImageFormat.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned choice = size ? data[size - 1] : 0;
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);
    CImage image;
    if (lumivex::clipboard::DecodeImage(data, size, manager, &image) == 0) {
        // What was read writes back as the same bytes.
        std::vector<std::uint8_t> again;
        if (lumivex::clipboard::EncodeImage(image, again) != 0 || again.size() != size ||
            !std::equal(again.begin(), again.end(), data))
            __builtin_trap();
    }
    return 0;
}
