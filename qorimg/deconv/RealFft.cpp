// The power-of-two real transform with exp(+2 pi i j k / n) and its packed
// half-complex layout, the separable 2-D pass, the combination into the 2-D
// layout and the spectral product.
//
// A length n = 2^m transforms as a complex sequence of n / 2 values (even
// and odd samples as real and imaginary parts) followed by the split into
// the halves of the spectrum; the twiddles below a quarter turn come from
// the table of cosines and sines of 6.2831853071796 k / n, the others by
// symmetry. Twiddle products are double, sums single precision.
#include "qorimg/DeconvolutionCore.h"

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lumivex::deconv {
namespace {

// Below this many elements a pass runs on the caller's thread alone.
constexpr std::size_t kParallelMin = std::size_t(1) << 16;

// cos and sin of 2 pi k / n for 0 <= k <= n / 2 from the quarter table.
inline void Twiddle(const std::vector<float>& cs, const std::vector<float>& sn, int n, int k, double& c, double& s) {
    const int q = n / 4;
    if (k == 0) {
        c = 1.0;
        s = 0.0;
    } else if (k < q) {
        c = cs[std::size_t(k - 1)];
        s = sn[std::size_t(k - 1)];
    } else if (k == q) {
        c = 0.0;
        s = 1.0;
    } else if (k < 2 * q) {
        c = -double(cs[std::size_t(2 * q - k - 1)]);
        s = sn[std::size_t(2 * q - k - 1)];
    } else {
        c = -1.0;
        s = 0.0;
    }
}

}  // namespace

bool RealFftTable::Setup(int m) {
    if (m == -1) return n_ > 0;
    if (m < 0 || m > 30) return false;
    if (m == m_) return true;
    const int n = 1 << m;
    const int c = (n / 2 - 1) / 2;
    try {
        cosine_.assign(std::size_t(c), 0.0f);
        sine_.assign(std::size_t(c), 0.0f);
        work_.assign(2 * std::size_t(n), 0.0f);
        const int h = n / 2;
        reverse_.assign(std::size_t(h > 0 ? h : 1), 0);
    } catch (const std::bad_alloc&) {
        m_ = -1;
        n_ = 0;
        return false;
    }
    for (int k = 1; k <= c; ++k) {
        cosine_[std::size_t(k - 1)] = float(std::cos(6.2831853071796 * k / n));
        sine_[std::size_t(k - 1)] = float(std::sin(6.2831853071796 * k / n));
    }
    const int h = n / 2;
    int bits = 0;
    while ((1 << bits) < h) ++bits;
    for (int i = 0; i < h; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        reverse_[std::size_t(i)] = r;
    }
    m_ = m;
    n_ = n;
    scale_ = std::sqrt(1.0 / n);
    resultOffset_ = 0;
    return true;
}

namespace {

// In-place complex transform of h values (interleaved) with
// exp(sign 2 pi i j k / h); its twiddles are those of 2h at even steps.
void HalfComplex(float* z, int h, int sign, const std::vector<int>& rev, const std::vector<float>& cs,
                 const std::vector<float>& sn, int n) {
    for (int i = 0; i < h; ++i) {
        const int r = rev[std::size_t(i)];
        if (r > i) {
            std::swap(z[2 * i], z[2 * r]);
            std::swap(z[2 * i + 1], z[2 * r + 1]);
        }
    }
    for (int len = 2; len <= h; len <<= 1) {
        const int halfLen = len / 2, step = n / len;
        for (int j = 0; j < halfLen; ++j) {
            double c = 0, s = 0;
            Twiddle(cs, sn, n, j * step, c, s);
            s *= sign;
            for (int i = j; i < h; i += len) {
                float* a = z + 2 * i;
                float* b = z + 2 * (i + halfLen);
                const float tr = float(c * b[0] - s * b[1]);
                const float ti = float(c * b[1] + s * b[0]);
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] = a[0] + tr;
                a[1] = a[1] + ti;
            }
        }
    }
}

}  // namespace

void RealFftTable::Forward() {
    const int n = n_;
    float* x = work_.data();
    float* y = work_.data() + n;
    resultOffset_ = n;
    if (n == 1) {
        y[0] = x[0];
        return;
    }
    if (n == 2) {
        y[0] = x[0] + x[1];
        y[1] = x[0] - x[1];
        return;
    }
    const int h = n / 2;
    // x itself serves as h complex values (even, odd samples).
    HalfComplex(x, h, 1, reverse_, cosine_, sine_, n);
    // X(k) = E(k) + W^k O(k), E = (Z(k) + conj Z(h - k)) / 2,
    // O = (Z(k) - conj Z(h - k)) / 2i, W = exp(+2 pi i / n).
    for (int k = 0; k <= h / 2; ++k) {
        const int k2 = (h - k) % h;
        const float zr = x[2 * k], zi = x[2 * k + 1], wr = x[2 * k2], wi = x[2 * k2 + 1];
        const float er = 0.5f * (zr + wr), ei = 0.5f * (zi - wi);
        const float orr = 0.5f * (zi + wi), oi = -0.5f * (zr - wr);
        double c = 0, s = 0;
        Twiddle(cosine_, sine_, n, k, c, s);
        const float tr = float(c * orr - s * oi), ti = float(c * oi + s * orr);
        const float Xr = er + tr, Xi = ei + ti;
        // The partner h - k: E(h - k) = conj E(k), O(h - k) = conj O(k),
        // W^(h - k) = -conj W^k.
        const float Pr = er - tr, Pi = -(ei - ti);
        if (k == 0) {
            y[0] = Xr;
            y[h] = Pr;
            continue;
        }
        y[k] = Xr;
        y[h + k] = Xi;
        if (h - k != k) {
            y[h - k] = Pr;
            y[h + h - k] = Pi;
        }
    }
}

void RealFftTable::Inverse() {
    const int n = n_;
    float* X = work_.data();
    float* z = work_.data() + n;
    resultOffset_ = n;
    if (n == 1) {
        z[0] = X[0];
        return;
    }
    if (n == 2) {
        z[0] = X[0] + X[1];
        z[1] = X[0] - X[1];
        return;
    }
    const int h = n / 2;
    auto re = [&](int k) { return X[k]; };
    auto im = [&](int k) { return (k == 0 || k == h) ? 0.0f : X[h + k]; };
    // Z'(k) = E'(k) + i O'(k) with E' = X(k) + conj X(h - k) and
    // O' = (X(k) - conj X(h - k)) W^-k; the unscaled half-length inverse of
    // Z' gives the samples summed over all n frequencies.
    for (int k = 0; k < h; ++k) {
        const float xr = re(k), xi = im(k), pr = re(h - k), pi = -im(h - k);
        const float er = xr + pr, ei = xi + pi;
        const float dr = xr - pr, di = xi - pi;
        double c = 0, s = 0;
        Twiddle(cosine_, sine_, n, k, c, s);
        const float orr = float(c * dr + s * di), oi = float(c * di - s * dr);
        z[2 * k] = er - oi;
        z[2 * k + 1] = ei + orr;
    }
    HalfComplex(z, h, -1, reverse_, cosine_, sine_, n);
}

void MemOperatorState::Reset() noexcept {
    log2x = log2y = 0;
    gridChecked = firstCallSeen = firstSpectrum = secondSpectrum = firstWasMode3 = false;
}

unsigned PowerOfTwo(int m) noexcept { return m <= 0 ? 1u : (1u << m); }

int SingleAxisLog2(int log2x, int log2y) noexcept {
    if (log2x == 0 && log2y > 0) return log2y;
    if (log2y == 0 && log2x > 0) return log2x;
    return -1;
}

int CeilLog2(int n) noexcept {
    int m = 0;
    while (m < 31 && (1 << m) < n) ++m;
    return m;
}

bool RealFft1D(RealFftTable& table, int m, const float* in, float* out, int sign) {
    if (!table.Setup(m)) return false;
    const int n = table.Length();
    const double scale = table.Scale();
    float* w = table.Input();
    for (int i = 0; i < n; ++i) w[i] = float(in[i] * scale);
    if (sign >= 0)
        table.Forward();
    else
        table.Inverse();
    std::memcpy(out, table.Result(), std::size_t(n) * sizeof(float));
    return true;
}

namespace {

// Every line of a pass through a table of its own per worker: the lines
// are independent and each gives the same values whichever worker runs it.
template <class Fn>
bool EachLine(int m, int count, const Fn& fn) {
    bool ok = true;
    const bool wide = (std::size_t(count) << m) >= kParallelMin;
#pragma omp parallel if (wide)
    {
        RealFftTable mine;
        bool ready = false;
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i) {
            if (!ready) {
                ready = mine.Setup(m);
                if (!ready) {
#pragma omp atomic write
                    ok = false;
                }
            }
            if (ready) fn(i, mine);
        }
    }
    return ok;
}

}  // namespace

bool RealFft2DSeparable(MemOperatorState& state, const float* in, float* out, int sign) {
    const int lx = state.log2x, ly = state.log2y;
    const int single = SingleAxisLog2(lx, ly);
    if (single >= 0) return RealFft1D(state.table, single, in, out, sign);
    const int nx = int(PowerOfTwo(lx)), ny = int(PowerOfTwo(ly));
    auto rows = [&](const float* src) {
        return EachLine(lx, ny, [&](int y, RealFftTable& t) {
            const double s = t.Scale();
            float* w = t.Input();
            const float* r = src + std::size_t(y) * nx;
            for (int x = 0; x < nx; ++x) w[x] = float(r[x] * s);
            if (sign >= 0)
                t.Forward();
            else
                t.Inverse();
            std::memcpy(out + std::size_t(y) * nx, t.Result(), std::size_t(nx) * sizeof(float));
        });
    };
    auto columns = [&](const float* src) {
        return EachLine(ly, nx, [&](int x, RealFftTable& t) {
            const double s = t.Scale();
            float* w = t.Input();
            for (int y = 0; y < ny; ++y) w[y] = float(src[std::size_t(y) * nx + x] * s);
            if (sign >= 0)
                t.Forward();
            else
                t.Inverse();
            const float* r = t.Result();
            for (int y = 0; y < ny; ++y) out[std::size_t(y) * nx + x] = r[y];
        });
    };
    if (sign >= 0) return rows(in) && columns(out);
    return columns(in) && rows(out);
}

void Fft2DCombineWith(float* grid, int log2x, int log2y, int sign, float* scratch) {
    const int nx = int(PowerOfTwo(log2x)), ny = int(PowerOfTwo(log2y));
    const int hx = nx / 2, hy = ny / 2;
    if (hx < 1 || hy < 1) return;
    std::memcpy(scratch, grid, std::size_t(nx) * ny * sizeof(float));
    auto s = [&](int r, int c) { return scratch[std::size_t(r) * nx + c]; };
    auto g = [&](int r, int c) -> float& { return grid[std::size_t(r) * nx + c]; };
#pragma omp parallel for schedule(static) if (std::size_t(nx) * std::size_t(ny) >= kParallelMin)
    for (int ky = 1; ky < hy; ++ky)
        for (int kx = 1; kx < hx; ++kx) {
            if (sign >= 0) {
                const float Yr = s(ky, kx), Yi = s(hy + ky, kx), Zr = s(ky, hx + kx), Zi = s(hy + ky, hx + kx);
                g(ky, kx) = Yr - Zi;
                g(ky, hx + kx) = Yi + Zr;
                g(ny - ky, kx) = Yr + Zi;
                g(ny - ky, hx + kx) = Zr - Yi;
            } else {
                const float a = s(ky, kx), c = s(ky, hx + kx), b = s(ny - ky, kx), d = s(ny - ky, hx + kx);
                g(ky, kx) = (a + b) / 2;
                g(hy + ky, hx + kx) = (b - a) / 2;
                g(hy + ky, kx) = (c - d) / 2;
                g(ky, hx + kx) = (c + d) / 2;
            }
        }
}

int Fft2DCombine(const MemOperatorState& state, float* grid, int sign) {
    const std::size_t nx = PowerOfTwo(state.log2x), ny = PowerOfTwo(state.log2y);
    auto* scratch = static_cast<float*>(std::malloc((nx + 1) * (ny + 1) * sizeof(float)));
    if (!scratch) return 1;
    Fft2DCombineWith(grid, state.log2x, state.log2y, sign, scratch);
    std::free(scratch);
    return 0;
}

namespace {

inline void Product(float* out, const float* a, const float* b, std::size_t re, std::size_t im, int sign) {
    const double ar = a[re], ai = a[im], br = b[re], bi = sign < 0 ? -double(b[im]) : double(b[im]);
    out[re] = float(ar * br - ai * bi);
    out[im] = float(ar * bi + ai * br);
}

}  // namespace

void SpectrumMultiply(const MemOperatorState& state, float* out, const float* a, const float* b, int sign) {
    const int single = SingleAxisLog2(state.log2x, state.log2y);
    if (single >= 0 || (state.log2x == 0 && state.log2y == 0)) {
        const std::size_t n = PowerOfTwo(single >= 0 ? single : 0), h = n / 2;
        out[0] = float(double(a[0]) * b[0]);
        if (n >= 2) out[h] = float(double(a[h]) * b[h]);
        for (std::size_t k = 1; k < h; ++k) Product(out, a, b, k, h + k, sign);
        return;
    }
    const std::size_t nx = PowerOfTwo(state.log2x), ny = PowerOfTwo(state.log2y), hx = nx / 2, hy = ny / 2;
    for (std::size_t r : {std::size_t(0), hy})
        for (std::size_t c : {std::size_t(0), hx}) {
            const std::size_t i = r * nx + c;
            out[i] = float(double(a[i]) * b[i]);
        }
    for (std::size_t c : {std::size_t(0), hx})
        for (std::size_t ky = 1; ky < hy; ++ky) Product(out, a, b, ky * nx + c, (hy + ky) * nx + c, sign);
#pragma omp parallel for schedule(static) if (nx * ny >= kParallelMin)
    for (std::ptrdiff_t ky = 0; ky < std::ptrdiff_t(ny); ++ky)
        for (std::size_t kx = 1; kx < hx; ++kx) Product(out, a, b, ky * nx + kx, ky * nx + hx + kx, sign);
}

}  // namespace lumivex::deconv
