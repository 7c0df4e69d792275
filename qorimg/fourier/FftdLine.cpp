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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace fm = lumivex::img::fourier;

namespace {

struct Cx {
    float r;
    float i;
};

inline Cx Ld(const float* a, int k) { return Cx{a[2 * k], a[2 * k + 1]}; }
inline void St(float* a, int k, Cx v) {
    a[2 * k] = v.r;
    a[2 * k + 1] = v.i;
}
inline Cx operator+(Cx x, Cx y) { return Cx{x.r + y.r, x.i + y.i}; }
inline Cx operator-(Cx x, Cx y) { return Cx{x.r - y.r, x.i - y.i}; }
// x + i y and x - i y.
inline Cx PlusI(Cx x, Cx y) { return Cx{x.r - y.i, x.i + y.r}; }
inline Cx MinusI(Cx x, Cx y) { return Cx{x.r + y.i, x.i - y.r}; }
// w x, and conj(w) x (the table keeps exp(3 i t) as (cos, -sin)).
inline Cx Mul(Cx w, Cx x) { return Cx{w.r * x.r - w.i * x.i, w.r * x.i + w.i * x.r}; }
inline Cx MulConj(Cx w, Cx x) { return Cx{w.r * x.r + w.i * x.i, w.r * x.i - w.i * x.r}; }
// (cos t, sin t) -> (sin t, cos t): the twiddle of the mirrored index.
inline Cx Flip(Cx w) { return Cx{w.i, w.r}; }
// x exp(i pi / 4), x exp(-i pi / 4) and x exp(3 i pi / 4), c = cos(pi / 4).
inline Cx Rot45(float c, Cx x) { return Cx{c * (x.r - x.i), c * (x.i + x.r)}; }
inline Cx RotM45(float c, Cx x) { return Cx{c * (x.r + x.i), c * (x.i - x.r)}; }
inline Cx Rot135(float c, Cx x) { return Cx{-c * (x.r + x.i), -c * (x.i - x.r)}; }

// One radix-4 split of samples p, p + q, p + 2q, p + 3q: the two sums for
// the half that continues as a plain transform and the two differences
// x1 +- i x3 that still need their twiddles.
struct Legs {
    Cx s0, s1, d1, d3;
};

template <bool Conj>
inline Cx LdC(const float* a, int k) {
    return Conj ? Cx{a[2 * k], -a[2 * k + 1]} : Ld(a, k);
}

template <bool Conj = false>
inline Legs Split4(const float* a, int p, int q) {
    const Cx a0 = LdC<Conj>(a, p), a1 = LdC<Conj>(a, p + q);
    const Cx a2 = LdC<Conj>(a, p + 2 * q), a3 = LdC<Conj>(a, p + 3 * q);
    const Cx x0 = a0 + a2, x1 = a0 - a2, x2 = a1 + a3, x3 = a1 - a3;
    return Legs{x0 + x2, x0 - x2, PlusI(x1, x3), MinusI(x1, x3)};
}

inline void Put4(float* a, int p, int q, Cx v0, Cx v1, Cx v2, Cx v3) {
    St(a, p, v0);
    St(a, p + q, v1);
    St(a, p + 2 * q, v2);
    St(a, p + 3 * q, v3);
}

// The first radix-4 stage over the whole line (q = N / 4), odd twiddles
// formed from their even neighbours; Conj reads the input conjugated.
template <bool Conj>
void FirstStage(int n, float* a, const float* w) {
    const int q = n >> 3;
    const int h = q >> 1;
    const float wn4r = w[1];
    const float csc1 = w[2];
    const float csc3 = w[3];
    auto even1 = [&](int p) { return p == 0 ? Cx{1.0f, 0.0f} : p == h ? Cx{wn4r, wn4r} : Cx{w[2 * p], w[2 * p + 1]}; };
    auto even3 = [&](int p) {
        return p == 0 ? Cx{1.0f, 0.0f} : p == h ? Cx{-wn4r, -wn4r} : Cx{w[2 * p + 2], w[2 * p + 3]};
    };
    {
        const Legs l = Split4<Conj>(a, 0, q);
        Put4(a, 0, q, l.s0, l.s1, l.d1, l.d3);
    }
    for (int p = 1; p < h; ++p) {
        Cx w1, w3;
        if (p & 1) {
            const Cx lo1 = even1(p - 1), hi1 = even1(p + 1), lo3 = even3(p - 1), hi3 = even3(p + 1);
            w1 = Cx{csc1 * (lo1.r + hi1.r), csc1 * (lo1.i + hi1.i)};
            w3 = Cx{csc3 * (lo3.r + hi3.r), csc3 * (lo3.i + hi3.i)};
        } else {
            w1 = even1(p);
            w3 = even3(p);
        }
        const Legs l = Split4<Conj>(a, p, q);
        Put4(a, p, q, l.s0, l.s1, Mul(w1, l.d1), MulConj(w3, l.d3));
        const Legs r = Split4<Conj>(a, q - p, q);
        Put4(a, q - p, q, r.s0, r.s1, Mul(Flip(w1), r.d1), MulConj(Flip(w3), r.d3));
    }
    const Legs l = Split4<Conj>(a, h, q);
    Put4(a, h, q, l.s0, l.s1, Rot45(wn4r, l.d1), Rot135(wn4r, l.d3));
}

// The bit reversal of bitrv2 and bitrv2conj. ip[m + k] holds the reversed
// offset of block k; inside a block the samples at the offsets A * nm (A's
// two bits reversed between the partners when the line splits into eighths)
// and {0, nh, 2, nh + 2} (nh and 2 exchanged) complete the reversal.
template <bool Conj>
void ReverseByOffsets(int n, const std::int32_t* ip, float* a) {
    int m = 1;
    int l = n >> 2;
    while (l > 8) {
        m <<= 1;
        l >>= 2;
    }
    const int nh = n >> 1;
    const int nm = 4 * m;
    const bool eighths = l == 8;
    const int scale = eighths ? 2 : 1;
    const int nA = eighths ? 4 : 2;
    static constexpr int kRevA[4] = {0, 2, 1, 3};
    const int offB[4] = {0, nh, 2, nh + 2};
    static constexpr int kSwapB[4] = {0, 2, 1, 3};
    auto exchange = [a](int p, int r) {
        std::swap(a[p], a[r]);
        std::swap(a[p + 1], a[r + 1]);
        if (Conj) {
            a[p + 1] = -a[p + 1];
            a[r + 1] = -a[r + 1];
        }
    };
    for (int k = 0; k < m; ++k) {
        for (int j = 0; j <= k; ++j) {
            const int bj = 4 * j + scale * ip[m + k];
            const int bk = 4 * k + scale * ip[m + j];
            for (int A = 0; A < nA; ++A) {
                const int rA = eighths ? kRevA[A] : A;
                for (int B = 0; B < 4; ++B) {
                    const int p = bj + A * nm + offB[B];
                    const int r = bk + rA * nm + offB[kSwapB[B]];
                    if (j < k || p < r)
                        exchange(p, r);
                    else if (Conj && p == r)
                        a[p + 1] = -a[p + 1];
                }
            }
        }
    }
}

// Reverse the bits of b-bit indices of a short line; Negate reads index -k.
template <int N, bool Negate>
void ReverseShort(float* a) {
    constexpr int bits = N == 16 ? 4 : 3;
    Cx t[N];
    for (int k = 0; k < N; ++k) t[k] = Ld(a, k);
    for (int k = 0; k < N; ++k) {
        const int src = Negate ? (N - k) & (N - 1) : k;
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((src >> b) & 1) << (bits - 1 - b);
        St(a, k, t[r]);
    }
}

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

void CFftd::btfly_32(int n, float* a, const float* w) { FirstStage<false>(n, a, w); }

void CFftd::btfly_I32(int n, float* a, const float* w) { FirstStage<true>(n, a, w); }

void CFftd::bitrv2(int n, const std::int32_t* ip, float* a) { ReverseByOffsets<false>(n, ip, a); }

void CFftd::bitrv2conj(int n, const std::int32_t* ip, float* a) { ReverseByOffsets<true>(n, ip, a); }

void CFftd::bitrv216(float* a) { ReverseShort<16, false>(a); }

void CFftd::bitrv216neg(float* a) { ReverseShort<16, true>(a); }

void CFftd::bitrv208(float* a) { ReverseShort<8, false>(a); }

void CFftd::bitrv208neg(float* a) { ReverseShort<8, true>(a); }

void CFftd::cftrec4(int n, float* a, int nw, const float* w) {
    // The last quarter is split down to a leaf first; then the walk goes
    // backwards block by block, each block finishing its pending splits.
    int m = n;
    while (m > 512) {
        m >>= 2;
        cftmdl1(m, a + (n - m), w + (nw - (m >> 1)));
    }
    cftleaf(m, 1, a + (n - m), nw, w);
    int k = 0;
    for (int j = n - m; j > 0; j -= m) {
        ++k;
        const int isplt = cfttree(m, j, k, a, nw, w);
        cftleaf(m, isplt, a + (j - m), nw, w);
    }
}

int CFftd::cfttree(int n, int j, int k, float* a, int nw, const float* w) {
    int isplt;
    if ((k & 3) != 0) {
        isplt = k & 1;
        if (isplt != 0)
            cftmdl1(n, a + (j - n), w + (nw - (n >> 1)));
        else
            cftmdl2(n, a + (j - n), w + (nw - n));
    } else {
        int m = n;
        int i = k;
        for (; (i & 3) == 0; i >>= 2) m <<= 2;
        isplt = i & 1;
        if (isplt != 0) {
            for (; m > 128; m >>= 2) cftmdl1(m, a + (j - m), w + (nw - (m >> 1)));
        } else {
            for (; m > 128; m >>= 2) cftmdl2(m, a + (j - m), w + (nw - m));
        }
    }
    return isplt;
}

void CFftd::cftleaf(int n, int isplt, float* a, int nw, const float* w) {
    const float* w8 = w + (nw - 8);
    if (n == 512) {
        const float* w32 = w + (nw - 32);
        cftmdl1(128, a, w + (nw - 64));
        cftf161(a, w8);
        cftf162(a + 32, w32);
        cftf161(a + 64, w8);
        cftf161(a + 96, w8);
        cftmdl2(128, a + 128, w + (nw - 128));
        cftf161(a + 128, w8);
        cftf162(a + 160, w32);
        cftf161(a + 192, w8);
        cftf162(a + 224, w32);
        cftmdl1(128, a + 256, w + (nw - 64));
        cftf161(a + 256, w8);
        cftf162(a + 288, w32);
        cftf161(a + 320, w8);
        cftf161(a + 352, w8);
        if (isplt != 0) {
            cftmdl1(128, a + 384, w + (nw - 64));
            cftf161(a + 480, w8);
        } else {
            cftmdl2(128, a + 384, w + (nw - 128));
            cftf162(a + 480, w32);
        }
        cftf161(a + 384, w8);
        cftf162(a + 416, w32);
        cftf161(a + 448, w8);
    } else {
        cftmdl1(64, a, w + (nw - 32));
        cftf081(a, w8);
        cftf082(a + 16, w8);
        cftf081(a + 32, w8);
        cftf081(a + 48, w8);
        cftmdl2(64, a + 64, w + (nw - 64));
        cftf081(a + 64, w8);
        cftf082(a + 80, w8);
        cftf081(a + 96, w8);
        cftf082(a + 112, w8);
        cftmdl1(64, a + 128, w + (nw - 32));
        cftf081(a + 128, w8);
        cftf082(a + 144, w8);
        cftf081(a + 160, w8);
        cftf081(a + 176, w8);
        if (isplt != 0) {
            cftmdl1(64, a + 192, w + (nw - 32));
            cftf081(a + 240, w8);
        } else {
            cftmdl2(64, a + 192, w + (nw - 64));
            cftf082(a + 240, w8);
        }
        cftf081(a + 192, w8);
        cftf082(a + 208, w8);
        cftf081(a + 224, w8);
    }
}

void CFftd::cftmdl1(int n, float* a, const float* w) {
    // A radix-4 split of one block with its own table section (one entry
    // quadruple per sample below q / 2, mirrored above it).
    const int q = n >> 3;
    const int h = q >> 1;
    const float wn4r = w[1];
    {
        const Legs l = Split4(a, 0, q);
        Put4(a, 0, q, l.s0, l.s1, l.d1, l.d3);
    }
    for (int p = 1; p < h; ++p) {
        const Cx w1{w[4 * p], w[4 * p + 1]};
        const Cx w3{w[4 * p + 2], w[4 * p + 3]};
        const Legs l = Split4(a, p, q);
        Put4(a, p, q, l.s0, l.s1, Mul(w1, l.d1), MulConj(w3, l.d3));
        const Legs r = Split4(a, q - p, q);
        Put4(a, q - p, q, r.s0, r.s1, Mul(Flip(w1), r.d1), MulConj(Flip(w3), r.d3));
    }
    const Legs l = Split4(a, h, q);
    Put4(a, h, q, l.s0, l.s1, Rot45(wn4r, l.d1), Rot135(wn4r, l.d3));
}

void CFftd::cftmdl2(int n, float* a, const float* w) {
    // The split of a block that is itself an odd leg: its quarters enter
    // turned by i (x + i y), and the eighth-turn twiddles come from both
    // ends of the section.
    const int q = n >> 3;
    const int h = q >> 1;
    const float wn4r = w[1];
    auto legs = [a, q](int p, Cx& x0, Cx& x1, Cx& x2, Cx& x3) {
        const Cx a0 = Ld(a, p), a1 = Ld(a, p + q), a2 = Ld(a, p + 2 * q), a3 = Ld(a, p + 3 * q);
        x0 = PlusI(a0, a2);
        x1 = MinusI(a0, a2);
        x2 = PlusI(a1, a3);
        x3 = MinusI(a1, a3);
    };
    Cx x0, x1, x2, x3;
    legs(0, x0, x1, x2, x3);
    {
        const Cx y0 = Rot45(wn4r, x2);
        const Cx y1 = Rot45(wn4r, x3);
        Put4(a, 0, q, x0 + y0, x0 - y0, PlusI(x1, y1), MinusI(x1, y1));
    }
    for (int p = 1; p < h; ++p) {
        const Cx w1{w[4 * p], w[4 * p + 1]};
        const Cx w3{w[4 * p + 2], w[4 * p + 3]};
        const int kr = 4 * (q - p);
        const Cx d1{w[kr + 1], w[kr]};
        const Cx d3{w[kr + 3], w[kr + 2]};
        legs(p, x0, x1, x2, x3);
        {
            const Cx y0 = Mul(w1, x0), y2 = Mul(d1, x2);
            const Cx z0 = MulConj(w3, x1), z2 = MulConj(d3, x3);
            Put4(a, p, q, y0 + y2, y0 - y2, z0 + z2, z0 - z2);
        }
        legs(q - p, x0, x1, x2, x3);
        {
            const Cx y0 = Mul(Flip(d1), x0), y2 = Mul(Flip(w1), x2);
            const Cx z0 = MulConj(Flip(d3), x1), z2 = MulConj(Flip(w3), x3);
            Put4(a, q - p, q, y0 + y2, y0 - y2, z0 + z2, z0 - z2);
        }
    }
    const Cx wm{w[2 * q], w[2 * q + 1]};
    legs(h, x0, x1, x2, x3);
    const Cx y0 = Mul(wm, x0), y2 = Mul(Flip(wm), x2);
    const Cx z0 = Mul(Flip(wm), x1), z2 = Mul(wm, x3);
    Put4(a, h, q, y0 + y2, y0 - y2, z0 - z2, z0 + z2);
}

void CFftd::cftfx41(int n, float* a, int nw, const float* w) {
    const float* w8 = w + (nw - 8);
    if (n == 128) {
        cftf161(a, w8);
        cftf162(a + 32, w + (nw - 32));
        cftf161(a + 64, w8);
        cftf161(a + 96, w8);
    } else {
        cftf081(a, w8);
        cftf082(a + 16, w8);
        cftf081(a + 32, w8);
        cftf081(a + 48, w8);
    }
}

void CFftd::cftf161(float* a, const float* w) {
    const float wn4r = w[1];
    const Cx wk1{w[2], w[3]};
    Cx e[16];
    for (int k = 0; k < 16; ++k) e[k] = Ld(a, k);
    Cx y[16];
    // First split: p = 0 .. 3 over the quarters.
    for (int p = 0; p < 4; ++p) {
        const Cx x0 = e[p] + e[p + 8], x1 = e[p] - e[p + 8];
        const Cx x2 = e[p + 4] + e[p + 12], x3 = e[p + 4] - e[p + 12];
        y[p] = x0 + x2;
        y[p + 4] = x0 - x2;
        const Cx d1 = PlusI(x1, x3), d3 = MinusI(x1, x3);
        switch (p) {
            case 0:
                y[8] = d1;
                y[12] = d3;
                break;
            case 1:
                y[9] = Mul(wk1, d1);
                y[13] = Mul(Flip(wk1), d3);
                break;
            case 2:
                y[10] = Rot45(wn4r, d1);
                y[14] = RotM45(wn4r, d3);
                break;
            default:
                y[11] = Mul(Flip(wk1), d1);
                y[15] = Mul(wk1, d3);
                break;
        }
    }
    auto four = [a](int base, Cx x0, Cx x1, Cx x2, Cx x3) {
        St(a, base, x0 + x2);
        St(a, base + 1, x0 - x2);
        St(a, base + 2, PlusI(x1, x3));
        St(a, base + 3, MinusI(x1, x3));
    };
    four(12, y[12] - y[14], y[12] + y[14], y[13] - y[15], y[13] + y[15]);
    four(8, y[8] + y[10], y[8] - y[10], y[9] + y[11], y[9] - y[11]);
    four(4, PlusI(y[4], y[6]), MinusI(y[4], y[6]), Rot45(wn4r, PlusI(y[5], y[7])), Rot45(wn4r, MinusI(y[5], y[7])));
    four(0, y[0] + y[2], y[0] - y[2], y[1] + y[3], y[1] - y[3]);
}

void CFftd::cftf162(float* a, const float* w) {
    const float wn4r = w[1];
    const Cx wk1{w[4], w[5]};
    const Cx wk3{w[6], -w[7]};
    const Cx wk2{w[8], w[9]};
    Cx e[16];
    for (int k = 0; k < 16; ++k) e[k] = Ld(a, k);
    Cx y[16];
    Cx x1 = PlusI(e[0], e[8]);
    Cx x2 = Rot45(wn4r, PlusI(e[4], e[12]));
    y[0] = x1 + x2;
    y[4] = x1 - x2;
    x1 = MinusI(e[0], e[8]);
    x2 = Rot45(wn4r, MinusI(e[4], e[12]));
    y[8] = PlusI(x1, x2);
    y[12] = MinusI(x1, x2);
    x1 = Mul(wk1, PlusI(e[1], e[9]));
    x2 = Mul(Flip(wk3), PlusI(e[5], e[13]));
    y[1] = x1 + x2;
    y[5] = x1 - x2;
    x1 = Mul(wk3, MinusI(e[1], e[9]));
    x2 = MulConj(wk1, MinusI(e[5], e[13]));
    y[9] = x1 - x2;
    y[13] = x1 + x2;
    x1 = Mul(wk2, PlusI(e[2], e[10]));
    x2 = Mul(Flip(wk2), PlusI(e[6], e[14]));
    y[2] = x1 + x2;
    y[6] = x1 - x2;
    x1 = Mul(Flip(wk2), MinusI(e[2], e[10]));
    x2 = Mul(wk2, MinusI(e[6], e[14]));
    y[10] = x1 - x2;
    y[14] = x1 + x2;
    x1 = Mul(wk3, PlusI(e[3], e[11]));
    x2 = Mul(Flip(wk1), PlusI(e[7], e[15]));
    y[3] = x1 + x2;
    y[7] = x1 - x2;
    x1 = MulConj(Flip(wk1), MinusI(e[3], e[11]));
    x2 = Mul(Flip(wk3), MinusI(e[7], e[15]));
    y[11] = x1 + x2;
    y[15] = x1 - x2;

    auto pair = [a](int k, Cx u, Cx v) {
        St(a, k, u + v);
        St(a, k + 1, u - v);
    };
    auto pairI = [a](int k, Cx u, Cx v) {
        St(a, k, PlusI(u, v));
        St(a, k + 1, MinusI(u, v));
    };
    pair(0, y[0] + y[2], y[1] + y[3]);
    pairI(2, y[0] - y[2], y[1] - y[3]);
    pair(4, PlusI(y[4], y[6]), Rot45(wn4r, PlusI(y[5], y[7])));
    pairI(6, MinusI(y[4], y[6]), Rot45(wn4r, MinusI(y[5], y[7])));
    pair(8, y[8] + y[10], y[9] - y[11]);
    pairI(10, y[8] - y[10], y[9] + y[11]);
    pair(12, PlusI(y[12], y[14]), Rot45(wn4r, MinusI(y[13], y[15])));
    pairI(14, MinusI(y[12], y[14]), Rot45(wn4r, PlusI(y[13], y[15])));
}

void CFftd::cftf081(float* a, const float* w) {
    const float wn4r = w[1];
    Cx e[8];
    for (int k = 0; k < 8; ++k) e[k] = Ld(a, k);
    Cx x0 = e[0] + e[4], x1 = e[0] - e[4], x2 = e[2] + e[6], x3 = e[2] - e[6];
    const Cx y0 = x0 + x2, y2 = x0 - x2, y1 = PlusI(x1, x3), y3 = MinusI(x1, x3);
    x0 = e[1] + e[5];
    x1 = e[1] - e[5];
    x2 = e[3] + e[7];
    x3 = e[3] - e[7];
    const Cx y4 = x0 + x2, y6 = x0 - x2;
    const Cx y5 = Rot45(wn4r, PlusI(x1, x3)), y7 = Rot45(wn4r, MinusI(x1, x3));
    St(a, 4, y1 + y5);
    St(a, 5, y1 - y5);
    St(a, 6, PlusI(y3, y7));
    St(a, 7, MinusI(y3, y7));
    St(a, 0, y0 + y4);
    St(a, 1, y0 - y4);
    St(a, 2, PlusI(y2, y6));
    St(a, 3, MinusI(y2, y6));
}

void CFftd::cftf082(float* a, const float* w) {
    const float wn4r = w[1];
    const Cx wk1{w[2], w[3]};
    Cx e[8];
    for (int k = 0; k < 8; ++k) e[k] = Ld(a, k);
    const Cx y0 = PlusI(e[0], e[4]), y1 = MinusI(e[0], e[4]);
    const Cx y2 = Rot45(wn4r, PlusI(e[2], e[6])), y3 = Rot45(wn4r, MinusI(e[2], e[6]));
    const Cx y4 = Mul(wk1, PlusI(e[1], e[5])), y5 = Mul(Flip(wk1), MinusI(e[1], e[5]));
    const Cx y6 = Mul(Flip(wk1), PlusI(e[3], e[7])), y7 = Mul(wk1, MinusI(e[3], e[7]));
    Cx x0 = y0 + y2, x1 = y4 + y6;
    St(a, 0, x0 + x1);
    St(a, 1, x0 - x1);
    x0 = y0 - y2;
    x1 = y4 - y6;
    St(a, 2, PlusI(x0, x1));
    St(a, 3, MinusI(x0, x1));
    x0 = PlusI(y1, y3);
    x1 = y5 - y7;
    St(a, 4, x0 + x1);
    St(a, 5, x0 - x1);
    x0 = MinusI(y1, y3);
    x1 = y5 + y7;
    St(a, 6, PlusI(x0, x1));
    St(a, 7, MinusI(x0, x1));
}

void CFftd::cftf040(float* a) {
    const Cx e0 = Ld(a, 0), e1 = Ld(a, 1), e2 = Ld(a, 2), e3 = Ld(a, 3);
    const Cx x0 = e0 + e2, x1 = e0 - e2, x2 = e1 + e3, x3 = e1 - e3;
    St(a, 0, x0 + x2);
    St(a, 1, PlusI(x1, x3));
    St(a, 2, x0 - x2);
    St(a, 3, MinusI(x1, x3));
}

void CFftd::cftb040(float* a) {
    const Cx e0 = Ld(a, 0), e1 = Ld(a, 1), e2 = Ld(a, 2), e3 = Ld(a, 3);
    const Cx x0 = e0 + e2, x1 = e0 - e2, x2 = e1 + e3, x3 = e1 - e3;
    St(a, 0, x0 + x2);
    St(a, 1, MinusI(x1, x3));
    St(a, 2, x0 - x2);
    St(a, 3, PlusI(x1, x3));
}

void CFftd::cftx020(float* a) {
    const Cx e0 = Ld(a, 0), e1 = Ld(a, 1);
    St(a, 0, e0 + e1);
    St(a, 1, e0 - e1);
}

dcomplex* CFftd::LineFFT_SR(dcomplex* line, int N, int nDirection) {
    if (N <= 1 || !pTable || !pIndex || nTableN < N) return line;
    float* a = reinterpret_cast<float*>(line);
    const int n = 2 * N;
    const int nw = pIndex[0];
    const float* w = pTable;
    const bool back = nDirection != 0;
    if (n > 32) {
        if (back)
            btfly_I32(n, a, w + (nw - (n >> 2)));
        else
            btfly_32(n, a, w + (nw - (n >> 2)));
        if (n > 512)
            cftrec4(n, a, nw, w);
        else if (n > 128)
            cftleaf(n, 1, a, nw, w);
        else
            cftfx41(n, a, nw, w);
        if (back)
            bitrv2conj(n, pIndex, a);
        else
            bitrv2(n, pIndex, a);
    } else if (n == 32) {
        cftf161(a, w + (nw - 8));
        if (back)
            bitrv216neg(a);
        else
            bitrv216(a);
    } else if (n == 16) {
        cftf081(a, w);
        if (back)
            bitrv208neg(a);
        else
            bitrv208(a);
    } else if (n == 8) {
        if (back)
            cftb040(a);
        else
            cftf040(a);
    } else {
        cftx020(a);
    }
    if (back) {
        const float inv = float(N);
        for (int i = 0; i < n; ++i) a[i] /= inv;
    }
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
