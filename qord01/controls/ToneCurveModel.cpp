/*
 * Keeps a tone curve as control points plus a table of kN samples, interpolated by a natural cubic
 * spline, and edits it with the mouse. An edit changes x_ and y_, sorts them if the order may have
 * changed, calls Recompute to rebuild the table and then Changed to notify the listener. The first
 * count_ points stay sorted by X, which Move and the foot and shoulder lookups rely on. Callers
 * exchange the curve as a flat float array of table, point count, kP X values and kP Y values.
 * Histograms and the marker are kept apart and do not affect the curve.
 */
#include "qord01/ToneCurveModel.h"

#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumivex::dlg {

namespace {

constexpr int kN = ToneCurveModel::kNumberOfData;
constexpr int kP = ToneCurveModel::kMaxPoints;
// Half the side of a point's or a curve sample's hit square, in pixels.
constexpr int kHit = 5;

// Anything not finite becomes 0, even positive infinity, so no NaN reaches the sort or the spline.
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

ToneCurveModel::ToneCurveModel() : table_(std::size_t(kN)) {
    x_[1] = y_[1] = 1.0f;
    count_ = 2;
    // The starting curve is the identity, matching the end points (0,0) and (1,1), so no spline
    // run is needed.
    for (int i = 0; i < kN; ++i) table_[std::size_t(i)] = float(double(i) / double(kN - 1));
    for (auto& h : hist_)
        for (int i = 0; i < kHistogramBins; ++i) h[std::size_t(i)] = float(1.0 - double(i) / 1023.0);
}

// A negative count gives an empty table.
std::vector<float> ToneCurveModel::BuildTable(int count, std::span<const float> x, std::span<const float> y) {
    std::vector<float> t(std::size_t(std::max(count, 0)));
    BuildTable(t, x, y);
    return t;
}

// Points may come unsorted, repeated or out of range; the table still ends up within 0..1.
void ToneCurveModel::BuildTable(std::span<float> table, std::span<const float> x, std::span<const float> y) {
    const std::size_t n = table.size();
    if (n == 0) return;
    // Sorted by X in double; of equal X the last given wins, so a spline
    // never divides by a zero interval.
    const std::size_t m0 = std::min(x.size(), y.size());
    std::vector<std::size_t> order(m0);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Stability keeps equal X in the order given, which is what lets the last one win: (0.5, 0.2)
    // followed by (0.5, 0.8) leaves 0.8.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Unit(x[a]) < Unit(x[b]); });
    std::vector<double> X, Y;
    X.reserve(m0);
    Y.reserve(m0);
    for (std::size_t k : order) {
        const double xv = Unit(x[k]), yv = Unit(y[k]);
        if (!X.empty() && X.back() == xv)
            Y.back() = yv;
        else
            X.push_back(xv), Y.push_back(yv);
    }
    const std::size_t m = X.size();
    // A one-entry table would otherwise divide by zero.
    const double last = n > 1 ? double(n - 1) : 1.0;
    // No points give the identity line; a single point, below, gives a constant table.
    if (m == 0) {
        for (std::size_t i = 0; i < n; ++i) table[i] = float(double(i) / last);
        return;
    }
    if (m == 1) {
        std::fill(table.begin(), table.end(), float(Y[0]));
        return;
    }
    // Second derivatives of the natural spline (zero at both ends) by the
    // tridiagonal sweep; two points leave them zero, which is the line.
    std::vector<double> M(m, 0.0);
    if (m > 2) {
        std::vector<double> c(m, 0.0), d(m, 0.0);
        // Forward sweep over the inner points. Index 0 of c and d stays zero, which encodes the
        // zero second derivative at the start. For (0,0), (0.5,1), (1,0) the right side is -24 and
        // the diagonal 2, so M[1] becomes -12.
        for (std::size_t i = 1; i + 1 < m; ++i) {
            const double h0 = X[i] - X[i - 1], h1 = X[i + 1] - X[i];
            const double r = 6.0 * ((Y[i + 1] - Y[i]) / h1 - (Y[i] - Y[i - 1]) / h0);
            const double diag = 2.0 * (h0 + h1) - h0 * c[i - 1];
            c[i] = h1 / diag;
            d[i] = (r - h0 * d[i - 1]) / diag;
        }
        // Back substitution from the last inner point; stopping at 1 also keeps the unsigned index
        // from wrapping.
        for (std::size_t i = m - 2; i >= 1; --i) M[i] = d[i] - c[i] * M[i + 1];
    }
    // The interval index only moves forward because t never falls, so the whole table takes one
    // pass.
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Left of the first point and right of the last the curve stays flat at their Y values.
        const double t = std::clamp(double(i) / last, X[0], X[m - 1]);
        while (k + 2 < m && t > X[k + 1]) ++k;
        const double h = X[k + 1] - X[k];
        const double a = (X[k + 1] - t) / h, b = (t - X[k]) / h;
        // Linear blend plus the cubic correction. In the three-point example, t 0.25 gives a and b
        // 0.5, so 0.5 + 4.5 * 0.25 / 6 = 0.6875.
        const double v = a * Y[k] + b * Y[k + 1] + ((a * a * a - a) * M[k] + (b * b * b - b) * M[k + 1]) * h * h / 6.0;
        // A spline can overshoot between its points, so the result is limited here.
        table[i] = float(std::clamp(v, 0.0, 1.0));
    }
}

int ToneCurveModel::GetFootIndex() const { return int(x_[0] * float(kN)); }

int ToneCurveModel::GetShoulderIndex() const { return int(x_[std::size_t(count_ - 1)] * float(kN - 1)); }

// Only the count and points are read; the table part of the input is ignored and rebuilt. The
// array must hold kN + 1 + 2 * kP floats.
void ToneCurveModel::SetToneCurve(const float* curve) {
    const float c = curve[kN];
    // A count outside 2..64 cannot be interpolated: fewer become the two
    // ends, more are cut to the points that fit.
    int n = std::isfinite(c) ? int(std::clamp(c, -1.0f, float(kP))) : 0;
    // All slots are copied, so entries beyond the count are kept as given and GetToneCurve returns
    // them unchanged.
    for (int i = 0; i < kP; ++i) {
        x_[std::size_t(i)] = curve[kN + 1 + i];
        y_[std::size_t(i)] = curve[kN + 1 + kP + i];
    }
    if (n < 2) {
        n = 2;
        x_[0] = y_[0] = 0.0f;
        x_[1] = y_[1] = 1.0f;
    }
    count_ = n;
    for (int i = 0; i < count_; ++i) {
        x_[std::size_t(i)] = Unit(x_[std::size_t(i)]);
        y_[std::size_t(i)] = Unit(y_[std::size_t(i)]);
    }
    // Sorting must follow the clamping above, as clamping can make different X values equal.
    SortPoints();
    Recompute();
}

void ToneCurveModel::GetToneCurve(float* curve) const {
    for (int i = 0; i < kN; ++i) curve[i] = std::clamp(table_[std::size_t(i)], 0.0f, 1.0f);
    curve[kN] = float(count_);
    for (int i = 0; i < kP; ++i) {
        curve[kN + 1 + i] = x_[std::size_t(i)];
        curve[kN + 1 + kP + i] = y_[std::size_t(i)];
    }
}

// Only the first histogram is replaced. Plane -1 marks the data as grey.
void ToneCurveModel::ModifyHistogram(const float* data, int plane) {
    for (int i = 0; i < kHistogramBins; ++i) hist_[0][std::size_t(i)] = Unit(data[i]);
    histPlane_ = plane;
    grey_ = plane == -1;
}

void ToneCurveModel::ModifyHistogramRGB(const float* r, const float* g, const float* b) {
    const float* planes[3] = {r, g, b};
    for (std::size_t p = 0; p < 3; ++p)
        for (int i = 0; i < kHistogramBins; ++i) hist_[p][std::size_t(i)] = Unit(planes[p][i]);
    // The plane is -1 here as well, so grey_ is what separates three channels from a single grey
    // histogram.
    histPlane_ = -1;
    grey_ = false;
}

// Fills the caller's array with the identity curve and its two end points; the model itself does
// not change.
void ToneCurveModel::InitializeToneCurve(float* curve) const {
    for (int i = 0; i < kN; ++i) curve[i] = float(double(i) / double(kN - 1));
    std::fill(curve + kN, curve + kSizeOfToneCurve, 0.0f);
    curve[kN] = 2.0f;
    curve[kN + 1 + 1] = 1.0f;
    curve[kN + 1 + kP + 1] = 1.0f;
}

// Takes the table as given, without a spline run or a notification. With refit the points fall
// back to the two ends, otherwise they keep their X and take their Y from the new table. In both
// cases the next Recompute replaces the table with the spline through the points.
void ToneCurveModel::ModifyToneCurve(const float* curve, bool refit) {
    std::copy(curve, curve + kN, table_.begin());
    if (refit) {
        count_ = 2;
        x_.fill(0.0f);
        y_.fill(0.0f);
        x_[1] = y_[1] = 1.0f;
        return;
    }
    for (int i = 0; i < count_; ++i) {
        const int j = int(x_[std::size_t(i)] * float(kN - 1));
        if (j >= 0 && j < kN) y_[std::size_t(i)] = table_[std::size_t(j)];
    }
}

// A position that is not finite or falls outside the table removes the marker.
void ToneCurveModel::DrawPixelInfo(float x) {
    const float j = x * float(kN - 1);
    if (std::isfinite(x) && j >= 0.0f && int(j) < kN)
        marker_ = x;
    else
        marker_.reset();
}

// The new point takes its Y from the table, so it starts on the present curve. A full list, a
// position outside the table or an X already in use is ignored.
void ToneCurveModel::SetClickPoint(float x) {
    if (!std::isfinite(x)) return;
    const float fj = x * float(kN - 1);
    if (fj < 0.0f || int(fj) >= kN || count_ >= kP) return;
    for (int i = 0; i < count_; ++i)
        if (x_[std::size_t(i)] == x) return;
    x_[std::size_t(count_)] = x;
    y_[std::size_t(count_)] = table_[std::size_t(int(fj))];
    ++count_;
    SortPoints();
    Recompute();
    Changed();
}

int ToneCurveModel::ReadOverlapCap() {
    // Preset to the default because the result of the read is discarded.
    int cap = kDefaultOverlapCap;
    (void)CRegistry::Read("Dialog\\Histgram", "ToneCurveHistgramOverlapColor", kDefaultOverlapCap, &cap,
                          CRegistry::TYPE_INT);
    return cap;
}

// Y grows upwards in the model and downwards on screen. Rows are kept off the border: at height
// 100, y 0 gives 98 and y 1 gives 1. The column is not limited.
void ToneCurveModel::ValueToClient(double x, double y, int width, int height, int& px, int& py) {
    px = int(x * double(width));
    py = height - int(y * double(height));
    if (py < 1) py = 1;
    if (py >= height) py = height - 2;
}

// The square is half open, 10 pixels a side, and the lowest index wins where squares overlap.
int ToneCurveModel::HitPoint(int px, int py, int width, int height) const {
    for (int i = 0; i < count_; ++i) {
        int cx = 0, cy = 0;
        ValueToClient(x_[std::size_t(i)], y_[std::size_t(i)], width, height, cx, cy);
        if (px >= cx - kHit && px < cx + kHit && py >= cy - kHit && py < cy + kHit) return i;
    }
    return -1;
}

// A press on a point grabs it, one close to the curve adds a point there and grabs it, and one
// further away is cancelled. The result is true only when a point was added.
bool ToneCurveModel::LeftPress(int px, int py, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    pressed_ = true;
    edited_ = false;
    selected_ = HitPoint(px, py, width, height);
    grabbed_ = selected_ >= 0;
    if (grabbed_ || count_ >= kP) return false;
    // The nearest table sample in the unit square, if close enough.
    const double vx = double(px) / width, vy = double(height - py) / height;
    double best = kAddDistance;
    int found = -1;
    for (int j = 0; j < kN; ++j) {
        const double dx = double(j) / (kN - 1) - vx, dy = double(table_[std::size_t(j)]) - vy;
        const double d = std::sqrt(dx * dx + dy * dy);
        // A sample exactly at the limit is accepted as the first find; after that only a smaller
        // distance counts, so ties keep the lower index.
        if (d <= best && (found < 0 || d < best)) best = d, found = j;
    }
    if (found < 0) {
        pressed_ = false;
        return false;
    }
    const float nx = float(double(found) / (kN - 1));
    // A second point at the same X is refused. The press stays active but holds nothing, so Move
    // ignores it.
    for (int i = 0; i < count_; ++i)
        if (x_[std::size_t(i)] == nx) return false;
    x_[std::size_t(count_)] = nx;
    y_[std::size_t(count_)] = table_[std::size_t(found)];
    ++count_;
    SortPoints();
    Recompute();
    // Sorting may have moved the new point, so it is found again by its X, which the check above
    // made unique.
    for (int i = 0; i < count_; ++i)
        if (x_[std::size_t(i)] == nx) selected_ = i;
    grabbed_ = true;
    edited_ = true;
    Changed();
    return true;
}

// A move too close to a neighbour is rejected outright, leaving the point where it was: with the
// left neighbour at column 100, columns below 105 do nothing.
bool ToneCurveModel::Move(int px, int py, int width, int height) {
    if (!pressed_ || !grabbed_ || selected_ < 0 || selected_ >= count_ || width <= 0 || height <= 0) return false;
    px = std::clamp(px, 0, width);
    py = std::clamp(py, 0, height);
    // A point stays at least the hit distance right of its left neighbour
    // and left of its right one, so the points keep their order.
    int cx = 0, cy = 0;
    if (selected_ > 0) {
        // Only the column is needed, so any Y will do.
        ValueToClient(x_[std::size_t(selected_ - 1)], 0.0, width, height, cx, cy);
        if (px < cx + kHit) return false;
    }
    if (selected_ + 1 < count_) {
        ValueToClient(x_[std::size_t(selected_ + 1)], 0.0, width, height, cx, cy);
        if (px > cx - kHit) return false;
    }
    x_[std::size_t(selected_)] = Unit(float(double(px) / width));
    y_[std::size_t(selected_)] = Unit(float(double(height - py) / height));
    Recompute();
    edited_ = true;
    Changed();
    return true;
}

void ToneCurveModel::LeftRelease() {
    // Sends one last notification at the end of a press that edited the curve, after those sent
    // during the drag.
    if (pressed_ && edited_) Changed();
    pressed_ = grabbed_ = edited_ = false;
}

// Deletes the point under the pointer, but only while a press is active. The first and last points
// cannot be removed, so at least two remain.
bool ToneCurveModel::RightRelease(int px, int py, int width, int height) {
    if (!pressed_) return false;
    pressed_ = false;
    selected_ = HitPoint(px, py, width, height);
    grabbed_ = selected_ >= 0;
    if (selected_ <= 0 || selected_ >= count_ - 1) return false;
    // Closing the gap keeps the order, so no sort is needed; the freed slot is zeroed afterwards.
    for (int i = selected_; i + 1 < count_; ++i) {
        x_[std::size_t(i)] = x_[std::size_t(i + 1)];
        y_[std::size_t(i)] = y_[std::size_t(i + 1)];
    }
    --count_;
    x_[std::size_t(count_)] = y_[std::size_t(count_)] = 0.0f;
    Recompute();
    Changed();
    return true;
}

// Passes only the points in use; stale slots beyond count_ must not reach the spline.
void ToneCurveModel::Recompute() {
    BuildTable(table_, std::span<const float>(x_.data(), std::size_t(count_)),
               std::span<const float>(y_.data(), std::size_t(count_)));
}

// Sorts indices and then reads from copies, so each Y stays with its X. Equal X keep their order,
// which BuildTable needs to let the later one win.
void ToneCurveModel::SortPoints() {
    std::array<int, kP> order{};
    std::iota(order.begin(), order.begin() + count_, 0);
    std::stable_sort(order.begin(), order.begin() + count_,
                     [&](int a, int b) { return x_[std::size_t(a)] < x_[std::size_t(b)]; });
    auto x = x_, y = y_;
    for (int i = 0; i < count_; ++i) {
        x_[std::size_t(i)] = x[std::size_t(order[std::size_t(i)])];
        y_[std::size_t(i)] = y[std::size_t(order[std::size_t(i)])];
    }
}

void ToneCurveModel::Changed() {
    // The listener is optional.
    if (changed_) changed_();
}

}  // namespace lumivex::dlg
