// Custom filter files on any bytes: reading never places a weight outside
// the kernel, and an accepted or refused file leaves finite, whole sets.
#include "FuzzSupport.h"

#include "qorcst/Services.h"
#include "qord01/CustomFilterFile.h"
#include "qordcm/ImageDialogCore.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumivex::dlg::CustomFilterFile;
    lumivex::ImageDialogCore io;
    lumivex::dlg::CustomFilterRecords sets;
    sets.current = lumivex::dlg::CustomFilterSet::Default();
    sets.records.fill(sets.current);
    const std::string path = lumivex::fuzz::WriteInput("filter.txt", data, size).string();
    (void)CustomFilterFile::Update(io, path, sets, 0);
    for (const auto& s : sets.records)
        for (double w : s.kernel)
            if (!std::isfinite(w)) std::abort();
    return 0;
}
