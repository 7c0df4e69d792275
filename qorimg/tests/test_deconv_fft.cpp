// The deconvolutions' own transforms against FFTW (double precision as the
// reference, single precision as a peer): the mixed-radix complex transform
// for lengths with small, mixed and prime factors, its factor tables and
// round trip; the power-of-two real transform's packed 1-D and 2-D layouts
// (conj(fft) / sqrt n), its combination and separable round trips, the
// spectral product as a circular correlation, one-row grids and lengths
// beyond 16384; and the small integer and move helpers.
#include "qorimg/DeconvolutionCore.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace dc = lumivex::deconv;

namespace {

using cd = std::complex<double>;

// The fixed seed repeats the same values in [-1, 1) on each run, so a failing length can be
// reproduced. n counts floats, so a complex line of n values asks for 2n.
std::vector<float> RandomValues(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Widens n interleaved pairs to double and lets FFTW overwrite them in place. Neither direction is
// scaled, so a forward and a backward pass together multiply by n. FFTW_ESTIMATE matters here: it
// plans without touching the arrays, whereas a measuring plan would destroy the values already
// filled in.
std::vector<cd> Dft(const std::vector<float>& interleaved, int n, int sign) {
    std::vector<cd> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = cd(interleaved[2 * i], interleaved[2 * i + 1]);
    auto* p = reinterpret_cast<fftw_complex*>(v.data());
    fftw_plan plan = fftw_plan_dft_1d(n, p, p, sign, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return v;
}

// The same unscaled in-place transform in single precision. The result stays interleaved floats,
// so RelError can take it as the tested side against the double reference.
std::vector<float> DftSingle(const std::vector<float>& interleaved, int n, int sign) {
    std::vector<float> v = interleaved;
    auto* p = reinterpret_cast<fftwf_complex*>(v.data());
    fftwf_plan plan = fftwf_plan_dft_1d(n, p, p, sign, FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    return v;
}

// Largest difference relative to the largest magnitude of the reference.
double RelError(const std::vector<float>& got, const std::vector<cd>& want) {
    // The length comes from want, and got must hold two floats for each of its values.
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        worst = std::max(worst, std::abs(cd(got[2 * i], got[2 * i + 1]) - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    // An all-zero reference has no magnitude to divide by, so the absolute difference is returned
    // instead.
    return scale > 0 ? worst / scale : worst;
}

// Trial division up to the square root is enough for the few thousand at most that the factor
// table asks about.
bool IsPrime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

}  // namespace

// Two bounds are applied to both directions of each length: an absolute tolerance against the
// double reference, and one relative to what single-precision FFTW reaches on the same input.
TEST(DeconvComplexFft, MatchesFftwForLengthsOfEveryKind) {
    // Small lengths one by one, then powers, products of the special radixes
    // and of larger odd factors, and primes (one general pass).
    std::vector<int> lengths;
    for (int n = 1; n <= 64; ++n) lengths.push_back(n);
    for (int n : {96,  97,   100,  121,  125,  128,  169,  243,  289,  343,  360,  500,  512,  625, 729,
                  997, 1000, 1001, 1024, 1331, 2003, 2048, 2310, 2401, 3000, 3125, 4093, 4095, 4096})
        lengths.push_back(n);
    for (const int n : lengths) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // ComplexFftInit fills this array, and the factor query and both directions read it, so it
        // has to run first and with the same n. The 4n + 15 floats are the size used for the
        // one-line transforms throughout these tests.
        std::vector<float> work(4 * std::size_t(n) + 15, 0.0f);
        dc::ComplexFftInit(n, work.data());
        const auto x = RandomValues(2 * std::size_t(n), unsigned(n));
        // A general pass sums in the order of its radix: its error grows
        // with the largest factor; the others with the logarithm.
        int largest = 1;
        for (int f : dc::ComplexFftFactors(n, work.data())) largest = std::max(largest, f);
        // The comparison acts as a factor of 0 or 1, so the square-root term counts only for
        // factors above 5. For n = 64 the bound is 2e-6 * 7 = 1.4e-5; for the prime 97 it is about
        // 1.52e-5 + 0.39e-5 = 1.9e-5. For n = 1 the logarithm is 0 and 2e-6 remains.
        const double tol = 2e-6 * (std::log2(double(n)) + 1.0) + 4e-7 * std::sqrt(double(largest)) * (largest > 5);
        for (const int sign : {-1, 1}) {
            // The transforms work in place, so x is copied and stays intact for the other sign and
            // for both FFTW runs.
            auto got = x;
            if (sign < 0)
                dc::ComplexFftForward(n, got.data(), work.data());
            else
                dc::ComplexFftBackward(n, got.data(), work.data());
            const auto want = Dft(x, n, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD);
            EXPECT_LT(RelError(got, want), tol) << "sign " << sign;
            // Single-precision FFTW is no nearer the double reference by
            // more than the general pass's own rounding.
            const auto peer = DftSingle(x, n, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD);
            // The tol / 2 term keeps the bound above zero where the peer is exact. At n = 1 the
            // transform is the identity, the peer's error is 0, and eight times that would leave
            // nothing for a strict less-than to pass.
            EXPECT_LT(RelError(got, want), RelError(peer, want) * 8 + tol / 2) << "sign " << sign;
        }
    }
}

// Checks the tables without FFTW: the expected factors, the flat spectrum of an impulse, and the
// return of random values after both directions.
TEST(DeconvComplexFft, FactorTablesImpulseAndRoundTrip) {
    struct Row {
        int n;
        std::vector<int> factors;
    };
    // The vectors are compared in order, so the rows fix the sequence as well as the factors:
    // ascending, with twos paired into fours and at most one 2 left over. 128 is 2 * 4 * 4 * 4 and
    // 360 is 2 * 3 * 3 * 4 * 5. A prime such as 4099 stays whole.
    for (const Row& r :
         {Row{64, {4, 4, 4}}, Row{128, {2, 4, 4, 4}}, Row{360, {2, 3, 3, 4, 5}}, Row{97, {97}},
          Row{6000, {3, 4, 4, 5, 5, 5}}, Row{4099, {4099}}, Row{2, {2}}, Row{8, {2, 4}}, Row{98, {2, 7, 7}}}) {
        std::vector<float> work(4 * std::size_t(r.n) + 15, 0.0f);
        dc::ComplexFftInit(r.n, work.data());
        EXPECT_EQ(dc::ComplexFftFactors(r.n, work.data()), r.factors) << r.n;
        // In these rows a length stands as its own only factor just when it is prime: for 97 both
        // sides of the comparison are true, for 360 both are false.
        EXPECT_TRUE(IsPrime(r.n) == (r.factors.size() == 1 && r.factors[0] == r.n) || r.n == 2) << r.n;
        // A unit impulse at index 0 transforms to 1 + 0i at each frequency. The twiddle factors
        // only ever multiply zeros, so no rounding enters and the comparison can be exact; a
        // negative zero still compares equal to 0.
        std::vector<float> impulse(2 * std::size_t(r.n), 0.0f);
        impulse[0] = 1.0f;
        dc::ComplexFftForward(r.n, impulse.data(), work.data());
        for (int i = 0; i < r.n; ++i) {
            ASSERT_EQ(impulse[2 * i], 1.0f) << r.n << " at " << i;
            ASSERT_EQ(impulse[2 * i + 1], 0.0f) << r.n << " at " << i;
        }
        const auto x = RandomValues(2 * std::size_t(r.n), 99);
        auto y = x;
        dc::ComplexFftForward(r.n, y.data(), work.data());
        dc::ComplexFftBackward(r.n, y.data(), work.data());
        double worst = 0;
        // Neither direction scales, so the pair returns n times the input: with n = 64 a value of
        // 0.5 comes back as 32. The division by n belongs to the caller.
        for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, double(std::fabs(y[i] / r.n - x[i])));
        EXPECT_LT(worst, 1e-5) << r.n;
    }
    // Length 1 leaves the value and its (uninitialised) work alone.
    std::vector<float> one = {3.5f, -2.0f}, work(19, 7.0f);
    // 19 is 4 * 1 + 15, the usual work size for n = 1. The filler 7 reveals a write by any of the
    // three calls, the initialisation included.
    dc::ComplexFftInit(1, work.data());
    dc::ComplexFftForward(1, one.data(), work.data());
    dc::ComplexFftBackward(1, one.data(), work.data());
    EXPECT_EQ(one, (std::vector<float>{3.5f, -2.0f}));
    EXPECT_EQ(work, std::vector<float>(19, 7.0f));
}

namespace {

// The packed layout of conj(fft(x)) / sqrt(n) from FFTW in double.
std::vector<double> PackedReference(const std::vector<float>& x) {
    // The real-to-complex plan returns only frequencies 0 to n/2, since those above are conjugates
    // of these for real input. n = 1 also works: one output value, and no imaginary part to store.
    const int n = int(x.size());
    std::vector<double> in(x.begin(), x.end());
    std::vector<cd> out(std::size_t(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    const double s = 1.0 / std::sqrt(double(n));
    std::vector<double> packed(static_cast<std::size_t>(n));
    // Real parts fill places 0 to n/2, and the negated imaginary parts of frequencies 1 to n/2 - 1
    // follow. For n = 8 that is five reals at 0 to 4 and three imaginaries at 5 to 7. Frequencies
    // 0 and n/2 are purely real, which is why n places are enough.
    for (int k = 0; k <= n / 2; ++k) packed[std::size_t(k)] = out[std::size_t(k)].real() * s;
    for (int k = 1; k < n / 2; ++k) packed[std::size_t(n / 2 + k)] = -out[std::size_t(k)].imag() * s;
    return packed;
}

// Each real value becomes a complex one with zero imaginary part. FFTW takes the slowest-varying
// dimension first, so ny goes before nx, and frequency (ky, kx) is found at ky * nx + kx. The
// result is not scaled.
std::vector<cd> Fft2(const std::vector<float>& g, int nx, int ny) {
    std::vector<cd> v(g.begin(), g.end());
    auto* p = reinterpret_cast<fftw_complex*>(v.data());
    fftw_plan plan = fftw_plan_dft_2d(ny, nx, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return v;
}

// Sides are passed as base-2 logarithms: Grid(7, 5) is 128 wide and 32 high.
dc::MemOperatorState Grid(int lx, int ly) {
    dc::MemOperatorState s;
    s.log2x = lx;
    s.log2y = ly;
    return s;
}

}  // namespace

TEST(DeconvRealFft, PackedLayoutOfTheDocumentedExampleAndOfEveryLength) {
    // One table serves the length-8 example and then lengths 1 to 131072, so the transform has to
    // cope with a table last used for another length.
    dc::RealFftTable table;
    const std::vector<float> x = {1, 2, 5, 3, 3, 5, 2, 1};
    std::vector<float> G(8);
    ASSERT_TRUE(dc::RealFft1D(table, 3, x.data(), G.data(), 1));
    // The sum of the inputs is 22, and 22 / sqrt(8) = 7.7782 is the first entry. The alternating
    // sum is 0 and lands at index 4, the n/2 frequency. The values have four decimals, so the
    // tolerance must cover their own rounding of up to 5e-5.
    const double want[8] = {7.7782, -1.9571, -1.0607, 0.5429, 0.0, 0.8107, 1.0607, -1.3107};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(G[std::size_t(k)], want[k], 6e-5) << k;
    std::vector<float> back(8);
    // Each direction carries 1 / sqrt(n), so the inverse needs no further division, unlike the
    // complex transform.
    ASSERT_TRUE(dc::RealFft1D(table, 3, G.data(), back.data(), -1));
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(back[std::size_t(k)], x[std::size_t(k)], 2e-6) << k;

    // Every length up to 2^17: beyond 16384 the table is sized for it.
    for (int m = 0; m <= 17; ++m) {
        const int n = 1 << m;
        SCOPED_TRACE("n = " + std::to_string(n));
        const auto v = RandomValues(std::size_t(n), unsigned(m + 1));
        std::vector<float> got(static_cast<std::size_t>(n));
        ASSERT_TRUE(dc::RealFft1D(table, m, v.data(), got.data(), 1));
        const auto ref = PackedReference(v);
        double worst = 0, scale = 0;
        for (int k = 0; k < n; ++k) {
            worst = std::max(worst, std::fabs(got[std::size_t(k)] - ref[std::size_t(k)]));
            scale = std::max(scale, std::fabs(ref[std::size_t(k)]));
        }
        // The allowance grows with the number of doublings: 1e-6 of the largest reference value
        // for n = 1, and 1.8e-5 of it for n = 131072.
        EXPECT_LT(worst, 1e-6 * (m + 1) * scale);
        // In place, and back.
        std::vector<float> inplace = v;
        // Input and output are the same array here. The result must match the out-of-place one
        // exactly, so aliasing may not change even the rounding.
        ASSERT_TRUE(dc::RealFft1D(table, m, inplace.data(), inplace.data(), 1));
        EXPECT_EQ(inplace, got);
        ASSERT_TRUE(dc::RealFft1D(table, m, inplace.data(), inplace.data(), -1));
        double rt = 0;
        for (int k = 0; k < n; ++k) rt = std::max(rt, double(std::fabs(inplace[std::size_t(k)] - v[std::size_t(k)])));
        EXPECT_LT(rt, 1e-6 * (m + 1));
    }
}

// The forward order is the separable pass, then the combination; the inverse takes them in
// reverse. Each step is checked separately, then the whole round trip.
TEST(DeconvRealFft, TwoDimensionalLayoutAndRoundTrips) {
    struct Size {
        int lx, ly;
    };
    // Square, wide and tall grids, with sides down to 2. When nx is 2, hx is 1 and there are no
    // inner columns, so only the two special columns are compared.
    for (const Size s : {Size{6, 6}, Size{7, 5}, Size{3, 6}, Size{1, 3}, Size{2, 1}, Size{5, 8}}) {
        const int nx = 1 << s.lx, ny = 1 << s.ly, hx = nx / 2, hy = ny / 2;
        SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
        auto state = Grid(s.lx, s.ly);
        const auto g = RandomValues(std::size_t(nx) * ny, unsigned(nx * 31 + ny));
        std::vector<float> sep(g.size());
        ASSERT_TRUE(dc::RealFft2DSeparable(state, g.data(), sep.data(), 1));
        // The combination works in place, so sep keeps the separable result for the comparison
        // after the inverse combination.
        auto spectrum = sep;
        ASSERT_EQ(dc::Fft2DCombine(state, spectrum.data(), 1), 0);
        // G(ky, kx) = conj(fft2)(ky, kx) / sqrt(N) at the layout's places.
        const auto F = Fft2(g, nx, ny);
        const double sc = 1.0 / std::sqrt(double(nx) * ny);
        auto G = [&](int ky, int kx) { return std::conj(F[std::size_t(ky % ny) * nx + std::size_t(kx % nx)]) * sc; };
        auto at = [&](int r, int c) { return double(spectrum[std::size_t(r) * nx + c]); };
        double worst = 0;
        // Inner frequencies hold the real part in column kx and the imaginary part in column hx +
        // kx, for the full range of ky. On a 64-wide grid kx = 3 uses columns 3 and 35.
        for (int ky = 0; ky < ny; ++ky)
            for (int kx = 1; kx < hx; ++kx) {
                worst = std::max(worst, std::fabs(at(ky, kx) - G(ky, kx).real()));
                worst = std::max(worst, std::fabs(at(ky, hx + kx) - G(ky, kx).imag()));
            }
        // Columns 0 and hx are conjugate-symmetric in ky for a real grid, so ky from 0 to hy
        // describes them fully. The real part is at row ky and the imaginary part at row hy + ky:
        // with 64 rows, ky = 5 uses rows 5 and 37. Rows 0 and hy are real and have no imaginary
        // place.
        for (const int kx : {0, hx})
            for (int ky = 0; ky <= hy; ++ky) {
                worst = std::max(worst, std::fabs(at(ky, kx) - G(ky, kx).real()));
                if (ky > 0 && ky < hy) worst = std::max(worst, std::fabs(at(hy + ky, kx) - G(ky, kx).imag()));
            }
        EXPECT_LT(worst, 2e-5) << "layout";
        // Inverse combination gives the separable result back; the inverse
        // separable pass gives the grid back.
        auto undo = spectrum;
        ASSERT_EQ(dc::Fft2DCombine(state, undo.data(), -1), 0);
        double c = 0;
        for (std::size_t i = 0; i < g.size(); ++i) c = std::max(c, double(std::fabs(undo[i] - sep[i])));
        EXPECT_LT(c, 1e-6) << "combination";
        std::vector<float> back(g.size());
        // Starts from undo rather than sep, so the round trip runs through all four passes. The 1
        // / sqrt(N) in both directions multiplies to 1 / N, and nothing is left to scale.
        ASSERT_TRUE(dc::RealFft2DSeparable(state, undo.data(), back.data(), -1));
        double r = 0;
        for (std::size_t i = 0; i < g.size(); ++i) r = std::max(r, double(std::fabs(back[i] - g[i])));
        EXPECT_LT(r, 3e-6) << "round trip";
    }
}

TEST(DeconvRealFft, OneRowGridsUseTheLineTransform) {
    for (const int m : {4, 10}) {
        const int n = 1 << m;
        auto rows = Grid(m, 0), cols = Grid(0, m);
        // The logarithm is expected when exactly one axis is longer than a single element. Two
        // long axes give -1, and so does a 1 x 1 grid.
        EXPECT_EQ(dc::SingleAxisLog2(m, 0), m);
        EXPECT_EQ(dc::SingleAxisLog2(0, m), m);
        EXPECT_EQ(dc::SingleAxisLog2(m, m), -1);
        EXPECT_EQ(dc::SingleAxisLog2(0, 0), -1);
        const auto v = RandomValues(std::size_t(n), 5);
        std::vector<float> a(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(n)),
            c(static_cast<std::size_t>(n));
        dc::RealFftTable t;
        ASSERT_TRUE(dc::RealFft1D(t, m, v.data(), a.data(), 1));
        ASSERT_TRUE(dc::RealFft2DSeparable(rows, v.data(), b.data(), 1));
        ASSERT_TRUE(dc::RealFft2DSeparable(cols, v.data(), c.data(), 1));
        // A single row and a single column must both equal the line transform bit for bit, and
        // without the combination step.
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, c);
    }
}

TEST(DeconvRealFft, SpectrumProductIsCircularCorrelationAndConvolution) {
    struct Size {
        int lx, ly;
    };
    // The direct sums cost N * N terms, about a million per sign for 32 x 32, which keeps the
    // grids small. 64 x 1 takes the product and the combination through the one-row case.
    for (const Size s : {Size{4, 3}, Size{5, 5}, Size{6, 0}}) {
        const int nx = 1 << s.lx, ny = 1 << s.ly;
        SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
        const std::size_t N = std::size_t(nx) * ny;
        auto state = Grid(s.lx, s.ly);
        const auto x = RandomValues(N, 11), k = RandomValues(N, 12);
        std::vector<float> X(N), K(N);
        ASSERT_TRUE(dc::RealFft2DSeparable(state, x.data(), X.data(), 1));
        ASSERT_TRUE(dc::RealFft2DSeparable(state, k.data(), K.data(), 1));
        ASSERT_EQ(dc::Fft2DCombine(state, X.data(), 1), 0);
        ASSERT_EQ(dc::Fft2DCombine(state, K.data(), 1), 0);
        for (const int sign : {1, -1}) {
            std::vector<float> P(N), out(N);
            dc::SpectrumMultiply(state, P.data(), X.data(), K.data(), sign);
            // P is turned back in place, undoing the combination before the separable pass.
            ASSERT_EQ(dc::Fft2DCombine(state, P.data(), -1), 0);
            ASSERT_TRUE(dc::RealFft2DSeparable(state, P.data(), out.data(), -1));
            // The direct sums: sign 1 the convolution sum x(j) k(i - j),
            // sign -1 the correlation sum x(j) k(j - i), over sqrt(N).
            double worst = 0;
            for (int iy = 0; iy < ny; ++iy)
                for (int ix = 0; ix < nx; ++ix) {
                    double sum = 0;
                    for (int jy = 0; jy < ny; ++jy)
                        for (int jx = 0; jx < nx; ++jx) {
                            const int dy = sign > 0 ? iy - jy : jy - iy, dx = sign > 0 ? ix - jx : jx - ix;
                            // The remainder takes the sign of the dividend in C++, so ny is added
                            // before the second remainder: with ny = 8, dy = -3 gives -3, then 5.
                            // Without that, a negative offset would index before the kernel.
                            sum += double(x[std::size_t(jy) * nx + jx]) *
                                   k[std::size_t((dy % ny + ny) % ny) * nx + std::size_t((dx % nx + nx) % nx)];
                        }
                    // Both spectra carry 1 / sqrt(N), and so does the inverse, which leaves the
                    // circular sum divided by sqrt(N). For the 64-value grid the output is an
                    // eighth of the direct sum.
                    worst = std::max(worst, std::fabs(out[std::size_t(iy) * nx + ix] - sum / std::sqrt(double(N))));
                }
            EXPECT_LT(worst, 2e-5) << "sign " << sign;
        }
    }
}

TEST(DeconvHelpers, MulDivPowersAndMoves) {
    struct Row {
        int a, b, c, want;
    };
    // Halves round away from zero: 10 * 3 / 4 = 7.5 gives 8, and 5 * 5 / -2 = -12.5 gives -13. The
    // product may exceed 32 bits as long as the quotient fits: 2000000000 * 2 / 4 is fine, but / 1
    // gives -1, as does a zero divisor. -1 is also an ordinary result, as for -1 * 1 / 2, so it
    // does not by itself mean failure.
    for (const Row r : {Row{10, 5, 64, 1}, Row{10, 3, 4, 8}, Row{1, 1, 2, 1}, Row{-1, 1, 2, -1}, Row{1, -3, 2, -2},
                        Row{7, 1, 0, -1}, Row{2000000000, 2, 4, 1000000000}, Row{2000000000, 2, 1, -1},
                        Row{5, 5, -2, -13}, Row{-5, 5, -2, 13}, Row{10, 64, 64, 10}, Row{0, 5, 3, 0}}) {
        EXPECT_EQ(dc::MulDiv(r.a, r.b, r.c), r.want) << r.a << " " << r.b << " " << r.c;
    }
    struct Log {
        int n, m;
    };
    for (const Log l : {Log{1, 0}, Log{2, 1}, Log{3, 2}, Log{63, 6}, Log{64, 6}, Log{65, 7}, Log{16384, 14},
                        Log{16385, 15}, Log{1 << 29, 29}}) {
        EXPECT_EQ(dc::CeilLog2(l.n), l.m) << l.n;
    }
    EXPECT_EQ(dc::PowerOfTwo(0), 1u);
    // Negative exponents are expected to give 1, not a fraction or a shift by a negative count.
    EXPECT_EQ(dc::PowerOfTwo(-3), 1u);
    EXPECT_EQ(dc::PowerOfTwo(14), 16384u);
    for (const int s : {1, 31, 32, 33, 63, 64, 65, 100, 256, 300}) {
        const int side = dc::MemGridSide(s);
        EXPECT_GE(side, std::max(s, 64));
        // Clearing the lowest set bit leaves 0 only for a power of two. With the bounds around it,
        // this makes the side the smallest power of two that reaches both s and 64: 33 gives 64,
        // and 65 gives 128.
        EXPECT_EQ(side & (side - 1), 0);
        EXPECT_LT(side / 2, std::max(s, 64)) << s;
    }
    // Overlapping moves both ways keep the source's values.
    struct Move {
        int from, to, count;
    };
    // Moving 0 to 3 needs a copy from the end, because an ascending one would overwrite element 3
    // before reading it; moving 3 to 0 needs the opposite. A zero or negative count must change
    // nothing.
    for (const Move mv : {Move{0, 3, 10}, Move{3, 0, 10}, Move{2, 2, 5}, Move{0, 1, 0}, Move{5, 0, -2}}) {
        std::vector<float> v(20);
        for (int i = 0; i < 20; ++i) v[std::size_t(i)] = float(i);
        auto want = v;
        // Each element holds its own index, so the expected values are computed from mv.from + i
        // and do not depend on any copying order.
        for (int i = 0; i < mv.count; ++i) want[std::size_t(mv.to + i)] = float(mv.from + i);
        dc::MoveFloats(v.data() + mv.from, v.data() + mv.to, mv.count);
        EXPECT_EQ(v, want) << mv.from << "->" << mv.to;
    }
}

TEST(DeconvComplexFft, LanesAndFramesGiveTheOneLineValuesExactly) {
    for (const int n : {1, 2, 7, 12, 97, 360, 1000, 4099}) {
        std::vector<float> work(4 * std::size_t(n) + 15, 0.0f);
        dc::ComplexFftInit(n, work.data());
        std::vector<std::vector<float>> lines;
        // Each FloatLanes entry holds the same float position from eight separate lines, so lane j
        // of entry e is float e of line j. The tables in work come from the ordinary one-line
        // initialisation.
        std::vector<dc::FloatLanes> seq(2 * std::size_t(n)), scratch(2 * std::size_t(n));
        for (int j = 0; j < 8; ++j) {
            lines.push_back(RandomValues(2 * std::size_t(n), unsigned(n * 8 + j)));
            for (std::size_t e = 0; e < 2 * std::size_t(n); ++e) seq[e].v[j] = lines.back()[e];
        }
        auto back = seq;
        dc::ComplexFftForwardLanes(n, seq.data(), scratch.data(), work.data());
        dc::ComplexFftBackwardLanes(n, back.data(), scratch.data(), work.data());
        for (int j = 0; j < 8; ++j) {
            auto f = lines[std::size_t(j)], b = lines[std::size_t(j)];
            dc::ComplexFftForward(n, f.data(), work.data());
            dc::ComplexFftBackward(n, b.data(), work.data());
            for (std::size_t e = 0; e < f.size(); ++e) {
                // Equality is exact, so the lane version must do the same operations in the same
                // order as the one-line version; a regrouped sum could differ in the last bit.
                ASSERT_EQ(seq[e].v[j], f[e]) << n << " lane " << j << " at " << e;
                ASSERT_EQ(back[e].v[j], b[e]) << n << " lane " << j << " at " << e;
            }
        }
    }
    // The 2-D transforms: lines, then columns, one at a time, then / (G F).
    struct Size {
        int G, F;
    };
    for (const Size s : {Size{64, 64}, Size{70, 97}, Size{300, 260}, Size{13, 64}}) {
        SCOPED_TRACE(std::to_string(s.G) + " x " + std::to_string(s.F));
        const std::size_t N = std::size_t(s.G) * s.F;
        const auto in = RandomValues(N, 3);
        dc::FftPlan2D plan;
        ASSERT_TRUE(plan.Create(s.G, s.F));
        std::vector<float> got(2 * N), want(2 * N);
        ASSERT_EQ(dc::Fft2DForward(plan, in.data(), got.data(), s.G, s.F, nullptr, 0, 0), 1);
        // Lines have length G and columns length F, so each needs its own tables, even when the
        // two happen to be equal.
        std::vector<float> lw(4 * std::size_t(s.G) + 15, 0.0f), cw(4 * std::size_t(s.F) + 15, 0.0f);
        dc::ComplexFftInit(s.G, lw.data());
        dc::ComplexFftInit(s.F, cw.data());
        for (std::size_t i = 0; i < N; ++i) want[2 * i] = in[i];
        for (int y = 0; y < s.F; ++y) dc::ComplexFftForward(s.G, want.data() + 2 * std::size_t(y) * s.G, lw.data());
        std::vector<float> col(2 * std::size_t(s.F));
        // The one-line transform needs adjacent values, so each column is gathered into col,
        // transformed, and scattered back. The lines must be finished first: the same order of
        // rounding is needed for the exact comparison.
        for (int x = 0; x < s.G; ++x) {
            for (int y = 0; y < s.F; ++y)
                for (int k = 0; k < 2; ++k) col[2 * std::size_t(y) + k] = want[2 * (std::size_t(y) * s.G + x) + k];
            dc::ComplexFftForward(s.F, col.data(), cw.data());
            for (int y = 0; y < s.F; ++y)
                for (int k = 0; k < 2; ++k) want[2 * (std::size_t(y) * s.G + x) + k] = col[2 * std::size_t(y) + k];
        }
        // The products here, 78000 at most, are exact in float, so the cast changes none of them.
        // Each value is divided in double and rounded to float once.
        const double div = double(float(double(s.G) * s.F));
        for (auto& v : want) v = float(double(v) / div);
        EXPECT_EQ(got, want);
        // Backward of the forward gives the frame back (real parts).
        std::vector<float> real(N);
        // The forward transform has already divided by G * F, so the backward one must not scale
        // again.
        ASSERT_EQ(dc::Fft2DBackward(plan, got.data(), real.data(), s.G, s.F, nullptr, 0, 0), 1);
        double worst = 0;
        for (std::size_t i = 0; i < N; ++i) worst = std::max(worst, double(std::fabs(real[i] - in[i])));
        EXPECT_LT(worst, 1e-5);
    }
}
