// Halide generators of qorimg's noise-reduction and measurement kernels: the
// hot and cool pixel noise cut, the brightness-guided noise cut, non-local
// means, the focus score, the intensity-weighted centroids, the peak search
// and the moves between a complex spectrum and planes.
//
// Rules shared by every generator here:
// - Coordinates are absolute. Border rules work on the input's extents from
//   coordinate 0, not from the buffer's minimum (callers pass whole planes of
//   origin (0, 0)).
// - Every region the buffers allow is computed: parallel dimensions and
//   vector steps have guarded tails, so no schedule needs a minimum size and
//   nothing is read before the first column a region needs.
// - Formulas are evaluated in the order written (the targets are
//   strict_float, no fused multiply-add): both builds round alike, and every
//   sum runs in a fixed order (vectors only over independent pixels).
// - Every outcome that a rule fixes for NaN is written with is_nan().
#include <limits>

#include "GeneratorPieces.h"

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A float64 constant as an Expr.
Expr D(double v) { return Expr(v); }

// The rectangle [startX, endX) x [startY, endY) as a reduction domain; an
// empty one (either end not above its start) has no rows and no columns and
// sits at the buffer's minimum, so that it requires nothing of the input
// wherever its ends lie.
RDom Rectangle(const OutputImageParam& input, const Expr& startX, const Expr& endX, const Expr& startY,
               const Expr& endY, const char* name = "r") {
    Expr empty = endX <= startX || endY <= startY;
    return RDom(select(empty, input.dim(0).min(), startX), select(empty, 0, endX - startX),
                select(empty, input.dim(1).min(), startY), select(empty, 0, endY - startY), name);
}

// Coordinate u mirrored into 0 .. n - 1 without repeating the edge pixel
// ("-1 reads 1"): u itself inside (the likely branch, which loops split
// off), else the mirror rule. The clamp changes no value; it tells bounds
// inference that every read lies in the plane.
Expr MirrorIn(const Expr& u, const Expr& n) {
    return clamp(select(likely(u >= 0 && u < n), u, Mirror(u, 0, n)), 0, n - 1);
}

// Guarded row tasks of `rows` rows, x in guarded vectors of `lanes`.
void ScheduleStrips(Func f, const Var& x, const Var& y, int rows, int lanes) {
    Var yo{"yo"}, yi{"yi"};
    f.split(y, yo, yi, rows, TailStrategy::GuardWithIf).parallel(yo).vectorize(x, lanes, TailStrategy::GuardWithIf);
}

// ---------------------------------------------------------------------------
// Hot and cool pixel noise cut
//
// The median m of the centre C and its four edge neighbours (edge pixels
// repeated); C is replaced by m when C < m and |m / C - 1| > coolThreshold or
// m < C and |m / C - 1| > hotThreshold, the ratio in float64 from the
// widened floats. A NaN centre is kept (both comparisons are false).

// Exact median of five: the median of e, the larger of the two pair minima
// and the smaller of the two pair maxima (checked against sorting on every
// pattern of ties).
Expr Median5(const Expr& a, const Expr& b, const Expr& c, const Expr& d, const Expr& e) {
    Expr lo = max(min(a, b), min(c, d));
    Expr hi = min(max(a, b), max(c, d));
    // the median of lo, hi and e (lo may exceed hi)
    return max(min(lo, hi), min(max(lo, hi), e));
}

class NoisecutHotcool : public Generator<NoisecutHotcool> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<double> hotThreshold{"hotThreshold"};
    Input<double> coolThreshold{"coolThreshold"};
    Output<Buffer<float, 2>> noisecut{"noisecut"};

    void generate() {
        Expr w1 = input.width() - 1, h1 = input.height() - 1;
        // `likely` lets the loops split off the interior, where no clamp is
        // needed.
        auto P = [&](const Expr& px, const Expr& py) {
            return input(clamp(likely(px), 0, w1), clamp(likely(py), 0, h1));
        };
        Expr c = P(x, y);
        Expr m = Median5(P(x - 1, y), P(x + 1, y), P(x, y - 1), P(x, y + 1), c);
        Expr r = abs(cast<double>(m) / cast<double>(c) - D(1.0));
        Expr replace = (c < m && r > coolThreshold) || (m < c && r > hotThreshold);
        noisecut(x, y) = select(replace, m, c);
    }
    void schedule() {
        const int n = natural_vector_size<float>();
        Expr tall = input.height() >= 16 && noisecut.height() >= 16;
        Expr wide = input.width() >= n && noisecut.width() >= n;
        Var yo{"yo"}, yi{"yi"};
        noisecut.specialize(tall && wide)
            .split(y, yo, yi, 16, TailStrategy::GuardWithIf)
            .parallel(yo)
            .vectorize(x, n, TailStrategy::GuardWithIf);
        noisecut.specialize(tall).split(y, yo, yi, 16, TailStrategy::GuardWithIf).parallel(yo);
        noisecut.parallel(y);
    }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// Brightness-guided noise cut
//
// B: the separable blur (vertical sums V_i over j, then the weighted sum of
// the V_i over i, float32 from 0 in increasing index); L: the 3 x 3
// Laplacian in the fixed order below; both through the level mapping
// level(v) = 255 max(min((v - fMin) / fRange, 1), 0) in float64, giving
// k = max(level - T, 0) / (255 - max(T, 0)) for each; output c + (B - c)
// (1 - k_B)(1 - k_L) in float64, rounded once. For T >= 255 no level can
// exceed T and both factors are 1 (at T = 255 the formula would give
// 0 x infinity). nR_laplacian is accepted and not read: the Laplacian window
// is always 3 x 3. The border mirrors without repeating the edge pixel.

class NoisecutWithBrightness : public Generator<NoisecutWithBrightness> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<Buffer<float, 1>> weight{"weight"};
    Input<int32_t> nR_blur{"nR_blur"};
    Input<int32_t> nR_laplacian{"nR_laplacian"};
    Input<double> fThreshold{"fThreshold"};
    Input<double> fMin{"fMin"};
    Input<double> fRange{"fRange"};
    Output<Buffer<float, 2>> noisecut{"noisecut"};

    void generate() {
        const Expr W = input.width(), H = input.height();
        mirrored(x, y) = input(MirrorIn(x, W), MirrorIn(y, H));
        auto P = [&](const Expr& px, const Expr& py) { return mirrored(px, py); };

        const Expr R = nR_blur;
        const Expr taps = max(2 * R + 1, 0);
        rj = RDom(0, taps, "rj");
        ri = RDom(0, taps, "ri");
        vsum(x, y, i) = 0.0f;
        vsum(x, y, i) += weight(rj) * P(x + i - R, y + rj - R);
        blur(x, y) = 0.0f;
        blur(x, y) += weight(ri) * vsum(x, y, ri);

        Expr c = P(x, y);
        Expr lap = -P(x, y - 1);
        lap = lap - P(x - 1, y - 1);
        lap = lap - P(x + 1, y - 1);
        lap = lap - P(x - 1, y);
        lap = lap + 8.0f * c;
        lap = lap - P(x + 1, y);
        lap = lap - P(x - 1, y + 1);
        lap = lap - P(x, y + 1);
        lap = lap - P(x + 1, y + 1);

        const Expr T = fThreshold;
        const Expr s1 = D(1.0) / fRange;
        const Expr s2 = D(1.0) / (D(255.0) - max(T, D(0.0)));
        auto level = [&](const Expr& v) { return D(255.0) * max(min((cast<double>(v) - fMin) * s1, D(1.0)), D(0.0)); };
        auto factor = [&](const Expr& v) {
            Expr excess = level(v) - T;
            return select(T >= D(255.0), D(0.0), select(excess > D(0.0), excess, D(0.0)) * s2);
        };
        Expr b = blur(x, y);
        Expr cd = cast<double>(c);
        Expr out = cd + ((cast<double>(b) - cd) * (D(1.0) - factor(b))) * (D(1.0) - factor(lap));
        noisecut(x, y) = cast<float>(out);
        (void)nR_laplacian;
    }
    void schedule() {
        // Chunks of 32 pixels (one pixel in narrow planes); per chunk the
        // blur sums over the taps i, for each i the vertical sums of the
        // chunk's columns, all vectorised across the chunk.
        Expr wide = input.width() >= kRowChunk && noisecut.width() >= kRowChunk;
        Var xo{"xo"}, xi{"xi"};
        noisecut.specialize(wide).split(x, xo, xi, kRowChunk, TailStrategy::GuardWithIf).vectorize(xi).parallel(y);
        noisecut.split(x, xo, xi, 1).parallel(y);
        // The mirrored window of a chunk is gathered once per chunk.
        mirrored.compute_at(noisecut, xo);
        mirrored.specialize(wide).vectorize(x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
        blur.compute_at(noisecut, xo);
        blur.specialize(wide).vectorize(x, kRowChunk, TailStrategy::GuardWithIf);
        blur.update().reorder(x, y, ri).specialize(wide).vectorize(x, kRowChunk, TailStrategy::GuardWithIf);
        vsum.compute_at(blur, ri);
        vsum.update().reorder(x, y, i, rj);
        vsum.specialize(wide).vectorize(x, kRowChunk, TailStrategy::GuardWithIf);
        vsum.update().specialize(wide).vectorize(x, kRowChunk, TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"}, i{"i"};
    Func mirrored{"mirrored"}, vsum{"vsum"}, blur{"blur"};
    RDom rj, ri;
};

// ---------------------------------------------------------------------------
// Non-local means
//
// For each output pixel, the mean of the candidates v(x + dx, y + dy) of the
// search window weighted by exp(max((-k distance) / A, -50)), distance the
// sum of squared patch differences (j outer, i inner), k = 1 / (h h),
// A = (2p + 1)^2; sums dy outer, dx inner, from 0; division by
// max(N, 1e-12). The normalised member works on (v - fMin) / fRange and
// returns fMin + (fRange S) / max(N, 1e-12). The input mirrors about its
// first and last pixel without repeating it.
//
// Strips of 4 rows run in parallel; each strip goes in tiles of 64 columns,
// each tile with its own mirrored input and distances.

// The two members share their definition and schedule; separate classes
// keep each argument list exact (the plain member has no fMin and fRange).
class NlMeansPlain : public Generator<NlMeansPlain> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> nR_search{"nR_search"};
    Input<int32_t> nR_patch{"nR_patch"};
    Input<float> h{"h"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Build(input, input.width(), input.height(), Expr(), Expr(), nR_search, nR_patch, h, output, &st);
    }
    void schedule() { Schedule(output, natural_vector_size<float>(), &st); }

    struct Stages {
        Func mirror_interior{"mirror_interior"}, data{"data"}, distance{"distance"}, sums{"sums"};
        RDom rp, rs;
        Var x{"x"}, y{"y"}, dx{"dx"}, dy{"dy"};
        bool normalized = false;
    };

    static void Build(Func input, const Expr& W, const Expr& H, const Expr& fMin, const Expr& fRange, const Expr& s,
                      const Expr& p, const Expr& h, Func output, Stages* st) {
        Var x = st->x, y = st->y, dx = st->dx, dy = st->dy;
        st->mirror_interior(x, y) = input(MirrorIn(x, W), MirrorIn(y, H));
        Func v = st->mirror_interior;
        st->normalized = fMin.defined();
        if (st->normalized) {
            st->data(x, y) = (st->mirror_interior(x, y) - fMin) / fRange;
            v = st->data;
        }
        st->rp = RDom(-p, 2 * p + 1, -p, 2 * p + 1, "rp");
        const RDom& rp = st->rp;
        st->distance(x, y, dx, dy) = 0.0f;
        Expr d = v(x + rp.x, y + rp.y) - v(x + dx + rp.x, y + dy + rp.y);
        st->distance(x, y, dx, dy) += d * d;

        const Expr k = 1.0f / (h * h);
        const Expr A = cast<float>((2 * p + 1) * (2 * p + 1));
        st->rs = RDom(-s, 2 * s + 1, -s, 2 * s + 1, "rs");
        const RDom& rs = st->rs;
        Expr wgt = exp(max((-k * st->distance(x, y, rs.x, rs.y)) / A, -50.0f));
        Func sums = st->sums;
        sums(x, y) = Tuple(0.0f, 0.0f);
        sums(x, y) = Tuple(sums(x, y)[0] + wgt * v(x + rs.x, y + rs.y), sums(x, y)[1] + wgt);
        Expr N = max(sums(x, y)[1], 1e-12f);
        if (st->normalized) {
            output(x, y) = fMin + (fRange * sums(x, y)[0]) / N;
        } else {
            output(x, y) = sums(x, y)[0] / N;
        }
    }

    static void Schedule(Func output, int n, Stages* st) {
        Var x = st->x, y = st->y, dx = st->dx, dy = st->dy;
        Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
        output.split(y, yo, yi, kShortTileRows, TailStrategy::GuardWithIf)
            .split(x, xo, xi, kTileWidth, TailStrategy::GuardWithIf)
            .reorder(xi, yi, xo, yo)
            .vectorize(xi, n, TailStrategy::GuardWithIf)
            .parallel(yo);
        if (st->normalized) {
            st->mirror_interior.compute_at(output, xo).vectorize(x, n, TailStrategy::GuardWithIf);
            st->data.compute_at(output, xo).vectorize(x, n, TailStrategy::GuardWithIf);
        } else {
            st->mirror_interior.compute_at(output, xo).vectorize(x, n, TailStrategy::GuardWithIf);
        }
        st->distance.compute_at(output, xo).vectorize(x, n, TailStrategy::GuardWithIf);
        st->distance.update().reorder(x, y, st->rp.x, st->rp.y, dx, dy).vectorize(x, n, TailStrategy::GuardWithIf);
        st->sums.compute_at(output, xo).vectorize(x, n, TailStrategy::GuardWithIf);
        st->sums.update().reorder(x, y, st->rs.x, st->rs.y).vectorize(x, n, TailStrategy::GuardWithIf);
    }

private:
    Stages st;
};

class NlMeansNormalized : public Generator<NlMeansNormalized> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fMin{"fMin"};
    Input<float> fRange{"fRange"};
    Input<int32_t> nR_search{"nR_search"};
    Input<int32_t> nR_patch{"nR_patch"};
    Input<float> h{"h"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        NlMeansPlain::Build(input, input.width(), input.height(), fMin, fRange, nR_search, nR_patch, h, output, &st);
    }
    void schedule() { NlMeansPlain::Schedule(output, natural_vector_size<float>(), &st); }

private:
    NlMeansPlain::Stages st;
};

// ---------------------------------------------------------------------------
// Focus score
//
// The mean over the rectangle of |fine - coarse|, each blur separable (the
// vertical pass blur1_* first, then the horizontal pass, float32 sums from 0
// in increasing tap index) over the plane mirrored about its first and last
// pixel. Each term is divided by N (a 64-bit product, then float64) before
// it is added, in increasing x per row (rows in parallel into
// result_intm), then the rows in increasing y. An empty rectangle gives 0.

class EvaluateFocusFloat : public Generator<EvaluateFocusFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> nRMin{"nRMin"};
    Input<Buffer<float, 1>> min_filter{"min_filter"};
    Input<int32_t> nRMax{"nRMax"};
    Input<Buffer<float, 1>> max_filter{"max_filter"};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<double, 0>> result{"result"};

    void generate() {
        const Expr W = input.width(), H = input.height();
        in(x, y) = input(MirrorIn(x, W), MirrorIn(y, H));

        RDom kMinV(0, max(2 * nRMin + 1, 0), "kMinV"), kMaxV(0, max(2 * nRMax + 1, 0), "kMaxV");
        RDom kMinH(0, max(2 * nRMin + 1, 0), "kMinH"), kMaxH(0, max(2 * nRMax + 1, 0), "kMaxH");
        blur1_min(x, y) = 0.0f;
        blur1_min(x, y) += min_filter(kMinV) * in(x, y - nRMin + kMinV);
        blur1_max(x, y) = 0.0f;
        blur1_max(x, y) += max_filter(kMaxV) * in(x, y - nRMax + kMaxV);
        fine(x, y) = 0.0f;
        fine(x, y) += min_filter(kMinH) * blur1_min(x - nRMin + kMinH, y);
        coarse(x, y) = 0.0f;
        coarse(x, y) += max_filter(kMaxH) * blur1_max(x - nRMax + kMaxH, y);
        diff(x, y) = abs(fine(x, y) - coarse(x, y));

        r = Rectangle(input, start_x, end_x, start_y, end_y);
        Expr n = cast<double>(cast<int64_t>(r.x.extent()) * cast<int64_t>(r.y.extent()));
        result() = Expr(0.0);
        result() += cast<double>(diff(r.x, r.y)) / n;
        // The rectangle's own extents decide the schedule of diff.
        tiled = r.x.extent() >= kTileWidth && r.y.extent() >= kTileRows;
    }
    void schedule() {
        Var row{"row"};
        Func intm = result.update().rfactor(r.y, row);
        intm.compute_root().update().parallel(row);

        // diff over the rectangle: tiles of 64 x 32 (strips of 32 rows in
        // parallel) for rectangles of at least that size, else rows of
        // 64-column pieces, one task per row; the vertical passes of a tile
        // (or piece) and its columns +-R are computed for it, then the
        // horizontal passes, all vectorised across x.
        diff.compute_root();
        Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
        const int n = natural_vector_size<float>();
        diff.specialize(tiled)
            .split(y, yo, yi, kTileRows, TailStrategy::GuardWithIf)
            .split(x, xo, xi, kTileWidth, TailStrategy::GuardWithIf)
            .reorder(xi, yi, xo, yo)
            .vectorize(xi, n, TailStrategy::GuardWithIf)
            .parallel(yo);
        diff.split(y, yo, yi, 1)
            .split(x, xo, xi, kTileWidth, TailStrategy::GuardWithIf)
            .reorder(xi, yi, xo, yo)
            .vectorize(xi, n, TailStrategy::GuardWithIf)
            .parallel(yo);
        // The mirrored plane of a tile (its columns and rows +-R) is
        // gathered once, so that the taps read it without index arithmetic.
        in.compute_at(diff, xo).vectorize(x, n, TailStrategy::GuardWithIf);
        for (Func f : {blur1_min, blur1_max}) {
            f.compute_at(diff, xo).vectorize(x, kTileLanes, TailStrategy::GuardWithIf);
            f.update().reorder(x, y, f.rvars()[0]).vectorize(x, kTileLanes, TailStrategy::GuardWithIf);
        }
        for (Func f : {fine, coarse}) {
            f.compute_at(diff, xo).vectorize(x, n, TailStrategy::GuardWithIf);
            f.update().reorder(x, y, f.rvars()[0]).vectorize(x, n, TailStrategy::GuardWithIf);
        }
    }

private:
    Var x{"x"}, y{"y"};
    Func in{"in"}, blur1_min{"blur1_min"}, blur1_max{"blur1_max"}, fine{"fine"}, coarse{"coarse"}, diff{"diff"};
    RDom r;
    Expr tiled;
};

// ---------------------------------------------------------------------------
// Centroids
//
// variance = (max(m - average, 0))^2 in float64 over the rectangle (a NaN
// mapped value counts 0); the total W, then the x and y moments, each term
// divided by W before it is added: per row in increasing x (rows in
// parallel), then the rows in increasing y. Coordinates are absolute. No
// pixel above average gives NaN for both, an empty rectangle 0 for both.

void DefineCentroid(Func variance, Func total, Func moments, Func centroid, const RDom& r, const Var& x, const Var& y,
                    const Expr& m, const Expr& average) {
    Expr e = m - average;
    variance(x, y) = select(e > D(0.0), e * e, D(0.0));
    total() = Expr(0.0);
    total() += variance(r.x, r.y);
    // Both moments in one pass: neither element reads the other.
    moments() = Tuple(Expr(0.0), Expr(0.0));
    moments() = Tuple(moments()[0] + (cast<double>(r.x) * variance(r.x, r.y)) / total(),
                      moments()[1] + (cast<double>(r.y) * variance(r.x, r.y)) / total());
    centroid() = moments();
}

// variance is recomputed where it is read (the same bits each time): two
// passes over the plane's floats cost less than storing and re-reading a
// float64 copy of the rectangle.
void ScheduleCentroid(Func total, Func moments, const RDom& r) {
    for (Func f : {total, moments}) {
        Var row{"row"};
        Func intm = f.update().rfactor(r.y, row);
        intm.compute_root().update().parallel(row);
        f.compute_root();
    }
}

class Centroid256Float : public Generator<Centroid256Float> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fLevelMin{"fLevelMin"};
    Input<float> fLevelRange{"fLevelRange"};
    Input<double> average{"average"};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<void, 0>> centroid{"centroid", {Float(64), Float(64)}};

    void generate() {
        r = Rectangle(input, start_x, end_x, start_y, end_y);
        Expr m = cast<double>(((input(x, y) - fLevelMin) * 255.0f) / fLevelRange);
        DefineCentroid(variance, total, moments, centroid, r, x, y, m, average);
    }
    void schedule() { ScheduleCentroid(total, moments, r); }

private:
    Var x{"x"}, y{"y"};
    Func variance{"variance"}, total{"total"}, moments{"moments"};
    RDom r;
};

class CentroidGray256Float : public Generator<CentroidGray256Float> {
public:
    Input<Buffer<float, 2>> red{"red"}, green{"green"}, blue{"blue"};
    Input<double> fRedLevelMin{"fRedLevelMin"}, fRedLevelRange{"fRedLevelRange"};
    Input<double> fGreenLevelMin{"fGreenLevelMin"}, fGreenLevelRange{"fGreenLevelRange"};
    Input<double> fBlueLevelMin{"fBlueLevelMin"}, fBlueLevelRange{"fBlueLevelRange"};
    Input<double> average{"average"};
    Input<int32_t> start_x{"start_x"}, end_x{"end_x"}, start_y{"start_y"}, end_y{"end_y"};
    Output<Buffer<void, 0>> centroid{"centroid", {Float(64), Float(64)}};

    void generate() {
        r = Rectangle(red, start_x, end_x, start_y, end_y);
        Expr rr = Normalised(red(x, y), fRedLevelMin, fRedLevelRange);
        Expr gg = Normalised(green(x, y), fGreenLevelMin, fGreenLevelRange);
        Expr bb = Normalised(blue(x, y), fBlueLevelMin, fBlueLevelRange);
        // 255 x the single-precision weights 0.114f, 0.299f and 0.587f; the
        // blue term added to the sum of the red and green terms.
        Expr grey = Expr(29.070000015199184) * bb + (Expr(76.24499872326851) * rr + Expr(149.68500316143036) * gg);
        Expr m = cast<double>(cast<float>(grey));
        DefineCentroid(variance, total, moments, centroid, r, x, y, m, average);
    }
    void schedule() { ScheduleCentroid(total, moments, r); }

private:
    // max((v - min) / range, 0) in float64; NaN counts 0.
    static Expr Normalised(const Expr& sample, const Expr& levelMin, const Expr& levelRange) {
        Expr n = (cast<double>(sample) - levelMin) / levelRange;
        return select(n > D(0.0), n, D(0.0));
    }
    Var x{"x"}, y{"y"};
    Func variance{"variance"}, total{"total"}, moments{"moments"};
    RDom r;
};

// ---------------------------------------------------------------------------
// Peak
//
// Seeded by pixel (0, 0) with column and row -1; the rectangle's rows in
// increasing y, each row's columns in increasing x, and only a strictly
// greater pixel becomes the peak. A NaN pixel never does, and a NaN seed
// counts as -infinity. The rectangle is first copied into input_im (rows in
// parallel); the search itself is serial.

class PeakFloat : public Generator<PeakFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> nStartX{"nStartX"}, nEndX{"nEndX"}, nStartY{"nStartY"}, nEndY{"nEndY"};
    Output<Buffer<void, 0>> peak{"peak", {Float(32), Int(32), Int(32)}};

    void generate() {
        input_im(x, y) = input(x, y);
        r = Rectangle(input, nStartX, nEndX, nStartY, nEndY);
        Expr seed = input(0, 0);
        Expr start = select(is_nan(seed), -kInfinity, seed);
        // The running peak value: only a strictly greater pixel (never NaN)
        // replaces it.
        best() = start;
        Expr v = input_im(r.x, r.y);
        best() = select(!is_nan(v) && v > best(), v, best());
        // Its position: the first pixel in row order that holds the final
        // value, when that value beat the seed. (One tuple update of value
        // and position would do, but with strict_float Halide 14 lets the
        // position's test see the value already replaced, and the position
        // stays -1. Tuple updates whose elements read only themselves, as
        // in the sums of the other kernels, are not affected.)
        Expr linear = cast<int64_t>(r.y - r.y.min()) * cast<int64_t>(r.x.extent()) + cast<int64_t>(r.x - r.x.min());
        const Expr none = Expr(std::numeric_limits<int64_t>::max());
        first() = none;
        first() = min(first(), select(!is_nan(v) && v == best(), linear, none));
        Expr found = best() > start && first() != none;
        Expr width = cast<int64_t>(max(r.x.extent(), 1));
        peak() = Tuple(best(), select(found, cast<int32_t>(first() % width) + r.x.min(), -1),
                       select(found, cast<int32_t>(first() / width) + r.y.min(), -1));
    }
    void schedule() {
        best.compute_root();
        first.compute_root();
        input_im.compute_root();
        ScheduleStrips(input_im, x, y, 1, natural_vector_size<float>());
    }

private:
    Var x{"x"}, y{"y"};
    Func input_im{"input_im"}, best{"best"}, first{"first"};
    RDom r;
};

// ---------------------------------------------------------------------------
// Spectrum access: a spectrum is float32 (component, x, y), component 0 the
// real part and 1 the imaginary part.

// output(x, y) = input(component, x, y), rows in parallel, chunks of 32 when
// both are at least 32 wide.
class GetFftComponent : public Generator<GetFftComponent> {
public:
    GeneratorParam<int> component{"component", 0};
    Input<Buffer<float, 3>> input{"input"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() { output(x, y) = input(int(component), x, y); }
    void schedule() {
        Expr wide = input.dim(1).extent() >= kRowChunk && output.width() >= kRowChunk;
        output.specialize(wide).vectorize(x, kRowChunk, TailStrategy::GuardWithIf).parallel(y);
        output.parallel(y);
    }

private:
    Var x{"x"}, y{"y"};
};

// output(0, x, y) = input(x, y) over all rows, then output(1, x, y) = 0 over
// all rows, on the calling thread; other components are not touched.
class PutFftRealFloat : public Generator<PutFftRealFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Output<Buffer<float, 3>> output{"output"};

    void generate() {
        output(c, x, y) = undef<float>();
        r = RDom(output.dim(1).min(), output.dim(1).extent(), output.dim(2).min(), output.dim(2).extent(), "r");
        output(0, r.x, r.y) = input(r.x, r.y);
        output(1, r.x, r.y) = 0.0f;
    }
    void schedule() {
        output.update(0).vectorize(r.x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
        output.update(1).vectorize(r.x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var c{"c"}, x{"x"}, y{"y"};
    RDom r;
};

// output(0, x, y) = input_re(x, y) over all rows, then output(1, x, y) =
// input_im(x, y) over all rows, on the calling thread; other components are
// not touched.
class PutFftFloat : public Generator<PutFftFloat> {
public:
    Input<Buffer<float, 2>> input_re{"input_re"};
    Input<Buffer<float, 2>> input_im{"input_im"};
    Output<Buffer<float, 3>> output{"output"};

    void generate() {
        output(c, x, y) = undef<float>();
        r = RDom(output.dim(1).min(), output.dim(1).extent(), output.dim(2).min(), output.dim(2).extent(), "r");
        output(0, r.x, r.y) = input_re(r.x, r.y);
        output(1, r.x, r.y) = input_im(r.x, r.y);
    }
    void schedule() {
        output.update(0).vectorize(r.x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
        output.update(1).vectorize(r.x, natural_vector_size<float>(), TailStrategy::GuardWithIf);
    }

private:
    Var c{"c"}, x{"x"}, y{"y"};
    RDom r;
};

// The smallest real part over x = 0..W-1 and y = 0..H-1 of the input's own
// extents: per row (in parallel) a running minimum from +infinity that takes
// an element only when it is strictly less (so NaN never enters), then the
// rows in increasing y. Imaginary parts are not read; an empty spectrum gives
// +infinity.
class ReminFloat : public Generator<ReminFloat> {
public:
    Input<Buffer<float, 3>> input{"input"};
    Output<Buffer<float, 0>> output{"output"};

    void generate() {
        RDom rx(0, input.dim(1).extent(), "rx");
        RDom ry(0, input.dim(2).extent(), "ry");
        output_intm(y) = kInfinity;
        Expr v = input(0, rx, y);
        output_intm(y) = select(v < output_intm(y), v, output_intm(y));
        output() = kInfinity;
        Expr row = output_intm(ry);
        output() = select(output() < row, output(), row);
    }
    void schedule() { output_intm.compute_root().update().parallel(y); }

private:
    Var y{"y"};
    Func output_intm{"output_intm"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(NoisecutHotcool, noisecut_3x3_hotcool_float)
HALIDE_REGISTER_GENERATOR(NoisecutWithBrightness, noisecut_with_brightness_float)
HALIDE_REGISTER_GENERATOR(NlMeansPlain, nl_means_denoising_float)
HALIDE_REGISTER_GENERATOR(NlMeansNormalized, nl_means_denoising_with_normalize_float)
HALIDE_REGISTER_GENERATOR(EvaluateFocusFloat, evaluate_focus_float)
HALIDE_REGISTER_GENERATOR(Centroid256Float, centroid256_float)
HALIDE_REGISTER_GENERATOR(CentroidGray256Float, centroid_gray256_float)
HALIDE_REGISTER_GENERATOR(PeakFloat, peak_float)
HALIDE_REGISTER_GENERATOR(GetFftComponent, get_fft_component)
HALIDE_REGISTER_GENERATOR(PutFftRealFloat, put_fft_real_float)
HALIDE_REGISTER_GENERATOR(PutFftFloat, put_fft_float)
HALIDE_REGISTER_GENERATOR(ReminFloat, remin_float)
