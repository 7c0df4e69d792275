// Histograms, plane statistics, centroids and trimmed ranges of the
// processing image against np.histogram, np.sort and numpy float64 models,
// on block-wise and whole-plane stores.
#include "CalibOracle.h"
#include "ZylTestSupport.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zyltest;
using Policy = CVmManager::AllocationPolicy;

const Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

// The fixed blocks are kept small: 4 KB is 1024 floats, so even a 45 x 31 x 3 image with its 4185
// values spreads over several of them.
std::shared_ptr<CVmManager> ManagerFor(Policy policy) {
    return policy == Policy::FixedSize ? MakeManager(policy, 4, 1) : MakeManager(policy, 256, 64);
}

// Values on a 1/8 grid inside (lo, hi): with D a power of two the bins are
// exact and no value sits on an edge of np.histogram's float bins.
std::vector<float> GridPlane(std::size_t n, std::uint32_t seed, int lo8, int hi8) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo8, hi8);
    std::vector<float> v(n);
    // The 1/16 puts each value halfway between two grid points, at an odd multiple of 1/16. With 4
    // bins per unit the bin edges are multiples of 1/4, so no value can meet one.
    for (auto& x : v) x = float(d(rng)) / 8.0f + 1.0f / 16.0f;
    return v;
}

// Writes the edges as a JSON array for the oracle's queries, for example [3,4,40,29].
std::string Rect(const CRect& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// Changes one registry switch for the length of a scope. The constructor saves the present value
// before it writes the new one, and the destructor writes the saved one back, also when a failed
// ASSERT leaves the test early.
class Setting {
public:
    Setting(const char* name, int value) : name_(name) {
        lumivex::CRegistry::Read(kSection, name, 1, &old_, lumivex::CRegistry::TYPE_BOOL);
        (void)lumivex::CRegistry::Write(kSection, name, value, lumivex::CRegistry::TYPE_BOOL);
    }
    ~Setting() { (void)lumivex::CRegistry::Write(kSection, name_, old_, lumivex::CRegistry::TYPE_BOOL); }

private:
    static constexpr const char* kSection = "Dialog\\NlMeansDenoising";
    // Just the pointer is kept, so the text must outlive the object. The callers here pass string
    // literals.
    const char* name_;
    int old_ = 1;
};

TEST(ZylHistogram, PlaneBrightnessAndRgbMatchNpHistogram) {
    const int w = 45, h = 31;
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        auto img = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
        // -10 .. 110 on the grid: values outside [0, 100] exist.
        Write(*img, GridPlane(std::size_t(w) * h * 3, 81, -80, 880));
        for (int p = 0; p < 3; ++p) img->SetLevel(p, 0.0, 100.0);
        // The oracle works in three steps: Add queues a query and returns its id, Run computes the
        // queued ones together, and Result fetches one by id. The image's own answers are
        // therefore stored in runs until Run is done.
        CalibOracle oracle;
        const std::string src = oracle.Plane(*img);
        struct Run {
            std::string what;
            int id;
            std::vector<int> got;
            bool exact;
        };
        std::vector<Run> runs;
        const int count = 400;  // D = 4 > 1: no jitter
        for (CRect r : {CRect{0, 0, w, h}, CRect{3, 4, 40, 29}}) {
            for (int plane : {0, 2}) {
                // Filled with -7 so that counts added to old contents, instead of to cleared bins,
                // would show.
                std::vector<int> bins(count, -7);
                // The sixth argument switches the log scale and the eighth the thinned count, both
                // off here. The seventh picks the returned height: 1 gives the largest bin, as
                // checked below, while 0 derives it from the image size, as in
                // GuardsLogScaleAndHeights.
                const int height = img->GetHistogram(bins.data(), count, 0.0, 100.0, plane, 0, 1, 0, &r, 0, 0);
                EXPECT_EQ(height, *std::max_element(bins.begin(), bins.end()));
                // The kernel puts out-of-range values in the end bins; the
                // model and the line path drop them. Compare the inner bins.
                const int id =
                    oracle.Add("hist", "\"src\":" + src + ",\"rect\":" + Rect(r) +
                                           ",\"min\":0,\"max\":100,\"count\":400,\"plane\":" + std::to_string(plane));
                runs.push_back({"plane " + std::to_string(plane), id, bins, true});
            }
            std::vector<int> br(count);
            img->GetHistogram(br.data(), count, 0.0, 100.0, -1, 0, 1, 0, &r, 0, 0);
            const int bid = oracle.Add("hist", "\"src\":" + src + ",\"rect\":" + Rect(r) +
                                                   ",\"min\":0,\"max\":100,\"count\":400,\"plane\":-1," +
                                                   "\"levels\":[[0,100],[0,100],[0,100]]");
            runs.push_back({"brightness", bid, br, false});
            std::vector<int> rr(count), gg(count), bb(count);
            img->GetHistogramRGB(rr.data(), gg.data(), bb.data(), count, 0.0, 100.0, nullptr, nullptr, 0, 1, 0, &r, 0,
                                 0);
            // The three colours are joined in the order red, green, blue to line up with the
            // single 1200-value answer to the oracle's plane 99.
            std::vector<int> all(rr);
            all.insert(all.end(), gg.begin(), gg.end());
            all.insert(all.end(), bb.begin(), bb.end());
            const int rid = oracle.Add("hist", "\"src\":" + src + ",\"rect\":" + Rect(r) +
                                                   ",\"min\":0,\"max\":100,\"count\":400,\"plane\":99");
            runs.push_back({"rgb", rid, all, true});
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (const auto& r : runs) {
            const auto want = oracle.Result<std::int64_t>(r.id);
            ASSERT_EQ(want.size(), r.got.size()) << r.what;
            long diff = 0;
            for (std::size_t i = 0; i < want.size(); ++i) {
                // Taken modulo count because the RGB result holds three histograms in a row: bins
                // 0, 399, 400, 799, 800 and 1199 are left out there.
                if (i % count == 0 || i % count == count - 1) continue;
                diff += std::labs(long(want[i]) - r.got[i]);
            }
            // A pixel that lands in a neighbouring bin lowers one count and raises another, which
            // adds 2 to the sum. The limit 4 thus tolerates two such pixels, while plane and RGB
            // counts tolerate none.
            if (r.exact)
                EXPECT_EQ(diff, 0) << r.what << " policy " << int(policy);
            else
                EXPECT_LE(diff, 4) << r.what << " policy " << int(policy);  // brightness rounds to float in the kernel
        }
    }
}

// Block-wise stores count in runs of lines that lie in one block; the
// dither follows the pixel's coordinates, so every run gives the bins of the
// whole-plane store, bit for bit, run after run. Blocks (the parameter, in
// KB) of one line, of a few lines (blocks spanning two planes) and of most
// of a plane; swapping with the 1 MB limit.
class ZylBlockHistogram : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(ZylBlockHistogram, EqualsWholePlanesEveryRun) {
    const int w = 150, h = 37;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // 0 .. 65535 with values outside the limits and NaN: a bin spans more
    // than a unit, so every value is displaced.
    auto values = RandomPlane(std::size_t(w) * h * 3, 211, -500.f, 66000.f);
    // The NaN step 97 and the mode step 13 are not multiples of the width 150, so both kinds of
    // value fall in changing columns and in runs of any block size.
    for (std::size_t i = 0; i < values.size(); i += 97) values[i] = kNaN;
    for (std::size_t i = 5; i < values.size(); i += 13) values[i] = 20000.f;  // a mode to find
    const auto whole = MakeManager(Policy::PerPlane, 256, 64);
    struct Kind {
        const char* what;
        int plane;  // -1 brightness, 3 the three colours at once
    } kinds[] = {{"plane 0", 0}, {"plane 2", 2}, {"brightness", -1}, {"rgb", 3}};
    // A bin spans 65535 / 5000 = 13.1 units in the first and third range and 59000 / 256 = 230.5
    // units in the second.
    const struct {
        int count;
        double min, max, bscale;
    } ranges[] = {{5000, 0.0, 65535.0, 1.0}, {256, 1000.0, 60000.0, 1.0}, {5000, 0.0, 65535.0, -1.0}};
    const CRect rects[] = {CRect{0, 0, w, h}, CRect{7, 5, 140, 34}};
    const auto make = [&](const std::shared_ptr<CVmManager>& m, double bscale) {
        auto img = std::make_unique<CImgAutoLevel>();
        // Assigns through the base class, so just the CZylImage part of the auto-level object is
        // replaced. It has to come first: the assignment brings in the store, pixels and levels
        // that the following lines then fill.
        static_cast<CZylImage&>(*img) = CZylImage(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
        Write(*img, values);
        for (int p = 0; p < 3; ++p) img->SetLevel(p, 100.0 * p, 65535.0 - 50.0 * p);
        img->SetBscale(bscale);
        return img;
    };
    const auto histogram = [&](CZylImage& img, const Kind& k, int count, double min, double max, CRect r) {
        // Plane 3 is a code of this test, not a plane of the image. It asks for the RGB call,
        // whose three results share one vector, count bins each, so that the kinds can be compared
        // alike.
        std::vector<int> bins(std::size_t(count) * (k.plane == 3 ? 3 : 1), -7);
        if (k.plane == 3)
            img.GetHistogramRGB(bins.data(), bins.data() + count, bins.data() + 2 * count, count, min, max, nullptr,
                                nullptr, 0, 1, 0, &r, 0, 0);
        else
            img.GetHistogram(bins.data(), count, min, max, k.plane, 0, 1, 0, &r, 0, 0);
        return bins;
    };
    const std::int64_t blockKB = GetParam();
    const auto blocks = MakeManager(Policy::FixedSize, blockKB, 1);
    for (const auto& range : ranges) {
        auto reference = make(whole, range.bscale);
        auto blockwise = make(blocks, range.bscale);
        for (const CRect& r : rects)
            for (const Kind& k : kinds) {
                const std::string what = std::string(k.what) + " blocks of " + std::to_string(blockKB) + " KB, " +
                                         std::to_string(range.count) + " bins, bscale " + std::to_string(range.bscale) +
                                         ", rect " + Rect(r);
                const auto want = histogram(*reference, k, range.count, range.min, range.max, r);
                // The second run starts from whatever blocks the first one left in memory, and
                // from another division of work among threads if there is one. Neither may change
                // a bin.
                for (int run = 0; run < 2; ++run)
                    ASSERT_EQ(histogram(*blockwise, k, range.count, range.min, range.max, r), want)
                        << what << ", run " << run;
            }
        // The mode, its low point and its high point, measured on those
        // histograms.
        for (const CRect& r : rects)
            for (const auto& [bright, plane] : {std::pair{0, 0}, std::pair{0, 2}, std::pair{1, 0}}) {
                // GetMode takes the rectangle through a non-const pointer, so each image gets its
                // own copy and cannot influence the other's input.
                CRect a = r, b = r;
                float want[3], got[3];
                reference->GetMode(want[0], &want[1], &want[2], bright, plane, &a);
                blockwise->GetMode(got[0], &got[1], &got[2], bright, plane, &b);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(zyltest::Bits({got[i]}), zyltest::Bits({want[i]}))
                        << "mode value " << i << ", brightness " << bright << ", plane " << plane << ", blocks of "
                        << blockKB << " KB, bscale " << range.bscale << ", rect " << Rect(r);
            }
    }
}

// A line of 150 floats takes 600 bytes: 1 KB holds one line and 4 KB holds six. As 37 lines are no
// multiple of six, some blocks cross from one plane into the next.
INSTANTIATE_TEST_SUITE_P(BlockSizes, ZylBlockHistogram, ::testing::Values(1, 4, 64));

TEST(ZylHistogram, GuardsLogScaleAndHeights) {
    auto m = ManagerFor(Policy::FixedSize);
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, 1000, 5, 1, 1.0, 0.0, 1);
    // With 256 bins over 100 units the filling 3.0 falls in bin 7 (3 x 2.56 = 7.68) and the ten
    // values of 50.0 in bin 128. The single 100.0 would compute to 256, one past the end, and is
    // held in bin 255. At 2.56 bins per unit no value is displaced.
    std::vector<float> v(5000, 3.0f);
    v[0] = std::numeric_limits<float>::quiet_NaN();
    v[1] = 100.0f;  // the maximum goes to the last bin
    for (int i = 2; i < 12; ++i) v[i] = 50.0f;
    Write(*img, v);
    std::vector<int> bins(256, 7);
    // Height from the image size: 1000 x 5 / 256 x 2.
    EXPECT_EQ(img->GetHistogram(bins.data(), 256, 0.0, 100.0, -1, 0, 0, 0, nullptr, 0, 0), 39);
    EXPECT_EQ(bins[255], 1);
    // NaN goes to the first bin, as on whole planes: the kernels count
    // every pixel, whatever the layout.
    EXPECT_EQ(bins[0], 1);
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0), 5000);
    // The log scale turns a count into 10000 x log10(count). A count of 1 becomes 0, so an empty
    // bin needs a mark of its own, INT_MIN, to stay distinct from it.
    img->GetHistogram(bins.data(), 256, 0.0, 100.0, 0, 1, 1, 0, nullptr, 0, 0);
    EXPECT_EQ(bins[255], 0);        // log10(1)
    EXPECT_EQ(bins[128], 10000);    // log10(10)
    EXPECT_EQ(bins[200], INT_MIN);  // empty
    // A count below 1 writes nothing; max <= min counts nothing.
    int guard[2] = {5, 5};
    EXPECT_EQ(img->GetHistogram(guard, 0, 0.0, 100.0, 0, 0, 1, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(guard[0], 5);
    // Unlike a count below 1, an empty range still clears the bins: both fives become 0.
    EXPECT_EQ(img->GetHistogram(guard, 2, 3.0, 3.0, 0, 0, 1, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(guard[0] + guard[1], 0);
    // RGB on a gray image: -1 and untouched arrays.
    int r[2] = {9, 9};
    EXPECT_EQ(img->GetHistogramRGB(r, r, r, 2, 0, 1, nullptr, nullptr, 0, 1, 0, nullptr, 0, 0), -1);
    EXPECT_EQ(r[0], 9);
}

TEST(ZylHistogram, LabMagnitudesBySign) {
    auto m = ManagerFor(Policy::FixedSize);
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, 3, 2, 3, 1.0, 0.0, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Plane 1 supplies the a values and plane 2 the b values; plane 0 is not counted. The
    // magnitude is cut to a bin number, so -3.7 goes to bin 3 of a1 and 2.5 to bin 2 of a0.
    // Positive values go to a0 and b0, the rest to a1 and b1, including -0.0.
    Write(*img, {0, 0, 0, 0, 0, 0,                       //
                 0.0f, -3.7f, 2.5f, 1e30f, -1e30f, nan,  //
                 5.0f, -0.0f, 9.0f, 1.0f, 0.5f, -20.0f});
    std::vector<int> a0(10), a1(10), b0(10), b1(10);
    int* arrays[4] = {a0.data(), a1.data(), b0.data(), b1.data()};
    ASSERT_TRUE(img->MakeAnHistGram(arrays, 10));
    EXPECT_EQ(a1[0], 1);  // 0 counts as not positive
    EXPECT_EQ(a1[3], 1);
    EXPECT_EQ(a0[2], 1);
    EXPECT_EQ(a0[9], 1);  // huge magnitudes in the last bin, NaN nowhere
    EXPECT_EQ(a1[9], 1);
    // Six values went in and NaN is dropped, so the two a arrays together hold five.
    EXPECT_EQ(std::accumulate(a0.begin(), a0.end(), 0) + std::accumulate(a1.begin(), a1.end(), 0), 5);
    EXPECT_EQ(b0[5], 1);
    EXPECT_EQ(b0[9], 1);
    EXPECT_EQ(b1[0], 1);
    EXPECT_EQ(b1[9], 1);
    int* missing[4] = {a0.data(), nullptr, b0.data(), b1.data()};
    EXPECT_FALSE(img->MakeAnHistGram(missing, 10));
}

TEST(ZylStatistics, MinMaxMeanSpreadAndPeaksMatchNumpy) {
    const int w = 41, h = 27;
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        auto img = MakeImage(m, w, h, 3, 91);
        CalibOracle oracle;
        const int id = oracle.Add("stats", "\"src\":" + oracle.Plane(*img));
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        // Four numbers per plane, in the order minimum, maximum, mean, spread, so plane p starts
        // at index p * 4.
        const auto want = oracle.Result<double>(id);
        img->CalcStd();
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(img->GetMinPixel(p), float(want[p * 4 + 0]));
            EXPECT_EQ(img->GetMaxPixel(p), float(want[p * 4 + 1]));
            EXPECT_NEAR(img->GetAvrPixel(p), want[p * 4 + 2], 1e-3);
            EXPECT_NEAR(img->GetStdPixel(p), want[p * 4 + 3], 1e-3 * want[p * 4 + 3]);
        }
        // The largest pixel of a rectangle; the first pixel largest gives (-1, -1).
        img->SetPixelGrayRaw(20, 10, 5000.0f, 1);
        int x = 0, y = 0;
        CRect r{5, 5, 30, 20};
        // The position comes back in image coordinates, (20, 10), not relative to the rectangle's
        // corner at (5, 5).
        EXPECT_EQ(img->GetMaxPixel(1, &r, x, y), 5000.0f);
        EXPECT_EQ(x, 20);
        EXPECT_EQ(y, 10);
        CRect first{20, 10, 25, 15};
        EXPECT_EQ(img->GetMaxPixel(1, &first, x, y), 5000.0f);
        EXPECT_EQ(x, -1);
        // Left equals right, so there is no pixel to look at: the value is 0 and the position (-1,
        // -1), the same position as when the first pixel is the largest. The returned value tells
        // the two apart here.
        CRect empty{30, 5, 30, 20};
        EXPECT_EQ(img->GetMaxPixel(1, &empty, x, y), 0.0f);
        EXPECT_EQ(y, -1);
        // The first brighter pixel of a colour image compares gray values.
        EXPECT_EQ(img->Get1stBrighterPixel(0, nullptr, 1e9, x, y), 0.0f);
        EXPECT_EQ(x, -1);
        // Plane 2 is passed, but the threshold is held against the gray value of the three planes.
        // The planted 5000 in plane 1 contributes 0.587 x 5000 = 2935 by itself and so passes
        // 1200.
        EXPECT_NEAR(img->Get1stBrighterPixel(2, nullptr, 1200.0, x, y),
                    0.299 * img->GetPixelGrayRaw(20, 10, 0) + 0.587 * 5000 + 0.114 * img->GetPixelGrayRaw(20, 10, 2),
                    1e-2);
        EXPECT_EQ(x, 20);
    }
    // Border form: a zero at (border, border) is the minimum; zeros are skipped.
    auto m = ManagerFor(Policy::FixedSize);
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, 6, 6, 1, 1.0, 0.0, 1);
    std::vector<float> v(36, 4.0f);
    v[1 * 6 + 1] = 0.0f;
    v[2 * 6 + 2] = 8.0f;
    Write(*img, v);
    // Border 1 leaves the inner 4 x 4 pixels: one 0, one 8 and fourteen 4s. The 0 sets the minimum
    // but is not averaged, so the mean is 64 / 15 and not 64 / 16.
    img->CalcMinMax(1);
    EXPECT_EQ(img->GetMinPixel(0), 0.0f);
    EXPECT_EQ(img->GetMaxPixel(0), 8.0f);
    EXPECT_FLOAT_EQ(img->GetAvrPixel(0), (14 * 4.0f + 8.0f) / 15.0f);
    // 2 x 2: the spread divides by 1.
    auto small = std::make_unique<CZylImage>(m, DataTypeReal32, 2, 2, 1, 1.0, 0.0, 1);
    // The mean is 3 and the deviations are -2, -1, 0 and 3. The expected 14 is the sum of their
    // squares, so GetStdPixel returns the spread without a square root.
    Write(*small, {1, 2, 3, 6});
    small->CalcStd();
    EXPECT_FLOAT_EQ(small->GetStdPixel(0), 4.0f + 1.0f + 0.0f + 9.0f);
}

TEST(ZylCentroid, MatchesTheFloat64ModelOnBothPaths) {
    const int w = 50, h = 40;
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        CalibOracle oracle;
        struct Run {
            int id;
            double x, y;
        };
        std::vector<Run> runs;
        for (int planes : {1, 3}) {
            auto img = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
            // A star over noise, all values above the level minimum (where
            // the two paths agree for colour too).
            auto v = RandomPlane(std::size_t(w) * h * planes, 101, 10.f, 30.f);
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        v[(std::size_t(p) * h + y) * w + x] +=
                            float(900.0 * std::exp(-((x - 31.3) * (x - 31.3) + (y - 12.6) * (y - 12.6)) / 8.0));
            Write(*img, v);
            // The minimum 0 lies below the smallest noise value, 10, as the comparison of the two
            // paths requires. The maximum differs by plane, 1000, 1100 and 1200, so the oracle
            // gets one pair of limits per plane.
            for (int p = 0; p < planes; ++p) img->SetLevel(p, 0.0, 1000.0 + 100 * p);
            std::string levels = "[";
            for (int p = 0; p < planes; ++p)
                levels += (p ? "," : "") + std::string("[0,") + std::to_string(1000 + 100 * p) + "]";
            levels += "]";
            // The second rectangle reaches past the top and right edges of the 50 x 40 image.
            // GetCentroid and the oracle both get it unclipped, so their treatment of the outside
            // is compared too.
            for (CRect r : {CRect{0, 0, w, h}, CRect{20, -5, 60, 25}}) {
                double x, y;
                img->GetCentroid(x, y, &r);
                runs.push_back({oracle.Add("centroid", "\"src\":" + oracle.Plane(*img) + ",\"levels\":" + levels +
                                                           ",\"rect\":" + Rect(r)),
                                x, y});
            }
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (const auto& r : runs) {
            const auto want = oracle.Result<double>(r.id);
            EXPECT_NEAR(r.x, want[0], 1e-6) << int(policy);
            EXPECT_NEAR(r.y, want[1], 1e-6) << int(policy);
        }
        // A single bright pixel, a flat rectangle, and the fit shift.
        auto dot = std::make_unique<CZylImage>(m, DataTypeReal32, 16, 8, 1, 1.0, 0.0, 1);
        // With no pixel above the level minimum there is no weight to divide by, and the centroid
        // falls back to the middle of the image, 16 / 2 and 8 / 2.
        Write(*dot, std::vector<float>(128, 0.0f));
        dot->SetLevel(0, 0.0, 100.0);
        double x, y;
        dot->GetCentroid(x, y, nullptr);
        EXPECT_EQ(x, 8.0);
        EXPECT_EQ(y, 4.0);
        dot->SetPixelGrayRaw(7, 3, 90.0f, 0);
        dot->GetCentroid(x, y, nullptr);
        EXPECT_DOUBLE_EQ(x, 7.0);
        EXPECT_DOUBLE_EQ(y, 3.0);
        auto moved = dot->Clone();
        // The cloned bright pixel has to be erased before the new one is set, or the centroid
        // would lie between the two.
        moved->SetPixelGrayRaw(7, 3, 0.0f, 0);
        moved->SetPixelGrayRaw(10, 5, 90.0f, 0);
        double dx, dy;
        // The shift is this image's centroid minus the other's: 7 - 10 = -3 and 3 - 5 = -2. It is
        // thus the move that brings the other image onto this one.
        EXPECT_EQ(dot->GetFitPrmFromCentroid(moved.get(), dx, dy), 1);
        EXPECT_DOUBLE_EQ(dx, -3.0);
        EXPECT_DOUBLE_EQ(dy, -2.0);
        int ix, iy;
        dot->GetCentroidRaw(ix, iy, nullptr);
        EXPECT_EQ(ix, 7);
        EXPECT_EQ(iy, 3);
    }
}

TEST(ZylTrimmed, BySortAndByHistogramOnEveryStore) {
    const int w = 40, h = 25;  // 1000 pixels
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        auto img = MakeImage(m, w, h, 3, 111);
        CalibOracle oracle;
        const std::string src = oracle.Plane(*img);
        // The answer holds the low end by sorting, the high end, and the low end for the histogram
        // path, in that order. Trim 0.0 in the next query gives the plain minimum and maximum.
        const int id0 = oracle.Add("trimmed", "\"src\":" + src + ",\"plane\":1,\"trim\":0.01");
        const int id1 = oracle.Add("trimmed", "\"src\":" + src + ",\"plane\":1,\"trim\":0.0");
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        const auto want = oracle.Result<double>(id0);
        const auto plain = oracle.Result<double>(id1);
        double lo, hi;
        {
            // The braces end the setting's life before the next block, so the old value is back
            // before the other path is chosen.
            Setting s("TrimByHistogram", 0);
            ASSERT_TRUE(img->CalcMinMaxTrimmed(lo, hi, 0.01, 1));
            EXPECT_EQ(lo, want[0]);
            EXPECT_EQ(hi, want[1]);
        }
        {
            Setting s("TrimByHistogram", 1);
            ASSERT_TRUE(img->CalcMinMaxTrimmed(lo, hi, 0.01, 1));
            // One bin is (max - min) / 65535.
            const double step = (plain[1] - plain[0]) / 65535.0;
            // The histogram path can place an end no finer than a bin, hence the tolerance of two
            // steps. Its low end has a model value of its own, want[2], while the high end shares
            // want[1] with the sort.
            EXPECT_NEAR(lo, want[2], 2 * step);
            EXPECT_NEAR(hi, want[1], 2 * step);
        }
        ASSERT_TRUE(img->CalcMinMaxTrimmed(lo, hi, 0.0, 1));
        EXPECT_EQ(lo, plain[0]);
        EXPECT_EQ(hi, plain[1]);
        // Taking half of the pixels from each end would leave nothing, so 0.5 is refused, as are a
        // negative fraction and plane 3 of an image with planes 0 to 2.
        EXPECT_FALSE(img->CalcMinMaxTrimmed(lo, hi, 0.5, 1));
        EXPECT_FALSE(img->CalcMinMaxTrimmed(lo, hi, -0.1, 1));
        EXPECT_FALSE(img->CalcMinMaxTrimmed(lo, hi, 0.1, 3));
        // A constant plane gives its value for both ends.
        auto flat = std::make_unique<CZylImage>(m, DataTypeReal32, 8, 8, 1, 1.0, 0.0, 1);
        Write(*flat, std::vector<float>(64, 42.0f));
        // Minimum and maximum coincide here, which would make the bin width 0. Both paths have to
        // return the value itself and still report success.
        for (int byHistogram : {0, 1}) {
            Setting s("TrimByHistogram", byHistogram);
            ASSERT_TRUE(flat->CalcMinMaxTrimmed(lo, hi, 0.1, 0));
            EXPECT_EQ(lo, 42.0);
            EXPECT_EQ(hi, 42.0);
        }
        // Lightness of a colour image: ends of the L plane.
        ASSERT_TRUE(img->CalcMinMaxTrimmed(lo, hi, 0.0, -1));
        // There is no model for the lightness, so just the order of the ends and the lower bound 0
        // are checked.
        EXPECT_LE(lo, hi);
        EXPECT_GE(lo, 0.0);
    }
}

}  // namespace

namespace {

using namespace zyltest;
using Policy = CVmManager::AllocationPolicy;

TEST(ZylHistogram, ThinnedCountsTheSampleGridScaledToTheImage) {
    const int w = 1500, h = 1100;
    auto m = MakeManager(Policy::PerPlane, 8192, 64);
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    auto v = GridPlane(std::size_t(w) * h, 131, -40, 840);
    Write(*img, v);
    img->SetHistogramCullParam(2.0, 786432);
    int cw = 0, ch = 0;
    // Leaves the test when the image would not be thinned: the reference tables below are of use
    // just when the grid is smaller than the image.
    if (!img->IsHistogramCullParam() || !img->GetHistogramCull(&cw, &ch) || (cw == w && ch == h))
        GTEST_SKIP() << "no sampling grid for this image";
    const auto& xr = img->GetHistogramCullXRef();
    const auto& yr = img->GetHistogramCullYRef();
    // The expected counts come from a small image built out of the sampled pixels. Entry j of the
    // column table and entry k of the row table name the source pixel of sample (j, k), and the
    // oracle then counts the small image in full.
    auto sample = std::make_unique<CZylImage>(m, DataTypeReal32, cw, ch, 1, 1.0, 0.0, 1);
    std::vector<float> s(std::size_t(cw) * ch);
    for (int k = 0; k < ch; ++k)
        for (int j = 0; j < cw; ++j) s[std::size_t(k) * cw + j] = v[std::size_t(yr[k]) * w + xr[j]];
    Write(*sample, s);
    CalibOracle oracle;
    const int id = oracle.Add("hist", "\"src\":" + oracle.Plane(*sample) + ",\"rect\":" + Rect(CRect{0, 0, cw, ch}) +
                                          ",\"min\":0,\"max\":100,\"count\":400,\"plane\":0");
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    const auto want = oracle.Result<std::int64_t>(id);
    std::vector<int> bins(400);
    img->GetHistogram(bins.data(), 400, 0.0, 100.0, 0, 0, 1, 1, nullptr, 0, 0);
    // Each sample stands for this many pixels, so the counts are scaled by it and cut to whole
    // numbers. The end bins are compared too: values outside 0..100 must be dropped by the thinned
    // count as they are by the model.
    const double factor = double(w) * h / (double(cw) * ch);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(bins[i], int(double(want[i]) * factor)) << i;
}

TEST(ZylHistogram, JitterStaysWithinThreeBinsWhenABinSpansAUnit) {
    // 256 bins over 0..65535: D < 1, each value moves by up to three bins.
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        auto m = policy == Policy::FixedSize ? MakeManager(policy, 4, 1) : MakeManager(policy, 256, 64);
        auto img = std::make_unique<CZylImage>(m, DataTypeReal32, 64, 32, 1, 1.0, 0.0, 1);
        // 25600 x 256 / 65535 is just above 100, so without displacement the whole image would sit
        // in one bin.
        Write(*img, std::vector<float>(64 * 32, 25600.0f));  // bin 100 exactly
        std::vector<int> bins(256);
        img->GetHistogram(bins.data(), 256, 0.0, 65535.0, 0, 0, 1, 0, nullptr, 0, 0);
        int inside = 0;
        // The sum over bins 97 to 103 must reach the full 2048 pixels, which shows both that no
        // value moved further and that none was lost.
        for (int i = 97; i <= 103; ++i) inside += bins[i];
        EXPECT_EQ(inside, 64 * 32) << int(policy);
        EXPECT_LT(bins[100], 64 * 32) << int(policy);  // some values did move
    }
}

}  // namespace
