// qorimg's noise-reduction and measurement kernels through its exported
// entries, against numpy and scipy (measure_oracle.py): the hot and cool
// pixel noise cut bit for bit against scipy's cross median on every size
// path and on rectangles anywhere; the brightness-guided noise cut against a
// float32 model and scipy's mirrored correlation; non-local means against a
// float64 brute force; the focus score against a float32 model and scipy;
// centroids and peaks against numpy; the spectrum moves against complex64
// views. Every output block's margins must keep their sentinels.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KernelErrorRecorder.h"
#include "MeasureTestSupport.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/MeasureKernels.h"

namespace {

namespace k = lumivex::kernels;
using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::MeasureOracle;
using lumivex::test::Num;
using lumivex::test::RandomFloats;
using lumivex::test::Region;
using lumivex::test::Scalar;
using lumivex::test::Sentinel;
using lumivex::test::Taps;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Ties the shared recorder to the runtime these kernels report to. Create one just before a call
// that is meant to fail, so the error lands in Messages() where the test can read it.
struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

// Values are drawn up front, twice as many as the region has pixels, and handed out one by one.
// The index is not checked, so the block may ask for at most 2 * width * height values.
void Fill(Block<float>& b, uint32_t seed, float lo, float hi) {
    std::vector<float> v = RandomFloats(size_t(b.width()) * b.height() * 2, seed, lo, hi);
    size_t i = 0;
    b.Fill([&] { return v[i++]; });
}

// Every element outside the region still its sentinel.
bool MarginsUntouched(Block<float>& b) {
    // One flag per stored element, margins included. An element's index is its address minus the
    // start of the storage, so strides and the block's origin need no separate arithmetic.
    std::vector<bool> inside(b.data().size(), false);
    for (int y = b.y0(); y < b.y0() + b.height(); ++y)
        for (int x = b.x0(); x < b.x0() + b.width(); ++x) inside[size_t(&b.at(x, y) - b.data().data())] = true;
    // Bits are compared, not values, so the test holds whatever the sentinel is. A NaN sentinel
    // would never equal itself, and a written -0 would pass for a 0.
    for (size_t i = 0; i < inside.size(); ++i)
        if (!inside[i] && std::bit_cast<uint32_t>(b.data()[i]) != std::bit_cast<uint32_t>(Sentinel<float>()))
            return false;
    return true;
}

// Uses the key=value form that the oracle's argument lists share, so a kernel's output rectangle
// and the oracle's come from the same four numbers.
std::string Rect(int x0, int y0, int w, int h) {
    return "x0=" + std::to_string(x0) + " y0=" + std::to_string(y0) + " w=" + std::to_string(w) +
           " h=" + std::to_string(h);
}

// The floor of 1e-30 keeps an expected 0 from dividing by zero: 0 against 0 gives 0, while 1e-6
// against 0 gives 1e24 and fails any limit. A NaN on either side gives NaN, which is not less than
// the limit and so fails ASSERT_LT too.
double Relative(double got, double want) { return std::abs(got - want) / std::max(std::abs(want), 1e-30); }

// ---------------------------------------------------------------------------
// Hot and cool pixel noise cut

// A plane of values in 100..1000 with about one pixel in 12 made hot (x 5)
// or cool (x 0.1).
void FillWithDefects(Block<float>& b, uint32_t seed) {
    // The generator is seeded per call, so the same seed and block shape give the same plane
    // again. The rectangle checks below rely on this.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(100.0f, 1000.0f);
    b.Fill([&] {
        float v = value(rng);
        // Two of the 24 remainders mark a defect, hence one pixel in 12. Hot pixels land in
        // 500..5000 and cool ones in 10..100, so some defects overlap the normal range and the
        // thresholds have real decisions to make.
        const uint32_t r = rng() % 24;
        return r == 0 ? v * 5.0f : r == 1 ? v * 0.1f : v;
    });
}

TEST(NoisecutHotcool, MatchesScipyCrossMedianOnEverySizePath) {
    // Strips with vectors, strips narrower than a vector, short planes,
    // single rows and columns.
    const int sizes[][2] = {{257, 129}, {64, 16}, {5, 30}, {3, 16}, {40, 7}, {1, 40}, {40, 1}, {1, 1}, {2, 2}};
    // The two thresholds differ so that swapping them in the kernel or in the argument list would
    // change the result.
    const double hot = 0.5, cool = 0.4;
    MeasureOracle oracle;
    struct Run {
        std::vector<float> got;
        int id;
    };
    // Kernel results are queued with the id of the matching oracle request. The oracle then runs
    // once for the whole queue, and Expected() may be read only after Run() has succeeded.
    std::vector<Run> runs;
    for (const auto& s : sizes) {
        Block<float> in(0, 0, s[0], s[1]);
        FillWithDefects(in, uint32_t(s[0] * 7 + s[1]));
        Block<float> out(0, 0, s[0], s[1]);
        ASSERT_EQ(k::noisecut_3x3_hotcool_float(in.get(), hot, cool, out.get()), 0);
        EXPECT_TRUE(MarginsUntouched(out));
        const std::string plane = oracle.Plane(in);
        runs.push_back({Region(out), oracle.Add("hotcool", {"input=" + plane, "hot=" + Num(hot), "cool=" + Num(cool),
                                                            Rect(0, 0, s[0], s[1])})});
        // Corners never change; planes one pixel wide or high are copied.
        EXPECT_EQ(out.at(0, 0), in.at(0, 0));
        // The far corner is checked by value against the input, independently of scipy. For the
        // 1x1 plane it is the same pixel as the near corner.
        EXPECT_EQ(out.at(s[0] - 1, s[1] - 1), in.at(s[0] - 1, s[1] - 1));
        if (s[0] == 1 || s[1] == 1) EXPECT_EQ(FirstBlockDifference(Region(out), Region(in)), "");
    }
    // Output rectangles anywhere in a plane: the whole-plane result there.
    Block<float> in(0, 0, 257, 129);
    // Same size and seed as the first entry of the size table, so this is the plane whose full
    // result was already checked above.
    FillWithDefects(in, 257 * 7 + 129);
    const std::string plane = oracle.Plane(in);
    // Order is x0, y0, w, h. The third one ends at 250 + 7 = 257 and 120 + 9 = 129, the far corner
    // of the plane. The fourth lies in the top row and the fifth in the left column, where a pixel
    // lacks one of its four neighbours.
    const int rects[][4] = {{0, 0, 10, 10}, {100, 50, 37, 20}, {250, 120, 7, 9},
                            {3, 0, 254, 1}, {0, 5, 1, 100},    {17, 17, 3, 40}};
    for (const auto& r : rects) {
        Block<float> out(r[0], r[1], r[2], r[3]);
        ASSERT_EQ(k::noisecut_3x3_hotcool_float(in.get(), hot, cool, out.get()), 0);
        EXPECT_TRUE(MarginsUntouched(out));
        runs.push_back({Region(out), oracle.Add("hotcool", {"input=" + plane, "hot=" + Num(hot), "cool=" + Num(cool),
                                                            Rect(r[0], r[1], r[2], r[3])})});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(FirstBlockDifference(r.got, oracle.Expected<float>(r.id)), "");
    }
}

// The ratio's edge cases: equal to the threshold keeps, zero centres,
// negative values, NaN centres and thresholds.
TEST(NoisecutHotcool, RatioRules) {
    // One pixel with its thresholds and the value it must come out with.
    struct Case {
        float centre, neighbour;  // the four neighbours equal
        double hot, cool;
        float want;
    };
    // The rows fit a ratio r = |centre - neighbour| / |centre|, tested against hot when the centre
    // is the larger value and against cool otherwise. Replacement needs r strictly above the
    // threshold, so any comparison with NaN keeps the pixel. For -10 and 5, r = 15 / 10 = 1.5, and
    // since -10 lies below 5 it is cool that decides.
    const Case cases[] = {
        {100.0f, 150.0f, 0.5, 0.5, 100.0f},   // r = 0.5 exactly: kept
        {100.0f, 150.0f, 0.5, 0.49, 150.0f},  // cool pixel replaced
        {100.0f, 40.0f, 0.6, 0.0, 100.0f},    // r = 0.6 = hot: kept
        {100.0f, 40.0f, 0.59, 9.0, 40.0f},    // hot pixel replaced
        {0.0f, 5.0f, 1e300, 1e300, 5.0f},     // r = inf
        {0.0f, 5.0f, 0.0, double(kInf), 0.0f},
        {0.0f, 0.0f, -1.0, -1.0, 0.0f},   // 0 / 0: kept
        {-10.0f, 5.0f, 9.0, 1.49, 5.0f},  // r = 1.5, tested against cool
        {-10.0f, 5.0f, 0.0, 1.5, -10.0f},
        {kNaN, 5.0f, -1.0, -1.0, kNaN},               // NaN centre kept
        {100.0f, 150.0f, 0.0, double(kNaN), 100.0f},  // NaN threshold disables
        {100.0f, 101.0f, -1.0, -1.0, 101.0f},         // negative threshold
    };
    for (const Case& c : cases) {
        Block<float> in(0, 0, 3, 3);
        // The corners hold 7 and must not matter. For centre 100 and neighbours 150 the cross has
        // median 150, but a full 3x3 median over 7, 7, 7, 7, 100, 150, 150, 150, 150 would give
        // 100.
        in.Fill([] { return 7.0f; });
        in.at(1, 1) = c.centre;
        in.at(0, 1) = in.at(2, 1) = in.at(1, 0) = in.at(1, 2) = c.neighbour;
        // Only the middle pixel is requested, the one position in a 3x3 plane that has all four
        // neighbours.
        Block<float> out(1, 1, 1, 1);
        ASSERT_EQ(k::noisecut_3x3_hotcool_float(in.get(), c.hot, c.cool, out.get()), 0);
        EXPECT_EQ(FirstBlockDifference(Region(out), {c.want}), "")
            << c.centre << " " << c.neighbour << " " << c.hot << " " << c.cool;
    }
}

// ---------------------------------------------------------------------------
// Brightness-guided noise cut

// Normalised taps of the caller's circular mean filter row: 1 at the centre,
// `weight` within `radius`, 0 beyond.
Taps BlurTaps(int R, double radius, double weight) {
    // With R = 2, radius 1.5 and weight 0.7 the raw row is 0, 0.7, 1, 0.7, 0. Its sum is 2.4, so
    // the taps are about 0, 0.292, 0.417, 0.292, 0.
    std::vector<float> t(size_t(2 * R + 1));
    double sum = 0;
    for (int i = -R; i <= R; ++i) sum += i == 0 ? 1.0 : std::abs(i) <= radius ? weight : 0.0;
    // The sum is kept in double and each tap is rounded to float once, at the end. The float taps
    // may therefore miss a sum of 1 by rounding.
    for (int i = -R; i <= R; ++i) t[size_t(i + R)] = float((i == 0 ? 1.0 : std::abs(i) <= radius ? weight : 0.0) / sum);
    return Taps(t);
}

// A dark noisy background with a few bright stars.
void FillSky(Block<float>& b, uint32_t seed) {
    // One pixel in 40 on average becomes a star of 900 to 999. The rest scatter around 80 with a
    // deviation of 15, so a star stands far outside the noise.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(80.0f, 15.0f);
    b.Fill([&] { return rng() % 40 == 0 ? 900.0f + float(rng() % 100) : noise(rng); });
}

TEST(NoisecutWithBrightness, MatchesFloat32ModelAndScipyBlur) {
    MeasureOracle oracle;
    // One kernel output may be queued twice with different oracle ids. The flag says whether the
    // answer is a float32 plane to match exactly or a float64 plane to match within a tolerance.
    struct Run {
        std::vector<float> got;
        int id;
        bool exact;
    };
    std::vector<Run> runs;
    // Each case gives the plane size, the filter radius, the threshold, then the output rectangle
    // as origin and size.
    const struct {
        int w, h, R;
        double T;
        int x0, y0, ow, oh;
    } cases[] = {
        {90, 70, 2, 100.0, 0, 0, 90, 70},                                     // chunks, borders
        {90, 70, 2, 254.0, 0, 0, 90, 70}, {90, 70, 2, 255.0, 0, 0, 90, 70},   // both factors 1: the blur
        {90, 70, 2, 256.0, 0, 0, 90, 70}, {90, 70, 3, 20.0, 30, 20, 40, 33},  // a rectangle in the middle
        {90, 70, 3, -10.0, 0, 0, 90, 70},                                     // negative threshold
        {20, 25, 2, 60.0, 0, 0, 20, 25},                                      // pixel by pixel
        {1, 30, 2, 60.0, 0, 0, 1, 30},                                        // one column
        {7, 5, 6, 50.0, 0, 0, 7, 5},                                          // window larger than the plane
        {90, 70, 0, 40.0, 0, 0, 90, 70},                                      // R 0 taps {1}
        {30, 20, -1, 40.0, 0, 0, 30, 20},                                     // R < 0: no taps, the blur is 0
    };
    for (const auto& c : cases) {
        Block<float> in(0, 0, c.w, c.h);
        FillSky(in, uint32_t(c.w + c.h + c.R));
        // The radius R - 0.5 leaves the outermost taps at zero: for R = 3 it is 2.5, so only
        // offsets up to 2 carry weight. R of 0 or below still gets a valid one-tap buffer.
        Taps taps = c.R <= 0 ? Taps({1.0f}) : BlurTaps(c.R, c.R - 0.5, 0.7);
        Block<float> out(c.x0, c.y0, c.ow, c.oh);
        ASSERT_EQ(k::noisecut_with_brightness_float(in.get(), taps.get(), c.R, 3, c.T, 10.0, 900.0, out.get()), 0);
        EXPECT_TRUE(MarginsUntouched(out));
        // nR_laplacian is not read.
        Block<float> other(c.x0, c.y0, c.ow, c.oh);
        ASSERT_EQ(k::noisecut_with_brightness_float(in.get(), taps.get(), c.R, -77, c.T, 10.0, 900.0, other.get()), 0);
        // The whole storage is compared here, margins included, not only the region.
        EXPECT_EQ(FirstBlockDifference(other.data(), out.data()), "");
        // A single tap of 1 makes the blur equal to the pixel itself, so blending the two must
        // return the input unchanged at any brightness.
        if (c.R == 0) EXPECT_EQ(FirstBlockDifference(Region(out), Region(in)), "");
        const std::string plane = oracle.Plane(in);
        const std::string args =
            "R=" + std::to_string(c.R) + " weight=" + taps.Text() + " " + Rect(c.x0, c.y0, c.ow, c.oh);
        runs.push_back({Region(out),
                        oracle.Add("brightness", {"input=" + plane, args, "T=" + Num(c.T), "fMin=" + Num(10.0),
                                                  "fRange=" + Num(900.0)}),
                        true});
        // From a threshold of 255 up the output is the blur alone, so it can also be held against
        // scipy's float64 correlation. The case at 254 sits just below that and gets only the
        // float32 model.
        if (c.T >= 255.0) runs.push_back({Region(out), oracle.Add("blur64", {"input=" + plane, args}), false});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.id);
        if (r.exact) {
            EXPECT_EQ(FirstBlockDifference(r.got, oracle.Expected<float>(r.id)), "");
        } else {
            // The result type must match what the oracle wrote for that request: blur64 answers in
            // doubles, the model in floats.
            const std::vector<double> want = oracle.Expected<double>(r.id);
            ASSERT_EQ(want.size(), r.got.size());
            for (size_t i = 0; i < want.size(); ++i) ASSERT_LT(Relative(r.got[i], want[i]), 1e-5) << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Non-local means

void FillNoisy(Block<float>& b, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 8.0f);
    // Tiles of 10 x 10 pixels alternate between levels near 50 and near 90, with noise of
    // deviation 8 on both. Patches therefore have similar and dissimilar partners within the
    // search window. The loops count from 0, so the block has to start at (0, 0).
    b.Fill([&] { return 50.0f + noise(rng); });
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if ((x / 10 + y / 10) % 2 == 0) b.at(x, y) += 40.0f;
}

TEST(NlMeans, MatchesFloat64BruteForce) {
    Block<float> in(0, 0, 80, 40);
    FillNoisy(in, 5);
    MeasureOracle oracle;
    const std::string plane = oracle.Plane(in);
    // The strength hn is in units of the normalised range: 0.06 x 200 = 12, the same as h in plane
    // units.
    const float h = 12.0f, fMin = -5.0f, fRange = 200.0f, hn = 0.06f;
    Block<float> plain(0, 0, 80, 40), norm(0, 0, 80, 40);
    // The two integers are the search radius and then the patch radius, passed to the oracle as s
    // and p.
    ASSERT_EQ(k::nl_means_denoising_float(in.get(), 3, 2, h, plain.get()), 0);
    ASSERT_EQ(k::nl_means_denoising_with_normalize_float(in.get(), fMin, fRange, 3, 2, hn, norm.get()), 0);
    EXPECT_TRUE(MarginsUntouched(plain));
    const int idPlain = oracle.Add("nlm", {"input=" + plane, "s=3", "p=2", "h=" + Num(h)});
    const int idNorm = oracle.Add(
        "nlm", {"input=" + plane, "s=3", "p=2", "h=" + Num(hn), "fMin=" + Num(fMin), "fRange=" + Num(fRange)});
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    const std::vector<double> wantPlain = oracle.Expected<double>(idPlain), wantNorm = oracle.Expected<double>(idNorm);
    const std::vector<float> gotPlain = Region(plain), gotNorm = Region(norm);
    ASSERT_EQ(wantPlain.size(), gotPlain.size());
    for (size_t i = 0; i < wantPlain.size(); ++i) {
        // The brute force works in float64 and the kernel in float32, so equality is not expected;
        // the limit is relative to the wanted value.
        ASSERT_LT(Relative(gotPlain[i], wantPlain[i]), 2e-5) << i;
        ASSERT_LT(Relative(gotNorm[i], wantNorm[i]), 2e-5) << i;
    }
}

// Regions of any size and place give the whole-plane result there (real
// neighbours inside the plane, the mirror at its edges).
TEST(NlMeans, RegionsOfAnySizeMatchTheWholePlane) {
    Block<float> in(0, 0, 130, 30);
    FillNoisy(in, 9);
    Block<float> whole(0, 0, 130, 30), wholeN(0, 0, 130, 30);
    ASSERT_EQ(k::nl_means_denoising_float(in.get(), 2, 1, 10.0f, whole.get()), 0);
    ASSERT_EQ(k::nl_means_denoising_with_normalize_float(in.get(), 3.0f, 150.0f, 2, 1, 0.07f, wholeN.get()), 0);
    // Order is x0, y0, w, h. The sizes sit on either side of 64 wide and 4 high: 63x4 and 64x3
    // each fall one short, while 64x4 fits. That one ends at 66 + 64 = 130 and 26 + 4 = 30, the
    // plane's far corner; the last two are its last column and last row.
    const int rects[][4] = {{0, 0, 63, 4}, {0, 0, 64, 3},   {5, 10, 100, 5}, {66, 26, 64, 4},
                            {1, 1, 1, 1},  {129, 0, 1, 30}, {0, 29, 130, 1}};
    for (const auto& r : rects) {
        SCOPED_TRACE(testing::Message() << r[2] << "x" << r[3] << "+" << r[0] << "+" << r[1]);
        Block<float> out(r[0], r[1], r[2], r[3]), outN(r[0], r[1], r[2], r[3]);
        ASSERT_EQ(k::nl_means_denoising_float(in.get(), 2, 1, 10.0f, out.get()), 0);
        ASSERT_EQ(k::nl_means_denoising_with_normalize_float(in.get(), 3.0f, 150.0f, 2, 1, 0.07f, outN.get()), 0);
        EXPECT_TRUE(MarginsUntouched(out));
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) {
                // Coordinates are absolute in both blocks, so the same x and y name the same
                // pixel. Comparing bits means a pixel may not depend, even in rounding, on which
                // rectangle it was computed in.
                ASSERT_EQ(std::bit_cast<uint32_t>(out.at(x, y)), std::bit_cast<uint32_t>(whole.at(x, y)))
                    << x << "," << y;
                ASSERT_EQ(std::bit_cast<uint32_t>(outN.at(x, y)), std::bit_cast<uint32_t>(wholeN.at(x, y)));
            }
    }
}

TEST(NlMeans, SearchRadiusZeroAndConstantPlanes) {
    Block<float> in(0, 0, 70, 9);
    FillNoisy(in, 3);
    Block<float> out(0, 0, 70, 9), outN(0, 0, 70, 9);
    // With search radius 0 a pixel is averaged only with itself, so the plain kernel must give
    // back the exact input whatever the patch radius or strength.
    ASSERT_EQ(k::nl_means_denoising_float(in.get(), 0, 3, 5.0f, out.get()), 0);
    EXPECT_EQ(FirstBlockDifference(Region(out), Region(in)), "");
    ASSERT_EQ(k::nl_means_denoising_with_normalize_float(in.get(), 10.0f, 100.0f, 0, 3, 0.1f, outN.get()), 0);
    const std::vector<float> a = Region(outN), b = Region(in);
    // The normalised kernel maps the values to the range and back, and that rounds. Hence a
    // relative tolerance here where the plain kernel had to match exactly.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5 * std::abs(b[i])) << i;
    Block<float> flat(0, 0, 70, 9);
    flat.Fill([] { return 100.0f; });
    // On a constant plane the patches are all alike and the average of equal values is that value.
    // The earlier result in out is overwritten.
    ASSERT_EQ(k::nl_means_denoising_float(flat.get(), 3, 2, 1.0f, out.get()), 0);
    for (float v : Region(out)) ASSERT_EQ(v, 100.0f);
}

// ---------------------------------------------------------------------------
// Focus score

// The caller's Gaussian taps: R = max(1, trunc(2.8 sigma + 1)), normalised
// in float32.
Taps Gaussian(int sigma) {
    // Sigma 1 gives int(3.8) = 3, sigma 3 gives int(9.4) = 9 and sigma 10 gives 29. Sigma 0 gives
    // 1 through the lower limit.
    const int R = std::max(1, int(2.8 * sigma + 1.0));
    std::vector<double> e(size_t(2 * R + 1));
    double sum = 0;
    // Sigma 0 is handled apart because the exponent would be 0 / 0 at the centre; its taps come
    // out as 0, 1, 0.
    for (int j = -R; j <= R; ++j)
        sum += e[size_t(j + R)] = sigma == 0 ? (j == 0) : std::exp(-double(j * j) / (2.0 * sigma * sigma));
    std::vector<float> t(e.size());
    // The rounded taps are summed again in float32, in tap order, and divided by that sum.
    // Changing the order or the type of this sum could change the last bits of the taps.
    float fs = 0;
    for (size_t i = 0; i < e.size(); ++i) fs += t[i] = float(e[i] / sum);
    for (float& v : t) v /= fs;
    return Taps(t);
}

TEST(EvaluateFocus, MatchesFloat32ModelAndScipy) {
    Block<float> in(0, 0, 150, 100);
    FillSky(in, 11);
    Taps fine = Gaussian(1), coarse = Gaussian(10);
    // There are 2R + 1 taps, so integer halving gives back R: 7 / 2 = 3 and 59 / 2 = 29.
    const int Rf = int(fine.values().size() / 2), Rc = int(coarse.values().size() / 2);
    MeasureOracle oracle;
    const std::string plane = oracle.Plane(in);
    // Order here is sx, ex, sy, ey with the ends excluded, unlike the origin and size used for the
    // noise cuts. So 5 to 68 is 63 columns and 20 to 51 is 31 rows.
    const int rects[][4] = {
        {10, 140, 10, 90},   // tiles (edges moved back)
        {0, 150, 0, 100},    // the whole plane
        {5, 68, 7, 87},      // 63 wide: rows
        {20, 120, 20, 51},   // 31 high: rows
        {0, 64, 0, 32},      // one tile
        {-5, 155, -5, 105},  // beyond the plane
    };
    struct Run {
        double got;
        int exact, ref;
    };
    std::vector<Run> runs;
    for (const auto& r : rects) {
        // The start value of -1 differs from the 0 an empty rectangle gives, so a call that
        // returns success without writing its result is noticed.
        Scalar<double> result(-1.0);
        ASSERT_EQ(
            k::evaluate_focus_float(in.get(), Rf, fine.get(), Rc, coarse.get(), r[0], r[1], r[2], r[3], result.get()),
            0);
        const std::string args = "input=" + plane + " min=" + fine.Text() + " max=" + coarse.Text() +
                                 " sx=" + std::to_string(r[0]) + " ex=" + std::to_string(r[1]) +
                                 " sy=" + std::to_string(r[2]) + " ey=" + std::to_string(r[3]);
        // A rectangle reaching past the plane is checked against the float32 model alone; the id
        // -1 marks that there is no scipy reference for it.
        const bool inside = r[0] >= 0 && r[1] <= 150 && r[2] >= 0 && r[3] <= 100;
        runs.push_back({result.value(), oracle.Add("focus", {args}), inside ? oracle.Add("focus64", {args}) : -1});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.exact);
        // The score must equal the float32 model exactly, while the float64 reference only has to
        // agree to one part in a million.
        EXPECT_EQ(r.got, oracle.Expected<double>(r.exact).at(0));
        if (r.ref >= 0) EXPECT_LT(Relative(r.got, oracle.Expected<double>(r.ref).at(0)), 1e-6);
    }
}

TEST(EvaluateFocus, EmptyRectanglesAndIdenticalFilters) {
    Block<float> in(0, 0, 40, 30);
    FillSky(in, 2);
    Taps a = Gaussian(1), b = Gaussian(3);
    const int Ra = int(a.values().size() / 2), Rb = int(b.values().size() / 2);
    // No columns, no rows, and an end before the start. The reversed range counts as empty and
    // also scores 0.
    for (const auto& r : std::vector<std::array<int, 4>>{{10, 10, 0, 30}, {0, 40, 5, 5}, {30, 2, 0, 30}}) {
        Scalar<double> result(-1.0);
        ASSERT_EQ(k::evaluate_focus_float(in.get(), Ra, a.get(), Rb, b.get(), r[0], r[1], r[2], r[3], result.get()), 0);
        EXPECT_EQ(result.value(), 0.0);
    }
    // With the same taps and radius on both sides the two blurs are equal bit for bit, so the
    // score has to be exactly 0, not merely small.
    Scalar<double> same(-1.0);
    ASSERT_EQ(k::evaluate_focus_float(in.get(), Rb, b.get(), Rb, b.get(), 0, 40, 0, 30, same.get()), 0);
    EXPECT_EQ(same.value(), 0.0);
    // A plane one pixel wide reads column 0 everywhere; too few taps fail.
    Block<float> column(0, 0, 1, 30);
    FillSky(column, 4);
    Scalar<double> c(-1.0);
    EXPECT_EQ(k::evaluate_focus_float(column.get(), Ra, a.get(), Rb, b.get(), 0, 1, 0, 30, c.get()), 0);
    EXPECT_TRUE(std::isfinite(c.value()));
    ErrorRecorder recorder;
    Scalar<double> bad(-1.0);
    // Radius Ra + 1 = 4 needs 9 taps, but the buffer holds 7. The call must be refused before it
    // writes, so the result keeps its -1.
    EXPECT_EQ(k::evaluate_focus_float(in.get(), Ra + 1, a.get(), Rb, b.get(), 0, 40, 0, 30, bad.get()),
              halide_error_code_access_out_of_bounds);
    EXPECT_EQ(bad.value(), -1.0);
}

// ---------------------------------------------------------------------------
// Centroids

TEST(Centroid, MatchesNumpy) {
    Block<float> in(0, 0, 200, 120);
    FillSky(in, 21);
    Block<float> red(0, 0, 200, 120), green(0, 0, 200, 120), blue(0, 0, 200, 120);
    FillSky(red, 22);
    FillSky(green, 23);
    FillSky(blue, 24);
    blue.at(5, 5) = -500.0f;  // below its level minimum: contributes 0
    MeasureOracle oracle;
    const std::string plane = oracle.Plane(in), r = oracle.Plane(red), g = oracle.Plane(green), b = oracle.Plane(blue);
    // Each case gives a half-open rectangle and the average that a level has to exceed to count.
    const struct {
        int sx, ex, sy, ey;
        double average;
    } cases[] = {
        {0, 200, 0, 120, 20.0},     {50, 150, 50, 100, 20.0}, {0, 10, 0, 30, 20.0},  // ends before column 16
        {3, 8, 2, 7, 0.0},          {100, 100, 0, 120, 20.0},                        // empty
        {0, 200, 0, 120, 1e6},                                                       // nothing above: NaN
        {190, 200, 110, 120, 25.0},
    };
    struct Run {
        double x, y, gx, gy;
        int id, gid;
    };
    std::vector<Run> runs;
    for (const auto& c : cases) {
        Scalar<double> cx(-7), cy(-7), gx(-7), gy(-7);
        ASSERT_EQ(k::centroid256_float(in.get(), 10.0f, 900.0f, c.average, c.sx, c.ex, c.sy, c.ey, cx.get(), cy.get()),
                  0);
        // The three channels have different minimums and ranges, so mixing up channels or their
        // levels would move the centroid. The same numbers are repeated as text in the oracle
        // request below; change both together.
        ASSERT_EQ(k::centroid_gray256_float(red.get(), green.get(), blue.get(), 10.0, 900.0, 5.0, 950.0, 0.0, 1000.0,
                                            c.average, c.sx, c.ex, c.sy, c.ey, gx.get(), gy.get()),
                  0);
        const std::string rect = "sx=" + std::to_string(c.sx) + " ex=" + std::to_string(c.ex) +
                                 " sy=" + std::to_string(c.sy) + " ey=" + std::to_string(c.ey) +
                                 " average=" + Num(c.average);
        runs.push_back({cx.value(), cy.value(), gx.value(), gy.value(),
                        oracle.Add("centroid", {"input=" + plane, "fMin=10", "fRange=900", rect}),
                        oracle.Add("centroid_gray", {"red=" + r, "green=" + g, "blue=" + b, "rMin=10", "rRange=900",
                                                     "gMin=5", "gRange=950", "bMin=0", "bRange=1000", rect})});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    // NaN matches NaN and nothing else. Otherwise the tolerance is absolute up to a magnitude of 1
    // and relative above it: a wanted 150 allows 1.5e-7.
    auto near = [](double got, double want) {
        if (std::isnan(want)) return std::isnan(got);
        return std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want));
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.id);
        const std::vector<double> w = oracle.Expected<double>(run.id), wg = oracle.Expected<double>(run.gid);
        EXPECT_TRUE(near(run.x, w.at(0))) << run.x << " " << w[0];
        EXPECT_TRUE(near(run.y, w.at(1))) << run.y << " " << w[1];
        EXPECT_TRUE(near(run.gx, wg.at(0))) << run.gx << " " << wg[0];
        EXPECT_TRUE(near(run.gy, wg.at(1))) << run.gy << " " << wg[1];
    }
}

// Worked values: one pixel above average; two pixels of excess ratio 2;
// absolute coordinates whatever the rectangle's start.
TEST(Centroid, WorkedValues) {
    Block<float> in(0, 0, 200, 100);
    in.Fill([] { return 0.0f; });
    in.at(120, 45) = 500.0f;
    // All three rectangles contain (120, 45), and the last holds nothing else. A position counted
    // from the rectangle's start would give 70 and 5 in the second one, not 120 and 45.
    for (const auto& r : std::vector<std::array<int, 4>>{{0, 200, 0, 100}, {50, 150, 40, 90}, {120, 121, 45, 46}}) {
        Scalar<double> cx, cy;
        ASSERT_EQ(k::centroid256_float(in.get(), 0.0f, 255.0f, 10.0, r[0], r[1], r[2], r[3], cx.get(), cy.get()), 0);
        EXPECT_DOUBLE_EQ(cx.value(), 120.0);
        EXPECT_DOUBLE_EQ(cy.value(), 45.0);
    }
    // The first pixel is cleared so that only the next two rise above the average.
    in.at(120, 45) = 0.0f;
    in.at(10, 20) = 20.0f;  // excess 10
    in.at(30, 20) = 30.0f;  // excess 20: weight 4
    Scalar<double> cx, cy;
    ASSERT_EQ(k::centroid256_float(in.get(), 0.0f, 255.0f, 10.0, 0, 200, 0, 100, cx.get(), cy.get()), 0);
    // Weights are the squared excesses, 10 * 10 and 20 * 20, in the ratio 1 to 4: (10 * 1 + 30 *
    // 4) / 5 = 26. Plain excesses would give (10 * 1 + 30 * 2) / 3, about 23.3.
    EXPECT_NEAR(cx.value(), 26.0, 1e-12);
    EXPECT_NEAR(cy.value(), 20.0, 1e-12);
}

// ---------------------------------------------------------------------------
// Peak

TEST(Peak, MatchesNumpyWithTheSeedRules) {
    Block<float> in(0, 0, 40, 30);
    Fill(in, 31, 0.0f, 100.0f);
    // Pixel (0, 0) is the seed of the search even when the rectangle does not contain it. At 50 it
    // lies inside the random range, so small rectangles may or may not beat it.
    in.at(0, 0) = 50.0f;
    // The pixel at (3, 9) has the smallest column but a later row, so (12, 8) wins only if ties go
    // row by row. Starting at column 13 leaves (20, 8) alone, and ending at column 5 leaves (3,
    // 9).
    in.at(12, 8) = in.at(20, 8) = in.at(3, 9) = 150.0f;  // ties: (12, 8) first
    in.at(7, 2) = kNaN;
    Block<float> bright(0, 0, 40, 30);  // the seed beats everything
    Fill(bright, 32, 0.0f, 100.0f);
    bright.at(0, 0) = 1000.0f;
    Block<float> nanSeed(0, 0, 40, 30);
    // All the other values are negative, so a search that silently began at 0 would find no peak
    // here.
    Fill(nanSeed, 33, -100.0f, -50.0f);
    nanSeed.at(0, 0) = kNaN;
    Block<float> allNaN(0, 0, 12, 10);
    allNaN.Fill([] { return kNaN; });
    struct Case {
        Block<float>* plane;
        int sx, ex, sy, ey;
    };
    // The order matters: the checks at the end pick their runs by index, so new cases belong after
    // the existing ones.
    const Case cases[] = {
        {&in, 0, 40, 0, 30},    {&in, 13, 40, 0, 30},    {&in, 0, 5, 0, 30},    {&in, 1, 3, 1, 3},
        {&in, 5, 5, 0, 30},     {&in, 0, 40, 10, 10},    {&in, 7, 8, 2, 3},  // a NaN pixel alone
        {&in, 0, 1, 0, 1},      {&bright, 0, 40, 0, 30}, {&bright, 0, 1, 0, 1}, {&nanSeed, 0, 40, 0, 30},
        {&nanSeed, 0, 1, 0, 1}, {&allNaN, 0, 12, 0, 10}, {&in, 39, 40, 29, 30},
    };
    MeasureOracle oracle;
    struct Run {
        float v;
        int x, y, id;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        Scalar<float> v(-7.0f);
        Scalar<int32_t> x(-7), y(-7);
        ASSERT_EQ(k::peak_float(c.plane->get(), c.sx, c.ex, c.sy, c.ey, v.get(), x.get(), y.get()), 0);
        const std::string rect = "sx=" + std::to_string(c.sx) + " ex=" + std::to_string(c.ex) +
                                 " sy=" + std::to_string(c.sy) + " ey=" + std::to_string(c.ey);
        runs.push_back(
            {v.value(), x.value(), y.value(), oracle.Add("peak", {"input=" + oracle.Plane(*c.plane), rect})});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.id);
        const std::vector<double> w = oracle.Expected<double>(r.id);
        // Values are compared as numbers and NaN equals nothing, so this also requires a real
        // number as the peak for the NaN seed and for the plane of NaN alone.
        EXPECT_EQ(double(r.v), w.at(0));
        EXPECT_EQ(r.x, int(w.at(1)));
        EXPECT_EQ(r.y, int(w.at(2)));
    }
    // The worked cases: ties, the seed in the rectangle.
    EXPECT_EQ(runs[0].x, 12);
    EXPECT_EQ(runs[0].y, 8);
    EXPECT_EQ(runs[8].x, -1);
    EXPECT_EQ(runs[9].v, 1000.0f);
    EXPECT_EQ(runs[9].x, -1);
}

// ---------------------------------------------------------------------------
// Spectrum access

// A spectrum block (component, x, y) of w x h elements with two components
// (or `components`).
Block<float> Spectrum(int w, int h, int components = 2) { return Block<float>(0, 0, w, h, components, components); }

TEST(Spectrum, GetAndPutMatchComplex64ViewsBitForBit) {
    // One below, at and one above 32, and one above twice that, so rows end with different
    // remainders.
    for (int w : {31, 32, 33, 65}) {
        SCOPED_TRACE(w);
        const int h = 5;
        Block<float> spec = Spectrum(w, h);
        // NaN, -0 and infinity are mixed in because these moves must copy bits. A step that did
        // arithmetic on the values could alter them.
        std::vector<float> v = RandomFloats(size_t(w) * h * 2, uint32_t(w), -1e6f, 1e6f, {kNaN, -0.0f, kInf}, 9);
        size_t i = 0;
        spec.Fill([&] { return v[i++]; });
        Block<float> re(0, 0, w, h), im(0, 0, w, h);
        ASSERT_EQ(k::get_fft_real_float(spec.get(), re.get()), 0);
        ASSERT_EQ(k::get_fft_imaginary_float(spec.get(), im.get()), 0);
        EXPECT_TRUE(MarginsUntouched(re));
        // numpy's complex64 view of the same elements.
        MeasureOracle oracle;
        const int id = oracle.Add("spectrum", {"input=" + oracle.Plane(spec, 2)});
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        const std::vector<float> want = oracle.Expected<float>(id);
        ASSERT_EQ(want.size(), size_t(2 * w * h));
        // The oracle returns one list with the w * h real parts first and the imaginary parts
        // after them.
        EXPECT_EQ(FirstBlockDifference(Region(re), std::vector<float>(want.begin(), want.begin() + w * h)), "");
        EXPECT_EQ(FirstBlockDifference(Region(im), std::vector<float>(want.begin() + w * h, want.end())), "");
        // A window away from the origin reads the same absolute elements.
        Block<float> part(3, 2, w - 5, 2);
        ASSERT_EQ(k::get_fft_real_float(spec.get(), part.get()), 0);
        for (int y = 2; y < 4; ++y)
            for (int x = 3; x < w - 2; ++x)
                ASSERT_EQ(std::bit_cast<uint32_t>(part.at(x, y)), std::bit_cast<uint32_t>(spec.at(x, y, 0)));
        // Put then get: the plane bit for bit, imaginary parts +0; a third
        // component is left alone.
        Block<float> spec3 = Spectrum(w, h, 3);
        spec3.Fill([] { return 9.0f; });
        // The storage keeps three floats per element while the header now admits two, so
        // neighbouring elements stay three floats apart. The kernel must step by the stride rather
        // than assume packed pairs.
        spec3.get()->dim[0].extent = 2;
        // The plane of imaginary parts serves as the source because it comes from the same mix of
        // values, special ones included.
        ASSERT_EQ(k::put_fft_real_float(im.get(), spec3.get()), 0);
        Block<float> back(0, 0, w, h), zero(0, 0, w, h);
        ASSERT_EQ(k::get_fft_real_float(spec3.get(), back.get()), 0);
        ASSERT_EQ(k::get_fft_imaginary_float(spec3.get(), zero.get()), 0);
        EXPECT_EQ(FirstBlockDifference(Region(back), Region(im)), "");
        // Checking for zero bits rejects -0, which would pass a comparison with 0.
        for (float z : Region(zero)) ASSERT_EQ(std::bit_cast<uint32_t>(z), 0u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(spec3.at(x, y, 2), 9.0f);
    }
    // An output holding component 0 only is refused and left alone.
    Block<float> in(0, 0, 8, 2), spec = Spectrum(8, 2);
    in.Fill([] { return 1.0f; });
    spec.get()->dim[0].extent = 1;
    // Taken after the extent is cut and compared over the whole storage, so even a write to
    // component 0 alone would show.
    const std::vector<float> before = spec.data();
    ErrorRecorder recorder;
    EXPECT_NE(k::put_fft_real_float(in.get(), spec.get()), 0);
    EXPECT_EQ(FirstBlockDifference(spec.data(), before), "");
}

TEST(Spectrum, ReminIgnoresNaNAndImaginaryParts) {
    auto remin = [](Block<float>& s) {
        Scalar<float> out(-7.0f);
        EXPECT_EQ(k::remin_float(s.get(), out.get()), 0);
        return out.value();
    };
    Block<float> s = Spectrum(37, 11);
    std::vector<float> v = RandomFloats(37 * 11 * 2, 5, -50.0f, 50.0f, {kNaN}, 5);
    size_t i = 0;
    s.Fill([&] { return v[i++]; });
    // The expected minimum starts at infinity and skips NaN, which also explains the result for a
    // spectrum with no usable value at all.
    float want = kInf;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) {
            // Far below every real part, so reading even one of them would decide the result.
            s.at(x, y, 1) = -1e30f;  // imaginary parts never count
            if (!std::isnan(s.at(x, y, 0)) && s.at(x, y, 0) < want) want = s.at(x, y, 0);
        }
    EXPECT_EQ(remin(s), want);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) s.at(x, y, 0) = kNaN;
    EXPECT_EQ(remin(s), kInf);
    Block<float> empty = Spectrum(5, 3);
    empty.Fill([] { return 1.0f; });
    // The storage still holds ones, so a kernel that read anything would return 1 instead of
    // infinity. The height is put back before the width is set to 0, so each empty dimension is
    // tried alone.
    empty.get()->dim[2].extent = 0;
    EXPECT_EQ(remin(empty), kInf);
    empty.get()->dim[2].extent = 3;
    empty.get()->dim[1].extent = 0;
    EXPECT_EQ(remin(empty), kInf);
}

// ---------------------------------------------------------------------------
// Entry checks and threads

// Each refused call returns the runtime's code, reports one error naming
// the buffer and writes nothing.
TEST(EntryChecks, RefusedCallsWriteNothing) {
    Block<float> plane(0, 0, 40, 30);
    FillSky(plane, 8);
    Block<float> shifted(5, 0, 40, 30);  // a plane whose minimum is not 0
    FillSky(shifted, 8);
    Block<float> spec = Spectrum(40, 30);
    spec.Fill([] { return 1.0f; });
    Block<float> specAt1(1, 0, 40, 30, 2, 2);
    specAt1.Fill([] { return 1.0f; });
    Block<float> out(0, 0, 40, 30), big(0, 0, 41, 30);
    Scalar<double> cx(-7.0), cy(-7.0);
    Scalar<float> v(-7.0f);
    Scalar<int32_t> px(-7), py(-7);
    // A copy of the header only: it points at the same pixels, and the type keeps its 32 bits, so
    // the type code is the one thing left to object to.
    halide_buffer_t intPlane = *plane.get();
    intPlane.type = halide_type_t(halide_type_int, 32);
    // The calls capture the blocks and scalars by reference and run later in the loop. The last
    // field is text that the error message must contain. For the larger output it is still the
    // input, which has 40 columns where 41 are needed.
    const struct {
        const char* what;
        std::function<int()> call;
        const char* named;
    } cases[] = {
        {"hot/cool on int32 input", [&] { return k::noisecut_3x3_hotcool_float(&intPlane, 0.5, 0.5, out.get()); },
         "input"},
        {"non-local means on a plane not at 0",
         [&] { return k::nl_means_denoising_float(shifted.get(), 1, 1, 1.0f, out.get()); }, "input"},
        {"centroid beyond the plane",
         [&] { return k::centroid256_float(plane.get(), 0, 1, 0, 0, 41, 0, 30, cx.get(), cy.get()); }, "input"},
        {"peak beyond the plane", [&] { return k::peak_float(plane.get(), 0, 40, 0, 31, v.get(), px.get(), py.get()); },
         "input"},
        {"real parts into a larger plane", [&] { return k::get_fft_real_float(spec.get(), big.get()); }, "input"},
        {"smallest real part of a spectrum not at 0", [&] { return k::remin_float(specAt1.get(), v.get()); }, "input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> before = out.data(), beforeBig = big.data();
        // Each case gets its own recorder, since exactly one message is expected and none may be
        // left from the case before.
        ErrorRecorder recorder;
        // The runtime's error codes are negative, so this also tells a refusal from a success code
        // of 0.
        EXPECT_LT(c.call(), 0);
        ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
        EXPECT_NE(ErrorRecorder::Messages()[0].find(c.named), std::string::npos) << ErrorRecorder::Messages()[0];
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
        EXPECT_EQ(FirstBlockDifference(big.data(), beforeBig), "");
        EXPECT_EQ(cx.value(), -7.0);
        EXPECT_EQ(cy.value(), -7.0);
        EXPECT_EQ(v.value(), -7.0f);
        EXPECT_EQ(px.value(), -7);
    }
}

// One worker and many compute the same bits (the runtime reads
// HL_NUM_THREADS when its pool starts).
TEST(Threads, OneWorkerAndManyAgree) {
    Block<float> in(0, 0, 300, 130);
    FillSky(in, 77);
    Taps fine = Gaussian(1), coarse = Gaussian(10);
    // Runs the kernels on the same input and returns copies of everything they produced. The
    // output block is reused, so its storage is copied after each call, before the next one
    // overwrites it.
    auto runAll = [&] {
        std::vector<std::vector<float>> planes;
        std::vector<double> numbers;
        Block<float> out(0, 0, 300, 130);
        EXPECT_EQ(k::noisecut_3x3_hotcool_float(in.get(), 0.3, 0.3, out.get()), 0);
        planes.push_back(out.data());
        EXPECT_EQ(k::nl_means_denoising_float(in.get(), 2, 2, 30.0f, out.get()), 0);
        planes.push_back(out.data());
        Scalar<double> f, cx, cy;
        // The literal radii 3 and 29 are those Gaussian() derives for sigma 1 and 10, and they
        // have to follow if the sigmas change.
        EXPECT_EQ(k::evaluate_focus_float(in.get(), 3, fine.get(), 29, coarse.get(), 10, 290, 10, 120, f.get()), 0);
        EXPECT_EQ(k::centroid256_float(in.get(), 0.0f, 1000.0f, 30.0, 0, 300, 0, 130, cx.get(), cy.get()), 0);
        numbers.insert(numbers.end(), {f.value(), cx.value(), cy.value()});
        return std::make_pair(planes, numbers);
    };
    const char* saved = std::getenv("HL_NUM_THREADS");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell a variable that was unset from one that was empty.
    const std::string savedValue = saved ? saved : "";
    // The pool has to be down before the variable changes, because a running pool would keep its
    // old worker count and both runs would then use the same one.
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    setenv("HL_NUM_THREADS", "1", 1);
    const auto one = runAll();
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    setenv("HL_NUM_THREADS", "8", 1);
    const auto many = runAll();
    // Stops the pool of 8 so that a later test starts a new one under the restored setting.
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    if (saved) {
        setenv("HL_NUM_THREADS", savedValue.c_str(), 1);
    } else {
        unsetenv("HL_NUM_THREADS");
    }
    for (size_t i = 0; i < one.first.size(); ++i)
        EXPECT_EQ(FirstBlockDifference(one.first[i], many.first[i]), "") << "plane " << i;
    // Sums gathered by several workers must still match to the last bit, so there is no tolerance:
    // the way work is combined may not depend on the number of workers.
    for (size_t i = 0; i < one.second.size(); ++i) EXPECT_EQ(one.second[i], many.second[i]) << "number " << i;
}

}  // namespace
