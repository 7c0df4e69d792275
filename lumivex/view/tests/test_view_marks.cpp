// The marks of an image as the view draws them.
#include "lumivex/ViewMarks.h"

#include "ZylTestSupport.h"
#include "lumivex/ViewInfo.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Kind = MarkPrimitive::Kind;

// At two or three client pixels per image pixel the 100 x 80 image takes at most 300 x 240 of this
// client, so all of it fits.
CViewInfo View(int code) {
    CViewInfo v;
    v.SetImageSize(100, 80);
    v.SetClientSize(1000, 1000);
    (void)v.SetZoom(code);
    return v;
}

TEST(ViewMarks, ReferencePointsCircleOnTheCentreCrossElsewhere) {
    auto m = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CZylImage im(m, DataTypeReal32, 100, 80, 1, 1.0, 0.0, 1);
    im.SetStdCtr(20, 30);
    im.SetStdPt(0, CfPoint(20, 30));
    const CViewInfo v = View(3);
    Rect cell;
    ASSERT_TRUE(v.ImageToClient({20, 30}, cell));
    auto marks = BuildViewMarks(im, v, {});
    ASSERT_EQ(marks.size(), 5u);
    // A cell is three client pixels wide at this zoom, so adding 1 lands on its middle pixel.
    const Point at{cell.left + 1, cell.top + 1};
    EXPECT_EQ(marks[0].kind, Kind::Ellipse);
    // Right and bottom are exclusive: 8 pixels on either side of the middle make 17, hence the +
    // 9.
    EXPECT_EQ(marks[0].box, (Rect{at.x - 8, at.y - 8, at.x + 9, at.y + 9}));
    EXPECT_EQ(marks[0].colour, 0x00FF80u);
    EXPECT_EQ(marks[1].points, (std::vector<Point>{{at.x - 2, at.y - 2}, {at.x - 6, at.y - 6}}));
    // Moved by one pixel, and by half a pixel inside it: the open cross,
    // drawn just right of the cell's middle.
    im.SetStdPt(0, CfPoint(21.5, 30.0));
    // The centre stays at (20, 30) while point 0 has left it, so the circle with its four diagonal
    // ticks gives way to four arms.
    im.SetStdCtr(20, 30);
    marks = BuildViewMarks(im, v, {});
    ASSERT_EQ(marks.size(), 4u);
    // The whole pixel adds 3. The half pixel adds 1.5 to the middle offset of 1, and the resulting
    // 2.5 is expected as 3.
    const Point at2{cell.left + 3 + 3, cell.top + 1};
    EXPECT_EQ(marks[0].points, (std::vector<Point>{{at2.x, at2.y - 3}, {at2.x, at2.y - 8}}));
    EXPECT_EQ(marks[3].points, (std::vector<Point>{{at2.x + 3, at2.y}, {at2.x + 8, at2.y}}));
    Rect area;
    ASSERT_TRUE(ReferencePointArea(im, v, 0, area));
    EXPECT_EQ(area, (Rect{at2.x - 8, at2.y - 8, at2.x + 9, at2.y + 9}));
    // Only point 0 was set, so index 1 has no area to report.
    EXPECT_FALSE(ReferencePointArea(im, v, 1, area));
}

TEST(ViewMarks, RectanglesStarSkyAndGauges) {
    auto m = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CZylImage im(m, DataTypeReal32, 100, 80, 1, 1.0, 0.0, 1);
    const CViewInfo v = View(2);
    // Expected positions are measured from the corner where the image lands in the client.
    const int dl = v.m_rcDest.left, dt = v.m_rcDest.top;
    im.SetBkgRect(0, Rect{10, 10, 20, 15});
    im.SetStarPt({50, 40});
    im.SetSkyPt({60, 40}, 5);
    auto marks = BuildViewMarks(im, v, {0x1, 0x2, 0x3});
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[0].colour, 0x2u);
    // The lines run along the outermost pixels inside the rectangle: left 10 gives 20, and the
    // exclusive right 20 gives 20 * 2 - 1 = 39.
    EXPECT_EQ(marks[0].points, (std::vector<Point>{{dl + 20, dt + 20}, {dl + 39, dt + 20}}));
    EXPECT_EQ(marks[2].points, (std::vector<Point>{{dl + 39, dt + 29}, {dl + 20, dt + 29}}));
    EXPECT_EQ(marks[4].box, (Rect{dl + 101 - 8, dt + 81 - 8, dl + 101 + 9, dt + 81 + 9}));
    EXPECT_EQ(marks[5].colour, 0x3u);
    // The sky radius scales with the zoom, 5 becoming 10, while the star's box keeps its reach of
    // 8.
    EXPECT_EQ(marks[5].box, (Rect{dl + 121 - 10, dt + 81 - 10, dl + 121 + 10, dt + 81 + 10}));
    // A sky circle whose right-hand point is off the image is not drawn.
    im.SetSkyPt({60, 40}, 500);
    CViewInfo small;
    small.SetImageSize(100, 80);
    small.SetClientSize(50, 50);
    marks = BuildViewMarks(im, small, {0x1, 0x2, 0x3});
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[4].colour, 0x1u);  // the star point; no sky circle

    // The cross gauge spans the client.
    CZylImage g(m, DataTypeReal32, 100, 80, 1, 1.0, 0.0, 1);
    g.SetCrossGaugePt(10, 10);
    g.ShowCrossGauge(1);
    marks = BuildViewMarks(g, v, {});
    // Nothing else is set on this image, so the gauge's two lines are the only marks.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].points[0].x, 0);
    EXPECT_EQ(marks[0].points[1].x, 1000);
}

TEST(ViewMarks, ArrowHeadTurnsClockwise) {
    const Rect box{0, 0, 10, 16};
    // The first point is repeated at the end to close the outline.
    EXPECT_EQ(ArrowHead(0, box), (std::vector<Point>{{5, 0}, {0, 16}, {10, 16}, {5, 0}}));
    const auto q = ArrowHead(90, box);
    // Apex to the right of the centre (5, 8).
    EXPECT_EQ(q[0], (Point{13, 8}));
    // The base corner (0, 16) lies at (-5, 8) from the centre; a clockwise quarter turn makes that
    // (-8, -5), hence (-3, 3).
    EXPECT_EQ(q[1], (Point{-3, 3}));
}

}  // namespace
}  // namespace lumivex
