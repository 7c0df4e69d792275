// Halide generators of qorcim's typed statistic, histogram and fill kernels.
//
// Each generator serves one family; the element type of its input (or of the
// fill value) is set per pipeline by the build through the synthetic
// parameter `input.type` / `value.type` (uint8, int16, uint16, int32, uint32,
// float32, float64).
//
// Rules shared by every generator here:
// - Sums, quotients and bin numbers work on the values converted exactly to
//   float64, in the order written (the targets are strict_float).
// - NaN is decided with is_nan(), never by the outcome of a comparison
//   (vector and scalar code may order NaN comparisons differently): a NaN
//   never enters a minimum or a maximum, it does enter sums.
// - Every size is computed: tails are guarded, no schedule needs a minimum
//   width or height.
#include "Halide.h"

#include <limits>

namespace {
using namespace Halide;

Expr F64(double v) { return Internal::make_const(Float(64), v); }

Expr IsNan(const Expr& v) { return v.type().is_float() ? is_nan(v) : Internal::const_false(); }

// The starting values of a minimum (the type's highest value) and of a
// maximum (its lowest); infinities for floating-point types.
Expr HighestOf(const Type& t) { return t.is_float() ? cast(t, F64(std::numeric_limits<double>::infinity())) : t.max(); }
Expr LowestOf(const Type& t) { return t.is_float() ? cast(t, F64(-std::numeric_limits<double>::infinity())) : t.min(); }

// The value as a candidate for a minimum or a maximum: a NaN becomes the
// starting value, which changes nothing.
Expr ForMinimum(const Expr& v) { return select(IsNan(v), HighestOf(v.type()), v); }
Expr ForMaximum(const Expr& v) { return select(IsNan(v), LowestOf(v.type()), v); }

// The whole of a two-dimensional input with mins 0 (other mins are refused).
RDom WholeArray(OutputImageParam input) {
    input.dim(0).set_min(0);
    input.dim(1).set_min(0);
    return RDom(0, input.width(), 0, input.height(), "r");
}

// N as a 32-bit product (the inputs hold fewer than 2^31 elements), in float64.
Expr PixelCount(const RDom& r) { return cast<double>(r.x.extent() * r.y.extent()); }

// Splits the row-wise reduction `stage` of `f` by rows: each row reduces into
// its own entry of the intermediate `<f>_intm` (rows in parallel), then the
// rows are combined in increasing y on the calling thread.
void ReduceRowsInParallel(Stage stage, const RDom& r) {
    Var row{"row"};
    Func intm = stage.rfactor(r.y, row);
    intm.compute_root().update().parallel(row);
}

// ---------------------------------------------------------------------------
// average_<T>: the mean over the rectangle start_x <= x < end_x, start_y <= y
// < end_y of the input's coordinates, each value divided by N before it is
// added (the same definition and schedule as qorimg's average_float).
class TypedAverage : public Generator<TypedAverage> {
public:
    Input<Buffer<>> input{"input", 2};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<double, 0>> average{"average"};

    void generate() {
        // An empty rectangle has no rows and no columns and sits at the
        // input's minimum, so that it requires nothing of the input.
        Expr empty = end_x <= start_x || end_y <= start_y;
        r = RDom(select(empty, input.dim(0).min(), start_x), select(empty, 0, end_x - start_x),
                 select(empty, input.dim(1).min(), start_y), select(empty, 0, end_y - start_y), "r");
        average() = F64(0.0);
        average() += cast<double>(input(r.x, r.y)) / PixelCount(r);
    }
    void schedule() { ReduceRowsInParallel(average.update(), r); }

private:
    RDom r;
};

// getminmax_<T>: minimum and maximum of the whole array, as one scan in
// increasing y and x gives them: lo = (lo < v) ? lo : v, hi = (hi > v) ? hi
// : v, NaN skipped.
//
// Minima and maxima of numbers do not depend on the order in which they are
// taken, so the scan is split: vector lanes over x within each row, bands
// of rows in parallel, combined afterwards. The one value that order does
// decide is the sign of a zero extreme (-0 and +0 compare equal, and the
// scan keeps the later one). For floating-point types the split therefore
// also finds the position of the last -0 and of the last +0; a zero
// minimum or maximum takes the sign of the later of the two.
class TypedGetMinMax : public Generator<TypedGetMinMax> {
public:
    Input<Buffer<>> input{"input", 2};
    Output<Func> minmax{"minmax", 0};

    void generate() {
        RDom whole = WholeArray(input);
        const Type t = input.type();
        const bool zeros = t.is_float();
        lanes_ = natural_vector_size(t);
        const Expr width = input.width();
        const Expr none = Expr(-1);

        // The running values of one partial scan, and one value's step.
        auto start = [&] {
            std::vector<Expr> v{HighestOf(t), LowestOf(t)};
            if (zeros) v.insert(v.end(), {none, none});
            return Tuple(v);
        };
        auto combine = [&](const FuncRef& acc, const Expr& lo, const Expr& hi, const Expr& neg, const Expr& pos) {
            std::vector<Expr> v{min(acc[0], lo), max(acc[1], hi)};
            if (zeros) v.insert(v.end(), {max(acc[2], neg), max(acc[3], pos)});
            return Tuple(v);
        };
        auto step = [&](const FuncRef& acc, const Expr& v, const Expr& index) {
            Expr neg = none, pos = none;
            if (zeros) {
                const Type bits = UInt(t.bits());
                Expr b = reinterpret(bits, v);
                neg = select(b == (cast(bits, 1) << (t.bits() - 1)), index, none);
                pos = select(b == cast(bits, 0), index, none);
            }
            return combine(acc, ForMinimum(v), ForMaximum(v), neg, pos);
        };

        // Lane u of row y takes x = k * lanes + u over the whole vectors of
        // the row; lane 0 also takes the rest of the row.
        const Expr whole_vectors = width / lanes_;
        k_ = RDom(0, whole_vectors, "k");
        const RDom& k = k_;
        RDom rest(whole_vectors * lanes_, width - whole_vectors * lanes_, "rest");
        lane_(u_, y_) = start();
        {
            Expr x = k * lanes_ + u_;
            lane_(u_, y_) = step(lane_(u_, y_), input(x, y_), y_ * width + x);
            lane_(0, y_) = step(lane_(0, y_), input(rest, y_), y_ * width + rest);
        }

        RDom lane(0, lanes_, "lane");
        row_(y_) = start();
        {
            FuncRef acc = row_(y_);
            const auto& l = lane_(lane, y_);
            row_(y_) = zeros ? combine(acc, l[0], l[1], l[2], l[3]) : combine(acc, l[0], l[1], none, none);
        }

        RDom rows(0, whole.y.extent(), "rows");
        total_() = start();
        {
            const auto& r = row_(rows);
            total_() = zeros ? combine(total_(), r[0], r[1], r[2], r[3]) : combine(total_(), r[0], r[1], none, none);
        }

        Expr lo = total_()[0], hi = total_()[1];
        if (zeros) {
            // -0 from its bits: the simplifier folds -(0) to +0.
            const Type bits = UInt(t.bits());
            const Expr negative_zero = reinterpret(t, cast(bits, 1) << (t.bits() - 1));
            const Expr zero = select(total_()[2] > total_()[3], negative_zero, cast(t, 0));
            lo = select(lo == 0, zero, lo);
            hi = select(hi == 0, zero, hi);
        }
        minmax() = Tuple(lo, hi);
    }

    void schedule() {
        Var yo{"yo"}, yi{"yi"};
        // Bands of rows, one task each; a row's lanes stay in registers.
        row_.compute_root().split(y_, yo, yi, 8, TailStrategy::GuardWithIf).parallel(yo);
        row_.update().split(y_, yo, yi, 8, TailStrategy::GuardWithIf).parallel(yo);
        lane_.compute_at(row_, yi).vectorize(u_);
        lane_.update(0).reorder(u_, k_).vectorize(u_);
        lane_.update(1).unscheduled();  // the rest of a row, one value at a time
        total_.compute_root();
    }

private:
    Var u_{"u"}, y_{"y"};
    RDom k_;
    int lanes_ = 1;
    Func lane_{"minmax_lane"}, row_{"minmax_row"}, total_{"minmax_total"};
};

// getminmaxavr_<T>: minimum, maximum and mean, rows in parallel.
class TypedGetMinMaxAvr : public Generator<TypedGetMinMaxAvr> {
public:
    Input<Buffer<>> input{"input", 2};
    Output<Func> minmaxavr{"minmaxavr", 0};

    void generate() {
        r = WholeArray(input);
        const Type t = input.type();
        Expr v = input(r.x, r.y);
        minmaxavr() = Tuple(HighestOf(t), LowestOf(t), F64(0.0));
        minmaxavr() = Tuple(min(minmaxavr()[0], ForMinimum(v)), max(minmaxavr()[1], ForMaximum(v)),
                            minmaxavr()[2] + cast<double>(v) / PixelCount(r));
    }
    void schedule() { ReduceRowsInParallel(minmaxavr.update(), r); }

private:
    RDom r;
};

// getdev_<T>: sqrt(S - average^2), S the sum of v x v / N (rows in parallel);
// nothing is clamped.
class TypedGetDev : public Generator<TypedGetDev> {
public:
    Input<Buffer<>> input{"input", 2};
    Input<double> average{"average"};
    Output<Buffer<double, 0>> output{"output"};

    void generate() {
        r = WholeArray(input);
        Expr v = cast<double>(input(r.x, r.y));
        squares() = F64(0.0);
        squares() += (v * v) / PixelCount(r);
        output() = sqrt(squares() - average * average);
    }
    void schedule() {
        squares.compute_root();
        ReduceRowsInParallel(squares.update(), r);
    }

private:
    RDom r;
    Func squares{"dev"};
};

// ---------------------------------------------------------------------------
// histogram_<T> and histogram_inverse_<T>.
//
// The rows are cut into strips, each strip counts into its own row of bins of
// `hist_rows` (strips in parallel, so no two tasks write one counter), and
// the bins are summed over the strips at the end. The strip count is limited
// so that hist_rows stays small whatever the height: at most kMaxStrips
// strips and kStripCountsBudget counters in all (a single strip when one row
// of bins alone passes the budget).
constexpr int kMaxStrips = 256;
constexpr int kStripCountsBudget = 1 << 22;
constexpr int kBinsPerTask = 2048;
constexpr int kBinLanes = 8;

class TypedHistogram : public Generator<TypedHistogram> {
public:
    GeneratorParam<bool> inverse{"inverse", false};

    Input<Buffer<>> input{"input", 2};
    Input<double> fMin{"fMin"}, fMax{"fMax"};
    Input<int32_t> nBins{"nBins"};
    Output<Buffer<int32_t, 1>> histogram{"histogram"};

    void generate() {
        input.dim(0).set_min(0);
        input.dim(1).set_min(0);
        const Expr width = input.width(), height = input.height();

        // hist_rows holds the bins that values reach, 0 ... bins - 1 (nBins <=
        // 0 counts into bin 0, which the result then drops).
        Expr bins = max(nBins, 1);
        Expr strips = max(1, min(min(height, kMaxStrips), kStripCountsBudget / bins));
        Expr stripRows = max(1, (height + strips - 1) / strips);
        // At least one strip: an empty strip range would make the bounds of
        // the rows read meaningless.
        Expr used = max(1, (height + stripRows - 1) / stripRows);

        r = RDom(0, width, 0, min(stripRows, height), "r");  // no rows at all for height 0
        Expr y = strip * stripRows + r.y;
        r.where(y < height);

        Expr w = (fMax - fMin) / cast<double>(nBins);
        // The last strip may pass the last row: those rows are not counted
        // (the predicate above), and the limit keeps them out of the rows
        // the pipeline requires of the input (written so that the rows stay
        // an empty range for a plane of height 0).
        Expr v = cast<double>(input(r.x, min(y, max(height - 1, 0))));
        Expr s = (v - fMin) / w;
        Expr b = select(is_nan(s), 0, cast<int32_t>(clamp(s, F64(0.0), cast<double>(bins - 1))));
        if (inverse) b = select(is_nan(v), 0, (bins - 1) - b);

        partial(bin, strip) = 0;
        partial(b, strip) += 1;

        rs = RDom(0, used, "rs");
        total(bin) = 0;
        total(bin) += partial(clamp(bin, 0, bins - 1), rs);
        histogram(bin) = select(bin >= 0 && bin < nBins, total(bin), 0);
    }

    void schedule() {
        partial.compute_root().parallel(strip).vectorize(bin, kBinLanes, TailStrategy::GuardWithIf);
        partial.update().parallel(strip);

        Var bo{"bo"}, bi{"bi"};
        histogram.split(bin, bo, bi, kBinsPerTask, TailStrategy::GuardWithIf)
            .parallel(bo)
            .vectorize(bi, kBinLanes, TailStrategy::GuardWithIf);
        total.compute_at(histogram, bo).vectorize(bin, kBinLanes, TailStrategy::GuardWithIf);
        total.update().reorder(bin, rs.x).vectorize(bin, kBinLanes, TailStrategy::GuardWithIf);
    }

private:
    Var bin{"bin"}, strip{"strip"};
    RDom r, rs;
    Func partial{"hist_rows"}, total{"hist_total"};
};

// ---------------------------------------------------------------------------
// fill_<T>: every pixel of the output's region becomes `value`. Strips of 32
// rows run in parallel; each row is written in vectors of 64 bytes.
class TypedFill : public Generator<TypedFill> {
public:
    Input<Expr> value{"value"};
    Output<Buffer<>> fill{"fill", 2};

    void generate() { fill(x, y) = value; }
    void schedule() {
        constexpr int kStripRows = 32;
        const int lanes = 64 / value.type().bytes();  // 64 uint8, 32 int16, 16 int32, 8 double
        Var strip{"strip"}, yi{"yi"};
        fill.split(y, strip, yi, kStripRows, TailStrategy::GuardWithIf)
            .parallel(strip)
            .vectorize(x, lanes, TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(TypedAverage, typed_average)
HALIDE_REGISTER_GENERATOR(TypedGetMinMax, typed_getminmax)
HALIDE_REGISTER_GENERATOR(TypedGetMinMaxAvr, typed_getminmaxavr)
HALIDE_REGISTER_GENERATOR(TypedGetDev, typed_getdev)
HALIDE_REGISTER_GENERATOR(TypedHistogram, typed_histogram)
HALIDE_REGISTER_GENERATOR(TypedFill, typed_fill)
