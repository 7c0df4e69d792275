// CResScale: a base pixel size scaled to a device by its dots per inch
// relative to 96 and by the user's UI-size factor for tool bars or panels.
//
// The device is given by its vertical dots per inch; std::nullopt stands for
// "no device" (100 %). The user interface passes the toolkit's logical dots
// per inch: the toolkit already applies the device pixel ratio, so the
// physical figure would scale twice.
#pragma once

#include "platform/WinTypes.h"

#include <optional>

namespace lumivex {

class CResScale {
public:
    enum UISIZE_TYPE { UISIZE_TOOLBAR = 1, UISIZE_PANEL = 2 };

    CResScale() = default;
    CResScale(int cx, int cy, int integral) : m_cx(cx), m_cy(cy), m_integral(integral) {}
    CResScale(Size size, int integral) : CResScale(size.cx, size.cy, integral) {}
    CResScale(const CResScale&) = default;
    CResScale& operator=(const CResScale&) = default;
    virtual ~CResScale();

    // Resets the factor to 1.0, then reads General\UISizeToolbarUsing (1) or
    // General\UISizePanelUsing (2); other kinds keep 1.0.
    void SetUISizeEnable(UISIZE_TYPE type);
    double GetUISizeUsing() const noexcept { return m_factor; }

    // trunc(round(dpi * 100 / 96) * factor); 100 * factor without a device.
    int GetPercent(std::optional<int> dpiY) const noexcept;
    double GetRatio(std::optional<int> dpiY) const noexcept { return GetPercent(dpiY) / 100.0; }
    // Integral: each side times trunc(ratio + 0.5); otherwise trunc(side * ratio).
    Size GetImageSize(std::optional<int> dpiY, int integral) const noexcept;
    // The size of GetBitmap's result for a source strip srcWidth wide: cells
    // of the image size (with the object's integral flag) times the x and y
    // scales, count cells (srcWidth / base width when count < 1), plus the
    // extra height.
    Size GetBitmapSize(std::optional<int> dpiY, int srcWidth, int count, int extraHeight, double xScale,
                       double yScale) const noexcept;

    int BaseWidth() const noexcept { return m_cx; }
    int BaseHeight() const noexcept { return m_cy; }
    int Integral() const noexcept { return m_integral; }

private:
    int m_cx = 16;
    int m_cy = 15;
    int m_integral = 0;
    double m_factor = 1.0;
};

}  // namespace lumivex

using lumivex::CResScale;
