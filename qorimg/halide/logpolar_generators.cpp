// Halide generators of qorimg's spectrum kernels that prepare a rotation
// estimate: the logarithmic tone of the real parts (log_tone_float, in
// place) and the log-polar resampling of the real parts
// (to_log_polar_float).
//
// A spectrum is a three-dimensional float32 buffer: component (0 real,
// 1 imaginary; stride 1), column, row.
#include "FilterPieces.h"

#include <limits>

namespace {
using namespace Halide;
using namespace lumivex::halide_pieces;

// ---------------------------------------------------------------------------
// Logarithmic tone, in place: every real part v becomes ln(1 + v) when
// remin > 0 and ln(1 + (v - remin)) otherwise, with Halide's float32
// logarithm; imaginary parts are not touched. The logarithm's range
// reduction works on the bits of a finite positive argument, so NaN and +inf
// are passed through as they are (ln of either is itself).
//
// Schedule: one update over the buffer's columns and rows, one task per
// strip of 16 rows (the last guarded), each row in vectors of 8 real parts
// (strided loads and stores, the last vector guarded); each real part is read
// and written once.

class LogTone : public Generator<LogTone> {
public:
    Input<float> remin{"remin"};
    Output<Buffer<float, 3>> output{"output"};

    void generate() {
        output(c, x, y) = undef<float>();
        r = RDom(output.dim(1).min(), output.dim(1).extent(), output.dim(2).min(), output.dim(2).extent(), "r");
        Expr v = output(0, r.x, r.y);
        Expr a = 1.0f + select(remin > 0.0f, v, v - remin);
        const Expr inf = std::numeric_limits<float>::infinity();
        output(0, r.x, r.y) = select(is_nan(a) || a == inf, a, Internal::halide_log(a));
    }

    void schedule() {
        RVar yo{"yo"}, yi{"yi"}, xo{"xo"}, xi{"xi"};
        output.update()
            .split(r.y, yo, yi, 16, TailStrategy::GuardWithIf)
            .split(r.x, xo, xi, 8, TailStrategy::GuardWithIf)
            .reorder(xi, xo, yi, yo)
            .vectorize(xi)
            .parallel(yo);
    }

private:
    Var c{"c"}, x{"x"}, y{"y"};
    RDom r;
};

// ---------------------------------------------------------------------------
// Log-polar resampling: output column x is the angle
// theta = x fDeltaTheta + fThetaStart, row y the logarithmic radius
// rho = y fDeltaRho + fRhoStart; the real part of the input is sampled
// bilinearly at (r cos theta + width/2, r sin theta + height/2) with
// r = e^rho (Halide's float32 exp), cos and sin the C library's cosf and
// sinf, width and height the input's extents in dimensions 1 and 2 (the
// input addressed from 0). Every other component of the output is 0.
//
// Bilinear sample at (px, py): x0 = trunc(px) and y0 = trunc(py), clamped
// to the plane (in float before the conversion, so no poison index reaches
// a gather), taps clamped into the input buffer; fx = px - x0, fy = py - y0;
// w00 = (1 - fx)(1 - fy), w10 = fx - fx fy, w01 = fy - fx fy, w11 = fx fy.
// An exact column (px = x0) or row leaves the taps beyond it out, so an
// infinite or NaN neighbour does not reach samples that lie on it. Positions
// at or beyond -0.5 and width - 0.5 (rows likewise) give 0.
//
// Schedule: strips of 32 rows, one task each (the last guarded); e^rho once
// per row, the angle's cosine and sine once per column of a strip, the
// sample 8 columns at a time (gathers), then written out interleaved with
// its zero imaginary part.

class ToLogPolar : public Generator<ToLogPolar> {
public:
    Input<Buffer<float, 3>> input{"input"};
    Input<float> fRhoStart{"fRhoStart"};
    Input<float> fDeltaRho{"fDeltaRho"};
    Input<float> fThetaStart{"fThetaStart"};
    Input<float> fDeltaTheta{"fDeltaTheta"};
    Output<Buffer<float, 3>> output{"output"};

    void generate() {
        const Expr width = input.dim(1).extent(), height = input.dim(2).extent();
        const Expr c0 = clamp(0, input.dim(0).min(), input.dim(0).max());

        Expr rho = cast<float>(y) * fDeltaRho + fRhoStart;
        // exp's own range reduction converts rho / ln 2 to an integer: limited
        // first (e^200 is already +inf, e^-200 already 0), NaN kept.
        radius(y) = select(is_nan(rho), rho, Internal::halide_exp(clamp(rho, -200.0f, 200.0f)));
        Expr theta = cast<float>(x) * fDeltaTheta + fThetaStart;
        angle(x) = Tuple(cos(theta), sin(theta));

        Expr r = radius(y);
        Expr px = r * angle(x)[0] + cast<float>(width) * 0.5f;
        Expr py = r * angle(x)[1] + cast<float>(height) * 0.5f;
        auto index = [](const Expr& p, const Expr& n) { return clamp(TruncToInt(NanToZero(p)), 0, max(n - 1, 0)); };
        Expr x0 = index(px, width), y0 = index(py, height);
        auto col = [&](const Expr& i) { return clamp(i, input.dim(1).min(), input.dim(1).max()); };
        auto row = [&](const Expr& i) { return clamp(i, input.dim(2).min(), input.dim(2).max()); };
        Expr s00 = input(c0, col(x0), row(y0)), s10 = input(c0, col(x0 + 1), row(y0));
        Expr s01 = input(c0, col(x0), row(y0 + 1)), s11 = input(c0, col(x0 + 1), row(y0 + 1));
        Expr fx = px - cast<float>(x0), fy = py - cast<float>(y0);
        Expr fxy = fx * fy;
        Expr w00 = (1.0f - fx) * (1.0f - fy), w10 = fx - fxy, w01 = fy - fxy, w11 = fxy;
        Expr exactX = px == cast<float>(x0), exactY = py == cast<float>(y0);
        Expr value = select(exactX && exactY, s00,                                //
                            exactX, s01 * w11 + (s01 * w01 + s00 * (w10 + w00)),  //
                            exactY, (s00 * w00 + s10 * w10) + (s00 * w01 + s10 * w11),
                            (s00 * w00 + s10 * w10) + (s01 * w01 + s11 * w11));
        Expr limX = cast<float>(width) + (-0.5f), limY = cast<float>(height) + (-0.5f);
        // Written without >= and <=, which Halide may turn into negated
        // strict tests (true for NaN): a NaN position gives a NaN sample.
        Expr outside = !is_nan(px) && !is_nan(py) && (!(px < limX) || !(-0.5f < px) || !(-0.5f < py) || !(py < limY));
        sample(x, y) = select(outside, 0.0f, value);
        output(c, x, y) = select(c == 0, sample(x, y), 0.0f);
    }

    void schedule() {
        Var yo{"yo"}, yi{"yi"};
        const int n = natural_vector_size<float>();
        const Expr pairs = output.dim(0).min() == 0 && output.dim(0).extent() == 2;
        output.specialize(pairs)
            .reorder(c, x, y)
            .unroll(c, 2)
            .split(y, yo, yi, 32, TailStrategy::GuardWithIf)
            .parallel(yo);
        output.reorder(c, x, y).split(y, yo, yi, 32, TailStrategy::GuardWithIf).parallel(yo);
        radius.compute_at(output, yi);
        angle.compute_at(output, yo).vectorize(x, n, TailStrategy::GuardWithIf);
        sample.compute_at(output, yi).vectorize(x, n, TailStrategy::GuardWithIf);
    }

private:
    Var c{"c"}, x{"x"}, y{"y"};
    Func radius{"radius"}, angle{"angle"}, sample{"sample"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(LogTone, log_tone_float)
HALIDE_REGISTER_GENERATOR(ToLogPolar, to_log_polar_float)
