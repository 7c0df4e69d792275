// The star catalogue on any bytes, chosen by the first byte: 0 the
// description file (read, then searched with whatever file pairs it names
// beside it), 1 one file pair (the first 9538 x 8 bytes as the index, the
// rest as the data file) searched around a few centres, the pole and 0h
// among them.
#include "FuzzSupport.h"

#include "qorimp/GscCatalog.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    GSC gsc;
    gsc.pIndex = GscRegionIndex::Installed();
    if (!gsc.pIndex) return 0;
    std::string description;
    if (data[0] % 2 == 0) {
        description = lumivex::fuzz::WriteInput("catalog.txt", data + 1, size - 1).string();
    } else {
        const std::size_t split = std::min<std::size_t>(size - 1, 9538 * 8);
        (void)lumivex::fuzz::WriteInput("a.idx", data + 1, split);
        (void)lumivex::fuzz::WriteInput("a.dat", data + 1 + split, size - 1 - split);
        const std::string text =
            "FileVersion=2\nName=F\nLocalName=F\nFormatType=GSC\nID=F\nLabelFormat=x\n\n"
            "a.dat,a.idx,0,900\n";
        description =
            lumivex::fuzz::WriteInput("catalog.txt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size())
                .string();
    }
    if (!gsc.description.Read(description)) return 0;
    const double centres[][3] = {{83.8, -5.4, 4.0}, {359.5, 20.0, 3.0}, {10.0, 89.5, 2.0}, {1.0, 1.0, 2.0}};
    for (const auto& c : centres) {
        GscStar* stars = nullptr;
        int count = 0;
        const double centre[2] = {c[0], c[1]};
        if (gsc.Search(&stars, &count, centre, c[2], 20.0) && count > 0) {
            volatile double sum = 0;
            for (int i = 0; i < count; ++i) sum = sum + stars[i].ra + stars[i].dec + stars[i].mag;
        }
    }
    return 0;
}
