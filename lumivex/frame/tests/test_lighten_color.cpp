// The paler shade against Python's colorsys with the same byte truncations.
#include "lumivex/LightenColor.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

// Each channel runs through 19 values, 255 twice, so 19 * 19 * 19 * 5 = 34295 lines are read. The
// script must print one line per combination in the order of these loops, with percent innermost.
TEST(LightenColor, MatchesColorsysOverAGrid) {
    std::vector<int> values;
    for (int v = 0; v < 256; v += 15) values.push_back(v);
    values.push_back(255);
    const int percents[] = {0, 25, 50, 60, 100};
    const auto child = lumivex::test::RunChild({LUMIVEX_PYTHON, LIGHTEN_ORACLE_SCRIPT});
    ASSERT_EQ(child.exit_code, 0) << child.out;
    std::istringstream lines(child.out);
    int mismatches = 0;
    for (int r : values)
        for (int g : values)
            for (int b : values)
                for (int p : percents) {
                    std::string want;
                    ASSERT_TRUE(std::getline(lines, want));
                    const Colour c = LightenColor(MakeColour(r, g, b), p);
                    char got[8];
                    // Red is the lowest byte of a colour, so this prints RRGGBB.
                    std::snprintf(got, sizeof got, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                    // Counts every mismatch but prints only the first ten.
                    if (want != got && ++mismatches <= 10)
                        ADD_FAILURE() << r << "," << g << "," << b << " " << p << "%: " << got << " not " << want;
                }
    EXPECT_EQ(mismatches, 0);
}

// Results are truncated: 128 + 127 * 0.4 = 178.8 gives 178, and half of 255 gives 127. Red is
// tested at 0 percent, so its change comes from the saturation alone.
TEST(LightenColor, GreyStaysGreyBlackGoesMidGreyRedLosesHalfItsSaturation) {
    EXPECT_EQ(LightenColor(MakeColour(128, 128, 128), 40), MakeColour(178, 178, 178));
    EXPECT_EQ(LightenColor(MakeColour(0, 0, 0), 50), MakeColour(127, 127, 127));
    const Colour red = LightenColor(MakeColour(255, 0, 0), 0);
    EXPECT_GT(red & 0xFF, 150u);
    EXPECT_EQ((red >> 8) & 0xFF, (red >> 16) & 0xFF);
    EXPECT_GT((red >> 8) & 0xFF, 50u);
}

}  // namespace
