// Dark and flat calibration, level cut, thresholds and the colour/gray
// conversions of the processing image, against numpy float64 models (and
// ccdproc where it is installed) on block-wise and whole-plane stores.
#include "CalibOracle.h"
#include "ZylTestSupport.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/Lagrange.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zyltest;
using Policy = CVmManager::AllocationPolicy;

// Tests that loop over this list repeat their whole body for each policy, so an expectation may
// not depend on how a store splits the planes.
const Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

// FixedSize gets much smaller arguments than the other two policies. The Lab test at the end of
// the file spells out the same two pairs itself, so a change here has to be made there too.
std::shared_ptr<CVmManager> ManagerFor(Policy policy) {
    return policy == Policy::FixedSize ? MakeManager(policy, 4, 1) : MakeManager(policy, 256, 64);
}

// An image without a history node yields an empty string, so a comparison with a step name fails
// as an ordinary mismatch instead of dereferencing null.
std::string HeadName(const CZylImage& image) {
    auto node = image.HistoryNode();
    return node ? node->name() : std::string();
}

// Writes the JSON array text that goes into an oracle request. The comma precedes each element but
// the first, and n of 0 gives "[]".
std::string FloatList(const float* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + CalibOracle::Num(v[i]);
    return s + "]";
}

// The size assertion returns from this helper only, so a caller's loop goes on with its next
// comparison. Reporting stops after five bad values, which keeps a wholly wrong plane from
// flooding the log.
void ExpectClose(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int bad = 0;
    for (std::size_t i = 0; i < got.size() && bad < 5; ++i) {
        const float g = got[i], w = want[i];
        if (std::isnan(g) && std::isnan(w)) continue;
        // The tolerance is relative above magnitude 1 and absolute below it: a wanted 1000 allows
        // 0.004, a wanted 0.01 allows 4e-6.
        const float tol = 4e-6f * std::max(1.0f, std::fabs(w));
        // The comparison is negated so that a NaN on one side only, for which any ordered
        // comparison is false, counts as a failure.
        if (!(std::fabs(g - w) <= tol)) {
            ADD_FAILURE() << what << " at " << i << ": got " << g << " want " << w;
            ++bad;
        }
    }
}

// One row of the table below. The plane counts decide which frames exist, and expected is the
// return code of DarkFlat, which is not 1 in the row with a constant flat plane.
struct DarkFlatCase {
    const char* name;
    int planes, darkPlanes, flatPlanes;  // 0: no frame
    int protect;
    double gamma;
    float offset;
    bool partial;
    bool constantFlat;
    int expected;
};

TEST(ZylDarkFlat, MatchesTheFloat64ModelOnEveryStore) {
    const DarkFlatCase cases[] = {
        {"gray dark and flat", 1, 1, 1, 0, 0.0, 0.0f, false, false, 1},
        {"gray dark, protected", 1, 1, 0, 1, 0.0, 0.0f, false, false, 1},
        {"colour with gray frames", 3, 1, 1, 0, 0.0, 0.0f, false, false, 1},
        {"colour frames, gamma and offset", 3, 3, 3, 1, 0.7, 0.05f, false, false, 1},
        {"flat only, gamma, partial", 3, 0, 3, 0, 1.3, -0.02f, true, false, 1},
        {"dark only, partial", 1, 1, 0, 0, 0.0, 0.0f, true, false, 1},
        {"constant first flat plane", 3, 3, 3, 0, 0.0, 0.0f, false, true, -1},
    };
    const int w = 37, h = 29;
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        // One oracle serves all cases of a policy: each case queues a request and keeps its id,
        // and a single run after the loop answers them together.
        CalibOracle oracle;
        struct Run {
            std::string what;
            int id;
            std::vector<float> got;
        };
        // The images die at the end of each pass of the case loop, so a copy of the resulting
        // pixels waits here until the oracle has answered.
        std::vector<Run> runs;
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + " policy " + std::to_string(int(policy));
            // Source and destination get different seeds. Pixels that DarkFlat should leave alone
            // can then be told from pixels copied out of the source.
            auto src = MakeImage(m, w, h, c.planes, 11);
            auto dst = MakeImage(m, w, h, c.planes, 12);
            // A frame that the case does not use stays a null pointer, and that null is what
            // DarkFlat receives for it.
            std::unique_ptr<CZylImage> dark, flat;
            if (c.darkPlanes) {
                dark = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, c.darkPlanes, 1.0, 0.0, 1);
                Write(*dark, RandomPlane(std::size_t(w) * h * c.darkPlanes, 13, 0.f, 300.f));
            }
            // FloatList below always writes three entries, so the arrays start at zero: a
            // one-plane flat fills entry 0 only, and the request still has defined numbers.
            float fmin[3] = {}, fmax[3] = {}, fmean[3] = {};
            if (c.flatPlanes) {
                flat = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, c.flatPlanes, 1.0, 0.0, 1);
                auto v = RandomPlane(std::size_t(w) * h * c.flatPlanes, 14, 500.f, 1500.f);
                v[5] = -3.0f;  // a flat pixel at or below 0 leaves the pixel alone
                v[6] = 0.0f;
                // This has to follow the two special pixels above, because it overwrites them as
                // well. The first plane's minimum and maximum then both equal 800.
                if (c.constantFlat)
                    for (int i = 0; i < w * h; ++i) v[i] = 800.0f;
                Write(*flat, v);
                // The statistics are taken after the write so that they describe the values just
                // stored. The call under test and the model both get these same numbers.
                flat->CalcMinMax();
                for (int p = 0; p < c.flatPlanes; ++p)
                    fmin[p] = flat->GetMinPixel(p), fmax[p] = flat->GetMaxPixel(p), fmean[p] = flat->GetAvrGrayRaw(p);
            }
            // The destination is recorded before DarkFlat changes it, since the model needs the
            // old pixels wherever the result keeps them, for instance outside a partial rectangle.
            const std::string initial = oracle.Plane(*dst);
            lumivex::ImageProcExecuteContext* context = nullptr;
            // The model always gets a rectangle, by default the whole image, while DarkFlat gets a
            // null context unless the case is partial.
            CRect rect{0, 0, w, h};
            // The owner and the rectangle are declared outside the condition below because the
            // context is handed the rectangle's address, and both must still exist when DarkFlat
            // runs.
            std::unique_ptr<lumivex::ImageProcExecuteContext> ctx;
            if (c.partial) {
                rect = CRect{5, 3, 30, 20};
                ctx = std::make_unique<lumivex::ImageProcExecuteContext>();
                ctx->set_partial(&rect);
                context = ctx.get();
            }
            // The request is a list of JSON members without the outer braces. The dark and flat
            // members are added only when the frame exists.
            std::string fields = "\"src\":" + oracle.Plane(*src) + ",\"initial\":" + initial;
            if (dark) fields += ",\"dark\":" + oracle.Plane(*dark);
            if (flat) fields += ",\"flat\":" + oracle.Plane(*flat);
            fields += ",\"rect\":[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                      std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]";
            fields += ",\"protect\":" + std::to_string(c.protect) + ",\"gamma\":" + CalibOracle::Num(c.gamma) +
                      ",\"offset\":" + CalibOracle::Num(c.offset) + ",\"fmin\":" + FloatList(fmin, 3) +
                      ",\"fmax\":" + FloatList(fmax, 3) + ",\"fmean\":" + FloatList(fmean, 3);
            const int id = oracle.Add("darkflat", fields);
            const int rc = dst->DarkFlat(src.get(), dark.get(), c.protect, flat.get(), flat ? fmin : nullptr,
                                         flat ? fmax : nullptr, flat ? fmean : nullptr, c.offset, c.gamma, context, 0);
            // A wrong return code does not stop the test, so the remaining cases still run and the
            // pixels are still compared.
            EXPECT_EQ(rc, c.expected) << what;
            // The name depends only on which frames were passed. The constant flat case returns -1
            // and is nevertheless expected to record its step under "dark_flat_calibration".
            EXPECT_EQ(HeadName(*dst), dark && flat ? "dark_flat_calibration"
                                      : dark       ? "dark_calibration"
                                                   : "flat_calibration")
                << what;
            runs.push_back({what, id, Read(*dst)});
        }
        std::string error;
        // Without a successful run there are no results to fetch by id, so this assertion ends the
        // test before the comparisons.
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (const auto& r : runs) ExpectClose(r.got, oracle.Result<float>(r.id), r.what);
    }
}

// The flat is drawn from 200 to 900, so the rule for flat pixels at or below 0 never applies and
// both calculations follow the same formula. The dark does include negative values, from -20
// upwards.
TEST(ZylDarkFlat, AgreesWithCcdprocWhereTheFlatIsPositive) {
    const int w = 40, h = 24;
    auto m = ManagerFor(Policy::PerPlane);
    auto src = MakeImage(m, w, h, 3, 21);
    auto dst = MakeImage(m, w, h, 3, 22);
    auto dark = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    Write(*dark, RandomPlane(std::size_t(w) * h * 3, 23, -20.f, 40.f));
    auto flat = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    Write(*flat, RandomPlane(std::size_t(w) * h * 3, 24, 200.f, 900.f));
    flat->CalcMinMax();
    float fmin[3], fmax[3], fmean[3];
    for (int p = 0; p < 3; ++p)
        fmin[p] = flat->GetMinPixel(p), fmax[p] = flat->GetMaxPixel(p), fmean[p] = flat->GetAvrGrayRaw(p);
    CalibOracle oracle;
    const int id = oracle.Add("ccdproc", "\"src\":" + oracle.Plane(*src) + ",\"dark\":" + oracle.Plane(*dark) +
                                             ",\"flat\":" + oracle.Plane(*flat) + ",\"fmean\":" + FloatList(fmean, 3));
    // DarkFlat is called before the oracle runs, so its return code is checked even where ccdproc
    // is missing and the comparison is skipped.
    ASSERT_EQ(dst->DarkFlat(src.get(), dark.get(), 1, flat.get(), fmin, fmax, fmean, 0.0f, 0.0, nullptr, 0), 1);
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    const auto want = oracle.Result<float>(id);
    // An empty result is the oracle's sign that the package is absent. It has to be tested before
    // ExpectClose, which would report it as a size mismatch.
    if (want.empty()) GTEST_SKIP() << "ccdproc is not installed (python3-ccdproc)";
    ExpectClose(Read(*dst), want, "ccdproc");
}

TEST(ZylDarkFlat, RefusesMissingArgumentsAndFramesOfAnotherShape) {
    auto m = ManagerFor(Policy::FixedSize);
    auto dst = MakeImage(m, 20, 10, 3, 1);
    auto src = MakeImage(m, 20, 10, 3, 2);
    // One column narrower than the destination, which is enough to be refused both as a dark and
    // as a flat.
    auto small = MakeImage(m, 19, 10, 1, 3);
    // This frame has one plane and the size of the destination. When it is passed as the flat
    // below, the null mean array is the argument left to cause the refusal.
    auto twoPlane = MakeImage(m, 20, 10, 1, 4);
    const auto before = Read(*dst);
    // Placeholder statistics: they only have to be non-null, so that a refused flat is refused for
    // another reason.
    float s[3] = {1, 2, 3};
    // The history node and the pixels are both kept from before the calls. A refused call may
    // neither record a step nor touch a value.
    const auto head = dst->HistoryNode();
    // The first call lacks the source and the second has a source but neither dark nor flat. Both
    // return 0.
    EXPECT_EQ(dst->DarkFlat(nullptr, src.get(), 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(dst->DarkFlat(src.get(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(dst->DarkFlat(src.get(), nullptr, 0, twoPlane.get(), s, s, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(dst->DarkFlat(src.get(), small.get(), 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(dst->DarkFlat(src.get(), nullptr, 0, small.get(), s, s, s, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(dst->HistoryNode(), head);
    EXPECT_EQ(Read(*dst), before);
    // The single-step forms do nothing with such frames.
    dst->DarkClbrtn(small.get(), 0, 0);
    // The two calls choose different overloads: one takes a mean array and a rectangle, the other
    // an offset and a gamma. Each has to turn the narrow frame down by itself.
    dst->FlatClbrtn(small.get(), nullptr, nullptr, 0);
    dst->FlatClbrtn(small.get(), 0.0f, 1.0, 0);
    EXPECT_EQ(Read(*dst), before);
    EXPECT_EQ(dst->HistoryNode(), head);
}

// The single-step forms against the one-pass form, which the model checks.
TEST(ZylDarkFlat, SingleStepFormsAgreeWithTheOnePassFormOnEveryStore) {
    const int w = 33, h = 21;
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        // Every comparison starts from clones of this frame. The single-step form works in place
        // on one clone, while DarkFlat reads the light frame and writes into the other.
        auto light = MakeImage(m, w, h, 3, 31);
        // A one-plane dark with a three-plane light: the single dark plane has to serve all planes
        // in both forms.
        auto dark = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        Write(*dark, RandomPlane(std::size_t(w) * h, 32, 0.f, 400.f));
        auto flat = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
        auto fv = RandomPlane(std::size_t(w) * h * 3, 33, 300.f, 1200.f);
        // One flat pixel is negative, so the two forms must also agree on a pixel that may not be
        // divided by the flat.
        fv[7] = -1.0f;
        Write(*flat, fv);
        flat->CalcMinMax();
        float fmin[3], fmax[3], fmean[3];
        for (int p = 0; p < 3; ++p)
            fmin[p] = flat->GetMinPixel(p), fmax[p] = flat->GetMaxPixel(p), fmean[p] = flat->GetAvrGrayRaw(p);
        for (int protect : {0, 1}) {
            auto a = light->Clone(), b = light->Clone();
            a->DarkClbrtn(dark.get(), protect, 0);
            EXPECT_EQ(HeadName(*a), "dark_calibration");
            ASSERT_EQ(
                b->DarkFlat(light.get(), dark.get(), protect, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0), 1);
            ExpectClose(Read(*a), Read(*b), "dark protect " + std::to_string(protect));
        }
        {
            auto a = light->Clone(), b = light->Clone();
            // The overload with means corresponds to the one-pass form with offset 0 and gamma 0,
            // which is how the next call is made.
            a->FlatClbrtn(flat.get(), fmean, nullptr, 0);
            ASSERT_EQ(b->DarkFlat(light.get(), nullptr, 0, flat.get(), fmin, fmax, fmean, 0, 0, nullptr, 0), 1);
            ExpectClose(Read(*a), Read(*b), "flat");
        }
        {
            auto a = light->Clone(), b = light->Clone();
            // The overload with offset and gamma takes no statistics from the caller, whereas the
            // one-pass form is given the minima, maxima and means gathered above.
            a->FlatClbrtn(flat.get(), 0.03f, 0.8, 0);
            EXPECT_EQ(HeadName(*a), "flat_calibration");
            ASSERT_EQ(b->DarkFlat(light.get(), nullptr, 0, flat.get(), fmin, fmax, fmean, 0.03f, 0.8, nullptr, 0), 1);
            // The kernel's power is a polynomial approximation.
            const auto ga = Read(*a), gb = Read(*b);
            // The bound is much wider than in ExpectClose: at a value of 1000 it allows about 0.2
            // instead of 0.004.
            for (std::size_t i = 0; i < ga.size(); ++i) ASSERT_NEAR(ga[i], gb[i], 2e-4 * std::fabs(gb[i]) + 1e-3) << i;
            // Gamma 0: nothing at all.
            auto c = light->Clone();
            const auto head = c->HistoryNode();
            c->FlatClbrtn(flat.get(), 0.03f, 0.0, 0);
            EXPECT_EQ(Read(*c), Read(*light));
            EXPECT_EQ(c->HistoryNode(), head);
        }
        {
            // A partial rectangle: only its pixels change.
            auto a = light->Clone();
            // Right and bottom are exclusive, so the rectangle covers columns 4 to 19 and rows 2
            // to 14. The loop checks plane 1 outside it, exactly and not within a tolerance.
            CRect r{4, 2, 20, 15};
            a->FlatClbrtn(flat.get(), fmean, &r, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
                        ASSERT_EQ(a->GetPixelGrayRaw(x, y, 1), light->GetPixelGrayRaw(x, y, 1));
        }
    }
}

TEST(ZylDarkFlat, DarkScaleSearchFindsTheScaleOfTheDark) {
    // A light frame holding 1.4 times the dark plus a smooth sky: the spread
    // is least where the dark's pattern is removed.
    const int w = 64, h = 48;
    auto m = ManagerFor(Policy::PerPlane);
    auto dark = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    const auto d = RandomPlane(std::size_t(w) * h, 41, 0.f, 200.f);
    Write(*dark, d);
    auto light = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    // Each plane is a constant plus 1.4 times the dark. A dark value of 100 gives 1160 in plane 2,
    // and subtracting 1.4 times the dark leaves 1020 at every pixel, so the spread vanishes at
    // that scale.
    std::vector<float> v(std::size_t(w) * h * 3);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < w * h; ++i) v[std::size_t(p) * w * h + i] = 1000.0f + p * 10.0f + 1.4f * d[i];
    Write(*light, v);
    const auto before = Read(*light);
    const double scale = light->CalcOptimaDarkMag(dark.get(), 2.0, 0.5, 6, 0);
    EXPECT_NEAR(scale, 1.4, 0.02);
    // The search only measures: trying different scales may not alter the light frame.
    EXPECT_EQ(Read(*light), before);
    // With 5 in place of 6 the answer is exactly 1.0, the neutral scale. RefineMinimumByLagrange
    // below likewise returns 0 for five samples.
    EXPECT_EQ(light->CalcOptimaDarkMag(dark.get(), 2.0, 0.5, 5, 0), 1.0);
}

TEST(ZylLagrange, MatchesNumpysPolynomialThroughTheSixPoints) {
    // The smallest sample is 0.7 at 1.1, with 1.2 on its left and 0.9 on its right. The refinement
    // checks further down depend on that order.
    const double xs[6] = {0.5, 0.8, 1.1, 1.4, 1.7, 2.0};
    const double ys[6] = {3.0, 1.2, 0.7, 0.9, 2.5, 4.0};
    // The first and last positions are sample points, where the polynomial must return the samples
    // 3.0 and 4.0. The other two fall between samples.
    const double at[4] = {0.5, 0.93, 1.37, 2.0};
    CalibOracle oracle;
    // The three arrays are left open here and closed where the request is put together.
    std::string f = "\"xs\":[", g = "\"ys\":[", a = "\"at\":[";
    for (int i = 0; i < 6; ++i)
        f += (i ? "," : "") + CalibOracle::Num(xs[i]), g += (i ? "," : "") + CalibOracle::Num(ys[i]);
    for (int i = 0; i < 4; ++i) a += (i ? "," : "") + CalibOracle::Num(at[i]);
    const int id = oracle.Add("lagrange", f + "]," + g + "]," + a + "]");
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    const auto want = oracle.Result<double>(id);
    ASSERT_EQ(want.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(lumivex::Lagrange(at[i], 6, xs, ys), want[i], 1e-9) << at[i];

    // Refinement: intervals by the smallest sample, and no call below six.
    double best = 0, value = 0;
    EXPECT_EQ(lumivex::RefineMinimumByLagrange(xs, ys, 5, best, value), 0);
    ASSERT_EQ(lumivex::RefineMinimumByLagrange(xs, ys, 6, best, value), 1);
    EXPECT_GT(best, 1.1);  // y(1.4) > y(0.8): the interval is [1.1, 1.4]
    EXPECT_LE(best, 1.4);
    // The interval contains the smallest sample itself, so the refined minimum may not lie above
    // that sample's 0.7.
    EXPECT_LE(value, 0.7);
    // A minimum at the first sample searches [x0, x1].
    const double down[6] = {0.0, 1.0, 4.0, 9.0, 16.0, 25.0};
    // The samples rise from the first one on, so there is no left neighbour to compare and the
    // interval to the right is the one searched.
    ASSERT_EQ(lumivex::RefineMinimumByLagrange(xs, down, 6, best, value), 1);
    EXPECT_GE(best, 0.5);
    EXPECT_LE(best, 0.8);
}

TEST(ZylLevelCut, ClipsAndRebasesPlanes) {
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        auto img = MakeImage(m, 16, 9, 3, 51);
        // The planes get ranges of 1000, 500 and 2000. After the cut all of them run from 0 to
        // 1000, so plane 1 is doubled and plane 2 halved: 450 in plane 2 becomes (450 - 50) / 2 =
        // 200.
        img->SetLevel(0, 100.0, 1100.0);
        img->SetLevel(1, 0.0, 500.0);
        img->SetLevel(2, 50.0, 2050.0);
        const auto before = Read(*img);
        // Cloned before the cut, so the second half of the test still has the original pixels to
        // work on.
        auto cut = img->Clone();
        img->CutOutOfZeroLevel();
        EXPECT_EQ(HeadName(*img), "level_zero_cut");
        const auto after = Read(*img);
        const std::size_t n = 16 * 9;
        // Only the lower end is clipped here: a value below the minimum becomes 0, while no upper
        // bound is applied to the expected value.
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(after[i], std::max(before[i] - 100.0f, 0.0f));
            EXPECT_FLOAT_EQ(after[n + i], std::max(before[n + i] * 2.0f, 0.0f));
            EXPECT_FLOAT_EQ(after[2 * n + i], std::max((before[2 * n + i] - 50.0f) / 2.0f, 0.0f));
        }
        for (int p = 0; p < 3; ++p) {
            EXPECT_DOUBLE_EQ(img->GetLevelMin(p), 0.0);
            EXPECT_DOUBLE_EQ(img->GetLevelMax(p), 1000.0);
        }
        cut->SetLevel(0, 100.0, 800.0);
        cut->CutOutOfLevel();
        EXPECT_EQ(HeadName(*cut), "level_cut");
        // CutOutOfLevel clamps at both ends and does not shift: with levels 100 and 800, -20
        // becomes 100 and 950 becomes 800.
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(Read(*cut)[i], std::clamp(before[i], 100.0f, 800.0f));
        // Means: raw, relative to the minimum and on the 0..255 scale.
        const auto cv = Read(*cut);
        // The reference mean is summed in double, so its own rounding stays far below the 1e-3
        // allowed.
        double mean = 0;
        for (std::size_t i = 0; i < n; ++i) mean += cv[n + i];
        mean /= double(n);
        EXPECT_NEAR(cut->GetAvrGrayRaw(1), mean, 1e-3);
        EXPECT_NEAR(cut->GetAvrGray(1), mean - cut->GetLevelMin(1), 1e-3);
        // With a range of 500, a mean lying 250 above the minimum gives 127.5 on this scale.
        EXPECT_NEAR(cut->GetAvrGray256f(1), (mean - cut->GetLevelMin(1)) / cut->GetLevelRange(1) * 255.0, 1e-3);
    }
}

TEST(ZylThreshold, EveryTestOnEveryStoreWithNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Pairs each member function with the scalar comparison it should perform, so one loop can
    // drive all six through a member pointer.
    struct Op {
        const char* name;
        void (CZylImage::*member)(int, float, float);
        bool (*test)(float, float);
    } ops[] = {
        {"lt", &CZylImage::ThresholdLessThan, [](float a, float t) { return a < t; }},
        {"leq", &CZylImage::ThresholdLessThanEqual, [](float a, float t) { return a <= t; }},
        {"gt", &CZylImage::ThresholdGreaterThan, [](float a, float t) { return a > t; }},
        {"geq", &CZylImage::ThresholdGreaterThanEqual, [](float a, float t) { return a >= t; }},
        {"eq", &CZylImage::ThresholdEqual, [](float a, float t) { return a == t; }},
        // A NaN pixel counts as not equal.
        {"neq", &CZylImage::ThresholdNotEqual, [](float a, float t) { return !(a == t); }},
    };
    for (Policy policy : kPolicies) {
        auto m = ManagerFor(policy);
        for (const auto& op : ops) {
            // Plane -1 stands for all planes. With plane 1, the other two must come back
            // unchanged.
            for (int plane : {-1, 1}) {
                auto img = MakeImage(m, 23, 17, 3, 61);
                auto v = Read(*img);
                // Every seventh value is set to the threshold itself. Random values would hardly
                // ever hit it, and without a hit lt and leq, or gt and geq, could not be told
                // apart.
                for (std::size_t i = 0; i < v.size(); i += 7) v[i] = 400.0f;
                // One NaN goes into plane 0 and one into plane 1, so the run on plane 1 alone
                // meets a NaN it must process and one it must leave. Neither index is a multiple
                // of 7, so no equal value is lost.
                v[3] = nan;
                v[23 * 17 + 4] = nan;
                Write(*img, v);
                (img.get()->*op.member)(plane, 400.0f, -5.0f);
                const auto got = Read(*img);
                for (std::size_t i = 0; i < v.size(); ++i) {
                    const int p = int(i / (23 * 17));
                    const bool touched = plane < 0 || p == plane;
                    // NaN pixels: leq, geq and neq are negated comparisons
                    // (the kernels' rule, kept by the line path), so they write.
                    const std::string name = op.name;
                    // The scalar test is not asked about NaN, because a C++ comparison with NaN is
                    // false for leq and geq, where a write is expected. A NaN thus becomes -5
                    // under leq and stays NaN under lt.
                    const bool hit = touched && !std::isnan(v[i])
                                         ? op.test(v[i], 400.0f)
                                         : touched && (name == "neq" || name == "leq" || name == "geq");
                    const float want = hit ? -5.0f : v[i];
                    // NaN never compares equal, not even to itself, so a kept NaN needs its own
                    // check.
                    if (std::isnan(want))
                        ASSERT_TRUE(std::isnan(got[i])) << op.name << " " << i;
                    else
                        ASSERT_EQ(got[i], want)
                            << op.name << " plane " << plane << " policy " << int(policy) << " " << i;
                }
            }
        }
    }
}

TEST(ZylConversion, ToColorAndToGray) {
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        auto m = ManagerFor(policy);
        auto gray = MakeImage(m, 12, 8, 1, 71);
        gray->SetLevel(0, 10.0, 900.0);
        auto colour = gray->Clone();
        ASSERT_EQ(colour->ToColor(gray.get(), 0), 1);
        EXPECT_EQ(HeadName(*colour), "to_color");
        // An assertion, since the loop below indexes three planes of pixels and would read past
        // the end if there were fewer.
        ASSERT_EQ(colour->GetPlanes(), 3);
        const auto g = Read(*gray), c = Read(*colour);
        // Both the gray levels and the gray pixels must appear in all three planes, the pixels bit
        // for bit.
        for (int p = 0; p < 3; ++p) {
            EXPECT_DOUBLE_EQ(colour->GetLevelMin(p), 10.0);
            EXPECT_DOUBLE_EQ(colour->GetLevelMax(p), 900.0);
            for (std::size_t i = 0; i < g.size(); ++i) ASSERT_EQ(c[p * g.size() + i], g[i]);
        }
        // Already colour: a record, no change.
        const auto before = Read(*colour);
        ASSERT_EQ(colour->ToColor(gray.get(), 0), 1);
        EXPECT_EQ(Read(*colour), before);

        auto rgb = MakeImage(m, 12, 8, 3, 72);
        // The pixel set below lies halfway up each plane's range: 50 of 100, 100 of 200, 200 of
        // 400. Its gray is therefore halfway too, which is 50 on the output's range of 0 to 100.
        rgb->SetLevel(0, 0.0, 100.0);
        rgb->SetLevel(1, 0.0, 200.0);
        rgb->SetLevel(2, 0.0, 400.0);
        rgb->SetPixelGrayRaw(2, 3, 50.0f, 0);
        rgb->SetPixelGrayRaw(2, 3, 100.0f, 1);
        rgb->SetPixelGrayRaw(2, 3, 200.0f, 2);
        auto out = rgb->Clone();
        out->SetLevel(0, 0.0, 100.0);
        ASSERT_EQ(out->ToGray(rgb.get(), 0), 1);
        EXPECT_EQ(out->GetPlanes(), 1);
        EXPECT_EQ(HeadName(*out), "to_gray");
        EXPECT_NEAR(out->GetPixelGrayRaw(2, 3, 0), 50.0f, 1e-4);

        // Refused: a source of another size, or a gray source for ToGray.
        auto other = MakeImage(m, 11, 8, 3, 73);
        // The target starts with one plane, so a refused ToColor that had already added planes
        // would show in the plane count at the end.
        auto target = gray->Clone();
        const auto head = target->HistoryNode();
        EXPECT_EQ(target->ToColor(other.get(), 0), 0);
        EXPECT_EQ(target->ToGray(gray.get(), 0), 0);
        EXPECT_EQ(target->ToGray(other.get(), 0), 0);
        EXPECT_EQ(target->HistoryNode(), head);
        EXPECT_EQ(target->GetPlanes(), 1);
    }
}

}  // namespace

namespace {

using namespace zyltest;
using Policy = CVmManager::AllocationPolicy;

TEST(ZylLab, PlanesMatchTheFloat64ModelOfTheProgramsFormulas) {
    const int w = 19, h = 13;
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        auto m = policy == Policy::FixedSize ? MakeManager(policy, 4, 1) : MakeManager(policy, 256, 64);
        for (int planes : {1, 3}) {
            auto img = MakeImage(m, w, h, planes, 121);  // -50 .. 1000: some values below the minimum
            // The levels are collected as JSON text while they are set, so the model and the image
            // work from the same numbers.
            std::string levels = "[";
            for (int p = 0; p < planes; ++p) {
                img->SetLevel(p, 10.0 * p, 300.0 + 200 * p);  // values above the top, clamped at 5000 / 255
                levels += (p ? ",[" : "[") + CalibOracle::Num(10.0 * p) + "," + CalibOracle::Num(300.0 + 200 * p) + "]";
            }
            levels += "]";
            // The centre is set so that the check on the L plane below can see that it is carried
            // over to the derived image.
            img->SetStdCtr(4, 5);
            CalibOracle oracle;
            const std::string src = oracle.Plane(*img);
            // The same pixels are sent with different clamps. The answer limited to 255 is used
            // only for the ab planes of a colour image, the one clamped at 5000 for the other
            // first makers.
            const int full = oracle.Add("lab", "\"src\":" + src + ",\"levels\":" + levels + ",\"clamp\":5000");
            const int lim = oracle.Add("lab", "\"src\":" + src + ",\"levels\":" + levels + ",\"clamp\":255");
            // The second makers take a colour image's raw planes as RGB on a
            // 0..1 scale, negatives raised to 0: levels (0, 1) without a top.
            const int raw = oracle.Add("lab", "\"src\":" + src + ",\"levels\":[[0,1],[0,1],[0,1]],\"clamp\":1e300");
            std::string error;
            ASSERT_TRUE(oracle.Run(&error)) << error;
            const auto want = oracle.Result<float>(full);
            const auto wantLimited = oracle.Result<float>(lim);
            const auto wantRaw = oracle.Result<float>(raw);
            const std::size_t n = std::size_t(w) * h;
            // Compares as many values as the image holds, starting at an offset into the model's
            // L, a, b sequence. An L image matches the first n values, and an ab image starts at
            // n.
            auto near = [&](const std::vector<float>& got, const std::vector<float>& ref, std::size_t from,
                            const char* what) {
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_NEAR(got[i], ref[from + i], 2e-3 * std::max(1.0f, std::fabs(ref[from + i])))
                        << what << " planes " << planes << " " << i;
            };
            auto L = img->MakeLPlane();
            ASSERT_TRUE(L);
            near(Read(*L), want, 0, "L");
            EXPECT_DOUBLE_EQ(L->GetLevelMin(0), img->GetLevelMin(0));
            EXPECT_EQ(L->GetStdCtr().x, 4);
            auto lab = img->MakeLabPlane();
            ASSERT_TRUE(lab);
            near(Read(*lab), want, 0, "Lab");
            auto lab2 = img->MakeLabPlane2();
            ASSERT_TRUE(lab2);
            if (planes == 3) {
                near(Read(*lab2), wantRaw, 0, "Lab2");
                auto l2 = img->MakeLPlane2();
                ASSERT_TRUE(l2);
                near(Read(*l2), wantRaw, 0, "L2");
            } else {
                // A gray image gives the same planes from the second makers as from the first, so
                // these are compared with each other exactly and not with the raw model.
                EXPECT_EQ(Read(*lab2), Read(*lab));
                EXPECT_EQ(Read(*img->MakeLPlane2()), Read(*L));
            }
            auto ab = img->MakeAbPlane(1);
            ASSERT_TRUE(ab);
            near(Read(*ab), planes == 3 ? wantLimited : want, n, "ab");
            // Reads under a shift, and outside the image.
            EXPECT_EQ(L->GetPixelL(7, 8, 2, 3, 0, 1, 1, -9), L->GetPixelGrayRaw(5, 5, 0));
            // Here the shifted position is (-2, -3), outside the image, so the last argument comes
            // back as the value.
            EXPECT_EQ(L->GetPixelL(0, 0, 2, 3, 0, 1, 1, -9), -9.0f);
            double a = 0, b = 0;
            ab->GetPixelAb(7, 8, 2, 3, 0, 1, 1, &a, &b, -9);
            EXPECT_EQ(a, ab->GetPixelGrayRaw(5, 5, 0));
            EXPECT_EQ(b, ab->GetPixelGrayRaw(5, 5, 1));
        }
    }
    EXPECT_NEAR(CZylImage::CalcBrightL(255, 255, 255), 255.0, 1e-6);
    // No pixels, no planes.
    CZylImage empty;
    // A default-constructed image has nothing to convert, and the maker reports that with a null
    // pointer.
    EXPECT_FALSE(empty.MakeLPlane());
}

}  // namespace
