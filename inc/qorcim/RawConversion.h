// What the Raw mapping of CImage::ChangeBits does with an image's values,
// asked before converting (a writer asks whether a save in an integer type
// would clip).
//
// The Raw mapping moves the values into the destination's range by one
// shift. In the image's own steps where its stored values span no more than
// the range: BSCALE stays and each value comes back as it was. An image
// whose steps are finer than one unit and whose stored values span more
// than the range (a 16-bit frame spread over the 32-bit range, say) goes in
// whole units of its physical values instead (BSCALE 1), each rounded to
// the nearest, so that every value the range holds in units comes back
// within half a unit.
#pragma once

#include "qorcim/Image.h"

namespace lumivex::cim {

// Whether ChangeBits to the integer `type` (8, 16 or 32; either sign, the
// width matters) by the Raw mapping brings every value into the
// destination's range, each coming back within one step of the destination
// (fractions of real samples aside): the stored values span no more than
// the range, or, for an image whose steps are finer than one unit, the
// physical values rounded to whole units do. A value less than a unit
// beyond an end of the range counts as in it, its whole part being so: the
// mapping drops the fraction (255.9 goes to 8 bits as 255, unmoved), and
// the width is tested the same way, on the values moved by a whole shift
// (-0.5 ... 65535.5 fits 16 bits, its minimum clamped onto the range's
// end). True for -32 and -64; false for any other type or an image without
// pixels. Statistics of pixels out of memory raise
// lumivex::CVmMemoryAllocationError.
QORCIM_EXPORT bool RawKeepsValues(const CImage& image, ImageDataType type);

// The whole shift, added to the values in the unit a clip works in (the
// stored values, or the physical ones where `physical`), for an image the
// range [lo, hi] cannot hold whole: of the windows a whole shift gives, one
// that holds the most values, a value held where it comes back within its
// fraction (less than one beyond the range after the shift). `onMean`, the
// shift that centres the values on plane 0's mean, where its window holds
// as many; else, of the fullest, the one whose start lies nearest 0 (0 ...
// 65535 for a frame of counts whose few brightest pixels lie beyond it,
// whichever sign the destination stores; the sky of a frame saved at 8
// bits). The Raw mapping of a clip takes this
// shift. Undefined and infinite values are held by no window. `onMean`
// where the image has no pixels. Raises as RawKeepsValues does.
QORCIM_EXPORT double FullestRawShift(const CImage& image, bool physical, double lo, double hi, double onMean);

// The mapping ChangeBits' Auto takes converting `data` to the integer
// `type`: Raw where the display window of `window` fits the type
// (CImage::IsBitsChangeable) and the Raw mapping keeps every value of
// `data` (RawKeepsValues, its shift recorded in BZERO), else Cooked. A
// window that fits over data that do not (a sum of 0 ... 500,000 shown
// from 10,000 to 20,000, or a window from its larger end to its smaller)
// would otherwise have the data clipped to the window that holds the most
// of them, and the values the window shows could be clamped away. Raises as RawKeepsValues does.
QORCIM_EXPORT ImageChangeBitsLevel AutoLevel(const CImage& window, const CImage& data, ImageDataType type,
                                             bool bSigned);

}  // namespace lumivex::cim
