// The 24-bit picture of an image as the display shows it, for printing.
//
// Each pixel's display value per plane, as the image's 0-255 value: 0 at
// or below the level minimum, 255 at or above the maximum (NaN too), else
// trunc((v - minimum) / range * 255). One plane gives grey (L, L, L); three or more give red, green and
// blue from planes 0, 1 and 2. Rows run top-down as the image holds them;
// the result is packed RGB, three bytes a pixel, no row padding.
//
// Printing lifts the picture: with brightness b, each plane's level minimum
// is lowered by range x b / 256 for this render only (the maximum stays, so
// the range grows by as much); the image's own levels are never changed.
#pragma once

#include "lumivex_app_core/Export.h"

#include <cstdint>
#include <vector>

class CImage;

namespace lumivex {

// False when the image has no pixels or levels, or the bytes cannot be had;
// rgb is then empty.
[[nodiscard]] LUMIVEX_APP_CORE_EXPORT bool RenderDisplayRgb(const CImage& image, int brightness,
                                                            std::vector<std::uint8_t>& rgb);

// The display value of one sample (the rule above).
LUMIVEX_APP_CORE_EXPORT std::uint8_t DisplayLevel(double v, double levelMin, double levelRange);

}  // namespace lumivex
