/*
 * Lays out a scatter plot of median against deviation and finds the records inside a rectangle.
 * Measure has to come first, since it sets the maxima and the linear or logarithmic choice that
 * placing and ticks divide by. PlaceAll then stores pixel positions in the records, and Pick reads
 * only those stored positions. Points and ticks go through the same two coordinate functions,
 * which keeps the labels in line with the points.
 */
#include "qordbt/ScatterLayout.h"

#include <algorithm>
#include <cmath>
#include <charconv>

namespace lumivex::bt {

namespace {

// A position in pixels, or false when it is not finite or does not fit.
bool ToPixel(double value, int& out) {
    // The limit of 1e9 keeps the cast to int defined and leaves room for the margins the callers
    // add.
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
    out = int(std::trunc(value));
    return true;
}

std::string Label(long long value) { return std::to_string(value); }

}  // namespace

int ScatterLayout::GetGraphX(double u, double scale) const {
    // The plot's width leaves room for the offset of the value 0, so that
    // the largest median (u = 1 at scale 1) lies on the axis end and can be
    // picked, not 20 pixels beyond the control.
    int x = 0;
    if (!ToPixel(double(w_ - kLeft - kRight - kOffsetX) * u * scale, x)) return kNoPosition;
    return x + kOffsetX + kLeft;
}

int ScatterLayout::GetGraphY(double v) const {
    int y = 0;
    // v = 1 is the top of the plot and v = 0 the bottom, as rows grow downward.
    if (!ToPixel(double(h_ - kTop - kBottom) * (1.0 - v), y)) return kNoPosition;
    return y + kOffsetY + kTop;
}

void ScatterLayout::Measure(const std::vector<PixelAnalysisRecord>& records, bool logHorizontal) {
    dMax_ = sMax_ = 0;
    bool first = true;
    for (const PixelAnalysisRecord& r : records) {
        if (!std::isfinite(r.median) || !std::isfinite(r.deviation)) continue;
        // The first finite record is taken whatever its sign, so medians of -5 and -3 give -3 and
        // not the starting 0.
        if (first || r.median > dMax_) dMax_ = r.median;
        if (first || r.deviation > sMax_) sMax_ = r.deviation;
        first = false;
    }
    gx_ = dMax_ > 0 ? std::log10(dMax_) : 0;
    gy_ = sMax_ > 0 ? std::log10(sMax_) : 0;
    // The logarithm of the maximum is a divisor in Place, so a maximum of 1 or less keeps the axis
    // linear.
    logX_ = logHorizontal && gx_ > 0;
    logY_ = gy_ > 0;
}

bool ScatterLayout::Place(const PixelAnalysisRecord& r, double scale, int& x, int& y) const {
    double u = 0, v = 0;
    // Zero has no logarithm and stays at u = 0. With dMax_ 10000, gx_ is 4 and a median of 100
    // gives u = 0.5. A negative median on a logarithmic axis gives NaN, which ToPixel turns down.
    if (r.median != 0) u = logX_ ? std::log10(double(r.median)) / gx_ : double(r.median) / dMax_;
    if (r.deviation != 0) v = logY_ ? std::log10(double(r.deviation)) / gy_ : double(r.deviation) / sMax_;
    x = GetGraphX(u, scale);
    y = GetGraphY(v);
    return x != kNoPosition && y != kNoPosition;
}

int ScatterLayout::PlaceAll(std::vector<PixelAnalysisRecord>& records, double scale,
                            const std::function<bool(int index)>& stop) const {
    int defects = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Asked before each record. After a stop the remaining records keep the positions they
        // had, and the count covers only those placed so far.
        if (stop && stop(int(i))) break;
        PixelAnalysisRecord& r = records[i];
        if (!Place(r, scale, r.graphX, r.graphY)) {
            r.graphX = r.graphY = kNoPosition;
            continue;
        }
        if (r.defect) ++defects;
    }
    return defects;
}

std::vector<ScatterLayout::Tick> ScatterLayout::HorizontalTicks(double scale) const {
    std::vector<Tick> ticks;
    if (logX_) {
        long long label = 1;
        for (int i = 0; i <= 9; ++i, label *= 10) {
            // Power i of ten sits at i / gx_: with a maximum of 10000 the label 100 is halfway at
            // scale 1. Labels past the right margin end the loop.
            const int x = GetGraphX(i / gx_, scale);
            if (x == kNoPosition || x > w_ - kRight) break;
            ticks.push_back({x, Label(label)});
        }
        return ticks;
    }
    const double step = dMax_ > 30000 ? 10000 : dMax_ > 5000 ? 5000 : dMax_ > 1000 ? 500 : 1000;
    // Without a positive maximum the loop below would give no tick at all.
    if (dMax_ <= 0) return {{GetGraphX(0, scale), "0"}};
    // The maximum itself gets no tick: 12000 gives 0, 5000 and 10000.
    for (double t = 0; t < dMax_; t += step) ticks.push_back({GetGraphX(t / dMax_, scale), Label((long long)t)});
    return ticks;
}

std::vector<ScatterLayout::Tick> ScatterLayout::VerticalTicks() const {
    std::vector<Tick> ticks;
    if (logY_) {
        long long label = 1;
        for (int i = 0; i <= 9; ++i, label *= 10) {
            const int y = GetGraphY(i / gy_);
            if (y == kNoPosition || y < kTop) break;
            ticks.push_back({y, Label(label)});
        }
        return ticks;
    }
    // A linear axis of deviations up to 1: its ends.
    ticks.push_back({GetGraphY(0), "0"});
    if (sMax_ > 0) {
        char text[32];
        // Two significant digits, so 0.0372 is shown as 0.037.
        const auto end = std::to_chars(text, text + sizeof text, sMax_, std::chars_format::general, 2).ptr;
        ticks.push_back({GetGraphY(1), std::string(text, end)});
    }
    return ticks;
}

std::vector<int> ScatterLayout::Pick(const std::vector<PixelAnalysisRecord>& records, int x0, int y0, int x1, int y1) {
    // A drag may run in any direction, so the corners are put in order first. The edges count as
    // inside, and the result holds indexes into records.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    std::vector<int> picked;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PixelAnalysisRecord& r = records[i];
        // kNoPosition is an ordinary int that a large enough rectangle could include, so unplaced
        // records are passed over explicitly.
        if (r.graphX == kNoPosition || r.graphY == kNoPosition) continue;
        if (r.graphX >= x0 && r.graphX <= x1 && r.graphY >= y0 && r.graphY <= y1) picked.push_back(int(i));
    }
    return picked;
}

}  // namespace lumivex::bt
