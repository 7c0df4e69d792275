// The count clamp of stacked results.
#include "qorimg/ImgCountRound.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr int kCaptionCountRound = 6208;

}  // namespace

void CImgCountRound::GetRange(ImageSourceType type, float* low, float* high) {
    float lo = 0.0f, hi = FLT_MAX;
    if (type == SourceTypeReal32 || type == SourceTypeReal64)
        lo = -FLT_MAX;
    else
        hi = float(std::pow(2.0, double(type)) - 1.0);
    for (int p = 0; p < 3; ++p) low[p] = lo, high[p] = hi;
}

int CImgCountRound::Do(CZylImage& destination, ImageSourceType type, CZylImage* source, CRect* rect, int showProgress) {
    float low[3], high[3];
    GetRange(type, low, high);
    return Do(destination, low, high, source, rect, showProgress);
}

int CImgCountRound::Do(CZylImage& destination, const float* low, const float* high, CZylImage* source, CRect* rect,
                       int showProgress) {
    if (!low || !high || !source || source->IsEmpty() || source->GetBitsPixel() != DataTypeReal32) return 0;
    if (destination.IsEmpty()) return 1;  // no region to write
    if (destination.GetBitsPixel() != DataTypeReal32) return 0;
    const int W = destination.GetWidth(), H = destination.GetHeight(), P = destination.GetPlanes();
    // The bounds are given for at most three planes.
    if (P > 3) return 0;
    int left = 0, top = 0, right = W, bottom = H;
    destination.NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return 1;
    // The source is read at the destination's coordinates.
    if (source->GetPlanes() < P || source->GetWidth() < right || source->GetHeight() < bottom) return 0;

    destination.ShowProgressInit(showProgress, kCaptionCountRound, (bottom - top) * P);
    const int w = right - left;
    for (int p = 0; p < P; ++p) {
        const float lo = low[p], hi = high[p];
        for (int y = top; y < bottom; ++y) {
            CVmImage::AutoReleaseHandle in = source->ScopedHandle();
            const float* s = source->GetImageAdr(left, y, p, ModeReadLock, in);
            CVmImage::AutoReleaseHandle out = destination.ScopedHandle();
            float* d = destination.GetImageAdr(left, y, p, ModeLock, out);
            if (s && d)
                for (int x = 0; x < w; ++x) {
                    const float v = s[x];
                    d[x] = v > hi ? hi : v < lo ? lo : v;
                }
            (void)destination.ShowProgress(1);  // the clamp always runs to its end
        }
    }
    destination.ShowProgressEnd();
    return 1;
}
