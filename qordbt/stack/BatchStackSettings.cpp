/*
 * Loads and stores the stacking options in one registry section, with a default for each value,
 * and steps the sigma threshold. The two switches pass through an int on their way to and from the
 * registry.
 */
#include "qordbt/BatchStackSettings.h"

#include "qorreg/Registry.h"

#include <algorithm>

namespace lumivex::bt {

void BatchStackSettings::Load() {
    const std::string section = kBatchStackSection;
    int flag = 0;
    (void)CRegistry::Read(section, "Interp", 1, &interpolation, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "Method", 0, &method, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "Sigma", 1.5, &sigma);
    (void)CRegistry::Read(section, "YLine", 100, &rowsPerPass, CRegistry::TYPE_INT);
    // The band loop of the stacker advances by this many rows, so a stored 0 or negative value is
    // raised to 1.
    rowsPerPass = std::max(rowsPerPass, 1);
    (void)CRegistry::Read(section, "SetTargetDir", 0, &flag, CRegistry::TYPE_BOOL);
    setTargetDir = flag != 0;
    (void)CRegistry::Read(section, "BufferImageFile", 1, &flag, CRegistry::TYPE_BOOL);
    bufferImageFile = flag != 0;
}

int BatchStackSettings::Save() const {
    const std::string section = kBatchStackSection;
    int ok = 1;
    ok &= CRegistry::Write(section, "Interp", interpolation, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "Method", method, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "Sigma", sigma) ? 1 : 0;
    ok &= CRegistry::Write(section, "YLine", rowsPerPass, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "SetTargetDir", setTargetDir ? 1 : 0, CRegistry::TYPE_BOOL) ? 1 : 0;
    ok &= CRegistry::Write(section, "BufferImageFile", bufferImageFile ? 1 : 0, CRegistry::TYPE_BOOL) ? 1 : 0;
    return ok;
}

double BatchStackSettings::StepSigma(double sigma, int delta, bool shift) {
    const double step = shift ? 1.0 : 0.1;
    // A negative delta raises sigma: 1.5 goes to 1.6, or to 2.5 with shift, and the clamp holds
    // 10.0 where it is.
    return std::clamp(delta < 0 ? sigma + step : sigma - step, 0.1, 10.0);
}

}  // namespace lumivex::bt
