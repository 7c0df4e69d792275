/*
 * Copies a float image into this object and limits the pixels inside a rectangle to the value
 * range of a source type. The range and the rectangle are settled first, then a single pass copies
 * line by line and clamps where the rectangle applies.
 */
#include "standins/CountRoundStandIn.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

int CImgCountRound::Do(ImageSourceType type, CZylImage* source, const lumivex::Rect* rect, int progress) {
    (void)progress;  // a single pass over the lines; nothing to report
    if (!source || source->IsEmpty() || source->GetBitsPixel() != DataTypeReal32) return 0;
    const int W = source->GetWidth(), H = source->GetHeight(), P = source->GetPlanes();
    // In place there is nothing to create. Any other destination is made anew only when its shape
    // or pixel type differs.
    if (this != source &&
        (IsEmpty() || GetWidth() != W || GetHeight() != H || GetPlanes() != P || GetBitsPixel() != DataTypeReal32)) {
        if (!Create(*source)) return 0;
    }
    double lo = -DBL_MAX, hi = DBL_MAX;
    if (type == SourceTypeReal32 || type == SourceTypeReal64) {
        lo = -FLT_MAX;
        hi = FLT_MAX;
    } else if (type != SourceTypeNone) {
        lo = 0.0;
        // The type's value is its bit count: 16 gives 65536 - 1 = 65535 as the upper limit.
        hi = std::ldexp(1.0, static_cast<int>(type)) - 1.0;
    }
    int left = 0, top = 0, right = W, bottom = H;
    if (rect) NormalizeRect(rect, left, top, right, bottom);
    for (int p = 0; p < P; ++p)
        for (int y = 0; y < H; ++y) {
            // Both handles live for one line, so the read and the write address stay locked
            // together while the pixel loop uses them.
            CVmImage::AutoReleaseHandle in = source->ScopedHandle();
            const float* s = source->GetImageAdr(0, y, p, ModeReadLock, in);
            CVmImage::AutoReleaseHandle out = ScopedHandle();
            float* d = GetImageAdr(0, y, p, ModeLock, out);
            if (!s || !d) return 0;
            const bool inside = y >= top && y < bottom;
            for (int x = 0; x < W; ++x) {
                const double v = s[x];
                d[x] = inside && x >= left && x < right ? static_cast<float>(std::clamp(v, lo, hi)) : s[x];
            }
        }
    return 1;
}
