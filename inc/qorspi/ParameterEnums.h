// Parameter enumerations of the catalogue that no operation class owns.
#pragma once

#include <cstdint>

// The unit of the real-valued sizes of a resolution change. Registered as
// "ResolutionUnit".
enum class ResolutionUnit : std::int32_t { PIXEL = 0, PERCENT = 1 };
