// The stored settings of the batch stacking dialog, values of section
// "Dialog\BatchStack", and the step rule of its sigma threshold's spin.
#pragma once

#include "qordbt_core/Export.h"

namespace lumivex::bt {

inline constexpr const char* kBatchStackSection = "Dialog\\BatchStack";

struct QORDBT_CORE_EXPORT BatchStackSettings {
    int interpolation = 1;  // "Interp", the order of the interpolation methods
    int method = 0;         // "Method": 0 add, 1 average, 2 sigma clipping, 3 median
    double sigma = 1.5;     // "Sigma", the clipping threshold in standard deviations
    int rowsPerPass = 100;  // "YLine"
    bool setTargetDir = false;
    bool bufferImageFile = true;

    // Reads every value (its default when missing). The rows per pass are at
    // least 1, so a stored 0 or negative value cannot stall the passes.
    void Load();
    // 1 when every value was written.
    int Save() const;

    // The threshold after a spin notification: a negative position change
    // adds 0.1 (1.0 with SHIFT), any other subtracts it; kept in [0.1, 10].
    static double StepSigma(double sigma, int delta, bool shift);
};

}  // namespace lumivex::bt
