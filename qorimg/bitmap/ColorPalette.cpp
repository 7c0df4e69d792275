// The 256-colour palette of 8-bit colour bitmaps.
#include "qorimg/ImgColorPalette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t kSaturation = 32000;
constexpr int kBands = 8;
// Base share of each lightness band, lightest first. The weights add up to 240, the same as
// kBandEntries.
constexpr double kWeights[kBands] = {20, 28, 37, 48, 45, 32, 20, 10};
constexpr int kBandEntries = 256 - 16;
constexpr int kFar = 65536;       // distances are capped here
constexpr int kNoEntry = 195075;  // 3 x 255 x 255: farther than any colour

struct Rgb {
    int r, g, b;
};

// The middle of a bin's 8-wide range per component: bin 0 gives (4, 4, 4) and the last bin (252,
// 252, 252).
constexpr Rgb Centre(int i) { return {(i >> 10) * 8 + 4, ((i >> 5) & 31) * 8 + 4, (i & 31) * 8 + 4}; }
constexpr int Lightness(const Rgb& c) { return (std::min({c.r, c.g, c.b}) + std::max({c.r, c.g, c.b})) / 2; }
inline int Distance(const Rgb& a, const tagPaletteColor& e) {
    const int dr = a.r - e.red, dg = a.g - e.green, db = a.b - e.blue;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

int AddColorToHistogram15(std::int32_t* histogram, int colours, std::uint8_t r, std::uint8_t g,
                          std::uint8_t b) noexcept {
    // Five bits per component: (200, 100, 50) goes to 25 x 1024 + 12 x 32 + 6 = bin 25990.
    std::int32_t& c = histogram[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
    if (c == 0) ++colours;
    if (c < kSaturation) ++c;
    return colours;
}

void SetPaletteColor(tagPaletteColor* entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    entry->blue = b, entry->green = g, entry->red = r;
}

int FindNearestPaletteColor(const tagPaletteColor palette[256], std::uint8_t r, std::uint8_t g,
                            std::uint8_t b) noexcept {
    const Rgb c{r, g, b};
    int best = 0, bestDistance = Distance(c, palette[0]);
    for (int i = 1; i < 256; ++i) {
        const int d = Distance(c, palette[i]);
        // The strict comparison gives a tie to the lower entry.
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// Works in place: the counts come in and palette indices go out. The first 240 entries are shared
// among lightness bands and filled by popularity; the last 16 go to the colours worst served so
// far.
void MakePalette256FromHistogram(std::int32_t* histogram, tagPaletteColor palette[256]) {
    for (int i = 0; i < 256; ++i) SetPaletteColor(&palette[i], 0, 0, 0);
    // Per bin: its lightness, and the entry it is mapped to (-1: none yet).
    static thread_local std::vector<int> light, mapped, distance;
    // The work lists outlive the call on each thread, so they must be reset here.
    light.assign(kPaletteHistogramBins, 0);
    mapped.assign(kPaletteHistogramBins, -1);
    distance.assign(kPaletteHistogramBins, 0);
    double N[kBands] = {}, D[kBands] = {};
    for (int i = 0; i < kPaletteHistogramBins; ++i) {
        light[i] = Lightness(Centre(i));
        if (histogram[i] <= 0) continue;
        // Centre lightness runs from 4 to 252, so the band stays within 0 to 7.
        const int band = (255 - light[i]) / 32;
        N[band] += histogram[i];
        D[band] += 1;
    }
    double S = 0.0;
    for (double n : N) S += std::sqrt(n);
    double a[kBands] = {}, total = 0.0;
    for (int b = 0; b < kBands; ++b) {
        double v = S > 0.0 ? kWeights[b] * std::sqrt(N[b]) / S * 8.0 : 0.0;
        // The order of the limits matters: the colour count is applied after the minimum of 8, so
        // a band without colours falls back to 0.
        if (v < 8.0) v = 8.0;
        if (v > D[b]) v = D[b];
        if (v > 1.5 * kWeights[b]) v = 1.5 * kWeights[b];
        a[b] = v;
        total += v;
    }
    // No colour counted: the bands get no entries.
    const double scale = total > 0.0 ? kBandEntries / total : 0.0;
    int start[kBands + 1] = {};
    double sum = 0.0;
    for (int b = 0; b < kBands; ++b) {
        sum += a[b] * scale;
        // Rounding the running sum, not each share, keeps the total right: shares of 2.4, 2.4 and
        // 2.4 end at 2, 5 and 7, giving 2, 3 and 2 entries.
        start[b + 1] = int(sum + 0.5);
    }

    auto take = [&](int entry, int bin) {
        const Rgb c = Centre(bin);
        SetPaletteColor(&palette[entry], std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b));
        mapped[bin] = entry;
    };
    for (int b = 0; b < kBands; ++b) {
        const int lo = 256 - 32 * (b + 1), hi = 256 - 32 * b;
        for (int e = start[b]; e < start[b + 1] && e < 256; ++e) {
            int best = -1;
            std::int32_t bestCount = 0;
            for (int i = 0; i < kPaletteHistogramBins; ++i) {
                if (histogram[i] <= 0 || mapped[i] >= 0 || light[i] < lo || light[i] > hi) continue;
                // On equal counts the later bin wins.
                if (best < 0 || histogram[i] >= bestCount) best = i, bestCount = histogram[i];
            }
            // A band that runs out of unmapped colours fills its remaining entries with the colour
            // of bin 0.
            take(e, best < 0 ? 0 : best);
        }
    }

    const int u = std::min(start[kBands], 256);
    for (int i = 0; i < kPaletteHistogramBins; ++i) {
        if (histogram[i] <= 0 || mapped[i] >= 0) continue;
        int d = u >= 2 ? kFar : kNoEntry;
        const Rgb c = Centre(i);
        // Stops before entry u - 1, which the loop below folds in on its first round through
        // palette[s - 1].
        for (int e = 0; e <= u - 2; ++e) d = std::min(d, Distance(c, palette[e]));
        distance[i] = d;
    }
    for (int s = u; s < 256; ++s) {
        int best = -1, bestDistance = -1;
        for (int i = 0; i < kPaletteHistogramBins; ++i) {
            if (histogram[i] <= 0 || mapped[i] >= 0) continue;
            // Only the entry added last can shorten a distance, so one comparison per bin keeps
            // the minimum over all earlier entries up to date.
            if (s >= 1) distance[i] = std::min(distance[i], std::min(kFar, Distance(Centre(i), palette[s - 1])));
            if (distance[i] > bestDistance) best = i, bestDistance = distance[i];
        }
        take(s, best < 0 ? 0 : best);
    }

    for (int i = 0; i < kPaletteHistogramBins; ++i) {
        if (mapped[i] >= 0)
            histogram[i] = mapped[i];
        else if (histogram[i] > 0) {
            const Rgb c = Centre(i);
            // Colours without an entry of their own take the nearest one, now that all 256 are
            // final.
            histogram[i] = FindNearestPaletteColor(palette, std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b));
        } else {
            histogram[i] = 0;
        }
    }
}
