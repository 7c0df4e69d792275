// Halide generators of qorimg's float-plane kernels: scalar and plane
// arithmetic, rectangle averages, brightness and contrast, dark and flat
// calibration, level cut, inversion, fill, mask blending and thresholds.
//
// Rules shared by every generator here:
// - Planes are two-dimensional float32 buffers, x (stride 1) then y, with any
//   minimum: a buffer cut out of a plane keeps the plane's coordinates, and
//   inputs are read at the coordinates of the output pixel.
// - Every output size is computed completely, each pixel once: tails are
//   guarded, never shifted inwards, so no pixel is computed twice (which also
//   keeps in-place calls correct) and no schedule needs a minimum size.
// - Formulas are float32 operations in the order written (the targets are
//   strict_float). Every rule that fixes the result for NaN is written with
//   is_nan(), because a bare comparison of NaN may be inverted differently in
//   vector and scalar code.
// - Divisions by a level range that may be zero (brightness, level cut,
//   inversion, mask blend) go through SafeDivisor() and the zero case gets a
//   result of its own.
#include "Halide.h"

#include <limits>

namespace {
using namespace Halide;

// Strip schedule (planes of at least kWideColumns x kWideRows): strips of 32
// rows run in parallel, each row vectorised 16 wide with a guarded tail.
// Measured on a 6000 x 4000 plane (add of a scalar, AVX build, 8 threads):
// 4.3 ms, against 5.5 ms for the same strips cut into 64-column tiles and
// 7.3 ms with the lanes of a vector spread over 16 tiles 64 columns apart.
constexpr int kWideColumns = 64;
constexpr int kWideRows = 32;
constexpr int kStripRows = 32;
constexpr int kStripLanes = 16;
// Row-vector schedule of the level cut and the thresholds: 32 samples a step.
constexpr int kRowLanes = 32;

Expr IsWide(const OutputImageParam& b) { return b.width() >= kWideColumns && b.height() >= kWideRows; }

// The strip schedule for planes where `wide` holds, else one task per row
// with a plain loop over x.
void ScheduleStripsOrRows(Func f, const Var& x, const Var& y, Expr wide) {
    Var yo{"yo"}, yi{"yi"};
    f.specialize(wide)
        .split(y, yo, yi, kStripRows, TailStrategy::GuardWithIf)
        .parallel(yo)
        .vectorize(x, kStripLanes, TailStrategy::GuardWithIf);
    f.parallel(y);
}

// One task per row; rows at least kRowLanes wide go kRowLanes samples a step
// with a guarded last step, narrower rows sample by sample.
void ScheduleRowVectors(Func f, const Var& x, const Var& y, Expr wide) {
    f.parallel(y);
    f.specialize(wide).vectorize(x, kRowLanes, TailStrategy::GuardWithIf);
}

// d where d > 0, else +0; NaN gives 0.
Expr FloorAtZero(Expr d) { return select(is_nan(d), 0.0f, select(d > 0.0f, d, 0.0f)); }

// The divisor to use for a range that may be zero (the zero case is then
// replaced by its own result, so nothing is ever divided by zero).
Expr SafeDivisor(Expr range) { return select(range == 0.0f, 1.0f, range); }

// ---------------------------------------------------------------------------
// Scalar and plane arithmetic

enum class ScalarOp { Add, Sub, Mul, Sub0 };

// output = lhs (+, -, x) rhs; sub0 gives 0 where lhs < rhs, otherwise
// lhs - rhs (NaN in lhs or rhs gives NaN).
class ScalarArithFloat : public Generator<ScalarArithFloat> {
public:
    GeneratorParam<ScalarOp> operation{
        "operation",
        ScalarOp::Add,
        {{"add", ScalarOp::Add}, {"sub", ScalarOp::Sub}, {"mul", ScalarOp::Mul}, {"sub0", ScalarOp::Sub0}}};

    Input<Buffer<float, 2>> lhs{"lhs"};
    Input<float> rhs{"rhs"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        const Expr a = lhs(x, y);
        switch (ScalarOp(operation)) {
            case ScalarOp::Add: output(x, y) = a + rhs; break;
            case ScalarOp::Sub: output(x, y) = a - rhs; break;
            case ScalarOp::Mul: output(x, y) = a * rhs; break;
            case ScalarOp::Sub0:
                output(x, y) = select(is_nan(a) || is_nan(rhs), a - rhs, select(a < rhs, 0.0f, a - rhs));
                break;
        }
    }
    void schedule() { ScheduleStripsOrRows(output, x, y, IsWide(lhs)); }

private:
    Var x{"x"}, y{"y"};
};

// output = max(lhs - rhs, 0) pixel by pixel; a NaN difference gives 0.
class Sub0Float : public Generator<Sub0Float> {
public:
    Input<Buffer<float, 2>> lhs{"lhs"};
    Input<Buffer<float, 2>> rhs{"rhs"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() { output(x, y) = FloorAtZero(lhs(x, y) - rhs(x, y)); }
    void schedule() { ScheduleStripsOrRows(output, x, y, IsWide(lhs) && IsWide(rhs)); }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Rectangle averages
//
// The mean over columns start_x <= x < end_x and rows start_y <= y < end_y
// (ends exclusive), as a float64: every pixel's term is divided by the pixel
// count N and the terms are summed per row (rows in parallel, into the
// intermediate average_intm), then the row sums in increasing y. An empty
// rectangle has no terms and gives 0.

// The rectangle as a reduction domain over `input`'s coordinates; an empty
// one (either end not above its start) has no rows and no columns and sits
// at the input's minimum, so that it requires nothing of the input wherever
// its ends lie.
RDom Rectangle(const OutputImageParam& input, Expr startX, Expr endX, Expr startY, Expr endY) {
    Expr empty = endX <= startX || endY <= startY;
    return RDom(select(empty, input.dim(0).min(), startX), select(empty, 0, endX - startX),
                select(empty, input.dim(1).min(), startY), select(empty, 0, endY - startY), "r");
}

// N as a 32-bit product (the inputs hold fewer than 2^31 samples), in float64.
Expr PixelCount(const RDom& r) { return cast<double>(r.x.extent() * r.y.extent()); }

// average() = 0, then every term over r added: the rows of r in parallel
// into average_intm (one float64 per row, x increasing), then the row sums
// in increasing y on the calling thread.
void DefineMean(Func average, const RDom& r, Expr term) {
    average() = Expr(0.0);
    average() += term / PixelCount(r);
}
void ScheduleMean(Func average, const RDom& r) {
    Var row{"row"};
    Func intm = average.update().rfactor(r.y, row);
    intm.compute_root().update().parallel(row);
}

class AverageFloat : public Generator<AverageFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<double, 0>> average{"average"};

    void generate() {
        r = Rectangle(input, start_x, end_x, start_y, end_y);
        DefineMean(average, r, cast<double>(input(r.x, r.y)));
    }
    void schedule() { ScheduleMean(average, r); }

private:
    RDom r;
};

// Terms on the display scale, in float32: n = (input - fLevelMin) /
// fLevelRange, floored at 0 (NaN gives 0), times 255; not clamped at 255.
class Average256FloorZeroFloat : public Generator<Average256FloorZeroFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fLevelMin{"fLevelMin"}, fLevelRange{"fLevelRange"};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<double, 0>> average{"average"};

    void generate() {
        r = Rectangle(input, start_x, end_x, start_y, end_y);
        Expr n = (input(r.x, r.y) - fLevelMin) / fLevelRange;
        DefineMean(average, r, cast<double>(FloorAtZero(n) * 255.0f));
    }
    void schedule() { ScheduleMean(average, r); }

private:
    RDom r;
};

// Terms of the gray value of three planes: in float64, each sample mapped by
// its own levels and floored at 0 (NaN gives 0), weighted onto 0..255 with
// the red and green products added first; then narrowed to float32 and
// floored at 0 there.
class AverageGray256FloorZeroFloat : public Generator<AverageGray256FloorZeroFloat> {
public:
    Input<Buffer<float, 2>> red{"red"}, green{"green"}, blue{"blue"};
    Input<double> fRedLevelMin{"fRedLevelMin"}, fRedLevelRange{"fRedLevelRange"};
    Input<double> fGreenLevelMin{"fGreenLevelMin"}, fGreenLevelRange{"fGreenLevelRange"};
    Input<double> fBlueLevelMin{"fBlueLevelMin"}, fBlueLevelRange{"fBlueLevelRange"};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<double, 0>> average{"average"};

    void generate() {
        r = Rectangle(red, start_x, end_x, start_y, end_y);
        Expr rr = Normalised(red(r.x, r.y), fRedLevelMin, fRedLevelRange);
        Expr gg = Normalised(green(r.x, r.y), fGreenLevelMin, fGreenLevelRange);
        Expr bb = Normalised(blue(r.x, r.y), fBlueLevelMin, fBlueLevelRange);
        // 255 x the single-precision weights 0.299f, 0.587f and 0.114f.
        Expr s = (Expr(76.24499872326851) * rr + Expr(149.68500316143036) * gg) + Expr(29.070000015199184) * bb;
        DefineMean(average, r, cast<double>(FloorAtZero(cast<float>(s))));
    }
    void schedule() { ScheduleMean(average, r); }

private:
    static Expr Normalised(Expr sample, Expr levelMin, Expr levelRange) {
        Expr n = (cast<double>(sample) - levelMin) / levelRange;
        Expr zero = Expr(0.0);
        return select(is_nan(n), zero, select(n > zero, n, zero));
    }
    RDom r;
};

// ---------------------------------------------------------------------------
// Brightness and contrast on the display scale 0..255:
//   n = (input - fLevelMin) / fLevelRange
//   d = 255 n - fAverage
//   c = (fContrast d) / 256
//   b = (fBright + c) x float32(1/255)
//   output = fLevelMin + fLevelRange (n + b)
// not clamped. A plane without range (fLevelRange 0) has no display scale to
// adjust: it is copied unchanged.
class BrightFloat : public Generator<BrightFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fLevelMin{"fLevelMin"}, fLevelRange{"fLevelRange"}, fAverage{"fAverage"};
    Input<float> fBright{"fBright"}, fContrast{"fContrast"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr v = input(x, y);
        Expr n = (v - fLevelMin) / SafeDivisor(fLevelRange);
        Expr d = 255.0f * n - fAverage;
        Expr c = (fContrast * d) * 0.00390625f;
        Expr b = (fBright + c) * 0.0039215689f;
        Expr mapped = fLevelMin + fLevelRange * (n + b);
        output(x, y) = select(fLevelRange == 0.0f, v, mapped);
    }
    void schedule() { ScheduleStripsOrRows(output, x, y, IsWide(input) && IsWide(output)); }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Dark and flat calibration, in place: `output` holds the plane to calibrate;
// its pure definition is left undefined and one update replaces each pixel.

// output -= dark; with zero_round negative results (and NaN) become 0.
class DarkFloat : public Generator<DarkFloat> {
public:
    GeneratorParam<bool> zero_round{"zero_round", false};

    Input<Buffer<float, 2>> dark{"dark"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = undef<float>();
        Expr d = output(x, y) - dark(x, y);
        output(x, y) = zero_round ? FloorAtZero(d) : d;
    }
    void schedule() {
        // The pure definition writes nothing; only the update has a loop
        // worth scheduling.
        output.update().parallel(y).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
};

// Where flat > 0: output = (output x fAverage) / flat; elsewhere (NaN
// included) the pixel keeps its value. Each pixel depends on its own inputs
// only: rows run in parallel.
class FlatFloat : public Generator<FlatFloat> {
public:
    Input<Buffer<float, 2>> flat{"flat"};
    Input<float> fAverage{"fAverage"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = undef<float>();
        Expr f = flat(x, y);
        Expr o = output(x, y);
        output(x, y) = select(!is_nan(f) && f > 0.0f, (o * fAverage) / f, o);
    }
    void schedule() {
        output.update().parallel(y).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
};

// n^gamma by Halide's polynomial log and exp, the same in vector and scalar
// code and in both builds (the pow of the runtime would take the C library's
// powf in scalar code): exp(gamma log |n|) for n > 0; otherwise 1 for gamma
// 0; otherwise 0 for n 0; otherwise (n < 0) the value with the sign of
// (-1)^gamma for a whole gamma and NaN for any other; NaN for a NaN n.
Expr GammaPower(Expr n, Expr gamma) {
    const Expr nan = Expr(std::numeric_limits<float>::quiet_NaN());
    Expr e = gamma * Internal::halide_log(abs(n));
    // halide_exp converts its argument to an integer: keep that in range (the
    // bounds still overflow to infinity and underflow to 0).
    Expr magnitude = select(is_nan(e), nan, Internal::halide_exp(clamp(e, -200.0f, 200.0f)));
    Expr whole = floor(gamma) == gamma;
    Expr odd = whole && floor(gamma * 0.5f) * 2.0f != gamma;
    Expr negative = select(whole, select(odd, -magnitude, magnitude), nan);
    return select(is_nan(n), nan,
                  select(n > 0.0f, magnitude, select(gamma == 0.0f, 1.0f, select(n == 0.0f, 0.0f, negative))));
}

// The flat first bent by a gamma curve through fFlatGm0 and fFlatMax and
// raised by fOffset x fAverage:
//   r = fFlatMax - fFlatGm0, n = (flat - fFlatGm0) / r
//   p = GammaPower(n, fGamma)
//   g = (fFlatGm0 + r p) + fOffset fAverage
// and where g > 0: output = (output x fAverage) / g; elsewhere (NaN
// included) the pixel keeps its value. Rows in parallel, as flat_float.
class FlatWithGammaFloat : public Generator<FlatWithGammaFloat> {
public:
    Input<Buffer<float, 2>> flat{"flat"};
    Input<float> fFlatMax{"fFlatMax"}, fFlatGm0{"fFlatGm0"}, fGamma{"fGamma"}, fOffset{"fOffset"};
    Input<float> fAverage{"fAverage"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr r = fFlatMax - fFlatGm0;
        Expr k = fOffset * fAverage;
        Expr n = (flat(x, y) - fFlatGm0) / r;
        Expr p = GammaPower(n, fGamma);
        Expr g = (fFlatGm0 + r * p) + k;

        output(x, y) = undef<float>();
        Expr o = output(x, y);
        output(x, y) = select(!is_nan(g) && g > 0.0f, (o * fAverage) / g, o);
    }
    void schedule() {
        output.update().parallel(y).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Level cut, inversion, fill and mask blend

// q = ((input - fMin) x fRangeR) / fRange, floored at 0 (NaN gives 0); not
// clamped above. A zero fRange (a plane without range) gives the step of its
// display: fRangeR above fMin, 0 at or below it (and for NaN).
class CutOutOfZeroLevelFloat : public Generator<CutOutOfZeroLevelFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fMin{"fMin"}, fRange{"fRange"}, fRangeR{"fRangeR"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr v = input(x, y);
        Expr q = ((v - fMin) * fRangeR) / SafeDivisor(fRange);
        Expr step = select(!is_nan(v) && v > fMin, fRangeR, 0.0f);
        output(x, y) = select(fRange == 0.0f, step, FloorAtZero(q));
    }
    void schedule() { ScheduleRowVectors(output, x, y, input.width() >= kRowLanes && output.width() >= kRowLanes); }

private:
    Var x{"x"}, y{"y"};
};

// output = value over columns nStartX..nEndX-1 and rows nStartY..nEndY-1
// (ends exclusive; an end not above its start fills nothing); every other
// pixel keeps its value. The rectangle must lie inside the output.
class FillAreaFloat : public Generator<FillAreaFloat> {
public:
    Input<float> value{"value"};
    Input<int32_t> nStartX{"nStartX"}, nEndX{"nEndX"}, nStartY{"nStartY"}, nEndY{"nEndY"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr empty = nEndX <= nStartX || nEndY <= nStartY;
        r = RDom(nStartX, select(empty, 0, nEndX - nStartX), nStartY, select(empty, 0, nEndY - nStartY), "r");
        output(x, y) = undef<float>();
        output(r.x, r.y) = value;
    }
    void schedule() {
        output.update().parallel(r.y).vectorize(r.x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
    RDom r;
};

// output = fOutputLevelMin + fOutputLevelRange x ((fInputLevelMin - input) /
// fInputLevelRange + 1), not clamped. A zero fInputLevelRange gives the
// inverted step: the top of the output range (fOutputLevelMin +
// fOutputLevelRange) at or below fInputLevelMin, fOutputLevelMin above it;
// NaN stays NaN.
class InvertFloat : public Generator<InvertFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fInputLevelMin{"fInputLevelMin"}, fInputLevelRange{"fInputLevelRange"};
    Input<float> fOutputLevelMin{"fOutputLevelMin"}, fOutputLevelRange{"fOutputLevelRange"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr v = input(x, y);
        Expr a = fInputLevelMin - v;
        Expr b = a / SafeDivisor(fInputLevelRange);
        Expr c = b + 1.0f;
        Expr mapped = fOutputLevelMin + fOutputLevelRange * c;
        Expr step =
            select(is_nan(v), v, select(v > fInputLevelMin, fOutputLevelMin, fOutputLevelMin + fOutputLevelRange));
        output(x, y) = select(fInputLevelRange == 0.0f, step, mapped);
    }
    void schedule() { ScheduleStripsOrRows(output, x, y, IsWide(input) && IsWide(output)); }

private:
    Var x{"x"}, y{"y"};
};

// output = imageB + (imageA - imageB) w with the weight
// w = clamp((mask - fMaskLevelMin) / fMaskLevelRange, 0, 1), the upper bound
// applied first (a NaN quotient gives 1). A zero fMaskLevelRange gives the
// step the quotient would: weight 0 below fMaskLevelMin, 1 at or above it and
// for a NaN mask sample.
class MaskAddFloat : public Generator<MaskAddFloat> {
public:
    Input<Buffer<float, 2>> imageA{"imageA"}, imageB{"imageB"}, mask{"mask"};
    Input<float> fMaskLevelMin{"fMaskLevelMin"}, fMaskLevelRange{"fMaskLevelRange"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr m = mask(x, y);
        Expr t = (m - fMaskLevelMin) / SafeDivisor(fMaskLevelRange);
        Expr upper = select(is_nan(t), 1.0f, select(t < 1.0f, t, 1.0f));
        Expr clamped = select(upper > 0.0f, upper, 0.0f);
        Expr step = select(!is_nan(m) && m < fMaskLevelMin, 0.0f, 1.0f);
        Expr w = select(fMaskLevelRange == 0.0f, step, clamped);
        Expr b = imageB(x, y);
        output(x, y) = b + (imageA(x, y) - b) * w;
    }
    void schedule() { ScheduleStripsOrRows(output, x, y, IsWide(imageA) && IsWide(imageB) && IsWide(output)); }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Thresholds: output = value where the test of input against threshold
// holds, else input unchanged. Each test is one IEEE comparison: lt, gt and
// eq are false when either side is NaN, leq, geq and neq (their negations)
// true.

enum class Comparison { Lt, Leq, Gt, Geq, Eq, Neq };

class ThresholdFloat : public Generator<ThresholdFloat> {
public:
    GeneratorParam<Comparison> comparison{"comparison",
                                          Comparison::Lt,
                                          {{"lt", Comparison::Lt},
                                           {"leq", Comparison::Leq},
                                           {"gt", Comparison::Gt},
                                           {"geq", Comparison::Geq},
                                           {"eq", Comparison::Eq},
                                           {"neq", Comparison::Neq}}};

    Input<Buffer<float, 2>> input{"input"};
    Input<float> threshold{"threshold"};
    Input<float> value{"value"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr i = input(x, y);
        Expr ordered = !is_nan(i) && !is_nan(threshold);
        Expr test;
        switch (Comparison(comparison)) {
            case Comparison::Lt: test = ordered && i < threshold; break;
            case Comparison::Leq: test = !(ordered && threshold < i); break;
            case Comparison::Gt: test = ordered && threshold < i; break;
            case Comparison::Geq: test = !(ordered && i < threshold); break;
            case Comparison::Eq: test = ordered && i == threshold; break;
            case Comparison::Neq: test = !(ordered && i == threshold); break;
        }
        output(x, y) = select(test, value, i);
    }
    void schedule() { ScheduleRowVectors(output, x, y, input.width() >= kRowLanes && output.width() >= kRowLanes); }

private:
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(ScalarArithFloat, scalar_arith_float)
HALIDE_REGISTER_GENERATOR(Sub0Float, sub0_float)
HALIDE_REGISTER_GENERATOR(AverageFloat, average_float)
HALIDE_REGISTER_GENERATOR(Average256FloorZeroFloat, average256_floor_zero_float)
HALIDE_REGISTER_GENERATOR(AverageGray256FloorZeroFloat, average_gray256_floor_zero_float)
HALIDE_REGISTER_GENERATOR(BrightFloat, bright_float)
HALIDE_REGISTER_GENERATOR(DarkFloat, dark_float)
HALIDE_REGISTER_GENERATOR(FlatFloat, flat_float)
HALIDE_REGISTER_GENERATOR(FlatWithGammaFloat, flat_with_gamma_float)
HALIDE_REGISTER_GENERATOR(CutOutOfZeroLevelFloat, cut_out_of_zero_level_float)
HALIDE_REGISTER_GENERATOR(FillAreaFloat, fill_area_float)
HALIDE_REGISTER_GENERATOR(InvertFloat, invert_float)
HALIDE_REGISTER_GENERATOR(MaskAddFloat, mask_add_float)
HALIDE_REGISTER_GENERATOR(ThresholdFloat, threshold_float)
