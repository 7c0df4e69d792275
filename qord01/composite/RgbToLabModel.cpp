/*
 * Turns red, green and blue levels into whole Lab values, first raising negative inputs to 0 in
 * the fields themselves.
 */
#include "qord01/RgbToLabModel.h"

#include "qorimg/ZylColor.h"

#include <algorithm>

namespace lumivex::dlg {

void RgbToLabModel::Convert() {
    red = std::max(red, 0);
    green = std::max(green, 0);
    blue = std::max(blue, 0);
    CColor colour;
    colour.RgbToLab(red / 255.0, green / 255.0, blue / 255.0);
    // The casts cut towards zero: -3.7 becomes -3.
    L = static_cast<int>(colour.GetL());
    a = static_cast<int>(colour.Geta());
    b = static_cast<int>(colour.Getb());
}

}  // namespace lumivex::dlg
