// The enumerations that operation parameters name and that no operation
// class of this library declares beside itself yet: the resolution unit of
// the resolution change, the tone-curve presets, the pen stroke's painting,
// the nebula smoothing's mask sizes and the time unit and flip of the
// moving-object composites. Each has one C++ type for its registered name
// (the catalogue registers them; a second type under a taken name would
// read nothing), with the numbers its registration gives.
#pragma once

#include <cstdint>

// "ResolutionUnit": a size in pixels or in percent of the source's.
enum class ResolutionUnit : std::int32_t { PIXEL = 0, PERCENT = 1 };

// "ToneCurvePreset".
enum class ToneCurvePreset : std::int32_t { LINEAR = 0, SQRT = 1, LOG = 2, HIGH_CONTRAST = 3, LOW_CONTRAST = 4 };

// "MaskSize".
enum class MaskSize : std::int32_t { NONE = 0, SMALL = 1, MEDIUM = 2, LARGE = 3 };

// "MetcalfTimeUnit".
enum class MetcalfUnitTime : std::int32_t { DAY = 0, HOUR = 1, MIN = 2, SEC = 3 };

// "MetcalfFlip".
enum class MetcalfFlip : std::int32_t { NORMAL = 0, HORIZON = 1, VERTICAL = 2 };

namespace lumivex {

// "DrawPointsType": how a pen stroke's pixels were painted, as its history
// step records it.
enum class DrawPointsType : std::int32_t { COLOR = 0, MEAN = 1, MEDIAN = 2 };

}  // namespace lumivex
