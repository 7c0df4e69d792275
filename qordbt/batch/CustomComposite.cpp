/*
 * Adds the used frames of an image set onto a result image, each shifted and rotated to match, and
 * divides the sum by the number of frames in it. ImageProc checks that a method is selected, lets
 * Composit run the loop, and after a success has SetTimeCards merge the frames' times into the
 * result's header. The result must already hold the base frame on entry, because the loop skips
 * that one. abort_ is shared by these steps: ImageProc clears it, and a cancelled read or Abort
 * sets it.
 */
#include "qordbt/CustomComposite.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <new>

namespace lumivex::bt {

// Sorting comes first because std::unique drops only neighbouring duplicates. An empty list gives
// index -1, which ImageProc refuses.
void CustomCompositeRun::SetMethodNames(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names_ = std::move(names);
    methodIndex = names_.empty() ? -1 : 0;
}

// Returns the active item if it is in range and used, otherwise the first used item in the order
// that can be read. -1 means none could be read, -2 that a read was cancelled.
int CustomCompositeRun::FindBase(int active, const std::vector<int>& order) {
    if (active >= 0 && active < set_.GetSize() && set_.IsUsed(active)) return active;
    for (const int item : order) {
        if (!set_.IsUsed(item)) continue;
        if (onFrame) onFrame(item);
        int cancelled = 0;
        auto image = set_.GetImage(item, 0, nullptr, &cancelled, 0);
        if (cancelled) return -2;
        if (image) return item;
    }
    return -1;
}

// Each centroid found becomes the centre of the search in the next frame, so the box follows a
// slow drift. With refSearchSize 21, h is 10, and a point at (100.7, 50.2) is searched from 90 to
// 110 and from 40 to 60.
void CustomCompositeRun::SetStdPt(CZylImage& frame) {
    const int h = refSearchSize / 2;
    for (std::size_t k = 0; k < points_.size() && k < 2; ++k) {
        CfPoint& p = points_[k];
        const int x = int(p.fx), y = int(p.fy);
        CRect box{x - h, y - h, x + h, y + h};
        double cx = 0, cy = 0;
        frame.GetCentroid(cx, cy, &box);
        frame.SetStdPt(int(k), CfPoint(cx, cy));
        p = CfPoint(cx, cy);
    }
}

bool CustomCompositeRun::Abort() {
    if (state_.ShouldStop(kRunComposit)) abort_ = true;
    if (!abort_) return false;
    if (hasNewDocument && askDiscard && askDiscard()) {
        if (discard) discard();
        hasNewDocument = false;
    }
    return true;
}

// abort_ is raised only so that Abort reaches its question about discarding the new document; it
// is lowered again for the next run.
void CustomCompositeRun::AfterFailure() {
    state_.End(kRunComposit);
    abort_ = true;
    (void)Abort();
    abort_ = false;
}

int CustomCompositeRun::Composit(CImgComposit& result, int base, const std::vector<int>& order) {
    // The sum so far: each addition reads the previous one from here.
    std::unique_ptr<CZylImage> buffer;
    try {
        buffer = std::make_unique<CZylImage>(result);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Starts at 1 for the base frame already in the result.
    composited_ = 1;
    for (const int item : order) {
        if (!set_.IsUsed(item)) continue;
        if (onFrame) onFrame(item);
        int cancelled = 0;
        auto frame = set_.GetImage(item, 0, nullptr, &cancelled, 0);
        if (cancelled) abort_ = true;
        if (Abort()) return 0;
        if (!frame || item == base) continue;
        if (refTracking) SetStdPt(*frame);
        double dx = 0, dy = 0, angle = 0;
        // A frame without a fit is still added, unshifted.
        if (!result.GetFitPrm(frame.get(), dx, dy, angle)) dx = dy = angle = 0;
        if (Abort()) return 0;
        result.Do(buffer.get(), frame.get(), dx, dy, angle, 1, CImgComposit::ADD, CInterp::BILINEAR, 0.0, 0, 0, 0.0, 0,
                  nullptr, 0, -1);
        ++composited_;
        try {
            *buffer = result;
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    if (composited_ > 1)
        CImgCalculation::Run(result, double(composited_), CImgCalculation::DIV, 0, buffer.get(), nullptr, 0);
    return 1;
}

int CustomCompositeRun::ImageProc(CImgComposit& result, int base, const std::vector<int>& order) {
    if (methodIndex < 0 || methodIndex >= int(names_.size())) return 0;
    abort_ = false;
    if (!Composit(result, base, order)) return 0;
    SetTimeCards(result);
    return 1;
}

// The start is the earliest and the end the latest of the frames. Exposures of 60 and 120 pass on
// a total of 180 and a mean of 90. If one used frame lacks a time, the header stays as it was.
void CustomCompositeRun::SetTimeCards(CZylImage& result) const {
    double start = 0, end = 0, total = 0;
    int n = 0;
    for (int i = 0; i < set_.GetSize(); ++i) {
        if (!set_.IsUsed(i)) continue;
        auto image = set_.GetImageHeader(i);
        const CHeader* header = image ? image->GetHeader() : nullptr;
        double s = 0, e = 0, exposure = 0;
        if (!header || !header->GetDateTime(&s) || !header->GetEndDateTime(&e) || !header->GetExposureTime(&exposure))
            continue;
        start = n ? std::min(start, s) : s;
        end = n ? std::max(end, e) : e;
        total += exposure;
        ++n;
    }
    CHeader* header = result.GetHeader();
    if (n == 0 || n != set_.GetUsedSize() || !header) return;
    (void)header->SetMidDateTime(start, end, total, n, total / n);
}

}  // namespace lumivex::bt
