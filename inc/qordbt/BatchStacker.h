// The stacking of the batch stacking dialog without its window: the checked
// frames of an image set, moved by their alignment results, combined into a
// result image by add, average, sigma clipping or median, with one stacking
// node in the result's history naming every source with its alignment.
//
// The caller begins the compositing run on the run state; the stacker checks
// it between frames and passes, and an abort leaves the history untouched.
#pragma once

#include "qordbt_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/ImgInterpolation.h"

#include <array>

class CImageSet;
class CZylImage;
struct SImageSetItem;

namespace lumivex::bt {

class BatchRunState;

enum BatchStackMethod : int { kStackAdd = 0, kStackAverage, kStackSigma, kStackMedian };

struct BatchStackOptions {
    int method = kStackAdd;
    int alignMethod = 0;  // 1 (automatic) turns about the middle, the others about the frame's centre
    CInterp::Method interpolation = CInterp::Method(1);
    double sigma = 1.5;
    int rowsPerPass = 100;  // at least 1
};

class QORDBT_CORE_EXPORT BatchStacker {
public:
    BatchStacker(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {}

    // The result is a 32-bit float image of the frames' size (pixels
    // overwritten). 1 when stacked, 0 on failure or abort. When every
    // checked frame has a start, an end and an exposure, the result's time
    // cards span them: the total exposure for add, else one frame's mean.
    int ImageProc(CZylImage& result, const BatchStackOptions& options);
    // The result's level range per plane: the reference's (plane 0's for a
    // plane it lacks), times the checked count for add.
    static void SetResultLevels(CZylImage& result, const CZylImage& reference, int method, int checked);
    // The checks and questions before a run, in this order: nothing checked
    // or a reference out of the set ends it silently;
    // an excluded reference, a checked frame not aligned, and a slow method
    // (sigma clipping or the median) over a list holding a file each ask
    // through ShowMessage, and a No or Cancel ends it. True to go on.
    static bool CheckValues(const CImageSet& set, int reference, int method);

    // The history operation of a method.
    static const char* OperationName(int method);
    // A source's entry: x, y; rotate unless 0; cx, cy unless automatic.
    static ImageParameters SourceParams(const SImageSetItem& item, const CZylImage& frame, int alignMethod);

private:
    int Composit(CZylImage& result, bool averaging, const BatchStackOptions& options);
    int SortComposit(CZylImage& result, bool sigma, const BatchStackOptions& options);
    void SetTimeCards(CZylImage& result, int method);

    CImageSet& set_;
    BatchRunState& state_;
};

}  // namespace lumivex::bt
