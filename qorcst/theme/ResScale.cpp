/*
 * Turns a vertical dpi and a stored size factor into a whole percentage, and that into image and
 * strip sizes. SetUISizeEnable loads the factor, GetPercent applies it, and the size methods build
 * on the resulting ratio. Fractions are cut at each stage, so reordering the steps changes sizes
 * by a pixel.
 */
#include "qorcst/ResScale.h"

#include "qorreg/Registry.h"

#include <cmath>

namespace lumivex {

CResScale::~CResScale() = default;

void CResScale::SetUISizeEnable(UISIZE_TYPE type) {
    // Reset first, so that an unknown type does not keep the previous factor.
    m_factor = 1.0;
    if (type == UISIZE_TOOLBAR)
        CRegistry::Read("General", "UISizeToolbarUsing", 1.0, &m_factor);
    else if (type == UISIZE_PANEL)
        CRegistry::Read("General", "UISizePanelUsing", 1.0, &m_factor);
}

int CResScale::GetPercent(std::optional<int> dpiY) const noexcept {
    int base = 100;
    if (dpiY) {
        // MulDiv(dpi, 100, 96): rounded to the nearest, halves away from zero.
        const long long n = static_cast<long long>(*dpiY) * 100;
        // 132 dpi: (13200 + 48) / 96 = 138.
        base = static_cast<int>(n >= 0 ? (n + 48) / 96 : (n - 48) / 96);
    }
    return static_cast<int>(std::trunc(base * m_factor));
}

Size CResScale::GetImageSize(std::optional<int> dpiY, int integral) const noexcept {
    const double ratio = GetRatio(dpiY);
    if (integral) {
        // Whole multiples only: 1.25 gives 1, 1.5 gives 2, and below 0.5 the size becomes zero.
        const int k = static_cast<int>(std::trunc(ratio + 0.5));
        return {m_cx * k, m_cy * k};
    }
    return {static_cast<int>(std::trunc(m_cx * ratio)), static_cast<int>(std::trunc(m_cy * ratio))};
}

Size CResScale::GetBitmapSize(std::optional<int> dpiY, int srcWidth, int count, int extraHeight, double xScale,
                              double yScale) const noexcept {
    const Size size = GetImageSize(dpiY, m_integral);
    const Size cell{static_cast<int>(std::trunc(size.cx * xScale)), static_cast<int>(std::trunc(size.cy * yScale))};
    // Divides by the unscaled cell width, since srcWidth is the source strip's; a zero width gives
    // no cells.
    const int n = count >= 1 ? count : (m_cx != 0 ? srcWidth / m_cx : 0);
    return {cell.cx * n, cell.cy + extraHeight};
}

}  // namespace lumivex
