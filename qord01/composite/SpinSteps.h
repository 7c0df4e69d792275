// The step rules the composite models share: a spin steps by the size its
// keys choose (CTRL wins over SHIFT), up for a delta below 1 and down
// otherwise; a value within DBL_EPSILON of 0 shows as 0.
#pragma once

#include "qord01/CompositeModel.h"

#include <cfloat>
#include <cmath>

namespace lumivex::dlg::steps {

inline double Step(int modifiers, double normal, double shift, double control) {
    if (modifiers & CompositeModel::kControlKey) return control;
    if (modifiers & CompositeModel::kShiftKey) return shift;
    return normal;
}

inline double Signed(int delta, double step) { return delta < 1 ? step : -step; }

inline double Tiny0(double v) { return std::fabs(v) <= DBL_EPSILON ? 0.0 : v; }

// The reference points an image holds; none for no image.
template <class ImagePtr>
int Points(const ImagePtr& image) {
    return image ? image->GetStdPtNum() : 0;
}

}  // namespace lumivex::dlg::steps
