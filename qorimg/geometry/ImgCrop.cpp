// Crop and canvas resize: rectangles moved bit for bit, the canvas filled
// with each plane's outside value.
#include "qorimg/ImgGeometry.h"

#include "GeometrySupport.h"
#include "qorcim/ImageHistoryCommitter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace geo = lumivex::img::geometry;

// The rectangle is half open: right and bottom are the first column and line left out. (10, 20,
// 110, 70) gives a 100 x 50 image whose pixel (0, 0) is the source's (10, 20). A bad rectangle or
// an empty source returns 0 before anything is changed.
int CImgCrop::Do(CRect rect, CZylImage* src, int progress) {
    // Rectangles from scripts and replayed histories are not trusted.
    if (!src || src->IsEmpty() || rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        rect.right > src->GetWidth() || rect.bottom > src->GetHeight())
        return 0;
    lumivex::ImageParameters params;
    params.set("left", std::int32_t(rect.left));
    params.set("top", std::int32_t(rect.top));
    params.set("right", std::int32_t(rect.right));
    params.set("bottom", std::int32_t(rect.bottom));
    // Opened before the canvas changes and committed only after the last step, so a failed canvas
    // change returns with the step uncommitted.
    auto record = UnaryProcessingScope("crop", src, params);

    InitStdPtCtr();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!geo::ChangeCanvas(*this, w, h, progress)) return 0;
    const int planes = GetPlanes();

    bool done = false;
    // Asked after the canvas change, since the answer depends on this image's store as well as the
    // source's.
    if (geo::WholePlanes(src, this)) {
        done = true;
        for (int p = 0; p < planes && done; ++p) {
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
            const float* s = src->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, 0, p, ModeLock, dp);
            // One refusal ends the loop, and the line path below then copies every plane again
            // from the first.
            done = geo::CopyRectPlane(s, src->GetWidth(), src->GetHeight(), d, w, h, rect.left, rect.top);
        }
    }
    if (!done) {
        ShowProgressInit(progress, 6172, h * planes);
        for (int p = 0; p < planes; ++p)
            for (int y = rect.top; y < rect.bottom; ++y) {
                CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
                const float* s = src->GetImageAdr(rect.left, y, p, ModeReadLock, sp);
                float* d = GetImageAdr(0, y - rect.top, p, ModeLock, dp);
                std::memcpy(d, s, std::size_t(w) * sizeof(float));
                ShowProgress(1);
            }
        ShowProgressEnd();
    }
    geo::FollowPixels(*this, *src, geo::Map(1, 0, 0, 1, rect.left, rect.top), "crop");
    geo::FollowMosaic(*this, *src, geo::Map(1, 0, 0, 1, rect.left, rect.top), "crop");
    record.commit();
    return 1;
}

int CImgResize::Do(int width, int height, Align align, const float* outside, CZylImage* src, int progress) {
    if (!src || src->IsEmpty() || !outside || width < 1 || height < 1) return 0;
    const int planes = GetPlanes();
    std::vector<double> raw(std::size_t(src->GetPlanes()));
    // The outside values come on a 0 to 255 scale and are recorded in each source plane's own
    // units: with minimum 0 and range 65535, 51 becomes 13107.
    for (int p = 0; p < src->GetPlanes(); ++p)
        raw[std::size_t(p)] = double(float(outside[p] / 255.0 * src->GetLevelRange(p) + src->GetLevelMin(p)));
    lumivex::ImageParameters params;
    params.set("width", std::int32_t(width));
    params.set("height", std::int32_t(height));
    params.set("align", align);
    params.set("outside", raw);
    auto record = UnaryProcessingScope("resize", src, params);

    InitStdPtCtr();
    if (!geo::ChangeCanvas(*this, width, height, progress)) return 0;
    const int W = src->GetWidth(), H = src->GetHeight();
    int v = 0, u = 0;
    // Offsets of the source's corner on the new canvas: positive leaves a margin, negative cuts.
    // The halves truncate toward zero, so going from width 100 to 103 adds 1 column on the left
    // and 2 on the right, and going back cuts them the same way.
    const int cx = (width - W) / 2, rx = width - W, cy = (height - H) / 2, by = height - H;
    switch (align) {
        case LEFT_TOP: break;
        case CENTER_TOP: v = cx; break;
        case RIGHT_TOP: v = rx; break;
        case LEFT_CENTER: u = cy; break;
        case CENTER_CENTER: v = cx, u = cy; break;
        case RIGHT_CENTER: v = rx, u = cy; break;
        case LEFT_BOTTOM: u = by; break;
        case CENTER_BOTTOM: v = cx, u = by; break;
        case RIGHT_BOTTOM: v = rx, u = by; break;
        default: break;
    }
    // The part of the canvas that the source covers, and the first source pixel shown there.
    // Centred from width 100 to 60, v = -20 gives x0 = 0, x1 = 60, shiftX = 20; from 100 to 140, v
    // = 20 gives x0 = 20, x1 = 120, shiftX = 0.
    const int x0 = std::max(v, 0), x1 = std::min(v + W, width);
    const int y0 = std::max(u, 0), y1 = std::min(u + H, height);
    const int shiftX = std::max(-v, 0), shiftY = std::max(-u, 0);

    ShowProgressInit(progress, 6111, (height - y0 + y1) * planes);
    const bool whole = geo::WholePlanes(src, this);
    for (int p = 0; p < planes; ++p) {
        const float fill = float(outside[p] / 255.0 * GetLevelRange(p) + GetLevelMin(p));
        // A destination plane beyond the source's last one repeats that last plane.
        const int sp = std::min(p, src->GetPlanes() - 1);
        bool done = false;
        if (whole) {
            CVmImage::AutoReleaseHandle sh = src->ScopedHandle(), dh = ScopedHandle();
            const float* s = src->GetImageAdr(0, 0, sp, ModeReadLock, sh);
            float* d = GetImageAdr(0, 0, p, ModeLock, dh);
            done = geo::PasteWithFillPlane(s, W, H, d, width, height, fill, x0, x1, y0, y1, shiftX, shiftY);
        }
        if (done) continue;
        // Block-wise stores: line by line with the paste kernel's placement
        // and fill.
        for (int y = 0; y < height; ++y) {
            CVmImage::AutoReleaseHandle dh = ScopedHandle();
            float* d = GetImageAdr(0, y, p, ModeLock, dh);
            // Lines above or below the source are all fill and ask for no source line, whose
            // number would lie outside the image.
            if (y < y0 || y >= y1 || x1 <= x0) {
                std::fill(d, d + width, fill);
                continue;
            }
            CVmImage::AutoReleaseHandle sh = src->ScopedHandle();
            const float* s = src->GetImageAdr(0, y - y0 + shiftY, sp, ModeReadLock, sh);
            std::fill(d, d + x0, fill);
            std::memcpy(d + x0, s + shiftX, std::size_t(x1 - x0) * sizeof(float));
            std::fill(d + x1, d + width, fill);
        }
    }
    ShowProgressEnd();
    // The map runs from destination to source, hence the minus signs: with v = 20, destination
    // column 20 shows source column 0.
    geo::FollowPixels(*this, *src, geo::Map(1, 0, 0, 1, -v, -u), "resize");
    geo::FollowMosaic(*this, *src, geo::Map(1, 0, 0, 1, -v, -u), "resize");
    record.commit();
    return 1;
}
