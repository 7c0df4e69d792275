/*
 * Holds the text tool's settings and font conversions: the font and antialias switch are read from
 * and written to the registry, with defaults when reading fails, and font heights are converted
 * between points and pixels. The last drawn text is kept for the life of the process.
 */
#include "lumivex/TextTool.h"

#include "platform/Utf16Text.h"
#include "qorreg/Registry.h"

#include <cmath>
#include <cstdlib>

namespace lumivex {

namespace {
constexpr const char* kSection = "Draw";
constexpr const char* kFontValue = "TextFont";
constexpr const char* kAntialiasValue = "TextAntialias";
}  // namespace

ITextBoxDialog::~ITextBoxDialog() = default;

LogFont DefaultTextFont() {
    LogFont font;
    font.lfHeight = 12;
    font.lfWeight = 400;
    font.lfCharSet = 128;
    font.lfPitchAndFamily = 0x30;
    font.SetFaceName(u"ＭＳ Ｐゴシック");
    return font;
}

LogFont ReadTextFont() {
    LogFont font;
    Colour colour = 0;
    (void)CRegistry::Read(kSection, kFontValue, DefaultTextFont(), &font, &colour);  // the default when unreadable
    return font;
}

bool ReadTextAntialias() {
    int on = 1;
    (void)CRegistry::Read(kSection, kAntialiasValue, 1, &on, 0);  // the default when missing
    return on != 0;
}

bool WriteTextSettings(const LogFont& font, bool antialias) {
    // Both writes are made before the results are combined, so a failed font write does not skip
    // the switch.
    const int fontWritten = CRegistry::Write(kSection, kFontValue, font, Colour{0});
    const int switchWritten = CRegistry::Write(kSection, kAntialiasValue, antialias ? 1 : 0, 0);
    return fontWritten && switchWritten;
}

LOGFONTW ToDrawFont(const LogFont& font) {
    LOGFONTW out;
    out.lfHeight = font.lfHeight;
    out.lfWidth = font.lfWidth;
    out.lfWeight = font.lfWeight;
    out.lfItalic = font.lfItalic;
    out.lfFaceName = text::utf16_to_utf8(font.FaceName());
    return out;
}

// Gives a negative height, or 0 for a bad dpi or for points that are zero, negative or NaN.
// Example: 10 points at 96 dpi is 100 * 96 = 9600, plus 360 and divided by 720 gives 13, so -13.
std::int32_t LogFontHeightFromPoints(double points, int dpi) {
    if (dpi <= 0 || !(points > 0.0)) return 0;
    // MulDiv: the product in 64 bits, rounded half away from zero.
    const std::int64_t tenths = std::llround(points * 10.0);
    const std::int64_t num = tenths * dpi;
    return -static_cast<std::int32_t>((num + 360) / 720);
}

// The sign is ignored and height 0 counts as 16 pixels, 12 points at 96 dpi. Rounding is not
// undone: -13 gives 9.75, not 10.
double PointsFromLogFontHeight(std::int32_t height, int dpi) {
    if (dpi <= 0) return 0.0;
    const double pixels = height == 0 ? 16.0 : std::abs(double(height));
    return pixels * 72.0 / dpi;
}

std::string& LastDrawnText() {
    static std::string text;
    return text;
}

}  // namespace lumivex
