/*
 * Formats the values under the pointer as fixed-width texts for four rows. SetValues fills the
 * texts and the state, and Labels and ValueColour choose wording and colour from that state. A
 * grey pixel uses the first row, and its other values are shown as zero.
 */
#include "lumivex/PaletteReadout.h"

#include "platform/CLocaleText.h"
#include "qordcm/NumberText.h"

namespace lumivex {

// Pads on the right to equal decimals. With "1.25", "3.5" and "7", the second gets one space and
// the third gets three, for the missing point and two digits.
void AlignDecimals(std::array<std::string, 4>& texts) {
    int most = -1;
    std::array<int, 4> decimals{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t point = texts[i].rfind('.');
        decimals[i] = point == std::string::npos ? -1 : static_cast<int>(texts[i].size() - point - 1);
        if (decimals[i] > most) most = decimals[i];
    }
    if (most < 0) return;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i].append(static_cast<std::size_t>(most - decimals[i]), ' ');
}

void CChannelPalettePixelInfo::SetState(bool valid, bool colour) {
    valid_ = valid;
    colour_ = colour;
}

void CChannelPalettePixelInfo::SetValues(Point pixel, bool colour, double step, const double (&values)[4],
                                         const int (&bytes)[3], double luminanceByte) {
    SetState(true, colour);
    coordinates_ = text::format_c("(%6d, %6d)", pixel.x, pixel.y);
    CFltPtrCtrl f;
    for (int i = 0; i < 4; ++i) {
        // A grey pixel has no other values.
        const double v = colour || i == 0 ? values[i] : 0.0;
        // The luminance row is formatted with a step ten times finer than the others.
        values_[i] = f.Str(v, i == 3 ? step / 10.0 : step);
    }
    AlignDecimals(values_);
    for (int i = 0; i < 3; ++i) bytes_[i] = text::format_c("(%3d  )", (colour || i == 0 ? bytes[i] : 0) & 0xFF);
    bytes_[3] = text::format_c("(%5.1f)", colour ? luminanceByte : 0.0);
    hasValues_ = true;
}

std::array<std::string, 4> CChannelPalettePixelInfo::Labels() const {
    // An invalid state also gets the colour labels, whatever colour_ says.
    if (valid_ && !colour_) return {"値　：", "", "", ""};
    return {"赤　：", "緑　：", "青　：", "輝度："};
}

Colour CChannelPalettePixelInfo::ValueColour(int row) const noexcept {
    if (!colour_) return kReadoutNormal;
    static constexpr Colour kRows[4] = {0x3D31E9, 0x00C500, 0xF86A49, kReadoutNormal};
    return row >= 0 && row < 4 ? kRows[row] : kReadoutNormal;
}

}  // namespace lumivex
