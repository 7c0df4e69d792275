// The channel palette's pixel readout as texts and colours: the label of
// the coordinates and of four rows (a grey pixel's one value, or red,
// green, blue and luminance), the coordinate, value and byte texts of the
// pixel shown, and which of them are drawn in which colour. The palette's
// face paints what this holds. Numbers are written in the "C" locale.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <array>
#include <string>

namespace lumivex {

inline constexpr Colour kReadoutBackground = 0x282828;
inline constexpr Colour kReadoutNormal = 0xC4C4C4;
inline constexpr Colour kReadoutDimmed = 0x6B6B6B;
inline constexpr const char* kReadoutCoordinateLabel = "座標：";

// Appends to each text as many blanks as it has fewer decimals than the
// one with the most, so that right-aligned texts line up on their points
// (a text without a point counts the point as one more blank).
LUMIVEX_DOCUMENT_CORE_EXPORT void AlignDecimals(std::array<std::string, 4>& texts);

class LUMIVEX_DOCUMENT_CORE_EXPORT CChannelPalettePixelInfo {
public:
    // valid: a target document exists; colour: the rows of a colour pixel.
    void SetState(bool valid, bool colour);
    // A grey pixel counts value 0 and byte 0 only. Values are written with
    // the decimals step implies (the luminance with one more), bytes as
    // "(%3d  )" of their low 8 bits and the luminance byte as "(%5.1f)".
    void SetValues(Point pixel, bool colour, double step, const double (&values)[4], const int (&bytes)[3],
                   double luminanceByte);
    void ShowValues(bool show) { hasValues_ = show; }

    bool IsValid() const noexcept { return valid_; }
    bool IsColour() const noexcept { return colour_; }
    bool HasValues() const noexcept { return hasValues_; }
    // The labels drawn: the grey versions for a valid grey readout.
    std::array<std::string, 4> Labels() const;
    Colour LabelColour() const noexcept { return valid_ ? kReadoutNormal : kReadoutDimmed; }
    // The rows whose values are drawn: 1 for grey, 4 for colour; 0 without
    // values.
    int ValueRows() const noexcept { return hasValues_ ? (colour_ ? 4 : 1) : 0; }
    Colour ValueColour(int row) const noexcept;
    const std::string& Coordinates() const noexcept { return coordinates_; }
    const std::array<std::string, 4>& Values() const noexcept { return values_; }
    const std::array<std::string, 4>& Bytes() const noexcept { return bytes_; }

private:
    bool valid_ = false;
    bool colour_ = true;
    bool hasValues_ = false;
    std::string coordinates_;
    std::array<std::string, 4> values_{};
    std::array<std::string, 4> bytes_{};
};

}  // namespace lumivex
