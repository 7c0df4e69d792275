// Halide generators of qorimg's statistics and tone kernels: the minimum and
// maximum of a plane or of a colour rectangle's brightness, the anti-aliased
// grey, colour and brightness histograms (plain and inverse bins), the tone
// curves, gamma correction, the background stretch and the conversion of
// three colour planes to the bytes of a bottom-up bitmap.
//
// Rules shared by every generator here:
// - NaN never enters a minimum or a maximum: a plane with NaN blanks has the
//   range of its numbers, and one with no number gives +inf / -inf.
// - Histogram counts depend on the pixel values and coordinates alone. Each
//   strip of rows counts into its own row of a scratch (so no two tasks share
//   an entry) and the strips are summed as integers; the number of strips is
//   bounded, so the scratch does not grow with the plane's height and every
//   rectangle the entry checks accept is counted.
// - Bin and table indices are clamped in float before they become integers
//   (NaN gives 0), and every outcome fixed for NaN is written with is_nan().
#include "GeneratorPieces.h"

#include <cstdint>
#include <limits>

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// Minimum and maximum

// The running pair (lo, hi) after sample v: v replaces lo unless lo < v and
// hi unless hi > v (so among equal values the later one stays, which keeps
// the sign of a zero extreme as a serial scan leaves it); a NaN v changes
// nothing.
Tuple MinMaxStep(const Expr& lo, const Expr& hi, const Expr& v) {
    Expr skip = is_nan(v);
    return Tuple(select(skip || lo < v, lo, v), select(skip || hi > v, hi, v));
}

// minmax() over `values` in the rectangle: each row folded serially in
// column order into rows(y) (rows in parallel), then the rows folded in
// order on the calling thread. Because later equal values replace earlier
// ones at both levels, the result is bit for bit that of one serial scan in
// row-major order.
struct MinMaxFold {
    Func rows{"minmax_rows"};
    RDom rx, ry;
    Var y{"y"};

    void Define(Func minmax, Func values, const Expr& x0, const Expr& w, const Expr& y0, const Expr& h) {
        rx = RDom(x0, w, "rx");
        ry = RDom(y0, h, "ry");
        rows(y) = Tuple(Expr(kInf), Expr(-kInf));
        rows(y) = MinMaxStep(rows(y)[0], rows(y)[1], values(rx, y));
        minmax() = Tuple(Expr(kInf), Expr(-kInf));
        // Row results are never NaN.
        Expr lo = minmax()[0], hi = minmax()[1];
        minmax() = Tuple(select(lo < rows(ry)[0], lo, rows(ry)[0]), select(hi > rows(ry)[1], hi, rows(ry)[1]));
    }
    void Schedule() {
        // Guarded: rows past the rectangle would read past the planes.
        rows.compute_root().parallel(y, 8, TailStrategy::GuardWithIf);
        rows.update().parallel(y, 8, TailStrategy::GuardWithIf).unroll(rx, 4, TailStrategy::GuardWithIf);
    }
};

class GetMinMaxFloat : public Generator<GetMinMaxFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Output<Func> minmax{"minmax", {Float(32), Float(32)}, 0};

    void generate() {
        Func in{"in"};
        in(x, y) = input(x, y);
        // The plane is read from (0, 0): a plane with another minimum is
        // refused by the bounds check.
        fold.Define(minmax, in, 0, input.dim(0).extent(), 0, input.dim(1).extent());
    }
    void schedule() { fold.Schedule(); }

private:
    Var x{"x"}, y{"y"};
    MinMaxFold fold;
};

// BT.601 brightness in float32, the red and green products summed first.
Expr Brightness32(const Expr& r, const Expr& g, const Expr& b) { return 0.114f * b + (0.299f * r + 0.587f * g); }

class GetMinMaxBrightnessFloat : public Generator<GetMinMaxBrightnessFloat> {
public:
    Input<Buffer<float, 2>> red{"red"};
    Input<Buffer<float, 2>> green{"green"};
    Input<Buffer<float, 2>> blue{"blue"};
    Input<int32_t> nStartX{"nStartX"};
    Input<int32_t> nStartY{"nStartY"};
    Input<int32_t> nWidth{"nWidth"};
    Input<int32_t> nHeight{"nHeight"};
    Output<Func> minmax{"minmax", {Float(32), Float(32)}, 0};

    void generate() {
        gray(x, y) = Brightness32(red(x, y), green(x, y), blue(x, y));
        fold.Define(minmax, gray, nStartX, max(nWidth, 0), nStartY, max(nHeight, 0));
    }
    void schedule() {
        fold.Schedule();
        // One row of brightness at a time, inside the row's task: no plane
        // of the rectangle's size is needed.
        gray.compute_at(fold.rows, fold.y).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
    Func gray{"gray"};
    MinMaxFold fold;
};

// ---------------------------------------------------------------------------
// Anti-aliased histograms

// The permutation behind the dither, in unsigned 32-bit arithmetic.
constexpr uint32_t PermuteConst(uint32_t z) { return (1040796640u * z + 1121052041u) * z + 576942909u; }
Expr U32(uint32_t v) { return cast<uint32_t>(Expr(int32_t(v))); }
Expr Permute(const Expr& z) { return (U32(1040796640u) * z + U32(1121052041u)) * z + U32(576942909u); }

// Seeds: h = P(P(seed + first) + second). The AVX builds use P(P(0) + k);
// the SSE4.1 builds draw with seeds of their own.
constexpr uint32_t kGraySeedAvx = PermuteConst(PermuteConst(0) + 2);
constexpr uint32_t kGraySeedSse41 = PermuteConst(PermuteConst(2) + 7);
constexpr uint32_t kRgbSeedAvx = PermuteConst(PermuteConst(0) + 3);
constexpr uint32_t kRgbSeedSse41 = PermuteConst(PermuteConst(2) + 22);
constexpr uint32_t kBrightSeedAvx = PermuteConst(PermuteConst(0) + 5);
constexpr uint32_t kBrightSeedSse41 = PermuteConst(PermuteConst(2) + 13);
static_assert(kGraySeedAvx == uint32_t(-360147244) && kGraySeedSse41 == 856849475u);
static_assert(kRgbSeedAvx == 2103599229u && kRgbSeedSse41 == 1591520426u);
static_assert(kBrightSeedAvx == 390970127u && kBrightSeedSse41 == uint32_t(-935712775));

// The dither number in [-1, 1) (float64, exact) of the pixel whose
// coordinates enter the hash in the order first, second.
Expr DitherNumber(uint32_t seed, const Expr& first, const Expr& second) {
    Expr h = Permute(Permute(U32(seed) + cast<uint32_t>(first)) + cast<uint32_t>(second));
    return cast<double>(h >> 9) * Expr(1.0 / 4194304.0) - Expr(1.0);
}

enum class Seed { Gray, Rgb, Brightness };

// The scale, bin bound and bin rule of one histogram call.
struct BinRule {
    Expr s;       // nBins / (fMax - fMin), float64
    Expr D;       // max(nBins, 2)
    Expr dither;  // 0 < s <= 1 (false for NaN)
    Expr fMin;
    bool inverse;

    BinRule(const Expr& nBins, const Expr& fMinIn, const Expr& fMax, bool inv)
        : s(cast<double>(nBins) / (fMax - fMinIn)),
          D(max(nBins, 2)),
          dither(!is_nan(s) && s > Expr(0.0) && s <= Expr(1.0)),
          fMin(fMinIn),
          inverse(inv) {}

    // The bin of the (displaced) float64 value t: p clamped in float64 to
    // [0, D - 1] (NaN gives 0), then truncated.
    Expr Bin(const Expr& t) const {
        Expr top = cast<double>(D - 1);
        Expr p = inverse ? top + s * (fMin - t) : s * (t - fMin);
        Expr pc = clamp(select(is_nan(p), Expr(0.0), p), Expr(0.0), top);
        return clamp(cast<int32_t>(pc), 0, D - 1);
    }
};

// Strips of the rectangle: at most kMaxStrips, at least kMinStripRows rows
// each (but one strip at least), and never more than kScratchEntries bins
// times strips in one scratch.
constexpr int kMaxStrips = 64;
constexpr int kMinStripRows = 32;
constexpr int kScratchEntries = 1 << 22;

struct StripCounts {
    Expr W, H;          // the rectangle's extents, at least 0
    Expr strips, rows;  // number of strips, rows per strip
    RDom r;             // (column, row within the strip)
    RDom rs;            // strips

    StripCounts(const Expr& nWidth, const Expr& nHeight, const Expr& D) {
        W = max(nWidth, 0);
        H = max(nHeight, 0);
        Expr byRows = (H + (kMinStripRows - 1)) / kMinStripRows;
        Expr byMemory = max(kScratchEntries / max(D, 1), 1);
        strips = max(min(min(byRows, kMaxStrips), byMemory), 1);
        rows = (H + strips - 1) / strips;
        r = RDom(0, W, 0, rows, "r");
        rs = RDom(0, strips, "rs");
    }
};

// Counts bins(x, y) (the bin of each rectangle pixel, x and y absolute) into
// `strip`(bin, s) and sums the strips into `total`(bin), bins 0 .. D - 1;
// the output reads total for bins 0 .. D - 1 and 0 elsewhere.
struct HistogramStages {
    Func strip, total;
    RDom rs;
    Var b{"b"}, s{"s"};

    void Define(const std::string& name, const std::function<Expr(Expr, Expr)>& bins, const StripCounts& sc,
                const Expr& x0, const Expr& y0, const Expr& D) {
        strip = Func(name + "_strips");
        total = Func(name + "_total");
        Expr row = s * sc.rows + sc.r.y;
        Expr inside = row < sc.H;
        // Rows past the rectangle (in the last strip) read its last row and
        // count nothing.
        Expr y = clamp(y0 + row, y0, y0 + max(sc.H, 1) - 1);
        Expr x = x0 + sc.r.x;
        strip(b, s) = 0;
        strip(bins(x, y), s) += select(inside, 1, 0);
        rs = sc.rs;
        total(b) = 0;
        total(b) += strip(b, rs);
    }
    void Schedule(const Expr& dither) {
        Var bo{"bo"}, bm{"bm"}, bi{"bi"};
        strip.compute_root().vectorize(b, 8, TailStrategy::GuardWithIf).parallel(s);
        strip.update().specialize(dither).parallel(s);
        strip.update().parallel(s);
        // The strips summed per bin in strip order, 256 bins a task.
        total.compute_root().vectorize(b, 8, TailStrategy::GuardWithIf);
        total.update()
            .split(b, bo, bm, 256, TailStrategy::GuardWithIf)
            .split(bm, bm, bi, 8, TailStrategy::GuardWithIf)
            .reorder(bi, rs.x, bm, bo)
            .vectorize(bi)
            .parallel(bo);
    }
};

// Writes histogram(b) = total(b) for b in 0 .. D - 1, 0 elsewhere.
void DefineOutput(Func out, Func total, const Expr& D) {
    Var b{"b"};
    out(b) = select(b >= 0 && b < D, total(clamp(b, 0, D - 1)), 0);
}
void ScheduleOutput(Func out) {
    Var b = out.args()[0];
    out.vectorize(b, 8, TailStrategy::GuardWithIf);
}

class HistogramAntialiasFloat : public Generator<HistogramAntialiasFloat> {
public:
    GeneratorParam<bool> inverse{"inverse", false};

    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> nStartX{"nStartX"};
    Input<int32_t> nStartY{"nStartY"};
    Input<int32_t> nWidth{"nWidth"};
    Input<int32_t> nHeight{"nHeight"};
    Input<double> fMin{"fMin"};
    Input<double> fMax{"fMax"};
    Input<int32_t> nBins{"nBins"};
    Output<Buffer<int32_t, 1>> histogram{"histogram"};

    void generate() {
        const uint32_t seed = get_target().has_feature(Target::AVX) ? kGraySeedAvx : kGraySeedSse41;
        BinRule rule(nBins, fMin, fMax, inverse);
        dither = rule.dither;
        StripCounts sc(nWidth, nHeight, rule.D);
        auto bins = [&](Expr x, Expr y) {
            Expr v = cast<double>(input(x, y));
            Expr t = select(rule.dither, v + (DitherNumber(seed, y, x) * Expr(3.0)) / rule.s, v);
            return rule.Bin(t);
        };
        stages.Define("hist", bins, sc, nStartX, nStartY, rule.D);
        DefineOutput(histogram, stages.total, rule.D);
    }
    void schedule() {
        stages.Schedule(dither);
        ScheduleOutput(histogram);
    }

private:
    HistogramStages stages;
    Expr dither;
};

class HistogramAntialiasRgbFloat : public Generator<HistogramAntialiasRgbFloat> {
public:
    GeneratorParam<bool> inverse{"inverse", false};

    Input<Buffer<float, 2>> inputR{"inputR"};
    Input<Buffer<float, 2>> inputG{"inputG"};
    Input<Buffer<float, 2>> inputB{"inputB"};
    Input<int32_t> nStartX{"nStartX"};
    Input<int32_t> nStartY{"nStartY"};
    Input<int32_t> nWidth{"nWidth"};
    Input<int32_t> nHeight{"nHeight"};
    Input<double> fMin{"fMin"};
    Input<double> fMax{"fMax"};
    Input<int32_t> nBins{"nBins"};
    Output<Buffer<int32_t, 1>> histogramR{"histogramR"};
    Output<Buffer<int32_t, 1>> histogramG{"histogramG"};
    Output<Buffer<int32_t, 1>> histogramB{"histogramB"};

    void generate() {
        const uint32_t seed = get_target().has_feature(Target::AVX) ? kRgbSeedAvx : kRgbSeedSse41;
        BinRule rule(nBins, fMin, fMax, inverse);
        dither = rule.dither;
        StripCounts sc(nWidth, nHeight, rule.D);
        // The displacement, rounded to float32, is the same for the three
        // colours of a pixel; x enters the hash before y. It is drawn again
        // for each colour rather than stored.
        auto displacement = [&](Expr x, Expr y) {
            return cast<float>((DitherNumber(seed, x, y) * Expr(3.0)) / rule.s);
        };
        Input<Buffer<float, 2>>* planes[3] = {&inputR, &inputG, &inputB};
        Output<Buffer<int32_t, 1>>* outs[3] = {&histogramR, &histogramG, &histogramB};
        const char* names[3] = {"hist_r", "hist_g", "hist_b"};
        for (int c = 0; c < 3; ++c) {
            Input<Buffer<float, 2>>& plane = *planes[c];
            auto bins = [&](Expr x, Expr y) {
                Expr v = plane(x, y);
                Expr value = select(rule.dither, v + displacement(x, y), v);
                return rule.Bin(cast<double>(value));
            };
            stages[c].Define(names[c], bins, sc, nStartX, nStartY, rule.D);
            DefineOutput(*outs[c], stages[c].total, rule.D);
        }
    }
    void schedule() {
        for (auto& st : stages) st.Schedule(dither);
        ScheduleOutput(histogramR);
        ScheduleOutput(histogramG);
        ScheduleOutput(histogramB);
    }

private:
    HistogramStages stages[3];
    Expr dither;
};

class HistogramAntialiasBrightnessFloat : public Generator<HistogramAntialiasBrightnessFloat> {
public:
    GeneratorParam<bool> inverse{"inverse", false};

    Input<Buffer<float, 2>> red{"red"};
    Input<Buffer<float, 2>> green{"green"};
    Input<Buffer<float, 2>> blue{"blue"};
    Input<int32_t> nStartX{"nStartX"};
    Input<int32_t> nStartY{"nStartY"};
    Input<int32_t> nWidth{"nWidth"};
    Input<int32_t> nHeight{"nHeight"};
    Input<double> fRedLevelMin{"fRedLevelMin"};
    Input<double> fRedLevelRange{"fRedLevelRange"};
    Input<double> fGreenLevelMin{"fGreenLevelMin"};
    Input<double> fGreenLevelRange{"fGreenLevelRange"};
    Input<double> fBlueLevelMin{"fBlueLevelMin"};
    Input<double> fBlueLevelRange{"fBlueLevelRange"};
    Input<double> fMin{"fMin"};
    Input<double> fMax{"fMax"};
    Input<int32_t> nBins{"nBins"};
    Output<Buffer<int32_t, 1>> histogram{"histogram"};

    void generate() {
        const uint32_t seed = get_target().has_feature(Target::AVX) ? kBrightSeedAvx : kBrightSeedSse41;
        BinRule rule(nBins, fMin, fMax, inverse);
        dither = rule.dither;
        StripCounts sc(nWidth, nHeight, rule.D);
        auto bins = [&](Expr x, Expr y) {
            // Each term: subtract, multiply by 255 x the float32 weight,
            // divide by the range; B' + (R' + G') in double, rounded once.
            Expr r = ((cast<double>(red(x, y)) - fRedLevelMin) * Expr(76.24499872326851)) / fRedLevelRange;
            Expr g = ((cast<double>(green(x, y)) - fGreenLevelMin) * Expr(149.68500316143036)) / fGreenLevelRange;
            Expr b = ((cast<double>(blue(x, y)) - fBlueLevelMin) * Expr(29.070000015199184)) / fBlueLevelRange;
            Expr v = cast<double>(cast<float>(b + (r + g)));
            Expr t = select(rule.dither, v + (DitherNumber(seed, y, x) * Expr(3.0)) / rule.s, v);
            return rule.Bin(t);
        };
        stages.Define("hist", bins, sc, nStartX, nStartY, rule.D);
        DefineOutput(histogram, stages.total, rule.D);
    }
    void schedule() {
        stages.Schedule(dither);
        ScheduleOutput(histogram);
    }

private:
    HistogramStages stages;
    Expr dither;
};

// ---------------------------------------------------------------------------
// Tone curves

constexpr float kScale255 = 255.0f;
const float kInv255 = 0.003921569f;  // 0x3B808081

// A table's quantities: N1 = float(n - 1), top = t(n - 1), slope =
// max((t(n - 1) - t(n - 2)) x N1, 0), and its entry at or below position u
// (u clamped to 0 .. N1 in float, NaN giving entry 0). The table is read
// from index 0: a table with another minimum or fewer than two entries is
// refused by the bounds check.
struct Table {
    Func t;
    Expr n, N1, top, slope;
    Table(Func table, const Expr& entries) : t(table), n(entries) {
        N1 = cast<float>(n - 1);
        top = t(n - 1);
        slope = max((t(n - 1) - t(n - 2)) * N1, 0.0f);
    }
    Expr At(const Expr& u) const {
        Expr uc = clamp(select(is_nan(u), 0.0f, u), 0.0f, N1);
        return t(clamp(cast<int32_t>(uc), 0, n - 1));
    }
};

// a > b and a >= b, false when a is NaN.
Expr Above(const Expr& a, const Expr& b) { return !is_nan(a) && a > b; }
Expr AtLeastValue(const Expr& a, const Expr& b) { return !is_nan(a) && a >= b; }

// One task per row; rows of at least `lanes` (input and output) in vectors
// of `lanes` whose last one moves back over its neighbour, narrower rows in a
// plain loop.
void ScheduleRowsShifted(Func f, const Var& x, const Var& y, const Expr& wide, int lanes) {
    f.specialize(wide).vectorize(x, lanes, TailStrategy::ShiftInwards).parallel(y);
    f.parallel(y);
}

class ToneCurveGrayFloat : public Generator<ToneCurveGrayFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fLevelMin{"fLevelMin"};
    Input<float> fLevelRange{"fLevelRange"};
    Input<Buffer<float, 1>> curve_gray{"curve_gray"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Table g(curve_gray, curve_gray.dim(0).extent());
        Expr v = (input(x, y) - fLevelMin) / fLevelRange;
        Expr p = v * g.N1;
        Expr c = select(Above(p, g.N1), g.top + (v - g.top) * g.slope, g.At(p));
        Expr s = select(AtLeastValue(p, 0.0f), kScale255 * c, 0.0f);
        output(x, y) = fLevelMin + (fLevelRange * s) * kInv255;
    }
    void schedule() { ScheduleRowsShifted(output, x, y, AtLeastWide(input, 16) && AtLeastWide(output, 16), 16); }

private:
    Var x{"x"}, y{"y"};
};

class ToneCurveColorFloat : public Generator<ToneCurveColorFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fLevelMin{"fLevelMin"};
    Input<float> fLevelRange{"fLevelRange"};
    Input<Buffer<float, 1>> curve_color{"curve_color"};
    Input<Buffer<float, 1>> curve_gray{"curve_gray"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Table c(curve_color, curve_color.dim(0).extent()), g(curve_gray, curve_gray.dim(0).extent());
        Expr v = (input(x, y) - fLevelMin) / fLevelRange;
        Expr p1 = v * c.N1;
        Expr c1 = select(Above(p1, c.N1), c.top + (v - c.top) * c.slope, c.At(p1));
        Expr s1 = select(AtLeastValue(p1, 0.0f), kScale255 * c1, 0.0f);
        Expr q = s1 * g.N1;
        Expr p2 = q * kInv255;
        Expr top255 = kScale255 * g.top;
        Expr s2 = select(Above(p2, g.N1), top255 + (s1 - top255) * g.slope, kScale255 * g.At(p2));
        s2 = select(!is_nan(q) && q < 0.0f, 0.0f, s2);
        output(x, y) = fLevelMin + (fLevelRange * s2) * kInv255;
    }
    void schedule() { ScheduleRowsShifted(output, x, y, AtLeastWide(input, 16) && AtLeastWide(output, 16), 16); }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Gamma correction (in place) and background stretch

// Every element read and rewritten exactly once: an update over the output's
// own values, rows in parallel, each row in vectors from its first column
// with a guarded tail, so planes of every width are corrected.
class GammaCorrectFloat : public Generator<GammaCorrectFloat> {
public:
    Input<float> fLevelMin{"fLevelMin"};
    Input<float> fLevelRange{"fLevelRange"};
    Input<float> fGamma{"fGamma"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = undef<float>();
        Expr v = output(x, y);
        Expr w = (v - fLevelMin) / fLevelRange;
        // The math library's powf, lane by lane: Halide's vector pow goes
        // through approximations of exp and log that are several ulp off
        // and give a finite value for an infinite base.
        Expr power = Internal::Call::make(Float(32), "powf", {w, fGamma}, Internal::Call::PureExtern);
        output(x, y) = select(Above(w, 0.0f), fLevelMin + fLevelRange * power, v);
    }
    void schedule() {
        output.update().parallel(y).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
};

class StretchFloat : public Generator<StretchFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fBkgMean{"fBkgMean"};
    Input<float> fK{"fK"};
    Input<float> fOffset{"fOffset"};
    Input<float> fBkg{"fBkg"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() { output(x, y) = (input(x, y) - fBkgMean) * fK + (fOffset + fBkg); }
    void schedule() { ScheduleRowsShifted(output, x, y, AtLeastWide(input, 32) && AtLeastWide(output, 32), 32); }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Display bitmap

// dib(c, x, y), c = 0 blue, 1 green, 2 red: the plane's sample at column x
// and row H - 1 - y (H its height), 0 outside the plane; t = (s - m) / r in
// float64, NaN giving 1, clamped to 0 .. 1; the byte trunc(t x 255). Only
// channels 0 to 2 are written (one update each behind a pure definition that
// writes nothing), on the calling thread.
class ToDib32Float : public Generator<ToDib32Float> {
public:
    Input<Buffer<float, 2>> red{"red"};
    Input<Buffer<float, 2>> green{"green"};
    Input<Buffer<float, 2>> blue{"blue"};
    Input<double> fRedLevelMin{"fRedLevelMin"};
    Input<double> fRedLevelRange{"fRedLevelRange"};
    Input<double> fGreenLevelMin{"fGreenLevelMin"};
    Input<double> fGreenLevelRange{"fGreenLevelRange"};
    Input<double> fBlueLevelMin{"fBlueLevelMin"};
    Input<double> fBlueLevelRange{"fBlueLevelRange"};
    Output<Buffer<uint8_t, 3>> dib{"dib"};

    void generate() {
        dib(c, x, y) = undef<uint8_t>();
        dib(0, x, y) = Byte(blue, fBlueLevelMin, fBlueLevelRange);
        dib(1, x, y) = Byte(green, fGreenLevelMin, fGreenLevelRange);
        dib(2, x, y) = Byte(red, fRedLevelMin, fRedLevelRange);
    }
    void schedule() {
        for (int k = 0; k < 3; ++k) dib.update(k).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Expr Byte(Input<Buffer<float, 2>>& plane, const Expr& m, const Expr& r) {
        Expr x0 = plane.dim(0).min(), x1 = plane.dim(0).max();
        Expr y0 = plane.dim(1).min(), y1 = plane.dim(1).max();
        Expr xs = x, ys = plane.dim(1).extent() - 1 - y;
        Expr inside = xs >= x0 && xs <= x1 && ys >= y0 && ys <= y1;
        Expr s = select(inside, cast<double>(plane(clamp(xs, x0, x1), clamp(ys, y0, y1))), Expr(0.0));
        Expr t = (s - m) / r;
        t = select(is_nan(t), Expr(1.0), min(t, Expr(1.0)));
        t = max(t, Expr(0.0));
        return cast<uint8_t>(t * Expr(255.0));
    }

    Var c{"c"}, x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(GetMinMaxFloat, getminmax_float)
HALIDE_REGISTER_GENERATOR(GetMinMaxBrightnessFloat, getminmax_brightness_float)
HALIDE_REGISTER_GENERATOR(HistogramAntialiasFloat, histogram_antialias_float)
HALIDE_REGISTER_GENERATOR(HistogramAntialiasRgbFloat, histogram_antialias_rgb_float)
HALIDE_REGISTER_GENERATOR(HistogramAntialiasBrightnessFloat, histogram_antialias_brightness_float)
HALIDE_REGISTER_GENERATOR(ToneCurveGrayFloat, tone_curve_gray_float)
HALIDE_REGISTER_GENERATOR(ToneCurveColorFloat, tone_curve_color_float)
HALIDE_REGISTER_GENERATOR(GammaCorrectFloat, gamma_correct_float)
HALIDE_REGISTER_GENERATOR(StretchFloat, stretch_float)
HALIDE_REGISTER_GENERATOR(ToDib32Float, todib32_float)
