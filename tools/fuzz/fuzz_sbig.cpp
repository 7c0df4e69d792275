// The SBIG reader on any bytes, under the names that pick its two forms:
// the header alone, the whole frame, and the frame written back raw and
// compressed and read again.
#include "FuzzSupport.h"

#include "qorsbg/Sbig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the name: the ST-4 form goes by its extension.
    static const char* const kNames[] = {"input.sbig", "input.st4", "input.ST7"};
    const unsigned choice = size ? data[0] : 0;
    if (size) ++data, --size;
    const auto path = lumivex::fuzz::WriteInput(kNames[choice % 3], data, size);
    const auto manager = lumivex::fuzz::MakeManager(choice & 8);

    CImage header;
    (void)CSbig::ReadHeader(&header, path);  // every code is an answer
    CImage whole;
    if (CSbig::Read(manager, &whole, path) != 0) return 0;
    const unsigned long subtype = CSbig::GetSbigType(&whole);
    // Under the default name, as the front saves: the reader tells the two
    // forms apart by themselves.
    const auto copy = lumivex::fuzz::RunDir() / "copy.sbig";
    for (const unsigned long bit : {0UL, CSbig::kCompressionBit}) {
        if (CSbig::Write(&whole, copy, subtype | bit) != 0) std::abort();  // a frame read is a frame written
        CImage back;
        if (CSbig::Read(manager, &back, copy) != 0) std::abort();
    }
    return 0;
}
