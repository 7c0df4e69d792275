// The rubber-band selection: drag arithmetic (threshold, quadrants,
// centring, clamps), hit codes, move and resize by the outline, SetFromRect,
// the feedback as overlay primitives with its repaints, the mirror into the
// document's image selection against a numpy oracle, and the clipboard
// record.
#include "SelectionTestSupport.h"

#include "qorimg/ImageMask.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace doctest;
using lumivex::CSelection;
using lumivex::OverlayPrimitive;
using lumivex::Point;
using Kind = OverlayPrimitive::Kind;
using Pen = OverlayPrimitive::Pen;

// Short names for the modifier bits; the tests OR them together and compare them directly with
// what GetKeyFlags returns.
constexpr int kShift = lumivex::kKeyShift;
constexpr int kCtrl = lumivex::kKeyCtrl;

// Edges come out in the order left, top, right, bottom, the same order as the brace literals in
// the tables, so a failure message can be held against its row.
std::string Str(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return s.str();
}

// A 200 x 150 image centred at 100 % in a 300 x 200 client area: pixel
// (x, y) is at client (x + 50, y + 25).
class Selection : public DocFixture {
protected:
    // The base set-up has to run first, as the blank document is built from the fixture's services
    // and manager. The offsets follow from centring: (300 - 200) / 2 = 50 and (200 - 150) / 2 =
    // 25.
    void SetUp() override {
        DocFixture::SetUp();
        doc = BlankDoc(services, manager, 200, 150);
        view = std::make_unique<ToolView>(doc, 300, 200, 1);
    }
    // Teardown runs in the reverse order of construction: the view goes while its document still
    // lives, and both go before the base fixture.
    void TearDown() override {
        view.reset();
        doc.reset();
        DocFixture::TearDown();
    }
    // A finished document selection made by the numbers.
    void Finished(const Rect& r, int shape = CSelection::kShapeBox) {
        // A failing ASSERT leaves only this helper, not the test that called it, so the caller
        // would go on without the selection it asked for.
        ASSERT_TRUE(doc->m_Selection.SetFromRect(view.get(), shape, r));
    }

    // Shared because the views are constructed from the same pointer; the fixture drops its own
    // reference only after its view has gone.
    std::shared_ptr<CLumivexDoc> doc;
    std::unique_ptr<ToolView> view;
};

// Later tests write client coordinates as plain numbers based on the offset (50, 25). If the
// placement changes, this test fails first and explains the rest.
TEST_F(Selection, TheViewPlacesTheImageAsTheTestsAssume) {
    EXPECT_EQ(view->At(0, 0).x, 50);
    EXPECT_EQ(view->At(0, 0).y, 25);
}

// The threshold is a straight-line distance and 10 itself is still a click: (6, 8) gives 36 + 64 =
// 100 and stays pressed, (7, 8) gives 49 + 64 = 113 and drags. Neither the sum of the offsets nor
// the larger one alone would fit these rows.
TEST_F(Selection, ADragStartsBeyondTenClientPixels) {
    struct Row {
        int dx, dy, state;
    };
    for (const Row r : {Row{10, 0, 1}, Row{11, 0, 2}, Row{0, -10, 1}, Row{6, 8, 1}, Row{7, 8, 2}, Row{-8, -7, 2}}) {
        CSelection s;
        const Point p = view->At(100, 70);
        s.OnLButtonDown(view.get(), p, 1);
        ASSERT_EQ(s.GetState(), CSelection::kStatePressed);
        EXPECT_TRUE(view->captured);
        // The offsets are added in client pixels, not image pixels, because the threshold applies
        // to the pointer's travel on screen.
        s.OnMouseMove({p.x + r.dx, p.y + r.dy});
        EXPECT_EQ(s.GetState(), r.state) << r.dx << " " << r.dy;
        // Cancel must give the capture back from the pressed state as well as from a running drag;
        // both occur in the table, and the next row needs the capture free for its press.
        s.Cancel();
        EXPECT_FALSE(view->captured);
        EXPECT_EQ(s.GetState(), CSelection::kStateNone);
    }
}

// Rectangles are half open while the pointer's pixel belongs to the band, so a drag from 10 to 30
// ends at right = 31. Dragging up or left swaps the edges but still keeps the start pixel inside.
TEST_F(Selection, ADragShapesItsRectangleByKeysAndStaysInTheImage) {
    struct Row {
        const char* name;
        Point start, pointer;  // image pixels (the pointer may be off the image)
        int keys, constrain;
        Rect want;
    };
    // Ctrl mirrors the drag about the start, cut to the room on the nearer side: from x = 5, a
    // distance of 15 becomes 5 and gives 0 to 11. Shift takes the larger offset as the side, cut
    // to the image: from (190, 10) to (199, 60) it is 50, cut to 9, giving 10 x 10 pixels. With no
    // offset along one axis, shift alone leaves a single pixel. With both keys the cut comes from
    // the nearest edge: from (3, 4) it is 3. Constrain 0 makes the keys irrelevant to the shape.
    const Row rows[] = {
        {"down right", {10, 10}, {30, 40}, 0, 1, {10, 10, 31, 41}},
        {"up left", {30, 40}, {10, 10}, 0, 1, {10, 10, 31, 41}},
        {"beyond the bottom right", {190, 140}, {250, 200}, 0, 1, {190, 140, 200, 150}},
        {"beyond the top left", {5, 5}, {-20, -30}, 0, 1, {0, 0, 6, 6}},
        {"ctrl centres", {50, 50}, {60, 55}, kCtrl, 1, {40, 45, 61, 56}},
        {"ctrl at the left edge", {5, 50}, {20, 50}, kCtrl, 1, {0, 50, 11, 51}},
        {"ctrl toward the right edge", {195, 50}, {180, 50}, kCtrl, 1, {191, 50, 200, 51}},
        {"ctrl unconstrained", {50, 50}, {60, 55}, kCtrl, 0, {50, 50, 61, 56}},
        {"shift right down", {10, 10}, {30, 20}, kShift, 1, {10, 10, 31, 31}},
        {"shift right up", {50, 50}, {60, 30}, kShift, 1, {50, 30, 71, 51}},
        {"shift left up", {50, 50}, {45, 20}, kShift, 1, {20, 20, 51, 51}},
        {"shift left down", {50, 50}, {40, 70}, kShift, 1, {30, 50, 51, 71}},
        {"shift on the start row", {50, 50}, {70, 50}, kShift, 1, {50, 50, 51, 51}},
        {"shift on the start column above", {50, 50}, {50, 30}, kShift, 1, {50, 50, 51, 51}},
        {"shift stops at the right edge", {190, 10}, {199, 60}, kShift, 1, {190, 10, 200, 20}},
        {"shift ctrl centres the square", {50, 50}, {60, 55}, kShift | kCtrl, 1, {40, 40, 61, 61}},
        {"shift ctrl near the corner", {3, 4}, {20, 30}, kShift | kCtrl, 1, {0, 1, 7, 8}},
        {"shift unconstrained", {10, 10}, {30, 20}, kShift, 0, {10, 10, 31, 21}},
    };
    for (const Row& r : rows) {
        CSelection s;
        // The keys are set before the press and stay held through move and release, so the flags
        // read back at the end equal the row's keys exactly.
        view->keys = r.keys;
        s.OnLButtonDown(view.get(), view->At(r.start.x, r.start.y), r.constrain);
        s.OnMouseMove(view->At(r.pointer.x, r.pointer.y));
        Rect got;
        ASSERT_TRUE(s.GetRect(&got)) << r.name;
        EXPECT_EQ(got, r.want) << r.name << ": " << Str(got);
        // A release returns 2 after a real drag. It also resets the constrain setting to 0, while
        // the key flags stay readable.
        EXPECT_EQ(s.OnLButtonUp(view->At(r.pointer.x, r.pointer.y)), 2) << r.name;
        EXPECT_EQ(s.GetConstrain(), 0) << r.name;
        EXPECT_EQ(s.GetKeyFlags(), r.keys) << r.name;
    }
}

// A press and release without a drag returns 1 and selects the single pixel under the pointer. The
// keys of the press and those of the release are combined, so shift from the press survives
// although it is up again at the release.
TEST_F(Selection, AClickFinishesOnePixelAndKeysAreOredAtTheRelease) {
    CSelection s;
    view->keys = kShift;
    s.OnLButtonDown(view.get(), view->At(20, 30), 1);
    view->keys = kCtrl | 4;
    EXPECT_EQ(s.OnLButtonUp(view->At(20, 30)), 1);
    Rect r;
    ASSERT_TRUE(s.GetRect(&r));
    EXPECT_EQ(r, (Rect{20, 30, 21, 31}));
    EXPECT_EQ(s.GetState(), CSelection::kStateFinished);
    EXPECT_EQ(s.GetKeyFlags(), kShift | kCtrl | 4);
    EXPECT_FALSE(view->captured);
    // A second release finds a finished selection, returns 0 and has nothing more to end.
    EXPECT_EQ(s.OnLButtonUp(view->At(20, 30)), 0);
}

// A press needs both a point on the image and a free capture. SelectAll refuses in the same way
// while something else holds the capture, then works as soon as it is free.
TEST_F(Selection, APressOffTheImageOrUnderAnotherCaptureStartsNothing) {
    CSelection s;
    s.OnLButtonDown(view.get(), {10, 10}, 1);  // the margin left of the image
    EXPECT_EQ(s.GetState(), CSelection::kStateNone);
    view->otherCapture = true;
    s.OnLButtonDown(view.get(), view->At(5, 5), 1);
    EXPECT_EQ(s.GetState(), CSelection::kStateNone);
    s.SelectAll(view.get());
    EXPECT_EQ(s.GetState(), CSelection::kStateNone);
    view->otherCapture = false;
    s.SelectAll(view.get());
    Rect r;
    ASSERT_TRUE(s.GetRect(&r));
    EXPECT_EQ(r, (Rect{0, 0, 200, 150}));
    EXPECT_TRUE(s.IsWholeImage());
}

// Codes: 1 outside, 2 inside, 10 left, 11 right, 12 top, 15 bottom, 13 top-left or bottom-right,
// 14 top-right, 16 bottom-left. Both corners of 13 share one code, so the corner flag is 1 for
// bottom-right and 0 otherwise.
TEST_F(Selection, TheOutlineAnswersHitCodesInItsOrder) {
    // Client outline (70, 45, 110, 75); bands 4 pixels each side of it.
    Finished({20, 20, 60, 50});
    struct Row {
        Point p;
        int code, corner;
    };
    // The order matters where zones overlap: (72, 47) lies near the top-left corner but counts as
    // inside, while (90, 74) and (108, 73) also lie inside the rectangle and still answer bottom
    // and bottom-right. The bands end after 4 pixels: (67, 60) hits the left one, (65, 60) misses
    // it.
    const Row rows[] = {
        {{90, 60}, 2, 0},   {{72, 47}, 2, 0},  {{90, 42}, 12, 0},  {{67, 60}, 10, 0}, {{90, 74}, 15, 0},
        {{112, 60}, 11, 0}, {{67, 42}, 13, 0}, {{112, 42}, 14, 0}, {{67, 77}, 16, 0}, {{112, 77}, 13, 1},
        {{108, 73}, 13, 1}, {{113, 78}, 1, 0}, {{120, 60}, 1, 0},  {{65, 60}, 1, 0},
    };
    for (const Row& r : rows) {
        // Starting from -1 shows that HitTest writes the corner flag even when it answers 0 or the
        // point is outside.
        int corner = -1;
        EXPECT_EQ(doc->m_Selection.HitTest(r.p, &corner), r.code) << r.p.x << "," << r.p.y;
        EXPECT_EQ(corner, r.corner) << r.p.x << "," << r.p.y;
        lumivex::CSelection* hit = nullptr;
        int code = 0, flag = 0;
        // The document's version folds the codes into 0 or 1, and its out values are checked only
        // for a hit. After a Clear it is called with null for all three.
        EXPECT_EQ(doc->HitTestSelection(r.p, &hit, &code, &flag), r.code == 1 ? 0 : 1);
        if (r.code != 1) {
            EXPECT_EQ(hit, &doc->m_Selection);
            EXPECT_EQ(code, r.code);
        }
    }
    // The bands are at least two pixels wide whatever the style says.
    view->frameWidth = 0;
    // With the top edge at y = 45, a width of two covers 43 and 44; 42 was a hit with the wider
    // band above and is now outside.
    EXPECT_EQ(doc->m_Selection.HitTest({90, 43}, nullptr), 12);
    EXPECT_EQ(doc->m_Selection.HitTest({90, 42}, nullptr), 1);
    doc->m_Selection.Clear();
    EXPECT_EQ(doc->HitTestSelection({90, 60}, nullptr, nullptr, nullptr), 0);
}

// A modification runs as ModifyStart, ModifyMove with a hit code and corner flag, then ModifyEnd.
// The move code shifts by the pointer's travel, while an edge code puts the edge at the pointer's
// pixel.
TEST_F(Selection, TheOutlineMovesAndResizes) {
    struct Row {
        const char* name;
        int hit, corner;
        Point press, to;  // image pixels
        Rect want;
    };
    // A move keeps its size and is pushed back into the image: left 20 - 30 = -10 becomes 0 and
    // the width stays 40. An edge step that would leave two pixels or fewer is dropped, not
    // clamped: left at 58 against right 60 changes nothing, left at 57 is taken. A dragged right
    // or bottom edge becomes the exclusive bound, so a pointer at x = 23 gives right = 23, not 24.
    const Row rows[] = {
        {"move", 2, 0, {40, 35}, {50, 40}, {30, 25, 70, 55}},
        {"move past the left edge", 2, 0, {40, 35}, {10, 35}, {0, 20, 40, 50}},
        {"move past the bottom right", 2, 0, {40, 35}, {199, 149}, {160, 120, 200, 150}},
        {"left", 10, 0, {20, 35}, {30, 35}, {30, 20, 60, 50}},
        {"left stops two before the right", 10, 0, {20, 35}, {58, 35}, {20, 20, 60, 50}},
        {"left nearest the right", 10, 0, {20, 35}, {57, 35}, {57, 20, 60, 50}},
        {"right stops two after the left", 11, 0, {59, 35}, {22, 35}, {20, 20, 60, 50}},
        {"right", 11, 0, {59, 35}, {23, 35}, {20, 20, 23, 50}},
        {"top", 12, 0, {40, 20}, {40, 10}, {20, 10, 60, 50}},
        {"bottom", 15, 0, {40, 49}, {40, 148}, {20, 20, 60, 148}},
        {"bottom-right corner", 13, 1, {59, 49}, {80, 70}, {20, 20, 80, 70}},
        {"top-left corner", 13, 0, {20, 20}, {5, 6}, {5, 6, 60, 50}},
        {"top-right corner", 14, 0, {59, 20}, {80, 10}, {20, 10, 80, 50}},
        {"bottom-left corner", 16, 0, {20, 49}, {10, 70}, {10, 20, 60, 70}},
        {"a code that changes nothing", 5, 0, {40, 35}, {80, 70}, {20, 20, 60, 50}},
    };
    for (const Row& r : rows) {
        // Each row starts again from the same rectangle, as the previous row has changed the
        // document's selection.
        Finished({20, 20, 60, 50});
        CSelectionEx& s = doc->m_Selection;
        ASSERT_TRUE(s.ModifyStart(view->At(r.press.x, r.press.y))) << r.name;
        EXPECT_TRUE(view->captured) << r.name;
        Rect rebuilt;
        ASSERT_TRUE(s.GetRect(&rebuilt));
        // Starting a modification must leave the rectangle as it was, before any move step; an
        // error of one pixel here would creep in with each press.
        EXPECT_EQ(rebuilt, (Rect{20, 20, 60, 50})) << r.name << " rebuilt from the outline";
        s.ModifyMove(r.hit, view->At(r.to.x, r.to.y), r.corner);
        // Clearing between the move and the end means the repaint checked below has to come from
        // ModifyEnd alone.
        view->invalidated.clear();
        s.ModifyEnd();
        Rect got;
        ASSERT_TRUE(s.GetRect(&got));
        EXPECT_EQ(got, r.want) << r.name << ": " << Str(got);
        EXPECT_EQ(s.GetState(), CSelection::kStateFinished);
        EXPECT_FALSE(view->captured);
        // The place before and after repaint.
        const Rect both = view->InvalidatedUnion();
        const Rect before = view->info.ImageRectToClient({20, 20, 60, 50});
        const Rect after = view->info.ImageRectToClient(r.want);
        // If joining a rectangle to the union leaves it unchanged, the union already contains it.
        // The test thus demands that old and new places are covered but allows a larger repaint.
        EXPECT_EQ(lumivex::UnionRect(both, lumivex::UnionRect(before, after)), both) << r.name;
        // The image selection follows.
        EXPECT_EQ(std::get<1>(doc->m_ImageSelection.GetSelection()), r.want) << r.name;
    }
    // Off the image a move step changes nothing.
    Finished({20, 20, 60, 50});
    ASSERT_TRUE(doc->m_Selection.ModifyStart(view->At(40, 35)));
    doc->m_Selection.ModifyMove(2, {5, 5}, 0);
    doc->m_Selection.ModifyEnd();
    Rect got;
    ASSERT_TRUE(doc->m_Selection.GetRect(&got));
    EXPECT_EQ(got, (Rect{20, 20, 60, 50}));
}

// A press and a ModifyStart are each refused with their own message, hence two boxes. Neither the
// existing rectangle, the capture nor the mask may change on the way.
TEST_F(Selection, AWindowMaskForbidsPressAndModification) {
    Finished({20, 20, 60, 50});
    auto other = std::make_shared<CZylImage>(manager, DataTypeReal32, 200, 150, 1, 1.0, 0.0, 0);
    doc->m_Mask.SetMask(doc->m_pImage, other);
    ASSERT_TRUE(doc->m_Mask.HaveWindowMask());
    doc->m_Selection.OnLButtonDown(view.get(), view->At(5, 5), 1);
    EXPECT_FALSE(doc->m_Selection.ModifyStart(view->At(30, 30)));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(prompter.boxes[i], "範囲選択を行うには、選択マスクを解除してください。");
        // 0x40 is the information icon with a plain OK button, so the user is told but not asked.
        EXPECT_EQ(prompter.boxTypes[i], 0x40u);
    }
    Rect r;
    ASSERT_TRUE(doc->m_Selection.GetRect(&r));
    EXPECT_EQ(r, (Rect{20, 20, 60, 50}));
    EXPECT_FALSE(view->captured);
    EXPECT_TRUE(doc->m_Mask.HaveWindowMask());
}

// Bounds are exclusive, so right = 200 and bottom = 150 are still inside while 201 and 151 are
// refused. A rectangle that sticks out is rejected whole, not clipped, and so is one of zero
// width.
TEST_F(Selection, SetFromRectTakesOnlyARectangleInsideTheImage) {
    struct Row {
        Rect r;
        bool taken;
    };
    for (const Row row : {Row{{0, 0, 200, 150}, true}, Row{{10, 20, 30, 40}, true}, Row{{190, 0, 201, 10}, false},
                          Row{{-1, 0, 10, 10}, false}, Row{{0, 0, 10, 151}, false}, Row{{5, 5, 5, 9}, false}}) {
        // Clearing first makes a refused row end in state none; otherwise the finished state of
        // the row before would remain and hide the result.
        doc->m_Selection.Clear();
        EXPECT_EQ(doc->m_Selection.SetFromRect(view.get(), CSelection::kShapeEllipse, row.r), row.taken) << Str(row.r);
        EXPECT_EQ(doc->m_Selection.GetState(), row.taken ? CSelection::kStateFinished : CSelection::kStateNone);
        if (!row.taken) continue;
        EXPECT_EQ(doc->m_Selection.GetShape(), lumivex::SelectionType::ELLIPSE);
        // No drag took place, so the start rectangle is the one pixel at the top-left corner: for
        // (10, 20, 30, 40) it is (10, 20, 11, 21).
        EXPECT_EQ(doc->m_Selection.GetStartRect(), (Rect{row.r.left, row.r.top, row.r.left + 1, row.r.top + 1}));
        EXPECT_EQ(doc->m_Selection.GetKeyFlags(), 0);
        EXPECT_EQ(doc->m_ImageSelection.GetSelection(), std::make_tuple(lumivex::SelectionType::ELLIPSE, row.r));
    }
    // The views refresh and the main window gathers its command states.
    EXPECT_GT(view->staleRedraws, 0);
    EXPECT_GT(view->previewRestarts, 0);
    EXPECT_GT(frame.main.Count(lumivex::WM_GATHER_COMMAND_STATES), 0);
}

// Both ways of ending a selection must reach the document: Cancel also takes back the reverse flag
// and the selection mask, so neither lingers for the next selection.
TEST_F(Selection, ClearAndCancelEmptyTheImageSelectionAndDropTheMask) {
    Finished({10, 10, 50, 40});
    ASSERT_EQ(doc->m_Mask.MakeSelectionMask(doc->m_pImage.get(), &doc->m_ImageSelection, 2.0), 1);
    doc->m_ImageSelection.SetReverse(1);
    doc->m_Selection.Cancel();
    EXPECT_EQ(doc->m_ImageSelection.GetReverse(), 0);
    EXPECT_FALSE(doc->m_Mask.HaveSelectionMask());
    Finished({10, 10, 50, 40});
    doc->m_Selection.Clear();
    EXPECT_TRUE(doc->m_ImageSelection.IsNoSelection());
    EXPECT_EQ(doc->m_Selection.GetState(), CSelection::kStateNone);
}

// A selection holds a plain pointer to its view, so a view that is destroyed has to be removed
// from the document's selections, finished or just pressed, before that pointer dangles.
TEST_F(Selection, ASelectionForgetsItsViewWhenTheViewGoes) {
    auto second = std::make_unique<ToolView>(doc, 300, 200, 1);
    ASSERT_TRUE(doc->m_Selection.SetFromRect(second.get(), CSelection::kShapeBox, Rect{1, 1, 9, 9}));
    doc->m_SelBkg.OnLButtonDown(second.get(), second->At(3, 3), 1);
    second.reset();
    EXPECT_EQ(doc->m_Selection.GetView(), nullptr);
    EXPECT_EQ(doc->m_SelBkg.GetView(), nullptr);
    // So does the copy a workflow preview keeps, and the restored
    // selection works on in the view it has now.
    auto third = std::make_unique<ToolView>(doc, 300, 200, 1);
    ASSERT_TRUE(doc->m_Selection.SetFromRect(third.get(), CSelection::kShapeBox, Rect{1, 1, 9, 9}));
    // The saved copy refers to the third view while the live selection moves on to the first.
    // After the third is gone, restoring must bring back the copy's rectangle but keep the live
    // selection's view.
    doc->SaveSelection();
    ASSERT_TRUE(doc->m_Selection.SetFromRect(view.get(), CSelection::kShapeBox, Rect{4, 4, 8, 8}));
    third.reset();
    doc->RestoreSavedSelection();
    Rect back;
    ASSERT_TRUE(doc->m_Selection.GetRect(&back));
    EXPECT_EQ(back, (Rect{1, 1, 9, 9}));
    EXPECT_EQ(doc->m_Selection.GetView(), view.get());
    // The remaining view takes it over at the next operation.
    view->invalidated.clear();
    ASSERT_TRUE(doc->m_Selection.SetFromRect(view.get(), CSelection::kShapeBox, Rect{2, 2, 9, 9}));
    EXPECT_FALSE(view->invalidated.empty());
    EXPECT_EQ(doc->m_Selection.GetView(), view.get());
}

// --- Feedback ---

const OverlayPrimitive* Find(const lumivex::OverlayList& list, Kind kind) {
    for (const auto& p : list)
        if (p.kind == kind) return &p;
    return nullptr;
}

// The drag covers pixels 10 to 49 and 10 to 39, so the exclusive client box is (60, 35, 100, 65).
// Frame and ellipse share that box, and the cross sits at its centre.
TEST_F(Selection, TheRubberBandIsAFocusFrameWithACrossHairOfFifteenPixelArms) {
    CSelection& s = doc->m_SelEllipse;
    s.OnLButtonDown(view.get(), view->At(10, 10), 1);
    s.OnMouseMove(view->At(49, 39));
    const lumivex::OverlayList list = doc->BuildViewOverlay(*view);
    const Rect client{60, 35, 100, 65};
    const OverlayPrimitive* frameP = Find(list, Kind::FocusFrame);
    ASSERT_TRUE(frameP);
    EXPECT_EQ(frameP->box, client);
    EXPECT_TRUE(frameP->xorMode);
    EXPECT_EQ(frameP->colour, 0xFFFFFFu);
    const OverlayPrimitive* ellipse = Find(list, Kind::Ellipse);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->box, client);
    std::vector<const OverlayPrimitive*> lines;
    for (const auto& p : list)
        if (p.kind == Kind::Line) lines.push_back(&p);
    ASSERT_EQ(lines.size(), 2u);
    // Centre (80, 50); each stroke 15 pixels, its far end not covered.
    EXPECT_EQ(lines[0]->points, (std::vector<Point>{{80, 43}, {80, 58}}));
    EXPECT_EQ(lines[1]->points, (std::vector<Point>{{73, 50}, {88, 50}}));
    for (const auto* l : lines) {
        EXPECT_EQ(l->colour, 0xC0C0C0u);
        EXPECT_TRUE(l->xorMode);
    }
    s.OnLButtonUp(view->At(49, 39));
    // Once the drag is finished the band gives way to the ordinary outline, so no focus frame may
    // be left in the overlay.
    EXPECT_EQ(Find(doc->BuildViewOverlay(*view), Kind::FocusFrame), nullptr);
    // The arms stop at a small band's edges (once the capture is free).
    CSelection small;
    small.OnLButtonDown(view.get(), view->At(100, 100), 1);
    lumivex::OverlayList own;
    small.AppendRubberBand(*view, own);
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[1].points, (std::vector<Point>{{150, 125}, {150, 126}}));
    EXPECT_EQ(own[2].points, (std::vector<Point>{{150, 125}, {151, 125}}));
}

// The band belongs to the document, so a second view that did not receive the mouse shows and
// repaints it too.
TEST_F(Selection, EveryStepRepaintsTheOldAndNewBandInEveryView) {
    ToolView second(doc, 300, 200, 2);
    CSelection& s = doc->m_SelRectangle;
    s.OnLButtonDown(view.get(), view->At(10, 10), 1);
    s.OnMouseMove(view->At(40, 30));
    // Forgetting the repaints of the first move leaves only the last step to check: from (10, 10,
    // 41, 31) to (10, 10, 61, 51).
    for (ToolView* v : {view.get(), &second}) v->invalidated.clear();
    s.OnMouseMove(view->At(60, 50));
    for (ToolView* v : {view.get(), &second}) {
        const Rect old = v->info.ImageRectToClient({10, 10, 41, 31});
        const Rect now = v->info.ImageRectToClient({10, 10, 61, 51});
        const Rect u = v->InvalidatedUnion();
        EXPECT_EQ(lumivex::UnionRect(u, lumivex::UnionRect(old, now)), u);
    }
    lumivex::OverlayList inSecond;
    s.AppendRubberBand(second, inSecond);
    ASSERT_FALSE(inSecond.empty());
    EXPECT_EQ(inSecond[0].box, second.info.ImageRectToClient({10, 10, 61, 51}));
    // Deactivation's cancel takes the band away and repaints its place.
    second.invalidated.clear();
    // Cancelling in the middle of a drag has to repaint the band's last place in the other view as
    // well, or its remains would stay on screen there.
    s.Cancel();
    EXPECT_FALSE(s.IsRubberBandShown());
    EXPECT_FALSE(view->captured);
    EXPECT_EQ(lumivex::UnionRect(second.InvalidatedUnion(), second.info.ImageRectToClient({10, 10, 61, 51})),
              second.InvalidatedUnion());
}

// The polyline runs through the pixels of the edge, so the exclusive right 110 and bottom 75
// become 109 and 74, and the first point is repeated to close it. The ellipse instead keeps the
// exclusive box.
TEST_F(Selection, TheFinishedOutlineFollowsShapeMaskAndReverse) {
    const std::vector<Point> corners{{70, 45}, {109, 45}, {109, 74}, {70, 74}, {70, 45}};
    Finished({20, 20, 60, 50});
    lumivex::OverlayList list = doc->BuildViewOverlay(*view);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::Polyline);
    EXPECT_EQ(list[0].pen, Pen::Dot);
    EXPECT_EQ(list[0].points, corners);
    EXPECT_TRUE(list[0].xorMode);

    // The mask is made from the image selection that Finished has just filled. While it exists,
    // the same outline changes its pen from dotted to dash-dot-dot.
    ASSERT_EQ(doc->m_Mask.MakeSelectionMask(doc->m_pImage.get(), &doc->m_ImageSelection, 2.0), 1);
    list = doc->BuildViewOverlay(*view);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pen, Pen::DashDotDot);
    // Removed again so that the ellipse below is tested without a mask.
    doc->m_Mask.DeleteMask();

    // An ellipse needs two primitives: its bounding box as a plain grey line without XOR, then the
    // ellipse itself.
    Finished({20, 20, 60, 50}, CSelection::kShapeEllipse);
    list = doc->BuildViewOverlay(*view);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].points, corners);
    EXPECT_EQ(list[0].colour, 0x808080u);
    EXPECT_FALSE(list[0].xorMode);
    EXPECT_EQ(list[0].background, 0u);
    EXPECT_EQ(list[1].kind, Kind::Ellipse);
    EXPECT_EQ(list[1].box, (Rect{70, 45, 110, 75}));

    // Reversed: the image's four edges as well (the whole image shows).
    doc->m_ImageSelection.SetReverse(1);
    list = doc->BuildViewOverlay(*view);
    ASSERT_EQ(list.size(), 6u);
    // The lines follow in the order left, top, right, bottom. Their far ends are exclusive (175
    // and 250), while the right and bottom lines lie on the last column, 249, and the last row,
    // 174.
    EXPECT_EQ(list[2].points, (std::vector<Point>{{50, 25}, {50, 175}}));
    EXPECT_EQ(list[3].points, (std::vector<Point>{{50, 25}, {250, 25}}));
    EXPECT_EQ(list[4].points, (std::vector<Point>{{249, 25}, {249, 175}}));
    EXPECT_EQ(list[5].points, (std::vector<Point>{{50, 174}, {250, 174}}));
    // A reversed selection repaints whole views.
    view->wholeInvalidations = 0;
    // The reversed area reaches to the image's edges, so repainting just the rectangle would leave
    // stale pixels outside it.
    doc->m_Selection.Invalidate();
    EXPECT_EQ(view->wholeInvalidations, 1);

    // A view that hides the outline shows nothing of it.
    view->showOutline = false;
    EXPECT_TRUE(doc->BuildViewOverlay(*view).empty());
}

// Sources are drawn by slot, and within one slot in the order they were added: the Tools source
// goes in first here and still comes out last.
TEST_F(Selection, OverlaySourcesComeInSlotOrder) {
    struct Marker : lumivex::IViewOverlaySource {
        explicit Marker(int x) : x_(x) {}
        void AppendOverlay(const lumivex::CDocView&, lumivex::OverlayList& out) const override {
            OverlayPrimitive p;
            p.points = {{x_, 0}, {x_, 1}};
            out.push_back(p);
        }
        int x_;
    };
    Marker late(3), early(1), same(2);
    doc->AddOverlaySource(lumivex::OverlaySlot::Tools, &late);
    doc->AddOverlaySource(lumivex::OverlaySlot::Graph2DLine, &early);
    doc->AddOverlaySource(lumivex::OverlaySlot::Graph2DLine, &same);
    Finished({20, 20, 60, 50});  // the selection's outline comes first
    const lumivex::OverlayList list = doc->BuildViewOverlay(*view);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, Kind::Polyline);
    EXPECT_EQ(list[1].points[0].x, 1);
    EXPECT_EQ(list[2].points[0].x, 2);
    EXPECT_EQ(list[3].points[0].x, 3);
    // The markers are locals and the document outlives them, so each must be unregistered before
    // the test returns. Removing one leaves the others in place.
    doc->RemoveOverlaySource(&early);
    EXPECT_EQ(doc->BuildViewOverlay(*view).size(), 3u);
    doc->RemoveOverlaySource(&late);
    doc->RemoveOverlaySource(&same);
}

// --- The image selection against numpy ---

TEST_F(Selection, TheImageSelectionMatchesNumpyMasksOfBoxAndEllipse) {
    struct Row {
        int shape;
        Rect r;
    };
    // The narrow cases are where rounding shows: an ellipse one pixel wide, one that is one pixel
    // high, one that fills the image, and a box of a single pixel.
    const Row rows[] = {{0, {20, 20, 60, 50}}, {1, {20, 20, 60, 50}},   {1, {0, 0, 200, 150}},
                        {1, {3, 7, 4, 30}},    {1, {101, 40, 140, 41}}, {0, {0, 0, 1, 1}}};
    std::string args;
    for (const Row& r : rows) {
        args += std::to_string(r.shape) + "," + std::to_string(r.r.left) + "," + std::to_string(r.r.top) + "," +
                std::to_string(r.r.right) + "," + std::to_string(r.r.bottom) + " ";
    }
    const auto child = lumivex::test::RunChild({LUMIVEX_PYTHON, SELECTION_MASK_SCRIPT, "200", "150", args});
    ASSERT_EQ(child.exit_code, 0) << child.out;
    std::istringstream lines(child.out);
    for (const Row& r : rows) {
        std::string want;
        ASSERT_TRUE(std::getline(lines, want));
        Finished(r.r, r.shape);
        std::string got;
        // GetBool takes the row first. The loops run y outside and x inside to match the order of
        // the script's line, 150 x 200 = 30000 characters.
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) got += doc->m_ImageSelection.GetBool(y, x) ? '1' : '0';
        ASSERT_EQ(got.size(), want.size());
        std::size_t diff = 0;
        // Counting the differences gives one number in a failure message instead of two strings of
        // 30000 characters.
        for (std::size_t i = 0; i < got.size(); ++i) diff += got[i] != want[i];
        EXPECT_EQ(diff, 0u) << r.shape << " " << Str(r.r);
    }
}

// --- The clipboard record ---

TEST(SelectionRecord, MatchesPythonStructAndRefusesMalformedBlobs) {
    lumivex::SelectionRecord record;
    record.rect = {1, -2, 0x01020304, 70000};
    record.shape = 1;
    record.reversed = 1;
    record.blur = 3.5;
    const auto bytes = lumivex::EncodeSelectionRecord(record);
    // The bytes Python's struct.pack('<6id', 1, -2, 0x01020304, 70000, 1, 1, 3.5) gives.
    const std::uint8_t want[32] = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0x70, 0x11, 1,    0,
                                   1, 0, 0, 0, 1,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0x0C, 0x40};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), want));

    // Records packed by Python's struct read back field by field, and ours
    // are byte for byte the same.
    struct Packed {
        Rect r;
        int shape, reversed;
        const char* blur;
        double value;
    };
    // Negative coordinates, the largest 32-bit integer and a blur of -1.0 are all valid in a
    // record; the decoder does not know the image, so fitting the rectangle into it is a separate
    // check.
    const Packed packed[] = {{{0, 0, 256, 192}, 0, 0, "-1.0", -1.0},
                             {{3, 4, 33, 24}, 1, 1, "3.5", 3.5},
                             {{-5, -7, 2147483647, 9}, 0, 1, "0.0", 0.0},
                             {{10, 20, 11, 21}, 1, 0, "1e-300", 1e-300}};
    for (const Packed& row : packed) {
        const std::string code =
            "import struct,sys\nsys.stdout.write(struct.pack('<6id'," + std::to_string(row.r.left) + "," +
            std::to_string(row.r.top) + "," + std::to_string(row.r.right) + "," + std::to_string(row.r.bottom) + "," +
            std::to_string(row.shape) + "," + std::to_string(row.reversed) + "," + row.blur + ").hex())";
        const auto child = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", code});
        ASSERT_EQ(child.exit_code, 0) << child.out;
        // The child prints hexadecimal text, as raw bytes could be altered on a text stream; 32
        // bytes give 64 digits.
        ASSERT_EQ(child.out.size(), 64u) << child.out;
        std::vector<std::uint8_t> blob;
        for (std::size_t i = 0; i < 64; i += 2)
            blob.push_back(std::uint8_t(std::stoi(child.out.substr(i, 2), nullptr, 16)));
        const auto read = lumivex::DecodeSelectionRecord(blob);
        ASSERT_TRUE(read) << child.out;
        EXPECT_EQ(read->rect, row.r);
        EXPECT_EQ(read->shape, row.shape);
        EXPECT_EQ(read->reversed, row.reversed);
        EXPECT_EQ(read->blur, row.value);
        // Encoding the decoded record again must restore the same bytes, so neither direction may
        // lose or normalise a value.
        const auto ours = lumivex::EncodeSelectionRecord(*read);
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), blob.begin())) << child.out;
    }

    const auto good = lumivex::DecodeSelectionRecord({want, 32});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->rect, (Rect{1, -2, 0x01020304, 70000}));
    EXPECT_EQ(good->blur, 3.5);

    struct Bad {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Writes a 32-bit value at a byte offset, lowest byte first. The cast to unsigned makes the
    // shift well defined for negative values such as -2.
    const auto put = [](std::vector<std::uint8_t>& b, int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    };
    const auto putDouble = [](std::vector<std::uint8_t>& b, double d) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        for (int i = 0; i < 8; ++i) b[std::size_t(24 + i)] = std::uint8_t(bits >> (8 * i));
    };
    // Offsets follow the layout: 0 left, 4 top, 8 right, 12 bottom, 16 shape, 20 reversed. Writing
    // 1 at offset 8 makes right equal left, and -2 at 12 makes bottom equal top; both are empty
    // and refused. Of the blur values only NaN and infinity are turned down here. The length must
    // be exactly 32, neither 31 nor 33.
    const Bad bad[] = {
        {"short", [](auto& b) { b.pop_back(); }},
        {"long", [](auto& b) { b.push_back(0); }},
        {"empty width", [&](auto& b) { put(b, 8, 1); }},
        {"left beyond right", [&](auto& b) { put(b, 0, 0x01020305); }},
        {"empty height", [&](auto& b) { put(b, 12, -2); }},
        {"shape 2", [&](auto& b) { put(b, 16, 2); }},
        {"shape -1", [&](auto& b) { put(b, 16, -1); }},
        {"reversed 2", [&](auto& b) { put(b, 20, 2); }},
        {"blur NaN", [&](auto& b) { putDouble(b, std::numeric_limits<double>::quiet_NaN()); }},
        {"blur infinite", [&](auto& b) { putDouble(b, std::numeric_limits<double>::infinity()); }},
    };
    for (const Bad& b : bad) {
        // A fresh copy of the good record per case, so that each refusal has exactly one cause.
        std::vector<std::uint8_t> blob(want, want + 32);
        b.spoil(blob);
        EXPECT_FALSE(lumivex::DecodeSelectionRecord(blob)) << b.name;
    }
}

}  // namespace
