/*
 * Counts an image's values into columns and paints them, with markers, into a 32-bit raster.
 * SetWidth fixes the number of columns and clears the counts, so it comes before Compute or
 * SetBins, which fill planes_. Compute also records the value range, the height scale and whether
 * three channels were counted; Render, ColumnOf and IndicatorStrokes depend on these. Throughout,
 * column x of the histogram is painted at raster column x + 1, which leaves raster column 0 free.
 */
#include "qord01/HistogramLayout.h"

#include "qordcm/PrcSpuit.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumivex::dlg {

namespace {

// Indexed directly by HistogramRole, so the entries must stay in the order of that enum.
constexpr std::array<Rgb, std::size_t(HistogramRole::kCount)> kNormal = {
    MakeRgb(141, 141, 141),  // grey
    MakeRgb(233, 49, 61),    // red
    MakeRgb(0, 197, 0),      // green
    MakeRgb(63, 96, 228),    // blue
    MakeRgb(125, 125, 125),  // brightness
    MakeRgb(218, 0, 0),      // marker
    MakeRgb(190, 0, 0),      // marker shadow
    MakeRgb(218, 218, 218),  // text
    MakeRgb(44, 235, 44),    // indicator 1
    MakeRgb(12, 172, 12),    // indicator 2
    MakeRgb(0, 108, 0),      // indicator 3
    MakeRgb(64, 64, 64),     // background
};

// Fills the top byte, which Overlay masks off again before it adds colours.
constexpr std::uint32_t Pixel(Rgb c) noexcept { return 0xFF000000u | c; }

// Python's float modulo by 1: the result takes the divisor's sign.
double Mod1(double a) {
    double r = std::fmod(a, 1.0);
    if (r != 0.0 && r < 0.0) r += 1.0;
    return r;
}

}  // namespace

// Converts to hue, saturation and value, scales the value by ratio and converts back. Pure red
// (255, 0, 0) at 0.5 gives 127, as the final casts truncate 127.5. Greys, black included, skip the
// hue step and with it the divisions by range and maxc.
Rgb GetColorRatio(Rgb colour, double ratio) {
    const double r = RedOf(colour) / 255.0, g = GreenOf(colour) / 255.0, b = BlueOf(colour) / 255.0;
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    double h = 0.0, s = 0.0, v = maxc;
    if (maxc != minc) {
        const double range = maxc - minc;
        s = range / maxc;
        const double rc = (maxc - r) / range, gc = (maxc - g) / range, bc = (maxc - b) / range;
        if (r == maxc)
            h = bc - gc;
        else if (g == maxc)
            h = 2.0 + rc - bc;
        else
            h = 4.0 + gc - rc;
        h = Mod1(h / 6.0);
    }
    v *= ratio;
    // Brightness that no longer fits is traded for saturation, moving the colour towards white: s
    // = 0.8 with ratio 1.5 becomes 1 - 0.2 * 1.5 = 0.7.
    if (v > 1.0) {
        v = 1.0;
        s = std::clamp(1.0 - (1.0 - s) * ratio, 0.0, 1.0);
    }
    double out[3];
    if (s == 0.0) {
        out[0] = out[1] = out[2] = v;
    } else {
        int i = static_cast<int>(h * 6.0);
        const double f = h * 6.0 - i;
        const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
        // Adding 1 to a tiny negative remainder in Mod1 can round to exactly 1, which makes i 6;
        // the modulo brings that back to the red sector.
        switch (i % 6) {
            case 0: out[0] = v, out[1] = t, out[2] = p; break;
            case 1: out[0] = q, out[1] = v, out[2] = p; break;
            case 2: out[0] = p, out[1] = v, out[2] = t; break;
            case 3: out[0] = p, out[1] = q, out[2] = v; break;
            case 4: out[0] = t, out[1] = p, out[2] = v; break;
            default: out[0] = v, out[1] = p, out[2] = q; break;
        }
    }
    return MakeRgb(static_cast<int>(out[0] * 255.0), static_cast<int>(out[1] * 255.0),
                   static_cast<int>(out[2] * 255.0));
}

Rgb DisableColor(Rgb colour) { return GetColorRatio(colour, 0.5); }

HistogramLayout::HistogramLayout() {
    int limit = 160, outline = 0;
    (void)CRegistry::Read(kSection, "LevelHistgramOverlapColor", 160, &limit, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "LevelRGBDrawType", 0, &outline, CRegistry::TYPE_BOOL);
    overlapLimit_ = limit;
    rgbOutline_ = outline != 0;
    for (auto& p : planes_) p.assign(std::size_t(bins_), 0);
}

// Two raster columns are not counted: a client width of 202 gives 200 bins. At least one bin is
// kept so that the planes are not empty. The old counts are lost.
int HistogramLayout::SetWidth(int clientWidth) {
    bins_ = std::max(clientWidth - 2, 1);
    for (auto& p : planes_) p.assign(std::size_t(bins_), 0);
    return bins_;
}

// Fills three planes only for an image of more than two dimensions with both level arrays given
// and brightnessOnly off. Otherwise plane 0 alone receives counts, and Render goes by
// threeChannels_ to tell the cases apart.
void HistogramLayout::Compute(CZylImage& image, double min, double max, const double* levelMin, const double* levelMax,
                              bool brightnessOnly, bool showProgress) {
    min_ = min, max_ = max;
    // The image writes through raw pointers, so each plane must already hold bins_ entries.
    // Clearing all three also removes old channel counts when just plane 0 is filled.
    for (auto& p : planes_) p.assign(std::size_t(bins_), 0);
    const int progress = showProgress ? 1 : 0;
    threeChannels_ = image.GetDimension() > 2 && !brightnessOnly && levelMin && levelMax;
    if (threeChannels_) {
        // The level arrays are not read by the calculation; it takes them
        // for its callers' sake.
        double mins[3] = {levelMin[0], levelMin[1], levelMin[2]};
        double maxs[3] = {levelMax[0], levelMax[1], levelMax[2]};
        heightScale_ = image.GetHistogramRGB(planes_[0].data(), planes_[1].data(), planes_[2].data(), bins_, min, max,
                                             mins, maxs, log_, peak_, thinning_, nullptr, progress, 0);
    } else {
        heightScale_ = image.GetHistogram(planes_[0].data(), bins_, min, max, image.IsColor() ? -1 : 0, log_, peak_,
                                          thinning_, nullptr, progress, 0);
    }
}

// A shorter list is padded with zeros and a longer one cut. A plane outside the array throws
// through at(). The height scale and value range stay those of the last Compute.
void HistogramLayout::SetBins(int plane, const std::vector<int>& bins) {
    auto& p = planes_.at(std::size_t(plane));
    p.assign(std::size_t(bins_), 0);
    std::copy_n(bins.begin(), std::min<std::size_t>(bins.size(), p.size()), p.begin());
}

// Returns the first row of the bar: count 50 at scale 100 and bottom 200 gives 200 - 100 - 1 = 99.
// A count of zero gives 199, so an empty bin still shows one pixel on the bottom row.
int HistogramLayout::BarTop(int count, int bottom) const {
    // In double: a bin far above the scale (a thinned or peak-cut count)
    // gives a height no int holds, and its bar is cut at the top row.
    const double h = heightScale_ > 0 ? std::trunc(double(count) * bottom / heightScale_) : 0.0;
    const double top = std::clamp(double(bottom) - h - 1.0, 0.0, double(std::max(bottom - 1, 0)));
    return static_cast<int>(top);
}

// Finds the line that carries channel c's level positions onto those of p. With p at 20 and 120
// and c at 15 and 65, scale is 2 and offset is -10, so column 15 goes to 20 and column 65 to 120.
HistogramLayout::Align HistogramLayout::AlignOf(const int* posMin, const int* posMax, int p, int c) {
    if (p == c) return {};
    const int dc = posMax[c] - posMin[c];
    // A channel whose positions coincide cannot be aligned: every column
    // falls outside.
    if (dc == 0) return {0.0, -1.0e9};
    const double scale = double(posMax[p] - posMin[p]) / dc;
    return {scale, posMin[p] - posMin[c] * scale};
}

// Both limits are exclusive, so a value equal to min or max has no column. The test also rejects
// NaN and an empty range, which keeps the division below from meeting zero. From 0 to 255 with 200
// bins, 127.5 gives column 100.
int HistogramLayout::ColumnOf(double value) const {
    if (!(min_ < value && value < max_)) return -1;
    return static_cast<int>((value - min_) / (max_ - min_) * bins_);
}

void HistogramLayout::SetMarker(double grey, double red, double green, double blue, int index) {
    if (index < 0 || index >= kMarkers) return;
    marker_[std::size_t(index)] = {grey, red, green, blue};
    valid_[std::size_t(index)] = true;
}

void HistogramLayout::ResetMarker(int index) {
    if (index < 0 || index >= kMarkers) return;
    marker_[std::size_t(index)] = {};
    valid_[std::size_t(index)] = false;
}

// Copies each existing sample to the marker of the same index and clears markers whose sample is
// gone.
void HistogramLayout::SetSpuit(const CPrcSpuit& spuit) {
    for (int i = 0; i < std::min(CPrcSpuit::GetNum(), kMarkers); ++i) {
        if (spuit.Exist(i)) {
            float v[4];
            spuit.Get(&v[0], &v[1], &v[2], &v[3], i);
            SetMarker(v[0], v[1], v[2], v[3], i);
        } else {
            ResetMarker(i);
        }
    }
}

// Entry 0 is grey and the channels follow it, hence plane + 1. A plane outside 0 to 2, such as the
// -1 of the combined view, reads grey.
double HistogramLayout::MarkerValue(int index, bool colour, int plane) const {
    const auto& m = marker_.at(std::size_t(index));
    if (!colour || plane < 0 || plane > 2) return m[0];
    return m[std::size_t(plane) + 1];
}

Rgb HistogramLayout::Colour(HistogramRole role) const {
    const Rgb c = kNormal[std::size_t(role)];
    return colourSet_ == 1 ? DisableColor(c) : c;
}

// Integer line stepping that leaves out the end point: (0, 0) to (3, 0) paints columns 0, 1 and 2.
// Callers count on this when they pass height as the last y. A stroke of no length paints nothing,
// and pixels outside the raster are skipped one by one.
void HistogramLayout::DrawStroke(std::vector<std::uint32_t>& raster, int width, int height, const Stroke& s,
                                 std::uint32_t pixel) {
    int x = s.x0, y = s.y0;
    const int dx = std::abs(s.x1 - s.x0), dy = -std::abs(s.y1 - s.y0);
    const int sx = s.x0 < s.x1 ? 1 : -1, sy = s.y0 < s.y1 ? 1 : -1;
    int err = dx + dy;
    while (x != s.x1 || y != s.y1) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            raster[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel;
        // Kept in a variable so that both tests see the error from before this step; when both
        // hold, the step is diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

void HistogramLayout::Bars(std::vector<std::uint32_t>& raster, int width, int height, int plane, Rgb colour) const {
    const auto& bins = planes_[std::size_t(plane)];
    for (int x = 1; x <= bins_ && x < width; ++x) {
        const int top = BarTop(bins[std::size_t(x - 1)], height);
        for (int y = top; y < height; ++y) raster[std::size_t(y) * std::size_t(width) + std::size_t(x)] = Pixel(colour);
    }
}

// Joins the tops of neighbouring columns after alignment. Columns left of the raster are skipped
// without becoming a start point, so the line begins at the first visible one.
void HistogramLayout::Outline(std::vector<std::uint32_t>& raster, int width, int height, int plane, Align a,
                              Rgb colour) const {
    const auto& bins = planes_[std::size_t(plane)];
    bool started = false;
    int px = 0, py = 0;
    for (int k = 0; k < bins_; ++k) {
        const int x = static_cast<int>(k * a.scale + a.offset);
        if (x > bins_) break;
        if (x < 0) continue;
        const int top = BarTop(bins[std::size_t(k)], height);
        if (started) DrawStroke(raster, width, height, {px, py, x + 1, top, HistogramRole::kText}, Pixel(colour));
        px = x + 1, py = top, started = true;
    }
}

void HistogramLayout::Overlay(std::vector<std::uint32_t>& raster, int width, int height, int plane, Align a,
                              Rgb colour) const {
    const auto& bins = planes_[std::size_t(plane)];
    // The top left pixel still has the background colour, because bars start at raster column 1.
    const std::uint32_t background = raster.empty() ? 0 : raster[0];
    const int limit = overlapLimit_;
    for (int k = 0; k < bins_; ++k) {
        const int x = static_cast<int>(k * a.scale + a.offset);
        if (x > bins_) break;
        if (x < 0 || x + 1 >= width) continue;
        for (int y = BarTop(bins[std::size_t(k)], height); y < height; ++y) {
            std::uint32_t& p = raster[std::size_t(y) * std::size_t(width) + std::size_t(x + 1)];
            if (p == background) {
                p = Pixel(colour);
            } else {
                // Where channels overlap they add up, each component capped at the limit. With the
                // normal colours and a limit of 160, green over red gives (160, 160, 61). The
                // first channel on a pixel is painted uncapped.
                const Rgb o = p & 0xFFFFFF;
                p = Pixel(MakeRgb(std::min(RedOf(o) + RedOf(colour), limit),
                                  std::min(GreenOf(o) + GreenOf(colour), limit),
                                  std::min(BlueOf(o) + BlueOf(colour), limit)));
            }
        }
    }
}

void HistogramLayout::Render(std::vector<std::uint32_t>& raster, int width, int height, bool colour, int plane,
                             const int* posMin, const int* posMax, bool brightnessOnly, bool outlines,
                             std::vector<MarkerPlace>* markers) const {
    // Done before the size test, so a raster of no size comes back empty rather than with old
    // pixels.
    raster.assign(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)),
                  Pixel(Colour(HistogramRole::kBackground)));
    if (markers) markers->clear();
    if (width <= 0 || height <= 0) return;
    const Rgb channel[3] = {Colour(HistogramRole::kRed), Colour(HistogramRole::kGreen), Colour(HistogramRole::kBlue)};
    // Alignment needs level positions as well as counts for three channels; without either, the
    // combined view falls back to brightness bars.
    const bool aligned = posMin && posMax && threeChannels_;
    if (!colour) {
        Bars(raster, width, height, 0, Colour(HistogramRole::kGrey));
    } else if (plane >= 0 && plane <= 2) {
        // If only one plane was counted, its bars stand in for the channel and just take its
        // colour.
        Bars(raster, width, height, threeChannels_ ? plane : 0, channel[plane]);
        if (outlines && aligned)
            for (int c = 0; c < 3; ++c)
                if (c != plane) Outline(raster, width, height, c, AlignOf(posMin, posMax, plane, c), channel[c]);
    } else if (plane == -1) {
        if (brightnessOnly || !aligned) {
            Bars(raster, width, height, 0, Colour(HistogramRole::kBrightness));
        } else {
            for (int c = 0; c < 3; ++c) {
                // All channels are aligned to the levels of plane 0, which makes that the common
                // axis.
                const Align a = AlignOf(posMin, posMax, 0, c);
                if (rgbOutline_)
                    Outline(raster, width, height, c, a, channel[c]);
                else
                    Overlay(raster, width, height, c, a, channel[c]);
            }
        }
    }
    // Markers come last so that they lie over the bars.
    for (int i = 0; i < kMarkers; ++i) {
        if (!valid_[std::size_t(i)]) continue;
        const int x = ColumnOf(MarkerValue(i, colour, plane));
        if (x < 0) continue;
        DrawStroke(raster, width, height, {x + 1, 1, x + 1, height, HistogramRole::kMarker},
                   Pixel(Colour(HistogramRole::kMarker)));
        const std::uint32_t shadow = Pixel(Colour(HistogramRole::kMarkerShadow));
        DrawStroke(raster, width, height, {x + 2, 0, x + 2, height, HistogramRole::kMarkerShadow}, shadow);
        DrawStroke(raster, width, height, {x + 2, height, x - 1, height, HistogramRole::kMarkerShadow}, shadow);
        // Numbers start at 1 for the caller, while x is the histogram column without the raster
        // offset of 1.
        if (markers) markers->push_back({i + 1, x});
    }
}

std::vector<Stroke> HistogramLayout::IndicatorStrokes(double value, int height) const {
    const int x = ColumnOf(value);
    if (x < 0) return {};
    // Last row of the raster. As DrawStroke omits end points, the upright strokes stop at b - 1
    // and the final one fills row b from x + 2 down to x.
    const int b = height - 1;
    using R = HistogramRole;
    return {{x + 1, 1, x, 1, R::kIndicator1},
            {x, 1, x, b, R::kIndicator1},
            {x + 1, 2, x + 1, b, R::kIndicator2},
            {x + 2, 1, x + 2, b, R::kIndicator3},
            {x + 2, b, x - 1, b, R::kIndicator3}};
}

}  // namespace lumivex::dlg
