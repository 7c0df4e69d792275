// The view geometry: scroll-bar decisions, source and destination
// rectangles, conversions, margins, copy rectangles and frame fitting.
#include "lumivex/ViewInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace lumivex {
namespace {

// The first two values are the scroll-bar thicknesses, the 17 used in the sums below. The last two
// are what a frame adds to its client area: a 200 x 100 image wants 216 x 139.
constexpr ViewMetrics kMetrics{17, 17, 16, 39};

// Builds a view with both sizes set before the zoom code is applied. The result of SetZoom is
// dropped, so a test that depends on the code in force has to read m_nZoom.
CViewInfo Make(int iw, int ih, int cw, int ch, int code) {
    CViewInfo v(kMetrics);
    v.SetImageSize(iw, ih);
    v.SetClientSize(cw, ch);
    (void)v.SetZoom(code);
    return v;
}

TEST(MulDiv, RoundsHalfAwayFromZeroOnA64BitProduct) {
    struct Row {
        int a, b, c, want;
    };
    // 40 * 2000 / 3000 = 26.67 gives 27, and the halves 1.5, -1.5 and -2.5 give 2, -2 and -3. A
    // zero divisor yields -1. The product 100000 * 100000 does not fit in 32 bits, which is why
    // the intermediate must be wider.
    for (const Row r : {Row{40, 2000, 4000, 20}, Row{40, 2000, 3000, 27}, Row{110, 100, 96, 115}, Row{1, 3, 2, 2},
                        Row{-1, 3, 2, -2}, Row{1, 1, 0, -1}, Row{100000, 100000, 100000, 100000}, Row{5, 1, -2, -3}}) {
        EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.want) << r.a << " " << r.b << " " << r.c;
    }
}

TEST(ZoomFromScale, GivesTheLargestCodeNotAboveTheScale) {
    // Scaling by 0.999 lands just under a code's own scale, so the next lower code is due. Code -9
    // is the lowest and has nothing to step down to; a smaller scale such as 0.001 still gives -9.
    for (int code = -9; code <= 10; ++code) {
        EXPECT_EQ(ZoomFromScale(GetZoomScale(code)), code) << code;
        if (code > -9 && code != 1) {
            EXPECT_EQ(ZoomFromScale(GetZoomScale(code) * 0.999), code - 1) << code;
        }
    }
    EXPECT_EQ(ZoomFromScale(1.0 / 10), -6);
    EXPECT_EQ(ZoomFromScale(0.001), -9);
    EXPECT_EQ(ZoomFromScale(3.7), 3);
}

// Every code: the image either fits (centred, whole source, no bar) or the
// source covers exactly what the destination shows; conversions round-trip.
TEST(ViewInfo, EveryCodeMapsSourceOntoDestination) {
    for (int code = -9; code <= 10; ++code) {
        for (const Size img : {Size{40, 30}, Size{4000, 3000}, Size{999, 17}}) {
            CViewInfo v = Make(img.cx, img.cy, 640, 480, code);
            SCOPED_TRACE(testing::Message() << "code " << code << " image " << img.cx << "x" << img.cy);
            // The scale comes from the zoom in force, not from the code that was asked for.
            const double s = GetZoomScale(v.m_nZoom);
            const int dispW = int(img.cx * s), dispH = int(img.cy * s);
            // A bar takes room from the other axis: the vertical one narrows the width from 640 to
            // 623, the horizontal one lowers the height from 480 to 463.
            const int availW = 640 - (v.m_bVScroll ? 17 : 0), availH = 480 - (v.m_bHScroll ? 17 : 0);
            if (!v.m_bHScroll) {
                EXPECT_LE(dispW, availW);
                EXPECT_EQ(v.m_rcSource.left, 0);
                EXPECT_EQ(v.m_rcSource.right, img.cx);
                EXPECT_EQ(v.m_rcDest.left, (availW - dispW) / 2);
                EXPECT_EQ(v.m_rcDest.Width(), dispW);
            } else {
                EXPECT_GT(dispW, availW - 17);
                EXPECT_EQ(v.m_rcDest.left, 0);
                EXPECT_GE(v.m_rcSource.left, 0);
                EXPECT_LE(v.m_rcSource.right, img.cx);
                EXPECT_EQ(v.m_rcSource.Width(), int(v.m_rcDest.Width() / s));
                // The destination holds whole enlarged pixels, so it may miss the available width
                // by less than one of them. At code 1 and below the bound is 1, which demands an
                // exact match.
                EXPECT_LT(std::abs(v.m_rcDest.right - availW), std::max(v.m_nZoom, 1));
            }
            if (!v.m_bVScroll) {
                EXPECT_EQ(v.m_rcDest.top, (availH - dispH) / 2);
            }
            // The pixel under a client point maps back onto that point.
            for (const Point q : {Point{320, 240}, Point{v.m_rcDest.left + 1, v.m_rcDest.top + 1}}) {
                Rect block, cell;
                // Points that give no block, or whose block starts past the image, have no pixel
                // to map back and are skipped.
                if (!v.ClientToImage(q, block) || block.left >= img.cx || block.top >= img.cy) continue;
                ASSERT_TRUE(v.ImageToClient({block.left, block.top}, cell));
                EXPECT_LE(cell.left, q.x);
                EXPECT_LE(cell.top, q.y);
                // From code 1 up, one image pixel fills a cell that must contain the point. Below
                // that, one screen pixel stands for int(1 / s) image pixels, and just the cell's
                // left and top are compared.
                if (v.m_nZoom >= 1) {
                    EXPECT_GT(cell.right, q.x);
                    EXPECT_GT(cell.bottom, q.y);
                    EXPECT_EQ(block.Width(), 1);
                } else {
                    EXPECT_EQ(block.Width(), int(1 / s));
                }
            }
        }
    }
}

TEST(ViewInfo, EdgeCases) {
    {  // no image: nothing changes
        CViewInfo v(kMetrics);
        v.SetClientSize(300, 200);
        // One zero side is enough for the image to count as absent. The centre (-1, -1) is the
        // mark for not yet set.
        v.SetImageSize(0, 50);
        EXPECT_EQ(v.m_rcDest, Rect{});
        EXPECT_EQ(v.m_ptCenter, (Point{-1, -1}));
        EXPECT_EQ(v.m_bHScroll + v.m_bVScroll, 0);
    }
    {  // limits of zooming: false and no fit scheduled
        CViewInfo v = Make(100, 100, 300, 200, 10);
        // Clears the request first, so that the flag still being 0 afterwards shows that the
        // refused zoom did not raise it. A zoom that succeeds sets it to 1.
        v.SetFitFrame(0);
        EXPECT_FALSE(v.ZoomIn(-1, -1));
        EXPECT_EQ(v.m_nZoom, 10);
        EXPECT_EQ(v.m_bFitFrame, 0);
        CViewInfo w = Make(3000, 2000, 300, 200, -9);
        w.SetFitFrame(0);
        EXPECT_FALSE(w.ZoomOut(-1, -1));
        EXPECT_EQ(w.m_nZoom, -9);
        EXPECT_EQ(w.m_bFitFrame, 0);
    }
    {  // a 10 x 10 image stops at -6
        CViewInfo v = Make(10, 10, 300, 200, -6);
        EXPECT_EQ(v.m_nZoom, -6);
        // The lower limit depends on the image size: -6 here, while the 3000 x 2000 image above
        // reached -9.
        EXPECT_FALSE(v.ZoomOut(-1, -1));
        EXPECT_EQ(v.m_nZoom, -6);
    }
    {  // an anchor off the image keeps the centre
        CViewInfo v = Make(2000, 2000, 300, 200, 1);
        v.SetCenter({700, 900});
        int x = 5000, y = 10;
        // ZoomAround takes the anchor by reference and rewrites both coordinates to -1, the "no
        // anchor" pair, even though y = 10 alone lies within the view.
        v.ZoomAround(2, x, y);
        EXPECT_EQ(x, -1);
        EXPECT_EQ(y, -1);
        EXPECT_TRUE(v.ZoomIn(5000, 10));
        EXPECT_EQ(v.m_ptCenter, (Point{700, 900}));
    }
    {  // code 3, 100 available: 102 wide in the middle, a 1-column strip at the right edge
        // The bar leaves 117 - 17 = 100 columns. In the middle 34 pixels of 3 columns cover 102,
        // so there is no right margin. At the right edge 33 whole pixels cover 99 and leave column
        // 99 to the margin.
        CViewInfo v = Make(1000, 1000, 117, 217, 3);
        ASSERT_TRUE(v.m_bVScroll && v.m_bHScroll);
        EXPECT_EQ(v.m_rcDest.Width(), 102);
        Rect m;
        EXPECT_FALSE(v.GetRightMargin(m));
        v.ScrollToTopRight();
        EXPECT_EQ(v.m_rcDest.right, 99);
        EXPECT_EQ(v.m_rcSource.right, 1000);
        ASSERT_TRUE(v.GetRightMargin(m));
        EXPECT_EQ(m, (Rect{99, 0, 100, 200}));
    }
    {  // smaller than the client: centred, centre reset, no bars
        CViewInfo v = Make(100, 50, 300, 200, 1);
        v.SetCenter({3, 4});
        // The requested (3, 4) is dropped because the whole image is visible; the destination
        // starts at (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
        EXPECT_EQ(v.m_ptCenter, (Point{50, 25}));
        EXPECT_EQ(v.m_rcDest, (Rect{100, 75, 200, 125}));
        EXPECT_EQ(v.m_bHScroll + v.m_bVScroll, 0);
        EXPECT_TRUE(v.IsCentered());
    }
    {  // before a centre is set a requested one is ignored
        CViewInfo v(kMetrics);
        // The rectangles are written directly, since the size setters would run the calculation
        // and set a centre. That way the first Recalc meets an unset centre and takes the middle,
        // and the second accepts (10, 10).
        v.m_rcImage = {0, 0, 1000, 1000};
        v.m_rcClient = {0, 0, 200, 200};
        v.Recalc(10, 10);
        EXPECT_EQ(v.m_ptCenter, (Point{500, 500}));
        v.Recalc(10, 10);
        EXPECT_EQ(v.m_ptCenter, (Point{10, 10}));
        // A centre this close to the edge would put the source's left below zero, so it is held at
        // 0 while the centre itself stays (10, 10).
        EXPECT_EQ(v.m_rcSource.left, 0);
    }
    {  // the block one screen pixel covers
        Rect b;
        CViewInfo v0 = Make(3000, 3000, 300, 200, 0);
        ASSERT_TRUE(v0.ClientToImage({10, 10}, b));
        // At code 0 one screen pixel spans 1.5 image pixels, and the block width is cut down to 1.
        EXPECT_EQ(b.Width(), 1);
        CViewInfo v3 = Make(3000, 3000, 300, 200, -3);
        ASSERT_TRUE(v3.ClientToImage({10, 10}, b));
        EXPECT_EQ(b.Width(), 4);
        EXPECT_EQ(b.Height(), 4);
    }
}

TEST(ViewInfo, ZoomAroundKeepsThePointedPixel) {
    for (int code = -9; code < 10; ++code) {
        for (const bool in : {true, false}) {
            // There is no code below -9, so zooming out from it would be refused.
            if (!in && code == -9) continue;
            CViewInfo v = Make(6000, 4000, 800, 600, code);
            v.SetCenter({2500, 1800});
            // A third of the way into the shown image, off the view's middle.
            const Rect& d = v.m_rcDest;
            // The width and height are capped at the client size so that the point stays in view
            // when the destination is larger. Being off the middle matters: at the middle, a zoom
            // that ignored the anchor would pass as well.
            const Point q{d.left + std::min(d.Width(), 800) / 3, d.top + std::min(d.Height(), 600) / 3};
            Point before, after;
            ASSERT_TRUE(v.ClientToImagePoint(q, before));
            // Taken before the zoom, because the comparison below needs both bars on both sides of
            // the step.
            const bool scrolled = v.m_bHScroll && v.m_bVScroll;
            ASSERT_TRUE(in ? v.ZoomIn(q.x, q.y) : v.ZoomOut(q.x, q.y)) << code;
            ASSERT_TRUE(v.ClientToImagePoint(q, after));
            // An image that fits the view is centred whatever the anchor.
            if (!(v.m_bHScroll && v.m_bVScroll && scrolled)) continue;
            // Up to rounding: the anchor and the view's middle are each taken
            // to whole pixels, and the centre to a whole pixel again, so the
            // point may move by one screen pixel of the new zoom (counted in
            // image pixels) and one image pixel more.
            const int tol = std::max(1, int(std::ceil(1 / v.Scale()))) + 1;
            // With code 0 in force a screen pixel is 1.5 image pixels, so the tolerance is 2 + 1 =
            // 3; at code 3 it is 1 + 1 = 2.
            EXPECT_LE(std::abs(after.x - before.x), tol) << "code " << code << (in ? " in" : " out");
            EXPECT_LE(std::abs(after.y - before.y), tol) << "code " << code << (in ? " in" : " out");
            EXPECT_EQ(v.m_bFitFrame, 1);
        }
    }
}

TEST(ViewInfo, MarginsAndDestinationTileTheClient) {
    for (int code : {-2, 0, 1, 3}) {
        // A small image, a wide one and a tall one give different combinations of bars and margins
        // at the four codes.
        for (const Size img : {Size{90, 40}, Size{2000, 30}, Size{30, 2000}}) {
            CViewInfo v = Make(img.cx, img.cy, 300, 200, code);
            SCOPED_TRACE(testing::Message() << "code " << code << " image " << img.cx << "x" << img.cy);
            int covered[200][300] = {};
            // Counts how often each client pixel is painted. The clipping is needed because a
            // destination of whole enlarged pixels can reach past the client, which would index
            // outside the array.
            auto paint = [&](const Rect& r) {
                for (int y = std::max(r.top, 0); y < std::min(r.bottom, 200); ++y)
                    for (int x = std::max(r.left, 0); x < std::min(r.right, 300); ++x) ++covered[y][x];
            };
            paint(v.m_rcDest);
            Rect m;
            // A margin is painted when its getter returns true; on false the rectangle must not be
            // used, as m may still hold the previous margin.
            if (v.GetLeftMargin(m)) paint(m);
            if (v.GetRightMargin(m)) paint(m);
            if (v.GetTopMargin(m)) paint(m);
            if (v.GetBottomMargin(m)) paint(m);
            const int right = 300 - (v.m_bVScroll ? 17 : 0), bottom = 200 - (v.m_bHScroll ? 17 : 0);
            // A count of 0 is a gap that would keep old screen contents, and 2 is an overlap that
            // would be drawn twice. The area under the bars is left out.
            for (int y = 0; y < bottom; ++y)
                for (int x = 0; x < right; ++x) ASSERT_EQ(covered[y][x], 1) << x << "," << y;
        }
    }
}

TEST(ViewInfo, CopyRectanglesKeepWholeGroupsAtTwoThirds) {
    CViewInfo v = Make(900, 600, 2000, 2000, 0);
    // Code 0 shows three image pixels as two screen pixels, so 900 columns become 600.
    ASSERT_EQ(v.m_rcDest.Width(), 600);
    Rect src, dst;
    ASSERT_TRUE(v.BlitRects(nullptr, 900, 600, src, dst));
    EXPECT_EQ(src, v.m_rcSource);
    EXPECT_EQ(dst, v.m_rcDest);
    // Neither 100 nor 200 is a multiple of 3, so the copy has to grow outwards to whole groups:
    // its right edge must reach at least 201. The image starts at the even column (2000 - 600) / 2
    // = 700, so an even destination edge is also a group edge.
    const Rect region{100, 50, 200, 51};
    ASSERT_TRUE(v.BlitRects(&region, 900, 600, src, dst));
    EXPECT_EQ(dst.left % 2, 0);
    EXPECT_EQ(dst.Width() % 2, 0);
    EXPECT_EQ(src.right % 3, 0);
    EXPECT_LE(src.left, region.left);
    EXPECT_GE(src.right, region.right);
    // Floor, not truncation, on the way back.
    EXPECT_EQ(src.left, int(std::floor((dst.left - v.m_rcDest.left) / (2.0 / 3.0))));
    // The region starts at column 1000, past the 900 columns of the image, so there is nothing to
    // copy.
    const Rect outside{1000, 0, 1100, 10};
    EXPECT_FALSE(v.BlitRects(&outside, 900, 600, src, dst));
    // At code 3 the copy covers exactly the region's enlarged pixels.
    CViewInfo z = Make(100, 100, 400, 400, 3);
    // Columns 10 to 12 become offsets 30 to 36 and row 20 becomes 60 to 63, measured from the
    // destination's corner.
    const Rect r3{10, 20, 12, 21};
    ASSERT_TRUE(z.BlitRects(&r3, 100, 100, src, dst));
    EXPECT_EQ(src, r3);
    EXPECT_EQ(dst, (Rect{z.m_rcDest.left + 30, z.m_rcDest.top + 60, z.m_rcDest.left + 36, z.m_rcDest.top + 63}));
}

// The room is measured from the frame's left and top to the far edges of mdi. If one side does not
// fit, it is cut to that room and the other side grows by 17 for the scroll bar: 216 + 17 = 233 by
// 120 - 10 = 110. In the row with no room for the bar, 240 - 10 = 230 holds 216 but not 233, so
// the frame is left alone.
TEST(ViewInfo, FitFrameDecisions) {
    struct Row {
        const char* what;
        bool normal;
        Rect mdi, frame;
        int fit;  // the pending request
        FitFrameDecision want;
    };
    // Image 200 x 100 at code 1: wanted 216 x 139.
    const Row rows[] = {
        {"not shown normal", false, {0, 0, 1000, 1000}, {0, 0, 50, 50}, 1, {false, {}, false}},
        {"nothing pending", true, {0, 0, 1000, 1000}, {0, 0, 50, 50}, 0, {false, {}, false}},
        {"both fit", true, {0, 0, 1000, 1000}, {10, 10, 50, 50}, 1, {true, {216, 139}, true}},
        {"only the width fits", true, {0, 0, 1000, 120}, {10, 10, 60, 60}, 1, {true, {233, 110}, false}},
        {"only the height fits", true, {0, 0, 150, 1000}, {10, 10, 60, 60}, 1, {true, {140, 139 + 17}, false}},
        {"width fits but no room for the bar", true, {0, 0, 240, 120}, {10, 10, 60, 60}, 1, {false, {}, false}},
        {"neither fits", true, {0, 0, 100, 100}, {10, 10, 60, 60}, 1, {false, {}, false}},
    };
    for (const Row& r : rows) {
        // A new view for each row, because FitFrame consumes the pending request.
        CViewInfo v = Make(200, 100, 500, 500, 1);
        v.SetFitFrame(r.fit);
        const FitFrameDecision d = v.FitFrame(r.normal, r.mdi, r.frame);
        EXPECT_EQ(d.resize, r.want.resize) << r.what;
        EXPECT_EQ(d.size, r.want.size) << r.what;
        EXPECT_EQ(d.fitted, r.want.fitted) << r.what;
        // The request is gone whatever the outcome, even when the frame was not shown normal, so a
        // refused fit is not retried later.
        EXPECT_EQ(v.m_bFitFrame, 0) << r.what;
    }
}

TEST(ViewInfo, ScrollPositionsAndCorners) {
    // With both bars the view shows 200 x 100 of the image.
    CViewInfo v = Make(1000, 800, 217, 117, 1);
    ASSERT_TRUE(v.m_bHScroll && v.m_bVScroll);
    // Bar 0 is horizontal and 1 vertical. A position past the end stops at the maximum, and an
    // unknown bar such as 2 changes nothing.
    v.SetScrollPos(0, 300);
    EXPECT_EQ(v.m_rcSource.left, 300);
    v.SetScrollPos(1, 5000);
    EXPECT_EQ(v.m_rcSource.top, v.m_nVScrollMax);
    v.SetScrollPos(2, 0);
    EXPECT_EQ(v.m_rcSource.left, 300);
    v.ScrollToBottomRight();
    EXPECT_EQ(v.m_rcSource.right, 1000);
    EXPECT_EQ(v.m_rcSource.bottom, 800);
    v.ScrollToTopLeft();
    EXPECT_EQ(v.m_rcSource.left, 0);
    EXPECT_EQ(v.m_rcSource.top, 0);
    v.ScrollToBottomLeft();
    EXPECT_EQ(v.m_rcSource.left, 0);
    EXPECT_EQ(v.m_rcSource.bottom, 800);
    v.Center();
    EXPECT_TRUE(v.IsCentered());
}

TEST(ViewInfo, SubPixelPointsAtCodeThree) {
    CViewInfo v = Make(100, 100, 400, 400, 3);
    Rect cell;
    ASSERT_TRUE(v.ImageToClient({10, 10}, cell));
    Point p;
    ASSERT_TRUE(v.ImageToClientPoint({10, 10}, 10.0, 10.0, p));
    // A whole coordinate means the middle of its pixel: (0 + 0.5) * 3 = 1.5, cut to column 1 of
    // the 3-column cell.
    EXPECT_EQ(p, (Point{cell.left + 1, cell.top + 1}));
    ASSERT_TRUE(v.ImageToClientPoint({10, 10}, 10.5, 10.5, p));
    // Half a pixel further is the pixel's far edge: (0.5 + 0.5) * 3 = 3, the first column of the
    // next cell.
    EXPECT_EQ(p, (Point{cell.left + 3, cell.top + 3}));
}

}  // namespace
}  // namespace lumivex
