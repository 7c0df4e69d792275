// The mosaic: a base image at an integer offset and a second image placed
// relative to it by a shift and a rotation (degrees, about its standard
// centre) joined on one canvas. The object is the canvas: a 32-bit float
// image of one or three planes, sized by the caller; its levels are not
// changed. Where one image covers a pixel it is taken; where both do, the
// method decides. Samples are bilinear.
//
// A call with a null or pixel-less image, or a canvas that is not one or
// three float planes, writes and records nothing. A single-plane canvas
// whose images all keep their planes in whole blocks is computed in
// parallel over rows; every other call row by row on the calling thread.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>

class QORIMG_EXPORT CImgMosaic : public CZylImage {
public:
    // Registered as "MosaicMethod".
    enum METHOD : std::int32_t { OVERLAP = 0, TRANSPARENT = 1, BRIGHT = 2, DARK = 3 };

    CImgMosaic() = default;
    CImgMosaic(const CImgMosaic& src) : CZylImage(src) {}
    CImgMosaic& operator=(const CImgMosaic&) = delete;
    ~CImgMosaic() override = default;

    // transparent_color: raw units; outside_color: 0..255 display scale,
    // first component used. blend makes every pixel the mean of the two
    // samples. rect: null for the whole canvas. Records "mosaic".
    void Do(CZylImage* base_image, int base_x, int base_y, CZylImage* second_image, double shift_x, double shift_y,
            double rotate, METHOD method, const float* transparent_color, const float* outside_color, int use_level,
            int blend, const CRect* rect, int show_progress);
};
