// The convolution engine: kernel matrices against the worked examples and
// numpy's formulas, the row-ring convolution and the window block against
// numpy correlations with their own edge rules, the footprint sort against
// the vectorised sort and scipy's rank filter, and OpenCV's sepFilter2D and
// filter2D in the interior.
#include "ConvTestSupport.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorsys/QorSys.h"
#include "qorreg/Registry.h"
#include "qorsys/System.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <random>

using namespace convtest;

namespace {

// Copies the weights row by row, so the centre of a radius 1 matrix is element 4.
std::vector<float> Values(const CFilterMatrix& m) { return {m.GetValues(), m.GetValues() + m.GetCount()}; }

// Every pixel of the plane by the image's convolution object, rows split
// among `threads` threads in a static loop (each thread walks its band
// downward), or on the calling thread bottom-up when `upward`.
std::vector<float> Convolve(CZylImage& dst, CZylImage& src, CFilterMatrix& k, int plane, int threads, bool upward) {
    const int w = src.GetWidth(), h = src.GetHeight();
    // The thread limit is global to the process, so it is put back before returning; otherwise
    // later tests would run with this one's count.
    const int saved = CParallel::GetMaxThreads();
    CParallel::SetMaxThreads(threads);
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // vector, hence EXPECT.
    EXPECT_EQ(dst.MakeFilterProc(&src, &k, plane, 1), 1);
    std::vector<float> out(std::size_t(w) * h);
    dst.SetFilterProcPln(plane);
    if (upward) {
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) out[std::size_t(y) * w + x] = dst.CalcFilterProc(x, y);
    } else {
#pragma omp parallel for schedule(static) num_threads(threads)
        // Each thread writes only the rows of its own band, so the output needs no locking.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out[std::size_t(y) * w + x] = dst.CalcFilterProc(x, y);
    }
    CParallel::SetMaxThreads(saved);
    return out;
}

}  // namespace

TEST(FilterMatrix, WorkedExamples) {
    struct NR {
        double sigma;
        int n;
    };
    // The expected radius is three sigma rounded up, but at least 1: sigma 1.5 gives 4.5 and so 5,
    // sigma 0.3 gives 0.9 and so 1. Zero, negative and NaN sigmas also end at 1.
    for (const NR& c : {NR{0, 1}, NR{0.3, 1}, NR{0.5, 2}, NR{1, 3}, NR{1.5, 5}, NR{2, 6}, NR{3, 9}, NR{-1, 1},
                        NR{std::numeric_limits<double>::quiet_NaN(), 1}})
        EXPECT_EQ(CFilterMatrix::GetGaussian_nR(c.sigma), c.n) << "sigma " << c.sigma;

    CFilterMatrix m;
    ASSERT_EQ(m.MakeGaussian(0.0), 1);  // identity, not normalised
    EXPECT_EQ(Values(m), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    // A negative sigma stands for a default; at radius 2 it gives the same weights as sigma 2.
    CFilterMatrix a, b;
    ASSERT_EQ(a.MakeGaussian(2, -1.0), 1);
    ASSERT_EQ(b.MakeGaussian(2, 2.0), 1);
    EXPECT_EQ(Values(a), Values(b));

    // No neighbour lies within 0.5, so the strength has nothing to act on and the identity
    // remains.
    ASSERT_EQ(m.MakeSharp(0.5, 3.0), 1);
    EXPECT_EQ(Values(m), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    // Each of the four neighbours gets -0.75 and the centre 1 + 4 * 0.75 = 4, so the weights sum
    // to 1 and flat areas keep their value.
    ASSERT_EQ(m.MakeSharp(1.0, 0.75), 1);
    EXPECT_EQ(Values(m), (std::vector<float>{0, -0.75f, 0, -0.75f, 4.0f, -0.75f, 0, -0.75f, 0}));
    // The radius is compared with the squared distance itself.
    struct SharpCount {
        double radius;
        int n, offsets;
    };
    // An offset counts when x*x + y*y is at most the radius. For 2 these are the 8 nearest; 3 adds
    // none, as no offset has that squared distance; 4 adds the four at (2,0) and its turns; 5 adds
    // the eight at (1,2) and its turns. The matrix radius still follows the given number, leaving
    // an outer border without negative weights.
    for (const SharpCount& c : {SharpCount{2, 2, 8}, SharpCount{3, 3, 8}, SharpCount{4, 4, 12}, SharpCount{5, 5, 20}}) {
        ASSERT_EQ(m.MakeSharp(c.radius, 1.0), 1);
        EXPECT_EQ(m.GetR(), c.n);
        int negative = 0;
        for (float v : Values(m)) negative += v < 0;
        EXPECT_EQ(negative, c.offsets) << "radius " << c.radius;
    }

    ASSERT_EQ(m.MakeLaplacian(1, 2.0), 1);
    EXPECT_EQ(Values(m), (std::vector<float>{-1, -1, -1, -1, 8, -1, -1, -1, -1}));
    m.Normalize();  // the sum is 0: nothing changes
    EXPECT_EQ(m.GetPrm(0, 0), 8.0f);

    // The centre weighs 1 and the four sides 0.5 each, a total of 3, by which all are divided. The
    // corners lie 1.41 away, outside the disc of radius 1.
    ASSERT_EQ(m.MakeMean(1, 1.0, 0.5), 1);
    EXPECT_FLOAT_EQ(m.GetPrm(0, 0), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(m.GetPrm(1, 0), 0.5f / 3.0f);
    EXPECT_EQ(m.GetPrm(1, 1), 0.0f);

    // The return value is the number of cells in the disc. Unlike the sharpening kernel, this
    // compares the true distance: 1.5 takes in the corners at 1.41, making 9, though their squared
    // distance is 2.
    EXPECT_EQ(m.MakeMask(1, 1.0), 5);
    EXPECT_EQ(m.MakeMask(1, 1.5), 9);
    EXPECT_EQ(m.MakeMask(2, 2.0), 13);
    EXPECT_EQ(m.MakeCFAMask(3, 1), 0);
    // The four cells are the diagonal neighbours, so a 3 x 3 matrix is enough.
    ASSERT_EQ(m.MakeCFAMask(1, 1), 4);
    EXPECT_EQ(m.GetSide(), 3);
    EXPECT_EQ(m.GetPrm(-1, -1) + m.GetPrm(1, 1) + m.GetPrm(1, -1) + m.GetPrm(-1, 1), 4.0f);
    // Here the set reaches two pixels out and includes the corners (-2,-2) and (2,2).
    ASSERT_EQ(m.MakeCFAMask(0, 0), 4);
    EXPECT_EQ(m.GetPrm(-2, -2) + m.GetPrm(2, 2), 2.0f);
    EXPECT_EQ(m.MakeCFAMask(7, 0), 0);

    const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ten values do not fit a 3 x 3 matrix and are refused. A count of 0 is accepted and takes all
    // nine.
    EXPECT_EQ(m.SetMtx(1, nine, 10), 0);
    ASSERT_EQ(m.SetMtx(1, nine, 0), 1);
    EXPECT_EQ(Values(m), std::vector<float>(nine, nine + 9));
    // Linear indices just before and just after the nine elements read as 0.
    EXPECT_EQ(m.GetPrm(-1), 0.0f);
    EXPECT_EQ(m.GetPrm(9), 0.0f);
    // The index is (y + 1) * 3 + (x + 1): (-1,1) gives 6, while (2,1) gives 9, one past the end,
    // and so a null pointer.
    EXPECT_EQ(m.GetMtxPtr(-1, 1), m.GetValues() + 6);  // the start of row 1
    EXPECT_EQ(m.GetMtxPtr(2, 1), nullptr);             // linear index 9
    CFilterMatrix copy(m);
    EXPECT_EQ(Values(copy), Values(m));

    // The guide-error line: horizontal at 90 degrees, vertical at 0.
    ASSERT_EQ(m.MakeGuideErrorCanceller(2, -1.0, 90.0, 1.0), 1);
    // Only the cells off the line are checked. They need a tolerance because the line's direction
    // comes from an angle in degrees.
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            if (y != 0) {
                EXPECT_NEAR(m.GetPrm(x, y), 0.0f, 1e-6) << x << "," << y;
            }
    ASSERT_EQ(m.MakeGuideErrorCanceller(2, -1.0, 0.0, 1.0), 1);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            if (x != 0) {
                EXPECT_NEAR(m.GetPrm(x, y), 0.0f, 1e-6) << x << "," << y;
            }

    // The one-dimensional kernel uses the same radius rule as the matrix: 1.5 gives 5, hence 2 * 5
    // + 1 = 11 weights with the peak at index 5.
    const GaussianKernel1D g = MakeGaussianKernel1D(1.5f);
    EXPECT_EQ(g.radius, 5);
    EXPECT_EQ(g.size, 11);
    ASSERT_EQ(g.weights.size(), 11u);
    float sum = 0;
    for (float v : g.weights) sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_EQ(g.weights[0], g.weights[10]);
    EXPECT_GT(g.weights[5], g.weights[4]);
}

TEST(FilterMatrix, BuildersMatchNumpyFormulas) {
    struct Spec {
        std::string json;
        CFilterMatrix m;
    };
    std::vector<Spec> specs;
    // A failed assertion leaves only this lambda, before the push. The failed kernel is then
    // missing from the request too, so the list sent to the model and the list compared below stay
    // in step.
    auto add = [&](const std::string& json, auto build) {
        Spec s{json, {}};
        ASSERT_EQ(build(s.m), 1);
        specs.push_back(std::move(s));
    };
    for (double sigma : {0.5, 1.0, 2.5, 5.0})
        add("[\"gauss\"," + std::to_string(CFilterMatrix::GetGaussian_nR(sigma)) + "," + J(sigma) + "]",
            [&](CFilterMatrix& m) { return m.MakeGaussian(sigma); });
    add("[\"gauss\",3,-1]", [](CFilterMatrix& m) { return m.MakeGaussian(3, -1.0); });
    add("[\"mean\",3,2.5,0.4]", [](CFilterMatrix& m) { return m.MakeMean(3, 2.5, 0.4); });
    add("[\"mean\",4,-1,1]", [](CFilterMatrix& m) { return m.MakeMean(4, -1.0, 1.0); });
    add("[\"sharp\",2.9,0.8]", [](CFilterMatrix& m) { return m.MakeSharp(2.9, 0.8); });
    add("[\"sharp\",8,1.5]", [](CFilterMatrix& m) { return m.MakeSharp(8.0, 1.5); });
    add("[\"laplacian\",3,5]", [](CFilterMatrix& m) { return m.MakeLaplacian(3, 5.0); });
    Oracle oracle;
    std::string list;
    for (const Spec& s : specs) list += (list.empty() ? "" : ",") + s.json;
    oracle.AddLine("{\"op\":\"kernels\",\"spec\":[" + list + "]}");
    ASSERT_TRUE(oracle.Run());
    const std::vector<float> want = oracle.Floats("kernels.out");
    // The model returns the kernels end to end, and this is the offset of the current one. The
    // first, sigma 0.5 with radius 2, takes 25 values, so the second starts at 25.
    std::size_t at = 0;
    for (const Spec& s : specs) {
        ASSERT_LE(at + std::size_t(s.m.GetCount()), want.size()) << s.json;
        // The tolerance grows with the weight, so the large centre of a sharpening or Laplacian
        // kernel gets as much room, relative to its size, as float rounding needs.
        for (int i = 0; i < s.m.GetCount(); ++i)
            EXPECT_NEAR(s.m.GetPrm(i), want[at + std::size_t(i)], 2e-7 * (1 + std::fabs(want[at + std::size_t(i)])))
                << s.json << " element " << i;
        at += std::size_t(s.m.GetCount());
    }
}

TEST(FilterProc, RowRingMatchesNumpyEdgeRulesOnEveryThreadCount) {
    struct Size {
        int w, h;
    };
    // Several heights are smaller than the window. Sigma 5 has radius 15 and so 31 rows, which
    // over 1, 2 or 5 rows of image tests the edge rule far beyond a single step outside.
    const Size sizes[] = {{37, 23}, {101, 67}, {12, 1}, {9, 2}, {8, 5}};
    const double sigmas[] = {0.5, 1.3, 2.5, 5.0};
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
    };
    std::vector<Run> runs;
    Oracle oracle;
    for (Policy policy : kPolicies)
        for (const Size& s : sizes)
            for (double sigma : sigmas) {
                const auto pixels = RandomPlane(std::size_t(s.w) * s.h, 3 + s.w + s.h);
                auto src = MakeImage(policy, s.w, s.h, 1, pixels);
                CZylImage dst;
                CFilterMatrix k;
                ASSERT_EQ(k.MakeGaussian(sigma), 1);
                // Fifteen threads exceed the number of rows in the smallest images, so some
                // threads get none.
                const auto many = Convolve(dst, *src, k, 0, 15, false);
                const std::string what = std::string(levelstest::PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                         std::to_string(s.h) + " sigma " + J(sigma);
                // The same bits from one thread, and from rows asked for
                // bottom-up (every row reloads the window).
                EXPECT_EQ(zyltest::Bits(Convolve(dst, *src, k, 0, 1, false)), zyltest::Bits(many)) << what;
                EXPECT_EQ(zyltest::Bits(Convolve(dst, *src, k, 0, 1, true)), zyltest::Bits(many)) << what;
                // The model is run once for the whole batch, so each result is kept with its id
                // and compared after the loops.
                const int id = oracle.Add("ring", s.w, s.h, 1, pixels, pixels, CRect{0, 0, s.w, s.h}, {{0, 1000}},
                                          "{\"sigma\":[" + J(sigma) + "]}");
                runs.push_back({what, id, many});
            }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

TEST(FilterProc, EdgeCasesAndTheExtendedSet) {
    auto src = MakeImage(Policy::PerPlane, 6, 5, 3, RandomPlane(6 * 5 * 3, 9));
    CZylImage dst;
    // Radius 0: one tap, normalised, gives the pixel itself.
    const float two[1] = {2.0f};
    CFilterMatrix single(0, two, 1);
    ASSERT_EQ(dst.MakeFilterProc(src.get(), &single, 1, 1), 1);
    dst.SetFilterProcPln(1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.CalcFilterProc(x, y), src->GetPixelGrayRaw(x, y, 1));
    EXPECT_EQ(dst.CalcFilterProc(6, 0), 0.0f);  // a column outside the plane
    // The source has planes 0 to 2, so plane 3 is refused.
    EXPECT_EQ(dst.MakeFilterProc(src.get(), &single, 3, 1), 0);

    // nR 1 at the bottom row reads rows h - 2, h - 1, h - 1.
    const float taps[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    CFilterMatrix centre(1, taps, 9);
    const float row[3] = {1.0f, 10.0f, 100.0f};
    CFilterMatrix weighted;
    ASSERT_EQ(weighted.MakeMtx(1, 0, 1), 1);
    // Only the middle row of the matrix is filled. The convolution takes it as its one-dimensional
    // kernel for both directions, and the distinct weights 1, 10 and 100 make a swapped or
    // mirrored sample visible. The last argument below is 0, which keeps them unnormalised.
    for (int i = 0; i < 3; ++i) *weighted.GetMtxPtr(i - 1, 0) = row[i];
    ASSERT_EQ(dst.MakeFilterProc(src.get(), &weighted, 0, 0), 1);
    dst.SetFilterProcPln(0);
    const auto P = [&](int x, int y) { return src->GetPixelGrayRaw(x, y, 0); };
    auto across = [&](int y) { return 0.0f + 1.0f * P(1, y) + 10.0f * P(2, y) + 100.0f * P(3, y); };
    // Row 5 does not exist, so row 4 is read again and enters with weight 10 and with weight 100.
    EXPECT_FLOAT_EQ(dst.CalcFilterProc(2, 4), 0.0f + 1.0f * across(3) + 10.0f * across(4) + 100.0f * across(4));

    CFilterProcEx ex;
    EXPECT_EQ(ex.Make(src.get(), &weighted, 3, 1), 0);
    ASSERT_EQ(ex.Make(src.get(), &centre, 2, 1), 1);
    ASSERT_EQ(ex.Make(src.get(), &weighted, 2, 1), 1);  // keeps the first kernel
    ex.SetPln(2);
    // Had the second Make replaced the kernel, this would be a weighted sum instead of the source
    // pixel.
    EXPECT_EQ(ex.Calc(3, 3), src->GetPixelGrayRaw(3, 3, 2));
    EXPECT_EQ(ex.GetR(), 1);
    // A plane number out of range selects plane 0, for which no kernel was made here, so the
    // result is 0.
    ex.SetPln(5);  // plane 0: empty
    EXPECT_EQ(ex.Calc(3, 3), 0.0f);
    ex.Clear();
    EXPECT_EQ(ex.Calc(3, 3, 2), 0.0f);
}

TEST(FilterBlock, WindowSumsMatchNumpyEdgeRules) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{37, 23}, {101, 67}, {12, 1}, {9, 2}, {8, 5}};
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
    };
    std::vector<Run> runs;
    Oracle oracle;
    for (Policy policy : kPolicies)
        for (const Size& s : sizes)
            for (double sigma : {0.5, 1.3, 2.5}) {
                const auto pixels = RandomPlane(std::size_t(s.w) * s.h, 17 + s.w);
                auto src = MakeImage(policy, s.w, s.h, 1, pixels);
                CFilterMatrix k;
                ASSERT_EQ(k.MakeGaussian(sigma), 1);
                // The same sums are taken in three ways: from the image, from a plain buffer and a
                // whole row at once. They must agree to the bit, so that callers can switch
                // between them freely.
                std::vector<float> got(pixels.size()), fromBuffer(pixels.size()), byRow(pixels.size());
#pragma omp parallel for schedule(static)
                for (int y = 0; y < s.h; ++y) {
                    // A block belongs to one centre row, so each row builds its own inside the
                    // loop and threads share none.
                    CFilterBlock image(src.get(), k.GetR(), 0, y, 0, 2);
                    CFilterBlock buffer(pixels.data(), s.w, s.h, k.GetR(), 0, y);
                    for (int x = 0; x < s.w; ++x) {
                        got[std::size_t(y) * s.w + x] = image.CalcFilter(&k, x);
                        fromBuffer[std::size_t(y) * s.w + x] = buffer.CalcFilter(&k, x);
                    }
                    image.CalcFilterRow(&k, 0, s.w, byRow.data() + std::size_t(y) * s.w);
                }
                const std::string what = std::string(levelstest::PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                         std::to_string(s.h) + " sigma " + J(sigma);
                EXPECT_EQ(zyltest::Bits(got), zyltest::Bits(fromBuffer)) << what;
                EXPECT_EQ(zyltest::Bits(got), zyltest::Bits(byRow)) << what;
                runs.push_back({what,
                                oracle.Add("block", s.w, s.h, 1, pixels, pixels, CRect{0, 0, s.w, s.h}, {{0, 1000}},
                                           "{\"sigma\":[" + J(sigma) + "]}"),
                                got});
            }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

TEST(FilterBlock, RowsSamplesClampsAndRanks) {
    // Row y of a 5-row buffer holds 10 y + x.
    std::vector<float> rows(5 * 4);
    // The value tells where a sample came from: 13 is column 3 of row 1.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) rows[std::size_t(y) * 4 + x] = float(10 * y + x);
    struct Window {
        int y0;
        int read[5];
    };
    // Rows outside the image are mirrored about the edge row without repeating it: around row 0,
    // rows -2 and -1 read 2 and 1; around row 4, rows 5 and 6 read 3 and 2. The row-ring
    // convolution differs, repeating the last row at the bottom.
    for (const Window& w : {Window{0, {2, 1, 0, 1, 2}}, Window{4, {2, 3, 4, 3, 2}}}) {
        CFilterBlock b(rows.data(), 4, 5, 2, 0, w.y0);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(b.GetRow(i)[0], float(10 * w.read[i])) << w.y0 << " row " << i;
    }
    // A one-row image reads row 0 throughout.
    CFilterBlock one(rows.data(), 4, 1, 3, 0, 0);
    // Comparing pointers shows that the window refers to the caller's buffer, which must outlive
    // the block.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(one.GetRow(i), rows.data());

    // Radius 1 around row 2 holds rows 1 to 3, which is why row 4 reads as 0 below although the
    // buffer has it.
    CFilterBlock b(rows.data(), 4, 5, 1, 0, 2);
    CFilterMatrix left;  // the left neighbour alone
    ASSERT_EQ(left.MakeMtx(1, 0, 1), 1);
    *left.GetMtxPtr(-1, 0) = 1.0f;
    // Columns follow another rule than rows: the left neighbour of column 0 is column 0 itself,
    // value 20, and not the mirrored 21.
    EXPECT_EQ(b.CalcFilter(&left, 0), 20.0f);  // column 0 repeats
    EXPECT_EQ(b.GetPixel(3, 1), 13.0f);
    EXPECT_EQ(b.GetPixel(3, 4), 0.0f);  // outside the window
    EXPECT_EQ(b.GetPixel(4, 2), 0.0f);
    // A radius-3 matrix on a radius-1 block uses its inner 3 x 3.
    CFilterMatrix big;
    ASSERT_EQ(big.MakeMtx(3, 0, 1), 1);
    *big.GetMtxPtr(1, 1) = 1.0f;
    *big.GetMtxPtr(3, 3) = 100.0f;
    // Offset (1,1) from column 1 of row 2 is column 2 of row 3, value 32. The weight 100 at (3,3)
    // lies outside the block and adds nothing.
    EXPECT_EQ(b.CalcFilter(&big, 1), 32.0f);
    // Clamped samples: 25 counts as 20, 3 as 10.
    std::vector<float> c = {3, 25, 15};
    CFilterBlock cb(c.data(), 3, 1, 1, 0, 0);
    CFilterMatrix ones;
    ASSERT_EQ(ones.MakeMtx(1, 0, 1), 1);
    *ones.GetMtxPtr(-1, 0) = *ones.GetMtxPtr(0, 0) = *ones.GetMtxPtr(1, 0) = 1.0f;
    // Each sample is clamped before weighting. Clamping the finished sum, 3 + 25 + 15 = 43, would
    // give 20 instead of 45.
    EXPECT_EQ(cb.CalcFilterClamp(&ones, 1, 10.0f, 20.0f), 10.0f + 20.0f + 15.0f);

    CFilterMatrix disc;
    ASSERT_EQ(disc.MakeMask(1, 1.0), 5);
    // The disc covers the centre 21 and its four neighbours; the corners such as 10 and 32 are
    // left out.
    const float* sorted = b.GetSortedBlock(&disc, 1);
    ASSERT_EQ(b.GetCount(), 5);
    EXPECT_EQ(std::vector<float>(sorted, sorted + 5), (std::vector<float>{11, 20, 21, 22, 31}));
    // Ranks count from 0, so rank 2 of five is the median. Valid ranks are 0 to 4, and others give
    // 0.
    EXPECT_EQ(b.GetRank(&disc, 1, 2), 21.0f);
    EXPECT_EQ(b.GetRank(&disc, 1, 5), 0.0f);
    EXPECT_EQ(b.GetRank(&disc, 1, -1), 0.0f);
}

TEST(FilterBlock, SortsAgreeAndDiscRanksMatchScipy) {
    // Both sorts give the same ranks, NaN after every number.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> d(-5, 5);
    // The pointer is null when no AVX2 sort is bound, so it is tested before the call below.
    const SortFloatFunction avx2 = GetSortFloatFunction();
    if (lumivex::System::SIMD() & lumivex::System::SIMD_AVX2) {
        EXPECT_NE(avx2, nullptr);
    }
    // Besides small sizes these are window sizes: 9, 25, 49, 81 and 121 are full squares of radius
    // 1 to 5, and 5 and 13 are discs.
    for (int n : {1, 2, 5, 9, 13, 25, 49, 81, 121}) {
        std::vector<float> v(static_cast<std::size_t>(n));
        for (auto& x : v) x = d(rng);
        if (n > 2) v[1] = nan, v[std::size_t(n) - 1] = -inf, v[0] = inf;
        if (n > 5) v[3] = nan, v[4] = -0.0f, v[2] = 0.0f;
        auto portable = v;
        SortFloatsPortable(portable.data(), n);
        for (int i = 1; i < n; ++i) {
            // An ordinary comparison with NaN is false, so order and the place of NaN are checked
            // separately: numbers must not decrease, and no number may follow a NaN.
            const float a = portable[std::size_t(i) - 1], b = portable[std::size_t(i)];
            EXPECT_TRUE(std::isnan(b) || a <= b) << n << " at " << i;
            EXPECT_FALSE(std::isnan(a) && !std::isnan(b)) << n << " at " << i;
        }
        auto copy = v;
        std::qsort(copy.data(), copy.size(), sizeof(float), CompareFloatAscending);
        // Equality treats -0 and +0 as the same, which leaves their mutual order open. NaN is
        // unequal to itself and needs its own test.
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(copy[std::size_t(i)] == portable[std::size_t(i)] ||
                        (std::isnan(copy[std::size_t(i)]) && std::isnan(portable[std::size_t(i)])));
        if (avx2) {
            auto fast = v;
            avx2(fast.data(), std::uint64_t(n));
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE(fast[std::size_t(i)] == portable[std::size_t(i)] ||
                            (std::isnan(fast[std::size_t(i)]) && std::isnan(portable[std::size_t(i)])))
                    << n << " at " << i;
        }
    }

    // Disc ranks of the window block against scipy's rank filter on the
    // array padded by the block's edge rules.
    struct Case {
        int n;
        double disc;
        int rank;
    };
    // The discs hold 5, 13, 9, 21 and 13 cells. The ranks are thus the median twice, the minimum,
    // the maximum (20 of 0 to 20) and one past the end, where the block gives 0.
    const Case cases[] = {{1, 1.0, 2}, {2, 2.0, 6}, {2, 1.5, 0}, {3, 2.5, 20}, {2, 2.0, 13}};
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
    };
    std::vector<Run> runs;
    Oracle oracle;
    const int w = 23, h = 11;
    const auto pixels = RandomPlane(std::size_t(w) * h, 8);
    auto src = MakeImage(Policy::FixedSize, w, h, 1, pixels);
    for (const Case& c : cases) {
        CFilterMatrix disc;
        (void)disc.MakeMask(c.n, c.disc);  // the count is scipy's business here
        std::vector<float> got(pixels.size());
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            CFilterBlock b(src.get(), c.n, 0, y, 0, 2);
            for (int x = 0; x < w; ++x) got[std::size_t(y) * w + x] = b.GetRank(&disc, x, c.rank);
        }
        const std::string p = "{\"n\":[" + std::to_string(c.n) + "],\"disc\":[" + J(c.disc) + "],\"rank\":[" +
                              std::to_string(c.rank) + "]}";
        runs.push_back({p, oracle.Add("rank", w, h, 1, pixels, pixels, CRect{0, 0, w, h}, {{0, 1000}}, p), got});
    }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

TEST(FilterEngine, AgreesWithOpenCvInTheInterior) {
    const int w = 64, h = 48;
    const auto pixels = RandomPlane(std::size_t(w) * h, 21);
    auto src = MakeImage(Policy::PerPlane, w, h, 1, pixels);
    // The matrix wraps the pixel vector without copying, so the vector must live as long. The cast
    // is needed by the constructor, and the filters only read from it.
    cv::Mat in(h, w, CV_32F, const_cast<float*>(pixels.data()));
    for (double sigma : {0.8, 2.0, 4.0}) {
        CFilterMatrix k;
        ASSERT_EQ(k.MakeGaussian(sigma), 1);
        CZylImage dst;
        const auto got = Convolve(dst, *src, k, 0, 4, false);
        const int n = k.GetR();
        // The taps come from the convolution object that Convolve has just made, so both sides use
        // identical weights and only the summation is compared.
        std::vector<float> row(dst.GetFilterProc(0).GetFilter(), dst.GetFilterProc(0).GetFilter() + 2 * n + 1);
        cv::Mat kr(1, 2 * n + 1, CV_32F, row.data()), out;
        cv::sepFilter2D(in, out, CV_32F, kr, kr.t(), cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // A margin of one kernel radius is skipped because OpenCV's border rule differs from this
        // engine's. Sigma 4 has radius 12, leaving rows 12 to 35 of 48.
        for (int y = n; y < h - n; ++y)
            for (int x = n; x < w - n; ++x)
                ASSERT_NEAR(got[std::size_t(y) * w + x], out.at<float>(y, x), 1e-5 * 1000) << sigma;
    }
    CFilterMatrix s;
    ASSERT_EQ(s.MakeSharp(2.0, 1.3), 1);
    const int r = s.GetR();
    cv::Mat ks(s.GetSide(), s.GetSide(), CV_32F, const_cast<float*>(s.GetValues())), out;
    // filter2D correlates without flipping the kernel, as the block does; this kernel is
    // symmetric, so the result would not show a flip.
    cv::filter2D(in, out, CV_32F, ks, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    for (int y = r; y < h - r; ++y) {
        CFilterBlock b(src.get(), r, 0, y, 0, 2);
        for (int x = r; x < w - r; ++x) ASSERT_NEAR(b.CalcFilter(&s, x), out.at<float>(y, x), 1e-5 * 1000);
    }
}

// Only in the runs that give the setting in LUMIVEX_TEST_USE_AVX2: the sort
// is bound on its first use, which is this test's, so the setting written
// here decides it.
TEST(FilterSort, BindingFollowsTheSetting) {
    const char* text = std::getenv("LUMIVEX_TEST_USE_AVX2");
    if (!text) GTEST_SKIP() << "only in the runs with LUMIVEX_TEST_USE_AVX2";
    ASSERT_EQ(CRegistry::Write("SIMD", "UseAVX2", std::string(text)), 1);
    const std::string v = text;
    // The spelling must match exactly. Other texts, such as 0 or off, are expected to leave the
    // AVX2 sort unbound.
    const bool on = v == "on" || v == "YES" || v == "1" || v == "True";
    const bool avx2 = (lumivex::System::SIMD() & lumivex::System::SIMD_AVX2) != 0;
    // The setting can only switch the sort off: with it on, a processor without AVX2 must still
    // get a null pointer.
    EXPECT_EQ(GetSortFloatFunction() != nullptr, on && avx2) << v;
    // Whichever sort is bound, a rank window sorts alike.
    std::vector<float> v1 = {3, std::numeric_limits<float>::quiet_NaN(), -1, 7, 0, -0.0f, 2}, v2 = v1;
    SortFloats(v1.data(), int(v1.size()));
    SortFloatsPortable(v2.data(), int(v2.size()));
    for (std::size_t i = 0; i < v1.size(); ++i) EXPECT_TRUE(v1[i] == v2[i] || (std::isnan(v1[i]) && std::isnan(v2[i])));
}
