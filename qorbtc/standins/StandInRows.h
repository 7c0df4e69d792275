// Line access of the stand-in filters: lines are copied out of the block
// store before the next fetch, so no address is held across fetches and no
// block needs a lock.
#pragma once

#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumivex::standin {

inline void ReadLine(const CZylImage& image, int y, int plane, std::vector<float>& line) {
    line.resize(std::size_t(image.GetWidth()));
    const float* p = image.GetImageAdr(0, y, plane, CZylImage::ModeRead, nullptr);
    if (p) std::memcpy(line.data(), p, line.size() * sizeof(float));
}

inline void WriteLine(CZylImage& image, int y, int plane, int left, const float* values, int count) {
    if (count <= 0) return;
    float* p = image.GetImageAdr(left, y, plane, CZylImage::ModeWrite, nullptr);
    if (p) std::memcpy(p, values, std::size_t(count) * sizeof(float));
}

// Calls f(x, centre, mean of the eight neighbours) for every pixel of the
// rectangle of each plane (neighbours outside the image are left out) and
// writes what it returns. The source must not be the destination (a written
// line would be read again as the next line's upper neighbour).
template <class F>
void Neighbourhood3x3(CZylImage& dst, const CZylImage& src, const CRect& r, F f) {
    const int W = src.GetWidth(), H = src.GetHeight();
    const int planes = std::min(dst.GetPlanes(), src.GetPlanes());
    if (r.left >= r.right || r.top >= r.bottom) return;
    std::vector<float> above, centre, below, out(std::size_t(r.right - r.left));
    for (int p = 0; p < planes; ++p) {
        for (int y = r.top; y < r.bottom; ++y) {
            if (y > 0) ReadLine(src, y - 1, p, above);
            ReadLine(src, y, p, centre);
            if (y + 1 < H) ReadLine(src, y + 1, p, below);
            for (int x = r.left; x < r.right; ++x) {
                double sum = 0.0;
                int n = 0;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= W) continue;
                    if (y > 0) sum += above[std::size_t(xx)], ++n;
                    if (y + 1 < H) sum += below[std::size_t(xx)], ++n;
                    if (dx != 0) sum += centre[std::size_t(xx)], ++n;
                }
                const float m = centre[std::size_t(x)];
                out[std::size_t(x - r.left)] = n ? f(p, m, float(sum / n)) : m;
            }
            WriteLine(dst, y, p, r.left, out.data(), r.right - r.left);
        }
    }
}

}  // namespace lumivex::standin
