// The histogram drawer's picture without a toolkit: the bins of the image
// (one per pixel column between the one-pixel frames), the bar tops, the
// outlines and the additive overlay of the three channels aligned on the
// selected channel's level positions, the marker and indicator columns,
// all rendered into a plain 32-bit raster (0xFFRRGGBB) that a face blits.
// Texts (the busy text, the marker numbers) are left to the face, which
// measures them with its font.
#pragma once

#include "qord01_core/Export.h"

#include <array>
#include <cstdint>
#include <vector>

class CZylImage;
class CPrcSpuit;

namespace lumivex::dlg {

// 0xRRGGBB.
using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(int r, int g, int b) noexcept {
    return (Rgb(r & 0xFF) << 16) | (Rgb(g & 0xFF) << 8) | Rgb(b & 0xFF);
}
constexpr int RedOf(Rgb c) noexcept { return int((c >> 16) & 0xFF); }
constexpr int GreenOf(Rgb c) noexcept { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(Rgb c) noexcept { return int(c & 0xFF); }

// The colour's hexcone value scaled by the ratio; a value above 1 is cut
// to 1 and pulls the saturation toward 0 by the same ratio.
QORD01_CORE_EXPORT Rgb GetColorRatio(Rgb colour, double ratio);
// The colour of a disabled histogram: half the value.
QORD01_CORE_EXPORT Rgb DisableColor(Rgb colour);

// The colour roles, normal set.
enum class HistogramRole {
    kGrey,
    kRed,
    kGreen,
    kBlue,
    kBrightness,
    kMarker,
    kMarkerShadow,
    kText,
    kIndicator1,
    kIndicator2,
    kIndicator3,
    kBackground,
    kCount
};

// A straight pen stroke from (x0, y0) to (x1, y1); the end point is not
// part of it, so that strokes chained into a polyline meet once.
struct Stroke {
    int x0, y0, x1, y1;
    HistogramRole role;
};

class QORD01_CORE_EXPORT HistogramLayout {
public:
    static constexpr const char* kSection = "Dialog\\Histgram";
    static constexpr int kMarkers = 5;

    // Reads "LevelHistgramOverlapColor" (160) and "LevelRGBDrawType" (no).
    HistogramLayout();

    // The bin count follows the client width (width - 2, at least 1); the
    // next draw recomputes. Returns the bin count.
    int SetWidth(int clientWidth);
    int Bins() const noexcept { return bins_; }

    // --- Bins ---
    // Recomputes the bins of the image over [min, max]: the three channels
    // when the image has colour, brightness is not asked for and both
    // level arrays are given; otherwise the grey or brightness bins.
    void Compute(CZylImage& image, double min, double max, const double* levelMin, const double* levelMax,
                 bool brightnessOnly, bool showProgress);
    // Bins set directly (tests, owners with their own counts).
    void SetBins(int plane, const std::vector<int>& bins);
    const std::vector<int>& BinsOf(int plane) const { return planes_.at(std::size_t(plane)); }
    void SetHeightScale(int scale) noexcept { heightScale_ = scale; }
    int HeightScale() const noexcept { return heightScale_; }
    void SetRange(double min, double max) noexcept { min_ = min, max_ = max; }
    double Min() const noexcept { return min_; }
    double Max() const noexcept { return max_; }
    bool Log() const noexcept { return log_; }
    void SetLog(bool on) noexcept { log_ = on; }
    bool ShowPeak() const noexcept { return peak_; }
    void SetShowPeak(bool on) noexcept { peak_ = on; }
    bool UseThinning() const noexcept { return thinning_; }
    void SetUseThinning(bool on) noexcept { thinning_ = on; }
    // Whether the bins hold the three channels (else plane 0 holds the grey
    // or brightness bins).
    bool ThreeChannels() const noexcept { return threeChannels_; }
    void SetThreeChannels(bool on) noexcept { threeChannels_ = on; }

    // --- Geometry ---
    // The row where a bar of this count starts (rows top..bottom - 1 are
    // filled; at least the bottom row).
    int BarTop(int count, int bottom) const;
    // The alignment of channel c's bins on channel p's level positions.
    struct Align {
        double scale = 1.0;
        double offset = 0.0;
    };
    static Align AlignOf(const int* posMin, const int* posMax, int p, int c);
    // The bin column of a value; -1 outside the open range (min, max).
    int ColumnOf(double value) const;

    // --- Markers ---
    void SetMarker(double grey, double red, double green, double blue, int index);
    void ResetMarker(int index);
    void SetSpuit(const CPrcSpuit& spuit);
    bool MarkerValid(int index) const { return valid_.at(std::size_t(index)); }
    // The marker's value for the view: brightness for a grey image or plane
    // -1, else the channel's.
    double MarkerValue(int index, bool colour, int plane) const;

    // --- Colours ---
    Rgb Colour(HistogramRole role) const;
    void SetColourSet(int set) noexcept { colourSet_ = set; }
    int ColourSet() const noexcept { return colourSet_; }
    int OverlapLimit() const noexcept { return overlapLimit_; }
    void SetOverlapLimit(int limit) noexcept { overlapLimit_ = limit; }
    bool RgbOutline() const noexcept { return rgbOutline_; }
    void SetRgbOutline(bool on) noexcept { rgbOutline_ = on; }

    // --- The picture ---
    // The raster of width x height pixels (0xFFRRGGBB, row by row): the
    // background, the bars, the outlines or overlay and the marker lines.
    // The marker columns drawn are returned through `markers` (number 1..5
    // and column x) for the face's labels.
    struct MarkerPlace {
        int number;
        int x;
    };
    void Render(std::vector<std::uint32_t>& raster, int width, int height, bool colour, int plane, const int* posMin,
                const int* posMax, bool brightnessOnly, bool outlines,
                std::vector<MarkerPlace>* markers = nullptr) const;
    // The three strokes of the pixel-value indicator at a value; none
    // outside the range.
    std::vector<Stroke> IndicatorStrokes(double value, int height) const;

    // Pixels of a stroke on a raster (end point left out).
    static void DrawStroke(std::vector<std::uint32_t>& raster, int width, int height, const Stroke& s,
                           std::uint32_t pixel);

private:
    void Bars(std::vector<std::uint32_t>& raster, int width, int height, int plane, Rgb colour) const;
    void Outline(std::vector<std::uint32_t>& raster, int width, int height, int plane, Align a, Rgb colour) const;
    void Overlay(std::vector<std::uint32_t>& raster, int width, int height, int plane, Align a, Rgb colour) const;

    int bins_ = 256;
    std::array<std::vector<int>, 3> planes_;
    int heightScale_ = 1;
    double min_ = 0.0, max_ = 255.0;
    bool log_ = false, peak_ = false, thinning_ = false, threeChannels_ = false;
    std::array<std::array<double, 4>, kMarkers> marker_{};
    std::array<bool, kMarkers> valid_{};
    int overlapLimit_ = 160;
    bool rgbOutline_ = false;
    int colourSet_ = 0;
};

}  // namespace lumivex::dlg
