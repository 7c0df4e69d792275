// The lighten and darken composite of the batch dialogs: every checked frame
// placed on the base by the reference points and kept, pixel by pixel, where
// it is brighter (lighten) or darker (darken) than what the result holds.
// In additive lighten each frame is first replaced by the sum of itself and
// the next checked frames (a group of `addCount`), and the loop ends at the
// first frame without a full group behind it.
//
// With tracing on, the reference points taken from the active image are
// searched again in every frame: each frame's point becomes the centroid
// found within the search range around the previous frame's point.
//
// The result carries one stack node, `brighter_stack` or `darker_stack`,
// naming every frame added (with `refpt1`/`refpt2` when traced).
#pragma once

#include "qordbt_core/Export.h"

#include "qorimg/ZylColor.h"

#include <vector>

class CImageSet;
class CZylImage;

namespace lumivex::bt {

class BatchRunState;

enum BrighterMethod : int { kBrighter = 0, kDarker = 1 };

struct QORDBT_CORE_EXPORT BrighterOptions {
    int method = kBrighter;
    bool trace = false;
    int searchRange = 10;  // pixels, 0 … 3000
    bool add = false;      // additive groups (lighten only)
    int addCount = 2;      // 2 … 8
    bool bufferImageFile = false;
};

class QORDBT_CORE_EXPORT BatchBrighterStacker {
public:
    BatchBrighterStacker(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {}

    // The reference points of the active image to be traced (0, 1 or 2).
    void SetTrackedPoints(const std::vector<CfPoint>& points) { tracked_ = points; }
    const std::vector<CfPoint>& Tracked() const { return tracked_; }

    static bool Additive(const BrighterOptions& o) { return o.method == kBrighter && o.add; }

    // result holds a copy of the base frame (model index base, -1 none);
    // order lists the model indexes in list order. 1 done; 0 aborted
    // between frames (no history committed), no memory or a bad method.
    int Composit(CZylImage& result, int base, const std::vector<int>& order, const BrighterOptions& options);
    // Moves every tracked point to the centroid within the search range
    // around it and gives the image the same points.
    void SetStdPt(CZylImage& image, int searchRange);
    // The observation time of the checked frames, only when every one has a
    // start, an end and an exposure time.
    void SetTimeCards(CZylImage& result) const;
    // Additive lighten: the display levels times the group size, from the
    // levels source's planes (plane 0 when it has fewer).
    static void SetAdditiveLevels(CZylImage& result, const CZylImage& levels, int addCount);

private:
    CImageSet& set_;
    BatchRunState& state_;
    std::vector<CfPoint> tracked_;
};

}  // namespace lumivex::bt
