#include "qordbt/BatchAligner.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"

#include "qordcm/PrcStarAlign.h"
#include "qorimg/Alignment.h"
#include "qorimg/ZylImage.h"

#include <cmath>
#include <numeric>

namespace lumivex::bt {

bool BatchAligner::Supports(int method) { return method == CAlignment::AUTO || method == CAlignment::CENTROID; }

double BatchAligner::Negated(double v) { return std::fabs(v) <= 0x1p-52 ? 0.0 : -v; }

int BatchAligner::Run(int method, const std::vector<int>& order, bool useCache) {
    if (!Supports(method)) return 0;
    const int ref = set_.GetRefIdx();
    if (ref < 0 || ref >= set_.GetSize()) return 0;
    // The reference is held here for the whole run: later reads never
    // reuse its image.
    const CImageSet::ImagePtr reference = set_.GetImage(ref, 0, nullptr, nullptr, useCache ? 1 : 0);
    if (!reference) return 0;
    // The settings as they are now: the settings dialog may have changed them.
    const CPrcAlignSetting setting;
    std::vector<int> rows = order;
    if (rows.empty()) {
        rows.resize(std::size_t(set_.GetSize()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    for (const int i : rows) {
        if (state_.ShouldStop(kRunAlign)) return 0;
        if (i < 0 || i >= set_.GetSize()) continue;
        SImageSetItem& item = set_.GetAt(i);
        if (!item.bUsed || item.bAligned) continue;
        double dx = 0, dy = 0, r = 0;
        if (i != ref) {
            const CImageSet::ImagePtr image = set_.GetImage(i, 0, nullptr, nullptr, 0);
            if (!image) continue;
            if (method == CAlignment::CENTROID) {
                (void)image->GetFitPrmFromCentroid(reference.get(), dx, dy);
            } else {
                CPrcStarAlign align;
                align.SetRectSize(setting.GetAutoLimit());
                // A failed measurement ends the run; the frames done so far keep their results.
                if (!align.CalcBySinglePOC(image.get(), reference.get(), &dx, &dy,
                                           setting.IsAutoCalcRotate() ? &r : nullptr))
                    return 0;
            }
        }
        item.dX = Negated(dx);
        item.dY = Negated(dy);
        item.dRot = Negated(r);
        item.dScale = 1.0;
        item.bAligned = 1;
    }
    set_.SaveAlignCache(method);
    return 1;
}

}  // namespace lumivex::bt
