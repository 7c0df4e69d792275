// Pieces shared by qorimg's Halide generators: the schedule skeleton, the
// float-safe conversions and clamps, the NaN-explicit tests, the mirror rule
// and the sampling kernels (nearest, bilinear, bicubic, Lanczos) as Expr
// functions that a generator builds into its own definition.
//
// Rules the pieces keep, and that generators using them rely on:
// - No two parallel tasks store the same pixel: the parallel dimension is
//   split with a guarded tail. Only inside one task may the last chunk or
//   tile move back over its neighbour (it then stores the same values twice).
// - A float is converted to an integer only after it has been clamped, in
//   float, into a range every int32 can hold, and never while it may be NaN:
//   an out-of-range or NaN conversion is undefined in LLVM, and on x86 gives
//   INT_MIN, which a clamp afterwards would turn into a wrong but
//   plausible-looking tap.
// - Every outcome that a rule fixes for NaN is written with is_nan(): Halide
//   rewrites a >= b as !(a < b), which inverts the result for NaN, and
//   vector and scalar code may differ.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Halide.h"

namespace lumivex::halide_pieces {

using namespace Halide;

// ---------------------------------------------------------------------------
// Schedule skeleton

constexpr int kRowChunk = 32;      // row copies: chunks of 32 pixels
constexpr int kTileWidth = 64;     // tiles of 64 columns ...
constexpr int kTileRows = 32;      // ... by 32 rows (strips of 32 rows) ...
constexpr int kShortTileRows = 4;  // ... or by 4 rows (resampling)
constexpr int kTileLanes = 16;     // columns per vector step inside a tile

// True when the buffer is at least w wide and h high.
inline Expr AtLeast(const OutputImageParam& b, int w, int h) { return b.width() >= w && b.height() >= h; }
inline Expr AtLeastWide(const OutputImageParam& b, int w) { return b.width() >= w; }

// Row copy: one task per row; when `wide` holds (the buffers it names are at
// least kRowChunk wide) each row goes in chunks of kRowChunk pixels, the last
// chunk moved back over its neighbour, else pixel by pixel.
inline void ScheduleRowCopy(Func f, const Var& x, const Var& y, const Expr& wide) {
    f.specialize(wide).vectorize(x, kRowChunk, TailStrategy::ShiftInwards).parallel(y);
    f.parallel(y);
}

// The same for an update over a reduction domain whose x is rx and whose y
// is ry; the last chunk of a row is guarded instead (an update's domain may
// be narrower than a chunk).
inline void ScheduleRowCopyUpdate(Stage s, const RVar& rx, const RVar& ry, const Expr& wide) {
    s.specialize(wide).vectorize(rx, kRowChunk, TailStrategy::GuardWithIf).parallel(ry);
    s.parallel(ry);
}

// Tiles of kTileWidth x `rows` when `big` holds: strips of `rows` rows in
// parallel (the last strip guarded, so no two tasks share a row), the tiles
// of a strip left to right (the last moved back over its neighbour), each
// tile row in vectors of kTileLanes. Otherwise one task per row, pixel by
// pixel.
inline void ScheduleTiles(Func f, const Var& x, const Var& y, const Expr& big, int rows = kTileRows) {
    Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
    f.specialize(big)
        .split(y, yo, yi, rows, TailStrategy::GuardWithIf)
        .split(x, xo, xi, kTileWidth, TailStrategy::ShiftInwards)
        .reorder(xi, yi, xo, yo)
        .vectorize(xi, kTileLanes)
        .parallel(yo);
    f.parallel(y);
}

// As ScheduleTiles, with `columns` (a Func of x alone, such as the
// horizontal taps of a translation) computed once per tile and reused by its
// rows. The row case runs x in chunks of kTileWidth too (the last one
// guarded), so that the scratch of at most kTileWidth entries has a constant
// bound and sits on the stack in either case: nothing is allocated.
inline void ScheduleTilesWithColumns(Func f, Func columns, const Var& x, const Var& y, const Expr& big,
                                     int rows = kTileRows) {
    Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
    f.specialize(big)
        .split(y, yo, yi, rows, TailStrategy::GuardWithIf)
        .split(x, xo, xi, kTileWidth, TailStrategy::ShiftInwards)
        .reorder(xi, yi, xo, yo)
        .vectorize(xi, kTileLanes)
        .parallel(yo);
    f.split(y, yo, yi, 1).split(x, xo, xi, kTileWidth, TailStrategy::GuardWithIf).reorder(xi, yi, xo, yo).parallel(yo);
    columns.compute_at(f, xo);
}

// Plain rows: one task per row, pixel by pixel.
inline void SchedulePlainRows(Func f, const Var& y) { f.parallel(y); }

// (Serial updates need no call: an update runs on the calling thread, rows in
// order, unless it is scheduled otherwise.)

// ---------------------------------------------------------------------------
// Float-safe conversions and tests

// The float range every position is clamped into before it becomes an
// integer: wide enough that a real position never changes, small enough that
// a tap a few pixels away still fits in an int32.
constexpr float kIndexLimit = 1073741824.0f;  // 2^30

// p limited to [-2^30, 2^30] in float (p must not be NaN; +-inf go to the
// limits).
inline Expr ClampToIndexRange(const Expr& p) { return clamp(p, -kIndexLimit, kIndexLimit); }

// trunc(p) toward zero as an int32, with p first limited as above.
inline Expr TruncToInt(const Expr& p) { return cast<int32_t>(ClampToIndexRange(p)); }

// A scalar that may be NaN, as a number to compute positions with (0 for
// NaN). A select on a scalar-only condition keeps bounds inference exact.
inline Expr NanToZero(const Expr& s) { return select(is_nan(s), Expr(0.0f), s); }

// lo <= v < hi, false when any of the three is NaN.
inline Expr InHalfOpen(const Expr& v, const Expr& lo, const Expr& hi) {
    return !is_nan(v) && !is_nan(lo) && !is_nan(hi) && v >= lo && v < hi;
}

// lo <= v - shift < lo + extent in 64-bit integers (no overflow whatever the
// int32 arguments).
inline Expr IntShiftedInside(const Expr& v, const Expr& shift, const Expr& lo, const Expr& extent) {
    Expr s = cast<int64_t>(v) - cast<int64_t>(shift);
    Expr lo64 = cast<int64_t>(lo);
    return s >= lo64 && s < lo64 + cast<int64_t>(extent);
}

// An int32 shift limited to +-2^30, so that coordinate - shift cannot
// overflow for the coordinates of real buffers. A shift that large moves
// every pixel out of any such buffer, so the clamped taps it gives (an edge
// pixel) are the ones the exact shift gives.
inline Expr ClampShift(const Expr& shift) { return clamp(shift, -(1 << 30), 1 << 30); }

// ---------------------------------------------------------------------------
// Mirror rule

// Coordinate c reflected into base .. base + extent - 1 with the edge pixel
// not repeated (period 2 * (extent - 1)): with extent 5, c = -5 .. 9 gives
// 3 4 3 2 1 0 1 2 3 4 3 2 1 0 1 (plus base). Extent 1 maps everything to
// base (Halide's x % 0 is 0). The base is explicit because some kernels
// mirror about the plane's first pixel and others about the buffer's
// minimum.
inline Expr Mirror(const Expr& c, const Expr& base, const Expr& extent) {
    Expr period = 2 * (extent - 1);
    Expr m = (c - base) % period;  // Euclidean
    return base + select(m >= extent, period - m, m);
}

// ---------------------------------------------------------------------------
// Sampling kernels

// A plane to sample: its Func and the inclusive range its taps are clamped
// into (columns x0..x1, rows y0..y1).
struct SamplePlane {
    Func f;
    Expr x0, x1, y0, y1;
    Expr At(const Expr& c, const Expr& r) const { return f(clamp(c, x0, x1), clamp(r, y0, y1)); }
};

// Nearest: the pixel at trunc(p + 0.5) in each axis (the addition in float32;
// 2.5 reads pixel 3), clamped; returned bit for bit.
inline Expr SampleNearest(const SamplePlane& s, const Expr& px, const Expr& py) {
    return s.At(TruncToInt(px + 0.5f), TruncToInt(py + 0.5f));
}

// Integer part and fraction of a position: i = trunc(p), f = p - float(i),
// both from p limited to the index range.
struct Split {
    Expr i, frac;
};
inline Split SplitPosition(const Expr& p) {
    Expr pc = ClampToIndexRange(p);
    Expr i = cast<int32_t>(pc);
    return {i, pc - cast<float>(i)};
}

// Bilinear, all in float32: a column (row) whose fraction is exactly 0 is
// never read (its tap is the left (upper) one again), so a NaN or infinity
// there cannot spread; both fractions 0 give the top-left tap bit for bit.
inline Expr SampleBilinear(const SamplePlane& s, const Expr& px, const Expr& py) {
    const Split sx = SplitPosition(px), sy = SplitPosition(py);
    Expr fx = sx.frac, fy = sy.frac;
    Expr x0 = clamp(sx.i, s.x0, s.x1);
    Expr x1 = select(fx == 0.0f, x0, clamp(sx.i + 1, s.x0, s.x1));
    Expr y0 = clamp(sy.i, s.y0, s.y1);
    Expr y1 = select(fy == 0.0f, y0, clamp(sy.i + 1, s.y0, s.y1));
    Expr tl = s.f(x0, y0), tr = s.f(x1, y0), bl = s.f(x0, y1), br = s.f(x1, y1);
    Expr gx = 1.0f - fx, gy = 1.0f - fy;
    Expr v = ((gy * gx) * tl + (fy * gx) * bl) + ((gy * fx) * tr + (fy * fx) * br);
    return select(fx == 0.0f && fy == 0.0f, tl, v);
}

// Keys cubic weight of distance t with parameter a: d, d^2 and d^3 in
// float32, the polynomial in float64 (one branch for d <= 1, the other for
// d > 1, none for d >= 2).
inline Expr KeysWeight(const Expr& t, double a) {
    Expr d = abs(t);
    Expr d2 = t * t;
    Expr d3 = d * d2;
    Expr inner = (Expr(a + 2.0) * cast<double>(d3) - Expr(a + 3.0) * cast<double>(d2)) + Expr(1.0);
    Expr outer = cast<double>((8.0f * d - 5.0f * d2) + (d3 - 4.0f)) * Expr(a);
    return select(d <= 1.0f, inner, outer);
}

// The taps of one axis of a separable kernel: the integer part i of the
// position and the weights of taps i - (n/2 - 1) .. i + n/2, leftmost first.
// A pipeline whose horizontal position depends on x alone may compute them
// once per column (a Func of x) and hand them back through AxisFrom().
struct AxisTaps {
    Expr i;
    std::vector<Expr> w;
};

// The axis's weights as a Tuple, and the axis back from a Func that holds
// them. The integer part stays an expression of the position, so that
// bounds inference still sees which taps are read.
inline Tuple WeightTuple(const AxisTaps& t) { return Tuple(t.w); }
inline AxisTaps AxisFrom(const Expr& i, const FuncRef& weights, int taps) {
    AxisTaps t{i, {}};
    for (int k = 0; k < taps; ++k) t.w.push_back(weights[k]);
    return t;
}

// Separable sum: for each tap row, the sum over the tap columns of weight x
// pixel (the pixel converted by `widen`), left to right; then the rows
// weighted, top to bottom. Taps are clamped into the plane.
inline Expr SeparableSum(const SamplePlane& s, const AxisTaps& h, const AxisTaps& v,
                         const std::function<Expr(Expr)>& widen) {
    const int n = int(h.w.size()), before = n / 2 - 1;
    Expr sum;
    for (int j = 0; j < n; ++j) {
        Expr row;
        for (int k = 0; k < n; ++k) {
            Expr term = h.w[size_t(k)] * widen(s.At(h.i + (k - before), v.i + (j - before)));
            row = row.defined() ? row + term : term;
        }
        Expr term = v.w[size_t(j)] * row;
        sum = sum.defined() ? sum + term : term;
    }
    return sum;
}

// Bicubic axis: taps i - 1 .. i + 2 at the float32 distances 1 + f, f,
// 1 - f, 2 - f, Keys weights in float64.
inline AxisTaps BicubicAxis(const Expr& p, double a) {
    const Split sp = SplitPosition(p);
    const Expr f = sp.frac;
    return {sp.i, {KeysWeight(1.0f + f, a), KeysWeight(f, a), KeysWeight(1.0f - f, a), KeysWeight(2.0f - f, a)}};
}

// Bicubic (separable cubic convolution with Keys' kernel): 4 x 4 taps,
// products and sums in float64, the sample rounded once to float32. Weights
// are not normalised (Keys' weights of one axis add up to 1).
inline Expr BicubicFromAxes(const SamplePlane& s, const AxisTaps& h, const AxisTaps& v) {
    return cast<float>(SeparableSum(s, h, v, [](Expr e) { return cast<double>(e); }));
}
inline Expr SampleBicubic(const SamplePlane& s, const Expr& px, const Expr& py, double a) {
    return BicubicFromAxes(s, BicubicAxis(px, a), BicubicAxis(py, a));
}

// Lanczos weight L_a(t) of a float32 distance: 1 at exactly 0, 0 beyond a
// (a distance of exactly a goes through the formula), else
// a sin(D pi / a) sin(D pi) / (D^2 pi^2) in float64 with the math library's
// sin, rounded to float32. The axis divides them by their sum.
inline Expr LanczosWeight(const Expr& t, int a) {
    constexpr double kPi = 3.141592653589793;
    constexpr double kPi2 = 9.869604401089358;
    const double piOverA = a == 2 ? 1.5707963267948966 : 1.0471975511965976;
    Expr d = abs(t);
    Expr D = cast<double>(d);
    Expr sn = sin(D * Expr(piOverA)) * sin(D * Expr(kPi));
    Expr w = cast<float>((Expr(double(a)) * sn) / ((D * D) * Expr(kPi2)));
    return select(t == 0.0f, 1.0f, select(d > float(a), 0.0f, w));
}

// Lanczos-a axis: taps i - a + 1 .. i + a at the float32 distances
// f + (a - 1), ..., f + 1, f, 1 - f, ..., a - f; the float32 weights widened
// to float64 and divided by their float64 sum. Unnormalised they add up to
// 1.019 (order 2) or 0.994 (order 3) half-way between pixels, so a flat
// plane would come out brighter or darker.
inline AxisTaps LanczosAxis(const Expr& p, int a) {
    const Split sp = SplitPosition(p);
    AxisTaps t{sp.i, {}};
    Expr sum;
    for (int off = -(a - 1); off <= a; ++off) {
        Expr d = off < 0 ? sp.frac + float(-off) : off == 0 ? sp.frac : float(off) - sp.frac;
        t.w.push_back(cast<double>(LanczosWeight(d, a)));
        sum = sum.defined() ? sum + t.w.back() : t.w.back();
    }
    for (Expr& w : t.w) w = w / sum;
    return t;
}

// Lanczos-a sample: 2a x 2a taps clamped into the plane's range, products
// and sums in float64 (in float32 the normalised weights would still leave a
// flat plane several ulps off), the row sums first, then the rows weighted,
// the sample rounded once to float32.
inline Expr LanczosFromAxes(const SamplePlane& s, const AxisTaps& h, const AxisTaps& v) {
    return cast<float>(SeparableSum(s, h, v, [](Expr e) { return cast<double>(e); }));
}
inline Expr SampleLanczos(const SamplePlane& s, const Expr& px, const Expr& py, int a) {
    return LanczosFromAxes(s, LanczosAxis(px, a), LanczosAxis(py, a));
}

// ---------------------------------------------------------------------------
// Placement tests of shifted planes
//
// A positive shift moves the picture right (down): output (x, y) shows the
// source at (x - shift_x, y - shift_y). The tests are inclusive at the lower
// limits and strict at the upper ones; every pipeline and mask that places a
// plane this way uses these very expressions, so that a mask is 1 exactly
// where a pipeline samples.

// Whole-pixel placement: inside when in_x0 <= x - shift_x < in_x0 + in_w
// (rows likewise), in 64-bit integers.
inline Expr IntShiftInside(const Expr& x, const Expr& y, const Expr& shiftX, const Expr& shiftY, const Expr& x0,
                           const Expr& w, const Expr& y0, const Expr& h) {
    return IntShiftedInside(x, shiftX, x0, w) && IntShiftedInside(y, shiftY, y0, h);
}

// Fractional placement: inside when shift_x <= X < x_end and shift_y <= Y <
// y_end, x_end = float(width) + shift_x; false for a NaN shift.
inline Expr FloatShiftInside(const Expr& x, const Expr& y, const Expr& shiftX, const Expr& shiftY, const Expr& w,
                             const Expr& h) {
    Expr xEnd = cast<float>(w) + shiftX, yEnd = cast<float>(h) + shiftY;
    return InHalfOpen(cast<float>(x), shiftX, xEnd) && InHalfOpen(cast<float>(y), shiftY, yEnd);
}

// ---------------------------------------------------------------------------
// Sampling kernel as a generator parameter

enum class Sampler { Nearest, Bilinear, Bicubic, Lanczos2, Lanczos3 };

// The parameter's words, as pipeline names carry them.
inline const std::map<std::string, Sampler> kSamplerNames{{"nearest", Sampler::Nearest},
                                                          {"bilinear", Sampler::Bilinear},
                                                          {"bicubic", Sampler::Bicubic},
                                                          {"lanczos2", Sampler::Lanczos2},
                                                          {"lanczos3", Sampler::Lanczos3}};

// The sample of a plane at (px, py) by `sampler`, evaluated per pixel:
// nearest, bilinear and bicubic (Keys parameter `bicubicA`) clamp their taps
// into `zeroBased` (columns 0..W-1, rows 0..H-1), the Lanczos kernels into
// `declared` (the buffer's own region). The position must not be NaN.
inline Expr SampleBy(Sampler sampler, const SamplePlane& zeroBased, const SamplePlane& declared, const Expr& px,
                     const Expr& py, double bicubicA) {
    switch (sampler) {
        case Sampler::Nearest: return SampleNearest(zeroBased, px, py);
        case Sampler::Bilinear: return SampleBilinear(zeroBased, px, py);
        case Sampler::Bicubic: return SampleBicubic(zeroBased, px, py, bicubicA);
        case Sampler::Lanczos2: return SampleLanczos(declared, px, py, 2);
        case Sampler::Lanczos3: return SampleLanczos(declared, px, py, 3);
    }
    return Expr();
}

// ---------------------------------------------------------------------------
// Guarded tiles

// Tiles of kTileWidth x kTileRows when `big` holds: strips of kTileRows rows
// in parallel, the tiles of a strip left to right, each tile row in vectors
// of kTileLanes. Every split guards its tail, so the last strip has only the
// remaining rows and the last, partial tile uses whole vectors where they
// fit and single pixels after them: no pixel is computed twice, and any
// output size is computed whatever its relation to the tile. Otherwise one
// task per row, x serial.
inline void ScheduleGuardedTiles(Func f, const Var& x, const Var& y, const Expr& big) {
    Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
    f.specialize(big)
        .split(y, yo, yi, kTileRows, TailStrategy::GuardWithIf)
        .split(x, xo, xi, kTileWidth, TailStrategy::GuardWithIf)
        .reorder(xi, yi, xo, yo)
        .vectorize(xi, kTileLanes, TailStrategy::GuardWithIf)
        .parallel(yo);
    f.parallel(y);
}

// ---------------------------------------------------------------------------
// Bilinear sample with weight-0 taps left out

// The sample of `s` at (px, py), which must be neither NaN nor negative and
// lie inside the int32 range: i = trunc(p), f = p - i in each axis, the four
// taps clamped into the plane, and
//   TL (1 - fx)(1 - fy) + BL (1 - fx) fy + TR fx (1 - fy) + BR fx fy
// in float32, products and sums left to right. A tap whose weight is exactly
// 0 is not part of the sum at all (fx = 0 drops the right-hand pair, else
// fy = 0 the lower pair; both give TL bit for bit), so an infinity or NaN
// there never reaches a sample that sits exactly on a pixel row or column.
inline Expr SampleBilinearTermsLeftOut(const SamplePlane& s, const Expr& px, const Expr& py) {
    const Split sx = SplitPosition(px), sy = SplitPosition(py);
    Expr fx = sx.frac, fy = sy.frac;
    Expr gx = 1.0f - fx, gy = 1.0f - fy;
    Expr tl = s.At(sx.i, sy.i), tr = s.At(sx.i + 1, sy.i);
    Expr bl = s.At(sx.i, sy.i + 1), br = s.At(sx.i + 1, sy.i + 1);
    Expr full = (((tl * gx) * gy + (bl * gx) * fy) + (tr * fx) * gy) + (br * fx) * fy;
    Expr column = tl * gy + bl * fy;  // fx = 0
    Expr row = tl * gx + tr * fx;     // fy = 0
    return select(fx == 0.0f, select(fy == 0.0f, tl, column), fy == 0.0f, row, full);
}

}  // namespace lumivex::halide_pieces
