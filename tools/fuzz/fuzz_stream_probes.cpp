// The AVI and MPEG probes on any bytes: the fields, the codec name and the
// MPEG scan, with the message hook answering at once.
#include "FuzzSupport.h"

#include "qorcst/Services.h"
#include "qormov/StreamProbes.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the probe.
    const unsigned choice = size ? data[0] : 0;
    if (size) ++data, --size;
    const auto path = lumivex::fuzz::WriteInput("input.mov", data, size);
    if (choice & 1) {
        CMpegInfo mpeg(path);
        (void)mpeg.Read();
    } else {
        CAviInfo avi(path);
        if (avi.Read()) {
            std::string text;
            (void)avi.GetCompressionName(&text);
        }
    }
    return 0;
}
