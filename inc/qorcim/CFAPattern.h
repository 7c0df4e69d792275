// Colour-filter-array patterns of camera sensors.
#pragma once

#include <string_view>

// The 2 x 2 cell of a Bayer sensor read in raster order (RGGB: red, green,
// green, blue), and the four honeycomb (HC_) arrangements.
enum class CFAPattern : int {
    NONE = 0,
    RGGB = 1,
    GRBG = 2,
    BGGR = 3,
    GBRG = 4,
    GMYC = 5,
    HC_BGRG = 11,
    HC_RGBG = 12,
    HC_GBGR = 13,
    HC_GRGB = 14,
};

namespace lumivex {

// The four-letter display name of a pattern ("RGGB", ..., "BGRG" for
// HC_BGRG); empty for NONE and for values that name no pattern.
constexpr std::string_view CFAPatternName(CFAPattern pattern) noexcept {
    switch (pattern) {
        case CFAPattern::RGGB: return "RGGB";
        case CFAPattern::GRBG: return "GRBG";
        case CFAPattern::BGGR: return "BGGR";
        case CFAPattern::GBRG: return "GBRG";
        case CFAPattern::GMYC: return "GMYC";
        case CFAPattern::HC_BGRG: return "BGRG";
        case CFAPattern::HC_RGBG: return "RGBG";
        case CFAPattern::HC_GBGR: return "GBGR";
        case CFAPattern::HC_GRGB: return "GRGB";
        case CFAPattern::NONE: break;
    }
    return {};
}

}  // namespace lumivex
