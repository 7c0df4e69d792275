// The run of the custom composite batch dialog: the checked frames of the
// image set averaged onto a base frame.
//
// The result starts as a copy of the base frame. Every other checked frame
// that reads is placed by its standard points (the fit onto the result's)
// and added onto the result, each addition a composite step recorded as a
// `stack` node; then one arithmetic step divides by the number of frames
// composited, so every frame, the base included, weighs the same and the
// recorded steps give the same pixels again.
//
// With reference tracking on, the reference points taken from the current
// image are searched again in every frame (the centroid within the square of
// the search size around the previous point) and become its standard points.
//
// The method names come from a user's script; a valid choice is required
// for the run, but the composite is always the mean.
#pragma once

#include "qordbt_core/Export.h"

#include "qorimg/ZylColor.h"

#include <functional>
#include <string>
#include <vector>

class CImageSet;
class CImgComposit;
class CZylImage;

namespace lumivex::bt {

class BatchRunState;

class QORDBT_CORE_EXPORT CustomCompositeRun {
public:
    CustomCompositeRun(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {}

    // The names a script registered, in ascending character-code order
    // without repeats; the method index becomes 0 (-1 without names).
    void SetMethodNames(std::vector<std::string> names);
    const std::vector<std::string>& MethodNames() const { return names_; }
    int methodIndex = -1;

    bool refTracking = false;
    int refSearchSize = 10;
    // The current image's reference points (0, 1 or 2).
    void SetReferencePoints(const std::vector<CfPoint>& points) { points_ = points; }
    const std::vector<CfPoint>& ReferencePoints() const { return points_; }

    // Whether a new document exists, the question whether to discard it
    // (true: Yes) and what discarding it does.
    bool hasNewDocument = false;
    std::function<bool()> askDiscard;
    std::function<void()> discard;
    // Told of each checked frame as the run comes to it (its model index),
    // before it is read.
    std::function<void(int item)> onFrame;

    // The base frame: `active` (a model index, -1 none) when it is checked,
    // else the first checked item of `order` that reads; -1 none, -2 when a
    // read was cancelled.
    int FindBase(int active, const std::vector<int>& order);

    // The run: result holds a copy of the base frame (model index base).
    // 1 done; 0 without a valid method, on an abort or without memory.
    int ImageProc(CImgComposit& result, int base, const std::vector<int>& order);
    // Re-measures the tracked points in the frame and makes them its
    // standard points.
    void SetStdPt(CZylImage& frame);
    // The observation time of the checked frames, only when every one has a
    // start, an end and an exposure time.
    void SetTimeCards(CZylImage& result) const;
    // The abort check: lets pending events through; on an abort asks
    // whether to discard the new document. True when the run must stop.
    bool Abort();
    // After a failed run: the abort check once more with the request set.
    void AfterFailure();

    int Composited() const { return composited_; }

private:
    int Composit(CImgComposit& result, int base, const std::vector<int>& order);

    CImageSet& set_;
    BatchRunState& state_;
    std::vector<std::string> names_;
    std::vector<CfPoint> points_;
    bool abort_ = false;
    int composited_ = 0;
};

}  // namespace lumivex::bt
