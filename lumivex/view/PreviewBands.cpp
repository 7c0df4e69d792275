#include "lumivex/PreviewBands.h"

#include "lumivex/ViewInfo.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

void CPreviewBands::Begin(int amount, int mode, const Rect& source, Size image, int zoom) {
    const Point topLeft = IsRectEmpty(source) ? Point{0, 0} : Point{source.left, source.top};
    m_ptPreViewTile = topLeft;
    m_nPreViewTop = topLeft.y;
    m_bPreViewActive = 1;
    m_nPreViewMode = mode;
    if (image.cx <= 0 || image.cy <= 0) return;
    if (mode == 0) {
        int a = MulDiv(amount == 0 ? 100 : amount, 2000, image.cx);
        // Enlarged views get taller bands, so that each band still covers a
        // useful screen area.
        a = std::max(a, static_cast<int>(10.0 * std::pow(2.0, zoom - 1)));
        // At least one row: a band of no rows would never reach the bottom.
        m_nPreViewAmount = std::clamp(a, 1, image.cy);
    } else if (mode == 1) {
        int a = std::max(amount == 0 ? 512 : amount, 512);
        a = std::min({a, image.cx, image.cy});
        a = a / 32 * 32;
        // An image narrower than one 32-pixel step still needs a tile size
        // that moves the iterator on.
        m_nPreViewAmount = a > 0 ? a : std::min(image.cx, image.cy);
    }
}

int CPreviewBands::Next(const Rect& s, Size image, Rect& band) {
    if (IsRectEmpty(s)) return 0;
    const int amount = m_nPreViewAmount;
    switch (m_nPreViewMode) {
        case 0: {
            const int top = m_nPreViewTop;
            band = {s.left, top, s.right, std::min(top + amount, s.bottom)};
            m_nPreViewTop += std::max(amount, 1);
            return band.bottom < std::max(s.top, s.bottom) ? 1 : 0;
        }
        case 1: {
            Point p = m_ptPreViewTile;
            const bool inside = p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom;
            if (!inside) p = {std::max(p.x, s.left), std::max(p.y, s.top)};
            const int r = std::min(p.x + amount, s.right), b = std::min(p.y + amount, s.bottom);
            band = {std::min(p.x, r), std::min(p.y, b), std::max(p.x, r), std::max(p.y, b)};
            const int step = std::max(amount, 1);
            p.x += step;
            if (p.x >= s.right) {
                p.y += step;
                p.x = s.left;
                if (p.y >= s.bottom) {
                    m_ptPreViewTile = {0, 0};
                    return 0;
                }
            }
            m_ptPreViewTile = p;
            return 1;
        }
        case 2:
            band = s;
            m_ptPreViewTile = {0, 0};
            return 0;
        case 3:
            band = {0, 0, image.cx, image.cy};
            m_ptPreViewTile = {0, 0};
            return 0;
        default: return 1;
    }
}

bool ApplyLevelPercent(CZylImage& image, CZylImage* undo, LevelBase& base, int which, int percent) {
    if (which == 2) return false;
    if (image.GetPlanes() <= 0 || image.GetLevelMin().empty()) return false;
    if (base.invalid) {
        base.min = image.GetLevelMin(0);
        base.max = image.GetLevelMax(0);
        base.invalid = 0;
    }
    const double d = (base.max - base.min) * percent / 100.0;
    double mn = image.GetLevelMin(0), mx = image.GetLevelMax(0);
    if (which == 1)
        mn = base.min + d;
    else
        mx = base.min + d;
    // The undo image takes the same levels, so undoing keeps what is shown.
    auto apply = [&](CZylImage& im) {
        if (im.GetPlanes() <= 0) return;
        (void)im.SetLevel(im.GetPlanes() >= 3 ? -1 : 0, mn, mx);  // always true: SetLevel makes missing levels
    };
    apply(image);
    if (undo && undo->GetWidth() > 0) apply(*undo);
    return true;
}

}  // namespace lumivex
