/*
 * Carries up to two reference points from the active image to the other open images, following the
 * drift from one exposure to the next. Collect fills targets_ in order of start time, and Remove
 * and Add move rows between it and pool_, sorting the receiving list again. Run starts at the
 * active row and works outwards, with TraceStdPt searching each image around the place found in
 * its neighbour. The time order matters because it keeps the shift between neighbours small.
 */
#include "qordbt/BatchPosition.h"

#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qordcm/LumivexDocInterface.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>

namespace lumivex::bt {

namespace {

// Returns 0 when the image, its header or the date is absent; Sort treats that value as undated.
double StartTime(CLumivexDocInterface* doc) {
    const auto image = CImageSet::GetDocumentImage(doc);
    const CHeader* header = image ? image->GetHeader() : nullptr;
    double jd = 0;
    return header && header->GetDateTime(&jd) ? jd : 0;
}

}  // namespace

void BatchPositionModel::Sort(std::vector<Row>& rows) const {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // Undated rows go last: times 0, 5, 3 become 3, 5, 0. The stable sort keeps rows with
        // equal times in their previous order.
        if ((a.jd == 0) != (b.jd == 0)) return b.jd == 0;
        return a.jd < b.jd;
    });
}

// Starts over, forgetting earlier removals. Rows keep plain pointers, so the documents must stay
// open while the model uses them.
void BatchPositionModel::Collect(const std::vector<CLumivexDocInterface*>& docs, CLumivexDocInterface* active) {
    targets_.clear();
    pool_.clear();
    active_ = active;
    for (CLumivexDocInterface* doc : docs) {
        if (!doc || !CImageSet::GetDocumentImage(doc)) continue;
        Row row{doc, doc->GetTitle(), StartTime(doc)};
        if (doc->IsFlowEditing()) row.text += std::string(" ") + kFlowEditingNote;
        targets_.push_back(std::move(row));
    }
    Sort(targets_);
}

// Returns the row to select next: removing row 4 of 5 gives 3, and emptying the list gives -1. A
// refused removal returns the row unchanged. The active document stays because Run needs it as its
// start.
int BatchPositionModel::Remove(int row) {
    if (row < 0 || row >= int(targets_.size()) || targets_[std::size_t(row)].doc == active_) return row;
    pool_.push_back(targets_[std::size_t(row)]);
    targets_.erase(targets_.begin() + row);
    Sort(pool_);
    if (targets_.empty()) return -1;
    return std::min(row, int(targets_.size()) - 1);
}

bool BatchPositionModel::Add(int poolRow) {
    if (poolRow < 0 || poolRow >= int(pool_.size())) return false;
    targets_.push_back(pool_[std::size_t(poolRow)]);
    pool_.erase(pool_.begin() + poolRow);
    Sort(targets_);
    return true;
}

BatchPositionModel::Enabling BatchPositionModel::GetEnabling(int selected) const {
    Enabling e;
    // Repeats the conditions of Remove, so the two must change together.
    e.remove = selected >= 0 && selected < int(targets_.size()) && targets_[std::size_t(selected)].doc != active_;
    e.add = !pool_.empty();
    e.ok = !targets_.empty();
    return e;
}

bool BatchPositionModel::HasFlowEditingDocument() const {
    return std::any_of(targets_.begin(), targets_.end(), [](const Row& r) { return r.doc && r.doc->IsFlowEditing(); });
}

int BatchPositionModel::LoadRange() {
    int range = 10;
    (void)CRegistry::Read(kBatchPositionSection, "RefPosRange", 10, &range, CRegistry::TYPE_INT);
    return std::max(range, 0);
}

int BatchPositionModel::SaveRange(int range) {
    return CRegistry::Write(kBatchPositionSection, "RefPosRange", range, CRegistry::TYPE_INT) ? 1 : 0;
}

int BatchPositionModel::StepRange(int range, int delta, bool shift) {
    const int step = shift ? 10 : 1;
    // A zero or negative delta steps up. The ends are clamped: 2995 with shift gives 3000, and 5
    // stepped down with shift gives 0.
    return std::clamp(delta <= 0 ? range + step : range - step, 0, 3000);
}

void BatchPositionModel::TraceStdPt(CZylImage& image, int count, CfPoint* points, int searchRange) {
    // searchRange is the full width of the box. With 10, a point at (100.7, 50.2) is searched from
    // (95, 45) to (105, 55).
    const int r = std::max(searchRange, 0) / 2;
    for (int k = 0; k < count && k < 2; ++k) {
        CfPoint& p = points[k];
        CRect box{int(p.fx) - r, int(p.fy) - r, int(p.fx) + r, int(p.fy) + r};
        double cx = 0, cy = 0;
        image.GetCentroid(cx, cy, &box);
        image.SetStdPt(k, CfPoint(cx, cy));
        // The found centre is written back to the caller's array and becomes the start for the
        // next image.
        p = CfPoint(cx, cy);
    }
}

int BatchPositionModel::Run(int searchRange, const std::function<bool()>& abort,
                            const std::function<void(int row)>& traced) {
    int j = -1;
    for (int i = 0; i < int(targets_.size()); ++i)
        if (targets_[std::size_t(i)].doc && targets_[std::size_t(i)].doc == active_) j = i;
    const auto activeImage = CImageSet::GetDocumentImage(active_);
    // Without the active row and its image there are no starting points, so nothing is traced.
    if (j < 0 || !activeImage) return 0;
    const int n = std::min(activeImage->GetStdPtNum(), 2);
    CfPoint start[2];
    for (int k = 0; k < n; ++k) start[k] = activeImage->GetStdPt(k);
    auto pass = [&](int from, int to, int step) {
        // Each direction takes its own copy of the active image's points; otherwise the backward
        // pass would begin where the last forward image ended.
        CfPoint working[2] = {start[0], start[1]};
        for (int i = from; i != to; i += step) {
            CLumivexDocInterface* doc = targets_[std::size_t(i)].doc;
            if (const auto image = CImageSet::GetDocumentImage(doc)) {
                TraceStdPt(*image, n, working, searchRange);
                doc->UpdateAllViews(0);
            }
            if (traced) traced(i);
            // The abort check follows the work on a row, so images traced up to then keep their
            // new points.
            if (abort && abort()) return false;
        }
        return true;
    };
    const int rows = int(targets_.size());
    // With 5 rows and the active one at 2, this visits 3 and 4, then the next pass visits 1 and 0.
    // An abort here also drops the backward pass.
    if (j < rows - 1 && !pass(j + 1, rows, 1)) return 0;
    if (j > 0 && !pass(j - 1, -1, -1)) return 0;
    return 1;
}

}  // namespace lumivex::bt
