// CFftd's line transforms and their tables, all in single precision.
//
// The split-radix family is the complex transform of the published
// general-purpose FFT package (its split-radix version): the same routines,
// the same cos/sin table w and offsets ip (nw = N / 2), the same recursive
// walk over the blocks. The package keeps only every second twiddle of the
// first stage and forms the others from their neighbours by the half-angle
// identity cos((a + b) / 2) = (cos a + cos b) / (2 cos((b - a) / 2)); that
// is what w[2] and w[3] hold. A table built for N serves every shorter line
// too: each section of w starts at w[nw - ...] and ip grows by prefixes.
//
// Samples are float pairs; n counts floats. The forward routines compute
// exp(+2 pi i jk / N); the backward direction runs the same butterflies on
// conjugated input and conjugates on the way out (bitrv2conj), or, for the
// unrolled 8- and 16-point kernels, reads the output at -k.
#include "qorimg/Fftd.h"

#include "FourierMemory.h"
#include "SplitRadix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace fm = lumivex::img::fourier;
namespace sr = lumivex::img::fourier::sr;

namespace {

// The package's cos/sin table for nw = N / 2.
void MakeWt(int nw, std::int32_t* ip, float* w, void (*ipt)(int, std::int32_t*)) {
    ip[0] = nw;
    ip[1] = 1;
    if (nw <= 2) return;
    int nwh = nw >> 1;
    const float delta = std::atan(1.0f) / float(nwh);
    const float wn4r = std::cos(delta * float(nwh));
    w[0] = 1.0f;
    w[1] = wn4r;
    if (nwh == 4) {
        w[2] = std::cos(delta * 2.0f);
        w[3] = std::sin(delta * 2.0f);
    } else if (nwh > 4) {
        ipt(nw, ip);
        w[2] = 0.5f / std::cos(delta * 2.0f);
        w[3] = 0.5f / std::cos(delta * 6.0f);
        for (int j = 4; j < nwh; j += 4) {
            w[j] = std::cos(delta * float(j));
            w[j + 1] = std::sin(delta * float(j));
            w[j + 2] = std::cos(3.0f * delta * float(j));
            w[j + 3] = -std::sin(3.0f * delta * float(j));
        }
    }
    int nw0 = 0;
    while (nwh > 2) {
        const int nw1 = nw0 + nwh;
        nwh >>= 1;
        w[nw1] = 1.0f;
        w[nw1 + 1] = wn4r;
        if (nwh == 4) {
            w[nw1 + 2] = w[nw0 + 4];
            w[nw1 + 3] = w[nw0 + 5];
        } else if (nwh > 4) {
            w[nw1 + 2] = 0.5f / w[nw0 + 4];
            w[nw1 + 3] = 0.5f / w[nw0 + 6];
            for (int j = 4; j < nwh; j += 4) {
                w[nw1 + j] = w[nw0 + 2 * j];
                w[nw1 + j + 1] = w[nw0 + 2 * j + 1];
                w[nw1 + j + 2] = w[nw0 + 2 * j + 2];
                w[nw1 + j + 3] = w[nw0 + 2 * j + 3];
            }
        }
        nw0 = nw1;
    }
}

}  // namespace

void CFftd::makeipt(int nw, std::int32_t* ip) {
    ip[2] = 0;
    ip[3] = 16;
    int m = 2;
    for (int l = nw; l > 32; l >>= 2) {
        const int m2 = m << 1;
        const int q = m2 << 3;
        for (int j = m; j < m2; ++j) {
            const int p = ip[j] << 2;
            ip[m + j] = p;
            ip[m2 + j] = p + q;
        }
        m = m2;
    }
}

int CFftd::MakeTableSR(int N) {
    if (N < 1) return 0;
    const std::size_t nip = std::size_t(std::max(N, 2));
    auto* w = static_cast<float*>(fm::AllocAligned(std::size_t(N) * sizeof(float)));
    auto* ip = static_cast<std::int32_t*>(fm::AllocAligned(nip * sizeof(std::int32_t)));
    if (!w || !ip) {
        fm::FreeAligned(w);
        fm::FreeAligned(ip);
        return 0;
    }
    for (int i = 0; i < N; ++i) w[i] = 0.0f;
    for (std::size_t i = 0; i < nip; ++i) ip[i] = 0;
    MakeWt(N / 2, ip, w, &CFftd::makeipt);
    DeleteTables();
    pTable = w;
    pIndex = ip;
    nTableLen = std::size_t(N);
    nTableN = N;
    return 1;
}

void CFftd::btfly_32(int n, float* a, const float* w) { sr::FirstStage<false>(n, a, w); }

void CFftd::btfly_I32(int n, float* a, const float* w) { sr::FirstStage<true>(n, a, w); }

void CFftd::bitrv2(int n, const std::int32_t* ip, float* a) { sr::ReverseByOffsets<false>(n, ip, a); }

void CFftd::bitrv2conj(int n, const std::int32_t* ip, float* a) { sr::ReverseByOffsets<true>(n, ip, a); }

void CFftd::bitrv216(float* a) { sr::ReverseShort<16, false>(a); }

void CFftd::bitrv216neg(float* a) { sr::ReverseShort<16, true>(a); }

void CFftd::bitrv208(float* a) { sr::ReverseShort<8, false>(a); }

void CFftd::bitrv208neg(float* a) { sr::ReverseShort<8, true>(a); }

void CFftd::cftrec4(int n, float* a, int nw, const float* w) { sr::cftrec4(n, a, nw, w); }

int CFftd::cfttree(int n, int j, int k, float* a, int nw, const float* w) { return sr::cfttree(n, j, k, a, nw, w); }

void CFftd::cftleaf(int n, int isplt, float* a, int nw, const float* w) { sr::cftleaf(n, isplt, a, nw, w); }

void CFftd::cftmdl1(int n, float* a, const float* w) { sr::cftmdl1(n, a, w); }

void CFftd::cftmdl2(int n, float* a, const float* w) { sr::cftmdl2(n, a, w); }

void CFftd::cftfx41(int n, float* a, int nw, const float* w) { sr::cftfx41(n, a, nw, w); }

void CFftd::cftf161(float* a, const float* w) { sr::cftf161(a, w); }

void CFftd::cftf162(float* a, const float* w) { sr::cftf162(a, w); }

void CFftd::cftf081(float* a, const float* w) { sr::cftf081(a, w); }

void CFftd::cftf082(float* a, const float* w) { sr::cftf082(a, w); }

void CFftd::cftf040(float* a) { sr::cftf040(a); }

void CFftd::cftb040(float* a) { sr::cftb040(a); }

void CFftd::cftx020(float* a) { sr::cftx020(a); }

dcomplex* CFftd::LineFFT_SR(dcomplex* line, int N, int nDirection) {
    if (N <= 1 || !pTable || !pIndex || nTableN < N) return line;
    sr::Line(reinterpret_cast<float*>(line), N, nDirection != 0, pTable, pIndex);
    return line;
}

int CFftd::MakeTable(int N) {
    if (N < 1) return 0;
    const int n4 = N / 4;
    const int n8 = N / 8;
    const std::size_t len = std::size_t(N) + std::size_t(n4);
    auto* table = static_cast<float*>(fm::AllocAligned(len * sizeof(float)));
    auto* rev = static_cast<std::int32_t*>(fm::AllocAligned(std::size_t(N) * sizeof(std::int32_t)));
    if (!table || !rev) {
        fm::FreeAligned(table);
        fm::FreeAligned(rev);
        return 0;
    }
    for (std::size_t i = 0; i < len; ++i) table[i] = 0.0f;
    const float t = std::sin(float(M_PI) / float(N));
    float dc = 2.0f * t * t;
    float ds = std::sqrt(dc * (2.0f - dc));
    const float t2 = 2.0f * dc;
    float c = table[n4] = 1.0f;
    float s = table[0] = 0.0f;
    for (int i = 1; i < n8; ++i) {
        s += ds;
        table[i] = s;
        c -= dc;
        table[n4 - i] = c;
        ds -= t2 * s;
        dc += t2 * c;
    }
    if (n8 != 0) table[n8] = 0.70710677f;
    for (int i = 0; i < n4; ++i) table[N / 2 - i] = table[i];
    for (int i = 0; i < N / 2 + n4; ++i) table[i + N / 2] = -table[i];

    rev[0] = 0;
    int j = 0;
    for (int i = 1; i < N; ++i) {
        int k = N >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
        rev[i] = j;
    }
    DeleteTables();
    pTable = table;
    pIndex = rev;
    nTableLen = len;
    nTableN = 0;
    return 1;
}

dcomplex* CFftd::LineFFT(dcomplex* line, int N, int nDirection) {
    if (N <= 1 || !pTable || !pIndex) return line;
    for (int i = 0; i < N; ++i) {
        const int r = pIndex[i];
        if (i < r) std::swap(line[i], line[r]);
    }
    const int n4 = N / 4;
    for (int k = 1; k < N; k <<= 1) {
        const int k2 = k << 1;
        const int d = N / k2;
        for (int j = 0; j < k; ++j) {
            const int h = j * d;
            float c = 1.0f, s = 0.0f;
            if (N > 2) {
                c = pTable[h + n4];
                s = pTable[h];
            }
            if (nDirection != 0) s = -s;
            for (int i = j; i < N; i += k2) {
                const float xr = line[i + k].re;
                const float yi = line[i + k].im;
                const float dx = s * yi + c * xr;
                const float dy = c * yi - s * xr;
                line[i + k].re = line[i].re - dx;
                line[i + k].im = line[i].im - dy;
                line[i].re += dx;
                line[i].im += dy;
            }
        }
    }
    if (nDirection != 0) {
        const float inv = float(N);
        for (int i = 0; i < N; ++i) {
            line[i].re /= inv;
            line[i].im /= inv;
        }
    }
    return line;
}

int CFftd::CalcW(int N) {
    if (N < 1) return 0;
    auto* w = static_cast<dcomplex*>(fm::AllocAligned(std::size_t(N) * sizeof(dcomplex)));
    if (!w) return 0;
    if (N == 1) {
        w[0] = dcomplex{1.0f, 0.0f};
    } else {
        // cos(2 pi j / N) for j <= N / 4, in double, placed by symmetry.
        const int q = N / 4;
        for (int k = 0; k < N; ++k) w[k] = dcomplex{0.0f, 0.0f};
        if (q == 0) {
            w[0] = dcomplex{1.0f, 0.0f};
            w[1] = dcomplex{-1.0f, 0.0f};
        } else {
            for (int j = 0; j <= q; ++j) {
                const float c = float(std::cos(2.0 * M_PI * double(j) / double(N)));
                w[j].re = c;
                w[q - j].im = -c;
                w[N / 2 - j].re = -c;
                w[q + j].im = -c;
                if (N / 2 + j < N) w[N / 2 + j].re = -c;
                w[3 * q - j].im = c;
                if (j > 0) w[N - j].re = c;
                if (j < q) w[3 * q + j].im = c;
            }
        }
    }
    fm::FreeAligned(pWork3);
    pWork3 = w;
    return 1;
}

dcomplex CFftd::GetW(int span, int j, int N) const {
    if (!pWork3 || span <= 0 || N <= 0) return dcomplex{1.0f, 0.0f};
    const long long idx = (static_cast<long long>(j) * (N / span)) % N;
    return pWork3[idx < 0 ? idx + N : idx];
}

namespace {

// Two samples (four floats) in one 128-bit register.
typedef float V4 __attribute__((vector_size(16)));

inline V4 LoadV(const dcomplex* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreV(dcomplex* p, V4 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

dcomplex* CFftd::LineFFT_x(dcomplex* line, int N, int nDirection) {
    if (N <= 1 || !pTable || !pIndex || nTableN != 0) return line;
    for (int i = 0; i < N; ++i) {
        const int r = pIndex[i];
        if (i < r) std::swap(line[i], line[r]);
    }
    const int n4 = N / 4;
    const float sgn = nDirection != 0 ? -1.0f : 1.0f;
    // The first stage has the single twiddle 1: plain sums and differences.
    for (int i = 0; i < N; i += 2) {
        const dcomplex u = line[i], t = line[i + 1];
        line[i] = dcomplex{u.re + t.re, u.im + t.im};
        line[i + 1] = dcomplex{u.re - t.re, u.im - t.im};
    }
    // (x, y) -> (c x + s y, c y - s x) two twiddles at a time: t = c z + s
    // (y, -x) with z = (x0, y0, x1, y1).
    const V4 alt{1.0f, -1.0f, 1.0f, -1.0f};
    auto stage = [&](int k, int start, int step) {
        const int d = N / (2 * k);
        for (int b = start; b < N; b += step) {
            for (int j = 0; j < k; j += 2) {
                const int h0 = j * d, h1 = (j + 1) * d;
                const float c0 = pTable[h0 + n4], c1 = pTable[h1 + n4];
                const float s0 = sgn * pTable[h0], s1 = sgn * pTable[h1];
                const V4 c{c0, c0, c1, c1};
                const V4 s{s0, s0, s1, s1};
                dcomplex* lo = line + b + j;
                dcomplex* hi = lo + k;
                const V4 z = LoadV(hi);
                const V4 zs = __builtin_shufflevector(z, z, 1, 0, 3, 2);
                const V4 t = s * zs * alt + c * z;
                const V4 u = LoadV(lo);
                StoreV(hi, u - t);
                StoreV(lo, u + t);
            }
        }
    };
    int k = 2;
    for (; k < N / 2; k <<= 1) stage(k, 0, 2 * k);
    // The last stage: one block over the whole line.
    if (k < N) stage(k, 0, N);
    if (nDirection != 0) {
        const float inv = float(N);
        float* a = reinterpret_cast<float*>(line);
        const V4 q{inv, inv, inv, inv};
        int i = 0;
        for (; i + 4 <= 2 * N; i += 4) {
            V4 v;
            std::memcpy(&v, a + i, sizeof v);
            v = v / q;
            std::memcpy(a + i, &v, sizeof v);
        }
        for (; i < 2 * N; ++i) a[i] /= inv;
    }
    return line;
}
