// The picture of the pinpoint tone-curve dialog's histogram without a
// toolkit: one bin per pixel column between the one-pixel frames, the bar
// tops and the outline through them, the quarter grid, the level-marker and
// pixel-mark columns and the tone curve's polyline over the control's
// client area (origin top-left, y downward). Colours are colour references
// 0x00BBGGRR, as the dialog's resources give them. The face paints what
// this computes; nothing here depends on a window.
#pragma once

#include "qord01_core/Export.h"

#include <cstdint>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::dlg {

// 0x00BBGGRR.
using ColourRef = std::uint32_t;

constexpr int RedOfRef(ColourRef c) noexcept { return int(c & 0xFF); }
constexpr int GreenOfRef(ColourRef c) noexcept { return int((c >> 8) & 0xFF); }
constexpr int BlueOfRef(ColourRef c) noexcept { return int((c >> 16) & 0xFF); }

struct PinpointPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PinpointPoint&, const PinpointPoint&) = default;
};

class QORD01_CORE_EXPORT PinpointHistogramLayout {
public:
    static constexpr ColourRef kBackground = 0x404040;
    static constexpr ColourRef kBars = 0x949494;
    static constexpr ColourRef kGrid = 0xA2A2A2;
    static constexpr ColourRef kMarker1 = 0x00C0C0;   // yellow
    static constexpr ColourRef kMarker23 = 0x00C000;  // green
    static constexpr ColourRef kPixelMark = 0x00C0C0;
    static constexpr ColourRef kDiagonal = 0x949494;
    static constexpr ColourRef kCurve = 0x0000C0;  // red

    // The bin count is the client width - 2 (none below 3 pixels); the
    // counts follow it, so a control of any width has a bin per column.
    // Returns the bin count.
    int SetWidth(int clientWidth);
    int Bins() const noexcept { return bins_; }

    // Recomputes the counts of plane 0 between low and high and stores the
    // returned display height.
    void Compute(CZylImage& image, double low, double high, int logarithmic, int sampling, int progress);
    // Counts set directly (owners with their own counts, tests); resized to
    // the bin count.
    void SetCounts(std::vector<int> counts, int displayHeight);
    const std::vector<int>& Counts() const noexcept { return counts_; }
    int DisplayHeight() const noexcept { return displayHeight_; }
    void SetRange(double low, double high) noexcept { low_ = low, high_ = high; }
    double Low() const noexcept { return low_; }
    double High() const noexcept { return high_; }
    // The texts of the range labels at the precision of one bin.
    std::string LowLabel() const;
    std::string HighLabel() const;

    // --- Geometry of a client area of width x height ---
    // Bin i's bar top (column i + 1): the bar fills rows top..height - 1.
    // Without a display height there are no bars (empty vector).
    std::vector<int> BarTops(int height) const;
    // The outline's points (i + 1, top - 1), empty without bars.
    std::vector<PinpointPoint> OutlinePoints(int height) const;
    // Grid lines at size * k / 4, k = 0..4.
    static std::vector<int> GridLines(int size);
    // The column of a level: trunc((v - low) / (high - low) * width - 0.5),
    // kept within -1..width (lines outside the client are not seen) and -1
    // for a level that is not a number or an empty range.
    int ColumnOf(double value, int width) const;
    // The pixel mark is drawn only strictly inside the range.
    bool ShowsPixelMark(double value) const noexcept { return low_ < value && value < high_; }
    // From (0, height) through (i, height - trunc(height * value)) for
    // i = 0..width - 1, value being the curve's entry
    // trunc((entries - 1) * i / width); empty for an empty curve.
    static std::vector<PinpointPoint> CurvePolyline(const std::vector<double>& curve, int width, int height);

private:
    double low_ = 0.0;
    double high_ = 0.0;
    int bins_ = 0;
    std::vector<int> counts_;
    int displayHeight_ = 0;
};

}  // namespace lumivex::dlg
