// Stand-in for the count clamp of the processing library: the destination
// receives the source limited to the value range of a source type, so a
// stack of integer frames never shows counts its camera cannot deliver.
// Replaced by the processing library's own class of the same interface.
#pragma once

#include "platform/WinTypes.h"
#include "qorimg/ZylImage.h"

class CImgCountRound : public CZylImage {
public:
    // Integer types (every ImageSourceType but REAL32 and REAL64): 0 to
    // 2^bits - 1; the real types: the finite float range; no type: values
    // unchanged. Only the rectangle (null: the whole image) is limited, the
    // rest is the source as it is. The destination takes the source's shape
    // first when it has another. 1, or 0 for an empty or non-float source
    // (nothing written).
    int Do(ImageSourceType type, CZylImage* source, const lumivex::Rect* rect, int progress);
};
