// The maximum-entropy deconvolution of one plane: the padding driver, the
// preconditioned Hessian-conjugate gradient solver and the FFT blur operator
// with its cached kernel spectrum.
#include "qorimg/DeconvolutionCore.h"
#include "CoreMemory.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumivex::deconv {
namespace {

// Deconvolves one image plane by maximum entropy. MemDeconvolvePlane centres the plane in a
// power-of-two grid, allocates the buffers and hands them to Solver::Run, which iterates on a
// scaled estimate and reaches the blur and its transpose through MemPsfOperator. The operator
// keeps its kernel spectrum in the first N floats of fftWork and its flags in MemOperatorState, so
// one state must stay with one fftWork and one grid size. The order of calls matters: a
// squared-kernel call in mode 3 comes first, the plain kernel second, and later calls reuse that
// second spectrum.
constexpr int kKernelSide = 63;
constexpr int kKernelCount = kKernelSide * kKernelSide;

float* TakeFloats(std::size_t n) { return CoreTakeFloats(n, false); }

// The loaded string is itself the format, so the text behind id must hold one integer conversion.
// Results longer than 255 characters are cut.
std::string Caption(int id, int label) {
    char buf[256];
    std::snprintf(buf, sizeof buf, lumivex::img::LoadString(id).c_str(), label);
    return buf;
}

std::string Caption(int id, int label, int k) {
    char buf[256];
    std::snprintf(buf, sizeof buf, lumivex::img::LoadString(id).c_str(), label, k);
    return buf;
}

// The operator's forward 2-D transform: separable pass, then the
// combination; false when out of memory.
bool Forward2D(MemOperatorState& s, const float* in, float* out) {
    // The two steps signal success differently: the first returns true, the second returns 0.
    return RealFft2DSeparable(s, in, out, 1) && Fft2DCombine(s, out, 1) == 0;
}

}  // namespace

// The floor of 64 keeps each axis wider than the 63-sample kernel, so its wrapped halves cannot
// overlap. A side of 100 gives 128, and a side of 20 gives 64.
int MemGridSide(int side) noexcept { return std::max(64, int(PowerOfTwo(CeilLog2(side)))); }

// Places the kernel centre at grid[0] and wraps negative offsets to the far end of each axis, so
// that the blur does not shift the image. With nx = 64 and halfWidth = 31, i = -1 lands in column
// 63 and i = -31 in column 33, while column 32 stays zero.
void WrapKernel(const float* kernel, float* grid, int halfWidth, int halfHeight, int nx, int ny) {
    const std::size_t N = std::size_t(nx) * ny;
    std::memset(grid, 0, N * sizeof(float));
    const int kw = 2 * halfWidth + 1;
    for (int j = -halfHeight; j <= halfHeight; ++j)
        for (int i = -halfWidth; i <= halfWidth; ++i) {
            const int col = i < 0 ? nx + i : i, row = j < 0 ? ny + j : j;
            const std::int64_t idx = std::int64_t(row) * nx + col;
            if (idx < 0 || idx >= std::int64_t(N) || col < 0 || row < 0) continue;
            grid[idx] = kernel[std::size_t(halfHeight + j) * kw + (halfWidth + i)];
        }
}

// Convolves in with the cached kernel in modes 1 and 3, correlates with it in mode 2, and merely
// resets the state in mode -1. Returns 0 on success, 1 for a bad mode or grid, 7 when a transform
// fails and 8 on cancel. fftWork needs 2N floats: the spectrum, then the working transform. The
// input is read before out is written, so the two may be the same buffer.
int MemPsfOperator(MemOperatorState& state, float* out, const float* in, const float* kernel, float* fftWork, int nx,
                   int ny, int halfWidth, int halfHeight, int mode, CZylImage* progress, int start, int end) {
    if (mode == -1) {
        state.Reset();
        return 0;
    }
    if (mode <= 0 || mode >= 4) return 1;
    if (!state.gridChecked) {
        // Exact powers of two from the bits; the grid must be one.
        state.log2x = CeilLog2(nx);
        state.log2y = CeilLog2(ny);
        // CeilLog2 rounds up, so comparing the power with the side rejects other sizes: 100 gives
        // 7, and 128 differs from 100. The check passes once per Reset, so the sides must not
        // change in between.
        if (nx < 1 || ny < 1 || int(PowerOfTwo(state.log2x)) != nx || int(PowerOfTwo(state.log2y)) != ny) return 1;
        state.gridChecked = true;
    }
    const std::size_t N = std::size_t(nx) * ny;
    float* spectrum = fftWork;
    float* work = fftWork + N;
    bool make = false;
    // The kernel argument is read just when a spectrum is built: on the first call, and on the
    // second if the first was mode 3. For modes 3, 1, 2 the calls build, rebuild in the same
    // buffer and then reuse. A different kernel needs a Reset first.
    if (!state.firstCallSeen) {
        state.firstCallSeen = true;
        state.firstWasMode3 = mode == 3;
        make = true;
    } else if (state.firstWasMode3 && !state.secondSpectrum) {
        state.secondSpectrum = true;
        make = true;
    }
    if (make) {
        WrapKernel(kernel, spectrum, halfWidth, halfHeight, nx, ny);
        if (!Forward2D(state, spectrum, spectrum)) return 7;
        const float root = float(std::sqrt(double(N)));
        // The transforms are scaled by 1/sqrt(N) in each direction, which would leave a
        // convolution too small by sqrt(N). The spectrum carries the missing factor, 64 for a 64
        // by 64 grid.
        for (std::size_t i = 0; i < N; ++i) spectrum[i] = float(double(spectrum[i]) * root);
        state.firstSpectrum = true;
    }
    // Six reports divide the range, with integer rounding: 15 to 35 gives steps of 3 and ends at
    // 33.
    const int l = (end - start) / 6;
    int stage = 0;
    auto report = [&]() { return !progress || progress->ShowProgress(start + (++stage) * l) != 0; };
    if (!report()) return 8;
    if (!RealFft2DSeparable(state, in, work, 1)) return 7;
    if (!report()) return 8;
    if (Fft2DCombine(state, work, 1) != 0) return 7;
    if (!report()) return 8;
    // Conjugating the spectrum turns the convolution into a correlation, which is the transpose of
    // the blur that the gradient needs.
    SpectrumMultiply(state, work, work, spectrum, mode == 2 ? -1 : 1);
    if (!report()) return 8;
    // The inverse undoes the forward steps in reverse order, first the combined layout and then
    // the separable pass.
    if (Fft2DCombine(state, work, -1) != 0) return 7;
    if (!report()) return 8;
    if (!RealFft2DSeparable(state, work, out, -1)) return 7;
    if (!report()) return 8;
    return 0;
}

namespace {

struct Solver {
    float* f;
    // Holds the data on entry, then the residual, and from the first iteration on the search
    // direction, so the input does not survive a run.
    float* D;
    const float* wt;
    // These must be five consecutive blocks of N floats, because Run clears them with one memset
    // from W0. In the loop W0 is the gradient, W2 the diagonal of the data term's Hessian, W3 the
    // blurred direction and W4 its weighted transpose blur; W1 is reused for several purposes.
    float *W0, *W1, *W2, *W3, *W4;
    const float* psf;
    float* scratch;
    float* fftWork;
    MemControl& control;
    double variance;
    int nx, ny;
    CZylImage* progress;
    int label;
    MemOperatorState& state;
    std::size_t N;

    bool Report(int pct) { return !progress || progress->ShowProgress(pct) != 0; }
    void End() {
        if (progress) progress->ShowProgressEnd();
    }
    int Op(int mode, float* out, const float* in, const float* kernel, CZylImage* target, int start, int end) {
        return MemPsfOperator(state, out, in, kernel, fftWork, nx, ny, 31, 31, mode, target, start, end);
    }

    int Run();
};

// The operator's status as the solver's: 8 stays a cancel, any other
// failure is 3.
int OpFailure(int status) { return status == 8 ? 8 : 3; }

// Returns 0 when finished, 5 when finished but the last iteration had to clip its direction, 1 for
// unusable variance or data, 3 when the operator fails and 8 on cancel. The estimate in f is in
// scaled units until the division by P at the end.
int Solver::Run() {
    const std::string pre = label ? Caption(6163, label) : lumivex::img::LoadString(6162);
    if (progress) progress->ShowProgressInit(pre.c_str());
    // Written as a negation so that a NaN variance is refused as well.
    if (!(variance > 0.0)) {
        End();
        return 1;
    }
    auto cancel = [&]() {
        End();
        return 8;
    };
    std::int64_t zeros = 0;
    for (std::size_t j = 0; j < N; ++j)
        if (wt[j] == 0.0f) ++zeros;
    const double Md = double(std::int64_t(N) - zeros);
    if (!Report(2)) return cancel();
    std::memset(W0, 0, 5 * N * sizeof(float));
    if (!Report(5)) return cancel();
    double sumD = 0.0;
    for (std::size_t j = 0; j < N; ++j)
        if (wt[j] != 0.0f) sumD += D[j];
    if (!(sumD > 0.0) || !(Md > 0.0)) {
        End();
        return 1;
    }
    // Scales the data to a weighted mean of 1, matching the flat starting estimate of 1. A sum of
    // 8192 over 4096 weighted pixels gives P = 0.5.
    const double P = Md / sumD;
    if (!Report(7)) return cancel();
    for (std::size_t j = 0; j < N; ++j) f[j] = 1.0f;
    if (!Report(12)) return cancel();
    // The noise deviation in the scaled units: variance 16 with P = 0.5 gives Q = 2.
    const double Q = std::sqrt(variance) * P;
    // Each diagonal element of the Hessian sums the weights times the squared kernel seen from
    // that pixel. Turning the squared kernel by 180 degrees lets an ordinary convolution with the
    // weights compute it.
    for (int m = 0; m < kKernelCount; ++m) {
        const float v = psf[kKernelCount - 1 - m];
        scratch[m] = v * v;
    }
    if (!Report(15)) return cancel();
    int st = Op(3, W2, wt, scratch, progress, 15, 35);
    if (st) return OpFailure(st) == 8 ? cancel() : 3;
    for (std::size_t j = 0; j < N; ++j) W2[j] = float(W2[j] / Q);
    if (!Report(40)) return cancel();
    for (int m = 0; m < kKernelCount; ++m) scratch[m] = psf[kKernelCount - 1 - m];
    if (!Report(42)) return cancel();
    // This has to be the second operator call, since it replaces the squared kernel's spectrum
    // with that of psf itself.
    st = Op(1, W1, f, psf, progress, 42, 62);
    if (st) return OpFailure(st) == 8 ? cancel() : 3;
    // D becomes the scaled residual, data minus blurred estimate. The next steps turn it into the
    // gradient of chi2 / 2 times Q, the scaling shared by g, h and a.
    for (std::size_t j = 0; j < N; ++j) D[j] = float(P * D[j] - W1[j]);
    if (!Report(65)) return cancel();
    for (std::size_t j = 0; j < N; ++j) W1[j] = float(-double(wt[j] * D[j]) / Q);
    if (!Report(67)) return cancel();
    st = Op(2, W0, W1, scratch, progress, 67, 87);
    if (st) return OpFailure(st) == 8 ? cancel() : 3;
    double Mi = Md;
    if (Md != double(N)) {
        std::int64_t flat = 0;
        for (std::size_t j = 0; j < N; ++j)
            if (W0[j] == 0.0f) ++flat;
        Mi = double(std::int64_t(N) - flat);
    }
    if (!Report(90)) return cancel();
    double chi2 = 0.0;
    for (std::size_t j = 0; j < N; ++j) chi2 += double(wt[j] * D[j] * D[j]);
    chi2 /= Q * Q;
    if (!Report(95)) return cancel();
    // The loop expects the negative logarithm of the estimate in W1 on entry. Later iterations
    // inherit it from the last evaluation in the line search.
    for (std::size_t j = 0; j < N; ++j) W1[j] = -std::log(f[j]);
    if (!Report(100)) return cancel();
    End();

    double lambda = 1e-10, lambdaB = 1e-10, t1 = 0.0, lambdaBal = 0.0;
    double a = 0.0;
    double rmsF = 0.0, maxF = 0.0, rmsD = 0.0;
    bool secondPass = false;
    int k = 0;
    float* g = W0;
    float* h = W2;
    float* d = D;
    for (k = 1;; ++k) {
        if (progress) {
            const std::string cap = label ? Caption(6161, label, k) : Caption(6160, k);
            progress->ShowProgressInit(cap.c_str());
        }
        if (!Report(0)) return cancel();
        // Newton step: the gradient over the Hessian's diagonal.
        for (std::size_t j = 0; j < N; ++j) {
            // f holds its own reciprocal from here until the first pass below inverts it back, so
            // the sums for beta multiply by f where the formula divides by the estimate.
            const float inv = float(1.0 / f[j]);
            f[j] = inv;
            W1[j] = float((double(g[j]) - lambda * W1[j]) / (lambda * inv + h[j]));
        }
        if (!Report(5)) return cancel();
        const float* delta = W1;
        if (k == 1) {
            std::memcpy(d, delta, N * sizeof(float));
        } else {
            double s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (std::size_t j = 0; j < N; ++j) {
                s1 += double(delta[j] * d[j] * f[j]);
                s2 += double(delta[j] * W4[j]);
                s3 += double(d[j] * d[j] * f[j]);
            }
            const double den = lambda * s3 + a;
            // Makes the new direction conjugate to the previous one under the Hessian. W4 and a
            // still belong to the old d here, so they must not be refreshed before this point.
            const double beta = den != 0.0 ? -(lambda * s1 + s2 / Q) / den : 0.0;
            for (std::size_t j = 0; j < N; ++j) d[j] = float(delta[j] + beta * d[j]);
        }
        if (!Report(10)) return cancel();
        double b = 0.0, c1 = 0.0, c2 = 0.0, t0 = 0.0;
        secondPass = false;
        // The first pass blurs d and estimates a step. If that step would take too much from some
        // pixel, d is clipped there and the second pass recomputes W3, a and b for the changed
        // direction.
        for (int pass = 1; pass <= 2; ++pass) {
            st = Op(1, W3, d, psf, nullptr, 0, 0);
            if (st) return OpFailure(st) == 8 ? cancel() : 3;
            double sa = 0.0, sb = 0.0;
            for (std::size_t j = 0; j < N; ++j) {
                sa += double(wt[j] * W3[j] * W3[j]);
                sb += double(g[j] * d[j]);
            }
            a = sa / Q;
            b = sb;
            c1 = 2.0 * b / Q;
            c2 = a / Q;
            if (pass == 2) break;
            double L = 0.0;
            for (std::size_t j = 0; j < N; ++j) {
                f[j] = float(1.0 / f[j]);
                L += double(d[j] * std::log(f[j]));
            }
            // The step that would reach the minimum if the data term supplied all the curvature. d
            // points along the gradient, so a useful step is normally negative.
            t0 = -(lambda * L + b) / a;
            std::memcpy(W1, d, N * sizeof(float));
            const double at = std::fabs(t0);
            bool changed = false;
            if (t0 <= 0.0) {
                for (std::size_t j = 0; j < N; ++j)
                    if (d[j] > 0.9 * f[j] / at) {
                        d[j] = float(0.5 * f[j] / at);
                        changed = true;
                    }
            } else {
                for (std::size_t j = 0; j < N; ++j)
                    if (d[j] < -0.9 * f[j] / at) {
                        d[j] = float(-0.5 * f[j] / at);
                        changed = true;
                    }
            }
            if (!changed) break;
            secondPass = true;
        }
        if (!Report(25)) return cancel();
        for (std::size_t j = 0; j < N; ++j) W1[j] = wt[j] * W3[j];
        st = Op(2, W4, W1, scratch, progress, 25, 45);
        if (st) return OpFailure(st) == 8 ? cancel() : 3;
        float mn = 0.0f, mx = 0.0f;
        for (std::size_t j = 0; j < N; ++j) {
            // The estimate stays positive while t * (-d / f) < 1 for every pixel, so the extremes
            // of this ratio bound the step. With f = 1 and d values of 2 and -1 the ratios are -2
            // and 1, giving lo = -0.5 and hi = 1.
            W1[j] = -d[j] / f[j];
            if (j == 0 || W1[j] < mn) mn = W1[j];
            if (j == 0 || W1[j] > mx) mx = W1[j];
        }
        if (!Report(50)) return cancel();
        const double lo = 1.0 / mn, hi = 1.0 / mx;
        if (!Report(55)) return cancel();
        double t = (lo < t1 && t1 < hi) ? t1 : 0.0;
        const double lambda0 = lambda;
        int mode = 0;
        double chi2p = chi2;
        // Runs at most twice: mode 0 rebalances lambda as it searches, and if its step is
        // rejected, mode 1 restarts from t = 0 with the stored lambdaB and is accepted as it
        // comes.
        for (;;) {
            double phi2 = 1.0;
            int endedAt = 10;
            for (int s = 1; s <= 10; ++s) {
                t1 = t;
                double X = 0.0;
                for (std::size_t j = 0; j < N; ++j) {
                    W1[j] = float(-std::log(std::max(double(f[j]) + t * d[j], 1e-10)));
                    X += double(d[j] * W1[j]);
                }
                // Slope of the objective along d, averaged over Mi. The Newton update divides it
                // by the curvature phi2, which is frozen after the sixth step.
                const double phi1 = (t * a + b - lambda * X) / Mi;
                if (s <= 6) {
                    double sd = 0.0;
                    for (std::size_t j = 0; j < N; ++j) sd += double(d[j]) * d[j] / (double(f[j]) + t * d[j]);
                    phi2 = (lambda * sd + a) / Mi;
                }
                t = t - phi1 / phi2;
                // Pulls a step that leaves the interval back just inside: lo = -0.5 with t1 = 0
                // gives -0.495.
                if (lo >= t) t = 0.99 * lo + 0.01 * t1;
                if (t >= hi) t = 0.99 * hi + 0.01 * t1;
                // chi2 is exactly quadratic in t because the blur is linear, so trial steps need
                // no further operator call.
                chi2p = chi2 + c1 * t + c2 * t * t;
                if (s <= 5) {
                    if (mode == 0) {
                        double A = 0.0, B = 0.0;
                        for (std::size_t j = 0; j < N; ++j) {
                            const double ft = double(f[j]) + t * d[j];
                            const double gt = double(g[j]) + (t / Q) * W4[j];
                            A += ft * gt * gt;
                            B += ft * double(W1[j]) * W1[j];
                        }
                        // B is zero when all logarithms are, as at t = 0 in the first iteration,
                        // where f is 1 throughout. The next search step then sets lambda from a
                        // real ratio.
                        if (B == 0.0) {
                            lambda = 0.0;
                        } else {
                            lambdaBal = std::sqrt(A / B);
                            // Balances the entropy gradient against the data gradient, then lowers
                            // lambda while the misfit is high: chi2p = 4 Md halves it.
                            lambda = lambdaBal / std::sqrt(chi2p / Md);
                        }
                    } else {
                        lambda = lambdaB / std::sqrt(chi2p / Md);
                    }
                }
                if (s == 10) break;
                if (s == 1) continue;
                if (std::fabs(phi1) < 1e-7 || std::fabs((t - t1) / t) < 1e-4) {
                    endedAt = s;
                    break;
                }
            }
            // Mode 0 must converge before the tenth step, with t not positive and within half of
            // t0: for t0 = -1, between -1.5 and -0.5.
            const bool accepted = mode == 1 || (!(t > 0.0) && !(std::fabs((t - t0) / t0) > 0.5) && endedAt < 10);
            if (accepted) break;
            mode = 1;
            t = 0.0;
            lambda = lambda0;
        }
        if (!Report(70)) return cancel();
        if (mode == 0) lambdaB = lambdaBal;
        // The floor matches the one in the search and keeps later logarithms and reciprocals
        // finite.
        for (std::size_t j = 0; j < N; ++j) f[j] = float(std::max(double(f[j]) + t * d[j], 1e-10));
        chi2 = chi2p;
        if (!Report(75)) return cancel();
        // The gradient is linear in the estimate, so W4 updates it without another blur.
        for (std::size_t j = 0; j < N; ++j) g[j] = float(g[j] + (t / Q) * W4[j]);
        if (!Report(95)) return cancel();
        double sdd = 0.0;
        float dmax = 0.0f;
        for (std::size_t j = 0; j < N; ++j) {
            sdd += double(d[j] * d[j]);
            dmax = std::max(dmax, std::fabs(d[j]));
        }
        // Dividing by P reports the changes in the data's own units, while rmsD is the blurred
        // change in noise deviations.
        rmsF = std::sqrt(sdd / Mi) * std::fabs(t) / P;
        maxF = double(dmax) * std::fabs(t) / P;
        rmsD = std::sqrt(Q * a / Md) * std::fabs(t) / Q;
        if (!Report(100)) return cancel();
        // Meeting one limit is enough, and an iteration limit of 0 or below sets no cap. The break
        // skips the End below, so the final one closes this iteration's progress.
        if (rmsF <= control.rmsChangeLimit || maxF <= control.maxChangeLimit || rmsD <= control.dataChangeLimit ||
            (control.iterationLimit > 0 && k >= control.iterationLimit))
            break;
        End();
    }
    // The limits are overwritten with the values reached, so a control object holds results after
    // a completed run.
    control.rmsChangeLimit = rmsF;
    control.maxChangeLimit = maxF;
    control.dataChangeLimit = rmsD;
    control.iterationLimit = k;
    for (std::size_t j = 0; j < N; ++j) f[j] = float(f[j] / P);
    End();
    return secondPass ? 5 : 0;
}

}  // namespace

// Returns 7 for bad arguments or lack of memory, otherwise the status of Solver::Run. When both
// sides already fit the grid, the solver works directly in data and result, and data is
// overwritten; otherwise it works on padded copies.
int MemDeconvolvePlane(float* data, float* result, int width, int height, const float* kernel, double variance,
                       int iterationLimit, CZylImage* progress, int label, MemControl* control) {
    if (!data || !result || !kernel || width <= 0 || height <= 0) return 7;
    if (progress) {
        const std::string cap = label ? Caption(6159, label) : lumivex::img::LoadString(6158);
        progress->ShowProgressInit(cap.c_str());
    }
    MemOperatorState state;
    state.Reset();
    MemControl local;
    local.iterationLimit = iterationLimit;
    MemControl& ctl = control ? *control : local;
    // The caller's limits are replaced by defaults plus iterationLimit, so control serves as
    // output here.
    if (control) *control = local;
    const int nx = MemGridSide(width), ny = MemGridSide(height);
    const std::size_t N = std::size_t(nx) * ny;
    const bool padded = nx != width || ny != height;
    float* grid = data;
    float* out = result;
    // Centres the plane: a width of 100 in a grid of 128 starts at column 14.
    const int ox = (nx - width) / 2, oy = (ny - height) / 2;
    auto end = [&]() {
        if (progress) progress->ShowProgressEnd();
    };
    if (padded) {
        grid = TakeFloats(N);
        out = TakeFloats(N);
        if (!grid || !out) {
            std::free(grid);
            std::free(out);
            end();
            return 7;
        }
        std::memset(grid, 0, N * sizeof(float));
        std::memset(out, 0, N * sizeof(float));
        for (int y = 0; y < height; ++y)
            MoveFloats(data + std::size_t(y) * width, grid + std::size_t(oy + y) * nx + ox, width);
    }
    float* block = TakeFloats(5 * N);
    float* weights = TakeFloats(N);
    float* fftWork = TakeFloats(2 * N);
    float* scratch = TakeFloats(kKernelCount);
    if (weights)
        for (std::size_t j = 0; j < N; ++j) weights[j] = 1.0f;
    if (progress) {
        const std::string cap = label ? Caption(6163, label) : lumivex::img::LoadString(6162);
        progress->ShowProgressInit(cap.c_str());
    }
    int status = 7;
    if (block && weights && fftWork && scratch) {
        Solver s{
            out,     grid, weights,  block, block + N, block + 2 * N, block + 3 * N, block + 4 * N, kernel, scratch,
            fftWork, ctl,  variance, nx,    ny,        progress,      label,         state,         N};
        status = s.Run();
    } else {
        end();
    }
    if (padded) {
        // The copy happens whatever the status, so result is a finished plane just for 0 and 5.
        for (int y = 0; y < height; ++y)
            MoveFloats(out + std::size_t(oy + y) * nx + ox, result + std::size_t(y) * width, width);
        std::free(grid);
        std::free(out);
    }
    std::free(block);
    std::free(weights);
    std::free(fftWork);
    std::free(scratch);
    return status;
}

}  // namespace lumivex::deconv
