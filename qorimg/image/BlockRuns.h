// Runs of lines that lie inside one block of a block-wise store, for the
// kernels that measure whole planes: each run is a plane buffer of its own.
#pragma once

#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cstdint>

namespace lumivex::img {

// Runs of lines [y, y + n) of `planes` (one to three) that lie inside one
// block of each plane, from `top` to `bottom`. A block holds whole lines one
// after the other at the line's width, so a run is addressed as a plane whose
// lines keep their image coordinates: a kernel that works by coordinates gives
// every pixel what the whole-plane run gives it. `run` gets the runs' first
// lines, pinned for the call, with y and n; false from it ends the walk.
// False for no float pixels or a refused run.
template <class Run>
bool ForEachBlockRun(const CZylImage& image, const int* planes, int count, int top, int bottom, Run&& run) {
    const std::int64_t lines = image.GetLinesPerBlock(), h = image.GetHeight();
    if (lines < 1 || count < 1 || count > 3 || image.GetBitsPixel() != DataTypeReal32) return false;
    for (int y0 = top; y0 < bottom;) {
        CVmImage::AutoReleaseHandle pins[3] = {image.ScopedHandle(), image.ScopedHandle(), image.ScopedHandle()};
        float* first[3] = {nullptr, nullptr, nullptr};
        std::int64_t n = bottom - y0;
        for (int k = 0; k < count; ++k) {
            const std::int64_t line = std::int64_t(planes[k]) * h + y0;
            n = std::min(n, (line / lines + 1) * lines - line);
            first[k] = image.GetImageAdr(0, y0, planes[k], CZylImage::ModeReadLock, pins[k]);
            if (!first[k]) return false;
        }
        if (!run(first, y0, int(n))) return false;
        y0 += int(n);
    }
    return true;
}

}  // namespace lumivex::img
