// The RGB-to-Lab calculator without its window: three 8-bit values in, the
// program's own L*a*b* of them out, truncated toward zero.
#pragma once

#include "qord01_core/Export.h"

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT RgbToLabModel {
    int red = 0, green = 0, blue = 0;
    int L = 0, a = 0, b = 0;

    // Each value / 255 into CColor::RgbToLab. Values above 255 are taken as
    // they are; a negative one reads as 0, as its edit does.
    void Convert();
};

}  // namespace lumivex::dlg
