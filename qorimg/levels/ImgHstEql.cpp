// Exact histogram equalisation by rank. Each pixel's bin comes from the
// edge test alone (the count and the list agree, so no pixel is dropped);
// the bins are sorted in parallel and ranked on the calling thread.
#include "LevelFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/PixelSort.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

constexpr int kBins = 258;

// The bin whose edges hold v (edge_j <= v < edge_j+1), from the counting
// quotient moved until the edge test agrees; -1 for NaN.
int BinOf(double v, double min, double diff, const double* edges) {
    if (std::isnan(v)) return -1;
    const double q = (v - min) / diff * 256.0;
    int j = std::isnan(q) || q < 0.0 ? 0 : q >= kBins ? kBins - 1 : int(q);
    while (j > 0 && v < edges[j]) --j;
    while (j < kBins - 1 && v >= edges[j + 1]) ++j;
    return v >= edges[j] && v < edges[j + 1] ? j : -1;
}

}  // namespace

int CImgHstEql::Do(CZylImage* source, bool debug) {
    if (!lv::SourceUsable(*this, source) || GetWidth() < source->GetWidth() || GetHeight() < source->GetHeight() ||
        GetPlanes() < source->GetPlanes())
        return 0;
    lumivex::ImageParameters params;
    if (debug) params.set("DEBUG", true);
    auto record = lumivex::make_unary_history_committer(this, "histogram_equalization", source, params, nullptr);
    const int w = source->GetWidth(), h = source->GetHeight(), planes = source->GetPlanes();
    const double N = double(w) * double(h);
    ShowProgressInit(1, 6177, planes * kBins);
    std::vector<std::int16_t> bin(std::size_t(w) * std::size_t(h));
    for (int p = 0; p < planes; ++p) {
        // The plane's extremes (NaN passed over), as the statistics keep
        // them: in float.
        const lv::PlaneRows srows(*source, p);
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (int y = 0; y < h; ++y) {
            std::optional<lv::HeldRow> held;
            const float* row = srows.Row(0, y, held);
            for (int x = 0; x < w; ++x) lo = std::min(lo, row[x]), hi = std::max(hi, row[x]);
        }
        if (!(lo <= hi)) lo = hi = 0.0f;    // no number in the plane
        (void)source->SetLevel(p, lo, hi);  // the setter keeps max above min itself
        const float diff = hi - lo;
        double edges[kBins + 1];
        for (int j = 0; j <= 256; ++j) edges[j] = double(lo) + double(diff) * 0.00390625 * j;
        edges[257] = double(hi) + 1.0;
        edges[258] = std::numeric_limits<double>::infinity();
        // A constant plane has no range to spread over: its destination stays
        // as it was.
        if (!(diff > 0.0f) || !std::isfinite(diff)) {
            (void)ShowProgress(kBins);  // the operation always runs to its end
            continue;
        }
        std::vector<int> count(kBins, 0);
        for (int y = 0; y < h; ++y) {
            std::optional<lv::HeldRow> held;
            const float* row = srows.Row(0, y, held);
            for (int x = 0; x < w; ++x) {
                const int j = BinOf(row[x], lo, diff, edges);
                bin[std::size_t(y) * w + x] = std::int16_t(j);
                if (j >= 0) ++count[std::size_t(j)];
            }
        }
        std::vector<CPixelSort> lists(kBins);
        for (int j = 0; j < kBins; ++j) lists[std::size_t(j)].Alloc(count[std::size_t(j)] + 100);
        // Filled in raster order, so a stable sort keeps raster order among
        // equal values.
        for (int y = 0; y < h; ++y) {
            std::optional<lv::HeldRow> held;
            const float* row = srows.Row(0, y, held);
            for (int x = 0; x < w; ++x) {
                const int j = bin[std::size_t(y) * w + x];
                if (j < 0) continue;
                CPixelSort& list = lists[std::size_t(j)];
                if (list.Count() == list.Capacity()) list.Grow(list.Capacity() * 2 + 16);
                list.Add(x, y, row[x]);
            }
        }
#pragma omp parallel for schedule(dynamic)
        for (int j = 0; j < kBins; ++j) {
            CPixelSort& list = lists[std::size_t(j)];
            if (list.Count() > 0) {
                if (debug)
                    list.Sort();
                else
                    list.SortRandomTie();
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        }
        const lv::PlaneRows drows(*this, p, true);
        double k = 0.0;
        for (const CPixelSort& list : lists) {
            const CPixelSort::Entry* e = list.Entries();
            for (int i = 0; i < list.Count(); ++i, k += 1.0) {
                std::optional<lv::HeldRow> held;
                drows.Row(e[i].x, e[i].y, held)[0] = float(double(lo) + k * double(diff) / N);
            }
        }
    }
    ShowProgressEnd();
    record.commit();
    return 1;
}
