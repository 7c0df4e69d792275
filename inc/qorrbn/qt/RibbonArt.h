// The ribbon's pictures, drawn by the program itself: the icon strips of the
// pages and the tabs, the close button, the push pin, the menu button and
// the background logo.
//
// Strips are 24-bit images 15 pixels high with icons of 16 x 15 side by
// side (icon n at x = 16 n); pure red (255, 0, 0) marks transparent pixels.
// A disabled strip holds the same icons in grey.
#pragma once

#include "qorrbn/Export.h"

#include <QImage>

namespace lumivex {

// The bitmap of a ribbon resource id (17110 ... 17149); a null image for any
// other id.
QORRBN_EXPORT QImage RibbonBitmap(int id);
// The 92 x 42 RGBA logo.
QORRBN_EXPORT QImage RibbonLogoImage();
// Whether a pixel of a strip is the transparent key.
inline bool IsRibbonKey(QRgb c) { return (c & 0xFFFFFFu) == 0xFF0000u; }

}  // namespace lumivex
