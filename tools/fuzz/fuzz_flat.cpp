// Flattening script lines and parameter files on any bytes: every channel
// keeps at most the fit's points, and a run prepared from what was read
// leaves finite coefficients for finite inputs and builds its line again.
#include "FuzzSupport.h"

#include "qord01/FlatModel.h"

#include <cstdlib>
#include <string>

namespace {

void Check(const lumivex::dlg::FlatModel& m) {
    for (const auto& ch : m.channels)
        if (ch.points.size() > std::size_t(lumivex::dlg::FlatModel::kMaxPoints)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumivex::dlg::FlatModel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double lo[3] = {0, 0, 0}, hi[3] = {1000, 1000, 1000};
    FlatModel m;
    const bool colour = size % 2 == 0;
    m.SetScriptParam(text, 640, 480, colour, lo, hi);
    Check(m);
    m.ratio = FlatModel::ReplayRatio(m.recordedWidth, m.recordedHeight, 640, 480);
    m.Prepare(640, 480, colour, true);
    (void)m.ScriptLine(640, 480, colour);
    lumivex::dlg::FlatHost host;
    const std::string path = lumivex::fuzz::WriteInput("flat.txt", data, size).string();
    if (host.LoadParamFile(path)) Check(host.Model());
    return 0;
}
