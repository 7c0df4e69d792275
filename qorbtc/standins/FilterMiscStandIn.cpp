/*
 * Replaces single pixels by the mean of the neighbours around them, either where a map marks them
 * or where they stand out too far. Both kinds of repair pass through Filter, which copies the
 * source to the destination, works out the region from the context and calls a lambda once for
 * each plane. The lambda reads the source and writes only the pixels to be replaced, so the others
 * keep their copied values.
 */
#include "qorbtc/RawDevStandIns.h"

#include "qorimg/ImageProcExecuteContext.h"

#include <algorithm>

namespace {

// Intersects the image with the context's partial rectangle, or takes the whole image when there
// is none. A rectangle beyond the image comes out reversed, for example left 120 and right 100 for
// a width of 100, and the pixel loops then do nothing.
CRect Region(const CZylImage* image, lumivex::ImageProcExecuteContext* context) {
    CRect r{0, 0, image->GetWidth(), image->GetHeight()};
    if (context && context->partial_rect()) {
        const CRect* p = context->partial_rect();
        r = {std::max(0, p->left), std::max(0, p->top), std::min(r.right, p->right), std::min(r.bottom, p->bottom)};
    }
    return r;
}

bool SameShape(const CZylImage* a, const CZylImage* b) {
    return a && b && !a->IsEmpty() && !b->IsEmpty() && a->GetWidth() == b->GetWidth() &&
           a->GetHeight() == b->GetHeight();
}

// A distance of 2 keeps the row and column parity, so in a 2x2 colour mosaic the neighbours carry
// the same colour as the pixel itself.
int SiteStep(int cfa, int sitewise) {
    if (!sitewise) return 1;
    if (cfa >= 1 && cfa <= 4) return 2;
    if (cfa >= 11 && cfa <= 14) return 2;
    return 1;
}

// dst takes src; the callback then rewrites pixels inside the region.
template <class F>
int Filter(CZylImage* dst, CZylImage* src, lumivex::ImageProcExecuteContext* context, F f) {
    // A destination that is empty or of another shape is accepted, since the copy below fills it;
    // both pointers and a filled source are required.
    if (!SameShape(dst, src) && !(dst && src && !src->IsEmpty())) return 0;
    if (dst != src && !dst->CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return 0;
    const CRect r = Region(dst, context);
    for (int p = 0; p < dst->GetPlanes(); ++p) f(p, r);
    return 1;
}

}  // namespace

int CImgFilterMisc::PixelMapping(CZylImage* dst, CZylImage* map, int cfa, CZylImage* src,
                                 lumivex::ImageProcExecuteContext* context, int sitewise) {
    if (!SameShape(map, src)) return 0;
    const int step = SiteStep(cfa, sitewise);
    const int W = src->GetWidth(), H = src->GetHeight();
    return Filter(dst, src, context, [&](int p, const CRect& r) {
        const int mp = std::min(p, map->GetPlanes() - 1);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                // Zero in the map means a good pixel. Marked neighbours are left out of the sum
                // below, so one bad pixel does not repair another, and the result is the same when
                // source and destination are one image.
                if (map->GetPixelGrayRaw(x, y, mp) == 0.0f) continue;
                double sum = 0.0;
                int n = 0;
                for (int dy = -step; dy <= step; dy += step)
                    for (int dx = -step; dx <= step; dx += step) {
                        const int xx = x + dx, yy = y + dy;
                        if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
                        if (map->GetPixelGrayRaw(xx, yy, mp) != 0.0f) continue;
                        sum += src->GetPixelGrayRaw(xx, yy, p);
                        ++n;
                    }
                // A pixel whose neighbours are all marked or outside the image keeps its value.
                if (n) dst->SetPixelGrayRaw(x, y, float(sum / n), p);
            }
        }
    });
}

int CImgFilterMisc::PixelMapping(CZylImage* dst, CZylImage* map, CZylImage* src,
                                 lumivex::ImageProcExecuteContext* context, int sitewise) {
    return PixelMapping(dst, map, 0, src, context, sitewise);
}

namespace {

int Cut(CZylImage* dst, int step, int cool, double coolThreshold, int hot, double hotThreshold, CZylImage* src,
        lumivex::ImageProcExecuteContext* context) {
    if (!src || src->IsEmpty() || !dst) return 0;
    const int W = src->GetWidth(), H = src->GetHeight();
    return Filter(dst, src, context, [&](int p, const CRect& r) {
        // The thresholds are fractions of the plane's level range. With levels 100 to 3100 and a
        // hot threshold of 0.1, a pixel is replaced when it exceeds the mean of its neighbours by
        // more than 300.
        const double range = src->GetLevelMax(p) - src->GetLevelMin(p);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                double sum = 0.0;
                int n = 0;
                for (int dy = -step; dy <= step; dy += step)
                    for (int dx = -step; dx <= step; dx += step) {
                        const int xx = x + dx, yy = y + dy;
                        if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
                        sum += src->GetPixelGrayRaw(xx, yy, p);
                        ++n;
                    }
                // Without a neighbour, as in an image of one pixel, there is no mean to compare
                // with.
                if (!n) continue;
                const double mean = sum / n, v = src->GetPixelGrayRaw(x, y, p);
                if ((hot && v - mean > hotThreshold * range) || (cool && mean - v > coolThreshold * range))
                    dst->SetPixelGrayRaw(x, y, float(mean), p);
            }
        }
    });
}

}  // namespace

int CImgFilterMisc::CFANoiseCut(CZylImage* dst, int cfa, int cool, double coolThreshold, int hot, double hotThreshold,
                                CZylImage* src, lumivex::ImageProcExecuteContext* context, int) {
    return Cut(dst, SiteStep(cfa, 1), cool, coolThreshold, hot, hotThreshold, src, context);
}

int CImgFilterMisc::NoiseCut(CZylImage* dst, double, int cool, double coolThreshold, int hot, double hotThreshold,
                             CZylImage* src, lumivex::ImageProcExecuteContext* context, int) {
    return Cut(dst, 1, cool, coolThreshold, hot, hotThreshold, src, context);
}
