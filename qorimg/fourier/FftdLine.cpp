// CFftd's line transforms and their tables, all in single precision.
//
// The split-radix family keeps the cos/sin table w and the offsets ip of the
// published split-radix package (nw = N / 2) so that callers and tests see
// the same tables; the transform itself is an in-place decimation-in-
// frequency split-radix pass (L-shaped butterflies, one length-2 stage, bit
// reversal) over a twiddle line built in double and rounded to float.
#include "qorimg/Fftd.h"

#include "FourierMemory.h"

#include <cmath>
#include <utility>

namespace fm = lumivex::img::fourier;

namespace {

void MakeIpt(int nw, std::int32_t* ip) {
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

// The cos/sin table of nw = N / 2 as the package lays it out.
void MakeWt(int nw, std::int32_t* ip, float* w) {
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
        MakeIpt(nw, ip);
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

void BitReverse(float* a, int N) {
    int j = 0;
    for (int i = 1; i < N; ++i) {
        int k = N >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
        if (i < j) {
            std::swap(a[2 * i], a[2 * j]);
            std::swap(a[2 * i + 1], a[2 * j + 1]);
        }
    }
}

}  // namespace

int CFftd::MakeTableSR(int N) {
    if (N < 1) return 0;
    const std::size_t nip = std::size_t(std::max(N, 2));
    auto* w = static_cast<float*>(fm::AllocAligned(std::size_t(N) * sizeof(float)));
    auto* ip = static_cast<std::int32_t*>(fm::AllocAligned(nip * sizeof(std::int32_t)));
    auto* tw = static_cast<dcomplex*>(fm::AllocAligned(std::size_t(N) * sizeof(dcomplex)));
    if (!w || !ip || !tw) {
        fm::FreeAligned(w);
        fm::FreeAligned(ip);
        fm::FreeAligned(tw);
        return 0;
    }
    for (int i = 0; i < N; ++i) w[i] = 0.0f;
    for (std::size_t i = 0; i < nip; ++i) ip[i] = 0;
    MakeWt(N / 2, ip, w);
    if (N == 1) {
        // Only the offsets' first pair is defined for a single sample.
        ip[0] = 0;
        ip[1] = 1;
    }
    const double step = 2.0 * M_PI / double(N);
    for (int k = 0; k < N; ++k) tw[k] = dcomplex{float(std::cos(step * k)), float(std::sin(step * k))};
    DeleteTables();
    pTable = w;
    pIndex = ip;
    pTwiddle = tw;
    nTableLen = std::size_t(N);
    nTableN = N;
    return 1;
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

void CFftd::SplitRadix(float* x, float* y, int N) const {
    // x and y step by two floats (interleaved samples). Forward kernel,
    // exp(-2 pi i jk / N); the caller exchanges x and y for the other sign.
    const int tstep0 = nTableN / N;
    int n2 = 2 * N;
    for (int m = N; m > 2; m >>= 1) {
        n2 >>= 1;
        const int n4 = n2 >> 2;
        const int tstep = tstep0 * (N / n2);
        for (int j = 0; j < n4; ++j) {
            const dcomplex w1 = pTwiddle[std::size_t(j) * std::size_t(tstep)];
            const dcomplex w3 = pTwiddle[std::size_t(3 * j) * std::size_t(tstep)];
            const float cc1 = w1.re, ss1 = w1.im, cc3 = w3.re, ss3 = w3.im;
            int is = j;
            int id = 2 * n2;
            while (is < N - 1) {
                for (int i0 = is; i0 < N - 1; i0 += id) {
                    const int i1 = i0 + n4, i2 = i1 + n4, i3 = i2 + n4;
                    float r1 = x[2 * i0] - x[2 * i2];
                    x[2 * i0] += x[2 * i2];
                    float r2 = x[2 * i1] - x[2 * i3];
                    x[2 * i1] += x[2 * i3];
                    float s1 = y[2 * i0] - y[2 * i2];
                    y[2 * i0] += y[2 * i2];
                    float s2 = y[2 * i1] - y[2 * i3];
                    y[2 * i1] += y[2 * i3];
                    const float s3 = r1 - s2;
                    r1 += s2;
                    s2 = r2 - s1;
                    r2 += s1;
                    x[2 * i2] = r1 * cc1 - s2 * ss1;
                    y[2 * i2] = -s2 * cc1 - r1 * ss1;
                    x[2 * i3] = s3 * cc3 + r2 * ss3;
                    y[2 * i3] = r2 * cc3 - s3 * ss3;
                }
                is = 2 * id - n2 + j;
                id *= 4;
            }
        }
    }
    int is = 0;
    int id = 4;
    while (is < N - 1) {
        for (int i0 = is; i0 < N; i0 += id) {
            const int i1 = i0 + 1;
            const float r = x[2 * i0];
            x[2 * i0] = r + x[2 * i1];
            x[2 * i1] = r - x[2 * i1];
            const float q = y[2 * i0];
            y[2 * i0] = q + y[2 * i1];
            y[2 * i1] = q - y[2 * i1];
        }
        is = 2 * id - 2;
        id *= 4;
    }
}

dcomplex* CFftd::LineFFT_SR(dcomplex* line, int N, int nDirection) {
    if (N <= 1 || !pTwiddle || nTableN < N) return line;
    float* a = reinterpret_cast<float*>(line);
    if (nDirection == 0) {
        // exp(+2 pi i jk / N): the forward kernel on (im, re).
        SplitRadix(a + 1, a, N);
        BitReverse(a, N);
    } else {
        SplitRadix(a, a + 1, N);
        BitReverse(a, N);
        const float inv = float(N);
        for (int i = 0; i < 2 * N; ++i) a[i] /= inv;
    }
    return line;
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
