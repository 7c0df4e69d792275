// The level operations against models written from their definitions: the
// ranges set_level gives, the ranges auto_stretch sets before it stretches,
// and the automatic levels' history with the Simplify merge on.
#include "SpiTestSupport.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace spitest {
namespace {

using lumivex::ImageParameters;
using R = lumivex::ImageProcExecResult;

// The pixels rise to 159 in plane 2, but every plane starts with the level range [0, 100]. The
// expected ranges in these tests are worked out from that start, so changing it here means
// reworking their numbers.
std::unique_ptr<CZylImage> Colour() {
    return MakeImage(
        6, 4, 3, [](int x, int y, int p) { return float(10 * x + 3 * y + 50 * p); }, 0.0, 100.0);
}

// The length of the lists picks the rule under test: three elements set a plane each, four hold a
// common level followed by one per plane, and two are ignored.
struct LevelCase {
    std::string what;
    std::vector<double> min, max, gamma;
    // The ranges of planes 0 to 2 afterwards.
    std::array<std::pair<double, double>, 3> ranges;
};

TEST(Levels, SetLevelArraysAgainstTheModel) {
    EnsureCatalogue();
    // In the four-element case, element 0's [10, 90] on element 1's [0, 100] gives the fractions
    // 0.1 and 0.9. Applied to element 2's [0, 200] they put plane 1 at [20, 180], and planes 0 and
    // 2, both on [0, 100], at [10, 90].
    const std::vector<LevelCase> cases = {
        {"each plane its own", {1, 2, 3}, {10, 20, 30}, {1, 1, 1}, {{{1, 10}, {2, 20}, {3, 30}}}},
        // Element 0 on element 1's scale moves every plane by its fraction.
        {"one level for all", {10, 0, 0, 0}, {90, 100, 200, 100}, {1, 1, 1, 1}, {{{10, 90}, {20, 180}, {10, 90}}}},
        {"two elements change nothing", {5, 6}, {7, 8}, {1, 1}, {{{0, 100}, {0, 100}, {0, 100}}}},
    };
    for (const auto& c : cases) {
        // A fresh image per case, because the two-element case can only show "nothing changed"
        // against the starting range.
        auto image = Colour();
        ImageParameters p;
        p.set("min", c.min).set("max", c.max).set("gamma", c.gamma);
        // Success is expected for the two-element lists as well: the step ignores them rather than
        // refusing.
        ASSERT_EQ(lumivex::execute_unary("set_level", image.get(), p, nullptr), R::Success) << c.what;
        for (int plane = 0; plane < 3; ++plane) {
            EXPECT_DOUBLE_EQ(image->GetLevelMin(plane), c.ranges[plane].first) << c.what << " plane " << plane;
            EXPECT_DOUBLE_EQ(image->GetLevelMax(plane), c.ranges[plane].second) << c.what << " plane " << plane;
        }
    }
}

// The scalar form keeps planes 1 and 2 where they stand against plane 0.
TEST(Levels, SetLevelScalarsMoveEveryPlane) {
    EnsureCatalogue();
    // Plane 1 gets a range unlike plane 0's, so a step that copied plane 0's numbers would leave
    // [10, 60] there instead of the expected [120, 220].
    auto image = Colour();
    (void)image->SetLevel(1, 100.0, 300.0);
    ImageParameters p;
    p.set("min", 10.0).set("max", 60.0).set("gamma", 1.0);
    ASSERT_EQ(lumivex::execute_unary("set_level", image.get(), p, nullptr), R::Success);
    EXPECT_DOUBLE_EQ(image->GetLevelMin(0), 10.0);
    EXPECT_DOUBLE_EQ(image->GetLevelMax(0), 60.0);
    // Plane 0 moved from [0, 100]: its ends by 0.1 and -0.4 of its range.
    EXPECT_DOUBLE_EQ(image->GetLevelMin(1), 100.0 + 0.1 * 200.0);
    EXPECT_DOUBLE_EQ(image->GetLevelMax(1), 300.0 - 0.4 * 200.0);
}

TEST(Levels, AutoStretchGivenFormSetsTheModelsRange) {
    EnsureCatalogue();
    // Plane 0 alone is moved to [20, 220], while planes 1 and 2 keep [0, 100]. The expected range
    // below is built from plane 0 and is the same for all three.
    auto source = Colour();
    (void)source->SetLevel(0, 20.0, 220.0);
    const std::vector<double> filter{1.2, 1.0, 0.8}, bg{40.0, 60.0, 80.0}, sigma{5.0, 10.0, 4.0};
    ImageParameters p;
    p.set("neutral_gray", false).set("filter", filter).set("bg_mean", bg).set("sigma", sigma);
    p.set("offset", std::vector<double>{0.0, 0.0, 0.0});
    CZylImage destination;
    ASSERT_EQ(lumivex::execute_unary("auto_stretch", &destination, source.get(), p, nullptr), R::Success);
    // The gain is 10 / 5 * 1.2 = 2.4: plane 1's spread, also the largest, over plane 0's, times
    // plane 0's filter factor. Around plane 0's background of 40, the end 20 goes to -8 and 220 to
    // 472.
    const double g = 10.0 / 5.0 * 1.2;
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_DOUBLE_EQ(destination.GetLevelMin(plane), (20.0 - 40.0) * g + 40.0) << plane;
        EXPECT_DOUBLE_EQ(destination.GetLevelMax(plane), (220.0 - 40.0) * g + 40.0) << plane;
    }
    // Refusals come before any level is set.
    struct Refusal {
        std::string what;
        std::function<void(ImageParameters&)> change;
    };
    // Each change spoils one parameter of the set accepted above, so the refusal can have no other
    // cause. Plane 0's spread is the divisor of the gain, which rules out 0.
    const std::vector<Refusal> refusals = {
        {"two offsets",
         [](ImageParameters& q) {
             q.set("offset", std::vector<double>{0.0, 0.0});
         }},
        {"a spread of 0 in plane 0",
         [](ImageParameters& q) {
             q.set("sigma", std::vector<double>{0.0, 1.0, 1.0});
         }},
    };
    for (const auto& r : refusals) {
        // The change is made to a copy, so that one case does not carry over into the next.
        ImageParameters q = p;
        r.change(q);
        CZylImage untouched;
        EXPECT_EQ(lumivex::execute_unary("auto_stretch", &untouched, source.get(), q, nullptr), R::InvalidParameters)
            << r.what;
    }
}

TEST(Levels, AutoStretchMeasuredFormRefusals) {
    EnsureCatalogue();
    auto source = Colour();
    // Giving a background rectangle and separate filter factors, without bg_mean and sigma,
    // selects the measured form. Each run has its own parameters and destination; only the
    // rectangle, margin and offsets vary.
    const auto run = [&](std::vector<std::int32_t> background, int crop, std::vector<double> offset) {
        ImageParameters p;
        p.set("filter_r", 1.0).set("filter_g", 1.0).set("filter_b", 1.0);
        p.set("background", background).set("crop", crop).set("offset", offset);
        CZylImage destination;
        return lumivex::execute_unary("auto_stretch", &destination, source.get(), p, nullptr);
    };
    EXPECT_EQ(run({0, 0, 0, 0}, 1, {0, 0, 0}), R::InvalidParameters) << "no background";
    EXPECT_EQ(run({0, 0, 1, 1}, 1, {0, 0, 0}), R::InvalidParameters) << "inside the margin";
    EXPECT_EQ(run({1, 1, 4}, 1, {0, 0, 0}), R::InvalidParameters) << "three edges";
    // The image is 4 rows high, so a margin of 2 at the top and at the bottom leaves no row to
    // measure.
    EXPECT_EQ(run({1, 1, 4, 3}, 2, {0, 0, 0}), R::InvalidParameters) << "a margin of half the height";
    EXPECT_EQ(run({1, 1, 4, 3}, -1, {0, 0, 0}), R::InvalidParameters) << "a negative margin";
    EXPECT_EQ(run({1, 1, 4, 3}, 1, {0, 0}), R::InvalidParameters) << "two offsets";
    // The same rectangle with a margin of 1 and three offsets is accepted, which shows that the
    // refusals above come from the one argument each of them changes.
    EXPECT_EQ(run({1, 1, 4, 3}, 1, {0, 0, 0}), R::Success);
}

// The registry records the step; the previous automatic-levels node stays
// as it was even with the Simplify merge on.
TEST(Levels, AutoLevelsRecordedByTheRegistry) {
    EnsureCatalogue();
    auto image = MakeImage(
        8, 6, 1, [](int x, int y, int) { return float(x * x + 7 * y); }, 0.0, 1.0);
    ImageParameters first;
    first.set("min", 1.0).set("max", 2.0).set("plane", true).set("method", CImgAutoLevel::MEAN);
    ASSERT_EQ(lumivex::execute_unary("auto_level_adjustment", image.get(), first, nullptr), R::Success);
    const auto firstNode = image->HistoryNode();
    ASSERT_TRUE(firstNode);
    EXPECT_EQ(firstNode->name(), "auto_level_adjustment");
    // The parameters are copied out before the second step runs; reading them from the node
    // afterwards could not reveal a rewrite.
    const auto firstParams = firstNode->params();
    // All four settings differ from the first step's, so a merge of the two steps would show in
    // whichever node it touched.
    ImageParameters second;
    second.set("min", 1.5).set("max", 3.0).set("plane", false).set("method", CImgAutoLevel::MEDIAN);
    ASSERT_EQ(lumivex::execute_unary("auto_level_adjustment", image.get(), second, nullptr), R::Success);
    const auto secondNode = image->HistoryNode();
    ASSERT_TRUE(secondNode);
    EXPECT_FALSE(secondNode->is_same(firstNode));
    EXPECT_EQ(secondNode->params(), second);
    // The count is asserted first because the next line reads dependency 0. Together they prove a
    // chain of two nodes, the second resting on the first.
    ASSERT_EQ(secondNode->depend_count(), 1u);
    EXPECT_TRUE(secondNode->get_depend(0)->is_same(firstNode));
    EXPECT_EQ(firstNode->params(), firstParams) << "the earlier step was rewritten";
    // Without parameters the stored settings apply and the step is recorded
    // as given.
    ASSERT_EQ(lumivex::execute_unary("auto_level_adjustment", image.get(), {}, nullptr), R::Success);
    EXPECT_EQ(image->HistoryNode()->params().size(), 0u);
}

}  // namespace
}  // namespace spitest
