// The preview of the batch stacking dialog: by display mode the focused
// frame aligned onto the reference, the average of every checked frame
// aligned, or the largest absolute difference between the reference and any
// other checked frame aligned. Frames are composited with their stored
// correction, turned about their standard centre unless the alignment is
// the automatic one.
#pragma once

#include "qordbt_core/Export.h"

#include "qorimg/ImgInterpolation.h"

#include <string>

class CImageSet;
class CZylImage;

namespace lumivex::bt {

enum BatchPreviewMode : int { kPreviewSource = 0, kPreviewAverage, kPreviewDifference };

class QORDBT_CORE_EXPORT BatchPreview {
public:
    explicit BatchPreview(CImageSet& set) : set_(set) {}

    // Computes the mode's picture into preview (keeping its shape). focused
    // is a model index (-1: none). 1 drawn; 0 nothing drawn (no focused
    // frame in the source mode) or no memory for the work images.
    int Compute(CZylImage& preview, int mode, int focused, int alignMethod, CInterp::Method interpolation);

    // The preview document's title for the mode: the frame's name, the
    // average or the absolute difference after "位置合わせプレビュー".
    static std::string Title(int mode, const std::string& frameName);

private:
    CImageSet& set_;
};

}  // namespace lumivex::bt
