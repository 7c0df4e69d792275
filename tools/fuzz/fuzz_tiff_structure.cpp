// The TIFF structure reader of the raw readers on any bytes: the header, the
// chain, and every entry's value bytes.
#include "FuzzSupport.h"

#include "qorraw/TiffStructureReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.arw", data, size);
    auto reader = lumivex::raw::TiffStructureReader::Open(path);
    if (!reader) return 0;
    for (const auto& directory : reader->directories)
        for (const auto& e : directory)
            if (e.type == 1 || e.type == 2 || e.type == 7) (void)reader->ReadValueText(e.value, e.count);
    (void)reader->ReadDirectoryChain(8);
    return 0;
}
