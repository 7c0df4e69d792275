/*
 * Holds a histogram with one bin per inner pixel column and converts it into bars, an outline,
 * labels and a curve polyline in pixels. SetWidth must fix the bin count first; then Compute or
 * SetCounts fills counts_ and the display height that scales the bars. The level limits stored by
 * Compute feed the labels and ColumnOf.
 */
#include "qord01/PinpointHistogramLayout.h"

#include "qordcm/NumberText.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumivex::dlg {

namespace {

// A double turned into an int without leaving the int range.
int Trunc(double v, double lo, double hi) { return static_cast<int>(std::clamp(std::trunc(v), lo, hi)); }

}  // namespace

// Two pixels of the client width are left out, so 102 gives 100 bins. The old counts are dropped
// and need filling again.
int PinpointHistogramLayout::SetWidth(int clientWidth) {
    bins_ = std::max(clientWidth - 2, 0);
    counts_.assign(std::size_t(bins_), 0);
    return bins_;
}

void PinpointHistogramLayout::Compute(CZylImage& image, double low, double high, int logarithmic, int sampling,
                                      int progress) {
    low_ = low;
    high_ = high;
    counts_.assign(std::size_t(bins_), 0);
    // Without bins the image is not asked for a histogram, and the zero display height makes
    // BarTops return nothing.
    if (bins_ < 1) {
        displayHeight_ = 0;
        return;
    }
    displayHeight_ =
        image.GetHistogram(counts_.data(), bins_, low, high, 0, logarithmic, 1, sampling, nullptr, progress, 0);
}

// Padding or cutting to bins_ keeps one count per bin whatever the caller passes; the level limits
// stay as they were.
void PinpointHistogramLayout::SetCounts(std::vector<int> counts, int displayHeight) {
    counts.resize(std::size_t(bins_), 0);
    counts_ = std::move(counts);
    displayHeight_ = displayHeight;
}

// The second argument is the level width of one bin: 0 to 1000 over 100 bins gives 10.
std::string PinpointHistogramLayout::LowLabel() const {
    CFltPtrCtrl f;
    return f.Str(low_, (high_ - low_) / bins_);
}

std::string PinpointHistogramLayout::HighLabel() const {
    CFltPtrCtrl f;
    return f.Str(high_, (high_ - low_) / bins_);
}

std::vector<int> PinpointHistogramLayout::BarTops(int height) const {
    std::vector<int> tops;
    // An empty histogram has no scale: no bars rather than a division by
    // zero.
    if (displayHeight_ <= 0 || height <= 0) return tops;
    tops.reserve(counts_.size());
    for (int c : counts_) {
        // Multiplying in 64 bits avoids int overflow. With height 100 and display height 50, a
        // count of 25 scales to 50 and its top is row 49; counts above the display height stop at
        // row 0.
        const std::int64_t scaled = std::int64_t(c) * height / displayHeight_;
        tops.push_back(int(std::max<std::int64_t>(height - 1 - scaled, 0)));
    }
    return tops;
}

std::vector<PinpointPoint> PinpointHistogramLayout::OutlinePoints(int height) const {
    std::vector<PinpointPoint> points;
    const std::vector<int> tops = BarTops(height);
    points.reserve(tops.size());
    // Each point sits one pixel right of its bin index and one above its bar, so a bar at row 0
    // gives y -1.
    for (std::size_t i = 0; i < tops.size(); ++i) points.push_back({int(i) + 1, tops[i] - 1});
    return points;
}

std::vector<int> PinpointHistogramLayout::GridLines(int size) {
    std::vector<int> lines;
    // Multiplying before dividing spreads the rounding: size 101 gives 0, 25, 50, 75 and 101.
    for (int k = 0; k <= 4; ++k) lines.push_back(size * k / 4);
    return lines;
}

// With limits 0 and 100 and width 200, value 50 gives 99.5 and so column 99. Values beyond the
// limits stop at -1 or at width, just outside the columns, and an undefined 0/0 gives -1.
int PinpointHistogramLayout::ColumnOf(double value, int width) const {
    const double x = (value - low_) / (high_ - low_) * width - 0.5;
    if (std::isnan(x)) return -1;
    return Trunc(x, -1.0, double(width));
}

std::vector<PinpointPoint> PinpointHistogramLayout::CurvePolyline(const std::vector<double>& curve, int width,
                                                                  int height) {
    std::vector<PinpointPoint> points;
    if (curve.empty() || width <= 0) return points;
    points.reserve(std::size_t(width) + 1);
    // The line starts on the baseline at the left edge before following the curve.
    points.push_back({0, height});
    const std::uint64_t last = curve.size() - 1;
    for (int i = 0; i < width; ++i) {
        // Picks an entry in proportion to the column: with 101 entries and width 50, column 49
        // reads entry 98. The 64-bit product cannot overflow for realistic sizes.
        const double v = curve[std::size_t(last * std::uint64_t(i) / std::uint64_t(width))];
        // Entries run from 0 to 1; anything else only has to stay drawable.
        const int dy = std::isnan(v) ? 0 : Trunc(height * v, -1e6, 1e6);
        points.push_back({i, height - dy});
    }
    return points;
}

}  // namespace lumivex::dlg
