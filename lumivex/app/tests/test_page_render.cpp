// The display picture that the view shows and the page prints: grey and
// colour planes, the level step, and the brightness lift that leaves the
// image's levels alone.
#include "lumivex/PageRender.h"

#include "qorcim/Image.h"
#include "qorcim/VmManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace lumivex;

namespace {

void Put(CImage& image, int x, int y, int plane, float v) {
    std::memcpy(image.GetVmImage()->GetImageAdr(x, y, plane, false, false), &v, sizeof v);
}

TEST(PageRender, LevelStepOfOneSample) {
    struct Row {
        double v, min, range;
        int expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {0, 0, 100, 0},     {100, 0, 100, 255}, {50, 0, 100, 127}, {99.9, 0, 100, 254}, {-5, 0, 100, 0},
        {500, 0, 100, 255}, {nan, 0, 100, 255}, {10, 10, 0, 0},    {11, 10, 0, 255},    {20, 10, 20, 127},
    };
    for (const Row& r : rows) EXPECT_EQ(DisplayLevel(r.v, r.min, r.range), r.expected) << r.v << " " << r.min;
}

TEST(PageRender, GreyAndColourPlanesWithBrightness) {
    auto manager = CVmManager::Create();
    CImage grey(manager, DataTypeReal32, 2, 1, 1, 1.0, 0.0, true);
    Put(grey, 0, 0, 0, 100.f);  // the black level
    Put(grey, 1, 0, 0, 1100.f);
    ASSERT_TRUE(grey.SetLevel(0, 100.0, 1100.0));
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(RenderDisplayRgb(grey, 0, rgb));
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
    // Brightness 64 lowers the minimum by a quarter of the range for this
    // render, the maximum staying: the black pixel shows 0.25 / 1.25 of the
    // way up.
    ASSERT_TRUE(RenderDisplayRgb(grey, 64, rgb));
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{51, 51, 51, 255, 255, 255}));
    EXPECT_EQ(grey.GetLevelMin(0), 100.0);
    EXPECT_EQ(grey.GetLevelRange(0), 1000.0);

    CImage colour(manager, DataTypeReal32, 1, 2, 3, 1.0, 0.0, true);
    const float v[2][3] = {{1000.f, 0.f, 0.f}, {0.f, 500.f, 1000.f}};
    for (int y = 0; y < 2; ++y)
        for (int p = 0; p < 3; ++p) Put(colour, 0, y, p, v[y][p]);
    for (int p = 0; p < 3; ++p) ASSERT_TRUE(colour.SetLevel(p, 0.0, 1000.0));
    ASSERT_TRUE(RenderDisplayRgb(colour, 0, rgb));
    // Plane 0 is red; rows stay in the image's order.
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 0, 0, 0, 127, 255}));
}

}  // namespace
