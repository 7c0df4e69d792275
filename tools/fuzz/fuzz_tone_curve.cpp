// Tone-curve script lines and curve files on any bytes: the sets rebuilt
// from them hold at most the control's points and finite tables, and a
// direction-pad press keeps them finite.
#include "FuzzSupport.h"

#include "qord01/ToneCurveDialogModel.h"
#include "qorcve/ToneCurveModel.h"
#include "qordcm/ImageDialogCore.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Base : lumivex::ImageDialogCore {};

void Check(const lumivex::dlg::ToneCurveDialogModel& m) {
    for (int s = 0; s < m.Sets(); ++s) {
        if (m.PointCount(s) > m.MaxPoints()) std::abort();
        for (int i = 0; i < m.NumberOfData(); ++i)
            if (!std::isfinite(m.Curve(s)[std::size_t(i)])) std::abort();
    }
    (void)m.ScriptLine();
    (void)m.HistoryParameters();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumivex::dlg::ToneCurveDialogModel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    lumivex::dlg::ToneCurveModel control;
    ToneCurveDialogModel m;
    m.SetScriptParam(text, size % 2 == 0, control);
    Check(m);
    (void)m.DirectionPad(int(size % 4), control);
    Check(m);
    Base base;
    const std::string path = lumivex::fuzz::WriteInput("curve.txt", data, size).string();
    (void)m.ReadFile(base, path, control);
    Check(m);
    return 0;
}
