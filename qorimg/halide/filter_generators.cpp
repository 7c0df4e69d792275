// Halide generators of qorimg's separable filters: the plain separable blur
// (apply_filter_float), the blur that spares dark and bright pixels through
// thresholds (apply_filter_with_threshold_float), the simple digital
// development curve over its own blur (digital_developing_simple_float) and
// the six-band unsharp mask (sub_band_unsharp_mask_float).
//
// Every kernel here mirrors about columns 0 .. W - 1 and rows 0 .. H - 1 of
// the input's extents, whatever the input buffer's minimum; the input must
// hold the region that the window grown by the kernel's reach needs (the
// grown window where it stays inside the plane, else the whole plane in that
// dimension). Sums are float32, start at +0, add each rounded product in
// increasing tap order (no fused multiply-add: the targets are strict_float).
//
// Schedule of the three blurs that run the horizontal pass first: strips of
// 128 output rows, one task each (the last strip guarded, so no two tasks
// store a row); within a strip tiles of 256 columns (the last guarded); the
// horizontal pass of a tile slides down the strip, each of its rows computed
// once per tile (2R rows again at the top of each strip) from the folded
// input row, copied once; both passes run 32 columns at a time with the taps
// innermost and the sums in registers. On 6000 x 4000 planes
// (qorimg/bench/bench_filter.cpp) 32 lanes ran about 20% faster than 16
// (two add chains in flight were latency-bound) and than 64. Every tail is
// guarded, so narrow windows are computed the same way. Radii 1 to 3 (the
// callers' sigma 0 to 1) have their taps unrolled: about 30% faster at
// radius 3.
#include "FilterPieces.h"

#include <bit>
#include <cstdint>

namespace {
using namespace Halide;
using namespace lumivex::halide_pieces;

constexpr int kStripRows = 128;
constexpr int kFilterTile = 256;
constexpr int kLanes = 32;
constexpr int kUnrolledRadii[] = {1, 2, 3};

Expr D(double v) { return Expr(v); }

// The separable blur: the horizontal pass `blur1` (each pixel the sum of the
// taps along its row of the mirrored input), then the vertical pass `vsum`
// down the columns of `blur1`. Rows of `blur1` outside the plane are the
// horizontal passes of mirrored input rows, so `blur1` itself is read without
// any fold.
struct SeparableBlur {
    Var x{"x"}, y{"y"};
    Func padded{"padded"}, hsum{"hsum"}, blur1{"blur1"}, vsum{"vsum"};
    Span cols, rows;  // the input region the blur reads
    Expr radius;
    RDom kh, kv;

    void Define(const GeneratorInput<Buffer<float, 2>>& input, const GeneratorInput<Buffer<float, 1>>& weight,
                const Expr& nR, const OutputImageParam& output) {
        const Expr W = input.dim(0).extent(), H = input.dim(1).extent();
        cols = Grow(WindowOf(output, 0), Reach(nR), 0, W);
        rows = Grow(WindowOf(output, 1), Reach(nR), 0, H);
        radius = nR;
        kh = RDom(0, TapCount(nR), "kh");
        kv = RDom(0, TapCount(nR), "kv");
        // The folded input row, copied once per row of `blur1`, so that the
        // taps read plain vectors everywhere.
        padded(x, y) = input(MirrorRead(x, 0, W, cols), MirrorRead(y, 0, H, rows));
        hsum(x, y) = 0.0f;
        hsum(x, y) += weight(kh) * padded(x + kh - nR, y);
        blur1(x, y) = hsum(x, y);
        vsum(x, y) = 0.0f;
        vsum(x, y) += weight(kv) * blur1(x, y + kv - nR);
    }

    // The source pixel at an output position, folded like the blur's reads.
    Expr Source(const GeneratorInput<Buffer<float, 2>>& input) const {
        const Expr W = input.dim(0).extent(), H = input.dim(1).extent();
        return input(MirrorRead(x, 0, W, cols), MirrorRead(y, 0, H, rows));
    }

    // `s` is the output's (only) update, the stage that stores it.
    void Schedule(Func out, Stage s) {
        Var yo{"yo"}, yi{"yi"}, xo{"xo"}, xi{"xi"}, xv{"xv"}, xl{"xl"}, bx{"bx"}, bl{"bl"};
        // Guarded tails throughout: the stages computed inside a guarded
        // loop are computed over the guarded extent only, so nothing is ever
        // evaluated outside the window (the mirrored reads rely on it).
        s.split(y, yo, yi, kStripRows, TailStrategy::GuardWithIf)
            .split(x, xo, xi, kFilterTile, TailStrategy::GuardWithIf)
            .split(xi, xv, xl, kLanes, TailStrategy::GuardWithIf)
            .reorder(xl, xv, yi, xo, yo)
            .vectorize(xl)
            .parallel(yo);
        blur1.store_at(out, xo).compute_at(out, yi);
        blur1.split(x, bx, bl, kLanes, TailStrategy::GuardWithIf).vectorize(bl);
        padded.compute_at(blur1, y).vectorize(x, kLanes, TailStrategy::GuardWithIf);
        hsum.compute_at(blur1, bx);
        hsum.vectorize(x, kLanes, TailStrategy::GuardWithIf);
        // The small radii the callers use most, with their taps unrolled.
        for (int r : kUnrolledRadii) {
            hsum.update().specialize(radius == r).vectorize(x, kLanes, TailStrategy::GuardWithIf).unroll(kh.x);
            vsum.update().specialize(radius == r).vectorize(x, kLanes, TailStrategy::GuardWithIf).unroll(kv.x);
        }
        hsum.update().vectorize(x, kLanes, TailStrategy::GuardWithIf);
        vsum.compute_at(out, xv);
        vsum.vectorize(x, kLanes, TailStrategy::GuardWithIf);
        vsum.update().vectorize(x, kLanes, TailStrategy::GuardWithIf);
    }
};

// ---------------------------------------------------------------------------
// Separable filter: output = the vertical pass of the horizontal pass.

class ApplyFilter : public Generator<ApplyFilter> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> weight{"weight"};
    Input<int32_t> nR{"nR"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(blur.x, blur.y) = undef<float>();
        blur.Define(input, weight, nR, output);
        output(blur.x, blur.y) = blur.vsum(blur.x, blur.y);
    }
    void schedule() { blur.Schedule(output, output.update()); }

private:
    SeparableBlur blur;
};

// ---------------------------------------------------------------------------
// Thresholded separable filter: with f the blur and t the (folded) source
// pixel, t below the dark minimum or above the highlight maximum is kept; t
// below the dark threshold or above the highlight threshold moves from t to
// f along its ramp, t + (f - t) r (the dark ramp tested first); every other
// t takes f. A reversed or equal pair empties its ramp: its quotient is then
// never selected.

class ApplyFilterWithThreshold : public Generator<ApplyFilterWithThreshold> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> weight{"weight"};
    Input<int32_t> nR{"nR"};
    Input<float> fDarkThreshold{"fDarkThreshold"};
    Input<float> fDarkThresholdMin{"fDarkThresholdMin"};
    Input<float> fHighlightThreshold{"fHighlightThreshold"};
    Input<float> fHighlightThresholdMax{"fHighlightThresholdMax"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(blur.x, blur.y) = undef<float>();
        blur.Define(input, weight, nR, output);
        const Expr f = blur.vsum(blur.x, blur.y), t = blur.Source(input);
        const Expr dMin = fDarkThresholdMin, dThr = fDarkThreshold, hThr = fHighlightThreshold,
                   hMax = fHighlightThresholdMax;
        // Only strict comparisons: they are false for NaN in every build.
        Expr keep = t < dMin || hMax < t;
        Expr inDark = t < dThr;
        Expr ramp = inDark || hThr < t;
        Expr r = select(inDark, (t - dMin) / (dThr - dMin), (hMax - t) / (hMax - hThr));
        Expr mixed = t + (f - t) * r;
        output(blur.x, blur.y) = select(keep, t, ramp, mixed, f);
    }
    void schedule() { blur.Schedule(output, output.update()); }

private:
    SeparableBlur blur;
};

// ---------------------------------------------------------------------------
// Simple digital development: with v the pixel (read where it stands, not
// folded) and b its blur, in float64: n = 255 (b - fMin) / fRange, rounded
// once to float32; D = fA + n; where D > 0 the developed value is
// q + fMin, q = ((((v - fMin) 255) fMul) K) / D with K the double nearest
// 1/255, blended with v by fStrength; elsewhere (D <= 0 or NaN) v itself,
// bit for bit. The blend keeps the two forms of the program's two paths:
// (1 - s) v + s dev where the plane and the window are at least 64 x 32,
// v + s (dev - v) otherwise (they may differ in the last bit).

class DigitalDevelopingSimple : public Generator<DigitalDevelopingSimple> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> weight{"weight"};
    Input<int32_t> nR{"nR"};
    Input<double> fMin{"fMin"};
    Input<double> fRange{"fRange"};
    Input<double> fStrength{"fStrength"};
    Input<double> fA{"fA"};
    Input<double> fMul{"fMul"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(blur.x, blur.y) = undef<float>();
        blur.Define(input, weight, nR, output);
        const Var &x = blur.x, &y = blur.y;
        const Expr v = input(x, y);
        const Expr vd = cast<double>(v), bd = cast<double>(blur.vsum(x, y));
        Expr n = (D(255.0) * (bd - fMin)) / fRange;
        Expr d = fA + cast<double>(cast<float>(n));
        Expr q = ((((vd - fMin) * D(255.0)) * fMul) * D(0.00392156862745098)) / d;
        Expr dev = q + fMin;
        const Expr tiledForm = min(input.width(), output.width()) >= 64 && min(input.height(), output.height()) >= 32;
        Expr o = select(tiledForm, (D(1.0) - fStrength) * vd + fStrength * dev, vd + fStrength * (dev - vd));
        output(x, y) = select(!is_nan(d) && d > D(0.0), cast<float>(o), v);
    }
    void schedule() { blur.Schedule(output, output.update()); }

private:
    SeparableBlur blur;
};

// ---------------------------------------------------------------------------
// Sub-band unsharp mask: six bands k, each enabled when fW_k > 0 (0, a
// negative weight and NaN disable it). With I the input folded about the
// plane and c = I(x, y): blur1_k, the vertical pass of band k, then b_k, its
// horizontal pass, at the output pixel; t_k = c + fW_k (c - b_k) for an
// enabled band and c for a disabled one; S = (((((t_0 + t_1) + t_2) + t_3) +
// t_4) + t_5) times the float32 nearest 1/6; R = S + fBPrm (c - S) when
// bBrighter and S < c, else S; the fade factor is the dark quotient when
// c < fDarkThreshold, else the highlight quotient, giving Z = c + f (R - c);
// the output is c below the dark limit or above the highlight limit, R from
// the dark threshold up to the highlight threshold, Z between.
//
// A disabled band computes nothing, but its weights are still checked (and
// its radius still widens the input region), as the caller's arguments
// declare them. Schedule: strips of 32 rows, tiles of 256 columns; per output
// row of a tile each enabled band's vertical pass over the tile's columns
// grown by its radius (vectors of 32, taps innermost), then the horizontal
// passes and the combination 32 columns at a time.

constexpr int kBands = 6;
constexpr int kUnsharpRows = 32;

class SubBandUnsharpMask : public Generator<SubBandUnsharpMask> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> weights0{"weights0"};
    Input<Buffer<float, 1>> weights1{"weights1"};
    Input<Buffer<float, 1>> weights2{"weights2"};
    Input<Buffer<float, 1>> weights3{"weights3"};
    Input<Buffer<float, 1>> weights4{"weights4"};
    Input<Buffer<float, 1>> weights5{"weights5"};
    Input<float> fW0{"fW0"};
    Input<float> fW1{"fW1"};
    Input<float> fW2{"fW2"};
    Input<float> fW3{"fW3"};
    Input<float> fW4{"fW4"};
    Input<float> fW5{"fW5"};
    Input<int32_t> nR0{"nR0"};
    Input<int32_t> nR1{"nR1"};
    Input<int32_t> nR2{"nR2"};
    Input<int32_t> nR3{"nR3"};
    Input<int32_t> nR4{"nR4"};
    Input<int32_t> nR5{"nR5"};
    Input<float> fDarkThreshold{"fDarkThreshold"};
    Input<float> fDarkThresholdMin{"fDarkThresholdMin"};
    Input<float> fDarkThresholdBuf{"fDarkThresholdBuf"};
    Input<float> fHighlightThreshold{"fHighlightThreshold"};
    Input<float> fHighlightThresholdMax{"fHighlightThresholdMax"};
    Input<float> fHighlightThresholdBuf{"fHighlightThresholdBuf"};
    Input<bool> bBrighter{"bBrighter"};
    Input<float> fBPrm{"fBPrm"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = undef<float>();
        const Input<Buffer<float, 1>>* w[kBands] = {&weights0, &weights1, &weights2, &weights3, &weights4, &weights5};
        const Expr fW[kBands] = {fW0, fW1, fW2, fW3, fW4, fW5};
        const Expr r[kBands] = {nR0, nR1, nR2, nR3, nR4, nR5};
        const Expr W = input.dim(0).extent(), H = input.dim(1).extent();
        Expr reach = Reach(r[0]);
        for (int k = 1; k < kBands; ++k) reach = max(reach, Reach(r[k]));
        const Span cols = Grow(WindowOf(output, 0), reach, 0, W);
        const Span rows = Grow(WindowOf(output, 1), reach, 0, H);
        // The folded input over a tile and its reach, copied once per tile.
        folded(x, y) = input(MirrorRead(x, 0, W, cols), MirrorRead(y, 0, H, rows));
        auto I = [&](const Expr& px, const Expr& py) { return folded(px, py); };
        const Expr c = I(x, y);

        Expr sum;
        for (int k = 0; k < kBands; ++k) {
            const Input<Buffer<float, 1>>& wk = *w[k];
            enabled[k] = !is_nan(fW[k]) && fW[k] > 0.0f;
            const Expr taps = select(enabled[k], TapCount(r[k]), 0);
            RDom kv(0, taps, "kv" + std::to_string(k)), kh(0, taps, "kh" + std::to_string(k));
            blur1[k] = Func("blur1_" + std::to_string(k));
            bsum[k] = Func("bsum_" + std::to_string(k));
            wsum[k] = Func("wsum_" + std::to_string(k));
            blur1[k](x, y) = 0.0f;
            blur1[k](x, y) += wk(kv) * I(x, y - r[k] + kv);
            bsum[k](x, y) = 0.0f;
            bsum[k](x, y) += wk(kh) * blur1[k](x - r[k] + kh, y);
            // Every tap of a disabled band too, once per call: the band's
            // value is not used, but its weights are checked like the others.
            RDom all(0, TapCount(r[k]), "all" + std::to_string(k));
            wsum[k]() = 0.0f;
            wsum[k]() += wk(all);
            Expr b = select(enabled[k], bsum[k](x, y), wsum[k]());
            Expr t = select(enabled[k], c + fW[k] * (c - b), c);
            sum = k == 0 ? t : sum + t;
        }
        const Expr S = sum * std::bit_cast<float>(uint32_t{0x3E2AAAAB});
        const Expr R = select(bBrighter && S < c, S + fBPrm * (c - S), S);
        const Expr f = select(c < fDarkThreshold, (c - fDarkThresholdMin) / fDarkThresholdBuf,
                              (fHighlightThresholdMax - c) / fHighlightThresholdBuf);
        const Expr Z = c + f * (R - c);
        const Expr keep = c < fDarkThresholdMin || fHighlightThresholdMax < c;
        const Expr full = !is_nan(c) && !(c < fDarkThreshold) && !(fHighlightThreshold < c);
        output(x, y) = select(keep, c, full, R, Z);
    }

    void schedule() {
        Var yo{"yo"}, yi{"yi"}, xo{"xo"}, xi{"xi"}, xv{"xv"}, xl{"xl"};
        output.update()
            .split(y, yo, yi, kUnsharpRows, TailStrategy::GuardWithIf)
            .split(x, xo, xi, kFilterTile, TailStrategy::GuardWithIf)
            .split(xi, xv, xl, kLanes, TailStrategy::GuardWithIf)
            .reorder(xl, xv, yi, xo, yo)
            .vectorize(xl)
            .parallel(yo);
        folded.compute_at(output, xo).vectorize(x, kLanes, TailStrategy::GuardWithIf);
        for (int k = 0; k < kBands; ++k) {
            // The band's vertical pass over the tile's columns grown by its
            // radius, then its horizontal pass 32 columns at a time.
            blur1[k].compute_at(output, yi);
            blur1[k].vectorize(x, kLanes, TailStrategy::GuardWithIf);
            blur1[k].update().vectorize(x, kLanes, TailStrategy::GuardWithIf);
            bsum[k].compute_at(output, xv);
            bsum[k].vectorize(x, kLanes, TailStrategy::GuardWithIf);
            bsum[k].update().vectorize(x, kLanes, TailStrategy::GuardWithIf);
            wsum[k].compute_root();
        }
    }

private:
    Var x{"x"}, y{"y"};
    Func folded{"folded"}, blur1[kBands], bsum[kBands], wsum[kBands];
    Expr enabled[kBands];
};

}  // namespace

HALIDE_REGISTER_GENERATOR(ApplyFilter, apply_filter_float)
HALIDE_REGISTER_GENERATOR(ApplyFilterWithThreshold, apply_filter_with_threshold_float)
HALIDE_REGISTER_GENERATOR(DigitalDevelopingSimple, digital_developing_simple_float)
HALIDE_REGISTER_GENERATOR(SubBandUnsharpMask, sub_band_unsharp_mask_float)
