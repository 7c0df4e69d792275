// The line transforms, their tables and both plane classes against FFTW in
// double precision (FFTW's backward transform is the +2 pi i convention),
// and the swaps, forms, windows and helpers against their definitions.
#include "qorimg/Fft.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImageMask.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using cd = std::complex<double>;

// The generator is seeded on each call, so the same n and seed give the same line again. The
// braces draw re before im, with both in [-1, 1).
std::vector<dcomplex> RandomLine(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<dcomplex> v(n);
    for (auto& z : v) z = dcomplex{d(rng), d(rng)};
    return v;
}

// FFTW in double: sign -1 (FFTW_FORWARD) or +1 (FFTW_BACKWARD), unscaled,
// over an H x W row-major plane (H = 1 for a line).
std::vector<cd> Reference(const std::vector<dcomplex>& in, int W, int H, int sign, bool rowsOnly = false) {
    // The input is widened to double before transforming, so the reference's own rounding stays
    // far below the single-precision error being measured.
    const std::size_t n = std::size_t(W) * std::size_t(H);
    std::vector<cd> buf(n);
    for (std::size_t i = 0; i < n; ++i) buf[i] = cd(in[i].re, in[i].im);
    // std::complex<double> has the layout of two doubles, as fftw_complex has, so the buffer is
    // transformed in place without a second copy.
    auto* p = reinterpret_cast<fftw_complex*>(buf.data());
    // The buffer already holds the data when the plan is made. That works because FFTW_ESTIMATE
    // leaves the arrays untouched while planning; a measuring flag would overwrite them.
    fftw_plan plan = nullptr;
    if (rowsOnly) {
        int len = W;
        // H separate transforms of length W, with stride 1 inside a row and W elements from one
        // row to the next. This is the reference for Do1D, which leaves the columns alone.
        plan = fftw_plan_many_dft(1, &len, H, p, nullptr, 1, W, p, nullptr, 1, W, sign, FFTW_ESTIMATE);
    } else {
        // FFTW takes the slowest-varying dimension first, so H comes before W for a row-major
        // plane.
        plan = fftw_plan_dft_2d(H, W, p, p, sign, FFTW_ESTIMATE);
    }
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return buf;
}

// ||a - b|| / ||b||.
double RelError(const dcomplex* a, const std::vector<cd>& b, double scale = 1.0) {
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const cd r = b[i] * scale;
        // std::norm is the squared magnitude, so the sums need a root only at the end.
        num += std::norm(cd(a[i].re, a[i].im) - r);
        den += std::norm(r);
    }
    // An all-zero reference has no relative error; the absolute norm of a is returned instead,
    // which avoids 0 / 0.
    return den > 0.0 ? std::sqrt(num / den) : std::sqrt(num);
}

// For comparisons with single-precision data, such as the input after a round trip. It widens b
// and has no scale, so both sides must already be scaled alike.
double RelError(const dcomplex* a, const std::vector<dcomplex>& b) {
    std::vector<cd> c(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) c[i] = cd(b[i].re, b[i].im);
    return RelError(a, c);
}

// The smallest b with 2^b >= n: Bits(1) is 0, Bits(5) is 3 and Bits(64) is 6. For a power of two
// this is the number of butterfly stages.
int Bits(int n) {
    int b = 0;
    while ((1 << b) < n) ++b;
    return b;
}

// The allowance grows with the number of stages: 1e-5 for N = 2 and 1.2e-4 for N = 4096. The lower
// bound of one stage matters for N = 1, where a tolerance of 0 would fail the strict EXPECT_LT
// even on an exact result.
double Tol(int N) { return 1e-5 * std::max(1, Bits(N)); }

// The plane must already have room for v.size() elements; nothing is checked or resized here.
void Fill(dcomplex* plane, const std::vector<dcomplex>& v) { std::copy(v.begin(), v.end(), plane); }

}  // namespace

TEST(FourierLine, BothFamiliesMatchFftwForEveryPowerOfTwo) {
    for (int N = 1; N <= 4096; N *= 2) {
        SCOPED_TRACE("N = " + std::to_string(N));
        const auto in = RandomLine(std::size_t(N), unsigned(N));
        CFftd f;
        ASSERT_EQ(f.MakeTableSR(N), 1);
        auto line = in;
        // Direction 0 of the split-radix form carries the +2 pi i sign and no scaling, hence
        // FFTW_BACKWARD as its reference. The radix-2 form below uses the opposite sign, so the
        // two cannot be swapped for one another.
        f.LineFFT_SR(line.data(), N, 0);
        EXPECT_LT(RelError(line.data(), Reference(in, N, 1, FFTW_BACKWARD)), Tol(N)) << "split-radix forward";
        f.LineFFT_SR(line.data(), N, 1);
        EXPECT_LT(RelError(line.data(), in), Tol(N)) << "split-radix round trip";
        auto back = in;
        f.LineFFT_SR(back.data(), N, 1);
        // The inverse is also compared on its own, because a round trip alone would pass with the
        // signs of both directions exchanged. Its result carries the factor 1 / N.
        EXPECT_LT(RelError(back.data(), Reference(in, N, 1, FFTW_FORWARD), 1.0 / N), Tol(N)) << "split-radix inverse";

        // The 2-D transform builds one table for its longer side and runs
        // the shorter lines on it: every length against the longest table.
        CFftd longest;
        ASSERT_EQ(longest.MakeTableSR(4096), 1);
        for (int dir : {0, 1}) {
            auto a = in, b = in;
            f.LineFFT_SR(a.data(), N, dir);
            longest.LineFFT_SR(b.data(), N, dir);
            EXPECT_LT(RelError(b.data(), a), 1e-6) << "split-radix on the 4096 table, direction " << dir;
        }

        // The object now gets the radix-2 table, so every split-radix call on f has to come before
        // this line.
        ASSERT_EQ(f.MakeTable(N), 1);
        line = in;
        f.LineFFT(line.data(), N, 0);
        EXPECT_LT(RelError(line.data(), Reference(in, N, 1, FFTW_FORWARD)), Tol(N)) << "radix-2 forward";
        f.LineFFT(line.data(), N, 1);
        EXPECT_LT(RelError(line.data(), in), Tol(N)) << "radix-2 round trip";
        // The vector form computes the same butterflies in the same order.
        for (int dir : {0, 1}) {
            auto a = in, b = in;
            f.LineFFT(a.data(), N, dir);
            f.LineFFT_x(b.data(), N, dir);
            // Exact equality, unlike the tolerances above: LineFFT_x must round as LineFFT does,
            // so a reordered or fused operation in either one would show here.
            for (int k = 0; k < N; ++k) {
                ASSERT_EQ(a[std::size_t(k)].re, b[std::size_t(k)].re) << "LineFFT_x, direction " << dir << ", " << k;
                ASSERT_EQ(a[std::size_t(k)].im, b[std::size_t(k)].im) << "LineFFT_x, direction " << dir << ", " << k;
            }
        }
    }
}

// With two samples the twiddles are 1 and -1, so the sign convention drops out and the results can
// be checked by hand: the sum is (4, -1) and the difference (2, 3).
TEST(FourierLine, TwoSamplesGiveSumAndDifference) {
    CFftd f;
    ASSERT_EQ(f.MakeTableSR(2), 1);
    dcomplex l[2] = {{3.0f, 1.0f}, {1.0f, -2.0f}};
    f.LineFFT_SR(l, 2, 0);
    EXPECT_FLOAT_EQ(l[0].re, 4.0f);
    EXPECT_FLOAT_EQ(l[0].im, -1.0f);
    EXPECT_FLOAT_EQ(l[1].re, 2.0f);
    EXPECT_FLOAT_EQ(l[1].im, 3.0f);
    ASSERT_EQ(f.MakeTable(2), 1);
    dcomplex m[2] = {{3.0f, 1.0f}, {1.0f, -2.0f}};
    // Direction 1 halves the sum and the difference: (3 + 1) / 2 = 2 and (1 + 2) / 2 = 1.5.
    f.LineFFT(m, 2, 1);
    EXPECT_FLOAT_EQ(m[0].re, 2.0f);
    EXPECT_FLOAT_EQ(m[1].im, 1.5f);
}

TEST(FourierLine, SplitRadixTablesHoldTheDefinedEntries) {
    // Which entries of w are set for the short lengths.
    struct Row {
        int N;
        int set;
    };
    // Lengths up to 4 use no entries of w, N = 8 sets two and N = 16 sets six. The table still has
    // N elements, and those past the set ones must read 0.
    for (const Row r : {Row{1, 0}, Row{2, 0}, Row{4, 0}, Row{8, 2}, Row{16, 6}}) {
        SCOPED_TRACE("N = " + std::to_string(r.N));
        CFftd f;
        ASSERT_EQ(f.MakeTableSR(r.N), 1);
        ASSERT_EQ(f.GetTableLength(), std::size_t(r.N));
        for (int i = 0; i < r.N; ++i) {
            if (i < r.set)
                EXPECT_NE(f.GetTable()[i], 0.0f) << i;
            else
                EXPECT_EQ(f.GetTable()[i], 0.0f) << i;
        }
        // Integer division makes this 0 for N = 1.
        EXPECT_EQ(f.GetIndex()[0], r.N / 2);
        EXPECT_EQ(f.GetIndex()[1], 1);
    }
    CFftd f;
    ASSERT_EQ(f.MakeTableSR(16), 1);
    const float* w = f.GetTable();
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    EXPECT_NEAR(w[1], std::cos(M_PI / 4), 1e-7);
    EXPECT_NEAR(w[2], std::cos(M_PI / 8), 1e-7);
    EXPECT_NEAR(w[3], std::sin(M_PI / 8), 1e-7);
    EXPECT_FLOAT_EQ(w[4], 1.0f);
    EXPECT_NEAR(w[5], std::cos(M_PI / 4), 1e-7);

    // N = 256: delta = pi / N; the first section and the bit-reversal
    // offsets worked out by hand from the definition.
    ASSERT_EQ(f.MakeTableSR(256), 1);
    // The pointer is fetched again because building the table for 256 may have replaced the
    // storage that w pointed to.
    w = f.GetTable();
    const double delta = M_PI / 256.0;
    EXPECT_NEAR(w[2], 0.5 / std::cos(2 * delta), 1e-6);
    EXPECT_NEAR(w[3], 0.5 / std::cos(6 * delta), 1e-6);
    // Groups of four from 4 up to N / 4 = 64: cosine and sine of the angle, then cosine and
    // negated sine of three times the angle. For j = 8 the angles are pi / 32 and 3 pi / 32.
    for (int j = 4; j < 64; j += 4) {
        EXPECT_NEAR(w[j], std::cos(j * delta), 1e-6) << j;
        EXPECT_NEAR(w[j + 1], std::sin(j * delta), 1e-6) << j;
        EXPECT_NEAR(w[j + 2], std::cos(3 * j * delta), 1e-6) << j;
        EXPECT_NEAR(w[j + 3], -std::sin(3 * j * delta), 1e-6) << j;
    }
    // The first sub-table starts at 64 with 1 and cos(pi / 4).
    EXPECT_FLOAT_EQ(w[64], 1.0f);
    EXPECT_NEAR(w[65], std::cos(M_PI / 4), 1e-7);
    // The sub-table steps through the angle twice as fast, so its entry 4 is the cosine that the
    // first section holds at 8, cos(8 delta).
    EXPECT_FLOAT_EQ(w[64 + 4], w[8]);
    // The last four values are 0 to 3 in bit-reversed order, 0, 2, 1, 3, times 32.
    const int ip[] = {128, 1, 0, 16, 0, 64, 32, 96};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.GetIndex()[i], ip[i]) << i;
}

TEST(FourierLine, RadixTwoTablesAreSinesAndTheBitReversal) {
    for (int N : {4, 8, 64, 1024}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        CFftd f;
        ASSERT_EQ(f.MakeTable(N), 1);
        // The extra quarter period lets one sine table serve for cosines too: cos(2 pi k / N) is
        // the entry at k + N / 4. For N = 64 the table has 80 entries.
        ASSERT_EQ(f.GetTableLength(), std::size_t(N + N / 4));
        for (int k = 0; k < N + N / 4; ++k) EXPECT_NEAR(f.GetTable()[k], std::sin(2 * M_PI * k / N), 2e-6) << k;
        const int b = Bits(N);
        for (int i = 0; i < N; ++i) {
            // The expected index mirrors the b low bits of i: for N = 8, 1 (001) becomes 4 (100)
            // and 3 (011) becomes 6 (110).
            int r = 0;
            for (int bit = 0; bit < b; ++bit)
                if (i & (1 << bit)) r |= 1 << (b - 1 - bit);
            EXPECT_EQ(f.GetIndex()[i], r) << i;
        }
    }
}

TEST(FourierLine, TwiddleLineAndItsReader) {
    CFftd f;
    ASSERT_EQ(f.CalcW(2), 1);
    EXPECT_FLOAT_EQ(f.GetW(2, 0, 2).re, 1.0f);
    EXPECT_FLOAT_EQ(f.GetW(2, 1, 2).re, -1.0f);
    const int N = 64;
    ASSERT_EQ(f.CalcW(N), 1);
    for (int j = 0; j < N; ++j) {
        const dcomplex w = f.GetW(N, j, N);
        EXPECT_NEAR(w.re, std::cos(2 * M_PI * j / N), 1e-6) << j;
        // The twiddles turn in the negative sense, as the forward radix-2 transform does.
        EXPECT_NEAR(w.im, -std::sin(2 * M_PI * j / N), 1e-6) << j;
    }
    // A root of a shorter length is read from the longer line: one step of length 2 is half a
    // turn, the same value as step 32 of 64.
    EXPECT_NEAR(f.GetW(2, 1, N).re, -1.0, 1e-6);
    CFft g;
    ASSERT_EQ(g.CalcW(N), 1);
    for (int j = 0; j < N; ++j) {
        EXPECT_NEAR(g.GetW(N, j, N).re, std::cos(2 * M_PI * j / N), 1e-6) << j;
        EXPECT_NEAR(g.GetW(N, j, N).im, -std::sin(2 * M_PI * j / N), 1e-6) << j;
    }
}

TEST(FourierPlanes, SizesByIntegerPowersOfTwo) {
    struct Row {
        int n, ceil, floor;
    };
    // Zero and negative sizes give 0, which callers can treat as a refusal. The last row sits at
    // the top of the range: 2^30 is the largest power of two an int can hold.
    for (const Row r : {Row{0, 0, 0}, Row{-5, 0, 0}, Row{1, 1, 1}, Row{5, 8, 4}, Row{64, 64, 64}, Row{100, 128, 64},
                        Row{1 << 29, 1 << 29, 1 << 29}, Row{(1 << 29) + 1, 1 << 30, 1 << 29}}) {
        EXPECT_EQ(CFftd::GetCeilPowerOf2(r.n), r.ceil) << r.n;
        EXPECT_EQ(CFftd::GetFloorPowerOf2(r.n), r.floor) << r.n;
    }
    CFftd f;
    // Each side is rounded up on its own, 5 to 8 and 3 to 4, which gives the 32 elements checked
    // below. Both arrays must start at zero.
    ASSERT_EQ(f.Create(5, 3), 1);
    EXPECT_EQ(f.GetWidth(), 8);
    EXPECT_EQ(f.GetHeight(), 4);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(f.GetImageAdrA()[i].re, 0.0f);
        EXPECT_EQ(f.GetImageAdrB()[i].im, 0.0f);
    }
    EXPECT_EQ(f.Create(0, 4), 0);
    EXPECT_EQ(f.Create(4, -1), 0);
    // Rounding this side up would need 2^31, which does not fit in an int, so the size is refused.
    EXPECT_EQ(f.Create((1 << 30) + 1, 1), 0);
    // After a refused Create the earlier 8 x 4 arrays are no longer available, so an address taken
    // before a call to Create must not be kept across it.
    EXPECT_EQ(f.GetImageAdrA(), nullptr);
    CFft g;
    EXPECT_EQ(g.Create(0, 0), 0);
    ASSERT_EQ(g.Create(3, 9), 1);
    EXPECT_EQ(g.GetWidth(), 4);
    EXPECT_EQ(g.GetHeight(), 16);
}

TEST(FourierPlanes, OwnershipMovesAndNeverCopies) {
    static_assert(!std::is_copy_constructible_v<CFftd> && !std::is_copy_assignable_v<CFftd>);
    static_assert(!std::is_copy_constructible_v<CFft> && !std::is_copy_assignable_v<CFft>);
    CFftd a;
    ASSERT_EQ(a.Create(4, 4), 1);
    a.GetImageAdrA()[5].re = 7.0f;
    CFftd b(std::move(a));
    // The moved-from object is read on purpose: it must give up its address so that a single owner
    // remains.
    EXPECT_EQ(a.GetImageAdrA(), nullptr);
    EXPECT_EQ(b.GetImageAdrA()[5].re, 7.0f);

    CFftdCache c(CFftdCache::Shift, 3, 2);
    EXPECT_EQ(c.Size(), 6u);
    c.GetImageAdr()[1] = dcomplex{2.0f, 3.0f};
    CFftdCache d = c;
    d.GetImageAdr()[1].re = 9.0f;
    EXPECT_EQ(c.GetImageAdr()[1].re, 2.0f);  // a deep copy
    CFftdCache e(std::move(d));
    // The source's size has to fall to 0 together with its storage, or a later size check would
    // accept an empty cache.
    EXPECT_EQ(d.Size(), 0u);
    EXPECT_EQ(e.GetImageAdr()[1].re, 9.0f);
    EXPECT_THROW(CFftdCache(CFftdCache::Rotation, -1, 5), std::length_error);
}

TEST(FourierPlanes, TransformsMatchFftw) {
    struct Row {
        int W, H;
    };
    for (const Row r : {Row{1, 1}, Row{1, 16}, Row{16, 1}, Row{64, 32}, Row{8, 128}, Row{256, 256}}) {
        SCOPED_TRACE(std::to_string(r.W) + " x " + std::to_string(r.H));
        const std::size_t n = std::size_t(r.W) * std::size_t(r.H);
        const auto in = RandomLine(n, unsigned(r.W * 131 + r.H));
        // Rows and columns each add their own rounding, so the tolerances add up: 6e-5 + 5e-5 for
        // 64 x 32.
        const double tol = Tol(r.W) + Tol(r.H);

        CFftd f;
        ASSERT_EQ(f.Create(r.W, r.H), 1);
        Fill(f.GetImageAdrA(), in);
        // The second argument picks the array, 0 for A and 1 for B. A completed transform returns
        // 0, and so does a refused array number in ImpulsesAndRefusedArrays, so the return value
        // alone does not show that the data was transformed.
        ASSERT_EQ(f.Do(0, 0), 0);
        EXPECT_LT(RelError(f.GetImageAdrA(), Reference(in, r.W, r.H, FFTW_BACKWARD)), tol) << "Do forward";
        ASSERT_EQ(f.Do(1, 0), 0);
        EXPECT_LT(RelError(f.GetImageAdrA(), in), tol) << "Do round trip";

        Fill(f.GetImageAdrB(), in);
        ASSERT_EQ(f.Do1D(0, 1), 0);
        // Do1D has the -2 pi i sign of the radix-2 lines, while Do has the + sign of the
        // split-radix ones. Array B is used so that each form starts from its own copy of the
        // input.
        EXPECT_LT(RelError(f.GetImageAdrB(), Reference(in, r.W, r.H, FFTW_FORWARD, true)), tol) << "Do1D forward";
        ASSERT_EQ(f.Do1D(1, 1), 0);
        EXPECT_LT(RelError(f.GetImageAdrB(), in), tol) << "Do1D round trip";

        CFft g;
        ASSERT_EQ(g.Create(r.W, r.H), 1);
        std::vector<complex> gin(n);
        for (std::size_t i = 0; i < n; ++i) gin[i] = complex{in[i].re, in[i].im};
        std::copy(gin.begin(), gin.end(), g.GetImageAdrA());
        ASSERT_EQ(g.Do(0, 0), 0);
        // CFft scales by 1 / sqrt(W H) in the forward direction, about 1 / 45 for 64 x 32, where
        // CFftd leaves the forward transform unscaled. The cast relies on both complex types being
        // a pair of floats, re then im.
        EXPECT_LT(RelError(reinterpret_cast<dcomplex*>(g.GetImageAdrA()), Reference(in, r.W, r.H, FFTW_FORWARD),
                           1.0 / std::sqrt(double(n))),
                  tol)
            << "CFft forward";
        ASSERT_EQ(g.Do(1, 0), 0);
        EXPECT_LT(RelError(reinterpret_cast<dcomplex*>(g.GetImageAdrA()), in), tol) << "CFft round trip";
    }
}

// The plane transform moves lines through vector lanes and groups; each
// line must still get exactly the bits of the line transform, rows first,
// then columns (sizes with and without whole groups and leftovers).
TEST(FourierPlanes, PlaneTransformIsTheLineTransformBitForBit) {
    struct Row {
        int W, H;
    };
    for (const Row r :
         {Row{2, 2}, Row{4, 8}, Row{8, 4}, Row{16, 2}, Row{2, 64}, Row{32, 32}, Row{64, 1024}, Row{1024, 16}}) {
        SCOPED_TRACE(std::to_string(r.W) + " x " + std::to_string(r.H));
        const std::size_t n = std::size_t(r.W) * std::size_t(r.H);
        const auto in = RandomLine(n, unsigned(r.W * 17 + r.H));
        for (int dir = 0; dir < 2; ++dir) {
            CFftd plane;
            ASSERT_EQ(plane.Create(r.W, r.H), 1);
            Fill(plane.GetImageAdrA(), in);
            ASSERT_EQ(plane.Do(dir, 0), 0);

            CFftd lines;
            // One table for the longer side, as the shorter lines also run on it. A table per
            // length could give other last bits and break the comparison.
            ASSERT_EQ(lines.MakeTableSR(std::max(r.W, r.H)), 1);
            std::vector<dcomplex> want = in, column(std::size_t(r.H));
            for (int y = 0; y < r.H; ++y) lines.LineFFT_SR(want.data() + std::size_t(y) * r.W, r.W, dir);
            // Columns are copied out, transformed and written back after all rows are done. The
            // order matters because rounding differs between rows first and columns first.
            for (int x = 0; x < r.W; ++x) {
                for (int y = 0; y < r.H; ++y) column[std::size_t(y)] = want[std::size_t(y) * r.W + x];
                lines.LineFFT_SR(column.data(), r.H, dir);
                for (int y = 0; y < r.H; ++y) want[std::size_t(y) * r.W + x] = column[std::size_t(y)];
            }
            // The bytes are compared, so even 0 and -0 count as different. Counting first gives
            // one message per direction rather than one per element.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (std::memcmp(&plane.GetImageAdrA()[i], &want[i], sizeof(dcomplex)) != 0) ++differing;
            EXPECT_EQ(differing, 0u) << "direction " << dir;
        }
    }
}

TEST(FourierPlanes, ImpulsesAndRefusedArrays) {
    const int W = 16, H = 8;
    CFftd f;
    ASSERT_EQ(f.Create(W, H), 1);
    // An impulse at x = 1 of row 0. The column pass of Do spreads it over all rows, each holding
    // exp(+2 pi i k / 16), while Do1D leaves rows 1 to 7 at zero. At k = 4 the two results are +i
    // and -i.
    f.GetImageAdrA()[1] = dcomplex{1.0f, 0.0f};
    f.GetImageAdrB()[1] = dcomplex{1.0f, 0.0f};
    ASSERT_EQ(f.Do(0, 0), 0);
    ASSERT_EQ(f.Do1D(0, 1), 0);
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < W; ++k) {
            const dcomplex a = f.GetImageAdrA()[y * W + k];
            EXPECT_NEAR(a.re, std::cos(2 * M_PI * k / W), 1e-6);
            EXPECT_NEAR(a.im, std::sin(2 * M_PI * k / W), 1e-6);
            const dcomplex b = f.GetImageAdrB()[y * W + k];
            EXPECT_NEAR(b.re, y == 0 ? std::cos(2 * M_PI * k / W) : 0.0, 1e-6);
            EXPECT_NEAR(b.im, y == 0 ? -std::sin(2 * M_PI * k / W) : 0.0, 1e-6);
        }
    const std::vector<dcomplex> before(f.GetImageAdrA(), f.GetImageAdrA() + W * H);
    // Array numbers other than 0 and 1 must leave the data alone, which the exact zero error at
    // the end confirms for A.
    EXPECT_EQ(f.Do(0, 2), 0);
    EXPECT_EQ(f.Do1D(0, -1), 0);
    f.Swap(2);
    f.Windowing(5);
    f.ToAmpPhase(2);
    EXPECT_EQ(RelError(f.GetImageAdrA(), before), 0.0);
}

TEST(FourierPlanes, SwapsFormsAndWindows) {
    const int W = 16, H = 8;
    const auto in = RandomLine(std::size_t(W * H), 7);
    CFftd f;
    ASSERT_EQ(f.Create(W, H), 1);
    Fill(f.GetImageAdrA(), in);
    f.Swap(0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // numpy's fftshift for even sizes.
            const dcomplex s = f.GetImageAdrA()[y * W + x];
            const dcomplex o = in[((y + H / 2) % H) * W + (x + W / 2) % W];
            EXPECT_EQ(s.re, o.re);
            EXPECT_EQ(s.im, o.im);
        }
    // With even sides the swap moves by exactly half in each direction, so a second one restores
    // the input bit for bit.
    f.Swap(0);
    EXPECT_EQ(RelError(f.GetImageAdrA(), in), 0.0);
    f.SwapX(0);
    // SwapX exchanges the halves within each row and keeps the rows in place: column 1 of row 3
    // now holds the former column 9.
    EXPECT_EQ(f.GetImageAdrA()[3 * W + 1].re, in[3 * W + 1 + W / 2].re);

    // The array is loaded again because SwapX left its halves exchanged.
    Fill(f.GetImageAdrA(), in);
    // The conversion also moves frequency 0 to the centre, so the expected values below are read
    // from shifted places. Amplitude goes into re and phase into im; ToReIm undoes both the form
    // and the shift.
    f.ToAmpPhase(0);
    EXPECT_EQ(f.IsAmpPhase(0), 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const dcomplex o = in[((y + H / 2) % H) * W + (x + W / 2) % W];
            const dcomplex s = f.GetImageAdrA()[y * W + x];
            EXPECT_NEAR(s.re, std::hypot(o.re, o.im), 1e-6);
            EXPECT_NEAR(s.im, std::atan2(o.im, o.re), 1e-6);
            EXPECT_GT(s.im, -M_PI - 1e-6);
            EXPECT_LE(s.im, M_PI + 1e-6);
        }
    f.ToReIm(0);
    EXPECT_EQ(f.IsAmpPhase(0), 0);
    EXPECT_LT(RelError(f.GetImageAdrA(), in), 1e-6);

    // Windows: CFftd's radius follows the shorter side, CFft's the width.
    CFftd d;
    ASSERT_EQ(d.Create(256, 64), 1);
    CFft s;
    ASSERT_EQ(s.Create(256, 64), 1);
    for (int i = 0; i < 256 * 64; ++i) {
        // Unequal components show that one weight multiplies both re and im.
        d.GetImageAdrA()[i] = dcomplex{1.0f, 2.0f};
        s.GetImageAdrA()[i] = complex{1.0f, 2.0f};
    }
    d.Windowing(0);
    s.Windowing(0);
    // A raised cosine: 1 at the centre, 0.5 at half the radius and 0 from R outwards. The radius
    // is 32 for CFftd and 128 for CFft on this 256 x 64 plane.
    auto expect = [](double dist, double R) { return dist < R ? 0.5 + 0.5 * std::cos(M_PI * dist / R) : 0.0; };
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 256; x += 5) {
            const double dist = std::hypot(x - 128.0, y - 32.0);
            EXPECT_NEAR(d.GetImageAdrA()[y * 256 + x].re, expect(dist, 32.0), 1e-6);
            EXPECT_NEAR(d.GetImageAdrA()[y * 256 + x].im, 2 * expect(dist, 32.0), 1e-6);
            EXPECT_NEAR(s.GetImageAdrA()[y * 256 + x].re, expect(dist, 128.0), 1e-6);
        }
    EXPECT_EQ(d.GetImageAdrA()[32 * 256 + 128].re, 1.0f);
    // The point is 32 rows from the centre, so with radius 128 its weight is 0.5 + 0.5 cos(pi /
    // 4), about 0.85. CFftd's window is already 0 there.
    EXPECT_GT(s.GetImageAdrA()[0 * 256 + 128].re, 0.5f);  // the top edge keeps weight
}

TEST(FourierSerial, GaussPowerAndWienerDivision) {
    CFft f;
    ASSERT_EQ(f.Create(16, 8), 1);
    f.SetGauss(2.5);
    EXPECT_NEAR(f.GetImageAdrA()[0].re, 1000.0 * 0.5 / 3.14159, 1e-3);
    // Distances wrap round the plane, with the peak at element 0: column 15 is one step away, like
    // column 1, and row 7 is like row 1.
    EXPECT_EQ(f.GetImageAdrA()[15].re, f.GetImageAdrA()[1].re);
    EXPECT_EQ(f.GetImageAdrA()[7 * 16].re, f.GetImageAdrA()[1 * 16].re);
    // Three columns from the peak the exponent is -9 * 0.5 / 2.5^2 = -0.72, which gives about 77.5
    // against 159.2 at the peak.
    EXPECT_NEAR(f.GetImageAdrA()[3].re, 1000.0 * 0.5 / 3.14159 * std::exp(-9.0 * 0.5 / 6.25), 1e-3);
    EXPECT_EQ(f.GetImageAdrB()[0].re, 0.0f);

    // The Gaussian must be cleared first, as its peak would otherwise hide the single value set
    // below.
    f.Init();
    f.GetImageAdrA()[9] = complex{3.0f, 4.0f};
    double mn = -1, mx = -1;
    f.GetMinMax(&mn, &mx);
    EXPECT_EQ(mn, 0.0);
    // The range is of the power re^2 + im^2, here 9 + 16, and not of the amplitude 5.
    EXPECT_EQ(mx, 25.0);

    CFft o;
    ASSERT_EQ(o.Create(16, 8), 1);
    o.GetImageAdrA()[9] = complex{3.0f, 4.0f};
    // Multiplies by the conjugate of o and divides by |o|^2 plus the second argument. Equal
    // spectra with 0 added give (3 + 4i)(3 - 4i) / 25 = 1.
    f.Convolution(&o, 0.0);
    EXPECT_FLOAT_EQ(f.GetImageAdrA()[9].re, 1.0f);
    EXPECT_FLOAT_EQ(f.GetImageAdrA()[9].im, 0.0f);
    EXPECT_EQ(f.GetImageAdrA()[0].re, 0.0f);  // 0 / 0 becomes 0
    EXPECT_FALSE(std::isnan(f.GetImageAdrA()[0].im));
    f.GetImageAdrA()[2] = complex{1.0f, 1.0f};
    o.GetImageAdrA()[2] = complex{0.0f, 2.0f};
    f.Convolution(&o, 1.0);
    // (1 + i)(-2i) / 5
    EXPECT_FLOAT_EQ(f.GetImageAdrA()[2].re, 0.4f);
    EXPECT_FLOAT_EQ(f.GetImageAdrA()[2].im, -0.4f);
}

TEST(FourierSerial, CorrelationMessagesAndCentroid) {
    std::vector<std::string> texts;
    lumivex::UiNotifier::SetMessageHook([&](const std::string& t, int) { texts.push_back(t); });
    CFft f;
    ASSERT_EQ(f.Create(32, 32), 1);
    f.GetImageAdrA()[3] = complex{1.0f, 2.0f};
    f.GetImageAdrB()[3] = complex{2.0f, 1.0f};
    // The correlation needs both arrays in real/imaginary form. With A in amplitude form, CalcPOC
    // reports it and returns with A unchanged.
    f.ToAmpPhase(0);
    const complex kept = f.GetImageAdrA()[0];
    f.CalcPOC();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "CFft::CalcPOC(): FFT array A is amplitude.");
    EXPECT_EQ(f.GetImageAdrA()[0].re, kept.re);
    // A goes back to real/imaginary form before B is converted, so that the second message can
    // come from B alone.
    f.ToReIm(0);
    f.ToAmpPhase(1);
    f.CalcPOC();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "CFft::CalcPOC(): FFT array B is amplitude.");
    lumivex::UiNotifier::SetMessageHook(nullptr);

    // A symmetric blob in row 3 after the swap: the centroid is its centre.
    f.Init();
    const int W = 32, H = 32;
    // Takes coordinates as they are after the swap and writes to the place they come from: (10, 3)
    // is stored at column 26, row 19.
    auto put = [&](int x, int y, float v) { f.GetImageAdrA()[((y + H / 2) % H) * W + (x + W / 2) % W].re = v; };
    put(10, 3, 4.0f);
    put(9, 3, 2.0f);
    put(11, 3, 2.0f);
    put(10, 2, 1.0f);
    put(10, 4, 1.0f);
    double x = 0, y = 0;
    // The result is a displacement from the centre (16, 16), so the blob at (10, 3) reads as (-6,
    // -13). The equal weights on either side keep the centroid on the middle sample.
    f.PeakOfPOC(x, y);
    EXPECT_NEAR(x, 10 - 16, 1e-9);
    EXPECT_NEAR(y, 3 - 16, 1e-9);

    CFft z;
    ASSERT_EQ(z.Create(8, 8), 1);
    // Values other than 0 show that PeakOfPOC writes both outputs even when it finds no peak.
    x = y = 5;
    z.PeakOfPOC(x, y);  // nothing above 0
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}
