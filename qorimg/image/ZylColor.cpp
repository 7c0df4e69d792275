// Colour conversions, the monitor gamma set and the quicksorts.
#include "qorimg/ZylColor.h"

#include "qorreg/Registry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include <immintrin.h>

namespace {

constexpr double kWhite = 5.6508;  // the matrix applied to R = G = B = 1
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.29;
constexpr double kSlope = 7.78;

double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : kSlope * t + 16.0 / 116.0; }

}  // namespace

void CColor::RgbToXyz(double r, double g, double b) {
    const double m = (r + g + b) / 3.0;
    const double e = m >= 1e-7 ? std::pow(m, 2.2 - 1.0) : 1.0;
    m_R = e * r;
    m_G = e * g;
    m_B = e * b;
    m_X = 2.7689 * m_R + 1.7517 * m_G + 1.1302 * m_B;
    m_Y = m_R + 4.5907 * m_G + 0.0601 * m_B;
    m_Z = 0.0565 * m_G + 5.5943 * m_B;
}

void CColor::XyzToRgb(double x, double y, double z) {
    m_X = x;
    m_Y = y;
    m_Z = z;
    double B = (0.0565 * (x - 2.7689 * y) + 10.95948923 * z) / 61.365124684103996;
    double G = (z - 5.5943 * B) / 0.0565;
    double R = y - 4.5907 * G - 0.0601 * B;
    R = std::max(R, 0.0);
    G = std::max(G, 0.0);
    B = std::max(B, 0.0);
    const double m = (R + G + B) / 3.0;
    const double g = m >= 1e-7 ? std::pow(m, 1.0 / 2.2 - 1.0) : 1.0;
    m_R = g * R;
    m_G = g * G;
    m_B = g * B;
}

void CColor::RgbToLab(double r, double g, double b) {
    m_R = r;
    m_G = g;
    m_B = b;
    RgbToXyz(r, g, b);
    const double x = m_X / kWhite, y = m_Y / kWhite, z = m_Z / kWhite;
    m_L = y > kEpsilon ? 116.0 * std::cbrt(y) - 16.0 : kKappa * y;
    m_a = 500.0 * (LabF(x) - LabF(y));
    m_b = 200.0 * (LabF(y) - LabF(z));
}

void CColor::LabToRgb(double l, double a, double b) {
    m_L = l;
    m_a = a;
    m_b = b;
    LabToRgb();
}

void CColor::LabToRgb() {
    const double y = m_L > kKappa * kEpsilon ? std::pow((m_L + 16.0) / 116.0, 3) : m_L / kKappa;
    const double fy = y > kEpsilon ? std::cbrt(y) : kSlope * y + 16.0 / 116.0;
    const double fx = m_a / 500.0 + fy;
    const double fz = fy - m_b / 200.0;
    const double t0 = std::cbrt(kEpsilon);
    const double x = fx > t0 ? fx * fx * fx : (fx - 16.0 / 116.0) / kSlope;
    const double z = fz > t0 ? fz * fz * fz : (fz - 16.0 / 116.0) / kSlope;
    XyzToRgb(kWhite * x, kWhite * y, kWhite * z);
}

// --- Rows of colours ---
//
// The row forms repeat the scalar formulas operation for operation (no
// contraction into fused multiply-adds: the file is built without them), so
// every result keeps its bits. The powers stay the math library's pow per
// value; the cube root is the math library's algorithm written out so that
// it vectorises, used only after it has matched std::cbrt on a probe set.

namespace {

constexpr int kChunk = 256;  // colours per pass over the stack arrays

// The math library's cube root (frexp to [0.5, 1), a degree-6 first guess,
// one rational refinement, the exponent's third back by ldexp) for a finite
// positive normal t.
inline double CubeRootNormal(double t) {
    constexpr double kCbrt2 = 1.2599210498948731648, kSqrCbrt2 = 1.5874010519681994748;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
    const int e = int(bits >> 52) - 1022;
    const double xm = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3fe0000000000000ULL);
    const double u = (0.354895765043919860 +
                      ((1.50819193781584896 +
                        ((-2.11499494167371287 +
                          ((2.44693122563534430 +
                            ((-1.83469277483613086 + (0.784932344976639262 - 0.145263899385486377 * xm) * xm) * xm)) *
                           xm)) *
                         xm)) *
                       xm));
    const double t2 = u * u * u;
    const int r = e % 3;
    const double factor = r == -2   ? 1.0 / kSqrCbrt2
                          : r == -1 ? 1.0 / kCbrt2
                          : r == 0  ? 1.0
                          : r == 1  ? kCbrt2
                                    : kSqrCbrt2;
    const double ym = u * (t2 + 2.0 * xm) / (2.0 * t2 + xm) * factor;
    // ldexp of a normal result: the exponent field moves by e / 3.
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(ym) + (std::uint64_t(std::int64_t(e / 3)) << 52));
}

inline bool PositiveNormal(double t) {
    const std::uint64_t e = std::bit_cast<std::uint64_t>(t) >> 52;  // the sign bit makes it 0x800 or more
    return e != 0 && e < 0x7ff;
}

void CubeRootsScalar(const double* in, int n, double* out) {
    for (int i = 0; i < n; ++i) out[i] = PositiveNormal(in[i]) ? CubeRootNormal(in[i]) : std::cbrt(in[i]);
}

// By the exponent field of a positive normal value: the factor 2^((e mod 3)
// / 3) and the exponent step (e / 3) << 52 of CubeRootNormal.
struct CubeRootSteps {
    double factor[2048];
    std::int64_t step[2048];
};
constexpr CubeRootSteps MakeCubeRootSteps() {
    constexpr double kCbrt2 = 1.2599210498948731648, kSqrCbrt2 = 1.5874010519681994748;
    constexpr double factors[5] = {1.0 / kSqrCbrt2, 1.0 / kCbrt2, 1.0, kCbrt2, kSqrCbrt2};
    CubeRootSteps s{};
    for (int field = 0; field < 2048; ++field) {
        const int e = field - 1022;
        s.factor[field] = factors[2 + e % 3];
        s.step[field] = std::int64_t(std::uint64_t(std::int64_t(e / 3)) << 52);
    }
    return s;
}
constexpr CubeRootSteps kCubeRootSteps = MakeCubeRootSteps();

// CubeRootNormal four lanes at a time, the same operations in the same
// order; lanes that are not positive normal numbers go to std::cbrt.
__attribute__((target("avx2"))) void CubeRootsAvx2(const double* in, int n, double* out) {
    const __m256i mantissa = _mm256_set1_epi64x(0x000fffffffffffffLL), half = _mm256_set1_epi64x(0x3fe0000000000000LL);
    const __m256i one = _mm256_set1_epi64x(1), top = _mm256_set1_epi64x(0x7fd);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d t = _mm256_loadu_pd(in + i);
        const __m256i bits = _mm256_castpd_si256(t);
        const __m256i field = _mm256_srli_epi64(bits, 52);  // the sign bit puts negatives above 0x7ff
        // field - 1 in 0 .. 0x7fd: positive normal (0x7fe is infinity or NaN).
        const __m256i f1 = _mm256_sub_epi64(field, one);
        const __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi64(f1, top), _mm256_cmpgt_epi64(one, field));
        const __m256i safeField = _mm256_andnot_si256(bad, field);
        const __m256d xm = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, mantissa), half));
        __m256d u = _mm256_mul_pd(_mm256_set1_pd(0.145263899385486377), xm);
        u = _mm256_sub_pd(_mm256_set1_pd(0.784932344976639262), u);
        u = _mm256_mul_pd(u, xm);
        u = _mm256_add_pd(_mm256_set1_pd(-1.83469277483613086), u);
        u = _mm256_mul_pd(u, xm);
        u = _mm256_add_pd(_mm256_set1_pd(2.44693122563534430), u);
        u = _mm256_mul_pd(u, xm);
        u = _mm256_add_pd(_mm256_set1_pd(-2.11499494167371287), u);
        u = _mm256_mul_pd(u, xm);
        u = _mm256_add_pd(_mm256_set1_pd(1.50819193781584896), u);
        u = _mm256_mul_pd(u, xm);
        u = _mm256_add_pd(_mm256_set1_pd(0.354895765043919860), u);
        const __m256d t2 = _mm256_mul_pd(_mm256_mul_pd(u, u), u);
        const __m256d two = _mm256_set1_pd(2.0);
        const __m256d num = _mm256_mul_pd(u, _mm256_add_pd(t2, _mm256_mul_pd(two, xm)));
        const __m256d den = _mm256_add_pd(_mm256_mul_pd(two, t2), xm);
        const __m256d factor = _mm256_i64gather_pd(kCubeRootSteps.factor, safeField, 8);
        const __m256d ym = _mm256_mul_pd(_mm256_div_pd(num, den), factor);
        const __m256i step =
            _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kCubeRootSteps.step), safeField, 8);
        _mm256_storeu_pd(out + i, _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(ym), step)));
        if (!_mm256_testz_si256(bad, bad))
            for (int k = i; k < i + 4; ++k)
                if (!PositiveNormal(in[k])) out[k] = std::cbrt(in[k]);
    }
    CubeRootsScalar(in + i, n - i, out + i);
}

void CubeRootsInline(const double* in, int n, double* out) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        CubeRootsAvx2(in, n, out);
    else
        CubeRootsScalar(in, n, out);
}

// Whether the written-out cube root gives this math library's bits: every
// exponent class over a spread of mantissas and the range the conversions
// use.
bool InlineCubeRootMatches() {
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    double in[kChunk], out[kChunk];
    for (int round = 0; round < 64; ++round) {
        for (int i = 0; i < kChunk; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const int exponent = round < 32 ? int(state >> 60) - 8 : int((state >> 53) % 2000) - 1000;
            in[i] = std::ldexp(1.0 + double(state >> 11 & 0xfffffffffffffULL) * 0x1p-52, exponent);
        }
        CubeRootsInline(in, kChunk, out);
        for (int i = 0; i < kChunk; ++i)
            if (std::bit_cast<std::uint64_t>(out[i]) != std::bit_cast<std::uint64_t>(std::cbrt(in[i]))) return false;
    }
    return true;
}

void CubeRootsOf(const double* in, int n, double* out) {
    static const bool inlineMatches = InlineCubeRootMatches();
    if (inlineMatches) {
        CubeRootsInline(in, n, out);
    } else {
        for (int i = 0; i < n; ++i) out[i] = std::cbrt(in[i]);
    }
}

// The brightness factor of RgbToXyz (or XyzToRgb with its exponent), one
// pow per colour above the floor.
void BrightnessFactors(const double* m, int n, double exponent, double* out) {
    for (int i = 0; i < n; ++i) out[i] = m[i] >= 1e-7 ? std::pow(m[i], exponent) : 1.0;
}

__attribute__((target_clones("avx2", "default"))) void MeansOf(const double* __restrict r, const double* __restrict g,
                                                               const double* __restrict b, int n,
                                                               double* __restrict m) {
    for (int i = 0; i < n; ++i) m[i] = (r[i] + g[i] + b[i]) / 3.0;
}

// RgbToXyz after the factor, against the white; the cube-root inputs are
// the values above the threshold (1 elsewhere, not used).
__attribute__((target_clones("avx2", "default"))) void ToWhiteXyz(
    const double* __restrict r, const double* __restrict g, const double* __restrict b, const double* __restrict e,
    int n, double* __restrict x, double* __restrict y, double* __restrict z, double* __restrict cx,
    double* __restrict cy, double* __restrict cz) {
    for (int i = 0; i < n; ++i) {
        const double R = e[i] * r[i], G = e[i] * g[i], B = e[i] * b[i];
        const double X = 2.7689 * R + 1.7517 * G + 1.1302 * B;
        const double Y = R + 4.5907 * G + 0.0601 * B;
        const double Z = 0.0565 * G + 5.5943 * B;
        x[i] = X / kWhite, y[i] = Y / kWhite, z[i] = Z / kWhite;
        cx[i] = x[i] > kEpsilon ? x[i] : 1.0;
        cy[i] = y[i] > kEpsilon ? y[i] : 1.0;
        cz[i] = z[i] > kEpsilon ? z[i] : 1.0;
    }
}

__attribute__((target_clones("avx2", "default"))) void LabOfXyz(const double* __restrict x, const double* __restrict y,
                                                                const double* __restrict z, const double* __restrict rx,
                                                                const double* __restrict ry,
                                                                const double* __restrict rz, int n,
                                                                double* __restrict L, double* __restrict a,
                                                                double* __restrict b) {
    for (int i = 0; i < n; ++i) {
        const double fx = x[i] > kEpsilon ? rx[i] : kSlope * x[i] + 16.0 / 116.0;
        const double fy = y[i] > kEpsilon ? ry[i] : kSlope * y[i] + 16.0 / 116.0;
        const double fz = z[i] > kEpsilon ? rz[i] : kSlope * z[i] + 16.0 / 116.0;
        L[i] = y[i] > kEpsilon ? 116.0 * ry[i] - 16.0 : kKappa * y[i];
        a[i] = 500.0 * (fx - fy);
        b[i] = 200.0 * (fy - fz);
    }
}

// LabToRgb up to the cube root of Y: Y against the white from L, one pow
// per colour above the threshold.
void LabLightness(const double* l, int n, double* y, double* cy) {
    for (int i = 0; i < n; ++i) {
        y[i] = l[i] > kKappa * kEpsilon ? std::pow((l[i] + 16.0) / 116.0, 3) : l[i] / kKappa;
        cy[i] = y[i] > kEpsilon ? y[i] : 1.0;
    }
}

// The rest of LabToRgb and XyzToRgb up to the brightness factor: the
// floored R, G, B and their mean.
__attribute__((target_clones("avx2", "default"))) void RgbOfLab(const double* __restrict a, const double* __restrict b,
                                                                const double* __restrict y, const double* __restrict ry,
                                                                int n, double* __restrict R, double* __restrict G,
                                                                double* __restrict B, double* __restrict m) {
    const double t0 = std::cbrt(kEpsilon);
    for (int i = 0; i < n; ++i) {
        const double fy = y[i] > kEpsilon ? ry[i] : kSlope * y[i] + 16.0 / 116.0;
        const double fx = a[i] / 500.0 + fy;
        const double fz = fy - b[i] / 200.0;
        const double xx = fx > t0 ? fx * fx * fx : (fx - 16.0 / 116.0) / kSlope;
        const double zz = fz > t0 ? fz * fz * fz : (fz - 16.0 / 116.0) / kSlope;
        const double X = kWhite * xx, Y = kWhite * y[i], Z = kWhite * zz;
        double vb = (0.0565 * (X - 2.7689 * Y) + 10.95948923 * Z) / 61.365124684103996;
        double vg = (Z - 5.5943 * vb) / 0.0565;
        double vr = Y - 4.5907 * vg - 0.0601 * vb;
        vr = std::max(vr, 0.0);
        vg = std::max(vg, 0.0);
        vb = std::max(vb, 0.0);
        R[i] = vr, G[i] = vg, B[i] = vb;
        m[i] = (vr + vg + vb) / 3.0;
    }
}

__attribute__((target_clones("avx2", "default"))) void Scale3(const double* __restrict e, int n, double* __restrict r,
                                                              double* __restrict g, double* __restrict b) {
    for (int i = 0; i < n; ++i) r[i] = e[i] * r[i], g[i] = e[i] * g[i], b[i] = e[i] * b[i];
}

}  // namespace

void CColor::CubeRoots(const double* in, int n, double* out) {
    for (int i0 = 0; i0 < n; i0 += kChunk) CubeRootsOf(in + i0, std::min(kChunk, n - i0), out + i0);
}

void CColor::RgbToLab(const double* r, const double* g, const double* b, int n, double* L, double* a, double* bb) {
    double m[kChunk], e[kChunk], x[kChunk], y[kChunk], z[kChunk], cx[kChunk], cy[kChunk], cz[kChunk];
    double rx[kChunk], ry[kChunk], rz[kChunk];
    for (int i0 = 0; i0 < n; i0 += kChunk) {
        const int k = std::min(kChunk, n - i0);
        MeansOf(r + i0, g + i0, b + i0, k, m);
        BrightnessFactors(m, k, 2.2 - 1.0, e);
        ToWhiteXyz(r + i0, g + i0, b + i0, e, k, x, y, z, cx, cy, cz);
        CubeRootsOf(cx, k, rx);
        CubeRootsOf(cy, k, ry);
        CubeRootsOf(cz, k, rz);
        LabOfXyz(x, y, z, rx, ry, rz, k, L + i0, a + i0, bb + i0);
    }
}

void CColor::LabToRgb(const double* l, const double* a, const double* b, int n, double* R, double* G, double* B) {
    double y[kChunk], cy[kChunk], ry[kChunk], m[kChunk], e[kChunk];
    for (int i0 = 0; i0 < n; i0 += kChunk) {
        const int k = std::min(kChunk, n - i0);
        LabLightness(l + i0, k, y, cy);
        CubeRootsOf(cy, k, ry);
        RgbOfLab(a + i0, b + i0, y, ry, k, R + i0, G + i0, B + i0, m);
        BrightnessFactors(m, k, 1.0 / 2.2 - 1.0, e);
        Scale3(e, k, R + i0, G + i0, B + i0);
    }
}

// --- CGamma ---

CGamma::CGamma() { Calc(); }

void CGamma::Calc() {
    const int n = m_nTableSize;
    for (int c = 0; c < 3; ++c) {
        auto& table = m_Table[static_cast<std::size_t>(c)];
        table.assign(static_cast<std::size_t>(n), 0.0);
        const double exponent = m_fGamma * m_fColor[c];
        for (int i = 0; i < n; ++i) {
            const double t = std::clamp(std::pow(double(i) / double(n - 1), exponent), 0.0, 1.0);
            table[static_cast<std::size_t>(i)] =
                double(static_cast<long long>(t * (m_fWhite[c] - m_fBlack[c]) + m_fBlack[c]));
        }
    }
}

void CGamma::Init() {
    m_fGamma = 1.0;
    m_fColor = {1.0, 1.0, 1.0};
    m_fBlack = {0.0, 0.0, 0.0};
    m_fWhite = {255.0, 255.0, 255.0};
    Calc();
}

double CGamma::Convert(double v, int colour) const noexcept {
    // Truncation toward zero, then the clamp (NaN reads entry 0).
    const double t = std::trunc(v);
    const int i = t >= 255.0 ? 255 : (t > 0.0 ? static_cast<int>(t) : 0);
    return m_Table[static_cast<std::size_t>(colour)][static_cast<std::size_t>(i)];
}

bool CGamma::IsPure() const noexcept {
    for (int c = 0; c < 3; ++c)
        if (m_fColor[c] != 1.0 || m_fBlack[c] != 0.0 || m_fWhite[c] - m_fBlack[c] != 255.0) return false;
    return true;
}

namespace {
constexpr const char* kSection = "Gamma";
constexpr const char* kNames[10] = {"Gray",     "Red",     "Green",  "Blue",     "RedMIN",
                                    "GreenMIN", "BlueMIN", "RedMAX", "GreenMAX", "BlueMAX"};
}  // namespace

void CGamma::Load() {
    using lumivex::CRegistry;
    double* targets[10] = {&m_fGamma,    &m_fColor[0], &m_fColor[1], &m_fColor[2], &m_fBlack[0],
                           &m_fBlack[1], &m_fBlack[2], &m_fWhite[0], &m_fWhite[1], &m_fWhite[2]};
    const double defaults[10] = {1, 1, 1, 1, 0, 0, 0, 255, 255, 255};
    for (int i = 0; i < 10; ++i) CRegistry::Read(kSection, kNames[i], defaults[i], targets[i]);
    CRegistry::Read(kSection, "ON", 0, &m_bOn, CRegistry::TYPE_BOOL);
    Calc();
}

void CGamma::Save() const {
    using lumivex::CRegistry;
    // Save has no result to give: a write the store refuses leaves the
    // stored set as it was, and the next Load reads that set.
    if (m_bOn) {
        const double values[10] = {m_fGamma,    m_fColor[0], m_fColor[1], m_fColor[2], m_fBlack[0],
                                   m_fBlack[1], m_fBlack[2], m_fWhite[0], m_fWhite[1], m_fWhite[2]};
        for (int i = 0; i < 10; ++i) (void)CRegistry::Write(kSection, kNames[i], values[i]);
    }
    (void)CRegistry::Write(kSection, "ON", m_bOn, CRegistry::TYPE_BOOL);
}

// --- QuickSort ---

namespace {

template <class T>
void QuickSortImpl(T* values, int first, int last) {
    while (first < last) {
        // The element after the middle is the pivot.
        const T pivot = values[(first + last) / 2 + 1];
        int i = first, j = last;
        for (;;) {
            while (values[i] < pivot) ++i;
            while (values[j] > pivot) --j;
            if (i >= j) break;
            std::swap(values[i], values[j]);
            ++i;
            --j;
        }
        if (first < i - 1) QuickSortImpl(values, first, i - 1);
        first = j + 1;
    }
}

}  // namespace

void QuickSort(float* values, int first, int last) { QuickSortImpl(values, first, last); }

void QuickSort(double* values, int first, int last) { QuickSortImpl(values, first, last); }
