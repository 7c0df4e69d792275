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
        // The region read depends on the output's window, which a Func
        // shows only once defined: the pure definition writes nothing, and
        // the rule is an update over the window.
        output(x, y) = undef<float>();
        window =
            RDom(output.dim(0).min(), output.dim(0).extent(), output.dim(1).min(), output.dim(1).extent(), "window");
        const Expr w = input.dim(0).extent(), h = input.dim(1).extent();
        // The input region read, per dimension: the window widened by 2
        // when that band lies inside the frame (no read is mirrored then, so
        // an input holding just the band serves, whatever its minimum), else
        // the whole frame 0 .. n - 1 (0 .. 0 for an empty input, which the
        // entry then refuses).
        auto band = [](const Expr& a, const Expr& extent, const Expr& n, Expr* lo, Expr* hi) {
            Expr inside = a - 2 >= 0 && a + extent + 1 <= n - 1;
            *lo = select(inside, a - 2, 0);
            *hi = select(inside, a + extent + 1, max(n - 1, 0));
        };
        Expr x0, x1, y0, y1;
        band(output.dim(0).min(), output.dim(0).extent(), w, &x0, &x1);
        band(output.dim(1).min(), output.dim(1).extent(), h, &y0, &y1);
        // Inside the frame a coordinate is used as it is: marked likely, so
        // that the staging loops split off their steady part without the
        // modulo, where the clamp into the frame is seen to change nothing
        // and the loads stay dense. The clamps change no value (a mirrored
        // read happens only where the region is the whole frame); they tell
        // bounds inference the region read: the window's band, or the frame.
        auto edge = [](const Expr& v, const Expr& n, const Expr& lo, const Expr& hi) {
            return select(likely(v >= 0 && v < n), clamp(v, 0, n - 1), clamp(Mirror(v, 0, n), lo, hi));
        };
        mirrored(x, y) = input(edge(x, w, x0, x1), edge(y, h, y0, y1));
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

        rule(x, y) = select(bCool && cool, lo, bHot && hot, hi, c);
        output(window.x, window.y) = rule(window.x, window.y);
    }

    void schedule() {
        // Tiles of 256 x 16, or 64 x 16 for outputs narrower than 256
        // (strips of 16 rows in parallel, the last one guarded), the
        // mirrored block (tile plus two pixels each side) staged once per
        // tile. Rows go in vectors of 16 when the output is at least one tile
        // wide (the last tile guarded), else pixel by pixel. Staging mirrors
        // each input pixel once instead of once per read; for a 6000 x 4000
        // mosaic (AVX, 8 threads, loaded machine) 256-wide tiles took 66 ms
        // against 84-115 ms for 64-wide ones and 0.7-1.3 s for a plain
        // single-threaded loop of the rule.
        RVar rx(window.x), ry(window.y), xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
        Stage s = output.update(0);
        for (int tile : {256, 64}) {
            s.specialize(output.width() >= tile)
                .split(ry, yo, yi, 16, TailStrategy::GuardWithIf)
                .split(rx, xo, xi, tile, TailStrategy::GuardWithIf)
                .reorder(xi, yi, xo, yo)
                .vectorize(xi, 16)
                .parallel(yo);
        }
        s.split(ry, yo, yi, 16, TailStrategy::GuardWithIf)
            .split(rx, xo, xi, 64, TailStrategy::GuardWithIf)
            .reorder(xi, yi, xo, yo)
            .parallel(yo);
        mirrored.compute_at(output, xo).vectorize(x, 8, TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
    Func mirrored{"mirrored"}, rule{"rule"};
    RDom window;
};

}  // namespace

HALIDE_REGISTER_GENERATOR(BayerNoiseCut, bayer_noisecut)
