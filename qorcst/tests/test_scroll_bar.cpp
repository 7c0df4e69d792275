// Geometry of the skinned scroll bars: parts, thumb, hit test and dragging.
#include "qorcst/ScrollBarGeometry.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// A 100-pixel bar with 17-pixel cells at 100 %: track 66, caps 3, minimum thumb 6.
const ScrollBarGeometry kBar(100, 17, 1.0);

// A track of -1 means that no drag is in progress, so pos is used.
ScrollState State(int min, int max, int page, int pos, int track = -1) { return {min, max, page, pos, track}; }

TEST(ScrollBar, Metrics) {
    EXPECT_EQ(kBar.Track(), 66);
    EXPECT_EQ(kBar.Arrow(), 17);
    EXPECT_EQ(kBar.Cap(), 3);
    EXPECT_EQ(kBar.MinThumb(), 6);
    const ScrollBarGeometry scaled(200, 34, 1.5);  // ratio 1.5 rounds to 2
    EXPECT_EQ(scaled.Cap(), 6);
    EXPECT_EQ(scaled.MinThumb(), 12);
}

TEST(ScrollBar, DrawnPartsAlongTheBar) {
    struct Case {
        const char* what;
        ScrollState s;
        Span up, thumb, down;
    };
    // Half page: 66 / (199 / 100) = 33.2, cut to a thumb of 33. At position 100 the offset is 33 x
    // 100 / 99, cut to 33, so the thumb starts at 17 + 33 = 50. With page 0 the thumb is 17 and
    // starts at 17 + 49 x 25 / 50 = 41 after truncation.
    const Case cases[] = {
        {"page equals the range: the track less one pixel", State(0, 100, 100, 0), {17, 17}, {17, 82}, {82, 83}},
        {"page beyond the range: no thumb", State(0, 99, 100, 0), {17, 17}, {17, 17}, {17, 83}},
        {"half page at the start", State(0, 199, 100, 0), {17, 17}, {17, 50}, {50, 83}},
        {"half page at the last position", State(0, 199, 100, 100), {17, 50}, {50, 83}, {83, 83}},
        {"the track position wins while dragging", State(0, 199, 100, 0, 100), {17, 50}, {50, 83}, {83, 83}},
        {"a small page keeps the minimum thumb", State(0, 10000, 10, 0), {17, 17}, {17, 23}, {23, 83}},
        {"page 0 takes the system's thumb", State(0, 50, 0, 25), {17, 41}, {41, 58}, {58, 83}},
        {"a position before the minimum stays at the start", State(10, 209, 100, 0), {17, 17}, {17, 50}, {50, 83}},
    };
    for (const Case& c : cases) {
        // Spans are half-open and share their borders: each part begins where the previous one
        // ends, so the five together tile 0 to 100 without gap or overlap.
        EXPECT_EQ(kBar.PartSpan(c.s, kPartPageUp), c.up) << c.what;
        EXPECT_EQ(kBar.PartSpan(c.s, kPartThumb), c.thumb) << c.what;
        EXPECT_EQ(kBar.PartSpan(c.s, kPartPageDown), c.down) << c.what;
        EXPECT_EQ(kBar.PartSpan(c.s, kPartLineUp), (Span{0, 17})) << c.what;
        EXPECT_EQ(kBar.PartSpan(c.s, kPartLineDown), (Span{83, 100})) << c.what;
    }
}

TEST(ScrollBar, ShorterThanTwoArrowsSplitsTheLength) {
    // Two 17-pixel arrows need 34 pixels, so each gets 30 / 2 = 15 and no track or thumb is left.
    const ScrollBarGeometry bar(30, 17, 1.0);
    EXPECT_EQ(bar.Track(), 0);
    const auto s = State(0, 199, 100, 50);
    EXPECT_EQ(bar.PartSpan(s, kPartLineUp), (Span{0, 15}));
    EXPECT_EQ(bar.PartSpan(s, kPartLineDown), (Span{15, 30}));
    EXPECT_EQ(bar.PartSpan(s, kPartThumb).Length(), 0);
    EXPECT_EQ(bar.HitTest(s, 14), kPartLineUp);
    EXPECT_EQ(bar.HitTest(s, 15), kPartLineDown);
}

TEST(ScrollBar, HitTest) {
    const auto s = State(0, 199, 100, 0);  // hit thumb 66 x 100 / 200 = 33 at 17
    struct Case {
        int along;
        std::uint32_t part;
    };
    // The first pixel of a part belongs to it and its end does not. Before the bar there is no
    // part, but a point past the far end still counts as the line-down arrow.
    const Case cases[] = {{-1, kPartNone},     {0, kPartLineUp},    {16, kPartLineUp},   {17, kPartThumb},
                          {49, kPartThumb},    {50, kPartPageDown}, {82, kPartPageDown}, {83, kPartLineDown},
                          {99, kPartLineDown}, {500, kPartLineDown}};
    for (const Case& c : cases) EXPECT_EQ(kBar.HitTest(s, c.along), c.part) << c.along;
    // Position 100 is the last one, as 199 - 100 + 1 = 100, and there the thumb ends at 83,
    // against the arrow.
    const auto end = State(0, 199, 100, 100);  // offset 100 x 33 / 99 = 33
    EXPECT_EQ(kBar.HitTest(end, 49), kPartPageUp);
    EXPECT_EQ(kBar.HitTest(end, 50), kPartThumb);
    // Page equal to the range: the thumb is centred in the track.
    const auto full = State(0, 100, 100, 0);  // thumb 66 x 100 / 101 = 65, offset 0
    EXPECT_EQ(kBar.HitTest(full, 17), kPartThumb);
    // The thumb covers 17 to 81, which leaves one track pixel before the arrow at 83.
    EXPECT_EQ(kBar.HitTest(full, 82), kPartPageDown);
}

// The new position is the one at the start of the drag plus the scaled offset, so returning the
// pointer to its start restores it exactly.
TEST(ScrollBar, DraggingStopsAtBothEnds) {
    const auto s = State(0, 199, 100, 50);  // room 66 - 33 = 33 pixels for 100 positions
    EXPECT_EQ(kBar.DragPosition(s, 50, 0), 50);
    EXPECT_EQ(kBar.DragPosition(s, 50, 10), 80);     // 100 x 10 / 33 = 30
    EXPECT_EQ(kBar.DragPosition(s, 50, -10), 20);    // truncated toward zero
    EXPECT_EQ(kBar.DragPosition(s, 50, 1000), 100);  // maximum - page + 1
    EXPECT_EQ(kBar.DragPosition(s, 50, -1000), 0);
    const auto noRoom = State(0, 100, 0, 5);
    const ScrollBarGeometry tiny(36, 17, 1.0);  // track 2 < minimum thumb: thumb 0, room 2
    // (100 - 0 + 1) x 1 / 2 = 50, added to the start position 5. The upper limit with page 0 is
    // 101, so nothing is clamped.
    EXPECT_EQ(tiny.DragPosition(noRoom, 5, 1), 55);
}

// Columns run line up, line down, thumb, page; the horizontal set follows four columns later and
// the state picks the row. A horizontal thumb is column 2 + 4 = 6, so its left edge is 6 x 17 =
// 102.
TEST(ScrollBar, SkinCells) {
    EXPECT_EQ(SkinCell(kPartLineUp, false, 0, 17), (Rect{0, 0, 17, 17}));
    EXPECT_EQ(SkinCell(kPartLineDown, false, 1, 17), (Rect{17, 17, 34, 34}));
    EXPECT_EQ(SkinCell(kPartThumb, true, 2, 17), (Rect{102, 34, 119, 51}));
    EXPECT_EQ(SkinCell(kPartPageUp, true, 0, 17), (Rect{119, 0, 136, 17}));
    EXPECT_EQ(SkinCell(kPartPageDown, false, 0, 10), (Rect{30, 0, 40, 10}));
    EXPECT_EQ(SkinCell(kPartNone, false, 0, 17), (Rect{0, 0, 17, 17}));
    // The corner sits in column 8, after both sets of four.
    EXPECT_EQ(SkinCornerCell(false, 17), (Rect{136, 0, 153, 17}));
    EXPECT_EQ(SkinCornerCell(true, 17), (Rect{136, 17, 153, 34}));
}

// The toolkit's maximum is the last reachable position, max - (page - 1): 199 - 99 = 100. Page 0
// takes nothing off, so both directions leave 50 alone.
TEST(ScrollBar, ToolkitMaximumExcludesThePage) {
    EXPECT_EQ(ToToolkitMaximum(0, 100, 100), 1);
    EXPECT_EQ(ToToolkitMaximum(0, 199, 100), 100);
    EXPECT_EQ(ToToolkitMaximum(0, 99, 100), 0);  // never below the minimum
    EXPECT_EQ(ToToolkitMaximum(5, 50, 0), 50);
    EXPECT_EQ(FromToolkitMaximum(100, 100), 199);
    EXPECT_EQ(FromToolkitMaximum(50, 0), 50);
}

}  // namespace
}  // namespace lumivex
