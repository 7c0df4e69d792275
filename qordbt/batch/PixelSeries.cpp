/*
 * Holds measured values per pixel as rows, turns them into list and statistics text, and maps one
 * row's values onto a plot. The model only stores and formats. SeriesLayout takes its vertical
 * range from a row's minimum and maximum, and its coordinates and grid values all rest on that
 * range. RubberBand is separate and tracks a dragged rectangle inside a fixed area.
 */
#include "qordbt/PixelSeries.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumivex::bt {

namespace {

// The callers pass floats widened to double with one decimal. The longest such text has 39 digits
// before the point, so 64 characters are enough and the result's error code is not looked at.
void Append(std::string& out, double value, int decimals) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
}

void Append(std::string& out, long long value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// The integer part of a float as the C conversion takes it, kept in range.
long long Truncated(float v) {
    if (!std::isfinite(v)) return 0;
    // The bound 9.0e18 lies just inside the long long range, as a conversion beyond it would be
    // undefined. The cast drops the fraction toward zero, so -3.7 gives -3.
    return static_cast<long long>(std::clamp(double(v), -9.0e18, 9.0e18));
}

}  // namespace

void PixelSeriesModel::AddPixel(int index, int x, int y, float minimum, float maximum, float mean, float median,
                                float deviation, int check) {
    PixelSeriesRow r;
    r.index = index;
    r.x = x;
    r.y = y;
    r.minimum = minimum;
    r.maximum = maximum;
    r.mean = mean;
    r.median = median;
    r.deviation = deviation;
    r.check = check;
    rows_.push_back(std::move(r));
}

int PixelSeriesModel::CheckedCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return r.check != 0; }));
}

std::string PixelSeriesModel::StatisticsText(const PixelSeriesRow& row) {
    std::string t = "最小:";
    Append(t, Truncated(row.minimum));
    t += "  最大:";
    Append(t, Truncated(row.maximum));
    t += "  平均:";
    Append(t, double(row.mean), 1);
    t += " 中央値:";
    Append(t, double(row.median), 1);
    t += " 標準偏差:";
    Append(t, double(row.deviation), 1);
    return t;
}

std::string PixelSeriesModel::CountText(int checked, int rows) {
    std::string t;
    Append(t, checked);
    t += " / ";
    Append(t, rows);
    return t;
}

std::string PixelSeriesModel::ItemText(const PixelSeriesRow& row) {
    std::string t;
    Append(t, row.x);
    t += ", ";
    Append(t, row.y);
    return t;
}

SeriesLayout::SeriesLayout(const PixelSeriesRow& row, int width, int height)
    : lo_(row.minimum), hi_(row.maximum), w_(width), h_(height) {
    // A flat row would make GetSeriesY divide by zero, so the range is widened: 0 becomes -10 to
    // 10, and 100 becomes about 95.2 to 105.
    if (lo_ == hi_) {
        if (hi_ == 0) {
            lo_ = -10;
            hi_ = 10;
        } else {
            hi_ *= 1.05;
            lo_ /= 1.05;
        }
    }
}

int SeriesLayout::GetSeriesX(int i, int n) const {
    // A single point has no spacing, and n - 1 would be a zero divisor.
    if (n <= 1) return left_;
    return left_ + int(std::trunc(double(i) / double(n - 1) * double(w_ - left_)));
}

int SeriesLayout::GetSeriesY(double v) const {
    // Screen rows grow downward, so hi_ lands on top_ and lo_ on h_ - bottom_.
    const double f = (1.0 - (v - lo_) / (hi_ - lo_)) * double(h_ - bottom_ - top_);
    if (!std::isfinite(f) || std::fabs(f) > 1e9) return top_;
    return top_ + int(std::trunc(f));
}

std::vector<double> SeriesLayout::GridValues() const {
    std::vector<double> values;
    const double r = hi_ - lo_;
    if (!std::isfinite(r)) return values;
    const long long whole = static_cast<long long>(std::min(std::trunc(r), 9.0e18));
    // The step grows with the range: 0 to 250 uses 100 and gives 0, 100 and 200. A range below 1
    // gives no value.
    const long long step = r < 10 ? 1 : whole < 100 ? 10 : whole < 1000 ? 100 : 1000;
    // At most a line per pixel row: a range of millions draws no more.
    for (long long k = 0; k < whole && values.size() < std::size_t(std::max(h_, 1)); k += step)
        values.push_back(lo_ + double(k));
    return values;
}

void RubberBand::Press(int x, int y) {
    if (x >= 0 && x < w_ && y >= 0 && y < h_) {
        dragging_ = selected_ = true;
        x0_ = x1_ = x;
        y0_ = y1_ = y;
    } else {
        // Move needs both flags, so after a press outside the area it does nothing until a press
        // inside.
        selected_ = false;
    }
}

bool RubberBand::Move(int x, int y) {
    if (!selected_ || !dragging_) return false;
    // The inner max keeps the upper bound from falling below 0 for an empty area, which std::clamp
    // does not allow.
    x1_ = std::clamp(x, 0, std::max(w_ - 1, 0));
    y1_ = std::clamp(y, 0, std::max(h_ - 1, 0));
    return true;
}

}  // namespace lumivex::bt
