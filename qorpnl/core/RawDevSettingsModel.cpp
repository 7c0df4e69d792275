/*
 * Holds the rules behind the settings dialogs, free of any widget: file-type captions, composite
 * options, focal-length entry and auto-stretch coefficients. The composite model turns stored
 * numbers into list positions and back, and falls back to a fixed entry when one is out of range.
 * The other two parse, step and clamp numbers, so a dialog only has to pass on input and show the
 * result.
 */
#include "qorpnl/RawDevSettingsModel.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "qorimg/ImgInterpolation.h"

namespace lumivex::pnl {

const std::array<const char*, 10>& OutFileTypeTexts() {
    static const std::array<const char*, 10> texts{
        "FITS(実数32ビット)", "FITS(整数16ビット)", "FITS(整数8ビット)", "TIFF(16ビット)", "TIFF(8ビット)",
        "JPEG(FINE)",         "JPEG(NORMAL)",       "JPEG(BASIC)",       "PNG(16ビット)",  "PNG(8ビット)"};
    return texts;
}

std::array<std::string, 5> CmpSettingsModel::InterpolationTexts() {
    std::array<std::string, 5> t;
    for (int i = 0; i < 5; ++i) t[std::size_t(i)] = CInterp::GetString(CInterp::Method(i));
    return t;
}

int CmpSettingsModel::InterpolationIndex() const {
    return posInterpolation >= 0 && posInterpolation <= 4 ? posInterpolation : 1;
}

// Stored types count from 1 and list rows from 0, so type 6 is row 5, JPEG(FINE); anything outside
// 1 to 10 shows the first row.
int CmpSettingsModel::FormatIndex() const { return outFileType >= 1 && outFileType <= 10 ? outFileType - 1 : 0; }

void CmpSettingsModel::Save(bool countRoundChecked, int interpolationIndex, int formatIndex, bool noOverwrite) {
    countRound = countRoundChecked ? 1 : 0;
    posInterpolation = interpolationIndex >= 0 && interpolationIndex <= 4 ? interpolationIndex : 1;
    outFileType = formatIndex >= 0 && formatIndex <= 9 ? formatIndex + 1 : 1;
    outOverWrite = noOverwrite ? 0 : 1;
}

void CmpSettingsModel::Defaults() {
    countRound = 1;
    // The reduced form resets the rounding flag alone; the other three values survive.
    if (reduced) return;
    posInterpolation = 1;
    outFileType = 1;
    outOverWrite = 1;
}

FocalLength::Verdict FocalLength::Check(const std::string& text, double* value) {
    if (text.empty()) return Ignore;
    if (text.find_first_not_of("0123456789.") != std::string::npos) return Refuse;
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The character test lets several dots through, so the whole text must be consumed: "1.2.3"
    // stops after 1.2 and is refused. *value is written only on Accept.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return Refuse;
    if (v < kMin || v > kMax) return OutOfRange;
    if (value) *value = v;
    return Accept;
}

std::string FocalLength::RangeMessage() {
    auto fmt = [](double v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
        return std::string(buf, r.ptr);
    };
    return "焦点距離は " + fmt(kMin) + " 以上 " + fmt(kMax) + " 以下の範囲で指定してください。";
}

// SHIFT gives the fine step: two steps add 20, or 2 with it, before the clamp.
double FocalLength::Step(double value, int steps, bool shift) {
    return std::clamp(value + steps * (shift ? 1.0 : 10.0), kMin, kMax);
}

void AutoStretchModel::Edit(int colour, double value) { coef[std::size_t(colour)] = std::clamp(value, 0.0, 1.4); }

void AutoStretchModel::Spin(int colour, int steps, bool ctrl) {
    double& c = coef[std::size_t(colour)];
    c = std::clamp(c + steps * (ctrl ? 0.01 : 0.1), 0.0, 3.0);
}

void AutoStretchModel::FromLibrary(double r, double g, double b) {
    coef = {std::clamp(r, 0.0, 3.0), std::clamp(g, 0.0, 3.0), std::clamp(b, 0.0, 3.0)};
}

int AutoStretchModel::SliderPos(int colour) const {
    // As the edit shows it: 0.29 is at 29, not one below.
    return std::min(kSliderMax, int(coef[std::size_t(colour)] * 100.0 + 1e-7));
}

}  // namespace lumivex::pnl
