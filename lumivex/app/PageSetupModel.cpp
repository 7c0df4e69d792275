/*
 * Keeps the print scale and the printed size in millimetres in step while the page setup is
 * edited. The scale counts hundredths of a percent, and at 10000 one image pixel covers one
 * printer pixel. An edit handler takes the text of one field and derives the other values from it,
 * while the Accept functions only check a text and return its value without storing it.
 */
#include "lumivex/PageSetupModel.h"

#include "platform/CLocaleText.h"

#include <cmath>
#include <cstdlib>

namespace lumivex {

using text::format_c;
using text::strtod_c;
using text::strtoll_c;

namespace {

// The value of a field; a text that is no number counts as 0, as an edit
// control's reading gives.
double FieldValue(const std::string& text) { return strtod_c(text.c_str()); }

// An RAII flag: set while one handler writes the other fields.
class Applying {
public:
    // Clears the flag at the end whatever it was before, so a handler must test the flag before it
    // makes a guard.
    explicit Applying(bool& flag) : flag_(flag) { flag_ = true; }
    ~Applying() { flag_ = false; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    bool& flag_;
};

}  // namespace

CPageSetupModel::CPageSetupModel(int imageWidth, int imageHeight, const PrinterFacts& printer, int scale)
    : imageWidth_(imageWidth), imageHeight_(imageHeight), printer_(printer), scale_(scale) {
    UpdateSizes();
}

void CPageSetupModel::UpdateSizes() {
    // 3000 pixels at scale 10000 on a 300 dpi printer give 10 inches, 254 mm. A resolution of 0
    // gives size 0 instead of a division by zero.
    widthMm_ = printer_.dpiX > 0 ? imageWidth_ * (scale_ / 10000.0) / printer_.dpiX * 25.4 : 0.0;
    heightMm_ = printer_.dpiY > 0 ? imageHeight_ * (scale_ / 10000.0) / printer_.dpiY * 25.4 : 0.0;
}

std::string CPageSetupModel::ScaleText() const {
    // A whole percentage is shown without decimals: 10000 gives "100", 3333 gives "33.33".
    if (scale_ % 100 == 0) return format_c("%d", scale_ / 100);
    return format_c("%.2f", scale_ / 100.0);
}

std::string CPageSetupModel::WidthText() const { return format_c("%.1f", widthMm_); }
std::string CPageSetupModel::HeightText() const { return format_c("%.1f", heightMm_); }

std::string CPageSetupModel::PrintableAreaText(bool landscape) const {
    double w = printer_.dpiX > 0 ? printer_.printableWidth / double(printer_.dpiX) * 25.4 : 0.0;
    double h = printer_.dpiY > 0 ? printer_.printableHeight / double(printer_.dpiY) * 25.4 : 0.0;
    if (landscape) std::swap(w, h);
    return format_c("横 %.1f × 縦 %.1f mm", w, h);
}

std::string CPageSetupModel::ResolutionText() const {
    return format_c("横 %d × 縦 %d DPI", printer_.dpiX, printer_.dpiY);
}

void CPageSetupModel::EditScale(const std::string& text) {
    if (applying_) return;
    Applying guard(applying_);
    // Rounds to the nearest hundredth of a percent: "33.336" becomes 3333.6, then 3334.
    scale_ = static_cast<int>(std::floor(FieldValue(text) * 100.0 + 0.5));
    UpdateSizes();
}

void CPageSetupModel::EditWidth(const std::string& text) {
    if (applying_) return;
    Applying guard(applying_);
    // The typed width is kept as it is, not recomputed from the truncated scale below.
    widthMm_ = FieldValue(text);
    // The width in millimetres at 100%. If it is 254, a typed 127 gives scale 5000, and a typed
    // 100 gives 3937 with the fraction dropped. An image width of 0 leaves the scale as it was.
    const double perScale = imageWidth_ / double(printer_.dpiX) * 25.4;
    if (perScale > 0) scale_ = static_cast<int>(widthMm_ / perScale * 10000.0);
    // The height follows the new scale, so the proportions of the image are kept.
    heightMm_ = printer_.dpiY > 0 ? imageHeight_ * (scale_ / 10000.0) / printer_.dpiY * 25.4 : 0.0;
}

void CPageSetupModel::EditHeight(const std::string& text) {
    if (applying_) return;
    Applying guard(applying_);
    heightMm_ = FieldValue(text);
    const double perScale = imageHeight_ / double(printer_.dpiY) * 25.4;
    if (perScale > 0) scale_ = static_cast<int>(heightMm_ / perScale * 10000.0);
    widthMm_ = printer_.dpiX > 0 ? imageWidth_ * (scale_ / 10000.0) / printer_.dpiX * 25.4 : 0.0;
}

std::optional<int> CPageSetupModel::AcceptScale(const std::string& text, std::string* warning) {
    const double v = std::floor(FieldValue(text) * 100.0 + 0.5);
    // Written as a negated test so that NaN is refused too, and made before the cast so that a
    // huge number never reaches int.
    if (!(v >= 1 && v <= 999999)) {
        if (warning) *warning = ScaleRangeText();
        return std::nullopt;
    }
    return static_cast<int>(v);
}

std::optional<int> CPageSetupModel::AcceptBrightness(const std::string& text, std::string* warning) {
    char* end = nullptr;
    const long long v = strtoll_c(text.c_str(), &end);
    if (v < 0 || v > 70) {
        if (warning) *warning = BrightnessRangeText();
        return std::nullopt;
    }
    return static_cast<int>(v);
}

int CPageSetupModel::ScaledSize(int pixels, int scale) {
    // MulDiv: the product in 64 bits, rounded half away from zero.
    const long long p = static_cast<long long>(pixels) * scale;
    // Half a unit is added away from zero before the division truncates: 5 pixels at scale 3000
    // give 15000, then 20000 / 10000 = 2.
    return static_cast<int>((p >= 0 ? p + 5000 : p - 5000) / 10000);
}

const char* ScaleRangeText() { return "印刷倍率には1以上10000未満の値を入力してください。"; }
const char* BrightnessRangeText() { return "明るさには0以上70以下の値を入力してください。"; }
const char* ScaleNotPositiveText() { return "拡大率に0以下の値が指定されています。「印刷設定」を確認してください。"; }
const char* PageMemoryText() { return "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。"; }

}  // namespace lumivex
