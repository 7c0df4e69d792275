// Halide generators of qorimg's Bayer development kernels: one float32
// colour-filter-array plane developed into red, green and blue planes or
// into one grey plane (each optionally cut to a level range afterwards), and
// the conversion of three colour planes into one grey plane of raw scale.
//
// Development rules every member keeps:
// - Sites follow the absolute coordinates (the buffers' own, not offsets
//   from a window's minimum; -1 is odd), so a window placed anywhere keeps
//   the plane's phase.
// - Reads outside the input window are mirrored into it about its own
//   minimum and extent, without repeating the edge pixel; a mirrored read
//   keeps the parity and so the colour of the site it stands for. Any input
//   of at least one pixel serves any output window.
// - Interpolated values exist for the window's columns -2 to W' + 1 (from
//   its minimum; W' its width rounded down to even), the columns the
//   row-window development interpolates; elsewhere every stage keeps the raw
//   value. Of an odd width this keeps the second mirrored column on the
//   right raw, which the last column's brightness reads.
// - Everything is float32; every average is a multiplication by 0.25, 0.5,
//   the float nearest 1/3 or the float nearest 1/9, in the grouping written
//   below. Nothing is clamped: negative values, infinities and NaN pass
//   through as they are.
// - Every output size is computed (1 x 1 included): the tiled paths that
//   move their last tile back need a window of at least one tile and are
//   taken only then.
#include "GeneratorPieces.h"

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

// The pattern names the colours of the sites (even x, even y), (odd x,
// even y), (even x, odd y), (odd x, odd y), read as two rows of two.
enum class Pattern { RGGB, GRBG, BGGR, GBRG };
const std::map<std::string, Pattern> kPatterns = {{"RGGB", Pattern::RGGB},
                                                  {"GRBG", Pattern::GRBG},
                                                  {"BGGR", Pattern::BGGR},
                                                  {"GBRG", Pattern::GBRG}};

// Column and row parity of the red sites; the blue sites have the other
// two, and a row holding red sites is a red row.
int RedColumnParity(Pattern p) { return p == Pattern::GRBG || p == Pattern::BGGR ? 1 : 0; }
int RedRowParity(Pattern p) { return p == Pattern::BGGR || p == Pattern::GBRG ? 1 : 0; }

const float kThird = float(1.0 / 3.0);  // 0x3EAAAAAB
const float kNinth = float(1.0 / 9.0);

// The shared stages of a development: the mirrored mosaic, the diagonal
// mean, the site tests and the three colour terms of the grey value.
struct Mosaic {
    Var x{"x"}, y{"y"};
    Func in{"mosaic"}, diagonal{"diagonal_mean"};
    Expr isRed, isBlue, isGreen, redRow, developed;

    Mosaic(const GeneratorInput<Buffer<float, 2>>& input, Pattern pattern) {
        // A coordinate inside the window is used as it is: marked likely, so
        // that the staging loops split off their steady part, where the
        // clamp is seen to change nothing and the loads stay dense. The
        // clamps change no value; they tell bounds inference that only the
        // window is read (one pixel of it when it is empty, which the entry
        // then refuses).
        auto edge = [](const Expr& c, const Expr& base, const Expr& extent) {
            Expr last = base + max(extent, 1) - 1;
            return select(likely(c >= base && c <= last), clamp(c, base, last),
                          clamp(Mirror(c, base, extent), base, last));
        };
        in(x, y) = input(edge(x, input.dim(0).min(), input.dim(0).extent()),
                         edge(y, input.dim(1).min(), input.dim(1).extent()));
        Expr column = x - input.dim(0).min();
        developed = column >= -2 && column <= input.dim(0).extent() / 2 * 2 + 1;
        diagonal(x, y) =
            select(developed, ((in(x - 1, y - 1) + in(x + 1, y - 1)) + (in(x - 1, y + 1) + in(x + 1, y + 1))) * 0.25f,
                   in(x, y));

        const int rx = RedColumnParity(pattern), ry = RedRowParity(pattern);
        Expr px = x % 2, py = y % 2;  // Euclidean: -1 is odd
        isRed = px == rx && py == ry;
        isBlue = px != rx && py != ry;
        isGreen = !isRed && !isBlue;
        redRow = py == ry;
    }

    // The mean of the four edge neighbours, left and up first.
    Expr Cross() const { return (((in(x - 1, y) + in(x, y - 1)) + in(x + 1, y)) + in(x, y + 1)) * 0.25f; }
    // Green: the sample, or where the site has none, the cross mean.
    Expr Green() const { return select(isGreen || !developed, in(x, y), Cross()); }
    // At green sites: the row's colour from its samples left and right with
    // the diagonal means above and below standing in for it there, and the
    // column's colour the same way turned.
    Expr RowTerm(const Func& d) const { return ((in(x - 1, y) + d(x, y - 1)) + (in(x + 1, y) + d(x, y + 1))) * 0.25f; }
    Expr ColumnTerm(const Func& d) const {
        return ((in(x, y - 1) + d(x - 1, y)) + (in(x, y + 1) + d(x + 1, y))) * 0.25f;
    }
    // The grey value (the brightness of the colour development): the mean
    // of the site's red, green and blue, blue added last.
    Expr Grey(const Func& d, const Expr& green) const {
        Expr c = in(x, y), h = RowTerm(d), v = ColumnTerm(d);
        Expr r = select(isRed || !developed, c, isBlue, d(x, y), redRow, h, v);
        Expr b = select(isBlue || !developed, c, isRed, d(x, y), redRow, v, h);
        return (b + (r + green)) * kThird;
    }
};

// The level cut of one finished output value: the upper bound first (a NaN
// value gives fMax), then the lower one, so fMin wins when it lies above
// fMax. A value inside the range is kept bit for bit.
Expr LevelCut(const Expr& v, const Expr& fMin, const Expr& fMax) {
    Expr m = select(is_nan(v), fMax, select(v < fMax, v, fMax));
    return select(m > fMin, m, fMin);
}

// A stage of 64 x 64 tiles when its window is at least one tile wide and
// high: strips of 64 rows in parallel (the last strip guarded, so no two
// tasks store one row), the tiles of a strip left to right (the last moved
// back over its neighbour), rows in vectors of 8. Smaller windows go the
// same way with every tail guarded. `scratch` (when defined) is computed
// once per tile, over the tile and its apron.
void ScheduleDevelopmentTiles(Func f, const Var& x, const Var& y, Func scratch) {
    constexpr int kTile = 64, kVector = 8;
    Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
    Expr big = f.output_buffer().width() >= kTile && f.output_buffer().height() >= kTile;
    f.specialize(big)
        .split(y, yo, yi, kTile, TailStrategy::GuardWithIf)
        .split(x, xo, xi, kTile, TailStrategy::ShiftInwards)
        .reorder(xi, yi, xo, yo)
        .vectorize(xi, kVector)
        .parallel(yo);
    f.split(y, yo, yi, kTile, TailStrategy::GuardWithIf)
        .split(x, xo, xi, kTile, TailStrategy::GuardWithIf)
        .reorder(xi, yi, xo, yo)
        .parallel(yo);
    if (scratch.defined()) scratch.compute_at(f, xo).vectorize(scratch.args()[0], kVector);
}

// The level cut as a second pass over a finished output, in place: one
// task per row, vectors of 8 from the row's first pixel and the rest guarded.
void DefineLevelCut(Func f, const Var& x, const Var& y, const Expr& fMin, const Expr& fMax) {
    f(x, y) = LevelCut(f(x, y), fMin, fMax);
}
void ScheduleLevelCut(Func f, const Var& x, const Var& y) {
    f.update(0).vectorize(x, 8, TailStrategy::GuardWithIf).parallel(y);
}

// Development to red, green and blue. Each output is the grey value
// (`brightness`) plus the 3 x 3 mean of the colour's estimate minus the
// brightness, measured sites included: the colour difference is smoothed
// while the brightness keeps its detail.
class BayerToRgb : public Generator<BayerToRgb> {
public:
    GeneratorParam<Pattern> pattern{"pattern", Pattern::RGGB, kPatterns};
    GeneratorParam<bool> level_cut{"level_cut", false};

    Input<Buffer<float, 2>> input{"input"};
    Output<Buffer<float, 2>> output_red{"output_red"};
    Output<Buffer<float, 2>> output_green{"output_green"};
    Output<Buffer<float, 2>> output_blue{"output_blue"};

    void configure() {
        if (level_cut) {
            fMin = add_input<float>("fMin");
            fMax = add_input<float>("fMax");
        }
    }

    void generate() {
        Mosaic m(input, pattern);
        const Var &x = m.x, &y = m.y;
        mosaic = m.in;
        diagonal = m.diagonal;
        const Expr c = m.in(x, y);
        green(x, y) = m.Green();
        brightness(x, y) = m.Grey(diagonal, green(x, y));

        // Estimates: the sample, the mean of the two same-colour samples
        // beside a green site (left and right in the colour's own row, above
        // and below in the other), the diagonal mean at the opposite colour.
        const Expr across = (m.in(x - 1, y) + m.in(x + 1, y)) * 0.5f;
        const Expr along = (m.in(x, y - 1) + m.in(x, y + 1)) * 0.5f;
        red_estimate(x, y) = select(m.isRed || !m.developed, c, m.isBlue, diagonal(x, y), m.redRow, across, along);
        blue_estimate(x, y) = select(m.isBlue || !m.developed, c, m.isRed, diagonal(x, y), m.redRow, along, across);

        // Each colour's difference from the brightness is formed once per
        // pixel and summed nine times, in the same order as written out.
        auto smooth = [&](Func out, Func difference, Func estimate) {
            difference(x, y) = estimate(x, y) - brightness(x, y);
            Expr s;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    Expr d = difference(x + dx, y + dy);
                    s = s.defined() ? s + d : d;
                }
            out(x, y) = brightness(x, y) + kNinth * s;
        };
        smooth(output_red, red_difference, red_estimate);
        smooth(output_green, green_difference, green);
        smooth(output_blue, blue_difference, blue_estimate);
        if (level_cut) {
            for (Func f : {Func(output_red), Func(output_green), Func(output_blue)})
                DefineLevelCut(f, x, y, *fMin, *fMax);
        }
        x_ = x;
        y_ = y;
    }

    void schedule() {
        // The three outputs are computed together, tile by tile: strips of
        // 64 rows in parallel, their tiles of 64 columns left to right, each
        // tile holding the mirrored mosaic (the only place that mirrors),
        // the diagonal mean, green and the brightness for the pixels its
        // three outputs need, and the red and blue estimates. Every tail is
        // guarded, so every window size is computed and no two tasks store
        // one row. On a 6000 x 4000 mosaic, one thread: 295 ms, against
        // 425 ms for the same stages held per strip of 32 rows and 665 ms
        // for planes of the whole rectangle computed first (most of that
        // went to touching their fresh memory).
        const Var &x = x_, &y = y_;
        Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
        const Func red(output_red), grn(output_green), blue(output_blue);
        for (Func f : {red, grn, blue}) {
            f.split(y, yo, yi, 64, TailStrategy::GuardWithIf)
                .split(x, xo, xi, 64, TailStrategy::GuardWithIf)
                .reorder(xi, yi, xo, yo)
                .vectorize(xi, 8, TailStrategy::GuardWithIf)
                .parallel(yo);
        }
        Func(grn).compute_with(red, xo);
        Func(blue).compute_with(red, xo);
        for (Func f : {mosaic, diagonal, green, brightness}) f.compute_at(red, xo).vectorize(x, 8);
        red_difference.compute_at(red, xo).vectorize(x, 8);
        green_difference.compute_at(red, xo).vectorize(x, 8);
        blue_difference.compute_at(red, xo).vectorize(x, 8);
        if (level_cut)
            for (Func f : {red, grn, blue}) ScheduleLevelCut(f, x, y);
    }

private:
    Input<float>* fMin = nullptr;
    Input<float>* fMax = nullptr;
    Var x_, y_;
    Func mosaic, diagonal, green{"green"}, brightness{"brightness"}, red_estimate{"red_estimate"},
        blue_estimate{"blue_estimate"}, red_difference{"red_difference"}, green_difference{"green_difference"},
        blue_difference{"blue_difference"};
};

// Development to one grey plane: the mean of the site's red, green and
// blue estimates (the brightness of the colour development).
class BayerToGray : public Generator<BayerToGray> {
public:
    GeneratorParam<Pattern> pattern{"pattern", Pattern::RGGB, kPatterns};
    GeneratorParam<bool> level_cut{"level_cut", false};

    Input<Buffer<float, 2>> input{"input"};
    Output<Buffer<float, 2>> output{"output"};

    void configure() {
        if (level_cut) {
            fMin = add_input<float>("fMin");
            fMax = add_input<float>("fMax");
        }
    }

    void generate() {
        Mosaic m(input, pattern);
        const Var &x = m.x, &y = m.y;
        mosaic = m.in;
        diagonal = m.diagonal;
        output(x, y) = m.Grey(diagonal, m.Green());
        if (level_cut) DefineLevelCut(output, x, y, *fMin, *fMax);
        x_ = x;
        y_ = y;
    }

    void schedule() {
        // The diagonal means of a tile and its one-pixel apron are computed
        // once per tile instead of once per use at the green sites, from
        // the tile's mirrored mosaic staged once (the only place that
        // mirrors).
        ScheduleDevelopmentTiles(output, x_, y_, diagonal);
        mosaic.compute_at(output, Var("xo")).vectorize(x_, 8);
        if (level_cut) ScheduleLevelCut(output, x_, y_);
    }

private:
    Input<float>* fMin = nullptr;
    Input<float>* fMax = nullptr;
    Var x_, y_;
    Func mosaic, diagonal;
};

// Three colour planes to one grey plane in the raw scale of the
// destination: each channel normalised by its level range and weighted
// (0.299, 0.587, 0.114 as float32, times 255, in double), the sum brought
// back by 1/255 and mapped onto the grey level range. All in double in the
// order written, one rounding to float32 at the end; nothing is clamped and
// the ranges are not tested (a zero range gives an infinity or NaN).
class ToGrayRaw : public Generator<ToGrayRaw> {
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
    Input<double> fGrayLevelMin{"fGrayLevelMin"};
    Input<double> fGrayLevelRange{"fGrayLevelRange"};
    Output<Buffer<float, 2>> togray{"togray"};

    void generate() {
        const Expr wr = Expr(255.0 * double(0.299f));  // 76.24499872326851
        const Expr wg = Expr(255.0 * double(0.587f));  // 149.68500316143036
        const Expr wb = Expr(255.0 * double(0.114f));  // 29.070000015199184
        const Expr k = Expr(1.0 / 255.0);
        Expr tb = ((cast<double>(blue(x, y)) - fBlueLevelMin) * wb) / fBlueLevelRange;
        Expr tr = ((cast<double>(red(x, y)) - fRedLevelMin) * wr) / fRedLevelRange;
        Expr tg = ((cast<double>(green(x, y)) - fGreenLevelMin) * wg) / fGreenLevelRange;
        Expr s = tb + (tr + tg);
        togray(x, y) = cast<float>(fGrayLevelMin + ((fGrayLevelRange * s) * k));
    }

    void schedule() {
        // Strips of 32 rows in parallel (the last one guarded) for windows
        // of at least 64 x 32, rows in vectors of 8 (the last one moved
        // back); otherwise one task per row with the tail guarded. The value
        // is pointwise, so both give the same bits.
        Var yo{"yo"}, yi{"yi"};
        togray.specialize(togray.width() >= 64 && togray.height() >= 32)
            .split(y, yo, yi, 32, TailStrategy::GuardWithIf)
            .vectorize(x, 8, TailStrategy::ShiftInwards)
            .parallel(yo);
        togray.vectorize(x, 8, TailStrategy::GuardWithIf).parallel(y);
    }

private:
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(BayerToRgb, bayer_to_rgb)
HALIDE_REGISTER_GENERATOR(BayerToGray, bayer_to_gray)
HALIDE_REGISTER_GENERATOR(ToGrayRaw, tograyraw_float)
