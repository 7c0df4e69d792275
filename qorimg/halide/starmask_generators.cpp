// Halide generators of qorimg's star kernels: star enhancement and its mask
// (star_enhance_float, star_enhance_show_mask_float: one generator, the
// last stage switched), and the starry masks (stary_mask_float,
// stary_mask_blend_float: one generator, the output formula switched).
//
// Both families blur a plane, take the magnitude of an eight-neighbour
// Laplacian of the blur, cut the magnitudes below a threshold to 0 and blur
// what is left again. Every blur is the outer product of a one-dimensional
// kernel with itself, as two passes: a horizontal pass stored in float32,
// then the vertical sum of those row sums, each row sum multiplied by its
// row's weight (the direct two-dimensional sum in the same order gives the
// same bits). Sums start at +0 and add rounded products in increasing tap
// order.
//
// Schedule: every stored stage runs in strips of 32 rows, one task each (the
// last strip guarded); the source of each blur is folded once per row, its
// horizontal pass slides down the strip (each row computed once), 32 columns
// at a time with the sums in registers (as the separable blurs, whose lane
// count was measured), the last group guarded.
#include "FilterPieces.h"

#include <functional>

namespace {
using namespace Halide;
using namespace lumivex::halide_pieces;

constexpr int kStageRows = 32;
constexpr int kLanes = 32;

// A blur of radius R over `src` (a function of the column and row): `h`, the
// horizontal pass (its reduction `hs`), and `v`, the vertical sum of `h`.
struct TwoPassBlur {
    Func pad, hs, h, v;

    TwoPassBlur(const std::string& name)
        : pad(name + "_source"), hs(name + "_hsum"), h(name + "_blur1"), v(name + "_vsum") {}

    // `src` is copied row by row into `pad` before the taps read it, so that
    // a folded source is folded once per sample, not once per tap.
    void Define(const Var& x, const Var& y, const std::function<Expr(Expr, Expr)>& src,
                const std::function<Expr(Expr)>& g, const Expr& R) {
        RDom l(0, TapCount(R), hs.name() + "_l"), k(0, TapCount(R), v.name() + "_k");
        pad(x, y) = src(x, y);
        hs(x, y) = 0.0f;
        hs(x, y) += g(l) * pad(x + l - R, y);
        h(x, y) = hs(x, y);
        v(x, y) = 0.0f;
        v(x, y) += h(x, y + k - R) * g(k);
    }

    // The blur inside `dst`, whose loops are yo, yi, xv (see ScheduleStage):
    // the horizontal pass slides down dst's strip, the vertical sum of a
    // group of columns stays in registers.
    void ScheduleInside(Func dst, const Var& x, const Var& y) {
        Var bx{"bx"}, bl{"bl"};
        h.store_at(dst, Var("yo")).compute_at(dst, Var("yi"));
        h.split(x, bx, bl, kLanes, TailStrategy::GuardWithIf).vectorize(bl);
        pad.compute_at(h, y).vectorize(x, kLanes, TailStrategy::GuardWithIf);
        hs.compute_at(h, bx);
        hs.vectorize(x, kLanes, TailStrategy::GuardWithIf);
        hs.update().vectorize(x, kLanes, TailStrategy::GuardWithIf);
        v.compute_at(dst, Var("xv"));
        v.vectorize(x, kLanes, TailStrategy::GuardWithIf);
        v.update().vectorize(x, kLanes, TailStrategy::GuardWithIf);
    }
};

// Strips of kStageRows rows in parallel (the last guarded), then columns in
// groups of kLanes (the last guarded).
void ScheduleStage(Stage f, const Var& x, const Var& y) {
    Var yo{"yo"}, yi{"yi"}, xv{"xv"}, xl{"xl"};
    f.split(y, yo, yi, kStageRows, TailStrategy::GuardWithIf)
        .split(x, xv, xl, kLanes, TailStrategy::GuardWithIf)
        .reorder(xl, xv, yi, yo)
        .vectorize(xl)
        .parallel(yo);
}

// ---------------------------------------------------------------------------
// Star enhancement and its mask.
//
// With M the mirror rule about columns 0 .. W - 1 and rows 0 .. H - 1 (the
// input's extents, whatever its minimum) applied at every stage:
// f0 = the first blur of the folded input; high_pass = |8 F(x, y) - the
// eight neighbours of F = f0 folded, row above left to right, then left and
// right, then row below|, cut to 0 below fThresholdHp (a NaN magnitude is
// kept); f1 = the second blur of high_pass folded. Output: fMag f1 plus the
// folded input pixel, or (the mask) fLevelMin + fMag f1.
//
// Stages are stored over the program's regions: high_pass over the window
// grown by R2, f0 over that grown by 1, the input read over that grown by
// R1, each growth replaced by the whole plane in a dimension where it would
// cross the plane's edge. A negative radius makes its blur 0 and reads no
// weights.

class StarEnhance : public Generator<StarEnhance> {
public:
    GeneratorParam<bool> show_mask{"show_mask", false};

    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> firstGaussian{"firstGaussian"};
    Input<int32_t> nFirstGaussianR{"nFirstGaussianR"};
    Input<Buffer<float, 1>> lastGaussian{"lastGaussian"};
    Input<int32_t> nLastGaussianR{"nLastGaussianR"};
    Input<float> fMag{"fMag"};
    Input<float> fThresholdHp{"fThresholdHp"};
    Input<float> fLevelMin{"fLevelMin"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = undef<float>();
        const Expr W = input.dim(0).extent(), H = input.dim(1).extent();
        const Expr R1 = nFirstGaussianR, R2 = nLastGaussianR;
        const Span hpX = Grow(WindowOf(output, 0), Reach(R2), 0, W), hpY = Grow(WindowOf(output, 1), Reach(R2), 0, H);
        const Span f0X = Grow(hpX, 1, 0, W), f0Y = Grow(hpY, 1, 0, H);
        const Span inX = Grow(f0X, Reach(R1), 0, W), inY = Grow(f0Y, Reach(R1), 0, H);

        auto in = [&](const Expr& a, const Expr& b) {
            return input(MirrorRead(a, 0, W, inX), MirrorRead(b, 0, H, inY));
        };
        first.Define(
            x, y, in, [&](const Expr& k) { return firstGaussian(k); }, R1);
        f0(x, y) = first.v(x, y);

        f0_folded(x, y) = f0(MirrorRead(x, 0, W, f0X), MirrorRead(y, 0, H, f0Y));
        auto F = [&](const Expr& a, const Expr& b) { return f0_folded(a, b); };
        Expr v = 8.0f * F(x, y);
        v = v - F(x - 1, y - 1);
        v = v - F(x, y - 1);
        v = v - F(x + 1, y - 1);
        v = v - F(x - 1, y);
        v = v - F(x + 1, y);
        v = v - F(x - 1, y + 1);
        v = v - F(x, y + 1);
        v = v - F(x + 1, y + 1);
        Expr a = abs(v);
        Expr cut = !is_nan(a) && !is_nan(fThresholdHp) && a < fThresholdHp;
        high_pass(x, y) = select(cut, 0.0f, a);

        auto P = [&](const Expr& a, const Expr& b) {
            return high_pass(MirrorRead(a, 0, W, hpX), MirrorRead(b, 0, H, hpY));
        };
        last.Define(
            x, y, P, [&](const Expr& k) { return lastGaussian(k); }, R2);
        const Expr f1 = last.v(x, y);
        if (show_mask) {
            output(x, y) = fLevelMin + fMag * f1;
        } else {
            output(x, y) = fMag * f1 + in(x, y);
        }
    }

    void schedule() {
        f0.compute_root();
        ScheduleStage(f0, x, y);
        first.ScheduleInside(f0, x, y);
        high_pass.compute_root();
        ScheduleStage(high_pass, x, y);
        f0_folded.store_at(high_pass, Var("yo")).compute_at(high_pass, Var("yi"));
        f0_folded.vectorize(x, kLanes, TailStrategy::GuardWithIf);
        ScheduleStage(output.update(), x, y);
        last.ScheduleInside(output, x, y);
    }

private:
    Var x{"x"}, y{"y"};
    TwoPassBlur first{"f0"}, last{"f1"};
    Func f0{"f0"}, f0_folded{"f0_folded"}, high_pass{"high_pass"};
};

// ---------------------------------------------------------------------------
// Starry masks.
//
// With the mirror rule about the input buffer's own minimum and extent:
// s = the folded sample limited to fMax (NaN counting as fMax) and then
// raised to fMin; gauss_first_blur2 = the first blur of s, computed over
// the window grown by R_last + 1 with no boundary rule of its own; with B
// that blur, t = -|B(x, y - 1)| minus |B| of the other seven neighbours (row
// above left and right, then left and right, then the row below left to
// right), h = |8 |B(x, y)| + t|, kept where fThresholdHipass <= h and +0
// elsewhere (NaN included); a = the second blur of that. Output:
// fMin + fPrm a, or for the blend fMin + 0.5 (fPrm a + I(x, y)) with the
// input pixel at the output position itself (neither clamped nor folded, so
// the window must lie inside the input).

class StaryMask : public Generator<StaryMask> {
public:
    GeneratorParam<bool> blend{"blend", false};

    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> gauss_first{"gauss_first"};
    Input<int32_t> nR_first{"nR_first"};
    Input<float> fMin{"fMin"};
    Input<float> fMax{"fMax"};
    Input<float> fThresholdHipass{"fThresholdHipass"};
    Input<Buffer<float, 1>> gauss_last{"gauss_last"};
    Input<int32_t> nR_last{"nR_last"};
    Input<float> fPrm{"fPrm"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = undef<float>();
        const Expr mx = input.dim(0).min(), my = input.dim(1).min();
        const Expr ex = input.dim(0).extent(), ey = input.dim(1).extent();
        const Expr Rf = nR_first, Rl = nR_last;
        const Expr reach = Reach(Rf) + Reach(Rl) + 1;
        const Span inX = Grow(WindowOf(output, 0), reach, mx, ex), inY = Grow(WindowOf(output, 1), reach, my, ey);

        auto s = [&](const Expr& a, const Expr& b) {
            Expr v = input(MirrorRead(a, mx, ex, inX), MirrorRead(b, my, ey, inY));
            Expr lo = select(is_nan(v) || fMax < v, fMax, v);
            return select(fMin < lo, lo, fMin);
        };
        first.Define(
            x, y, s, [&](const Expr& k) { return gauss_first(k); }, Rf);
        gauss_first_blur2(x, y) = first.v(x, y);

        auto B = [&](const Expr& a, const Expr& b) { return abs(gauss_first_blur2(a, b)); };
        Expr t = -B(x, y - 1);
        t = t - B(x - 1, y - 1);
        t = t - B(x + 1, y - 1);
        t = t - B(x - 1, y);
        t = t - B(x + 1, y);
        t = t - B(x - 1, y + 1);
        t = t - B(x, y + 1);
        t = t - B(x + 1, y + 1);
        Expr h = abs(8.0f * B(x, y) + t);
        Expr pass = !is_nan(h) && !is_nan(fThresholdHipass) && !(h < fThresholdHipass);
        hipass(x, y) = select(pass, h, 0.0f);

        last.Define(
            x, y, [&](const Expr& a, const Expr& b) { return hipass(a, b); },
            [&](const Expr& k) { return gauss_last(k); }, Rl);
        const Expr a = last.v(x, y);
        if (blend) {
            output(x, y) = fMin + 0.5f * (fPrm * a + input(x, y));
        } else {
            output(x, y) = fMin + fPrm * a;
        }
    }

    void schedule() {
        gauss_first_blur2.compute_root();
        ScheduleStage(gauss_first_blur2, x, y);
        first.ScheduleInside(gauss_first_blur2, x, y);
        hipass.compute_root();
        ScheduleStage(hipass, x, y);
        ScheduleStage(output.update(), x, y);
        last.ScheduleInside(output, x, y);
    }

private:
    Var x{"x"}, y{"y"};
    TwoPassBlur first{"gauss_first"}, last{"gauss_last"};
    Func gauss_first_blur2{"gauss_first_blur2"}, hipass{"hipass"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(StarEnhance, star_enhance)
HALIDE_REGISTER_GENERATOR(StaryMask, stary_mask)
