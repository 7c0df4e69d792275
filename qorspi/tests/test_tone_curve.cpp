// The tone curve by name and its tables: splines against scipy's natural
// cubic spline, the straight line against its float32 model, the point lists
// the builder refuses, and the executor against CImgToneCurve called with the
// tables it should build.
#include "AdjustTestSupport.h"
#include "adjust/AdjustExecutors.h"

#include "qorspi/ToneCurveTable.h"

#include "qorcve/CurveInterpolation.h"
#include "qorcve/ToneCurveModel.h"

#include "qorimg/ImgLevels.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace spitest {
namespace {

using lumivex::spi::build_curve_table;
using lumivex::spi::build_spline_table;

// One control-point list and the length N of the table to build from it. x and y run in parallel,
// x[k] pairing with y[k], and name only labels a failure.
struct Curve {
    const char* name;
    std::size_t N;
    std::vector<float> x, y;
};

// Builds every table first, queues the same inputs with the oracle, runs it once, and then
// compares each pair entry by entry.
TEST(SpiToneCurveTable, SplinesMatchScipyNaturalSplinesAndLinesTheirFloatModel) {
    const Curve splines[] = {
        {"five points, 256", 256, {0.f, 0.2f, 0.45f, 0.7f, 1.f}, {0.f, 0.35f, 0.5f, 0.8f, 1.f}},
        {"five points, 4096", 4096, {0.f, 0.2f, 0.45f, 0.7f, 1.f}, {0.f, 0.35f, 0.5f, 0.8f, 1.f}},
        {"five points, 65536", 65536, {0.05f, 0.3f, 0.45f, 0.6f, 0.9f}, {0.1f, 0.4f, 0.3f, 0.8f, 0.95f}},
        {"three points", 1000, {0.1f, 0.5f, 0.8f}, {0.2f, 0.7f, 0.6f}},
        {"overshooting both ways", 512, {0.f, 0.2f, 0.25f, 0.3f, 1.f}, {0.f, 1.f, 0.f, 1.f, 1.f}},
    };
    // Two-point lists go through the same build_spline_table call as the splines, but they are
    // held to exact equality below instead of a tolerance.
    const Curve lines[] = {
        {"the identity line", 256, {0.f, 1.f}, {0.f, 1.f}},
        {"inside", 1000, {0.25f, 0.75f}, {0.1f, 0.9f}},
        {"falling", 4096, {0.1f, 0.9f}, {0.9f, 0.2f}},
        {"one sample", 256, {0.5f, 0.5019608f}, {0.3f, 0.6f}},
    };
    // Add only queues a request and returns its id; the answers are fetched with Floats(id) after
    // Run, so each id is kept beside the table it belongs to.
    Oracle oracle;
    std::vector<std::pair<int, std::vector<float>>> got;
    // The splines must go in before the lines: the comparison tells the two kinds apart by
    // position alone.
    for (const Curve& c : splines)
        got.emplace_back(
            oracle.Add("spline", {{"N", std::to_string(c.N)}, {"x", oracle.File(c.x)}, {"y", oracle.File(c.y)}}),
            build_spline_table(c.N, c.x, c.y));
    for (const Curve& c : lines)
        got.emplace_back(
            oracle.Add("line", {{"N", std::to_string(c.N)}, {"x", oracle.File(c.x)}, {"y", oracle.File(c.y)}}),
            build_spline_table(c.N, c.x, c.y));
    ASSERT_TRUE(oracle.Run());
    // With five splines, got[0] to got[4] are splines and got[5] is lines[0], the identity line.
    // The name lookup and the choice of tolerance both rest on this split.
    const std::size_t nSplines = std::size(splines);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto want = oracle.Floats(got[i].first);
        const auto& have = got[i].second;
        const char* name = i < nSplines ? splines[i].name : lines[i - nSplines].name;
        ASSERT_EQ(have.size(), want.size()) << name;
        for (std::size_t j = 0; j < want.size(); ++j) {
            // A spline comes out of a longer calculation, so rounding may differ by up to 2e-6; a
            // line follows a float32 model step by step and has to match exactly.
            if (i < nSplines)
                ASSERT_NEAR(have[j], want[j], 2e-6) << name << " entry " << j;
            else
                ASSERT_EQ(have[j], want[j]) << name << " entry " << j;
        }
    }
    // The empty list stands for (0, 0), (1, 1): 256 samples of i / 256, so
    // the last entry is 255 / 256, not 1; the line is not clamped.
    const auto identity = build_curve_table(256, std::vector<double>{0, 0, 1, 1});
    // 255 / 256 is a binary fraction that float holds exactly, so strict equality is sound here.
    EXPECT_EQ(identity[255], 255.0f / 256.0f);
    const auto steep = build_spline_table(256, std::vector<float>{0.f, 1.f}, std::vector<float>{-0.5f, 1.5f});
    // At i / 256 this line is -0.5 + 2 * i / 256: entry 0 is -0.5 and entry 255 about 1.49, so
    // clamping at either end would fail one of the two checks.
    EXPECT_LT(steep[0], 0.0f);
    EXPECT_GT(steep[255], 1.0f);
    // The 0.25 .. 0.75 line of 1000 entries spans 250 .. 749 and repeats its
    // ends outside.
    const auto inside = build_spline_table(1000, std::vector<float>{0.25f, 0.75f}, std::vector<float>{0.1f, 0.9f});
    EXPECT_EQ(inside[0], inside[250]);
    // Entry 249 lies just before the span and carries the first point's y unchanged.
    EXPECT_EQ(inside[249], 0.1f);
    EXPECT_EQ(inside[999], inside[749]);
    // Entries 748 and 749 must differ, which shows that the flat tail starts no earlier than the
    // last index of the span.
    EXPECT_NE(inside[748], inside[749]);
}

// The replay builds the tone-curve control's own table from the recorded
// points, so that a replayed step gives the pixels the dialog's OK gave:
// both against a float32 model of the table rule (the span's indices, the
// line's steps bit for bit, the spline within the rounding its terms' order
// leaves, the repeated ends), at the control's length and at others, for
// the curves a mouse makes (points anywhere, ends inside or on the corners)
// and for the five-point curve of a saved history.
TEST(SpiToneCurveTable, IsTheControlsTable) {
    constexpr int kControl = lumivex::dlg::ToneCurveModel::kNumberOfData;
    // A fixed seed keeps the random curves the same from run to run, so a failing one can be
    // reproduced.
    std::mt19937 rng(160);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Curve> curves = {
        {"five points on the corners", kControl, {0.f, 0.25f, 0.5f, 0.75f, 1.f}, {0.f, 0.35f, 0.45f, 0.8f, 1.f}},
        {"three points inside", kControl, {0.1f, 0.5f, 0.9f}, {0.2f, 0.7f, 0.3f}},
        {"a line inside", kControl, {0.25f, 0.75f}, {0.2f, 0.8f}},
        {"a falling line on the corners", 4096, {0.f, 1.f}, {0.9f, 0.1f}},
    };
    // The three divisors vary the curves independently: i % 8 gives 2 to 9 points, i % 3 pins the
    // ends to 0 and 1, and i % 4 picks the table length. For i = 12 that is 6 points, pinned ends
    // and 4096 entries.
    for (int i = 0; i < 60; ++i) {
        const std::size_t m = 2 + std::size_t(i % 8);
        std::vector<float> x(m), y(m);
        for (float& v : x) v = unit(rng);
        for (float& v : y) v = unit(rng);
        std::sort(x.begin(), x.end());
        // Pinning comes after the sort, when front and back are the smallest and largest x, so the
        // list stays in order. Sorting x alone is harmless because y was drawn independently and
        // has no partner yet.
        if (i % 3 == 0) x.front() = 0.0f, x.back() = 1.0f;
        curves.push_back({"random", i % 4 == 0 ? 4096u : std::size_t(kControl), x, y});
    }
    Oracle oracle;
    struct Built {
        // Points into curves, so that vector must not grow or move once the first Built is stored;
        // all the random curves are added before this.
        const Curve* curve;
        int id;
        std::vector<float> replayed, control;
    };
    std::vector<Built> built;
    // The points are widened to double and interleaved as x, y, x, y, the form build_curve_table
    // takes. Every float fits a double exactly, so narrowing them again gives the same values.
    for (const Curve& c : curves) {
        std::vector<double> points;
        for (std::size_t k = 0; k < c.x.size(); ++k) points.insert(points.end(), {double(c.x[k]), double(c.y[k])});
        auto replayed = build_curve_table(c.N, points);
        // An empty table is the builder's refusal. Such a curve is dropped before it reaches the
        // oracle or the control's interpolation, so only accepted lists are compared.
        if (replayed.empty()) continue;  // points closer than one table step
        const int id =
            oracle.Add("tone_table", {{"N", std::to_string(c.N)}, {"x", oracle.File(c.x)}, {"y", oracle.File(c.y)}});
        built.push_back({&c, id, std::move(replayed), lumivex::dlg::InterpolateCurve(int(c.N), c.x, c.y)});
    }
    // There are 4 fixed and 60 random curves, so at most 13 may be skipped. Without this bound, a
    // builder that refused everything would leave the loop below empty and the test passing.
    EXPECT_GT(built.size(), 50u);
    ASSERT_TRUE(oracle.Run());
    for (const Built& b : built) {
        const auto model = oracle.Floats(b.id);
        const std::size_t n = b.curve->N;
        // The model answers with two runs of n floats: the expected entries, then the deviation
        // allowed for each. With n = 4096, entry 10 is checked against model[10] within
        // model[4106].
        ASSERT_EQ(model.size(), 2 * n);
        // Both tables are measured against the model rather than against each other, so a failure
        // names the side that strayed.
        for (const auto* table : {&b.replayed, &b.control}) {
            const char* which = table == &b.replayed ? "replayed" : "control";
            ASSERT_EQ(table->size(), n) << which;
            for (std::size_t j = 0; j < n; ++j)
                ASSERT_LE(std::fabs((*table)[j] - model[j]), model[n + j])
                    << which << " " << b.curve->name << " of " << b.curve->x.size() << " points, entry " << j << " of "
                    << n << ": " << (*table)[j] << " against " << model[j];
        }
    }
}

// Refusal is signalled by an empty table, with no exception or error code, so callers have to test
// for it before using the data.
TEST(SpiToneCurveTable, RefusesPointListsWhoseIndicesWouldLeaveTheTable) {
    // NaN compares false both ways, so a check that only looks for a falling or repeated x would
    // let it through; hence its own case.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Curve refused[] = {
        {"no point", 256, {}, {}},
        {"one point", 256, {0.5f}, {0.5f}},
        {"first x at 1", 256, {1.f, 1.f}, {0.f, 1.f}},
        {"first x below 0", 256, {-0.1f, 0.5f, 1.f}, {0.f, 0.5f, 1.f}},
        {"last x above 1", 256, {0.f, 0.5f, 1.1f}, {0.f, 0.5f, 1.f}},
        {"x falling", 256, {0.f, 0.6f, 0.5f, 1.f}, {0.f, 0.2f, 0.3f, 1.f}},
        {"x repeated", 256, {0.f, 0.5f, 0.5f, 1.f}, {0.f, 0.2f, 0.3f, 1.f}},
        {"x not a number", 256, {0.f, nan, 1.f}, {0.f, 0.5f, 1.f}},
        {"y infinite", 256, {0.f, 0.5f, 1.f}, {0.f, inf, 1.f}},
        {"spline of one sample", 256, {0.5f, 0.501f, 0.5019f}, {0.f, 0.5f, 1.f}},
        {"line whose indices cross", 256, {0.5f, 0.501f}, {0.f, 1.f}},
        {"table of no entry", 0, {0.f, 1.f}, {0.f, 1.f}},
    };
    for (const Curve& c : refused) EXPECT_TRUE(build_spline_table(c.N, c.x, c.y).empty()) << c.name;
    // Pairs from the interleaved list, an odd last element left out; values
    // that only differ in double collapse in float and are refused there.
    EXPECT_EQ(build_curve_table(256, std::vector<double>{0, 0, 1, 1, 0.5}),
              build_spline_table(256, std::vector<float>{0.f, 1.f}, std::vector<float>{0.f, 1.f}));
    // Near 0.3 neighbouring floats lie about 3e-8 apart, far more than the 1e-10 between these two
    // x values, so they become one repeated x.
    EXPECT_TRUE(build_curve_table(256, std::vector<double>{0, 0, 0.3, 0.2, 0.3000000001, 0.4, 1, 1}).empty());
    // Dropping the odd third element leaves the single point (0, 0), which is too few.
    EXPECT_TRUE(build_curve_table(256, std::vector<double>{0, 0, 1}).empty());
}

// The tables the executor should hand to CImgToneCurve::Do.
std::array<std::vector<float>, 4> Tables(std::size_t n, const std::array<std::vector<double>, 4>& curves,
                                         const std::array<ToneCurvePreset, 4>& presets) {
    // Slot 0 belongs to the parameters without a suffix, and slots 1 to 3 to _r, _g and _b.
    std::array<std::vector<float>, 4> t;
    // Here an empty list selects the preset, unlike an empty curve parameter, which means the
    // identity line. A case for the latter must therefore spell out 0, 0, 1, 1.
    for (std::size_t i = 0; i < 4; ++i)
        t[i] = curves[i].empty() ? CImgToneCurve::MakePresetTable(n, presets[i]) : build_curve_table(n, curves[i]);
    return t;
}

TEST(SpiToneCurve, ExecutorGivesTheClassTheTablesOfPointsAndPresets) {
    using P = ToneCurvePreset;
    const std::vector<double> five = {0, 0, 0.25, 0.35, 0.5, 0.45, 0.75, 0.8, 1, 1};
    const std::vector<double> inside = {0.25, 0.1, 0.75, 0.9};
    // params is what the executor receives; curves and presets state separately which tables
    // should follow from it, so a changed case needs both halves changed.
    struct Case {
        const char* what;
        int planes;
        int resolution;
        Params params;
        std::array<std::vector<double>, 4> curves;  // empty: the preset
        std::array<P, 4> presets;
    };
    const Case cases[] = {
        {"all defaults", 3, 256, Params().set("resolution", 256), {}, {P::LINEAR, P::LINEAR, P::LINEAR, P::LINEAR}},
        {"points for red, square root for green",
         3,
         4096,
         Params().set("resolution", 4096).set("curve_r", five).set("preset_g", Enum("ToneCurvePreset", "SQRT")),
         {std::vector<double>{}, five, {}, {}},
         {P::LINEAR, P::LINEAR, P::SQRT, P::LINEAR}},
        {"every preset",
         3,
         1024,
         Params()
             .set("resolution", 1024)
             .set("preset", Enum("ToneCurvePreset", "LOG"))
             .set("preset_r", Enum("ToneCurvePreset", "HIGH_CONTRAST"))
             .set("preset_g", Enum("ToneCurvePreset", "LOW_CONTRAST"))
             .set("preset_b", Enum("ToneCurvePreset", "SQRT")),
         {},
         {P::LOG, P::HIGH_CONTRAST, P::LOW_CONTRAST, P::SQRT}},
        {"a curve wins over its preset",
         1,
         1000,
         Params().set("resolution", 1000).set("curve", inside).set("preset", Enum("ToneCurvePreset", "LOG")),
         {inside, {}, {}, {}},
         {P::LINEAR, P::LINEAR, P::LINEAR, P::LINEAR}},
        {"an empty curve is the identity line",
         1,
         256,
         Params().set("resolution", 256).set("curve", std::vector<double>{}),
         {std::vector<double>{0, 0, 1, 1}, {}, {}, {}},
         {P::LINEAR, P::LINEAR, P::LINEAR, P::LINEAR}},
        {"a preset of another enumeration is LINEAR",
         1,
         256,
         Params().set("resolution", 256).set("preset", Enum("FlipMethod", "MIRROR")),
         {},
         {P::LINEAR, P::LINEAR, P::LINEAR, P::LINEAR}},
    };
    for (const Case& c : cases) {
        auto src = Noise(40, 30, c.planes, 7);
        auto viaRegistry = Copy(*src), direct = Copy(*src);
        // The executor called directly gets the resolved parameters, while the registry is given
        // the raw ones. Comparing both results with the class covers the two routes.
        const Params resolved = Resolved("tone_curve_adjustment", c.params);
        ASSERT_EQ(Registry().execute_unary("tone_curve_adjustment", viaRegistry.get(), src.get(), c.params, nullptr),
                  R::Success)
            << c.what;
        auto executed = Copy(*src);
        ASSERT_EQ(lumivex::spi::execute_tone_curve_adjustment(executed.get(), src.get(), resolved, nullptr), R::Success)
            << c.what;
        const auto t = Tables(std::size_t(c.resolution), c.curves, c.presets);
        // These are borrowed pointers into t, which has to stay alive until Do returns.
        const std::array<const float*, 4> set = {t[0].data(), t[1].data(), t[2].data(), t[3].data()};
        lumivex::LentImage<CImgToneCurve>(direct.get())->Do(set, c.resolution, src.get(), nullptr, 0, 0);
        EXPECT_EQ(Difference(*executed, *direct), "") << c.what;
        EXPECT_EQ(Difference(*viaRegistry, *direct), "") << c.what;
    }
}

TEST(SpiToneCurve, RefusalsLeaveTheDestinationUntouched) {
    struct Case {
        const char* what;
        Params params;
        R expected;
    };
    // Some cases fail on type and not on value: 256 is accepted as an integer but refused as
    // 256.0, and the points 0, 0, 1, 1 are refused as a float list though fine as doubles.
    const Case cases[] = {
        {"resolution below 256", Params().set("resolution", 255), R::InvalidParameters},
        {"odd resolution", Params().set("resolution", 4097), R::InvalidParameters},
        {"resolution beyond any display", Params().set("resolution", 1 << 30), R::InvalidParameters},
        {"resolution as float64", Params().set("resolution", 256.0), R::InvalidParameters},
        {"one point", Params().set("resolution", 256).set("curve_b", std::vector<double>{0.5, 0.5}),
         R::InvalidParameters},
        {"x falling", Params().set("resolution", 256).set("curve", std::vector<double>{0, 0, 0.6, 0.5, 0.4, 0.6, 1, 1}),
         R::InvalidParameters},
        {"first x at 1", Params().set("resolution", 256).set("curve_g", std::vector<double>{1, 0, 1, 1}),
         R::InvalidParameters},
        {"float32 points", Params().set("resolution", 256).set("curve", std::vector<float>{0, 0, 1, 1}),
         R::InvalidParameters},
    };
    for (const Case& c : cases) {
        // Source and destination use different seeds, so even a plain copy of the source into the
        // destination before the refusal would show up.
        auto src = Noise(20, 10, 3, 8);
        auto dst = Noise(20, 10, 3, 9);
        const auto before = Pixels(*dst);
        EXPECT_EQ(Registry().execute_unary("tone_curve_adjustment", dst.get(), src.get(), c.params, nullptr),
                  c.expected)
            << c.what;
        EXPECT_EQ(Pixels(*dst), before) << c.what;
    }
}

}  // namespace
}  // namespace spitest
