// The measure dialog's texts: the Part's own examples, and a table of
// lines, flips, units and image angles against Python's math.
#include "ChildProcess.h"

#include "lumivex/MeasureModel.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

using namespace lumivex;

namespace {

// Fills the three settings the tests vary. The flip and the image angle default to 0, so a call
// that gives just a unit measures an unmirrored, unrotated image.
MeasureSettings Settings(int unit, int flip = 0, double angle = 0.0) {
    MeasureSettings s;
    s.unit = unit;
    s.flip = flip;
    s.imageAngle = angle;
    return s;
}

TEST(MeasureModel, TheTriangleTheDirectionsAndEqualPoints) {
    // 2 arc seconds a pixel: a 3-4-5 line is 10 arc seconds.
    const Point a{10, 20}, b{13, 24};
    // The same 10 arc seconds in units 0, 1 and 2: 10 / 3600 degrees, 10 / 60 arc minutes, 10 arc
    // seconds. The digits are cut, not rounded: 0.002777... shows 0.00277 and 0.16666... keeps its
    // last 6.
    EXPECT_EQ(MeasureLine(a, b, 2, 2, Settings(0)).distance, " 0.00277");
    EXPECT_EQ(MeasureLine(a, b, 2, 2, Settings(1)).distance, " 0.16666");
    EXPECT_EQ(MeasureLine(a, b, 2, 2, Settings(2)).distance, " 10.0000");
    EXPECT_EQ(MeasureLine(a, b, 2, 2, Settings(2)).points, " (10, 20) - (13, 24) 5.000 ピクセル");
    // Straight up 0, down 180; the image angle is added and 360 taken once.
    EXPECT_EQ(MeasureLine({5, 9}, {5, 2}, 1, 1, Settings(1)).angle, " 0.00000");
    EXPECT_EQ(MeasureLine({5, 2}, {5, 9}, 1, 1, Settings(1)).angle, " 180.000");
    // A point to the right lies at 270 with flip 0, and flip 1 mirrors it to 90.
    EXPECT_DOUBLE_EQ(MeasurePositionAngle({0, 0}, {1, 0}, 0, 0.0), 270.0);
    EXPECT_DOUBLE_EQ(MeasurePositionAngle({0, 0}, {1, 0}, 1, 0.0), 90.0);
    EXPECT_DOUBLE_EQ(MeasurePositionAngle({0, 0}, {-10, 0}, 0, 350.0), 80.0);  // 90 + 350 - 360
    EXPECT_GE(MeasurePositionAngle({0, 0}, {0, -1}, 0, 700.0), 360.0);
    // Two equal points have no direction, so distance and angle both turn to dashes, while the
    // points text still reports 0.000 pixels.
    const MeasureTexts same = MeasureLine({4, 4}, {4, 4}, 2, 2, Settings(1));
    EXPECT_EQ(same.distance, " --------");
    EXPECT_EQ(same.angle, " --------");
    EXPECT_EQ(same.points, " (4, 4) - (4, 4) 0.000 ピクセル");
    EXPECT_EQ(MeasureFocalLengthText(530.4), " 530 mm");
    EXPECT_EQ(MeasureCameraText(true, 1.234, 2.0, "", ""), " ピクセル分解能：1.23x2.00 秒角");
    EXPECT_EQ(MeasureCameraText(false, 1, 1, "Maker", "Cam 1"), " Maker Cam 1");
}

TEST(MeasureModel, LinesFlipsUnitsAndAnglesAgreeWithPython) {
    struct Line {
        Point a, b;
        double arcX, arcY;
        int unit, flip;
        double angle;
    };
    const Line lines[] = {
        {{0, 0}, {3, 4}, 2, 2, 2, 0, 0},          {{10, 10}, {10, 2}, 1.5, 1.5, 1, 0, 0},
        {{10, 10}, {2, 10}, 1.5, 3, 0, 1, 0},     {{-5, 7}, {40, -33}, 0.8, 1.1, 1, 2, 12.5},
        {{100, 5}, {7, 91}, 3.3, 3.3, 2, 1, 350}, {{1, 1}, {2, 2}, 1, 1, 0, 0, 359.9},
        {{0, 0}, {1000, 1}, 0.01, 0.02, 2, 2, 0}, {{8, 8}, {8, 8}, 1, 1, 1, 0, 0},
    };
    std::vector<std::string> argv{LUMIVEX_PYTHON, MEASURE_ORACLE_SCRIPT};
    for (const Line& l : lines) {
        std::ostringstream s;
        // A comma separates the fields, so a locale with a decimal comma would split a number in
        // two. 17 digits carry a double through text unchanged.
        s.imbue(std::locale::classic());
        s.precision(17);
        s << l.a.x << ',' << l.a.y << ',' << l.b.x << ',' << l.b.y << ',' << l.arcX << ',' << l.arcY << ',' << l.unit
          << ',' << l.flip << ',' << l.angle;
        argv.push_back(s.str());
    }
    // One child gets all the lines, one argument each, and answers with one text line per argument
    // in the same order.
    const auto r = lumivex::test::RunChild(argv);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream out(r.out);
    for (const Line& l : lines) {
        std::string expected;
        ASSERT_TRUE(std::getline(out, expected));
        const MeasureTexts t = MeasureLine(l.a, l.b, l.arcX, l.arcY, Settings(l.unit, l.flip, l.angle));
        EXPECT_EQ(t.points + "|" + t.distance + "|" + t.angle, expected);
    }
}

TEST(MeasureModel, SettingsGoToTheDialogsSection) {
    MeasureSettings s = Settings(2, 1, 45.5);
    s.UpdateRegistry(true);
    // Starts from defaults, so the three values below can have come only through the registry:
    // true stores, false loads.
    MeasureSettings back;
    back.UpdateRegistry(false);
    EXPECT_EQ(back.unit, 2);
    EXPECT_EQ(back.flip, 1);
    EXPECT_EQ(back.imageAngle, 45.5);
}

}  // namespace
