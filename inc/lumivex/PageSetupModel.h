// The page setup of one view without a toolkit: the print scale and the
// image's size on paper, each computed from the other, and the checks of
// the page-setup and print dialogs.
//
// The print scale is in hundredths of a percent: one image pixel covers
// scale / 10000 printer pixels each way. Sizes on paper are millimetres:
// image width x scale / 10000 / horizontal resolution x 25.4, the height
// likewise with the vertical resolution. Texts are read and written in the
// "C" locale. Each edit handler changes only the other fields, never calls
// another handler, and does nothing while one is at work (the dialog writes
// the other fields from inside a handler).
#pragma once

#include "lumivex_app_core/Export.h"

#include <optional>
#include <string>

namespace lumivex {

struct PrinterFacts {
    int printableWidth = 0;  // printer pixels, portrait order
    int printableHeight = 0;
    int dpiX = 300;
    int dpiY = 300;
    bool landscape = false;
};

class LUMIVEX_APP_CORE_EXPORT CPageSetupModel {
public:
    CPageSetupModel(int imageWidth, int imageHeight, const PrinterFacts& printer, int scale);

    int Scale() const noexcept { return scale_; }
    double WidthMm() const noexcept { return widthMm_; }
    double HeightMm() const noexcept { return heightMm_; }
    const PrinterFacts& Printer() const noexcept { return printer_; }

    // "%d" of scale / 100 for whole percents, else "%.2f".
    std::string ScaleText() const;
    std::string WidthText() const;   // "%.1f"
    std::string HeightText() const;  // "%.1f"
    // "横 %.1f × 縦 %.1f mm" of the printable area, exchanged for landscape.
    std::string PrintableAreaText(bool landscape) const;
    // "横 %d × 縦 %d DPI".
    std::string ResolutionText() const;

    // The percent field: scale = floor(value x 100 + 0.5); both sizes follow.
    void EditScale(const std::string& text);
    // The width field: the scale truncated from it; the height follows.
    void EditWidth(const std::string& text);
    // The height field: the scale truncated from it; the width follows.
    void EditHeight(const std::string& text);

    // The scale that OK keeps, or nothing (with the warning text) when the
    // field's value is outside 1 to 999999.
    static std::optional<int> AcceptScale(const std::string& text, std::string* warning);
    // The print dialog's brightness, 0 to 70.
    static std::optional<int> AcceptBrightness(const std::string& text, std::string* warning);
    // The image's size in printer pixels at a scale (rounded as MulDiv).
    static int ScaledSize(int pixels, int scale);

private:
    void UpdateSizes();

    int imageWidth_;
    int imageHeight_;
    PrinterFacts printer_;
    int scale_;
    double widthMm_ = 0;
    double heightMm_ = 0;
    bool applying_ = false;
};

// The texts of printing's refusals.
LUMIVEX_APP_CORE_EXPORT const char* ScaleRangeText();        // 1361
LUMIVEX_APP_CORE_EXPORT const char* BrightnessRangeText();   // 1365
LUMIVEX_APP_CORE_EXPORT const char* ScaleNotPositiveText();  // 1357
LUMIVEX_APP_CORE_EXPORT const char* PageMemoryText();        // 1314

}  // namespace lumivex
