// Automatic choice of a sky (background) rectangle: the square block of the
// lowest mean brightness inside the image without its outer eighths.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgSkySelect : public CZylImage {
public:
    CImgSkySelect() = default;
    CImgSkySelect(const CImgSkySelect& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgSkySelect() override = default;
    CImgSkySelect& operator=(const CImgSkySelect& other) = default;

    // Blocks of the largest of 128, 64 and 32 pixels that fits inside the
    // inner part tile it from its top left corner; a block's mean is the
    // mean of its planes' means. The first block of the lowest mean is
    // written to `rect`: 1. 0 (rect untouched) when no block fits, the image
    // holds no float pixels or `rect` is null.
    [[nodiscard]] int AutoSelect(CRect* rect, int progress) { return AutoSelect(*this, rect, progress); }
    [[nodiscard]] static int AutoSelect(CZylImage& image, CRect* rect, int progress);
};
