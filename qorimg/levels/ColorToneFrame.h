// Loops the colour and tone operations share: pointwise rows of one plane
// (serial or over the OpenMP team, one progress step per line) and the
// whole-plane kernel with the row form as its fallback.
#pragma once

#include "LevelFrame.h"

#include <optional>

namespace lumivex::img::levels {

// f(destination row, source row, pixel count) for every line of the
// rectangle on plane p.
template <class F>
void PlaneLines(CZylImage& dst, const CZylImage& src, int p, const Rect& r, bool parallel, F f) {
    if (r.Empty()) return;
    const PlaneRows drows(dst, p, true), srows(src, p);
    const int n = r.Width();
    if (!parallel) {
        for (int y = r.top; y < r.bottom; ++y) {
            std::optional<HeldRow> dh, sh;
            const float* s = srows.Row(r.left, y, sh);
            float* d = drows.Row(r.left, y, dh);
            f(d, s, n);
            (void)dst.ShowProgress(1);  // these operations always run to their end
        }
        return;
    }
    LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = r.top; y < r.bottom; ++y) {
        errors.Run([&] {
            std::optional<HeldRow> dh, sh;
            const float* s = srows.Row(r.left, y, sh);
            float* d = drows.Row(r.left, y, dh);
            f(d, s, n);
            (void)dst.ShowProgress(1);  // these operations always run to their end
        });
    }
    errors.Rethrow();
}

// The kernel on plane p, or the row form when the kernel or its paste
// failed (the destination then holds no partial kernel result: the kernel
// writes the plane only when it succeeds).
template <class F>
void KernelOrLines(CZylImage& dst, const CZylImage& src, int p, const Rect& r, const PlaneKernel& kernel, F f) {
    if (!RunPlaneKernel(src, dst, p, r, kernel)) PlaneLines(dst, src, p, r, false, f);
}

}  // namespace lumivex::img::levels
