/*
 * Keeps a tone curve as control points plus a table of kN samples, and edits both from arrays,
 * stored settings and mouse positions. Edits to the points take one path: change them, SortPoints,
 * RecomputeCurve, then Changed, at once or when the button is released. The points are the source
 * and the table the result, except in ModifyToneCurve, which replaces the table directly.
 * pressed_, grabbed_ and selected_ carry a drag from LeftPress through Move to LeftRelease. The
 * array form is kN samples, the point count, kP X values and kP Y values.
 */
#include "qorcve/ToneCurveModel.h"

#include "qorcve/CurveInterpolation.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace lumivex::dlg {

namespace {

constexpr int kN = ToneCurveModel::kNumberOfData;
constexpr int kP = ToneCurveModel::kMaxPoints;
// Half the side of a point's or a curve sample's hit square, in pixels.
constexpr int kHit = 5;

float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

ToneCurveModel::ToneCurveModel() : table_(std::size_t(kN)) {
    x_[1] = y_[1] = 1.0f;
    count_ = 2;
    // Dividing by kN - 1 makes the last sample exactly 1, while a table rebuilt from the same two
    // points stops one step short of it.
    for (int i = 0; i < kN; ++i) table_[std::size_t(i)] = float(double(i) / double(kN - 1));
    for (auto& h : hist_)
        for (int i = 0; i < kHistogramBins; ++i) h[std::size_t(i)] = float(1.0 - double(i) / 1023.0);
}

int ToneCurveModel::GetFootIndex() const { return FootIndex(kN, x_[0]); }

int ToneCurveModel::GetShoulderIndex() const { return ShoulderIndex(kN, x_[std::size_t(count_ - 1)]); }

// Judges the count and the points only; the kN samples in front are not looked at. The points may
// come in any order, since they are sorted in a copy with each Y kept beside its X.
bool ToneCurveModel::UsableCurve(const float* curve) {
    const float c = curve[kN];
    // Tested as a float before the cast, because converting NaN or 1e30 to int is undefined. A
    // count of 2.5 fails the last test, and the upper limit keeps the copy below within p.
    if (!std::isfinite(c) || c < 2.0f || c > float(kP) || c != std::trunc(c)) return false;
    const int n = int(c);
    std::array<std::pair<float, float>, kP> p{};
    for (int i = 0; i < n; ++i) p[std::size_t(i)] = {curve[kN + 1 + i], curve[kN + 1 + kP + i]};
    // NaN abscissae are refused below; keep them from the sort's order.
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[std::size_t(i)].first)) return false;
    std::sort(p.begin(), p.begin() + n, [](const auto& a, const auto& b) { return a.first < b.first; });
    std::array<float, kP> x{}, y{};
    for (int i = 0; i < n; ++i)
        x[std::size_t(i)] = p[std::size_t(i)].first, y[std::size_t(i)] = p[std::size_t(i)].second;
    return UsableCurvePoints(std::span<const float>(x.data(), std::size_t(n)),
                             std::span<const float>(y.data(), std::size_t(n)));
}

// The array's own samples are ignored and the table is rebuilt from the points. An unusable array
// gives the identity, not the previous curve. Changed is not called, so the handler hears only of
// edits made here, not of curves handed in.
void ToneCurveModel::SetToneCurve(const float* curve) {
    if (!UsableCurve(curve)) {
        x_.fill(0.0f);
        y_.fill(0.0f);
        ResetPoints();
    } else {
        count_ = int(curve[kN]);
        // All kP slots are taken over, but only the first count_ are sorted and used.
        for (int i = 0; i < kP; ++i) {
            x_[std::size_t(i)] = curve[kN + 1 + i];
            y_[std::size_t(i)] = curve[kN + 1 + kP + i];
        }
        SortPoints();
    }
    RecomputeCurve();
}

// The samples are clamped on the way out because ModifyToneCurve stores them unchecked. Slots past
// count_ are written as they stand, so a reader must go by the count.
void ToneCurveModel::GetToneCurve(float* curve) const {
    for (int i = 0; i < kN; ++i) curve[i] = std::clamp(table_[std::size_t(i)], 0.0f, 1.0f);
    curve[kN] = float(count_);
    for (int i = 0; i < kP; ++i) {
        curve[kN + 1 + i] = x_[std::size_t(i)];
        curve[kN + 1 + kP + i] = y_[std::size_t(i)];
    }
}

// The bars go to hist_[0] whatever the plane; plane only selects the colour they are drawn in.
// With plane -1, grey_ tells this single histogram from the three of ModifyHistogramRGB, which
// also sets -1.
void ToneCurveModel::ModifyHistogram(const float* data, int plane) {
    for (int i = 0; i < kHistogramBins; ++i) hist_[0][std::size_t(i)] = Unit(data[i]);
    histPlane_ = plane;
    grey_ = plane == -1;
}

void ToneCurveModel::ModifyHistogramRGB(const float* r, const float* g, const float* b) {
    const float* planes[3] = {r, g, b};
    for (std::size_t p = 0; p < 3; ++p)
        for (int i = 0; i < kHistogramBins; ++i) hist_[p][std::size_t(i)] = Unit(planes[p][i]);
    histPlane_ = -1;
    grey_ = false;
}

void ToneCurveModel::InitializeToneCurve(float* curve) const {
    for (int i = 0; i < kN; ++i) curve[i] = float(double(i) / double(kN - 1));
    // The zero fill also sets the first point to (0, 0); the two lines after the count place the
    // second at (1, 1).
    std::fill(curve + kN, curve + kSizeOfToneCurve, 0.0f);
    curve[kN] = 2.0f;
    curve[kN + 1 + 1] = 1.0f;
    curve[kN + 1 + kP + 1] = 1.0f;
}

// Reads only the kN samples of curve. The points are not fitted to them: refit puts back the two
// ends, otherwise each point keeps its X and takes its Y from the new table. The next edit that
// calls RecomputeCurve replaces these samples with ones built from the points.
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

void ToneCurveModel::DrawPixelInfo(float x) {
    const float j = x * float(kN - 1);
    if (std::isfinite(x) && j >= 0.0f && int(j) < kN)
        marker_ = x;
    else
        marker_.reset();
}

void ToneCurveModel::SetClickPoint(float x) {
    if (!std::isfinite(x)) return;
    const float fj = x * float(kN - 1);
    // The range is tested before the cast, so the index used below stays within the table.
    if (fj < 0.0f || fj >= float(kN)) return;
    // A second point at the same input would leave the spline no interval.
    for (int i = 0; i < count_; ++i)
        if (x_[std::size_t(i)] == x) return;
    AddPoint(x, table_[std::size_t(int(fj))]);
    SortPoints();
    // The table is built again from the points, so that it always agrees
    // with the points a history step records.
    RecomputeCurve();
    Changed();
}

// The bytes are laid out lowest first by shifting, so the stored value does not depend on the
// machine: 1.0f, bits 3F800000, is stored as 00 00 80 3F. Both writes are attempted, and the
// result is true only if both succeed.
bool ToneCurveModel::WriteToneCurve(const std::string& section, const std::string& name, const float* curve) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(kValueBytes));
    for (int i = 0; i < kSizeOfToneCurve; ++i) {
        std::uint32_t u = 0;
        std::memcpy(&u, curve + i, 4);
        for (int b = 0; b < 4; ++b) bytes[std::size_t(4 * i + b)] = static_cast<unsigned char>(u >> (8 * b));
    }
    const bool value = CRegistry::Write(section, name, bytes.data(), kValueBytes) != 0;
    const bool version = CRegistry::Write("ToneCurve", "Version", std::string("1")) != 0;
    return value && version;
}

void ToneCurveModel::ReadToneCurve(const std::string& section, const std::string& name, float* curve) {
    // The identity goes in first, so every early return below leaves curve complete.
    ToneCurveModel().InitializeToneCurve(curve);
    int version = 1;
    (void)CRegistry::Read("ToneCurve", "Version", 1, &version, CRegistry::TYPE_INT);
    if (version != 1) return;
    // Exactly the array's size: the value fits kValueBytes but not one byte
    // less. Shorter, longer or missing values leave the identity.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(kValueBytes));
    if (CRegistry::Read(section, name, nullptr, 0, bytes.data(), kValueBytes) == 0) return;
    std::vector<unsigned char> probe(static_cast<std::size_t>(kValueBytes - 1));
    if (CRegistry::Read(section, name, nullptr, 0, probe.data(), kValueBytes - 1) != 0) return;
    // Decoded into a separate array, so that curve is overwritten only after the whole value has
    // passed UsableCurve.
    std::vector<float> read(static_cast<std::size_t>(kSizeOfToneCurve));
    for (int i = 0; i < kSizeOfToneCurve; ++i) {
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b) u |= std::uint32_t(bytes[std::size_t(4 * i + b)]) << (8 * b);
        std::memcpy(&read[std::size_t(i)], &u, 4);
    }
    if (UsableCurve(read.data())) std::copy(read.begin(), read.end(), curve);
}

int ToneCurveModel::ReadOverlapCap() {
    int cap = kDefaultOverlapCap;
    (void)CRegistry::Read("Dialog\\Histgram", "ToneCurveHistgramOverlapColor", kDefaultOverlapCap, &cap,
                          CRegistry::TYPE_INT);
    return cap;
}

// Y is turned over and kept off the border: with height 200, y = 1 gives row 1 and y = 0 gives row
// 198. X is not limited, so x = 1 gives px = width, one past the last column.
void ToneCurveModel::ValueToClient(double x, double y, int width, int height, int& px, int& py) {
    px = int(x * double(width));
    py = height - int(y * double(height));
    if (py < 1) py = 1;
    if (py >= height) py = height - 2;
}

// Divides by the size, so both sides must be nonzero; the callers return early otherwise. In a 200
// x 200 area (100, 60) gives (0.5, 0.7).
void ToneCurveModel::ClientToValue(int px, int py, int width, int height, double& x, double& y) {
    x = double(px) / double(width);
    y = double(height - py) / double(height);
}

namespace {

// Half open: the square covers cx - 5 to cx + 4, ten pixels a side.
bool InSquare(int px, int py, int cx, int cy) {
    return px >= cx - kHit && px < cx + kHit && py >= cy - kHit && py < cy + kHit;
}

}  // namespace

// Samples are placed at i / kN, as the widget draws them, so the hit area follows the visible
// line.
bool ToneCurveModel::HitCurve(int px, int py, int width, int height) const {
    for (int i = 0; i < kN; ++i) {
        int cx = 0, cy = 0;
        ValueToClient(double(i) / kN, table_[std::size_t(i)], width, height, cx, cy);
        if (InSquare(px, py, cx, cy)) return true;
    }
    return false;
}

// The lowest index wins where squares overlap, which is the leftmost point while they are sorted.
int ToneCurveModel::HitPoint(int px, int py, int width, int height) const {
    for (int i = 0; i < count_; ++i) {
        int cx = 0, cy = 0;
        ValueToClient(x_[std::size_t(i)], y_[std::size_t(i)], width, height, cx, cy);
        if (InSquare(px, py, cx, cy)) return i;
    }
    return -1;
}

std::optional<std::pair<float, float>> ToneCurveModel::FindNearestCurveSample(double x, double y) const {
    // Only samples nearer than 1 are considered, and the first of equal distances is kept.
    // Distances are in curve units, not pixels.
    double best = 1.0;
    int found = -1;
    for (int j = 0; j < kN; ++j) {
        const double dx = double(j) / kN - x, dy = double(table_[std::size_t(j)]) - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best) best = d, found = j;
    }
    if (found < 0 || best > kAddDistance) return std::nullopt;
    return std::pair{float(double(found) / kN), table_[std::size_t(found)]};
}

// A full list drops the point silently. The new one goes at the end, so callers sort before the
// table is rebuilt.
void ToneCurveModel::AddPoint(float x, float y) {
    if (count_ >= kP) return;
    x_[std::size_t(count_)] = x;
    y_[std::size_t(count_)] = y;
    ++count_;
}

void ToneCurveModel::SetPoint(int i, float x, float y) {
    if (i < 0 || i >= count_) return;
    x_[std::size_t(i)] = x;
    y_[std::size_t(i)] = y;
}

// Relies on sorted points: the first and last are the ends and are refused. With two points
// nothing can be removed, so the count never falls below 2 here.
bool ToneCurveModel::RemovePoint(int i) {
    if (i <= 0 || i >= count_ - 1) return false;
    for (int k = i; k + 1 < count_; ++k) {
        x_[std::size_t(k)] = x_[std::size_t(k + 1)];
        y_[std::size_t(k)] = y_[std::size_t(k + 1)];
    }
    --count_;
    return true;
}

void ToneCurveModel::ResetPoints() {
    count_ = 0;
    AddPoint(0.0f, 0.0f);
    AddPoint(1.0f, 1.0f);
}

// A press must hit the curve before a point can be grabbed. It returns true only if a point was
// added, and does not call Changed; the drag or the release does. On the identity at 200 x 200, a
// press at (100, 104) is the value (0.5, 0.48) and adds a point near (0.49, 0.49).
bool ToneCurveModel::LeftPress(int px, int py, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    pressed_ = HitCurve(px, py, width, height);
    if (!pressed_) return false;
    selected_ = HitPoint(px, py, width, height);
    grabbed_ = selected_ >= 0;
    if (grabbed_) return false;
    double vx = 0.0, vy = 0.0;
    ClientToValue(px, py, width, height, vx, vy);
    const auto near = FindNearestCurveSample(vx, vy);
    if (!near) return false;
    const int before = count_;
    AddPoint(near->first, near->second);
    SortPoints();
    RecomputeCurve();
    // Sorting may have moved the new point, so its index is looked up again. If the point lies
    // outside the hit square, nothing is grabbed.
    selected_ = HitPoint(px, py, width, height);
    grabbed_ = selected_ >= 0;
    return count_ != before;
}

// A refused step leaves the point at its last accepted place instead of moving it to the limit.
// With the right neighbour at pixel 200, 196 is refused and 195 accepted.
bool ToneCurveModel::Move(int px, int py, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (px < 1 || px >= width - 1 || py < 1 || py >= height - 1) return false;
    // The curve can be replaced during a drag, so selected_ is checked against the present count.
    if (!pressed_ || !grabbed_ || selected_ < 0 || selected_ >= count_) return false;
    for (int i = 0; i < count_; ++i) {
        int cx = 0, cy = 0;
        if (i == selected_) {
            // The dragged point stops 5 pixels before either neighbour.
            if (i > 0) {
                ValueToClient(x_[std::size_t(i - 1)], y_[std::size_t(i - 1)], width, height, cx, cy);
                if (px < cx + kHit) return false;
            }
            if (i + 1 < count_) {
                ValueToClient(x_[std::size_t(i + 1)], y_[std::size_t(i + 1)], width, height, cx, cy);
                if (px > cx - kHit) return false;
            }
        } else {
            ValueToClient(x_[std::size_t(i)], y_[std::size_t(i)], width, height, cx, cy);
            if (InSquare(px, py, cx, cy)) return false;
        }
    }
    double vx = 0.0, vy = 0.0;
    ClientToValue(px, py, width, height, vx, vy);
    SetPoint(selected_, float(vx), float(vy));
    // The neighbour stops keep the X order, so selected_ still names the same point after this.
    SortPoints();
    RecomputeCurve();
    Changed();
    return true;
}

// A press that hit the curve is reported even without a drag, which is how a point added by a
// plain click reaches the handler.
void ToneCurveModel::LeftRelease() {
    if (pressed_) Changed();
    pressed_ = grabbed_ = false;
}

// Acts only after a press has set pressed_. The point is looked up where the button is released,
// not where it went down.
bool ToneCurveModel::RightRelease(int px, int py, int width, int height) {
    if (!pressed_) return false;
    pressed_ = false;
    selected_ = HitPoint(px, py, width, height);
    grabbed_ = selected_ >= 0;
    if (!grabbed_ || !RemovePoint(selected_)) return false;
    SortPoints();
    RecomputeCurve();
    Changed();
    return true;
}

void ToneCurveModel::RecomputeCurve() {
    // The qualified name reaches the free function; a plain RecomputeCurve would find this member.
    lumivex::dlg::RecomputeCurve(std::span<const float>(x_.data(), std::size_t(count_)),
                                 std::span<const float>(y_.data(), std::size_t(count_)), count_, table_);
}

// Sorts indices so that X and Y move together: X of 0, 1, 0.5 gives the order 0, 2, 1. Equal X
// keep their order, and slots past count_ are left alone.
void ToneCurveModel::SortPoints() {
    std::array<int, kP> order{};
    std::iota(order.begin(), order.begin() + count_, 0);
    std::stable_sort(order.begin(), order.begin() + count_,
                     [&](int a, int b) { return x_[std::size_t(a)] < x_[std::size_t(b)]; });
    // Copies are needed because the loop overwrites slots it has yet to read.
    auto x = x_, y = y_;
    for (int i = 0; i < count_; ++i) {
        x_[std::size_t(i)] = x[std::size_t(order[std::size_t(i)])];
        y_[std::size_t(i)] = y[std::size_t(order[std::size_t(i)])];
    }
}

void ToneCurveModel::Changed() {
    if (changed_) changed_();
}

}  // namespace lumivex::dlg
