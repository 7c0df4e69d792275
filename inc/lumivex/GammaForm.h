// The monitor gamma dialog's values without a toolkit, and how they map onto
// the monitor gamma set (CGamma): the grey gamma as a value -100 to 100
// (gamma = 100 / (value + 100)), and per colour, by the mode, the black
// points (0), the colour gammas as 128 / value (1) or the white points (2),
// each 0 to 255.
#pragma once

#include "lumivex_app_core/Export.h"

#include <array>

class CGamma;

namespace lumivex {

struct LUMIVEX_APP_CORE_EXPORT GammaForm {
    bool on = true;
    int gamma = 0;  // -100 to 100
    int mode = 1;   // 0 black points, 1 colour gammas, 2 white points
    std::array<int, 3> values{128, 128, 128};
};

// The form of the set, its colour values read for the mode.
LUMIVEX_APP_CORE_EXPORT GammaForm GammaFormOf(const CGamma& set, int mode);
// The colour values of another mode, read from the set (what the form held
// for the old mode and was not applied is dropped).
LUMIVEX_APP_CORE_EXPORT void LoadGammaMode(GammaForm& form, const CGamma& set, int mode);
// Puts the form into the set (the on flag too) and recomputes its tables.
LUMIVEX_APP_CORE_EXPORT void ApplyGammaForm(const GammaForm& form, CGamma& set);
// OK: the form into the set, then the set saved (section "Gamma"). Cancel:
// the stored set read again.
LUMIVEX_APP_CORE_EXPORT void AcceptGammaForm(const GammaForm& form, CGamma& set);
LUMIVEX_APP_CORE_EXPORT void CancelGammaForm(CGamma& set);

}  // namespace lumivex
