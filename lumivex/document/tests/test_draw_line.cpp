// The line tool over views with a real geometry: the screen positions of
// image points, the states and their transitions, the mouse capture, the
// primitives every view paints and the rectangles it repaints, and the
// line-drawing tool's release (also while the history is edited).
#include "DocTestSupport.h"

#include "lumivex/DrawLine.h"
#include "lumivex/ViewInfo.h"
#include "qorcim/ImageHistoryNode.h"

namespace {

using namespace doctest;
using lumivex::CViewInfo;
using lumivex::OverlayList;
using lumivex::OverlayPrimitive;
using lumivex::Point;

// A view with a geometry, a client area, the mouse capture and a record of
// what it was asked to repaint. `captured` stands for every window of the
// program: another holds the capture when `elsewhere` is set.
class LineView : public FakeView {
public:
    LineView(const std::shared_ptr<CLumivexDoc>& doc, int zoom, Rect source, Rect dest, Rect client) : FakeView(doc) {
        info.m_nZoom = zoom;
        info.m_rcSource = source;
        info.m_rcDest = dest;
        info.m_rcClient = client;
        info.m_rcImage = {0, 0, doc->m_pImage->GetWidth(), doc->m_pImage->GetHeight()};
    }
    const CViewInfo* GetViewInfo() const override { return &info; }
    Rect GetClientRect() const override { return info.m_rcClient; }
    void InvalidateClientRect(const Rect& r) override { invalidated.push_back(r); }
    void InvalidateAll() override { ++wholeInvalidations; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    bool HasCapture() const override { return captured; }
    bool AnyCapture() const override { return captured || elsewhere; }

    CViewInfo info;
    std::vector<Rect> invalidated;
    int wholeInvalidations = 0;
    bool captured = false;
    bool elsewhere = false;
};

class DrawFrame : public FakeFrame {
public:
    using FakeFrame::FakeFrame;
    lumivex::Colour GetDrawColor() const override { return lumivex::MakeColour(255, 255, 255); }
};

class Line : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        services.frame = &draw;
        docs = std::make_unique<lumivex::CDocumentList>(services);
        draw.list = docs.get();
        doc = docs->OpenDocumentFile(Root("line.fits").string());
        ASSERT_TRUE(doc);
        // The 16 x 12 image at 4 x from the client's origin, and at 1 x
        // centred in a larger client area.
        near = std::make_unique<LineView>(doc, 4, Rect{0, 0, 16, 12}, Rect{0, 0, 64, 48}, Rect{0, 0, 64, 48});
        far = std::make_unique<LineView>(doc, 1, Rect{0, 0, 16, 12}, Rect{20, 10, 36, 22}, Rect{0, 0, 56, 32});
    }
    void TearDown() override {
        near.reset();
        far.reset();
        doc.reset();
        docs.reset();
        DocFixture::TearDown();
    }
    static OverlayList Overlay(const CDrawLine& line, const LineView& view) {
        OverlayList out;
        line.AppendOverlay(view, out);
        return out;
    }
    static OverlayPrimitive Band(Point a, Point b) {
        OverlayPrimitive p;
        p.points = {a, b};
        return p;
    }
    static OverlayPrimitive Dotted(Point a, Point b) {
        OverlayPrimitive p = Band(a, b);
        p.pen = OverlayPrimitive::Pen::Dot;
        p.xorMode = false;
        p.background = 0;
        return p;
    }

    DrawFrame draw{manager};
    std::unique_ptr<lumivex::CDocumentList> docs;
    std::shared_ptr<CLumivexDoc> doc;
    std::unique_ptr<LineView> near, far;
};

TEST_F(Line, ScreenPositionsAreTheCentresOfTheShownPixels) {
    struct Case {
        int zoom;
        Rect source, dest;
        Point pixel, want;
    };
    const Case cases[] = {
        // At 4 x pixel (10, 20) covers (40, 80, 44, 84).
        {4, {0, 0, 100, 100}, {0, 0, 400, 400}, {10, 20}, {42, 82}},
        // Scrolled: the origin (8, 4) and a client offset (3, 5).
        {2, {8, 4, 40, 30}, {3, 5, 67, 57}, {10, 5}, {8, 8}},
        // A pixel scrolled out of the view gives the client origin.
        {4, {0, 0, 16, 12}, {0, 0, 64, 48}, {20, 3}, {0, 0}},
        {1, {4, 0, 16, 12}, {0, 0, 12, 12}, {3, 3}, {0, 0}},
        // At half size one client pixel per two image pixels; the shown
        // rectangle reaches one pixel further.
        {-1, {0, 0, 16, 12}, {10, 10, 18, 16}, {15, 11}, {17, 15}},
        {-1, {0, 0, 16, 12}, {10, 10, 18, 16}, {4, 2}, {12, 11}},
    };
    for (const Case& c : cases) {
        LineView view(doc, c.zoom, c.source, c.dest, {0, 0, 500, 500});
        const Point p = CDrawLine::ScreenPosition(view, c.pixel);
        EXPECT_EQ(p, c.want) << "zoom " << c.zoom << " pixel " << c.pixel.x << "," << c.pixel.y;
    }
    FakeView none(doc);
    EXPECT_EQ(CDrawLine::ScreenPosition(none, {3, 3}), (Point{0, 0}));
}

TEST_F(Line, ADragShowsABandInEveryViewAndFinishesAsADottedLine) {
    CDrawLine& picker = doc->m_LineMeasure;
    // Client (21, 30) at 4 x is image pixel (5, 7).
    ASSERT_EQ(picker.OnLButtonDown(near.get(), {21, 30}), 1);
    EXPECT_EQ(picker.GetState(), CDrawLine::kStatePressed);
    EXPECT_TRUE(near->captured);
    EXPECT_EQ(Overlay(picker, *near), OverlayList{Band({22, 30}, {22, 30})});
    EXPECT_EQ(Overlay(picker, *far), OverlayList{Band({25, 17}, {25, 17})});

    near->invalidated.clear();
    far->invalidated.clear();
    picker.OnMouseMove({9, 13});  // pixel (2, 3)
    EXPECT_EQ(picker.GetState(), CDrawLine::kStateDragging);
    Point s, e;
    picker.GetPoints(s, e);
    EXPECT_EQ(s, (Point{5, 7}));
    EXPECT_EQ(e, (Point{2, 3}));
    EXPECT_EQ(Overlay(picker, *near), OverlayList{Band({22, 30}, {10, 14})});
    EXPECT_EQ(Overlay(picker, *far), OverlayList{Band({25, 17}, {22, 13})});
    // The old band's place and the new one's, in both views.
    EXPECT_EQ(near->invalidated, (std::vector<Rect>{{22, 30, 23, 31}, {10, 14, 23, 31}}));
    EXPECT_EQ(far->invalidated, (std::vector<Rect>{{25, 17, 26, 18}, {22, 13, 26, 18}}));

    picker.CancelDrag();
    EXPECT_EQ(picker.GetState(), CDrawLine::kStateFinished);
    EXPECT_FALSE(near->captured);
    EXPECT_EQ(Overlay(picker, *near), OverlayList{Dotted({22, 30}, {10, 14})});

    near->invalidated.clear();
    picker.Clear();
    EXPECT_EQ(picker.GetState(), CDrawLine::kStateNone);
    EXPECT_TRUE(Overlay(picker, *near).empty());
    EXPECT_EQ(near->invalidated, (std::vector<Rect>{{10, 14, 23, 31}}));
}

TEST_F(Line, TheDrawingToolShowsNoFinishedLine) {
    CDrawLine& tool = doc->m_LineDraw;
    ASSERT_EQ(tool.OnLButtonDown(near.get(), {21, 30}), 1);
    tool.CancelDrag();
    EXPECT_EQ(tool.GetState(), CDrawLine::kStateFinished);
    EXPECT_TRUE(Overlay(tool, *near).empty());
    // The document gathers all three tools for its views.
    ASSERT_EQ(doc->m_LineGraph2D.OnLButtonDown(near.get(), {1, 1}), 1);
    EXPECT_EQ(doc->BuildViewOverlay(*near), OverlayList{Band({2, 2}, {2, 2})});
}

TEST_F(Line, NothingStartsOffTheImageOrWhileAnotherWindowHoldsTheCapture) {
    CDrawLine& line = doc->m_LineGraph2D;
    // Left of the centred image in the far view.
    EXPECT_EQ(line.OnLButtonDown(far.get(), {5, 15}), 0);
    EXPECT_EQ(line.GetState(), CDrawLine::kStateNone);
    EXPECT_FALSE(far->captured);
    near->elsewhere = true;
    EXPECT_EQ(line.OnLButtonDown(near.get(), {21, 30}), 0);
    EXPECT_EQ(line.GetState(), CDrawLine::kStateNone);
    EXPECT_FALSE(near->captured);
    near->elsewhere = false;
    ASSERT_EQ(line.OnLButtonDown(near.get(), {21, 30}), 1);
    // A second press during the drag is not a new line.
    EXPECT_EQ(line.OnLButtonDown(far.get(), {25, 15}), 0);
    Point s, e;
    line.GetPoints(s, e);
    EXPECT_EQ(s, (Point{5, 7}));
}

TEST_F(Line, TheEndFollowsOnlyOverTheImageAndIsHeldInsideTheClientArea) {
    CDrawLine& line = doc->m_LineGraph2D;
    ASSERT_EQ(line.OnLButtonDown(far.get(), {25, 17}), 1);  // pixel (5, 7)
    Point s, e;
    struct Step {
        Point client, end;
    };
    // In the margin the end stays; beyond the client area the point is
    // held at its edge first (the far view's image ends inside it).
    for (const Step& st :
         {Step{{30, 20}, {10, 10}}, Step{{5, 5}, {10, 10}}, Step{{35, 21}, {15, 11}}, Step{{-40, 12}, {15, 11}}}) {
        line.OnMouseMove(st.client);
        line.GetPoints(s, e);
        EXPECT_EQ(e, st.end) << st.client.x << "," << st.client.y;
    }
    ASSERT_EQ(doc->m_LineMeasure.OnLButtonDown(near.get(), {4, 4}), 1);
    doc->m_LineMeasure.OnMouseMove({900, 900});  // held at (63, 47): pixel (15, 11)
    doc->m_LineMeasure.GetPoints(s, e);
    EXPECT_EQ(e, (Point{15, 11}));
}

TEST_F(Line, AScrolledOutEndRunsToTheClientOrigin) {
    CDrawLine& line = doc->m_LineGraph2D;
    ASSERT_EQ(line.OnLButtonDown(near.get(), {21, 30}), 1);
    line.OnMouseMove({60, 44});  // pixel (15, 11)
    line.CancelDrag();
    // The near view scrolls so that the end is no longer shown.
    near->info.m_rcSource = {0, 0, 8, 12};
    near->info.m_rcDest = {0, 0, 32, 48};
    EXPECT_EQ(Overlay(line, *near), OverlayList{Dotted({22, 30}, {0, 0})});
}

TEST_F(Line, TheDrawingToolsReleaseDrawsAndRebuildsTheLinesRectangle) {
    CDrawLine& tool = doc->m_LineDraw;
    ASSERT_EQ(tool.OnLButtonDown(near.get(), {21, 30}), 1);  // (5, 7)
    near->received.clear();
    far->received.clear();
    near->invalidated.clear();
    tool.OnLButtonUp({9, 13});  // (2, 3)
    EXPECT_EQ(tool.GetState(), CDrawLine::kStateFinished);
    EXPECT_FALSE(near->captured);
    EXPECT_EQ(doc->m_pImage->HistoryNode()->name(), "draw_line");
    EXPECT_TRUE(doc->IsModified());
    std::vector<Rect> rebuilt;
    for (const Received& r : near->received)
        if (r.message == lumivex::WM_UPDATE_PREVIEW && r.rect) rebuilt.push_back(*r.rect);
    EXPECT_EQ(rebuilt, (std::vector<Rect>{{2, 3, 6, 8}}));
    for (const Received& r : far->received) EXPECT_FALSE(r.message == lumivex::WM_UPDATE_PREVIEW && r.rect);
    ASSERT_FALSE(near->invalidated.empty());
    // The client rectangles of (2, 3) and (5, 7) at 4 x, one pixel more.
    EXPECT_EQ(near->invalidated.back(), (Rect{8, 12, 25, 33}));
    EXPECT_EQ(near->wholeInvalidations, 0);
    // A release with the button already up draws nothing more.
    const auto node = doc->m_pImage->HistoryNode();
    tool.OnLButtonUp({40, 40});
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
}

TEST_F(Line, AnEndOutOfTheViewRepaintsTheWholeView) {
    CDrawLine& tool = doc->m_LineDraw;
    ASSERT_EQ(tool.OnLButtonDown(near.get(), {21, 30}), 1);
    tool.OnMouseMove({60, 44});  // (15, 11)
    // Scrolled while dragging: the start is no longer shown.
    near->info.m_rcSource = {8, 0, 16, 12};
    near->info.m_rcDest = {0, 0, 32, 48};
    near->info.m_rcClient = {0, 0, 32, 48};
    tool.OnLButtonUp({2000, 2000});  // held at (31, 47): pixel (15, 11)
    Point s, e;
    tool.GetPoints(s, e);
    EXPECT_EQ(e, (Point{15, 11}));
    EXPECT_EQ(tool.GetState(), CDrawLine::kStateFinished);
    EXPECT_EQ(near->wholeInvalidations, 1);
}

TEST_F(Line, WhileTheHistoryIsEditedTheReleaseAsksForTheTarget) {
    Plus(*doc, 3.0);
    Plus(*doc, 5.0);
    ASSERT_TRUE(doc->SeekHistory(1, true));
    CDrawLine& tool = doc->m_LineDraw;
    const auto node = doc->m_pImage->HistoryNode();

    prompter.historyAnswers = {2};  // cancelled: the drag ends, nothing is drawn
    ASSERT_EQ(tool.OnLButtonDown(near.get(), {21, 30}), 1);
    tool.OnLButtonUp({9, 13});
    EXPECT_EQ(prompter.historyAsked, 1);
    EXPECT_EQ(tool.GetState(), CDrawLine::kStateFinished);
    EXPECT_FALSE(near->captured);
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
    // Moves and releases with the button up do nothing, and ask nothing.
    tool.OnMouseMove({40, 40});
    tool.OnLButtonUp({40, 40});
    EXPECT_EQ(prompter.historyAsked, 1);

    prompter.historyAnswers = {6};  // a duplicate receives the line
    const int count = docs->GetDocumentCount();
    ASSERT_EQ(tool.OnLButtonDown(near.get(), {21, 30}), 1);
    tool.OnLButtonUp({9, 13});
    ASSERT_EQ(docs->GetDocumentCount(), count + 1);
    const auto& duplicate = docs->Documents().back();
    ASSERT_NE(duplicate, doc);
    EXPECT_EQ(duplicate->m_pImage->HistoryNode()->name(), "draw_line");
    EXPECT_TRUE(doc->m_pImage->HistoryNode()->is_same(node));
}

TEST_F(Line, DeactivationEndsTheDragsOfAllThreeTools) {
    ASSERT_EQ(doc->m_LineGraph2D.OnLButtonDown(near.get(), {21, 30}), 1);
    doc->CancelLineDrags();
    for (const CDrawLine* l : {&doc->m_LineDraw, &doc->m_LineGraph2D, &doc->m_LineMeasure})
        EXPECT_NE(l->GetState(), CDrawLine::kStatePressed);
    EXPECT_EQ(doc->m_LineGraph2D.GetState(), CDrawLine::kStateFinished);
    EXPECT_FALSE(near->captured);
    // A view that goes away is no longer the tool's.
    ASSERT_EQ(doc->m_LineDraw.OnLButtonDown(far.get(), {25, 17}), 1);
    far.reset();
    doc->m_LineDraw.OnMouseMove({30, 20});
    doc->m_LineDraw.OnLButtonUp({30, 20});
    EXPECT_EQ(doc->m_LineDraw.GetState(), CDrawLine::kStatePressed);
    doc->CancelLineDrags();
    EXPECT_EQ(doc->m_LineDraw.GetState(), CDrawLine::kStateFinished);
}

}  // namespace
