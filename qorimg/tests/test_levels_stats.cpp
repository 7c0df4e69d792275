// Level statistics and automatic levels against numpy models of the
// block-sum medians, the histogram mode and its points, the level-range
// counts and deviations, and the cumulative counts of each method.
#include "LevelsTestSupport.h"
#include "qorcim/Header.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorsys/QorSys.h"

#include <bit>
#include <functional>
#include <random>

using namespace levelstest;
using zyltest::RandomPlane;

namespace {

// Tests that loop over this table run the same pixels under both storage policies and hold both to
// the same expected value, so a result that depends on how the planes are stored fails under one
// label only. The mosaic checks use PerPlane alone.
constexpr Policy kLayouts[] = {Policy::FixedSize, Policy::PerPlane};

// Integer values, so that block sums are exact in float and double alike.
std::vector<float> IntegerPlane(std::size_t n, std::uint32_t seed, int lo, int hi) {
    // A fixed seed repeats the same pixels on each run of a build. The expected values do not rely
    // on the exact sequence, because the pixels themselves are handed to the oracle. Bounds must
    // stay within 2^24 in magnitude for float(d(rng)) to be exact; the largest used here is 60000.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = float(d(rng));
    return v;
}

// A sky-like plane: most pixels around a background, a few stars, and a
// block at the minimum (which must never become the mode).
std::vector<float> SkyPlane(std::size_t n, std::uint32_t seed, float sky, float spread) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(sky, spread);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // One draw picks the kind of pixel: below 0.02 gives 20, from 0.02 to 0.03 a star between
        // 400 and 900, anything else background. So r = 0.025 with a second draw of 0.5 gives 650.
        // The background is clamped to 21, which keeps 20 as the minimum and reserves it for about
        // 2% of the pixels.
        const float r = u(rng);
        v[i] = r < 0.02f ? 20.f : r < 0.03f ? 400.f + 500.f * u(rng) : std::max(d(rng), 21.f);
    }
    return v;
}

// Builds the arguments that the oracle commands have in common; callers append their own to the
// returned vector. The pixels are passed as one run, plane after plane, the same vector that
// MakeImage receives, so both sides work on identical data.
std::vector<std::pair<std::string, std::string>> Shape(Oracle& o, const std::vector<float>& pixels, int w, int h,
                                                       int planes) {
    return {
        {"in", o.File(pixels)}, {"w", std::to_string(w)}, {"h", std::to_string(h)}, {"planes", std::to_string(planes)}};
}

void AddRect(std::vector<std::pair<std::string, std::string>>& args, const CRect* r, int w, int h) {
    // A null rectangle stands for the whole image, written out as 0, 0, w, h. A given one is
    // passed on unclipped: {-5, 10, 200, 400} on a 90 x 60 image reaches the oracle as it is, so
    // the model has to do its own clipping.
    const CRect x = r ? *r : CRect{0, 0, w, h};
    args.insert(args.end(), {{"left", std::to_string(x.left)},
                             {"top", std::to_string(x.top)},
                             {"right", std::to_string(x.right)},
                             {"bottom", std::to_string(x.bottom)}});
}

}  // namespace

// Works in two phases: each case calls the image method at once and queues the matching oracle
// command, then a single Run() computes the expected values and the comparisons follow. Results
// can be read by id only after Run(), which is why the measured values are kept in Run and Mosaic
// records.
TEST(LevelsStatistics, MediansMatchSortedBlockSums) {
    struct Case {
        const char* what;
        int w, h, planes;
        int sampling, luma, plane;
        bool hasRect;
        CRect rect;
        // Selects IntegerPlane instead of RandomPlane. The cases whose blocks are larger than one
        // pixel set it, because the comparison is for exact equality: with k = 3 a block sums 9
        // values of at most 4000, so 36000 at most, which float holds without rounding.
        bool integer;
    };
    const Case cases[] = {
        {"grey, every pixel", 123, 77, 1, 0, 0, 0, false, {}, false},
        {"colour plane 2 in a rectangle", 90, 60, 3, 1, 0, 2, true, {7, 5, 80, 41}, false},
        {"colour luma, rectangle beyond the image", 90, 60, 3, 0, 1, 0, true, {-5, 10, 200, 400}, false},
        {"100000 pixels keep k = 1", 500, 200, 1, 1, 0, 0, false, {}, false},
        {"200000 pixels give k = 2", 500, 400, 1, 1, 0, 0, false, {}, true},
        {"sampling on a rectangle, k = 3", 700, 700, 3, 1, 0, 1, true, {10, 20, 690, 680}, true},
        {"sampling off on a large plane", 500, 400, 1, 0, 0, 0, false, {}, false},
        {"an empty rectangle", 40, 30, 3, 1, 0, 0, true, {10, 10, 10, 20}, false},
        {"a rectangle smaller than one block", 600, 400, 1, 1, 0, 0, true, {0, 0, 1, 1}, false}};
    Oracle oracle;
    struct Run {
        std::string what;
        int id;
        float got;
    };
    std::vector<Run> runs;
    for (Policy layout : kLayouts)
        for (const Case& c : cases) {
            // The cast comes first so that the whole product is formed in std::size_t rather than
            // in int.
            const std::size_t n = std::size_t(c.w) * c.h * c.planes;
            const auto pixels = c.integer ? IntegerPlane(n, 51, 0, 4000) : RandomPlane(n, 52);
            auto image = MakeImage<CImgAutoLevel>(layout, c.w, c.h, c.planes, pixels);
            // The case table is const, so the method gets a pointer to a copy. The oracle's
            // rectangle is taken from c.rect, so nothing the call might do to r can leak into the
            // expected value.
            CRect r = c.rect;
            float got = -1.f;
            image->GetMedian(got, c.sampling, c.luma, c.plane, c.hasRect ? &r : nullptr);
            auto args = Shape(oracle, pixels, c.w, c.h, c.planes);
            AddRect(args, c.hasRect ? &c.rect : nullptr, c.w, c.h);
            args.insert(args.end(), {{"sampling", std::to_string(c.sampling)},
                                     {"luma", std::to_string(c.luma)},
                                     {"plane", std::to_string(c.plane)}});
            runs.push_back({std::string(PolicyName(layout)) + " " + c.what, oracle.Add("median", args), got});
        }
    // Bayer sites (k = 2 needs 650000 pixels) and honeycomb sites, with and
    // without the S2 Pro margins.
    struct Mosaic {
        const char* what;
        int w, h, sampling;
        const char* model;
        int id = -1;
        std::vector<double> got;
    };
    Mosaic mosaics[] = {{"bayer 2x2", 2, 2, 1, ""},
                        {"bayer odd size", 125, 77, 0, ""},
                        {"bayer sampled k = 2", 1000, 700, 1, ""},
                        {"honeycomb", 203, 121, 1, "X100"},
                        {"honeycomb S2 Pro margins", 400, 300, 0, "FinePixS2Pro"},
                        {"honeycomb S2 Pro, image inside the margins", 90, 50, 1, "FINEPIXS2PRO"},
                        {"honeycomb sampled k = 2", 1600, 1200, 1, ""}};
    for (Mosaic& m : mosaics) {
        const std::size_t n = std::size_t(m.w) * m.h;
        const auto pixels = IntegerPlane(n, 53, 0, 60000);
        auto image = MakeImage<CImgAutoLevel>(Policy::PerPlane, m.w, m.h, 1, pixels);
        auto args = Shape(oracle, pixels, m.w, m.h, 1);
        args.push_back({"sampling", std::to_string(m.sampling)});
        // A test for the prefix "bayer": the label also chooses the method to call. A Bayer case
        // whose name starts otherwise would be run as a honeycomb.
        if (std::string(m.what).rfind("bayer", 0) == 0) {
            float r[4];
            image->GetMedianBayer(r[0], r[1], r[2], r[3], m.sampling);
            m.got.assign(r, r + 4);
            m.id = oracle.Add("bayer", args);
            // In a 2 x 2 image each Bayer site holds a single pixel, so the four medians must be
            // the four pixels in row order. This fixes the order of the output parameters without
            // help from the oracle.
            if (m.w == 2) {
                EXPECT_EQ(m.got, (std::vector<double>(pixels.begin(), pixels.end())));
            }
        } else {
            // ASSERT rather than EXPECT, since the next statement dereferences the header. The
            // camera model must be set before the medians are taken, because the margins depend on
            // it.
            ASSERT_NE(image->GetHeader(), nullptr);
            image->GetHeader()->SetCameraModel(m.model);
            double r[8];
            image->GetMedianHoneyComb(r, m.sampling);
            m.got.assign(r, r + 8);
            // The length of the model name stands in for the S2 Pro flag: "X100" has 4 characters
            // and gives 0, "FinePixS2Pro" has 12 and gives 1. Another model name longer than 4
            // characters would make the oracle apply the margins.
            args.push_back({"s2pro", std::string(m.model).size() > 4 ? "1" : "0"});
            m.id = oracle.Add("honeycomb", args);
        }
    }
    // Stops here if the oracle fails, as there would be no results to look up by id.
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) EXPECT_EQ(r.got, oracle.Floats(r.id).at(0)) << r.what;
    for (const Mosaic& m : mosaics) {
        std::vector<double> want;
        // Bayer medians come back as floats and are widened to double, as the measured ones were
        // by assign(). That conversion is exact, so EXPECT_EQ on doubles still compares the
        // original float values.
        if (m.got.size() == 4)
            for (float f : oracle.Floats(m.id)) want.push_back(f);
        else
            want = oracle.Doubles(m.id);
        EXPECT_EQ(m.got, want) << m.what;
    }
}

// The honeycomb sites are positions of the image's own 4 x 4 cell, with
// the S2 Pro's margins as without: each pixel holds 100 x (line mod 4) +
// (column mod 4), so each site's median is its position.
TEST(LevelsStatistics, HoneycombSitesKeepTheCellsPhaseInsideTheMargins) {
    for (const char* model : {"X100", "FinePixS2Pro"}) {
        SCOPED_TRACE(model);
        const int w = 200, h = 160;
        std::vector<float> pixels(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = float(100 * (y % 4) + x % 4);
        auto image = MakeImage<CImgAutoLevel>(Policy::PerPlane, w, h, 1, pixels);
        image->GetHeader()->SetCameraModel(model);
        double r[8];
        image->GetMedianHoneyComb(r, 0);
        const std::vector<double> want{1, 100, 201, 300, 3, 102, 203, 302};
        EXPECT_EQ(std::vector<double>(r, r + 8), want);
    }
}

// Mode and range checks share one loop because the two levels of the range checks are derived from
// the mode just measured. Bad plane indices and a non-float image follow at the end, without the
// oracle.
TEST(LevelsStatistics, ModesPointsAndLevelRanges) {
    struct Case {
        const char* what;
        int planes, bright, plane;
        bool hasRect;
        CRect rect;
        bool eightBit;
    };
    const Case cases[] = {{"grey plane", 1, 0, 0, false, {}, false},
                          {"colour plane 1 in a rectangle", 3, 0, 1, true, {3, 4, 150, 90}, false},
                          {"brightness", 3, 1, 0, false, {}, false},
                          {"brightness in a rectangle", 3, 1, 0, true, {10, 0, 160, 70}, false},
                          {"8-bit source: 256 bins", 1, 0, 0, false, {}, true}};
    const int w = 170, h = 110;
    Oracle oracle;
    struct Run {
        std::string what;
        int modeId, rangeId;
        std::vector<float> mode;
        std::vector<double> range;
    };
    std::vector<Run> runs;
    for (Policy layout : kLayouts)
        for (const Case& c : cases) {
            std::vector<float> pixels;
            for (int p = 0; p < c.planes; ++p) {
                // The planes get different seeds and backgrounds at 150, 180 and 210, so reading
                // the wrong plane changes the result.
                auto plane = SkyPlane(std::size_t(w) * h, 61 + p, 150.f + 30.f * p, 12.f);
                // 8-bit data spans at most 256 values: bins no narrower than
                // one unit, so no anti-alias jitter.
                if (c.eightBit)
                    for (float& v : plane) v = std::floor(v * 0.25f);
                pixels.insert(pixels.end(), plane.begin(), plane.end());
            }
            auto image = MakeImage<CImgAutoLevel>(layout, w, h, c.planes, pixels, 10.0, 990.0);
            // Gives plane 1 a level range unlike that of the other two, so a brightness that used
            // one plane's levels for all three would not match the model.
            if (c.planes == 3) (void)image->SetLevel(1, 0.0, 1200.0);
            // The source type is the image's side of the 256-bin case; the oracle is told the bin
            // count directly through "bins". The two have to change together.
            if (c.eightBit) image->SetSourceType(SourceTypeInt8);
            CRect r = c.rect;
            float mode = 0, low = 0, high = 0;
            image->GetMode(mode, &low, &high, c.bright, c.plane, c.hasRect ? &r : nullptr);
            // Read back from the image, so the oracle gets the minimum and range that the image
            // really holds for each plane, including the altered plane 1.
            std::vector<double> mins, ranges;
            for (int p = 0; p < c.planes; ++p)
                mins.push_back(image->GetLevelMin(p)), ranges.push_back(image->GetLevelRange(p));
            auto args = Shape(oracle, pixels, w, h, c.planes);
            AddRect(args, c.hasRect ? &c.rect : nullptr, w, h);
            args.insert(args.end(), {{"bright", std::to_string(c.bright)},
                                     {"plane", std::to_string(c.plane)},
                                     {"bins", c.eightBit ? "256" : "5000"},
                                     {"mins", oracle.File(mins)},
                                     {"ranges", oracle.File(ranges)}});
            const int modeId = oracle.Add("mode", args);
            // Counts and deviations between two levels around the mode.
            const float a = mode - 25.f, b = mode + 40.f;
            // No count or deviation can be negative, so an output that a call leaves unwritten is
            // recognisable.
            int count = -1;
            double std1 = -1, std2 = -1;
            image->GetLevelRangeNum(a, b, count, c.plane, c.hasRect ? &r : nullptr);
            image->GetLevelRangeStd(a, b, std1, c.plane, c.hasRect ? &r : nullptr);
            image->GetLevelDoubleRangeStd(a, b, std2, c.bright, c.plane, c.hasRect ? &r : nullptr);
            auto rargs = Shape(oracle, pixels, w, h, c.planes);
            AddRect(rargs, c.hasRect ? &c.rect : nullptr, w, h);
            rargs.insert(rargs.end(), {{"lo", Num(a)},
                                       {"hi", Num(b)},
                                       {"plane", std::to_string(c.plane)},
                                       {"luma", std::to_string(c.bright)}});
            runs.push_back({std::string(PolicyName(layout)) + " " + c.what,
                            modeId,
                            oracle.Add("ranges", rargs),
                            {mode, low, high},
                            {double(count), std1, std2}});
        }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) {
        const auto want = oracle.Floats(r.modeId);
        // The mode and the high point must match exactly, while the low point is allowed a
        // relative error of 1e-6.
        EXPECT_EQ(r.mode[0], want[0]) << r.what << " mode";
        EXPECT_NEAR(r.mode[1], want[1], std::fabs(want[1]) * 1e-6) << r.what << " low point";
        EXPECT_EQ(r.mode[2], want[2]) << r.what << " high point";
        EXPECT_GT(r.mode[0], 21.f) << r.what << ": the background at the minimum is never the mode";
        const auto range = oracle.Doubles(r.rangeId);
        EXPECT_EQ(r.range[0], range[0]) << r.what << " count";
        // The tolerance is relative to the expected deviation, about nine significant digits. If
        // the model gives 0, the tolerance is 0 as well and only an exact 0 passes.
        EXPECT_NEAR(r.range[1], range[1], 1e-9 * range[1]) << r.what << " deviation";
        EXPECT_NEAR(r.range[2], range[2], 1e-9 * range[2]) << r.what << " deviation from the upper level";
    }

    // Nothing between the levels: zero deviations.
    auto image = MakeImage<CImgAutoLevel>(Policy::FixedSize, 8, 8, 1, std::vector<float>(64, 5.f));
    int count = -1;
    double d1 = -1, d2 = -1;
    // The flat image holds only 5, so no pixel lies between 6 and 9. With a count of 0 there is
    // nothing to divide by, and the deviations must come out as 0 rather than NaN.
    image->GetLevelRangeNum(6.f, 9.f, count, 0, nullptr);
    image->GetLevelRangeStd(6.f, 9.f, d1, 0, nullptr);
    image->GetLevelDoubleRangeStd(6.f, 9.f, d2, 0, 0, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(d2, 0.0);
    // Plane indices from scripts that the image does not hold, and pixels
    // other than float, give 0.
    auto colour = MakeImage<CImgAutoLevel>(Policy::PerPlane, 8, 8, 3, RandomPlane(192, 3));
    // Starting at -1 makes a 0 in m after the first call, and in lo after GetMode, proof that the
    // method wrote it. The image holds planes 0 to 2, so 3, -1 and 7 lie outside on either side.
    float m = -1.f, lo = -1.f, hi = -1.f;
    colour->GetMedian(m, 0, 0, 3, nullptr);
    EXPECT_EQ(m, 0.f);
    colour->GetMode(m, &lo, &hi, 0, -1, nullptr);
    EXPECT_EQ(m, 0.f);
    EXPECT_EQ(lo, 0.f);
    colour->GetLevelRangeNum(0.f, 1e9f, count, 7, nullptr);
    EXPECT_EQ(count, 0);
    colour->GetMedian(m, 0, 1, 9, nullptr);  // the luma reads every plane: the index does not matter
    EXPECT_GT(m, 0.f);
    CImgAutoLevel shorts;
    // Assigns only the CZylImage part of the object, which turns a default-constructed
    // CImgAutoLevel into an 8 x 8 image of 16-bit integers.
    static_cast<CZylImage&>(shorts) = CZylImage(Manager(Policy::PerPlane), DataTypeInt16, 8, 8, 1, 1.0, 0.0, 1);
    // m was just checked to be above 0, so the 0 expected here has to come from this call.
    shorts.GetMedian(m, 0, 0, 0, nullptr);
    EXPECT_EQ(m, 0.f);
    // No check follows: the test asks only that the call return on a non-float image.
    shorts.DoByMean(1.0, 3.0, 1, nullptr);
    EXPECT_EQ(ConvertCFAPattern(3), 3);
    EXPECT_EQ(ConvertCFAPattern(12), 12);
}

// --- Automatic levels ---

namespace {

struct Levels {
    std::vector<double> v;  // min, max per plane
};

// The pairs are interleaved: plane p has its minimum at index 2p and its maximum at 2p + 1. The
// oracle's output is compared index by index, so it has to use the same order; index 3 in a
// failure message is the maximum of plane 1.
Levels LevelsOf(const CZylImage& im) {
    Levels l;
    for (int p = 0; p < im.GetPlanes(); ++p) l.v.push_back(im.GetLevelMin(p)), l.v.push_back(im.GetLevelMax(p));
    return l;
}

}  // namespace

// Each run sets known levels, lets one method replace them and compares the new minimum and
// maximum of each plane with the model. A plane mode of 1 treats the planes one by one, 0 works on
// the brightness. The fixed cases come first, then the histogram method in its combinations, all
// answered by one oracle run.
TEST(LevelsAutoLevel, EveryMethodInPlaneAndBrightnessMode) {
    const int w = 160, h = 100;
    struct Case {
        const char* what;
        const char* method;  // oracle command argument
        int planes, planeMode;
        double lo, hi;
        bool hasRect;
        CRect rect;
    };
    const Case cases[] = {{"normal, default fractions", "normal", 3, 1, 0.0005, 0.9995, false, {}},
                          {"normal, exact extremes", "normal", 3, 1, 0.0, 1.0, false, {}},
                          {"normal, fractions of the range", "normal", 1, 1, -0.1, 1.2, false, {}},
                          {"normal, brightness", "normal", 3, 0, 0.01, 0.99, true, {5, 5, 150, 90}},
                          {"normal, empty rectangle", "normal", 1, 1, 0.0005, 0.9995, true, {20, 20, 20, 40}},
                          {"mean, planes", "mean", 3, 1, 1.0, 3.0, true, {0, 10, 120, 100}},
                          {"mean, brightness", "mean", 3, 0, 1.5, 2.5, false, {}},
                          {"median, grey", "median", 1, 1, 1.0, 3.0, false, {}},
                          {"median, brightness", "median", 3, 0, 1.0, 3.0, true, {30, 0, 160, 80}}};
    Oracle oracle;
    struct Run {
        std::string what;
        int id;
        Levels got;
    };
    std::vector<Run> runs;
    for (Policy layout : kLayouts)
        for (const Case& c : cases) {
            std::vector<float> pixels;
            for (int p = 0; p < c.planes; ++p) {
                const auto plane = SkyPlane(std::size_t(w) * h, 71 + p, 200.f + 40.f * p, 15.f);
                pixels.insert(pixels.end(), plane.begin(), plane.end());
            }
            auto image = MakeImage<CImgAutoLevel>(layout, w, h, c.planes, pixels, 0.0, 1000.0);
            if (c.planes == 3) (void)image->SetLevel(2, 50.0, 850.0);
            // The starting levels must be recorded before the method runs, because it overwrites
            // them and the model needs the old ones as input.
            std::vector<double> mins, ranges;
            for (int p = 0; p < c.planes; ++p)
                mins.push_back(image->GetLevelMin(p)), ranges.push_back(image->GetLevelRange(p));
            // A new context for each run, so a rectangle from an earlier case cannot carry over.
            // Without set_partial the method works on the whole image, which matches the null
            // rectangle given to AddRect.
            lumivex::ImageProcExecuteContext context;
            if (c.hasRect) context.set_partial(&c.rect);
            // Copied to std::string so that == compares the text and not the pointers. A method
            // name that matches none of the three would leave the levels as they were set.
            const std::string m = c.method;
            if (m == "normal") image->DoByNormal(c.lo, c.hi, c.planeMode, &context);
            if (m == "mean") image->DoByMean(c.lo, c.hi, c.planeMode, &context);
            if (m == "median") image->DoByMedian(c.lo, c.hi, c.planeMode, &context);
            auto args = Shape(oracle, pixels, w, h, c.planes);
            AddRect(args, c.hasRect ? &c.rect : nullptr, w, h);
            args.insert(args.end(), {{"method", m},
                                     {"planemode", std::to_string(c.planeMode)},
                                     {"lo", Num(c.lo)},
                                     {"hi", Num(c.hi)},
                                     {"sampling", "1"},
                                     {"mins", oracle.File(mins)},
                                     {"ranges", oracle.File(ranges)}});
            runs.push_back(
                {std::string(PolicyName(layout)) + " " + c.what, oracle.Add("autolevel", args), LevelsOf(*image)});
        }
    // The histogram method for each adjustment, per plane and by brightness.
    const char* kinds[] = {"LEVEL_COLOR", "LEVEL", "COLOR", "NON"};
    for (Policy layout : kLayouts)
        for (int planes : {1, 3})
            for (int planeMode : {0, 1})
                for (int what = 0; what < 4; ++what) {
                    // Leaves three combinations of planes and plane mode; with four adjustments
                    // and two layouts that makes 24 runs.
                    if (planes == 1 && planeMode == 0) continue;  // grey images are always per plane
                    std::vector<float> pixels;
                    for (int p = 0; p < planes; ++p) {
                        // Both background and spread differ between planes (180, 230, 280 and 10,
                        // 14, 18), so the adjustments have a real difference in colour to act on.
                        const auto plane = SkyPlane(std::size_t(w) * h, 81 + p, 180.f + 50.f * p, 10.f + 4.f * p);
                        pixels.insert(pixels.end(), plane.begin(), plane.end());
                    }
                    auto image = MakeImage<CImgAutoLevel>(layout, w, h, planes, pixels, 0.0, 1000.0);
                    // Written out by hand to match the 0 to 1000 given to MakeImage just above;
                    // the two must be changed together.
                    std::vector<double> mins(std::size_t(planes), 0.0), ranges(std::size_t(planes), 1000.0);
                    image->DoByHistogram(1.1, 4.5, planeMode, CImgAutoLevel::LevelColor(what), nullptr);
                    auto args = Shape(oracle, pixels, w, h, planes);
                    AddRect(args, nullptr, w, h);
                    args.insert(args.end(), {{"planemode", std::to_string(planeMode)},
                                             {"lo", Num(1.1)},
                                             {"hi", Num(4.5)},
                                             {"what", std::to_string(what)},
                                             {"mins", oracle.File(mins)},
                                             {"ranges", oracle.File(ranges)}});
                    runs.push_back({std::string(PolicyName(layout)) + " histogram " + kinds[what] + " planes " +
                                        std::to_string(planes) + " plane mode " + std::to_string(planeMode),
                                    oracle.Add("histogram_levels", args), LevelsOf(*image)});
                }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) {
        const auto want = oracle.Doubles(r.id);
        // Has to stop the test on a mismatch, since the loop below indexes both vectors by the
        // size of want.
        ASSERT_EQ(r.got.v.size(), want.size()) << r.what;
        // The fixed part of the tolerance dominates: for a level of 1000 it is 1e-6 + 2e-4, so
        // about 0.0002 in all.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(r.got.v[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i])) + 2e-4) << r.what << " " << i;
    }
}

// The sums behind the deviations, the means and the automatic levels are
// made row by row and added in row order: 1, 4 and 15 threads give the same
// bits on both layouts (the threads' sums, added as they finish, did not).
// Values over six decades, so that any other order of additions rounds
// differently.
TEST(LevelsStatistics, SumsGiveTheSameBitsForAnyNumberOfThreads) {
    const int w = 300, h = 200;
    std::mt19937 rng(29);
    std::lognormal_distribution<float> d(5.f, 3.f);
    std::vector<float> pixels(std::size_t(w) * h * 3);
    // The cap bounds the long tail of the distribution; 1e7 is also the upper level of one of the
    // deviation measures below.
    for (float& v : pixels) v = std::min(d(rng), 1e7f);
    CRect part{11, 7, 280, 190};
    struct Measure {
        const char* what;
        // Each measure returns its results as a flat list of doubles, so level methods and
        // deviations go through the same comparison. The lambdas capture levels and part by
        // reference, so both must outlive the table.
        std::function<std::vector<double>(CImgAutoLevel&)> run;
    };
    const auto levels = [](const CZylImage& im) {
        std::vector<double> v;
        for (int p = 0; p < im.GetPlanes(); ++p) v.push_back(im.GetLevelMin(p)), v.push_back(im.GetLevelMax(p));
        return v;
    };
    // The comma operator runs the method first and then reads the levels it has set.
    const Measure measures[] = {
        {"levels by mean, planes", [&](CImgAutoLevel& im) { return im.DoByMean(1.0, 3.0, 1, nullptr), levels(im); }},
        {"levels by mean, brightness",
         [&](CImgAutoLevel& im) { return im.DoByMean(1.5, 2.5, 0, nullptr), levels(im); }},
        {"levels by median, brightness",
         [&](CImgAutoLevel& im) { return im.DoByMedian(1.0, 3.0, 0, nullptr), levels(im); }},
        {"deviation in a range",
         [&](CImgAutoLevel& im) {
             double a = 0, b = 0;
             im.GetLevelRangeStd(10.f, 5e5f, a, 1, nullptr);
             im.GetLevelRangeStd(0.f, 1e7f, b, 2, &part);
             return std::vector<double>{a, b};
         }},
        {"deviation below a level",
         [&](CImgAutoLevel& im) {
             double a = 0, b = 0;
             im.GetLevelDoubleRangeStd(0.f, 3e4f, a, 1, 0, nullptr);
             im.GetLevelDoubleRangeStd(1.f, 1e6f, b, 0, 1, &part);
             return std::vector<double>{a, b};
         }},
    };
    // The thread limit is a static setting that would carry over to later tests. It is put back
    // after each measure, before the comparisons.
    const int saved = CParallel::GetMaxThreads();
    for (Policy layout : kLayouts)
        for (const Measure& m : measures) {
            std::vector<std::vector<double>> got;
            for (int threads : {1, 4, 15}) {
                CParallel::SetMaxThreads(threads);
                // A new image for every thread count, because the level methods change the image
                // and a second run would start from other levels.
                auto image = MakeImage<CImgAutoLevel>(layout, w, h, 3, pixels, 0.0, 65535.0);
                got.push_back(m.run(*image));
            }
            CParallel::SetMaxThreads(saved);
            // The one-thread result is the reference. Comparing bit patterns is stricter than
            // comparing doubles, for which 0.0 equals -0.0. The thread count in the message is
            // worked out from k, so it has to follow the list 1, 4, 15 above.
            for (std::size_t k = 1; k < got.size(); ++k)
                for (std::size_t i = 0; i < got[0].size(); ++i)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k][i]), std::bit_cast<std::uint64_t>(got[0][i]))
                        << m.what << " " << PolicyName(layout) << ": value " << i << " with " << (k == 1 ? 4 : 15)
                        << " threads " << got[k][i] << " vs " << got[0][i];
        }
}

// Round trips without the oracle: a Do method sets levels from two parameters, and Get with the
// matching method must recover the parameters from those levels. The three trips share one image,
// so the later ones start from the levels left by the one before.
TEST(LevelsAutoLevel, InversesReproduceTheirParameters) {
    const int w = 150, h = 90;
    for (Policy layout : kLayouts)
        for (int planes : {1, 3}) {
            std::vector<float> pixels;
            for (int p = 0; p < planes; ++p) {
                const auto plane = SkyPlane(std::size_t(w) * h, 91 + p, 300.f + 20.f * p, 25.f);
                pixels.insert(pixels.end(), plane.begin(), plane.end());
            }
            const std::string what = std::string(PolicyName(layout)) + " planes " + std::to_string(planes);
            auto image = MakeImage<CImgAutoLevel>(layout, w, h, planes, pixels, 0.0, 1000.0);
            double a = 0, b = 0;
            image->DoByMean(1.25, 2.75, 0, nullptr);
            image->Get(a, b, CImgAutoLevel::MEAN, nullptr);
            // The brightness moves with the levels only by its float rounding.
            EXPECT_NEAR(a, 1.25, 1e-6) << what;
            EXPECT_NEAR(b, 2.75, 1e-6) << what;
            image->DoByMedian(0.8, 3.5, 0, nullptr);
            image->Get(a, b, CImgAutoLevel::MEDIAN, nullptr);
            EXPECT_NEAR(a, 0.8, 1e-6) << what;
            EXPECT_NEAR(b, 3.5, 1e-6) << what;
            // The normal inverse takes the middle of the level's bin: within
            // one bin's share of the counts.
            image->DoByNormal(0.02, 0.97, 0, nullptr);
            image->Get(a, b, CImgAutoLevel::ALL, nullptr);
            EXPECT_NEAR(a, 0.02, 0.003) << what;
            EXPECT_NEAR(b, 0.97, 0.003) << what;
        }
    // Levels at the stored extremes give 0 and 1; one value only gives the
    // default pair of the mean and median inverses.
    auto grey = MakeImage<CImgAutoLevel>(Policy::FixedSize, 30, 20, 1, RandomPlane(600, 95, 10.f, 500.f));
    const auto [mn, mx] = grey->GetMinMax(0);
    (void)grey->SetLevel(0, mn, mx);
    // Neither expected value is negative, so an output left unwritten would fail.
    double a = -1, b = -1;
    grey->GetByNormal(a, b, nullptr);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 1.0);
    // With 600 equal pixels the deviation is 0 and the inverse has nothing to divide by, hence the
    // fixed pair 1 and 3.
    auto flat = MakeImage<CImgAutoLevel>(Policy::FixedSize, 30, 20, 1, std::vector<float>(600, 42.f));
    flat->GetByMean(a, b, nullptr);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 3.0);
    flat->GetByMedian(a, b, nullptr);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 3.0);
    // With v = 42 this gives 42 and 43: the maximum is set one unit above the minimum, so the
    // level range does not collapse to zero.
    flat->DoByMean(1.0, 3.0, 1, nullptr);  // a zero deviation: (v, v + 1)
    EXPECT_EQ(flat->GetLevelMin(0), 42.0);
    EXPECT_EQ(flat->GetLevelMax(0), 43.0);
}

TEST(LevelsAutoLevel, WhiteBalanceByModeAndMean) {
    const int w = 120, h = 80;
    std::vector<float> pixels;
    for (int p = 0; p < 3; ++p) {
        const auto plane = SkyPlane(std::size_t(w) * h, 101 + p, 200.f * (1.f + 0.3f * p), 10.f);
        pixels.insert(pixels.end(), plane.begin(), plane.end());
    }
    for (Policy layout : kLayouts) {
        auto image = MakeImage<CImgAutoLevel>(layout, w, h, 3, pixels, 100.0, 900.0);
        float m[3];
        // The modes are measured before the balance call changes the levels of planes 1 and 2, so
        // the expected ratios rest on the starting state.
        for (int p = 0; p < 3; ++p) image->GetMode(m[p], nullptr, nullptr, 0, p, nullptr);
        image->DoAutoWhiteBalanceByMode();
        for (int p = 1; p < 3; ++p) {
            // Repeats the arithmetic in float and widens only the final product, which is what
            // makes EXPECT_EQ possible; the same steps in double would round differently. With
            // modes near 200 and 260, r is about 1.3 and the levels 100 and 900 become about 130
            // and 1170.
            const float r = float(m[p] / m[0]);
            EXPECT_EQ(image->GetLevelMin(p), double(100.f * r)) << PolicyName(layout);
            EXPECT_EQ(image->GetLevelMax(p), double(900.f * r)) << PolicyName(layout);
        }
        // Plane 0 is the reference for the ratios and keeps its levels.
        EXPECT_EQ(image->GetLevelMin(0), 100.0);
        // Starts again from the original levels, as the first image has already been balanced.
        auto avr = MakeImage<CImgAutoLevel>(layout, w, h, 3, pixels, 100.0, 900.0);
        avr->DoAutoWhiteBalanceByAvr();
        const float r2 = float(avr->GetAvrGrayRaw(2) / avr->GetAvrGrayRaw(0));
        EXPECT_EQ(avr->GetLevelMax(2), double(900.f * r2));
    }
    // Grey images and a zero plane-0 mode change nothing.
    auto grey = MakeImage<CImgAutoLevel>(Policy::FixedSize, 20, 20, 1, RandomPlane(400, 9), 1.0, 2.0);
    grey->DoAutoWhiteBalanceByMode();
    grey->DoAutoWhiteBalanceByAvr();
    grey->DoByHistogram(1.1, 4.5, 1, CImgAutoLevel::NON, nullptr);
    EXPECT_EQ(grey->GetLevelMin(0), 1.0);
    EXPECT_EQ(grey->GetLevelMax(0), 2.0);
    // Three planes of 400 pixels: plane 0 stays at 0 while planes 1 and 2 hold values from 10 to
    // 16. The average of plane 0 is therefore 0, a ratio to it would divide by zero, and the
    // levels must stay at 1 and 2.
    std::vector<float> zero(1200, 0.f);
    for (std::size_t i = 400; i < 1200; ++i) zero[i] = float(i % 7 + 10);
    auto dark = MakeImage<CImgAutoLevel>(Policy::FixedSize, 20, 20, 3, zero, 1.0, 2.0);
    dark->DoAutoWhiteBalanceByAvr();
    EXPECT_EQ(dark->GetLevelMin(1), 1.0);
    EXPECT_EQ(dark->GetLevelMax(2), 2.0);
}
