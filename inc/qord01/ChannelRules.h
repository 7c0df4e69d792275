// The value rules of the dialogs with linked colour channels and spin
// buttons.
#pragma once

#include "qord01_core/Export.h"

namespace lumivex::dlg {

// A level pair (minimum, maximum).
struct LevelPair {
    double min = 0.0;
    double max = 0.0;
};

// The linked-channel carry: the RGB pair moved from the red pair `before`
// to `now`; another channel's pair moves both ends by the same fractions of
// its own width. A red pair of zero width leaves the other pair as it is.
QORD01_CORE_EXPORT LevelPair CarryLinked(LevelPair before, LevelPair now, LevelPair other);

// The spin rules. Up steps are taken for:
//   kUpAtOrBelowZero: delta <= 0 steps up, else down, one step;
//   kUpBelowOne:      delta < 1 steps up, else down, one step;
//   kScaledByDelta:   value - delta * step.
enum class SpinRule { kUpAtOrBelowZero, kUpBelowOne, kScaledByDelta };
QORD01_CORE_EXPORT double SpinStep(SpinRule rule, double value, int delta, double step);

}  // namespace lumivex::dlg
