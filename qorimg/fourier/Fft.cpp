// CFft: the serial planes, their radix-2 transform scaled by 1 / sqrt(N),
// and the helpers of the Wiener deconvolution.
#include "qorimg/Fft.h"

#include "FourierMemory.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImageMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace fm = lumivex::img::fourier;

CFft::CFft() = default;

CFft::~CFft() { Release(); }

// Frees the planes and the work lines and nulls the pointers, so a repeated call does not free
// them twice. The size fields keep their values; Create and the move assignment reset them.
void CFft::Release() noexcept {
    fm::FreeAligned(pA);
    fm::FreeAligned(pB);
    pA = pB = nullptr;
    DeleteWorkArea();
}

CFft::CFft(CFft&& other) noexcept { *this = std::move(other); }

// Frees what this object owns before taking over the other's buffers. The source is left with null
// pointers and size 0, so its destructor does not free the planes a second time.
CFft& CFft::operator=(CFft&& other) noexcept {
    if (this == &other) return *this;
    Release();
    nWidth = std::exchange(other.nWidth, 0);
    nWidthBits = std::exchange(other.nWidthBits, 0);
    nHeight = std::exchange(other.nHeight, 0);
    nHeightBits = std::exchange(other.nHeightBits, 0);
    pA = std::exchange(other.pA, nullptr);
    pB = std::exchange(other.pB, nullptr);
    pWork1 = std::exchange(other.pWork1, nullptr);
    pWork2 = std::exchange(other.pWork2, nullptr);
    pWork3 = std::exchange(other.pWork3, nullptr);
    bAmpPhaseA = std::exchange(other.bAmpPhaseA, 0);
    bAmpPhaseB = std::exchange(other.bAmpPhaseB, 0);
    nWorkLen = std::exchange(other.nWorkLen, 0);
    return *this;
}

// Rounds both sides up to powers of two, which the halving passes of LineFFT depend on: 300 x 200
// becomes 512 x 256, with 9 and 8 bits. Returns 1 on success and 0 on failure. The old planes are
// gone in either case, and the sizes stay 0 until both allocations have succeeded.
int CFft::Create(int w, int h) {
    Release();
    nWidth = nHeight = nWidthBits = nHeightBits = 0;
    bAmpPhaseA = bAmpPhaseB = 0;
    if (w < 1 || h < 1) return 0;
    const int W = CFftd::GetCeilPowerOf2(w);
    const int H = CFftd::GetCeilPowerOf2(h);
    if (W == 0 || H == 0) return 0;
    const std::size_t count = std::size_t(W) * std::size_t(H);
    if (count > fm::kMaxElements) return 0;
    pA = static_cast<complex*>(fm::AllocAligned(count * sizeof(complex)));
    pB = static_cast<complex*>(fm::AllocAligned(count * sizeof(complex)));
    if (!pA || !pB) {
        Release();
        return 0;
    }
    nWidth = W;
    nHeight = H;
    nWidthBits = fm::Log2(W);
    nHeightBits = fm::Log2(H);
    Init();
    return 1;
}

void CFft::Init() {
    if (!pA || !pB) return;
    const std::size_t count = std::size_t(nWidth) * std::size_t(nHeight);
    std::memset(pA, 0, count * sizeof(complex));
    std::memset(pB, 0, count * sizeof(complex));
}

// Allocates three lines as long as the longer side, so that the row pass and the column pass of Do
// can share them. Either all three exist afterwards or none does.
int CFft::NewWorkArea() {
    DeleteWorkArea();
    const int len = std::max(nWidth, nHeight);
    const std::size_t bytes = std::size_t(len) * sizeof(complex);
    pWork1 = static_cast<complex*>(fm::AllocAligned(bytes));
    pWork2 = static_cast<complex*>(fm::AllocAligned(bytes));
    pWork3 = static_cast<complex*>(fm::AllocAligned(bytes));
    if (!pWork1 || !pWork2 || !pWork3) {
        DeleteWorkArea();
        return 0;
    }
    nWorkLen = len;
    return 1;
}

void CFft::DeleteWorkArea() {
    fm::FreeAligned(pWork1);
    fm::FreeAligned(pWork2);
    fm::FreeAligned(pWork3);
    pWork1 = pWork2 = pWork3 = nullptr;
    nWorkLen = 0;
}

// Fills pWork3 with the N factors exp(-2 pi i k / N), cosine in re and minus sine in im. The table
// serves one length at a time, so it must be rebuilt before LineFFT runs with another N.
int CFft::CalcW(int N) {
    if (N < 1) return 0;
    if (!pWork3 || nWorkLen < N) {
        fm::FreeAligned(pWork3);
        pWork3 = static_cast<complex*>(fm::AllocAligned(std::size_t(N) * sizeof(complex)));
        if (!pWork3) return 0;
        nWorkLen = std::max(nWorkLen, N);
    }
    complex* w = pWork3;
    if (N == 1) {
        w[0] = complex{1.0f, 0.0f};
        return 1;
    }
    // N / 4 is 0 here, so the quarter-wave symmetry below cannot be used.
    if (N == 2) {
        w[0] = complex{1.0f, 0.0f};
        w[1] = complex{-1.0f, 0.0f};
        return 1;
    }
    // cos(j step) for j <= N / 4, with the step and the angle in single
    // precision, placed by symmetry.
    const float step = float(2.0 * M_PI / double(N));
    const int q = N / 4;
    // Each cosine serves up to eight places. For N = 8 and j = 1, c = 0.7071 gives the real and
    // imaginary parts of entries 1, 3, 5 and 7. The end j = q belongs to the loop because it alone
    // sets w[0].im and w[q].re.
    for (int j = 0; j <= q; ++j) {
        const float c = std::cos(float(j) * step);
        w[j].re = c;
        w[q - j].im = -c;
        w[N / 2 - j].re = -c;
        w[q + j].im = -c;
        w[N / 2 + j].re = -c;
        w[3 * q - j].im = c;
        // For j = 0 this would write w[N], one past the table; the next line would do the same for
        // j = q.
        if (j > 0) w[N - j].re = c;
        if (j < q) w[3 * q + j].im = c;
    }
    return 1;
}

// Finds the factor of a shorter transform in the table for N by striding through it. With N = 8,
// span 4 and j = 1 the index is 2, which holds -i. The product is formed in 64 bits so that it
// cannot overflow.
complex CFft::GetW(int span, int j, int N) const {
    if (!pWork3 || span <= 0 || N <= 0) return complex{1.0f, 0.0f};
    const long long idx = (static_cast<long long>(j) * (N / span)) % N;
    return pWork3[idx < 0 ? idx + N : idx];
}

// Transforms the line in pWork1, using pWork2 as the other buffer. CalcW must have been run for
// this N, and nBits must be log2 N. Callers should read the result through the returned pointer,
// as the two buffers change roles after each pass.
complex* CFft::LineFFT(int N, int nBits, int nDirection) {
    complex* src = pWork1;
    complex* dst = pWork2;
    // Reordering: each pass splits every group into its even and its odd
    // samples, which ends in bit-reversed order.
    int groups = 1;
    // For N = 8 the order goes from 0 1 2 3 4 5 6 7 to 0 2 4 6 1 3 5 7 and then to 0 4 2 6 1 5 3
    // 7.
    for (int pass = 0; pass < nBits; ++pass) {
        const int len = N / groups;
        const int half = len / 2;
        for (int g = 0; g < groups; ++g) {
            const complex* in = src + std::size_t(g) * std::size_t(len);
            complex* out = dst + std::size_t(g) * std::size_t(len);
            for (int i = 0; i < half; ++i) {
                out[i] = in[2 * i];
                out[half + i] = in[2 * i + 1];
            }
        }
        std::swap(src, dst);
        groups *= 2;
    }
    // Joins pairs of h-point transforms into 2h-point ones, with h = 1, 2, 4 and so on up to N /
    // 2.
    for (int h = 1; h < N; h <<= 1) {
        for (int g = 0; g < N; g += 2 * h) {
            for (int j = 0; j < h; ++j) {
                complex w = GetW(2 * h, j, N);
                // A non-zero direction uses the conjugate factors, which gives the inverse
                // transform.
                if (nDirection != 0) w.im = -w.im;
                const complex x = src[g + j + h];
                const complex t{x.re * w.re - x.im * w.im, x.re * w.im + x.im * w.re};
                dst[g + j] = complex{src[g + j].re + t.re, src[g + j].im + t.im};
                dst[g + j + h] = complex{src[g + j].re - t.re, src[g + j].im - t.im};
            }
        }
        std::swap(src, dst);
    }
    // Both directions divide by sqrt(N), so a forward and an inverse run together restore the
    // input without further scaling.
    const float scale = std::sqrt(float(N));
    for (int i = 0; i < N; ++i) {
        src[i].re /= scale;
        src[i].im /= scale;
    }
    return src;
}

// Transforms the rows and then the columns in place. Returns 0 on success and also when the array
// is absent, and -1 when memory runs out. The data must be real and imaginary parts; the amplitude
// flags are not consulted.
int CFft::Do(int nDirection, int nArray) {
    complex* a = Array(nArray);
    if (!a) return 0;
    if (!NewWorkArea()) return -1;
    const std::size_t W = std::size_t(nWidth);
    if (!CalcW(nWidth)) {
        DeleteWorkArea();
        return -1;
    }
    for (int y = 0; y < nHeight; ++y) {
        complex* row = a + std::size_t(y) * W;
        std::memcpy(pWork1, row, W * sizeof(complex));
        const complex* r = LineFFT(nWidth, nWidthBits, nDirection);
        std::memcpy(row, r, W * sizeof(complex));
    }
    if (nHeight != nWidth) (void)CalcW(nHeight);  // the line holds max(W, H): cannot fail
    for (std::size_t x = 0; x < W; ++x) {
        // A column is gathered into the contiguous work line because LineFFT cannot step through
        // memory by W.
        for (int y = 0; y < nHeight; ++y) pWork1[y] = a[std::size_t(y) * W + x];
        const complex* r = LineFFT(nHeight, nHeightBits, nDirection);
        for (int y = 0; y < nHeight; ++y) a[std::size_t(y) * W + x] = r[y];
    }
    DeleteWorkArea();
    return 0;
}

// Exchanges diagonal quadrants, which moves the zero frequency from (0, 0) to (W / 2, H / 2). As
// the sides are powers of two, a second call undoes the first.
void CFft::Swap(int nArray) {
    complex* a = Array(nArray);
    if (!a) return;
    const std::size_t W = std::size_t(nWidth);
    const int half = nWidth / 2;
    for (int y = 0; y < nHeight; ++y) {
        complex* row = a + std::size_t(y) * W;
        for (int x = 0; x < half; ++x) std::swap(row[x], row[x + half]);
    }
    const int halfH = nHeight / 2;
    for (int y = 0; y < halfH; ++y)
        std::swap_ranges(a + std::size_t(y) * W, a + std::size_t(y + 1) * W, a + std::size_t(y + halfH) * W);
}

// Puts the amplitude in re and the phase in im, then centres the zero frequency. Expects real and
// imaginary parts in transform order; ToReIm reverses both steps and clears the flag.
void CFft::ToAmpPhase(int nArray) {
    complex* a = Array(nArray);
    if (!a) return;
    const std::size_t count = std::size_t(nWidth) * std::size_t(nHeight);
    for (std::size_t i = 0; i < count; ++i) {
        const float re = a[i].re, im = a[i].im;
        a[i] = complex{std::sqrt(re * re + im * im), std::atan2(im, re)};
    }
    Swap(nArray);
    (nArray == 0 ? bAmpPhaseA : bAmpPhaseB) = 1;
}

void CFft::ToReIm(int nArray) {
    complex* a = Array(nArray);
    if (!a) return;
    Swap(nArray);
    const std::size_t count = std::size_t(nWidth) * std::size_t(nHeight);
    for (std::size_t i = 0; i < count; ++i) {
        const float amp = a[i].re, phi = a[i].im;
        a[i] = complex{amp * std::cos(phi), amp * std::sin(phi)};
    }
    (nArray == 0 ? bAmpPhaseA : bAmpPhaseB) = 0;
}

// Applies a radial cosine window around (W / 2, H / 2) whose radius comes from the width alone.
// With W = 8 the radius is 4: the weight is 1 at the centre, 0.5 at distance 2 and 0 from distance
// 4 on.
void CFft::Windowing(int nArray) {
    complex* a = Array(nArray);
    if (!a) return;
    const double R = double(nWidth / 2);
    const int cx = nWidth / 2, cy = nHeight / 2;
    for (int y = 0; y < nHeight; ++y) {
        complex* row = a + std::size_t(y) * std::size_t(nWidth);
        for (int x = 0; x < nWidth; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double w = d < R ? 0.5 + 0.5 * std::cos(M_PI * d / R) : 0.0;
            row[x].re = float(row[x].re * w);
            row[x].im = float(row[x].im * w);
        }
    }
}

// Replaces A by conj(A) B divided by its magnitude, leaving phase differences. After an inverse Do
// on A, the peak lies at the displacement of B relative to A. Both arrays must be in the same
// form: two amplitude arrays are converted back first, and a mixed pair is reported and left
// unchanged.
void CFft::CalcPOC() {
    if (!pA || !pB) return;
    if (bAmpPhaseA && !bAmpPhaseB) {
        lumivex::UiNotifier::Message("CFft::CalcPOC(): FFT array A is amplitude.", 0);
        return;
    }
    if (bAmpPhaseB && !bAmpPhaseA) {
        lumivex::UiNotifier::Message("CFft::CalcPOC(): FFT array B is amplitude.", 0);
        return;
    }
    if (bAmpPhaseA && bAmpPhaseB) {
        ToReIm(0);
        ToReIm(1);
    }
    const std::size_t count = std::size_t(nWidth) * std::size_t(nHeight);
    for (std::size_t i = 0; i < count; ++i) {
        const complex a = pA[i], b = pB[i];
        const float re = a.re * b.re + a.im * b.im;
        const float im = a.re * b.im - a.im * b.re;
        // Squared in double, since the square of a large product could overflow a float.
        const float mag = float(std::sqrt(double(re) * re + double(im) * im));
        if (mag != 0.0f) pA[i] = complex{re / mag, im / mag};
    }
}

// Finds the correlation peak as an offset from zero shift, refined below one pixel by a centroid.
// It leaves array A with its quadrants swapped.
void CFft::PeakOfPOC(double& x, double& y) {
    if (!pA) return;
    Swap(0);
    const int W = nWidth, H = nHeight;
    // Starting from 0 means that a plane without a positive value yields no peak and the offset
    // (0, 0).
    float best = 0.0f;
    int px = -1, py = -1;
    for (int yy = 0; yy < H; ++yy)
        for (int xx = 0; xx < W; ++xx) {
            const float v = pA[std::size_t(yy) * std::size_t(W) + std::size_t(xx)].re;
            if (v > best) {
                best = v;
                px = xx;
                py = yy;
            }
        }
    if (px < 0) {
        x = y = 0.0;
        return;
    }
    // The upper ends are exclusive, so the window runs from 11 before the peak to 10 after it, cut
    // at the borders.
    const int y0 = std::max(py - 11, 0), y1 = std::min(py + 11, H);
    const int x0 = std::max(px - 11, 0), x1 = std::min(px + 11, W);
    // Subtracting the lowest value keeps the centroid weights from going negative.
    float floorValue = pA[0].re;
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
            floorValue = std::min(floorValue, pA[std::size_t(yy) * std::size_t(W) + std::size_t(xx)].re);
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            const double wgt = double(pA[std::size_t(yy) * std::size_t(W) + std::size_t(xx)].re) - floorValue;
            sx += xx * wgt;
            sy += yy * wgt;
            sw += wgt;
        }
    // A flat window has no centroid, so the whole-pixel peak is used: column 35 of 64 gives x = 3.
    if (sw == 0.0) {
        x = double(px - W / 2);
        y = double(py - H / 2);
        return;
    }
    x = sx / sw - double(W / 2);
    y = sy / sw - double(H / 2);
}

// Writes a Gaussian centred on (0, 0) that wraps around the borders, which keeps a convolution
// with it from shifting the image. With W = 8, column 7 counts as -1. The height at the centre
// does not depend on sigma, and sigma must not be 0, as the centre would be 0 / 0.
void CFft::SetGauss(double sigma) {
    if (!pA) return;
    const int W = nWidth, H = nHeight;
    for (int y = 0; y < H; ++y) {
        const int dy = y > H / 2 ? y - H : y;
        for (int x = 0; x < W; ++x) {
            const int dx = x > W / 2 ? x - W : x;
            const float d2 = float(dx * dx + dy * dy);
            const double v = std::exp(-double(d2) * 0.5 / sigma / sigma) * 1000.0 * 0.5 / 3.14159;
            pA[std::size_t(y) * std::size_t(W) + std::size_t(x)] = complex{float(v), 0.0f};
        }
    }
}

// Works on squared magnitudes of array A, not on amplitudes. Without a plane both results are 0,
// and either pointer may be null.
void CFft::GetMinMax(double* pMin, double* pMax) const {
    float mn = 0.0f, mx = 0.0f;
    const std::size_t count = pA ? std::size_t(nWidth) * std::size_t(nHeight) : 0;
    if (count > 0) mn = mx = pA[0].re * pA[0].re + pA[0].im * pA[0].im;
    for (std::size_t i = 1; i < count; ++i) {
        const float p = pA[i].re * pA[i].re + pA[i].im * pA[i].im;
        mn = std::min(mn, p);
        mx = std::max(mx, p);
    }
    if (pMin) *pMin = mn;
    if (pMax) *pMax = mx;
}

// Divides spectrum A by the other object's A in the Wiener manner: a conj(o) / (|o|^2 + k). With a
// = 4 and o = 2, k = 0 gives 2 and k = 1 gives 8 / 5 = 1.6, so k damps frequencies where o is
// weak. Planes of different size are left untouched.
void CFft::Convolution(CFft* pOther, double k) {
    if (!pA || !pOther || !pOther->pA || pOther->nWidth != nWidth || pOther->nHeight != nHeight) return;
    const float kf = float(k);
    const std::size_t count = std::size_t(nWidth) * std::size_t(nHeight);
    for (std::size_t i = 0; i < count; ++i) {
        const complex a = pA[i], o = pOther->pA[i];
        const float den = o.re * o.re + o.im * o.im + kf;
        if (den == 0.0f) {
            pA[i] = complex{0.0f, 0.0f};
            continue;
        }
        // a * conj(o)
        const float re = a.re * o.re + a.im * o.im;
        const float im = a.im * o.re - a.re * o.im;
        pA[i] = complex{re / den, im / den};
    }
}

// Mode 0 takes the nearest pixel, mode 1 blends four, and other modes give 0. Clamping lets a
// position in the last half pixel use the border pixel for its missing neighbour.
double CFft::Interp(const complex* plane, int bImaginary, int bBilinear, double x, double y) const {
    const int W = nWidth, H = nHeight;
    auto at = [&](int xx, int yy) {
        xx = std::clamp(xx, 0, W - 1);
        yy = std::clamp(yy, 0, H - 1);
        const complex& c = plane[std::size_t(yy) * std::size_t(W) + std::size_t(xx)];
        return double(bImaginary ? c.im : c.re);
    };
    if (bBilinear == 0) return at(int(std::floor(x + 0.5)), int(std::floor(y + 0.5)));
    if (bBilinear != 1) return 0.0;
    const int x0 = int(x), y0 = int(y);
    const double fx = x - x0, fy = y - y0;
    if (fx == 0.0 && fy == 0.0) return at(x0, y0);
    return (1 - fy) * (1 - fx) * at(x0, y0) + fx * (1 - fy) * at(x0 + 1, y0) + fy * (1 - fx) * at(x0, y0 + 1) +
           fx * fy * at(x0 + 1, y0 + 1);
}

// Resamples the real parts so that columns run over the angle and rows over the logarithm of the
// radius; a rotation then becomes a shift in x and a scaling a shift in y. With 0 to 180 degrees
// over 512 columns, column 256 is 90 degrees. nRMin must not be negative, because the logarithm of
// nRMin + 0.5 is taken.
int CFft::ToLogPolar(int nRMin, int bInscribed, int nAngleStart, int nAngleEnd, int bLogTone, int nArray) {
    complex* a = Array(nArray);
    if (!a) return 0;
    const int W = nWidth, H = nHeight;
    const std::size_t count = std::size_t(W) * std::size_t(H);
    // A separate plane is needed because samples are read from all over the source. It is
    // allocated before the tone change, so a failure leaves the array as it was.
    auto* out = static_cast<complex*>(fm::AllocAligned(count * sizeof(complex)));
    if (!out) return 0;
    const double cx = W * 0.5 - 0.5, cy = H * 0.5 - 0.5;
    const double rho0 = std::log(nRMin + 0.5);
    const double rMax = bInscribed ? W * 0.5 - 0.5 : W / std::sqrt(2.0) - 0.5;
    const double rho1 = std::log(rMax);
    if (bLogTone)
        for (std::size_t i = 0; i < count; ++i) a[i].re = float(std::log(double(a[i].re)) + 1.0);
    const double dTheta = (nAngleEnd - nAngleStart) * M_PI / 180.0 / W;
    const double dRho = (rho1 - rho0) / H;
    for (int y = 0; y < H; ++y) {
        const double R = std::exp(rho0 + y * dRho);
        for (int x = 0; x < W; ++x) {
            const double th = nAngleStart * M_PI / 180.0 + x * dTheta;
            const double sx = cx + R * std::cos(th), sy = cy + R * std::sin(th);
            double s = 0.0;
            // Points more than half a pixel outside the plane become 0 instead of repeating the
            // clamped border.
            if (!(sx <= -0.5 || sx >= W - 0.5 || sy <= -0.5 || sy >= H - 0.5)) s = Interp(a, 0, 1, sx, sy);
            out[std::size_t(y) * std::size_t(W) + std::size_t(x)] = complex{float(s), 0.0f};
        }
    }
    std::memcpy(a, out, count * sizeof(complex));
    fm::FreeAligned(out);
    return 1;
}
