// CFftd's phase-only correlation, its sub-pixel peak and the log-polar
// resampling.
//
// The correlation spectrum is the normalised cross-power product without a
// radial weight: a raised cosine centred on the middle of these unswapped
// spectra would keep the Nyquist corner and remove frequency 0, a high-pass
// that flattens the very peak the callers look for.
#include "qorimg/Fftd.h"

#include "FourierMemory.h"
#include "qorimg/FilterKernels.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/MeasureKernels.h"
#include "qorimg/ZylImage.h"

#include <HalideRuntime.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace fm = lumivex::img::fourier;

namespace {

inline dcomplex NormalisedCrossPower(const dcomplex& a, const dcomplex& b) {
    const float re = a.re * b.re + a.im * b.im;
    const float im = a.re * b.im - a.im * b.re;
    const float mag = std::sqrt(re * re + im * im);
    if (mag > 0.0f) return dcomplex{re / mag, im / mag};
    return dcomplex{re, im};
}

// out[i] = NormalisedCrossPower(a[i], b[i]) over n elements (out may be a),
// four at a time: the same products, sums, square roots and quotients,
// each rounded once as the scalar form rounds them, so every bit agrees.
void NormalisedCrossPowerRow(const dcomplex* a, const dcomplex* b, dcomplex* out, std::size_t n) {
    std::size_t i = 0;
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        const float* pa = reinterpret_cast<const float*>(a + i);
        const float* pb = reinterpret_cast<const float*>(b + i);
        const __m128 a0 = _mm_loadu_ps(pa), a1 = _mm_loadu_ps(pa + 4);
        const __m128 b0 = _mm_loadu_ps(pb), b1 = _mm_loadu_ps(pb + 4);
        const __m128 ar = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ai = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 br = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 bi = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 re = _mm_add_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
        const __m128 im = _mm_sub_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
        const __m128 mag = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
        const __m128 keep = _mm_cmpgt_ps(mag, zero);
        const __m128 qr = _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(re, mag)), _mm_andnot_ps(keep, re));
        const __m128 qi = _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(im, mag)), _mm_andnot_ps(keep, im));
        float* po = reinterpret_cast<float*>(out + i);
        _mm_storeu_ps(po, _mm_unpacklo_ps(qr, qi));
        _mm_storeu_ps(po + 4, _mm_unpackhi_ps(qr, qi));
    }
    for (; i < n; ++i) out[i] = NormalisedCrossPower(a[i], b[i]);
}

// A spectrum plane as the kernels see it: (component, column, row).
struct SpectrumBuffer {
    halide_dimension_t dim[3];
    halide_buffer_t buf{};
    SpectrumBuffer(dcomplex* plane, int W, int H) {
        dim[0] = halide_dimension_t(0, 2, 1);
        dim[1] = halide_dimension_t(0, W, 2);
        dim[2] = halide_dimension_t(0, H, 2 * W);
        buf.host = reinterpret_cast<std::uint8_t*>(plane);
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 3;
        buf.dim = dim;
    }
};

}  // namespace

void CFftd::CalcPOC() { CalcPOC(pB); }

void CFftd::CalcPOC(const dcomplex* reference) {
    if (!pA || !reference) return;
    const std::size_t W = std::size_t(nWidth);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) {
        dcomplex* a = pA + std::size_t(y) * W;
        NormalisedCrossPowerRow(a, reference + std::size_t(y) * W, a, W);
        ShowProgress();
    }
}

void CFftd::CalcPOCFrom(const dcomplex* first) {
    if (!pA || !pB || !first) return;
    const std::size_t W = std::size_t(nWidth);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) {
        NormalisedCrossPowerRow(first + std::size_t(y) * W, pB + std::size_t(y) * W, pA + std::size_t(y) * W, W);
        ShowProgress();
    }
}

void CFftd::CalcPOC1D() {
    if (!pA || !pB) return;
    const int W = nWidth;
    const int q = int(0.25 * W);
    const int p = int(0.75 * W);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) {
        dcomplex* a = pA + std::size_t(y) * std::size_t(W);
        const dcomplex* b = pB + std::size_t(y) * std::size_t(W);
        for (int x = 0; x < W; ++x) a[x] = (x < q || x >= p) ? NormalisedCrossPower(a[x], b[x]) : dcomplex{0.0f, 0.0f};
        ShowProgress();
    }
}

double CFftd::SurfaceAt(int n, int line, int bHorizontal) const {
    if (bHorizontal) return pA[std::size_t(line) * std::size_t(nWidth) + std::size_t(n)].re;
    return pA[std::size_t(n) * std::size_t(nWidth) + std::size_t(line)].re;
}

double CFftd::u(double band, int n, int line, int a, int bHorizontal) const {
    const int N = bHorizontal ? nWidth : nHeight;
    const int n0 = std::clamp(n, 0, N - 1);
    const int nm = std::clamp(n - a, 0, N - 1);
    const int np = std::clamp(n + a, 0, N - 1);
    return SurfaceAt(nm, line, bHorizontal) + SurfaceAt(np, line, bHorizontal) -
           2.0 * std::cos(band * M_PI * a) * SurfaceAt(n0, line, bHorizontal);
}

double CFftd::v(double band, int n, int line, int a, int bHorizontal) const {
    const int N = bHorizontal ? nWidth : nHeight;
    const double c = double(N / 2);
    const int n0 = std::clamp(n, 0, N - 1);
    const int nm = std::clamp(n - a, 0, N - 1);
    const int np = std::clamp(n + a, 0, N - 1);
    return 2.0 * std::cos(band * M_PI * a) * (n0 - c) * SurfaceAt(n0, line, bHorizontal) -
           (nm - c) * SurfaceAt(nm, line, bHorizontal) - (np - c) * SurfaceAt(np, line, bHorizontal);
}

namespace {

// The neighbour of a line's peak on the side of the larger value; beyond an
// edge the candidate folds back into the line.
template <class Read>
int LargerNeighbour(const Read& r, int peak, int N) {
    auto fold = [&](int i) {
        if (i < 0) return 1 - peak;
        if (i >= N) return N - (i % N) - 1;
        return i;
    };
    const int lo = std::clamp(fold(peak - 1), 0, N - 1);
    const int hi = std::clamp(fold(peak + 1), 0, N - 1);
    return r(lo) > r(hi) ? lo : hi;
}

}  // namespace

// The evaluation is exact for a surface limited to half the band.
void CFftd::SubPixPeakPEF(int col, int row, int bBoth, double& x, double& y) {
    const double band = 0.5;
    auto refine = [&](int peak, int line, int N, int bHorizontal) {
        const int g = LargerNeighbour([&](int n) { return SurfaceAt(n, line, bHorizontal); }, peak, N);
        double num = 0.0, den = 0.0;
        for (const int n : {peak, g}) {
            for (int a = 1; a <= 3; ++a) {
                const double uu = u(band, n, line, a, bHorizontal);
                num += uu * v(band, n, line, a, bHorizontal);
                den += uu * uu;
            }
        }
        const double delta = den != 0.0 ? num / den : 0.0;
        return double(N / 2) - delta;
    };
    x = refine(col, row, nWidth, 1);
    if (bBoth) y = refine(row, col, nHeight, 0);
}

namespace {

// The correlation surface of two spectra whose phases differ by a linear
// ramp is, along a line of N samples, the real part of the inverse of a
// unit spectrum: the periodic sinc sin(pi t) / (N tan(pi t / N)), which
// takes the whole band. The estimates blur it with a Gaussian before the
// peak is read, so the peak they see is that sinc under the blur's taps;
// the half-band evaluation reads it as a narrower peak and draws it
// towards the middle between two samples (0.128 px at a whole shift, 0.063
// at a quarter, none at a half).
class BlurredPeak {
public:
    BlurredPeak(double blur, int N) : kernel_(MakeGaussianKernel1D(float(blur))), n_(N) {}

    // The peak's value t samples from its top.
    double operator()(double t) const {
        double sum = 0.0;
        for (int m = -kernel_.radius; m <= kernel_.radius; ++m)
            sum += double(kernel_.weights[std::size_t(m + kernel_.radius)]) * Sinc(t - m);
        return sum;
    }

    [[nodiscard]] int Radius() const noexcept { return kernel_.radius; }

private:
    double Sinc(double t) const {
        const double d = double(n_) * std::tan(M_PI * t / n_);
        // At a whole period the quotient is 1 (the line length is even).
        if (std::fabs(d) < 1e-9) return 1.0;
        return std::sin(M_PI * t) / d;
    }

    GaussianKernel1D kernel_;
    int n_;
};

// The offset s from the line's middle c = N / 2 of the peak a r(n) ~ h(n -
// c - s) fitted by least squares to the samples the half-band evaluation
// reads: three either side of the peak and of its larger neighbour. The
// amplitude a is solved for each s, which leaves a single unknown: the
// offset is searched within a sample either side of the integer peak, on a
// grid of tenths and then by golden sections.
template <class Read>
double FitBlurredPeak(const Read& r, int peak, int N, const BlurredPeak& h) {
    const int g = LargerNeighbour(r, peak, N);
    const int first = std::max(std::min(peak, g) - 3, 0), last = std::min(std::max(peak, g) + 3, N - 1);
    std::array<double, 16> t{}, value{};
    int count = 0;
    double energy = 0.0;
    for (int n = first; n <= last && count < int(t.size()); ++n, ++count) {
        t[std::size_t(count)] = double(n - N / 2);
        value[std::size_t(count)] = r(n);
        energy += value[std::size_t(count)] * value[std::size_t(count)];
    }
    const double p = double(peak - N / 2);
    if (energy == 0.0) return p;
    // The part of the samples the peak at s leaves unexplained, less their
    // energy: smaller is better.
    auto misfit = [&](double s) {
        double rh = 0.0, hh = 0.0;
        for (int i = 0; i < count; ++i) {
            const double m = h(t[std::size_t(i)] - s);
            rh += value[std::size_t(i)] * m;
            hh += m * m;
        }
        return hh > 0.0 ? -(rh * rh) / hh : 0.0;
    };
    double best = p, bestMisfit = misfit(p);
    for (int k = -10; k <= 10; ++k) {
        const double s = p + 0.1 * k;
        const double e = misfit(s);
        if (e < bestMisfit) best = s, bestMisfit = e;
    }
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = best - 0.1, b = best + 0.1;
    double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    double f1 = misfit(x1), f2 = misfit(x2);
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            b = x2, x2 = x1, f2 = f1;
            x1 = b - ratio * (b - a);
            f1 = misfit(x1);
        } else {
            a = x1, x1 = x2, f1 = f2;
            x2 = a + ratio * (b - a);
            f2 = misfit(x2);
        }
    }
    return 0.5 * (a + b);
}

}  // namespace

void CFftd::SubPixPeakBlurred(int col, int row, double blur, bool centreRemoved, double& x, double& y) {
    const int W = nWidth, H = nHeight;
    const BlurredPeak across(blur, W), down(blur, H);
    x = double(W / 2) + FitBlurredPeak([&](int n) { return SurfaceAt(n, row, 1); }, col, W, across);
    y = double(H / 2) + FitBlurredPeak([&](int n) { return SurfaceAt(n, col, 0); }, row, H, down);
    if (!centreRemoved) return;
    // A sample taken out at the middle before the blur leaves a hole of the
    // blur's reach there; a line whose samples (four either side of the
    // peak) meet it no longer shows the blurred peak's shape, and near zero
    // displacement the hole and the peak cannot be told apart. Such a line
    // keeps the half-band evaluation.
    const int reach = across.Radius(), span = reach + 4;
    const bool xMeets = std::abs(row - H / 2) <= reach && std::abs(col - W / 2) <= span;
    const bool yMeets = std::abs(col - W / 2) <= reach && std::abs(row - H / 2) <= span;
    if (!xMeets && !yMeets) return;
    double px = 0.0, py = 0.0;
    SubPixPeakPEF(col, row, 1, px, py);
    if (xMeets) x = px;
    if (yMeets) y = py;
}

void CFftd::PeakOfPOC(const int* col, const int* row, double& x, double& y, double& peak) {
    PeakOfPOC(col, row, x, y, peak, 0.0);
}

void CFftd::PeakOfPOC(const int* col, const int* row, double& x, double& y, double& peak, double blur,
                      bool centreRemoved) {
    if (!pA) return;
    const int W = nWidth;
    const int H = nHeight;
    int px = -1, py = -1;
    if (col && row) {
        px = std::clamp(*col, 0, W - 1);
        py = std::clamp(*row, 0, H - 1);
        peak = pA[std::size_t(py) * std::size_t(W) + std::size_t(px)].re;
    } else {
        float best = 0.0f;
        for (int yy = 0; yy < H; ++yy) {
            const dcomplex* r = pA + std::size_t(yy) * std::size_t(W);
            for (int xx = 0; xx < W; ++xx) {
                if (r[xx].re > best) {
                    best = r[xx].re;
                    px = xx;
                    py = yy;
                }
            }
            ShowProgress();
        }
        if (px < 0) {
            x = y = 0.0;
            peak = 0.0;
            return;
        }
        peak = best;
    }
    if (blur > 0.0)
        SubPixPeakBlurred(px, py, blur, centreRemoved, x, y);
    else
        SubPixPeakPEF(px, py, 1, x, y);
    x -= double(W / 2);
    y -= double(H / 2);
}

void CFftd::PeakOfPOC1D(int row, double& x) {
    if (!pA || row < 0 || row >= nHeight) return;
    const int W = nWidth;
    const dcomplex* r = pA + std::size_t(row) * std::size_t(W);
    float best = 0.0f;
    int px = -1;
    for (int xx = 0; xx < W; ++xx) {
        if (r[xx].re > best) {
            best = r[xx].re;
            px = xx;
        }
    }
    if (px < 0) {
        x = 0.0;
        return;
    }
    double yy = 0.0;
    SubPixPeakPEF(px, row, 0, x, yy);
    x -= double(W / 2);
}

void CFftd::PeakOfPOC1D(double& x) {
    if (!pA || nHeight <= 40) return;
    const int W = nWidth;
    const int H = nHeight;
    for (int xx = 0; xx < W; ++xx) {
        double sum = 0.0;
        for (int yy = 20; yy <= H - 21; ++yy) sum += pA[std::size_t(yy) * std::size_t(W) + std::size_t(xx)].re;
        pA[xx].re = float(sum / double(H - 40));
    }
    PeakOfPOC1D(0, x);
}

int CFftd::ToLogPolar(int nRMin, int bInscribed, int nAngleStart, int nAngleEnd, int bLogTone, int nArray) {
    return ToLogPolar(nRMin, bInscribed, nAngleStart, nAngleEnd, bLogTone, nArray, nullptr);
}

int CFftd::ToLogPolar(int nRMin, int bInscribed, int nAngleStart, int nAngleEnd, int bLogTone, int nArray,
                      dcomplex* scratch) {
    dcomplex* a = Array(nArray);
    if (!a || scratch == a) return 0;
    const int W = nWidth;
    const int H = nHeight;
    const double rho0 = std::log(double(nRMin) + 1.0);
    const double g = bInscribed ? double(std::min(W, H)) : std::sqrt(double(W) * W + double(H) * H);
    const double rho1 = std::log(std::floor(g * 0.5) - 0.5);
    const float fRhoStart = float(rho0);
    const float fDeltaRho = float((rho1 - rho0) / H);
    const float fThetaStart = float(nAngleStart * M_PI / 180.0);
    const float fDeltaTheta = float((nAngleEnd - nAngleStart) * M_PI / 180.0 / W);

    const std::size_t count = std::size_t(W) * std::size_t(H);
    dcomplex* owned = scratch ? nullptr : static_cast<dcomplex*>(fm::AllocAligned(count * sizeof(dcomplex)));
    dcomplex* copy = scratch ? scratch : owned;
    if (!copy) return 0;
    std::memcpy(copy, a, count * sizeof(dcomplex));
    SpectrumBuffer in(copy, W, H);
    if (bLogTone) {
        // The tone works on the copy, so a failing pipeline leaves the array
        // as it was.
        float floorValue = 0.0f;
        halide_buffer_t scalar{};
        scalar.host = reinterpret_cast<std::uint8_t*>(&floorValue);
        scalar.type = halide_type_t(halide_type_float, 32);
        scalar.dimensions = 0;
        if (lumivex::kernels::remin_float(&in.buf, &scalar) != 0 ||
            lumivex::kernels::log_tone_float(floorValue, &in.buf) != 0) {
            fm::FreeAligned(owned);
            return 0;
        }
    }
    SpectrumBuffer out(a, W, H);
    const int rc =
        lumivex::kernels::to_log_polar_float(&in.buf, fRhoStart, fDeltaRho, fThetaStart, fDeltaTheta, &out.buf);
    fm::FreeAligned(owned);
    return rc == 0 ? 1 : 0;
}
