// The pinpoint histogram's geometry: bins following the width, bar tops,
// the empty-histogram guard, grid lines, level columns and the curve's
// sampling, worked by hand.
#include "qord01/PinpointHistogramLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using lumivex::dlg::PinpointHistogramLayout;
using lumivex::dlg::PinpointPoint;

TEST(PinpointHistogramLayout, BinsFollowTheWidth) {
    PinpointHistogramLayout l;
    for (int w : {0, 1, 2, 3, 258, 1026, 1027, 4002}) {
        EXPECT_EQ(l.SetWidth(w), std::max(w - 2, 0)) << w;
        EXPECT_EQ(int(l.Counts().size()), l.Bins()) << w;
    }
    l.SetWidth(6);
    l.SetCounts({1, 2}, 2);
    EXPECT_EQ(l.Counts(), (std::vector<int>{1, 2, 0, 0}));
    l.SetCounts({1, 2, 3, 4, 5, 6, 7}, 2);
    EXPECT_EQ(l.Counts().size(), 4u);
}

TEST(PinpointHistogramLayout, BarTopsAndOutline) {
    PinpointHistogramLayout l;
    l.SetWidth(6);
    // Height 100, display height 50: a count of 25 rises 50 rows.
    l.SetCounts({0, 25, 50, 80}, 50);
    EXPECT_EQ(l.BarTops(100), (std::vector<int>{99, 49, 0, 0}));
    EXPECT_EQ(l.OutlinePoints(100), (std::vector<PinpointPoint>{{1, 98}, {2, 48}, {3, -1}, {4, -1}}));
    // Truncation toward zero: 1 * 100 / 3 = 33.
    l.SetCounts({1, 0, 0, 0}, 3);
    EXPECT_EQ(l.BarTops(100)[0], 99 - 33);
    // No display height: no bars, no division.
    l.SetCounts({5, 5, 5, 5}, 0);
    EXPECT_TRUE(l.BarTops(100).empty());
    EXPECT_TRUE(l.OutlinePoints(100).empty());
}

TEST(PinpointHistogramLayout, GridAndColumns) {
    EXPECT_EQ(PinpointHistogramLayout::GridLines(258), (std::vector<int>{0, 64, 129, 193, 258}));
    PinpointHistogramLayout l;
    l.SetWidth(258);
    l.SetRange(100, 356);
    struct Row {
        double value;
        int column;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {{100, 0}, {101, 0},     {228, 128},   {356, 257}, {356.5, 258},
                        {50, -1}, {1e300, 258}, {-1e300, -1}, {nan, -1}};
    for (const Row& r : rows) EXPECT_EQ(l.ColumnOf(r.value, 258), r.column) << r.value;
    // -0.5 + (v - low) / range * width truncates toward zero: 100.1 gives
    // -0.4 -> 0.
    EXPECT_EQ(l.ColumnOf(100.1, 258), 0);
    EXPECT_TRUE(l.ShowsPixelMark(101));
    EXPECT_FALSE(l.ShowsPixelMark(100));
    EXPECT_FALSE(l.ShowsPixelMark(356));
    EXPECT_FALSE(l.ShowsPixelMark(-1));
    // An empty range yields no usable column.
    l.SetRange(5, 5);
    EXPECT_EQ(l.ColumnOf(5, 258), -1);
}

TEST(PinpointHistogramLayout, CurveSamplesTheEntries) {
    EXPECT_TRUE(PinpointHistogramLayout::CurvePolyline({}, 10, 10).empty());
    // Five entries over a width of 4: entries (4 * i) / 4 = i.
    const auto p = PinpointHistogramLayout::CurvePolyline({0, 0.25, 0.5, 0.75, 1}, 4, 80);
    EXPECT_EQ(p, (std::vector<PinpointPoint>{{0, 80}, {0, 80}, {1, 60}, {2, 40}, {3, 20}}));
    // 256 entries over 8 columns: index 255 * i / 8.
    std::vector<double> ramp(256);
    for (int k = 0; k < 256; ++k) ramp[std::size_t(k)] = k / 255.0;
    const auto q = PinpointHistogramLayout::CurvePolyline(ramp, 8, 255);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[std::size_t(i) + 1].y, 255 - 255 * i / 8) << i;
}

TEST(PinpointHistogramLayout, LabelsAtOneBinsPrecision) {
    PinpointHistogramLayout l;
    l.SetWidth(102);
    l.SetRange(0.5, 1.5);  // step 0.01: two decimals
    EXPECT_EQ(l.LowLabel(), "0.50");
    EXPECT_EQ(l.HighLabel(), "1.50");
    l.SetRange(0, 60000);  // step 600: none
    EXPECT_EQ(l.HighLabel(), "60000");
}

}  // namespace
