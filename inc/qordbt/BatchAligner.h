// The alignment of the batch stacking dialog without its window, for the
// methods that need no reference points (phase-only correlation, with the
// window limit and rotation choice of "PrcAlignSetting" read at each run,
// and the brightness centroids): every checked frame of an image
// set is measured against the set's reference frame and the correction is
// stored in the item (negated: dX = -dx, dY = -dy, dRot = -r) and, after a
// completed run, in the method's cache slot of every item.
//
// The caller begins the alignment run on the run state; the aligner checks
// it before every frame, and an abort keeps the frames measured so far, so
// that the next run measures only the rest.
#pragma once

#include "qordbt_core/Export.h"

#include <vector>

class CImageSet;

namespace lumivex::bt {

class BatchRunState;

class QORDBT_CORE_EXPORT BatchAligner {
public:
    BatchAligner(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {}

    // Whether Run computes the method (CAlignment's order).
    static bool Supports(int method);

    // Goes through the items in the given order (model indexes; empty: the
    // set's order), skipping unchecked, already aligned and unreadable
    // items. The reference frame is read through the set's cache when
    // useCache is set. 1 completed; 0 aborted, not supported or a failed
    // correlation (which ends the run at that frame).
    int Run(int method, const std::vector<int>& order, bool useCache);

    // The stored form of a measured value: negated, with magnitudes up to
    // 2^-52 kept as 0 (never a negative zero).
    static double Negated(double v);

private:
    CImageSet& set_;
    BatchRunState& state_;
};

}  // namespace lumivex::bt
