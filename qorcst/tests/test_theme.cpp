// The dark scheme's frames, marks and gradients against their point lists,
// and the pixels they cover.
#include "qorcst/SameValue.h"
#include "qorcst/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

namespace lumivex::theme {
namespace {

using Points = std::vector<Point>;

// Only for failure messages, where a bare list of points would be hard to compare.
std::string Show(const Points& ps) {
    std::ostringstream s;
    for (const Point& p : ps) s << '(' << p.x << ',' << p.y << ')';
    return s.str();
}

// The pixels of the one-pixel ring just inside r.
std::set<std::pair<int, int>> Ring(const Rect& r) {
    // Both loops visit the corner pixels; the set merges the repeats.
    std::set<std::pair<int, int>> s;
    for (int x = r.left; x < r.right; ++x) s.insert({x, r.top}), s.insert({x, r.bottom - 1});
    for (int y = r.top; y < r.bottom; ++y) s.insert({r.left, y}), s.insert({r.right - 1, y});
    return s;
}

// Pixels of several polylines; fails on a pixel drawn twice.
std::set<std::pair<int, int>> Cover(const std::vector<Polyline>& lines) {
    // One set serves all the lines, so a pixel shared by two polylines fails just as one repeated
    // within a single line does.
    std::set<std::pair<int, int>> s;
    for (const Polyline& l : lines)
        for (const Point& p : PolylinePixels(l.points)) EXPECT_TRUE(s.insert({p.x, p.y}).second) << p.x << "," << p.y;
    return s;
}

// A segment leaves its end point to the next segment, so an inner vertex is drawn once and the
// last point of the list not at all. Point lists below therefore run one step past the last pixel
// they cover. A single point has no segment and draws nothing.
TEST(Theme, PolylineLeavesOutEachSegmentsEndPoint) {
    EXPECT_EQ(PolylinePixels({{0, 0}, {3, 0}, {3, 2}}), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}));
    EXPECT_EQ(PolylinePixels({{5, 5}, {2, 2}}), (Points{{5, 5}, {4, 4}, {3, 3}}));
    EXPECT_TRUE(PolylinePixels({{1, 1}}).empty());
}

TEST(Theme, FrameColoursByKind) {
    struct Case {
        unsigned kind;
        Colour outerTL, innerTL, innerBR, outerBR;
    };
    // Kinds 0, 1, 9 and 100 share one set of colours: a kind without colours of its own gets the
    // light top-left and dark bottom-right edges.
    const Colour L1 = MakeColour(222, 222, 222), L2 = MakeColour(207, 207, 207), S = MakeColour(92, 92, 92),
                 D = MakeColour(16, 16, 16), R = MakeColour(118, 118, 118), K = MakeColour(64, 64, 64),
                 F = MakeColour(168, 168, 168);
    const Case cases[] = {{0, L1, L2, S, D}, {1, L1, L2, S, D}, {9, L1, L2, S, D}, {100, L1, L2, S, D},
                          {2, D, K, R, D},   {3, D, K, R, D},   {6, D, K, R, D},   {7, D, K, R, D},
                          {4, D, R, K, D},   {8, D, F, R, D}};
    for (const Case& c : cases) {
        // The lines come in drawing order: outer then inner for the bottom-right, then outer and
        // inner for the top-left. The checks below index by that order.
        const auto lines = FrameLines({0, 0, 10, 8}, c.kind);
        ASSERT_EQ(lines.size(), 4u) << "kind " << c.kind;
        EXPECT_EQ(lines[0].colour, c.outerBR) << "kind " << c.kind;
        EXPECT_EQ(lines[1].colour, c.innerBR) << "kind " << c.kind;
        EXPECT_EQ(lines[2].colour, c.outerTL) << "kind " << c.kind;
        EXPECT_EQ(lines[3].colour, c.innerTL) << "kind " << c.kind;
    }
    // Kind 5 is a single ring, so it has one line per side pair instead of two.
    const auto thin = FrameLines({0, 0, 10, 8}, 5);
    ASSERT_EQ(thin.size(), 2u);
    EXPECT_EQ(thin[0].colour, R);  // bottom-right
    EXPECT_EQ(thin[1].colour, K);  // top-left
}

TEST(Theme, FramePointListsAndTheRingsTheyCover) {
    const Rect r{10, 20, 50, 40};
    const auto lines = FrameLines(r, 4);
    // The last point, (49,19), lies above the rectangle because it is not drawn; the line's last
    // pixel is (49,20), the top-right corner.
    EXPECT_EQ(lines[0].points, (Points{{10, 39}, {49, 39}, {49, 19}}));
    EXPECT_EQ(lines[1].points, (Points{{11, 38}, {48, 38}, {48, 20}}));
    // Starts at row 38, as the corner (10,39) already belongs to lines[0], and stops short of
    // (49,20) for the same reason.
    EXPECT_EQ(lines[2].points, (Points{{10, 38}, {10, 20}, {49, 20}}));
    EXPECT_EQ(lines[3].points, (Points{{11, 37}, {11, 21}, {48, 21}}));
    // The outer pair closes the outer ring and the inner pair the ring inside
    // it, each pixel once.
    EXPECT_EQ(Cover({lines[0], lines[2]}), Ring(r));
    EXPECT_EQ(Cover({lines[1], lines[3]}), Ring({11, 21, 49, 39}));
    EXPECT_EQ(Cover(FrameLines(r, 5)), Ring(r));
}

TEST(Theme, RoundRectCutsTheCornersInTheBackgroundColour) {
    const Rect r{0, 0, 9, 7};
    const RoundRectShape s = RoundRectOutline(r, MakeColour(1, 2, 3));
    // Cover itself fails if the outline meets its own start again, so a closed outline has to end
    // just before its first pixel.
    auto cover = Cover({s.outline});
    for (const Pixel& p : s.corners) {
        EXPECT_EQ(p.colour, MakeColour(40, 40, 40));
        EXPECT_TRUE(cover.insert({p.at.x, p.at.y}).second) << "a corner pixel is also drawn by the outline";
    }
    // Outline plus corners: the ring and the four pixels diagonally inside
    // the corners that make the cut.
    auto expected = Ring(r);
    // For a 9 x 7 rectangle the last column is 8 and the last row 6, which puts the inner diagonal
    // pixels at columns 1 and 7 and rows 1 and 5.
    for (auto p : {std::pair{1, 1}, std::pair{7, 1}, std::pair{7, 5}, std::pair{1, 5}}) expected.insert(p);
    EXPECT_EQ(cover, expected);

    const auto sunken = RoundFrame(r, 7);
    EXPECT_EQ(sunken[0].outline.colour, MakeColour(207, 207, 207));
    EXPECT_EQ(sunken[1].outline.colour, MakeColour(93, 102, 116));
    EXPECT_EQ(sunken[0].outline.points.front(), (Point{1, 2}));  // inner first, deflated by one
    const auto raised = RoundFrame(r, 4);
    EXPECT_EQ(raised[0].outline.colour, MakeColour(92, 92, 92));
    EXPECT_EQ(raised[1].outline.colour, MakeColour(16, 16, 16));
}

// Direction 0 has its tip at the top, 1 at the bottom and 2 at the left; 3 yields no lines.
// Direction 0 lists the bottom-right pair first, the other two the top-left pair. Kind 4 puts the
// raised colour on the top-left inner line, and kind 6 the sunken one.
TEST(Theme, PentaFramePerDirection) {
    const Colour D = kDarkEdge, R = kRaisedInner, K = kSunkenInner;
    struct Case {
        Rect r;
        unsigned kind;
        int direction;
        std::vector<Polyline> lines;
    };
    // In direction 0 the first slope runs from (10,4) towards (5,-1) and leaves that point out;
    // the third line ends at (6,-2), so its last pixel is (5,-1) and it draws the tip.
    const Case cases[] = {
        {{0, 0, 11, 20},
         4,
         0,
         {{D, {{0, 19}, {10, 19}, {10, 4}, {5, -1}}},
          {K, {{1, 18}, {9, 18}, {9, 4}, {5, 0}}},
          {D, {{0, 19}, {0, 4}, {6, -2}}},
          {R, {{1, 18}, {1, 4}, {6, -1}}}}},
        {{0, 0, 11, 20},
         6,
         1,
         {{D, {{10, 0}, {0, 0}, {0, 16}, {6, 22}}},
          {K, {{9, 1}, {1, 1}, {1, 16}, {6, 21}}},
          {D, {{10, 0}, {10, 16}, {5, 21}}},
          {R, {{9, 1}, {9, 16}, {5, 20}}}}},
        {{0, 0, 20, 11},
         4,
         2,
         {{D, {{19, 0}, {5, 0}, {-1, 6}}},
          {R, {{18, 1}, {5, 1}, {0, 6}}},
          {D, {{19, 0}, {19, 10}, {5, 10}, {-1, 4}}},
          {K, {{18, 1}, {18, 9}, {5, 9}, {0, 4}}}}},
        {{0, 0, 11, 20}, 4, 3, {}},
    };
    for (const Case& c : cases) {
        const auto got = PentaFrameLines(c.r, c.kind, c.direction);
        // Stops here on a mismatch, since the loop indexes both lists by the same number.
        ASSERT_EQ(got.size(), c.lines.size()) << "direction " << c.direction;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].colour, c.lines[i].colour) << "direction " << c.direction << " line " << i;
            EXPECT_EQ(got[i].points, c.lines[i].points)
                << "direction " << c.direction << " line " << i << ": " << Show(got[i].points);
        }
    }
}

// The rectangle is passed by reference and comes back two pixels smaller on each side, while the
// returned box keeps the original size. A caller that needs the original afterwards must take it
// from the box or a copy.
TEST(Theme, CheckBoxDeflatesTheCallersRectangle) {
    Rect r{0, 0, 13, 13};
    const auto s = CheckBoxGeometry(r, 1, 1, 3, 1, 2, 3);
    EXPECT_EQ(s.box, (Rect{0, 0, 13, 13}));
    EXPECT_EQ(r, (Rect{2, 2, 11, 11}));
    EXPECT_TRUE(s.checked);
    // The mark is a six-point outline inside the deflated rectangle: its x and y run from 2 to 10,
    // the last pixel before 11.
    EXPECT_EQ(s.mark,
              (std::array<Point, 6>{Point{10, 2}, Point{10, 4}, Point{4, 10}, Point{2, 8}, Point{2, 6}, Point{4, 8}}));
    Rect u{5, 5, 20, 20};
    // An unchecked box shrinks the rectangle in the same way, so later code can rely on it in both
    // states.
    EXPECT_FALSE(CheckBoxGeometry(u, 0, 2, 3, 1, 2, 3).checked);
    EXPECT_EQ(u, (Rect{7, 7, 18, 18}));
}

// Each side moves out by (12 - size) / 2 with integer division, in place. A width of 16 gives -2
// and shrinks to 12; a width of 8 gives 2 and grows to 12. Sizes 11 and 13 are left as they are.
TEST(Theme, RadioMarkFitsTheRectangleToTwelvePixels) {
    struct Case {
        Rect in, out;
    };
    const Case cases[] = {{{0, 0, 16, 16}, {2, 2, 14, 14}},
                          {{0, 0, 11, 11}, {0, 0, 11, 11}},  // (12 - 11) / 2 is 0
                          {{0, 0, 13, 13}, {0, 0, 13, 13}},  // (12 - 13) / 2 is 0 too
                          {{10, 10, 18, 18}, {8, 8, 20, 20}},
                          {{3, 4, 15, 16}, {3, 4, 15, 16}}};
    for (const Case& c : cases) {
        // Works on a copy because the call changes its argument and the table is const.
        Rect r = c.in;
        const auto s = RadioMarkGeometry(r, 1, 1, 2, 3);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.right;
        EXPECT_EQ(s.circle.front(), (Point{c.out.left + 4, c.out.top}));
        EXPECT_EQ(s.circle[11], (Point{c.out.left + 4, c.out.top + 11}));
        EXPECT_EQ(s.circle.back(), (Point{c.out.left + 7, c.out.top}));
        // The dot is measured from all four edges, unlike the circle points, which count from left
        // and top. A 13-pixel rectangle thus has a dot of 5 pixels and an 11-pixel one a dot of 3.
        EXPECT_EQ(s.dot, (Rect{c.out.left + 4, c.out.top + 4, c.out.right - 4, c.out.bottom - 4}));
    }
}

TEST(Theme, GradientTakesTheColourAtTheDeviceCoordinate) {
    const Colour black = 0, white = MakeColour(255, 255, 255);
    // 255 pixels for 255 levels make the step exactly 1, so each column's level equals its x.
    const auto h = GradientBands({0, 0, 255, 3}, black, white, 0);
    ASSERT_EQ(h.size(), 255u);
    for (int x = 0; x < 255; ++x) {
        EXPECT_EQ(h[x].rect, (Rect{x, 0, x + 1, 3}));
        EXPECT_EQ(h[x].colour, MakeColour(x, x, x));
    }
    // A rectangle away from the origin starts part-way into the run, and a
    // coordinate beyond the run wraps modulo 256.
    EXPECT_EQ(GradientBands({100, 0, 110, 1}, black, white, 0).front().colour, MakeColour(246, 246, 246));
    // 25.5 x 300 = 7650, and 7650 modulo 256 is 226.
    EXPECT_EQ(GradientColourAt(black, white, 10, 300), MakeColour(226, 226, 226));
    // Each channel has its own step; falling runs truncate toward zero.
    EXPECT_EQ(GradientColourAt(MakeColour(200, 0, 10), MakeColour(0, 100, 10), 3, 1), MakeColour(134, 33, 10));

    // Vertical rows run upward from H: `from` lies on row H.
    const auto v = GradientBands({0, 0, 5, 4}, black, MakeColour(0, 0, 200), 1);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], (Band{{0, 4, 5, 5}, black}));
    // Step 200 / 4 = 50 per row; row 1 is three rows up from row 4, so the last channel is 150.
    EXPECT_EQ(v[3], (Band{{0, 1, 5, 2}, MakeColour(0, 0, 150)}));
    // A direction other than 0 or 1 gives no bands.
    EXPECT_TRUE(GradientBands({0, 0, 5, 4}, black, white, 2).empty());
}

// The second argument changes the number of lines, not just the pens: 0 gives two lines, with the
// flag true on the first and false on the second, and 1 gives a single flagged line.
TEST(Theme, ButtonEdge) {
    const Rect r{0, 0, 10, 6};
    EXPECT_EQ(ButtonEdgeLines(r, 0),
              (std::vector<PenLine>{{true, {{1, 5}, {9, 5}, {9, 0}}}, {false, {{1, 4}, {1, 1}, {9, 1}}}}));
    EXPECT_EQ(ButtonEdgeLines(r, 1), (std::vector<PenLine>{{true, {{1, 5}, {1, 1}, {10, 1}}}}));
}

// Fewer than two values count as the same, even a lone NaN, as there is nothing to compare it
// with. Two NaNs differ because NaN is unequal to itself, and 0.0 equals -0.0. The case 2, 1, 2
// shows that looking at the first and last value is not enough.
TEST(SameValue, NaNIsUnorderedWithTheFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> v;
        int expected;
    };
    const Case cases[] = {{{}, 1},          {{1.0}, 1},          {{nan}, 1},      {{1.0, 1.0, 1.0}, 1},
                          {{1.0, nan}, 0},  {{nan, 1.0}, 0},     {{nan, nan}, 0}, {{1.0, 1.0, 2.0}, 0},
                          {{0.0, -0.0}, 1}, {{2.0, 1.0, 2.0}, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SameValue(c.v.data(), static_cast<int>(c.v.size())), c.expected) << c.v.size();
        // The same table in float; NaN and the sign of zero survive the conversion, so the
        // expected answers stay valid.
        std::vector<float> f(c.v.begin(), c.v.end());
        EXPECT_EQ(SameValue(f.data(), static_cast<int>(f.size())), c.expected) << c.v.size();
    }
    const int ints[] = {3, 3, 4};
    // The count limits what is compared: the 4 in third place is out of reach here.
    EXPECT_EQ(SameValue(ints, 2), 1);
    EXPECT_EQ(SameValue(ints, 3), 0);
    // A negative count behaves like an empty list.
    EXPECT_EQ(SameValue(ints, -1), 1);
}

}  // namespace
}  // namespace lumivex::theme
