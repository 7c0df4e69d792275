/*
 * Smooths one pixel of an image plane by a weighted mean or a median over its neighbours. Both
 * methods take the offsets from Neighbours and read through Value, which mirrors positions beyond
 * the border back inside.
 */
#include "ImgFilterStandIn.h"

#include "qorimg/ZylImage.h"

#include <algorithm>
#include <array>

namespace {

// The neighbour offsets of the three kinds, centre excluded.
struct Offsets {
    std::array<std::array<int, 2>, 20> d;
    int n;
};

// Kind 1 gives 8 neighbours, kind 2 gives 20 (5 by 5 without centre and corners), and any other
// kind gives 4.
Offsets Neighbours(int kind) {
    Offsets o{};
    if (kind == 1 || kind == 2) {
        const int r = kind == 1 ? 1 : 2;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (dx == 0 && dy == 0) continue;
                if (r == 2 && (dx == -2 || dx == 2) && (dy == -2 || dy == 2)) continue;  // the corners
                o.d[std::size_t(o.n++)] = {dx, dy};
            }
    } else {
        o.d = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
        o.n = 4;
    }
    return o;
}

int Mirror(int i, int n) {
    // With n = 10, -2 becomes 2 and 11 becomes 7. The clamp covers images too small for one
    // reflection.
    if (i < 0) i = -i;
    if (i >= n) i = 2 * (n - 1) - i;
    return std::clamp(i, 0, n - 1);
}

float Value(const CZylImage& image, int x, int y, int plane) {
    return image.GetPixelGrayRaw(Mirror(x, image.GetWidth()), Mirror(y, image.GetHeight()), plane);
}

}  // namespace

float CImgFilter::GetMeanRaw(const CZylImage& image, int x, int y, int kind, double weight, int plane) {
    const Offsets o = Neighbours(kind);
    double sum = 0.0;
    for (int i = 0; i < o.n; ++i) sum += Value(image, x + o.d[std::size_t(i)][0], y + o.d[std::size_t(i)][1], plane);
    const double centre = image.GetPixelGrayRaw(x, y, plane);
    // Neighbours 10, 10, 10, 10 with weight 0.5 and centre 40 give (20 + 40) / 3 = 20.
    return float((sum * weight + centre) / (weight * o.n + 1.0));
}

float CImgFilter::GetMedianRaw(const CZylImage& image, int x, int y, int kind, int plane) {
    const Offsets o = Neighbours(kind);
    std::array<float, 21> v{};
    for (int i = 0; i < o.n; ++i)
        v[std::size_t(i)] = Value(image, x + o.d[std::size_t(i)][0], y + o.d[std::size_t(i)][1], plane);
    v[std::size_t(o.n)] = image.GetPixelGrayRaw(x, y, plane);
    const auto mid = v.begin() + o.n / 2;
    std::nth_element(v.begin(), mid, v.begin() + o.n + 1);
    return *mid;
}
