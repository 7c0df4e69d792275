// Halide generator of qorimg's compositing family: one generator whose
// parameters (placement kind, variant, sampling kernel, mode) make every
// member. A member combines a base plane `a`, read at the output position
// itself, with a second plane `b`, read at the position its placement gives
// (the placed sample), pixel by pixel:
//
//   composit(x, y) = mode(a(x, y), P(x, y))
//
// where P is the sample of `b` at the placed position where that position is
// in range and the scalar `outside` elsewhere. The sample is evaluated for
// every pixel (its taps are clamped into `b`, so every read stays inside it)
// and the outside value is chosen afterwards.
//
// Placement. x and y become float32 before anything is subtracted from them
// (the whole-pixel kind stays in integers); W and H are the extents of `b` as
// float32. The shift is subtracted in every kind. The rotating and scaling
// kinds turn in an upward frame of `b` built from its height, so their y
// terms are grouped through v = (H + (shift_y - y)) + (center_y - H); the
// grouping below is the one the callers' own geometry assumes, and no build
// may regroup it (strict float). Position and in-range test come from one
// expression per kind that both schedules evaluate.
//
// Modes are single-precision formulas in the order written; the level
// variant brings a and P onto the 0..255 scale of each plane's display
// levels, combines them there and maps the result back into the scale of
// `a`. A `default` member copies `a` (or, in the level variant, takes it
// through its own levels and back) and reads neither `b` nor the placement
// scalars.
#include <bit>
#include <cstdint>

#include "GeneratorPieces.h"

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

enum class Kind { IntShift, FloatShift, Rotate };
enum class Variant { Plain, Level, WithScale };
enum class Mode { Average, Add, Sub, SubCutMinus, Mult, Div, Diff, Brighter, Darker, Default, Weight };

// Level-scale constants, given by their bits: c = 1/255 rounded, c2 = c * c
// rounded (one unit above the float nearest 1/65025: the product is the
// constant, not the quotient), and the floor of the level divisor, 0.001.
const float kC = std::bit_cast<float>(0x3B808081u);
const float kC2 = std::bit_cast<float>(0x37810183u);
const float kDivisorFloor = std::bit_cast<float>(0x3A83126Fu);
constexpr float kTop = 255.0f;

class CompositFloat : public Generator<CompositFloat> {
public:
    GeneratorParam<Kind> kind{
        "kind",
        Kind::FloatShift,
        {{"intshift", Kind::IntShift}, {"floatshift", Kind::FloatShift}, {"rotate", Kind::Rotate}}};
    GeneratorParam<Variant> variant{
        "variant",
        Variant::Plain,
        {{"none", Variant::Plain}, {"level", Variant::Level}, {"with_scale", Variant::WithScale}}};
    GeneratorParam<Sampler> sampler{"sampler", Sampler::Nearest, kSamplerNames};
    GeneratorParam<Mode> mode{"mode",
                              Mode::Add,
                              {{"average", Mode::Average},
                               {"add", Mode::Add},
                               {"sub", Mode::Sub},
                               {"sub_cutminus", Mode::SubCutMinus},
                               {"mult", Mode::Mult},
                               {"div", Mode::Div},
                               {"diff", Mode::Diff},
                               {"brighter", Mode::Brighter},
                               {"darker", Mode::Darker},
                               {"default", Mode::Default},
                               {"weight", Mode::Weight}}};

    Input<Buffer<float, 2>> a{"a"};
    Input<Buffer<float, 2>> b{"b"};
    // The scalars follow in the member's order (configure()), then the output.
    Output<Buffer<float, 2>> composit{"composit"};

    void configure() {
        const Kind k = kind;
        const Variant v = variant;
        if (k == Kind::IntShift) {
            shiftXi_ = add_input<int32_t>("shift_x");
            shiftYi_ = add_input<int32_t>("shift_y");
        } else {
            shiftX_ = add_input<float>("shift_x");
            shiftY_ = add_input<float>("shift_y");
        }
        if (k == Kind::Rotate || v == Variant::WithScale) {
            centerX_ = add_input<float>("center_x");
            centerY_ = add_input<float>("center_y");
        }
        if (k == Kind::Rotate) {
            cosR_ = add_input<float>("cosR");
            sinR_ = add_input<float>("sinR");
        }
        if (v == Variant::WithScale) scale_ = add_input<float>("scale");
        outside_ = add_input<float>("outside");
        if (Mode(mode) == Mode::Weight) weight_ = add_input<float>("weight");
        if (v == Variant::Level) {
            levelMinA_ = add_input<float>("level_min_a");
            levelRangeA_ = add_input<float>("level_range_a");
            levelMinB_ = add_input<float>("level_min_b");
            levelRangeB_ = add_input<float>("level_range_b");
        }
    }

    void generate() {
        const bool level = Variant(variant) == Variant::Level;
        Expr av = a(x, y);
        if (Mode(mode) == Mode::Default) {
            // Nothing of `b` is formed: a plain copy, or the round trip of a
            // through its own display levels.
            if (!level) {
                composit(x, y) = av;
            } else {
                Expr lma = *levelMinA_, lra = *levelRangeA_;
                Expr ka = kTop / lra;
                Expr t = av - lma;
                t = ka * t;
                t = lra * t;
                t = t * kC;
                composit(x, y) = lma + t;
            }
            return;
        }
        Expr inside, s;
        Place(inside, s);
        composit(x, y) = level ? LevelMode(av, inside, s) : PlainMode(av, select(inside, s, Expr(*outside_)));
    }

    void schedule() {
        // The tiled path needs both planes at least one tile wide and one
        // strip high; the output's size plays no part. On 6000 x 4000 planes
        // (bench_composit, 8 threads) the bilinear add member takes 0.4 to
        // 0.8 of the time of warpAffine followed by add; single-threaded its
        // AVX build is about 13% slower than its SSE4.1 build, as the
        // translation kernels are: without AVX2 the tap indices and the four
        // gathers of each vector are split into 128-bit halves.
        Expr big = min(a.width(), b.width()) >= kTileWidth && min(a.height(), b.height()) >= kTileRows;
        ScheduleGuardedTiles(composit, x, y, big);
    }

private:
    // The in-range test and the sample of `b` at the placed position of
    // (x, y), from the one placement expression of the member's kind.
    void Place(Expr& inside, Expr& s) {
        if (Kind(kind) == Kind::IntShift) {
            Expr sx = *shiftXi_, sy = *shiftYi_;
            inside = IntShiftInside(x, y, sx, sy, b.dim(0).min(), b.dim(0).extent(), b.dim(1).min(), b.dim(1).extent());
            // `likely` lets the loops split at the covered area's edges.
            Expr cx = clamp(likely(x - ClampShift(sx)), b.dim(0).min(), b.dim(0).max());
            Expr cy = clamp(likely(y - ClampShift(sy)), b.dim(1).min(), b.dim(1).max());
            s = b(cx, cy);
            return;
        }
        Expr X = cast<float>(x), Y = cast<float>(y);
        Expr W = cast<float>(b.width()), H = cast<float>(b.height());
        Expr sx = *shiftX_, sy = *shiftY_;
        Expr px, py;
        if (Kind(kind) == Kind::FloatShift && Variant(variant) != Variant::WithScale) {
            // The fractional translation's own test and position, so that the
            // placed sample is the translation kernel's value.
            inside = FloatShiftInside(x, y, sx, sy, b.width(), b.height());
            px = X - NanToZero(sx);
            py = Y - NanToZero(sy);
        } else {
            Expr cx = *centerX_, cy = *centerY_;
            Expr hMinusCy = H - cy, cyMinusH = cy - H;
            Expr dx = (X - sx) - cx;
            Expr xb, yb;
            if (Kind(kind) == Kind::FloatShift) {
                Expr k = *scale_;
                xb = cx + k * dx;
                yb = H + (k * (((Y - sy) - H) - cyMinusH) - hMinusCy);
            } else {
                Expr v = (H + (sy - Y)) + cyMinusH;  // -dy, in the upward frame
                Expr c = *cosR_, sn = *sinR_;
                if (Variant(variant) == Variant::WithScale) {
                    Expr k = *scale_;
                    xb = cx + k * (c * dx - sn * v);
                    yb = H - (hMinusCy + k * (sn * dx + c * v));
                } else {
                    xb = cx + (c * dx - sn * v);
                    yb = H - (hMinusCy + (c * v + sn * dx));
                }
            }
            inside = InHalfOpen(xb, 0.0f, W) && InHalfOpen(yb, 0.0f, H);
            // A position that is not a number samples at 0 (it is out of
            // range anyway), so that no tap index comes from a NaN.
            px = select(is_nan(xb), 0.0f, xb);
            py = select(is_nan(yb), 0.0f, yb);
        }
        const SamplePlane zeroBased{b, 0, b.width() - 1, 0, b.height() - 1};
        const SamplePlane declared{b, b.dim(0).min(), b.dim(0).max(), b.dim(1).min(), b.dim(1).max()};
        s = SampleBy(Sampler(sampler), zeroBased, declared, px, py, -0.5);
    }

    // The modes on a pixel value a and the placed sample p.
    Expr PlainMode(const Expr& av, const Expr& p) {
        switch (Mode(mode)) {
            case Mode::Average: return (p + av) * 0.5f;
            case Mode::Add: return p + av;
            case Mode::Sub: return av - p;
            case Mode::SubCutMinus: {
                Expr d = av - p;
                return select(d > 0.0f, d, 0.0f);
            }
            case Mode::Mult: return p * av;
            // A zero divisor of either sign, sample or outside value, gives a.
            case Mode::Div: return select(p == 0.0f, av, av / p);
            case Mode::Diff: return abs(av - p);
            case Mode::Brighter: return select(p > av, p, av);
            case Mode::Darker: return select(p < av, p, av);
            case Mode::Weight: return av + Expr(*weight_) * (p - av);
            case Mode::Default: break;
        }
        return av;
    }

    // The level variant: A' and P' on the level scale; the outside value is
    // already a level-scale value and is not mapped through b's levels.
    Expr LevelMode(const Expr& av, const Expr& inside, const Expr& s) {
        Expr lma = *levelMinA_, lra = *levelRangeA_, lmb = *levelMinB_, lrb = *levelRangeB_;
        Expr outside = *outside_;
        Expr ka = kTop / lra, kb = kTop / lrb;
        Expr A = (av - lma) * ka;
        Expr B = (s - lmb) * kb;
        auto back = [&](const Expr& r) { return lma + ((lra * r) * kC); };
        switch (Mode(mode)) {
            case Mode::Mult: {
                // The clamps take the upper bound first; the outside value
                // is clamped once per call.
                Expr q = select(inside, max(0.0f, min(B, kTop)), max(0.0f, min(outside, kTop)));
                return lma + (lra * (A * q)) * kC2;
            }
            case Mode::Div: {
                Expr d =
                    select(inside, max(kDivisorFloor, min(B, kTop)) * kC, max(kDivisorFloor, min(outside, kTop)) * kC);
                return lma + ((lra * A) * kC) / d;
            }
            default: break;
        }
        Expr p = select(inside, B, outside);
        switch (Mode(mode)) {
            case Mode::Average: return back((A + p) * 0.5f);
            case Mode::Add: return back(A + p);
            case Mode::Sub: return back(A - p);
            case Mode::SubCutMinus: {
                Expr d = A - p;
                return back(select(d > 0.0f, d, 0.0f));
            }
            case Mode::Diff: return back(abs(A - p));
            case Mode::Brighter: return back(select(p > A, p, A));
            case Mode::Darker: return back(select(p < A, p, A));
            case Mode::Weight: return back(A + Expr(*weight_) * (p - A));
            default: break;
        }
        return back(A);
    }

    Var x{"x"}, y{"y"};
    GeneratorInput<int32_t>*shiftXi_ = nullptr, *shiftYi_ = nullptr;
    GeneratorInput<float>*shiftX_ = nullptr, *shiftY_ = nullptr, *centerX_ = nullptr, *centerY_ = nullptr;
    GeneratorInput<float>*cosR_ = nullptr, *sinR_ = nullptr, *scale_ = nullptr, *outside_ = nullptr;
    GeneratorInput<float>*weight_ = nullptr, *levelMinA_ = nullptr, *levelRangeA_ = nullptr;
    GeneratorInput<float>*levelMinB_ = nullptr, *levelRangeB_ = nullptr;
};

}  // namespace

HALIDE_REGISTER_GENERATOR(CompositFloat, composit_float)
