// Halide generator of qorimg's Bayer noise-cut kernels: hot and cool pixels
// of one float32 colour-filter-array plane replaced from their same-colour
// neighbours. One definition with three switches gives the eight members:
// which parity holds the green sites, the precision of the two deviation
// tests, and whether the cool test also asks for a ring slope.
//
// The plane is taken as covering columns 0..W-1 and rows 0..H-1 (W, H its
// extents) whatever its minimum; every coordinate read, the centre's too,
// is mirrored into that frame without repeating the edge pixel, so an
// output region may reach outside the plane. Site classes follow the output
// pixel's absolute coordinates.
#include "GeneratorPieces.h"

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

enum class Pattern { RGGB, GRBG };

class BayerNoiseCut : public Generator<BayerNoiseCut> {
public:
    GeneratorParam<Pattern> pattern{"pattern", Pattern::RGGB, {{"RGGB", Pattern::RGGB}, {"GRBG", Pattern::GRBG}}};
    GeneratorParam<bool> qo8_compatible{"qo8_compatible", false};
    GeneratorParam<bool> check_cool_slope{"check_cool_slope", false};

    Input<Buffer<float, 2>> input{"input"};
    Input<bool> bHot{"bHot"};
    Input<float> hotThreshold{"hotThreshold"};
    Input<bool> bCool{"bCool"};
    Input<float> coolThreshold{"coolThreshold"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        const Expr w = input.dim(0).extent(), h = input.dim(1).extent();
        // Inside the frame a coordinate is used as it is: marked likely, so
        // that the staging loops split off their steady part without the
        // modulo. The clamp changes no mirrored value; it tells bounds
        // inference that only the frame is read.
        auto edge = [](const Expr& v, const Expr& n) {
            return clamp(select(likely(v >= 0 && v < n), v, Mirror(v, 0, n)), 0, n - 1);
        };
        mirrored(x, y) = input(edge(x, w), edge(y, h));
        auto in = [&](int dx, int dy) { return mirrored(x + dx, y + dy); };

        const Expr c = in(0, 0);
        // Same-colour sets in their fixed order; lo and hi are chains that
        // take the later value on a tie or NaN.
        const std::vector<Expr> cross = {in(2, 0), in(0, 2), in(-2, 0), in(0, -2)};
        const std::vector<Expr> diagonal = {in(-1, 1), in(1, 1), in(1, -1), in(-1, -1)};
        auto chain = [](const std::vector<Expr>& s, bool low) {
            Expr r = s[0];
            for (size_t k = 1; k < s.size(); ++k) r = low ? select(r < s[k], r, s[k]) : select(r > s[k], r, s[k]);
            return r;
        };
        // RGGB: x + y even is a red or blue site (cross set); GRBG: odd.
        Expr crossSite = (x + y) % 2 == (pattern == Pattern::RGGB ? 0 : 1);
        Expr lo = select(crossSite, chain(cross, true), chain(diagonal, true));
        Expr hi = select(crossSite, chain(cross, false), chain(diagonal, false));

        // Inner ring (3 x 3 without the centre) and outer ring (border of
        // the 5 x 5 block), each summed row by row, left to right.
        Expr inner, outer;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int d = std::max(std::abs(dx), std::abs(dy));
                if (d == 0) continue;
                Expr& sum = d == 1 ? inner : outer;
                sum = sum.defined() ? sum + in(dx, dy) : in(dx, dy);
            }
        }
        Expr slope = abs((inner * 0.125f) / (outer * 0.0625f) - 1.0f);

        // Deviations of lo and hi from the centre; a NaN deviation fails its
        // strict test.
        auto deviates = [&](const Expr& s, const Expr& threshold) {
            Expr ratio = s / c;
            if (qo8_compatible) return abs(cast<double>(ratio) - Expr(1.0)) > cast<double>(threshold);
            return abs(ratio - 1.0f) > threshold;
        };
        // The hot slope limit; a slope that is not a number passes it, in
        // every path of the schedule alike.
        Expr sum = slope + hotThreshold;
        Expr hot = hi < c && deviates(hi, hotThreshold) && (is_nan(sum) || sum <= 1.0f);
        Expr cool = lo > c && deviates(lo, coolThreshold);
        if (check_cool_slope) cool = cool && slope > coolThreshold;

        output(x, y) = select(bCool && cool, lo, bHot && hot, hi, c);
    }

    void schedule() {
        // Tiles of 256 x 16, or 64 x 16 for outputs narrower than 256
        // (strips of 16 rows in parallel, the last one guarded), the
        // mirrored block (tile plus two pixels each side) staged once per
        // tile. Rows go in vectors of 16 when the output is at least one tile
        // wide (the last tile moved back over its neighbour), else pixel by
        // pixel. Staging mirrors each input pixel once instead of once per
        // read; for a 6000 x 4000 mosaic (AVX, 8 threads, loaded machine)
        // 256-wide tiles took 66 ms against 84-115 ms for 64-wide ones and
        // 0.7-1.3 s for a plain single-threaded loop of the rule.
        Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
        output.specialize(output.width() >= 256)
            .split(y, yo, yi, 16, TailStrategy::GuardWithIf)
            .split(x, xo, xi, 256, TailStrategy::ShiftInwards)
            .reorder(xi, yi, xo, yo)
            .vectorize(xi, 16)
            .parallel(yo);
        output.specialize(output.width() >= 64)
            .split(y, yo, yi, 16, TailStrategy::GuardWithIf)
            .split(x, xo, xi, 64, TailStrategy::ShiftInwards)
            .reorder(xi, yi, xo, yo)
            .vectorize(xi, 16)
            .parallel(yo);
        output.split(y, yo, yi, 16, TailStrategy::GuardWithIf)
            .split(x, xo, xi, 64, TailStrategy::GuardWithIf)
            .reorder(xi, yi, xo, yo)
            .parallel(yo);
        mirrored.compute_at(output, xo).vectorize(x, 8, TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
    Func mirrored{"mirrored"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(BayerNoiseCut, bayer_noisecut)
