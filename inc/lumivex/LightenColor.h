// A paler shade of a colour, as the menus and the document's drawing use it:
// through hue, lightness and saturation (each a byte), the saturation
// halved and the lightness raised by a percentage of its distance to 255.
#pragma once

#include "lumivex_frame_core/Export.h"

#include "platform/WinTypes.h"

namespace lumivex {

// 0x00BBGGRR in and out; the percentage 0 to 100.
LUMIVEX_FRAME_CORE_EXPORT Colour LightenColor(Colour colour, int percent);

}  // namespace lumivex
