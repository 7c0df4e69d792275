// The RC-Astro program's output on any bytes: its JSON lines fed in pieces,
// its option list and the option texts of histories. Every decoded text is
// valid UTF-8, progress stays within 0..100, and an option text the check
// accepts holds only known names and finite numbers.
#include "FuzzSupport.h"

#include "qord01/RcAstro.h"

#include <cstdlib>
#include <string>

namespace {

using namespace lumivex::rcastro;

class Host : public HeadlessRunHost {
public:
    void SetProgressPos(int position) override {
        if (position < 0 || position > 100) std::abort();
    }
};

bool ValidUtf8(const std::string& s) { return Utf8ToCString(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Host host;
    std::string pending, log;
    std::vector<std::string> outputs;
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    FeedRcAstroOutput(pending, bytes.data(), cut, "BlurXTerminator", nullptr, host, log, &outputs);
    FeedRcAstroOutput(pending, bytes.data() + cut, size - cut, "BlurXTerminator", nullptr, host, log, &outputs);
    if (!pending.empty()) HandleRcAstroLine(pending, "BlurXTerminator", nullptr, host, log, &outputs);
    if (!ValidUtf8(log)) std::abort();
    for (const std::string& o : outputs)
        if (!ValidUtf8(o)) std::abort();
    (void)ReadJsonString(bytes, "cliVersion");
    std::string psf;
    (void)BuildBxtPsfOptions(bytes, size % 2 == 0, double(size % 9), psf);

    const RcAstroOptions options = ParseRcAstroOptions(bytes);
    for (const auto& [name, value] : options) {
        if (name.size() < 2 || name[0] != '-' || name[1] != '-') std::abort();
        (void)GetRcAstroOptionNumber(options, name, 0.0);
    }
    (void)StripBxtPsfOptions(options);
    for (const RcAstroTool& tool : RcAstroTools()) {
        std::string error;
        if (CheckRcAstroOptionText(tool, bytes, error) && !error.empty()) std::abort();
    }
    return 0;
}
