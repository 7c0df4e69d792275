// The sky is searched away from the edges (the outer eighths hold
// vignetting and stacking borders) in blocks as large as fit.
#include "qorimg/ImgSkySelect.h"

#include "qorimg/ImgPixelInfo.h"

#include <algorithm>

int CImgSkySelect::AutoSelect(CZylImage& image, CRect* rect, int progress) {
    if (!rect || image.IsEmpty() || image.GetBitsPixel() != DataTypeReal32 || image.GetWidth() <= 0 ||
        image.GetHeight() <= 0)
        return 0;
    const int w = image.GetWidth(), h = image.GetHeight();
    const CRect inner{w / 8, h / 8, w - w / 8, h - h / 8};
    int size = 0;
    for (const int a : {128, 64, 32})
        if (a <= inner.Width() && a <= inner.Height()) {
            size = a;
            break;
        }
    if (size == 0) return 0;
    const int planes = std::min(image.GetPlanes(), 3);
    image.ShowProgressInit(progress, 6199, 1);
    image.ShowProgressEnd();
    const int across = inner.Width() / size, down = inner.Height() / size;
    image.ShowProgressInit(progress, 6200, across * down);
    bool found = false;
    double best = 0.0;
    CRect chosen{};
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            const CRect block{inner.left + bx * size, inner.top + by * size, inner.left + (bx + 1) * size,
                              inner.top + (by + 1) * size};
            double mx[3], mn[3], mean[3], sd[3];
            CImgPixelInfo::Calc(image, block, mx, mn, mean, sd, nullptr);
            double m = 0.0;
            for (int p = 0; p < planes; ++p) m += mean[p];
            m /= planes;
            // A NaN mean never wins (m < best is false for it).
            if (!found ? m == m : m < best) found = true, best = m, chosen = block;
            (void)image.ShowProgress(1);  // the search always runs to its end
        }
    image.ShowProgressEnd();
    if (!found) return 0;
    *rect = chosen;
    return 1;
}
