// Display levels: allocation, the raise rule of the setters, and default
// levels from the pixels.
#include "qorcim/Image.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Levels = std::vector<double>;

// An image description of `planes` planes without pixels; its levels are
// not allocated (empty minimum, maximum and range, one gamma).
CImage Described(int planes) {
    // Only the plane count is set. AllocLevel sizes the level vectors by it, so Described(3) leads
    // to three entries per vector and Described(0) to none.
    CImage image;
    image.SetPlanes(planes);
    return image;
}

TEST(ImageLevels, AllocLevelGivesDefaultsPerPlane) {
    CImage image = Described(3);
    // A stale one-entry minimum is planted. The allocation has to replace it as a whole: {5}
    // becomes {0, 0, 0}, not {5, 0, 0}.
    image.LevelMinRef() = {5};
    EXPECT_TRUE(image.AllocLevel());
    EXPECT_EQ(image.GetLevelMin(), (Levels{0, 0, 0}));
    EXPECT_EQ(image.GetLevelMax(), (Levels{1, 1, 1}));
    EXPECT_EQ(image.GetLevelRange(), (Levels{1, 1, 1}));
    EXPECT_EQ(image.GetLevelGamma(), (Levels{1, 1, 1}));

    // Zero planes count as success. The single gamma of an unallocated description goes too, so
    // the vectors end up matching the plane count of 0.
    CImage none = Described(0);
    EXPECT_TRUE(none.AllocLevel());
    EXPECT_TRUE(none.GetLevelMin().empty());
    EXPECT_TRUE(none.GetLevelGamma().empty());
}

TEST(ImageLevels, FirstSetterOnUnallocatedLevelsResetsEveryPlane) {
    // A setter for one plane first gives the other planes their defaults, so that the four vectors
    // keep one entry per plane. Only then is the 2.2 written to plane 1.
    CImage image = Described(3);
    EXPECT_TRUE(image.SetLevelGmm(1, 2.2));
    EXPECT_EQ(image.GetLevelMin(), (Levels{0, 0, 0}));
    EXPECT_EQ(image.GetLevelMax(), (Levels{1, 1, 1}));
    EXPECT_EQ(image.GetLevelRange(), (Levels{1, 1, 1}));
    EXPECT_EQ(image.GetLevelGamma(), (Levels{1, 2.2, 1}));

    // Any empty vector counts as unallocated.
    image.LevelRangeRef().clear();
    // The planted 9 and the earlier gamma of 2.2 both vanish. With the range empty, SetLevelMax
    // resets the planes to 0, 1, 1, 1 before it stores 4 for plane 2. Emptying one vector
    // therefore costs the values of the others.
    image.LevelMinRef()[0] = 9;
    EXPECT_TRUE(image.SetLevelMax(2, 4));
    EXPECT_EQ(image.GetLevelMin(), (Levels{0, 0, 0}));
    EXPECT_EQ(image.GetLevelMax(), (Levels{1, 1, 4}));
    EXPECT_EQ(image.GetLevelGamma(), (Levels{1, 1, 1}));
}

// Each row starts from levels (0, 255, range 255, gamma 1) on plane 0 of a
// two-plane image and applies one setter.
TEST(ImageLevels, SettersKeepTheMaximumAboveTheMinimum) {
    enum class Op { Level, LevelGamma, Min, Max, Gamma };
    // The single-value setters read their argument from a, or from gamma for Op::Gamma; b is used
    // just by the two SetLevel forms. The last four members are the levels expected on plane 0.
    struct Row {
        const char* what;
        Op op;
        double a, b, gamma;
        double min, max, range, gamma_after;
    };
    // Comparisons with NaN are false, so a NaN maximum does not count as too low and is not
    // raised. The range is then NaN - 0, which is NaN again.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A maximum at or below the minimum becomes minimum + 1, whichever bound was set, and the
    // range follows as maximum - minimum. Bounds 100 and 50 give 100, 101 and range 1; a minimum
    // of 300 over the maximum 255 gives 301. At 1e17 neighbouring doubles are 16 apart, so adding
    // 1 changes nothing and the range is 0. Code that divides by the range must expect that case.
    const Row rows[] = {
        {"equal bounds", Op::Level, 100, 100, 0, 100, 101, 1, 1},
        {"reversed bounds", Op::Level, 100, 50, 0, 100, 101, 1, 1},
        {"ordinary", Op::Level, -3, 4095, 0, -3, 4095, 4098, 1},
        {"with gamma", Op::LevelGamma, 10, 20, 0.5, 10, 20, 10, 0.5},
        {"minimum past the maximum", Op::Min, 300, 0, 0, 300, 301, 1, 1},
        {"minimum below", Op::Min, -10, 0, 0, -10, 255, 265, 1},
        {"maximum below the minimum", Op::Max, -5, 0, 0, 0, 1, 1, 1},
        {"maximum above", Op::Max, 4095, 0, 0, 0, 4095, 4095, 1},
        {"gamma only", Op::Gamma, 0, 0, 2.2, 0, 255, 255, 2.2},
        {"minimum + 1 rounds back", Op::Level, 1e17, 0, 0, 1e17, 1e17, 0, 1},
        {"NaN maximum is kept", Op::Level, 0, nan, 0, 0, nan, nan, 1},
    };
    // NaN is unequal to itself, so a plain comparison would fail the NaN row even when the setter
    // did the right thing.
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CImage image = Described(2);
        image.AllocLevel();
        image.SetLevel(0, 0, 255);
        // Plane 1 gets values that no row uses for plane 0, so a setter that writes to the wrong
        // index or resets all planes shows up below.
        image.SetLevel(1, 7, 9, 3.0);
        switch (r.op) {
            case Op::Level: EXPECT_TRUE(image.SetLevel(0, r.a, r.b)); break;
            case Op::LevelGamma: EXPECT_TRUE(image.SetLevel(0, r.a, r.b, r.gamma)); break;
            case Op::Min: EXPECT_TRUE(image.SetLevelMin(0, r.a)); break;
            case Op::Max: EXPECT_TRUE(image.SetLevelMax(0, r.a)); break;
            case Op::Gamma: EXPECT_TRUE(image.SetLevelGmm(0, r.gamma)); break;
        }
        EXPECT_TRUE(same(image.GetLevelMin(0), r.min));
        // EXPECT_TRUE reports just true or false, so the actual value is streamed into the
        // message.
        EXPECT_TRUE(same(image.GetLevelMax(0), r.max)) << image.GetLevelMax(0);
        EXPECT_TRUE(same(image.GetLevelRange(0), r.range)) << image.GetLevelRange(0);
        EXPECT_EQ(image.GetLevelGamma(0), r.gamma_after);
        // The other plane is never touched.
        EXPECT_EQ(image.GetLevelMin(1), 7);
        EXPECT_EQ(image.GetLevelMax(1), 9);
        EXPECT_EQ(image.GetLevelRange(1), 2);
        EXPECT_EQ(image.GetLevelGamma(1), 3.0);
    }
}

// A plane the levels do not hold is refused and nothing is written: a
// three-plane level set reaches a monochrome image's setters.
TEST(ImageLevels, PlanesOutsideTheLevelsAreRefused) {
    CImage image = Described(1);
    image.AllocLevel();
    image.SetLevel(0, 2, 9, 1.5);
    // The one valid index is 0. The loop tries the index below it, the first one past the end, and
    // 2, the last plane of a three-plane set.
    for (int plane : {-1, 1, 2}) {
        SCOPED_TRACE(plane);
        EXPECT_FALSE(image.SetLevel(plane, 5, 6));
        EXPECT_FALSE(image.SetLevel(plane, 5, 6, 2.0));
        EXPECT_FALSE(image.SetLevelMin(plane, 5));
        EXPECT_FALSE(image.SetLevelMax(plane, 6));
        EXPECT_FALSE(image.SetLevelGmm(plane, 2.0));
        // Whole vectors are compared, so a setter that grew them to make room for the plane would
        // fail as well as one that overwrote plane 0.
        EXPECT_EQ(image.GetLevelMin(), (Levels{2}));
        EXPECT_EQ(image.GetLevelMax(), (Levels{9}));
        EXPECT_EQ(image.GetLevelRange(), (Levels{7}));
        EXPECT_EQ(image.GetLevelGamma(), (Levels{1.5}));
    }
}

class DefaultLevels : public imagetest::ImageMemory {};

// Default levels come from each plane's physical extremes, on both paths.
TEST_F(DefaultLevels, FollowThePixels) {
    for (auto policy : {CVmManager::AllocationPolicy::PerPlane, CVmManager::AllocationPolicy::FixedSize}) {
        // The policy has to be set before the image is built, because the sized constructor
        // allocates its store at once.
        manager->SetAllocationPolicy(policy);
        // Plane 0 constant 7, plane 1 holding 0 and 100 under BSCALE -1, plane
        // 2 with a NaN-free range.
        CImage image(manager, DataTypeInt16, 3, 1, 3, 1.0, 0.0, false);
        const std::uint16_t v[9] = {7, 7, 7, 0, 100, 50, 1, 2, 3};
        // Six bytes are one line of three 16-bit pixels, so plane p receives v[3p] to v[3p + 2].
        for (int p = 0; p < 3; ++p) std::memcpy(image.GetVmImage()->GetImageAdr(0, 0, p, false, false), v + 3 * p, 6);
        // The planted gamma shows that default levels also reset gamma to 1 and do not just
        // replace the bounds.
        image.SetLevelGmm(0, 4.0);
        EXPECT_TRUE(image.SetDefaultLevel());
        // Plane 0 has equal extremes, 7 and 7, and the raise rule turns the maximum into 8 with
        // range 1. The other planes keep their true extremes, 0 to 100 and 1 to 3.
        EXPECT_EQ(image.GetLevelMin(), (Levels{7, 0, 1}));
        EXPECT_EQ(image.GetLevelMax(), (Levels{8, 100, 3}));
        EXPECT_EQ(image.GetLevelRange(), (Levels{1, 100, 2}));
        EXPECT_EQ(image.GetLevelGamma(), (Levels{1, 1, 1}));

        // A negative scale reverses the order: stored 0 stays 0 and stored 100 becomes -100, so
        // the largest stored value gives the minimum. The extremes must be ordered after scaling,
        // or the range of 100 would come out negative.
        image.SetBscale(-1.0);
        image.SetDefaultLevel();
        EXPECT_EQ(image.GetLevelMin(1), -100);
        EXPECT_EQ(image.GetLevelMax(1), 0);
        EXPECT_EQ(image.GetLevelRange(1), 100);
    }
}

// NaN blanks of a float image do not leak into its levels.
TEST_F(DefaultLevels, IgnoreNaNBlanks) {
    for (auto policy : {CVmManager::AllocationPolicy::PerPlane, CVmManager::AllocationPolicy::FixedSize}) {
        manager->SetAllocationPolicy(policy);
        CImage image(manager, DataTypeReal32, 4, 1, 1, 2.0, 1.0, false);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The first pixel is NaN, so a scan cannot simply start its extremes from it. With scale 2
        // and zero 1, stored 3 becomes 3 * 2 + 1 = 7 and stored -1 becomes -2 + 1 = -1, which
        // gives the range 8.
        const float v[4] = {nan, 3, nan, -1};
        std::memcpy(image.GetVmImage()->GetImageAdr(0, 0, 0, false, false), v, sizeof v);
        image.SetDefaultLevel();
        EXPECT_EQ(image.GetLevelMin(0), -1);
        EXPECT_EQ(image.GetLevelMax(0), 7);
        EXPECT_EQ(image.GetLevelRange(0), 8);
    }
}

}  // namespace
