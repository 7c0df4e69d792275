// The pixel-mapping analysis file on any bytes: the first two bytes give the
// size of the frame the listed files would have, the rest is the file. A
// file is accepted with exactly one record per pixel of that size, or
// refused leaving the analysis and the list as they were.
#include "FuzzSupport.h"

#include "qorcst/Services.h"
#include "qordbt/PixelMapAnalysis.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int w = 1 + data[0] % 16, h = 1 + data[1] % 16;
    const std::string path = lumivex::fuzz::WriteInput("analysis.csv", data + 2, size - 2).string();
    lumivex::bt::PixelMapAnalysis analysis;
    std::vector<std::string> files{"kept"};
    const auto outcome = analysis.ReadCsv(path, files, [&](const std::string&, int& width, int& height) {
        width = w;
        height = h;
        return true;
    });
    if (outcome == lumivex::bt::PixelMapAnalysis::Outcome::Done) {
        if (analysis.Records().size() != std::size_t(w) * std::size_t(h) || files.empty()) std::abort();
    } else if (analysis.HasRecords() || files != std::vector<std::string>{"kept"}) {
        std::abort();
    }
    return 0;
}
