/*
 * Ranks the occupied cells by count, gives the leading ones a palette entry each and searches
 * those entries for the rest. The indices are collected in a separate table and replace the counts
 * only in the last loop, since the ranking reads the counts. All allocation comes before the
 * entries are written, so a false return leaves the histogram unchanged and the palette zeroed.
 */
#include "ColorQuantizer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace lumivex::img::bitmap {

bool QuantBuildPalette(std::uint16_t* histogram, std::uint8_t palette[1024]) noexcept {
    std::memset(palette, 0, 1024);
    try {
        std::vector<int> cells;
        for (int i = 0; i < kQuantCells; ++i)
            if (histogram[i]) cells.push_back(i);
        // The cells were gathered in ascending order, so a stable sort is what settles ties in
        // favour of the lower cell.
        std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) { return histogram[a] > histogram[b]; });
        const int entries = int(std::min<std::size_t>(cells.size(), 256));
        int er[256], eg[256], eb[256];
        std::vector<std::uint16_t> index(kQuantCells, 0);
        std::vector<bool> isEntry(kQuantCells, false);
        for (int k = 0; k < entries; ++k) {
            const int c = cells[std::size_t(k)];
            er[k] = (c >> 10) * 8 + 4, eg[k] = ((c >> 5) & 31) * 8 + 4, eb[k] = (c & 31) * 8 + 4;
            palette[4 * k] = std::uint8_t(eb[k]), palette[4 * k + 1] = std::uint8_t(eg[k]);
            palette[4 * k + 2] = std::uint8_t(er[k]);
            index[std::size_t(c)] = std::uint16_t(k);
            isEntry[std::size_t(c)] = true;
        }
        for (int c : cells) {
            if (isEntry[std::size_t(c)]) continue;
            const int r = (c >> 10) * 8 + 4, g = ((c >> 5) & 31) * 8 + 4, b = (c & 31) * 8 + 4;
            // Starts above the largest possible distance, 3 x 248 x 248 = 184512, so the first
            // entry is always accepted.
            int best = 0, bestD = 1 << 30;
            for (int k = 0; k < entries; ++k) {
                const int d = (r - er[k]) * (r - er[k]) + (g - eg[k]) * (g - eg[k]) + (b - eb[k]) * (b - eb[k]);
                if (d < bestD) bestD = d, best = k;
            }
            index[std::size_t(c)] = std::uint16_t(best);
        }
        for (int c : cells) histogram[c] = index[std::size_t(c)];
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace lumivex::img::bitmap
