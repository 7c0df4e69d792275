/*
 * Stacks the checked images of a list into one result by taking the brighter or the darker pixel.
 * Composit walks the rows in the order given, aligns each frame to the result and merges it into a
 * separate accumulator, either alone or as the sum of a group of frames. The result's pixels are
 * replaced after the last row, so a stop on the way leaves them as they were, and SetTimeCards
 * then sets the merged time. While tracing, tracked_ carries the reference points from one frame
 * to the next, which makes the row order matter.
 */
#include "qordbt/BatchBrighter.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

namespace lumivex::bt {

namespace {

// The destination sets the size, so the source must be at least as wide and high. A plane the
// source lacks is filled from its plane 0, which spreads a grey image over three colour planes.
void Copy(CZylImage& dest, const CZylImage& src) {
    for (int p = 0; p < dest.GetPlanes(); ++p)
        for (int y = 0; y < dest.GetHeight(); ++y) {
            float* to = dest.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            const float* from = src.GetImageAdr(0, y, p < src.GetPlanes() ? p : 0, CZylImage::ModeRead, nullptr);
            if (to && from) std::copy(from, from + dest.GetWidth(), to);
        }
}

}  // namespace

void BatchBrighterStacker::SetStdPt(CZylImage& image, int searchRange) {
    // The box is centred on the point's last position, and the centroid found becomes the next
    // centre. A range of 20 searches 10 pixels to either side, so a point may drift far over a run
    // but by no more than about 10 between two frames.
    const int r = searchRange / 2;
    for (std::size_t k = 0; k < tracked_.size() && k < 2; ++k) {
        CfPoint& p = tracked_[k];
        CRect box{int(p.fx) - r, int(p.fy) - r, int(p.fx) + r, int(p.fy) + r};
        double cx = 0, cy = 0;
        image.GetCentroid(cx, cy, &box);
        image.SetStdPt(int(k), CfPoint(cx, cy));
        p = CfPoint(cx, cy);
    }
}

int BatchBrighterStacker::Composit(CZylImage& result, int base, const std::vector<int>& order,
                                   const BrighterOptions& o) {
    if (o.method != kBrighter && o.method != kDarker) return 0;
    const CImgComposit::Method method = o.method == kBrighter ? CImgComposit::BRIGHTER : CImgComposit::DARKER;
    const bool additive = Additive(o);
    // A sum takes from 2 to 8 frames: 1 becomes 2 and 12 becomes 8.
    const int addCount = std::clamp(o.addCount, 2, 8);
    ImageParameters params;
    // The history gets the points as they stand before the loop, since SetStdPt moves them with
    // each frame. A point with a negative coordinate is left out.
    if (o.trace) {
        const char* names[] = {"refpt1", "refpt2"};
        for (std::size_t k = 0; k < tracked_.size() && k < 2; ++k)
            if (tracked_[k].fx >= 0 && tracked_[k].fy >= 0)
                params.set(names[k], std::vector<double>{tracked_[k].fx, tracked_[k].fy});
    }
    StackHistoryCommitter committer(&result, o.method == kBrighter ? "brighter_stack" : "darker_stack", params,
                                    nullptr);
    // Groups overlap in additive mode: with three frames to a sum, the third row is fetched for
    // the groups starting at the first, second and third rows.
    const int useCache = additive && o.bufferImageFile ? 1 : 0;
    // The running result; composited in place (the composite reads a copy).
    auto acc = std::make_unique<CImgComposit>();
    if (!acc->Create(result)) {
        (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return 0;
    }
    // The accumulator starts with the result's own pixels. That is why the loop skips the base
    // row, except in additive mode, where the base also starts a group.
    Copy(*acc, result);
    auto place = [&](CZylImage& frame, double& dx, double& dy, double& rot) {
        dx = dy = rot = 0;
        (void)result.GetFitPrm(&frame, dx, dy, rot);
    };
    const int rows = static_cast<int>(order.size());
    int added = 0;
    for (int i = 0; i < rows; ++i) {
        const int item = order[std::size_t(i)];
        if (!set_.IsUsed(item)) continue;
        int cancelled = 0;
        auto frame = set_.GetImage(item, 0, nullptr, &cancelled, useCache);
        if (cancelled || state_.ShouldStop(kRunComposit)) return 0;
        if (!frame || (!additive && item == base)) continue;
        if (o.trace) SetStdPt(*frame, o.searchRange);
        double dx = 0, dy = 0, rot = 0;
        place(*frame, dx, dy, rot);
        if (state_.ShouldStop(kRunComposit)) return 0;
        const SImageSetItem& record = set_.GetAt(item);
        if (record.pDoc)
            committer.add(frame.get(), {});
        else
            committer.add(std::filesystem::path(set_.GetFile(item)), {});
        ++added;
        std::shared_ptr<CZylImage> placed = frame;
        if (additive) {
            // With five checked rows and groups of three, the rows 0, 1 and 2 start a group; at
            // row 3 two rows are left and the loop ends.
            if (rows < i + addCount) break;  // no full group behind this frame
            // The group's sum: this frame and the next checked ones, each
            // placed as it aligns to the result.
            auto sum = std::make_shared<CImgComposit>();
            auto work = std::make_shared<CImgComposit>();
            if (!sum->Create(*frame) || !work->Create(*frame)) {
                (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
                return 0;
            }
            Copy(*sum, *frame);
            int taken = 1;
            for (int j = i + 1; j < rows && taken < addCount; ++j) {
                const int next = order[std::size_t(j)];
                if (!set_.IsUsed(next)) continue;  // an unchecked row widens the window
                auto other = set_.GetImage(next, 0, nullptr, nullptr, useCache);
                ++taken;
                if (!other) continue;
                double ox = 0, oy = 0, orot = 0;
                place(*other, ox, oy, orot);
                // The sum stays in the first frame's position, so the others are moved by the
                // difference: with dx 3 and ox 5 the shift is 2. The finished sum is then placed
                // once with dx, dy and rot.
                work->Do(sum.get(), other.get(), ox - dx, oy - dy, orot - rot, 1, CImgComposit::ADD, CInterp::BILINEAR,
                         0);
                // Do has put the new total into work; the swap makes it the sum for the next turn
                // and frees the old one as the target.
                std::swap(sum, work);
            }
            placed = sum;
        }
        acc->Do(acc.get(), placed.get(), dx, dy, rot, 1, method, CInterp::BILINEAR, 0);
    }
    Copy(result, *acc);
    if (added) committer.commit();
    SetTimeCards(result);
    return 1;
}

void BatchBrighterStacker::SetTimeCards(CZylImage& result) const {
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
    // The time is written when every checked image gave its start, end and exposure. One missing
    // value would make the total too small, so the cards are then left alone.
    if (n == 0 || n != set_.GetUsedSize() || !header) return;
    (void)header->SetMidDateTime(start, end, total, n, total / n);
}

// Adding frames multiplies their values, so levels of 100 to 4000 become 400 to 16000 for a sum of
// four.
void BatchBrighterStacker::SetAdditiveLevels(CZylImage& result, const CZylImage& levels, int addCount) {
    for (int p = 0; p < result.GetPlanes(); ++p) {
        const int from = p < levels.GetPlanes() ? p : 0;
        (void)result.SetLevel(p, addCount * levels.GetLevelMin(from), addCount * levels.GetLevelMax(from));
    }
}

}  // namespace lumivex::bt
