// The split-radix line transform of CFftd as templates over the sample
// component type T: float for one line, or a vector of floats that carries
// the same component of several lines side by side (lane l of every element
// belongs to line l). Every lane then goes through exactly the operations a
// float line does, in the same order, so a vector transform gives each line
// the bits of its own scalar transform.
//
// Samples are component pairs; n counts components (two per sample). The
// tables are the float tables of CFftd::MakeTableSR: w (nw = ip[0] wide
// sections) and the offsets ip. See FftdLine.cpp for the package's rules.
//
// A file that compiles these for another instruction set names a namespace
// of its own in LUMIVEX_SPLIT_RADIX_NAMESPACE, so that no inline function
// of one build can stand in for the other's.
#pragma once

#include <cstdint>
#include <utility>

#ifndef LUMIVEX_SPLIT_RADIX_NAMESPACE
#define LUMIVEX_SPLIT_RADIX_NAMESPACE sr
#endif

namespace lumivex::img::fourier::LUMIVEX_SPLIT_RADIX_NAMESPACE {

// A sample, and a twiddle (always float).
template <class T>
struct Cx {
    T r;
    T i;
};
using Tw = Cx<float>;

template <class T>
inline Cx<T> Ld(const T* a, int k) {
    return Cx<T>{a[2 * k], a[2 * k + 1]};
}
template <class T>
inline void St(T* a, int k, Cx<T> v) {
    a[2 * k] = v.r;
    a[2 * k + 1] = v.i;
}
template <class T>
inline Cx<T> operator+(Cx<T> x, Cx<T> y) {
    return Cx<T>{x.r + y.r, x.i + y.i};
}
template <class T>
inline Cx<T> operator-(Cx<T> x, Cx<T> y) {
    return Cx<T>{x.r - y.r, x.i - y.i};
}
// x + i y and x - i y.
template <class T>
inline Cx<T> PlusI(Cx<T> x, Cx<T> y) {
    return Cx<T>{x.r - y.i, x.i + y.r};
}
template <class T>
inline Cx<T> MinusI(Cx<T> x, Cx<T> y) {
    return Cx<T>{x.r + y.i, x.i - y.r};
}
// w x, and conj(w) x (the table keeps exp(3 i t) as (cos, -sin)).
template <class T>
inline Cx<T> Mul(Tw w, Cx<T> x) {
    return Cx<T>{w.r * x.r - w.i * x.i, w.r * x.i + w.i * x.r};
}
template <class T>
inline Cx<T> MulConj(Tw w, Cx<T> x) {
    return Cx<T>{w.r * x.r + w.i * x.i, w.r * x.i - w.i * x.r};
}
// (cos t, sin t) -> (sin t, cos t): the twiddle of the mirrored index.
inline Tw Flip(Tw w) { return Tw{w.i, w.r}; }
// x exp(i pi / 4), x exp(-i pi / 4) and x exp(3 i pi / 4), c = cos(pi / 4).
template <class T>
inline Cx<T> Rot45(float c, Cx<T> x) {
    return Cx<T>{c * (x.r - x.i), c * (x.i + x.r)};
}
template <class T>
inline Cx<T> RotM45(float c, Cx<T> x) {
    return Cx<T>{c * (x.r + x.i), c * (x.i - x.r)};
}
template <class T>
inline Cx<T> Rot135(float c, Cx<T> x) {
    return Cx<T>{-c * (x.r + x.i), -c * (x.i - x.r)};
}

// One radix-4 split of samples p, p + q, p + 2q, p + 3q: the two sums for
// the half that continues as a plain transform and the two differences
// x1 +- i x3 that still need their twiddles.
template <class T>
struct Legs {
    Cx<T> s0, s1, d1, d3;
};

template <bool Conj, class T>
inline Cx<T> LdC(const T* a, int k) {
    if constexpr (Conj)
        return Cx<T>{a[2 * k], -a[2 * k + 1]};
    else
        return Ld(a, k);
}

template <bool Conj = false, class T>
inline Legs<T> Split4(const T* a, int p, int q) {
    const Cx<T> a0 = LdC<Conj>(a, p), a1 = LdC<Conj>(a, p + q);
    const Cx<T> a2 = LdC<Conj>(a, p + 2 * q), a3 = LdC<Conj>(a, p + 3 * q);
    const Cx<T> x0 = a0 + a2, x1 = a0 - a2, x2 = a1 + a3, x3 = a1 - a3;
    return Legs<T>{x0 + x2, x0 - x2, PlusI(x1, x3), MinusI(x1, x3)};
}

template <class T>
inline void Put4(T* a, int p, int q, Cx<T> v0, Cx<T> v1, Cx<T> v2, Cx<T> v3) {
    St(a, p, v0);
    St(a, p + q, v1);
    St(a, p + 2 * q, v2);
    St(a, p + 3 * q, v3);
}

// The first radix-4 stage over the whole line (q = N / 4), odd twiddles
// formed from their even neighbours; Conj reads the input conjugated.
template <bool Conj, class T>
void FirstStage(int n, T* a, const float* w) {
    const int q = n >> 3;
    const int h = q >> 1;
    const float wn4r = w[1];
    const float csc1 = w[2];
    const float csc3 = w[3];
    auto even1 = [&](int p) { return p == 0 ? Tw{1.0f, 0.0f} : p == h ? Tw{wn4r, wn4r} : Tw{w[2 * p], w[2 * p + 1]}; };
    auto even3 = [&](int p) {
        return p == 0 ? Tw{1.0f, 0.0f} : p == h ? Tw{-wn4r, -wn4r} : Tw{w[2 * p + 2], w[2 * p + 3]};
    };
    {
        const Legs<T> l = Split4<Conj>(a, 0, q);
        Put4(a, 0, q, l.s0, l.s1, l.d1, l.d3);
    }
    for (int p = 1; p < h; ++p) {
        Tw w1, w3;
        if (p & 1) {
            const Tw lo1 = even1(p - 1), hi1 = even1(p + 1), lo3 = even3(p - 1), hi3 = even3(p + 1);
            w1 = Tw{csc1 * (lo1.r + hi1.r), csc1 * (lo1.i + hi1.i)};
            w3 = Tw{csc3 * (lo3.r + hi3.r), csc3 * (lo3.i + hi3.i)};
        } else {
            w1 = even1(p);
            w3 = even3(p);
        }
        const Legs<T> l = Split4<Conj>(a, p, q);
        Put4(a, p, q, l.s0, l.s1, Mul(w1, l.d1), MulConj(w3, l.d3));
        const Legs<T> r = Split4<Conj>(a, q - p, q);
        Put4(a, q - p, q, r.s0, r.s1, Mul(Flip(w1), r.d1), MulConj(Flip(w3), r.d3));
    }
    const Legs<T> l = Split4<Conj>(a, h, q);
    Put4(a, h, q, l.s0, l.s1, Rot45(wn4r, l.d1), Rot135(wn4r, l.d3));
}

// The bit reversal of bitrv2 and bitrv2conj. ip[m + k] holds the reversed
// offset of block k; inside a block the samples at the offsets A * nm (A's
// two bits reversed between the partners when the line splits into eighths)
// and {0, nh, 2, nh + 2} (nh and 2 exchanged) complete the reversal.
template <bool Conj, class T>
void ReverseByOffsets(int n, const std::int32_t* ip, T* a) {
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
template <int N, bool Negate, class T>
void ReverseShort(T* a) {
    constexpr int bits = N == 16 ? 4 : 3;
    Cx<T> t[N];
    for (int k = 0; k < N; ++k) t[k] = Ld(a, k);
    for (int k = 0; k < N; ++k) {
        const int src = Negate ? (N - k) & (N - 1) : k;
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((src >> b) & 1) << (bits - 1 - b);
        St(a, k, t[r]);
    }
}

template <class T>
void cftmdl1(int n, T* a, const float* w) {
    // A radix-4 split of one block with its own table section (one entry
    // quadruple per sample below q / 2, mirrored above it).
    const int q = n >> 3;
    const int h = q >> 1;
    const float wn4r = w[1];
    {
        const Legs<T> l = Split4(a, 0, q);
        Put4(a, 0, q, l.s0, l.s1, l.d1, l.d3);
    }
    for (int p = 1; p < h; ++p) {
        const Tw w1{w[4 * p], w[4 * p + 1]};
        const Tw w3{w[4 * p + 2], w[4 * p + 3]};
        const Legs<T> l = Split4(a, p, q);
        Put4(a, p, q, l.s0, l.s1, Mul(w1, l.d1), MulConj(w3, l.d3));
        const Legs<T> r = Split4(a, q - p, q);
        Put4(a, q - p, q, r.s0, r.s1, Mul(Flip(w1), r.d1), MulConj(Flip(w3), r.d3));
    }
    const Legs<T> l = Split4(a, h, q);
    Put4(a, h, q, l.s0, l.s1, Rot45(wn4r, l.d1), Rot135(wn4r, l.d3));
}

template <class T>
void cftmdl2(int n, T* a, const float* w) {
    // The split of a block that is itself an odd leg: its quarters enter
    // turned by i (x + i y), and the eighth-turn twiddles come from both
    // ends of the section.
    const int q = n >> 3;
    const int h = q >> 1;
    const float wn4r = w[1];
    auto legs = [a, q](int p, Cx<T>& x0, Cx<T>& x1, Cx<T>& x2, Cx<T>& x3) {
        const Cx<T> a0 = Ld(a, p), a1 = Ld(a, p + q), a2 = Ld(a, p + 2 * q), a3 = Ld(a, p + 3 * q);
        x0 = PlusI(a0, a2);
        x1 = MinusI(a0, a2);
        x2 = PlusI(a1, a3);
        x3 = MinusI(a1, a3);
    };
    Cx<T> x0, x1, x2, x3;
    legs(0, x0, x1, x2, x3);
    {
        const Cx<T> y0 = Rot45(wn4r, x2);
        const Cx<T> y1 = Rot45(wn4r, x3);
        Put4(a, 0, q, x0 + y0, x0 - y0, PlusI(x1, y1), MinusI(x1, y1));
    }
    for (int p = 1; p < h; ++p) {
        const Tw w1{w[4 * p], w[4 * p + 1]};
        const Tw w3{w[4 * p + 2], w[4 * p + 3]};
        const int kr = 4 * (q - p);
        const Tw d1{w[kr + 1], w[kr]};
        const Tw d3{w[kr + 3], w[kr + 2]};
        legs(p, x0, x1, x2, x3);
        {
            const Cx<T> y0 = Mul(w1, x0), y2 = Mul(d1, x2);
            const Cx<T> z0 = MulConj(w3, x1), z2 = MulConj(d3, x3);
            Put4(a, p, q, y0 + y2, y0 - y2, z0 + z2, z0 - z2);
        }
        legs(q - p, x0, x1, x2, x3);
        {
            const Cx<T> y0 = Mul(Flip(d1), x0), y2 = Mul(Flip(w1), x2);
            const Cx<T> z0 = MulConj(Flip(d3), x1), z2 = MulConj(Flip(w3), x3);
            Put4(a, q - p, q, y0 + y2, y0 - y2, z0 + z2, z0 - z2);
        }
    }
    const Tw wm{w[2 * q], w[2 * q + 1]};
    legs(h, x0, x1, x2, x3);
    const Cx<T> y0 = Mul(wm, x0), y2 = Mul(Flip(wm), x2);
    const Cx<T> z0 = Mul(Flip(wm), x1), z2 = Mul(wm, x3);
    Put4(a, h, q, y0 + y2, y0 - y2, z0 - z2, z0 + z2);
}

template <class T>
void cftf161(T* a, const float* w) {
    const float wn4r = w[1];
    const Tw wk1{w[2], w[3]};
    Cx<T> e[16];
    for (int k = 0; k < 16; ++k) e[k] = Ld(a, k);
    Cx<T> y[16];
    // First split: p = 0 .. 3 over the quarters.
    for (int p = 0; p < 4; ++p) {
        const Cx<T> x0 = e[p] + e[p + 8], x1 = e[p] - e[p + 8];
        const Cx<T> x2 = e[p + 4] + e[p + 12], x3 = e[p + 4] - e[p + 12];
        y[p] = x0 + x2;
        y[p + 4] = x0 - x2;
        const Cx<T> d1 = PlusI(x1, x3), d3 = MinusI(x1, x3);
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
    auto four = [a](int base, Cx<T> x0, Cx<T> x1, Cx<T> x2, Cx<T> x3) {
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

template <class T>
void cftf162(T* a, const float* w) {
    const float wn4r = w[1];
    const Tw wk1{w[4], w[5]};
    const Tw wk3{w[6], -w[7]};
    const Tw wk2{w[8], w[9]};
    Cx<T> e[16];
    for (int k = 0; k < 16; ++k) e[k] = Ld(a, k);
    Cx<T> y[16];
    Cx<T> x1 = PlusI(e[0], e[8]);
    Cx<T> x2 = Rot45(wn4r, PlusI(e[4], e[12]));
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

    auto pair = [a](int k, Cx<T> u, Cx<T> v) {
        St(a, k, u + v);
        St(a, k + 1, u - v);
    };
    auto pairI = [a](int k, Cx<T> u, Cx<T> v) {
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

template <class T>
void cftf081(T* a, const float* w) {
    const float wn4r = w[1];
    Cx<T> e[8];
    for (int k = 0; k < 8; ++k) e[k] = Ld(a, k);
    Cx<T> x0 = e[0] + e[4], x1 = e[0] - e[4], x2 = e[2] + e[6], x3 = e[2] - e[6];
    const Cx<T> y0 = x0 + x2, y2 = x0 - x2, y1 = PlusI(x1, x3), y3 = MinusI(x1, x3);
    x0 = e[1] + e[5];
    x1 = e[1] - e[5];
    x2 = e[3] + e[7];
    x3 = e[3] - e[7];
    const Cx<T> y4 = x0 + x2, y6 = x0 - x2;
    const Cx<T> y5 = Rot45(wn4r, PlusI(x1, x3)), y7 = Rot45(wn4r, MinusI(x1, x3));
    St(a, 4, y1 + y5);
    St(a, 5, y1 - y5);
    St(a, 6, PlusI(y3, y7));
    St(a, 7, MinusI(y3, y7));
    St(a, 0, y0 + y4);
    St(a, 1, y0 - y4);
    St(a, 2, PlusI(y2, y6));
    St(a, 3, MinusI(y2, y6));
}

template <class T>
void cftf082(T* a, const float* w) {
    const float wn4r = w[1];
    const Tw wk1{w[2], w[3]};
    Cx<T> e[8];
    for (int k = 0; k < 8; ++k) e[k] = Ld(a, k);
    const Cx<T> y0 = PlusI(e[0], e[4]), y1 = MinusI(e[0], e[4]);
    const Cx<T> y2 = Rot45(wn4r, PlusI(e[2], e[6])), y3 = Rot45(wn4r, MinusI(e[2], e[6]));
    const Cx<T> y4 = Mul(wk1, PlusI(e[1], e[5])), y5 = Mul(Flip(wk1), MinusI(e[1], e[5]));
    const Cx<T> y6 = Mul(Flip(wk1), PlusI(e[3], e[7])), y7 = Mul(wk1, MinusI(e[3], e[7]));
    Cx<T> x0 = y0 + y2, x1 = y4 + y6;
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

template <class T>
void cftf040(T* a) {
    const Cx<T> e0 = Ld(a, 0), e1 = Ld(a, 1), e2 = Ld(a, 2), e3 = Ld(a, 3);
    const Cx<T> x0 = e0 + e2, x1 = e0 - e2, x2 = e1 + e3, x3 = e1 - e3;
    St(a, 0, x0 + x2);
    St(a, 1, PlusI(x1, x3));
    St(a, 2, x0 - x2);
    St(a, 3, MinusI(x1, x3));
}

template <class T>
void cftb040(T* a) {
    const Cx<T> e0 = Ld(a, 0), e1 = Ld(a, 1), e2 = Ld(a, 2), e3 = Ld(a, 3);
    const Cx<T> x0 = e0 + e2, x1 = e0 - e2, x2 = e1 + e3, x3 = e1 - e3;
    St(a, 0, x0 + x2);
    St(a, 1, MinusI(x1, x3));
    St(a, 2, x0 - x2);
    St(a, 3, PlusI(x1, x3));
}

template <class T>
void cftx020(T* a) {
    const Cx<T> e0 = Ld(a, 0), e1 = Ld(a, 1);
    St(a, 0, e0 + e1);
    St(a, 1, e0 - e1);
}

template <class T>
void cftleaf(int n, int isplt, T* a, int nw, const float* w) {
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

template <class T>
int cfttree(int n, int j, int k, T* a, int nw, const float* w) {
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

template <class T>
void cftrec4(int n, T* a, int nw, const float* w) {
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

template <class T>
void cftfx41(int n, T* a, int nw, const float* w) {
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

// The line transform of N samples (N > 1, tables of N or longer):
// forward exp(+2 pi i jk / N) unscaled, back exp(-2 pi i jk / N) / N.
template <class T>
void Line(T* a, int N, bool back, const float* w, const std::int32_t* ip) {
    const int n = 2 * N;
    const int nw = ip[0];
    if (n > 32) {
        if (back)
            FirstStage<true>(n, a, w + (nw - (n >> 2)));
        else
            FirstStage<false>(n, a, w + (nw - (n >> 2)));
        if (n > 512)
            cftrec4(n, a, nw, w);
        else if (n > 128)
            cftleaf(n, 1, a, nw, w);
        else
            cftfx41(n, a, nw, w);
        if (back)
            ReverseByOffsets<true>(n, ip, a);
        else
            ReverseByOffsets<false>(n, ip, a);
    } else if (n == 32) {
        cftf161(a, w + (nw - 8));
        if (back)
            ReverseShort<16, true>(a);
        else
            ReverseShort<16, false>(a);
    } else if (n == 16) {
        cftf081(a, w);
        if (back)
            ReverseShort<8, true>(a);
        else
            ReverseShort<8, false>(a);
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
}

}  // namespace lumivex::img::fourier::LUMIVEX_SPLIT_RADIX_NAMESPACE
