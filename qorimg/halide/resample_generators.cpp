// Halide generators of qorimg's resampling kernels: rotation about a centre
// and its coverage mask, resolution change, bin sums and the four-point
// spline curve.
//
// Coordinates are absolute (index plus the dimension's minimum). Every check
// comes before the first write, so a refused call writes nothing. Positions
// are float32 and evaluated with the grouping written here; the targets are
// strict_float, so every build and both schedules of a pipeline give the
// same bits.
#include "GeneratorPieces.h"

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

enum class Sampler { Nearest, Bilinear, Bicubic, Lanczos2, Lanczos3 };

const std::map<std::string, Sampler> kSamplers = {{"nearest", Sampler::Nearest},
                                                  {"bilinear", Sampler::Bilinear},
                                                  {"bicubic", Sampler::Bicubic},
                                                  {"lanczos2", Sampler::Lanczos2},
                                                  {"lanczos3", Sampler::Lanczos3}};

Expr TilesFit(const OutputImageParam& a, const OutputImageParam& b, int rows) {
    return AtLeast(a, kTileWidth, rows) && AtLeast(b, kTileWidth, rows);
}

// ---------------------------------------------------------------------------
// Rotation
//
// The output pixel (x, y) plus the shift is turned about the centre in a
// frame whose vertical axis points up (H - y), and read back in the buffers'
// downward rows. This one expression, with this grouping, serves every
// rotation member and the mask, in both schedules: the mask is 1 exactly
// where a member takes a sample, never one pixel off at a frame edge.

struct Turned {
    Expr x, y;
};

Turned TurnedSource(const Var& x, const Var& y, const Expr& shiftX, const Expr& shiftY, const Expr& centerX,
                    const Expr& centerY, const Expr& cosR, const Expr& sinR, const Expr& h) {
    Expr dx = (cast<float>(x) + shiftX) - centerX;
    Expr u = centerY - (cast<float>(y) + shiftY);
    Expr sx = centerX + (cosR * dx - sinR * u);
    Expr sy = h - ((sinR * dx + cosR * u) + (h - centerY));
    return {sx, sy};
}

// 0 <= X < W and 0 <= Y < H in float32; a position that is not a number is
// outside (a plain min(X, Y) < 0 test would call it covered).
Expr TurnedInside(const Turned& p, const Expr& w, const Expr& h) {
    return InHalfOpen(p.x, 0.0f, w) && InHalfOpen(p.y, 0.0f, h);
}

// Input rotated about (center_x, center_y) after the shift; the sample of the
// member's kernel where the source lies in the frame, `outside` elsewhere.
// The sample is evaluated everywhere (its taps are clamped into the input);
// a position that is not a number is sampled at 0, so no float that is not a
// number becomes a tap index.
class Rotate : public Generator<Rotate> {
public:
    GeneratorParam<Sampler> sampler{"sampler", Sampler::Bilinear, kSamplers};

    Input<Buffer<float, 2>> input{"input"};
    Input<float> shift_x{"shift_x"};
    Input<float> shift_y{"shift_y"};
    Input<float> center_x{"center_x"};
    Input<float> center_y{"center_y"};
    Input<float> cosR{"cosR"};
    Input<float> sinR{"sinR"};
    Input<float> outside{"outside"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr w = cast<float>(input.width()), h = cast<float>(input.height());
        const Turned p = TurnedSource(x, y, shift_x, shift_y, center_x, center_y, cosR, sinR, h);
        Expr inside = TurnedInside(p, w, h);
        Expr px = NanToZero(p.x), py = NanToZero(p.y);
        // Nearest, bilinear and bicubic clamp their taps into columns 0..W-1
        // and rows 0..H-1, the Lanczos kernels into the declared region; the
        // callers pass planes that begin at (0, 0), where both agree.
        const SamplePlane zeroBased{input, 0, input.width() - 1, 0, input.height() - 1};
        const SamplePlane declared{input, input.dim(0).min(), input.dim(0).max(), input.dim(1).min(),
                                   input.dim(1).max()};
        Expr v;
        switch (Sampler(sampler)) {
            case Sampler::Nearest: v = SampleNearest(zeroBased, px, py); break;
            case Sampler::Bilinear: v = SampleBilinear(zeroBased, px, py); break;
            case Sampler::Bicubic: v = SampleBicubic(zeroBased, px, py, -0.5); break;
            case Sampler::Lanczos2: v = SampleLanczos(declared, px, py, 2); break;
            case Sampler::Lanczos3: v = SampleLanczos(declared, px, py, 3); break;
        }
        output(x, y) = select(inside, v, outside);
    }
    // Tiles of 64 x 32 in vectors of 16 (gathers at the clamped taps) when
    // both planes hold a tile, rows otherwise.
    void schedule() { ScheduleTiles(output, x, y, TilesFit(input, output, kTileRows)); }

private:
    Var x{"x"}, y{"y"};
};

// 1 where a frame of width x height, rotated as the members rotate, covers
// the output pixel; 0 elsewhere.
class RotateMask : public Generator<RotateMask> {
public:
    Input<int32_t> width{"width"};
    Input<int32_t> height{"height"};
    Input<float> shift_x{"shift_x"};
    Input<float> shift_y{"shift_y"};
    Input<float> center_x{"center_x"};
    Input<float> center_y{"center_y"};
    Input<float> cosR{"cosR"};
    Input<float> sinR{"sinR"};
    Output<Buffer<int32_t, 2>> output{"output"};

    void generate() {
        Expr w = cast<float>(width), h = cast<float>(height);
        const Turned p = TurnedSource(x, y, shift_x, shift_y, center_x, center_y, cosR, sinR, h);
        output(x, y) = select(TurnedInside(p, w, h), 1, 0);
    }
    void schedule() { ScheduleTiles(output, x, y, AtLeast(output, kTileWidth, kTileRows)); }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Resolution change
//
// Output pixel (x, y) is the member's sample at (x * sx, y * sy), sx =
// float(W) / float(new_width) in float32: the grid scaled about the origin,
// no half-pixel offset, no prefilter. A new size of 0 or less gives the scale
// 0 (every pixel samples the first column or row), so that no position is
// infinite or not a number.
class Resolution : public Generator<Resolution> {
public:
    GeneratorParam<Sampler> sampler{"sampler", Sampler::Bilinear, kSamplers};

    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> new_width{"new_width"};
    Input<int32_t> new_height{"new_height"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr sx = select(new_width > 0, cast<float>(input.width()) / cast<float>(new_width), 0.0f);
        Expr sy = select(new_height > 0, cast<float>(input.height()) / cast<float>(new_height), 0.0f);
        Expr px = cast<float>(x) * sx, py = cast<float>(y) * sy;
        const SamplePlane zeroBased{input, 0, input.width() - 1, 0, input.height() - 1};
        const SamplePlane declared{input, input.dim(0).min(), input.dim(0).max(), input.dim(1).min(),
                                   input.dim(1).max()};
        Expr v;
        // The horizontal taps depend on x alone: computed once per column of
        // a tile and reused by its rows (the same values as per pixel).
        switch (Sampler(sampler)) {
            case Sampler::Nearest: v = SampleNearest(zeroBased, px, py); break;
            case Sampler::Bilinear: v = SampleBilinear(zeroBased, px, py); break;
            case Sampler::Bicubic:
                columns(x) = WeightTuple(BicubicAxis(px, -0.1));
                v = BicubicFromAxes(zeroBased, AxisFrom(BicubicAxis(px, -0.1).i, columns(x), 4), BicubicAxis(py, -0.1));
                break;
            case Sampler::Lanczos2:
                columns(x) = WeightTuple(LanczosAxis(px, 2));
                v = LanczosFromAxes(declared, AxisFrom(LanczosAxis(px, 2).i, columns(x), 4), LanczosAxis(py, 2));
                break;
            case Sampler::Lanczos3:
                columns(x) = WeightTuple(LanczosAxis(px, 3));
                v = LanczosFromAxes(declared, AxisFrom(LanczosAxis(px, 3).i, columns(x), 6), LanczosAxis(py, 3));
                break;
        }
        output(x, y) = v;
    }
    // Tiles of 64 x 4 when both planes hold one, rows otherwise.
    void schedule() {
        const Expr big = TilesFit(input, output, kShortTileRows);
        if (columns.defined()) {
            ScheduleTilesWithColumns(output, columns, x, y, big, kShortTileRows);
        } else {
            ScheduleTiles(output, x, y, big, kShortTileRows);
        }
    }

private:
    Var x{"x"}, y{"y"};
    Func columns{"columns"};
};

// ---------------------------------------------------------------------------
// Bin sums
//
// binned(x, y) is the plain sum of the input pixels (x * BX + k, y * BY + j),
// 0 <= k < BX, 0 <= j < BY, that lie in the valid area (0 elsewhere), rows
// of the bin in order, each left to right. The grid is anchored at
// coordinate 0 of the input; its extents alone give the valid area.

// The shared definition: bins bx x by, valid area vw x vh, summed in the
// output itself.
void DefineBinSums(Func binned, const Func& input, const Type& acc, const Expr& bx, const Expr& by, const Expr& vw,
                   const Expr& vh, RDom* r) {
    Var x{"x"}, y{"y"};
    // r.x runs along a row of the bin, r.y over its rows.
    *r = RDom(0, max(bx, 0), 0, max(by, 0), "bin");
    Expr cx = x * bx + r->x, cy = y * by + r->y;
    Expr valid = cx >= 0 && cx < vw && cy >= 0 && cy < vh;
    // The taps are clamped into the valid area, so the region read is the
    // clamped span of the bins (a single coordinate 0 for an empty area).
    Expr pixel = input(clamp(cx, 0, vw - 1), clamp(cy, 0, vh - 1));
    binned(x, y) = cast(acc, 0);
    binned(x, y) += select(valid, cast(acc, pixel), cast(acc, 0));
}

// Rows in parallel, each in vectors of bins (the last vector guarded), every
// bin summed in full inside its lane. Bins of 2 x 2, the common soft binning,
// get their own loop with the bin size fixed, whose loads are dense.
void ScheduleBinSums(Func binned, const RDom& r, int lanes, const Expr& pair) {
    Var x = binned.args()[0], y = binned.args()[1];
    Var xo{"xo"}, xi{"xi"};
    binned.split(x, xo, xi, lanes, TailStrategy::GuardWithIf).vectorize(xi).parallel(y);
    Stage sum = binned.update();
    sum.specialize(pair)
        .split(x, xo, xi, lanes, TailStrategy::GuardWithIf)
        .reorder(xi, r.x, r.y, xo, y)
        .vectorize(xi)
        .unroll(r.x)
        .unroll(r.y)
        .parallel(y);
    sum.split(x, xo, xi, lanes, TailStrategy::GuardWithIf).reorder(xi, r.x, r.y, xo, y).vectorize(xi).parallel(y);
}

class BinningFloat : public Generator<BinningFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> nBins{"nBins"};
    Output<Buffer<double, 2>> binned{"binned"};

    void generate() {
        // Whole bins only: the area ends at nBins * floor(extent / nBins)
        // (Halide's division by 0 gives 0, so a bin size of 0 leaves no
        // area).
        Expr vw = (input.width() / nBins) * nBins, vh = (input.height() / nBins) * nBins;
        DefineBinSums(binned, input, Float(64), nBins, nBins, vw, vh, &r);
    }
    void schedule() { ScheduleBinSums(binned, r, 8, nBins == 2); }

private:
    RDom r;
};

class Binning2fFloat : public Generator<Binning2fFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> nBinsX{"nBinsX"};
    Input<int32_t> nBinsY{"nBinsY"};
    Output<Buffer<float, 2>> binned{"binned"};

    void generate() { DefineBinSums(binned, input, Float(32), nBinsX, nBinsY, input.width(), input.height(), &r); }
    void schedule() { ScheduleBinSums(binned, r, 16, nBinsX == 2 && nBinsY == 2); }

private:
    RDom r;
};

// ---------------------------------------------------------------------------
// Four-point spline curve
//
// u = (input - fMin) / fRange in float64; a value equal to a point's x takes
// the point's value (x0, x1, x2, x3 in turn), then the straight segment
// x0..x1, the cubic x1..x2 (b from column 1, c and d from column 2 of the
// solver's table) and the straight segment x2..x3, all strict; anything else
// passes through. The result is limited first to at most 1, then to at least
// 0, and mapped back to fMin + fRange * w, rounded once to float32. A value
// that is not a number stays one.
class SplineInterpolation : public Generator<SplineInterpolation> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<double, 2>> spline_params{"spline_params"};
    Input<double> fMin{"fMin"};
    Input<double> fRange{"fRange"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        const Func& t = spline_params;
        Expr x0 = t(0, 0), x1 = t(1, 0), x2 = t(2, 0), x3 = t(3, 0);
        Expr y0 = t(0, 1), y1 = t(1, 1), y2 = t(2, 1), y3 = t(3, 1);
        Expr b = t(1, 2), c = t(2, 3), d = t(2, 4);
        Expr u = (cast<double>(input(x, y)) - fMin) / fRange;
        Expr first = ((u - x0) * (y1 - y0)) / (x1 - x0) + y0;
        Expr tc = u - x1;
        Expr cubic = ((d * tc + c) * tc + b) * tc + y1;
        Expr last = ((u - x2) * (y3 - y2)) / (x3 - x2) + y2;
        Expr v = select(u == x0, y0, u == x1, y1, u == x2, y2, u == x3, y3, x0 < u && u < x1, first, x1 < u && u < x2,
                        cubic, x2 < u && u < x3, last, u);
        Expr w = select(is_nan(v), v, max(min(v, Expr(1.0)), Expr(0.0)));
        output(x, y) = cast<float>(fMin + fRange * w);
    }
    // Strips of 32 rows, tiles of 64 columns in vectors of 16 when both planes
    // hold a tile; rows otherwise. The table's eleven entries are loop
    // invariants, loaded once per task.
    void schedule() { ScheduleTiles(output, x, y, TilesFit(input, output, kTileRows)); }

private:
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(Rotate, rotate)
HALIDE_REGISTER_GENERATOR(RotateMask, rotate_mask)
HALIDE_REGISTER_GENERATOR(Resolution, resolution)
HALIDE_REGISTER_GENERATOR(BinningFloat, binning_float)
HALIDE_REGISTER_GENERATOR(Binning2fFloat, binning2f_float)
HALIDE_REGISTER_GENERATOR(SplineInterpolation, spline_interpolation_4x5_float)
