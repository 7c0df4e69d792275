// The view's mouse entry and selection on the offscreen platform: the SPACE
// hand drag and its release rules, the routing to the cursor modes'
// procedures, moving and resizing the selection by its outline with the
// cursors shown, the mask refusal, deactivation, the selection commands'
// enabling and results, the clipboard record, the status readout and the
// outline in the painted view.
#include "lumivex/qt/ImageView.h"

#include "ViewTestDoc.h"
#include "lumivex/ContextMenus.h"
#include "lumivex/DialogRegistry.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/SelectionEx.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "QtTestMain.h"

#include <memory>
#include <vector>

using namespace lumivex;
using namespace lumivex::viewtest;

namespace {

// One record per call of a mode's procedure. The mode is the table index the recorder was
// installed under, so a test can tell which entry the view picked and not just that one ran.
struct Call {
    int mode;
    std::uint32_t message;
    Point at;
};

// Every mode's procedure records its calls.
std::vector<Call>& Calls() {
    // One list for the whole process, built on first use. It outlives every fixture, so a test
    // that counts calls has to start from an empty one.
    static std::vector<Call> calls;
    return calls;
}

// Overwrites the whole table, which belongs to the process and not to a view, so it also affects
// views that already exist. cleanup() empties it again after each test.
void RecordAllModes() {
    Calls().clear();
    for (int mode = 0; mode < kCursorModeCount; ++mode) {
        // mode is captured by value: the procedure runs long after the loop variable is gone, and
        // each entry must keep its own index.
        CursorProcedures()[std::size_t(mode)] = [mode](ImageView&, std::uint32_t m, Point p, int) {
            Calls().push_back({mode, m, p});
        };
    }
}

// Leaves the entries null instead of putting back what was there before. A test that needs a
// working procedure therefore installs it itself, as the status test does for mode 0.
void ClearModes() {
    for (auto& p : CursorProcedures()) p = nullptr;
    Calls().clear();
}

// A 40 x 30 grey image at 100 % in a 200 x 150 view: pixel (x, y) is at
// client (x + 80, y + 60).
struct ToolFixture : Fixture {
    // Size and screen depth are set before show() and the first OnUpdate, so the centring offsets
    // (200 - 40) / 2 = 80 and (150 - 30) / 2 = 60 hold from the first event on.
    ToolFixture() : Fixture(40, 30, 1) {
        view = std::make_unique<ImageView>(doc, nullptr);
        view->SetScreenBits(24);
        view->resize(200, 150);
        // Keeps the text of pane 1 only; other panes are dropped. The handler holds this, so the
        // fixture must stay where it was constructed.
        view->SetStatusHandler([this](int pane, const std::string& text) {
            if (pane == 1) status = text;
        });
        view->show();
        view->OnUpdate(*doc, 0);
        (void)QTest::qWaitForWindowExposed(view.get());
    }
    // Asks the view for the pixel's client rectangle and takes its top left corner, so it follows
    // the view's own mapping: (5, 6) gives (85, 66) here.
    QPoint At(int x, int y) const {
        Rect r;
        (void)view->ViewInfo().ImageToClient({x, y}, r);
        return {r.left, r.top};
    }
    QWidget* Port() const { return view->viewport(); }
    // Delivers the move synchronously to the viewport. No button changes in a move, so the held
    // ones go into the mask; a drag step has to pass Qt::LeftButton or it reads as a hover. The
    // system cursor itself is not moved.
    void Move(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, p, Port()->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Port(), &e);
    }
    // A member of the derived class, so the view is destroyed before the members of Fixture.
    std::unique_ptr<ImageView> view;
    std::string status;
};

}  // namespace

// Qt Test runs the private slots one by one. The class is declared in a .cpp file, which is why
// the moc output is included at the very end.
class QtViewTools : public QObject {
    Q_OBJECT
private slots:
    // Called by Qt Test after each test function, also after one that a failed check left early,
    // so no recorder leaks into the next test.
    void cleanup() { ClearModes(); }
    void routesTheMouseToTheCursorMode();
    void spaceHandDragAndItsReleaseRules();
    void movesAndResizesTheSelectionByItsOutline();
    void theOutlineAnswersInTheViewUnderThePointer();
    void aWindowMaskRefusesTheSelection();
    void deactivationCancelsADrag();
    void selectionCommandsEnabling();
    void selectionCommandsResults();
    void clipboardRecordWithinTheProcess();
    void statusReadoutFollowsThePointer();
    void paintsTheOutlineWhereThePrimitivesSay();
    void contextMenuOfTheSelection();
};

void QtViewTools::routesTheMouseToTheCursorMode() {
    ToolFixture fx;
    RecordAllModes();
    // Samples of the table; 20 is the upper edge, as 21 below is already outside.
    for (const int mode : {2, 5, 20}) {
        fx.frame.cursorMode = mode;
        Calls().clear();
        const QPoint p = fx.At(5, 6);
        QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, p);
        fx.Move(p + QPoint(3, 0), Qt::LeftButton);
        QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, p + QPoint(3, 0));
        // A right click yields a single record, the button up. The right press reaches no
        // procedure, which makes four calls in all and not five.
        QTest::mouseClick(fx.Port(), Qt::RightButton, Qt::NoModifier, p);
        QCOMPARE(Calls().size(), std::size_t(4));
        const std::uint32_t want[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP};
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(Calls()[i].mode, mode);
            QCOMPARE(Calls()[i].message, want[i]);
        }
        // The procedure gets viewport coordinates, (85, 66) here, and not the image pixel.
        QCOMPARE(Calls()[0].at, (Point{p.x(), p.y()}));
    }
    // A mode outside the table routes nothing, and an empty entry neither.
    fx.frame.cursorMode = 21;
    Calls().clear();
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(5, 6));
    QVERIFY(Calls().empty());
    fx.frame.cursorMode = 7;
    // RecordAllModes filled all entries, so this one has to be emptied by hand. The view must test
    // an entry before calling it.
    CursorProcedures()[7] = nullptr;
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(5, 6));
    QVERIFY(Calls().empty());
}

void QtViewTools::spaceHandDragAndItsReleaseRules() {
    ToolFixture fx;
    RecordAllModes();
    fx.frame.cursorMode = 2;
    const QPoint p = fx.At(10, 10);
    // Drops the points, since this test is about who gets which message. It reads the list anew on
    // every call.
    const auto modes = [] {
        std::vector<std::pair<int, std::uint32_t>> out;
        for (const Call& c : Calls()) out.emplace_back(c.mode, c.message);
        return out;
    };
    using V = std::vector<std::pair<int, std::uint32_t>>;

    // SPACE held at the press: the hand (mode 3) drags; once SPACE is up
    // the moves go back to the mode, and the release still ends the hand.
    QTest::keyPress(fx.view.get(), Qt::Key_Space);
    QVERIFY(fx.view->IsSpaceHeld());
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, p);
    QVERIFY(fx.view->IsSpaceDrag());
    fx.Move(p + QPoint(5, 5), Qt::LeftButton);
    QTest::keyRelease(fx.view.get(), Qt::Key_Space);
    fx.Move(p + QPoint(6, 6), Qt::LeftButton);
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, p + QPoint(6, 6));
    // The moves are routed by the state of SPACE at that moment, but the release by how the drag
    // began. Without that, mode 3 would see a button down with no matching up.
    QCOMPARE(modes(), (V{{3, WM_LBUTTONDOWN}, {3, WM_MOUSEMOVE}, {2, WM_MOUSEMOVE}, {3, WM_LBUTTONUP}}));
    QVERIFY(!fx.view->IsSpaceDrag());

    // SPACE pressed after the button went down starts no hand drag.
    Calls().clear();
    // The choice of the hand is made at the press alone, so all three messages stay with mode 2
    // although SPACE is down for two of them.
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::keyPress(fx.view.get(), Qt::Key_Space);
    fx.Move(p + QPoint(2, 2), Qt::LeftButton);
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, p + QPoint(2, 2));
    QTest::keyRelease(fx.view.get(), Qt::Key_Space);
    QCOMPARE(modes(), (V{{2, WM_LBUTTONDOWN}, {2, WM_MOUSEMOVE}, {2, WM_LBUTTONUP}}));

    // Auto-repeated releases keep SPACE held; deactivation lets it go.
    QTest::keyPress(fx.view.get(), Qt::Key_Space);
    // The last argument marks the event as auto-repeat. A key that is held down can deliver such
    // releases while the finger has not left it, so they must not count as letting go.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(fx.view.get(), &repeat);
    QVERIFY(fx.view->IsSpaceHeld());
    fx.view->OnActivateView(true);
    fx.view->OnActivateView(false);
    QVERIFY(!fx.view->IsSpaceHeld());
}

void QtViewTools::movesAndResizesTheSelectionByItsOutline() {
    ToolFixture fx;
    CSelectionEx& sel = fx.doc->m_Selection;
    // Right and bottom are exclusive: the selection is 20 x 10 pixels, with (29, 19) as its last
    // one.
    QVERIFY(sel.SetFromRect(fx.view.get(), CSelection::kShapeBox, Rect{10, 10, 30, 20}));
    // The client outline is (90, 70, 110, 80).
    struct Row {
        QPoint at;
        Qt::CursorShape shape;
    };
    // The grab band follows the view's frame width but is at least 2 pixels wide, so the points
    // are computed from it. With a band of 4, the left edge is probed at x = 86 and the right one
    // at 112, counted from the last selected column, 109.
    const int band = std::max(2, fx.view->SizingFrameWidth());
    for (const Row& r :
         {Row{{100, 75}, Qt::SizeAllCursor}, Row{{100, 70 - band}, Qt::SizeVerCursor},
          Row{{90 - band, 75}, Qt::SizeHorCursor}, Row{{109 + band - 1, 75}, Qt::SizeHorCursor},
          Row{{90 - band, 70 - band}, Qt::SizeFDiagCursor}, Row{{109 + band - 1, 70 - band}, Qt::SizeBDiagCursor},
          Row{{108 + band, 79 + band - 1}, Qt::SizeFDiagCursor}}) {
        fx.Move(r.at);
        // The message names the point, as the loop would otherwise hide which row failed.
        QVERIFY2(fx.Port()->cursor().shape() == r.shape, qPrintable(QString("%1,%2").arg(r.at.x()).arg(r.at.y())));
    }
    // Outside the outline the mode's own cursor comes back: the arrow of
    // the selection modes, a picture at its hot spot.
    fx.Move({20, 20});
    QCOMPARE(fx.Port()->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(fx.view->ViewCursorId(), 1050);
    QCOMPARE(fx.Port()->cursor().hotSpot(), QPoint(1, 1));
    // Other modes show no sizing cursors, but their own.
    fx.frame.cursorMode = 2;
    fx.Move({100, 75});
    QCOMPARE(fx.Port()->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(fx.view->ViewCursorId(), 1064);
    // Back to a selection mode; in mode 2 the outline has just been shown not to react to the
    // pointer.
    fx.frame.cursorMode = 0;

    // Move by the inside.
    RecordAllModes();
    // The press is inside the outline, so the view takes the drag itself and remembers the
    // selection it is modifying until the release.
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, {100, 75});
    QCOMPARE(fx.view->ModifyingSelection(), &sel);
    fx.Move({105, 78}, Qt::LeftButton);
    // The readout follows during the drag, before the release: centre and size of the moved
    // rectangle. The beginning of the text is left out of the comparison.
    QVERIFY(QString::fromStdString(fx.status).endsWith("(25, 18)-(20 x 10)"));
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, {105, 78});
    QVERIFY(Calls().empty());  // the mode's procedure saw nothing of it
    QCOMPARE(fx.view->ModifyingSelection(), static_cast<CSelectionEx*>(nullptr));
    Rect r;
    QVERIFY(sel.GetRect(&r));
    // The pointer went from (100, 75) to (105, 78), so the rectangle shifts by (5, 3) and keeps
    // its size.
    QCOMPARE(r, (Rect{15, 13, 35, 23}));
    QCOMPARE(sel.GetState(), CSelection::kStateFinished);
    // Resize by the right band: the edge follows the pointer's pixel.
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, {115 + band - 1, 78});
    fx.Move({120, 78}, Qt::LeftButton);
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, {120, 78});
    QVERIFY(sel.GetRect(&r));
    // Client x 120 is image x 40, and that becomes the right edge. The distance dragged does not
    // count: with a band of 4 it is only 2 pixels, from 118 to 120, which would give 37.
    QCOMPARE(r, (Rect{15, 13, 40, 23}));
    // The document's image selection has to hold the same rectangle as the tool once the drag is
    // over.
    QCOMPARE(std::get<1>(fx.doc->m_ImageSelection.GetSelection()), r);
}

void QtViewTools::theOutlineAnswersInTheViewUnderThePointer() {
    ToolFixture fx;
    // A second view on the same document, so both share one selection but map it to the client
    // area differently.
    ImageView second(fx.doc, nullptr);
    second.SetScreenBits(24);
    second.resize(200, 150);
    second.show();
    second.OnUpdate(*fx.doc, 0);
    second.SetZoom(2);
    CSelectionEx& sel = fx.doc->m_Selection;
    // Set through the first view on purpose: the hit test must use the view under the pointer and
    // not the one that made the selection.
    QVERIFY(sel.SetFromRect(fx.view.get(), CSelection::kShapeBox, Rect{10, 10, 30, 20}));
    // In the second view at 200 % the outline's inside is where that view
    // shows the selection: pixel (12, 11) is inside there, and outside the
    // outline's bands in the first view.
    Rect inside;
    (void)second.ViewInfo().ImageToClient({12, 11}, inside);
    const QPoint at(inside.left, inside.top);
    QMouseEvent move(QEvent::MouseMove, at, second.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(second.viewport(), &move);
    QCOMPARE(second.viewport()->cursor().shape(), Qt::SizeAllCursor);
    QTest::mousePress(second.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(second.ModifyingSelection(), &sel);
    // Released where it was pressed: taking hold of the outline without moving must leave the
    // rectangle exactly as it was.
    QTest::mouseRelease(second.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Rect r;
    QVERIFY(sel.GetRect(&r));
    QCOMPARE(r, (Rect{10, 10, 30, 20}));
}

void QtViewTools::aWindowMaskRefusesTheSelection() {
    ToolFixture fx;
    CSelectionEx& sel = fx.doc->m_Selection;
    QVERIFY(sel.SetFromRect(fx.view.get(), CSelection::kShapeBox, Rect{10, 10, 30, 20}));
    // Same size as the document's image, so it can serve as its mask.
    auto other = std::shared_ptr<CZylImage>(zyltest::MakeImage(fx.manager, 40, 30, 1, 3));
    fx.doc->m_Mask.SetMask(fx.doc->m_pImage, other);
    // This point is inside the outline and would start a move, as in the test above, if there were
    // no mask.
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, {100, 75});
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, {104, 75});
    fx.view->OnCommand(ID_SELECT_ALL);
    const std::string refusal = "範囲選択を行うには、選択マスクを解除してください。";
    // Two boxes: one for the press and one for the select all command. The release after the
    // refused press adds none.
    QCOMPARE(fx.prompter.boxes, (std::vector<std::string>{refusal, refusal}));
    Rect r;
    QVERIFY(sel.GetRect(&r));
    QCOMPARE(r, (Rect{10, 10, 30, 20}));
    QVERIFY(fx.doc->m_Mask.HaveWindowMask());
}

void QtViewTools::deactivationCancelsADrag() {
    ToolFixture fx;
    struct Row {
        int mode;
        CSelection* tool;
    };
    // Each mode with the tool it drives; modes 0 and 1 share one. Every round must leave its tool
    // idle for the next.
    for (const Row& r : {Row{0, &fx.doc->m_Selection}, Row{1, &fx.doc->m_Selection}, Row{10, &fx.doc->m_SelStdPt},
                         Row{11, &fx.doc->m_SelBkg}, Row{12, &fx.doc->m_SelStar}, Row{13, &fx.doc->m_SelSky}}) {
        fx.frame.cursorMode = r.mode;
        fx.view->OnActivateView(true);
        // The tools are called directly because no mode procedure is installed here. The press
        // alone gives the pressed state; the move after it makes it a drag.
        r.tool->OnLButtonDown(fx.view.get(), {85, 65}, 1);
        r.tool->OnMouseMove({100, 80});
        QCOMPARE(r.tool->GetState(), CSelection::kStateDragging);
        fx.view->OnActivateView(false);
        // Back to no selection at all, not to a finished one: a cancelled drag leaves no result,
        // no capture and no rubber band.
        QCOMPARE(r.tool->GetState(), CSelection::kStateNone);
        QVERIFY(!fx.view->HasCapture());
        QVERIFY(!r.tool->IsRubberBandShown());
    }
    // The line tool's drag: its rubber band goes and the capture is let go.
    fx.frame.cursorMode = 5;
    fx.view->OnActivateView(true);
    QCOMPARE(fx.doc->m_LineDraw.OnLButtonDown(fx.view.get(), {85, 65}), 1);
    fx.doc->m_LineDraw.OnMouseMove({100, 80});
    QCOMPARE(fx.doc->m_LineDraw.GetState(), CDrawLine::kStateDragging);
    // Shows that the overlay has something to lose, so the empty list after the deactivation means
    // that the rubber band went.
    QVERIFY(!fx.doc->BuildViewOverlay(*fx.view).empty());
    fx.view->OnActivateView(false);
    // Accepts any state in which no button press is pending, without fixing which one the line
    // tool returns to.
    QVERIFY(fx.doc->m_LineDraw.GetState() != CDrawLine::kStateDragging &&
            fx.doc->m_LineDraw.GetState() != CDrawLine::kStatePressed);
    QVERIFY(!fx.view->HasCapture());
    QVERIFY(fx.doc->BuildViewOverlay(*fx.view).empty());
    // A finished selection stays, and so does a drag of a tool of another mode.
    fx.frame.cursorMode = 0;
    QVERIFY(fx.doc->m_Selection.SetFromRect(fx.view.get(), 0, Rect{1, 1, 5, 5}));
    fx.doc->m_SelBkg.OnLButtonDown(fx.view.get(), {85, 65}, 1);
    fx.view->OnActivateView(true);
    fx.view->OnActivateView(false);
    QCOMPARE(fx.doc->m_Selection.GetState(), CSelection::kStateFinished);
    // Only pressed, as no move followed. Its mode is 11 while the view is in mode 0, so
    // deactivation passes it by.
    QCOMPARE(fx.doc->m_SelBkg.GetState(), CSelection::kStatePressed);
}

void QtViewTools::selectionCommandsEnabling() {
    ToolFixture fx;
    // The clipboard is shared by the whole process; a record left by another test would enable the
    // paste command.
    QGuiApplication::clipboard()->clear();
    // Collects the enabled commands in the order of the command table, so the comparisons below
    // also fix that order.
    const auto enabled = [&fx] {
        std::vector<int> on;
        for (const SelectionCommandInfo& c : SelectionCommands())
            if (fx.view->IsCommandEnabled(c.id)) on.push_back(c.id);
        return on;
    };
    using V = std::vector<int>;
    QCOMPARE(enabled(), (V{ID_SELECT_ALL, ID_SELECT_EDIT}));
    QVERIFY(fx.doc->m_Selection.SetFromRect(fx.view.get(), 0, Rect{1, 1, 5, 5}));
    // Paste is absent because the clipboard is empty, not because of the selection. The copy that
    // follows brings it in.
    QCOMPARE(enabled(), (V{ID_SELECT_ALL, ID_SELECT_NONE, ID_SELECT_EDIT, ID_SELECT_BORDER, ID_SELECT_COPY,
                           ID_SELECT_BLUR, ID_SELECT_INVERT}));
    fx.view->OnCommand(ID_SELECT_COPY);
    QVERIFY(fx.view->IsCommandEnabled(ID_SELECT_PASTE));
    // A window mask forbids the paste, a shown panel everything.
    auto other = std::shared_ptr<CZylImage>(zyltest::MakeImage(fx.manager, 40, 30, 1, 3));
    fx.doc->m_Mask.SetMask(fx.doc->m_pImage, other);
    QVERIFY(!fx.view->IsCommandEnabled(ID_SELECT_PASTE));
    // The mask goes first, so that the empty list below is owed to the panel alone.
    fx.doc->m_Mask.DeleteMask();
    fx.frame.panel = true;
    QCOMPARE(enabled(), V{});
    fx.frame.panel = false;
    // Check marks: the outline switch, the feathering and the inversion.
    QVERIFY(fx.view->IsCommandChecked(ID_SELECT_BORDER));
    QVERIFY(!fx.view->IsCommandChecked(ID_SELECT_BLUR));
    fx.view->OnCommand(ID_SELECT_INVERT);
    QVERIFY(fx.view->IsCommandChecked(ID_SELECT_INVERT));
    // Builds the feathering directly on the mask instead of through the dialog, as only the check
    // mark matters here.
    QVERIFY(fx.doc->m_Mask.MakeSelectionMask(fx.doc->m_pImage.get(), &fx.doc->m_ImageSelection, 2.0));
    QVERIFY(fx.view->IsCommandChecked(ID_SELECT_BLUR));
    fx.view->OnCommand(ID_SELECT_BORDER);
    QVERIFY(!fx.view->IsCommandChecked(ID_SELECT_BORDER));
}

namespace {

// Answers the edit command without a window. The values are static because the registry's factory
// creates the dialog inside the command, where a test cannot reach the object. They keep their
// value until they are set again.
class ScriptedEdit : public ISelectEditDialog {
public:
    static inline Rect answer{};
    static inline bool ellipse = false;
    static inline int result = kOk;
    void Setup(const Rect&, bool, int, int, bool) override {}
    int DoModal() override { return result; }
    Rect GetRect() const override { return answer; }
    bool IsEllipse() const override { return ellipse; }
};

// Works the same way for feathering. offered takes the flag given to Setup and is overwritten each
// time, so it tells what the last dialog was opened with.
class ScriptedBlur : public ISelectBlurDialog {
public:
    static inline bool blur = true;
    static inline double radius = 3.5;
    static inline bool offered = false;
    void Setup(bool on, double) override { offered = on; }
    int DoModal() override { return kOk; }
    bool IsBlur() const override { return blur; }
    double GetRadius() const override { return radius; }
};

}  // namespace

void QtViewTools::selectionCommandsResults() {
    ToolFixture fx;
    // Must come before the edit and feathering commands, which get their dialog from this registry
    // under the class name.
    DialogRegistry::Register<ISelectEditDialog>(ISelectEditDialog::kClassName,
                                                [] { return std::make_unique<ScriptedEdit>(); });
    DialogRegistry::Register<ISelectBlurDialog>(ISelectBlurDialog::kClassName,
                                                [] { return std::make_unique<ScriptedBlur>(); });
    CSelectionEx& sel = fx.doc->m_Selection;
    Rect r;
    fx.view->OnCommand(ID_SELECT_ALL);
    QVERIFY(sel.GetRect(&r));
    QCOMPARE(r, (Rect{0, 0, 40, 30}));
    // The edit dialog's rectangle and shape, only inside the image.
    ScriptedEdit::answer = {2, 3, 12, 9};
    ScriptedEdit::ellipse = true;
    fx.view->OnCommand(ID_SELECT_EDIT);
    QVERIFY(sel.GetRect(&r));
    QCOMPARE(r, (Rect{2, 3, 12, 9}));
    QCOMPARE(sel.GetShape(), SelectionType::ELLIPSE);
    // The right edge 41 is past the image's width of 40. The answer is dropped as a whole and not
    // clipped, so the earlier rectangle stays.
    ScriptedEdit::answer = {30, 0, 41, 9};
    fx.view->OnCommand(ID_SELECT_EDIT);
    QVERIFY(sel.GetRect(&r));
    QCOMPARE(r, (Rect{2, 3, 12, 9}));
    // Feathering, then inverting twice keeps it with its width.
    fx.view->OnCommand(ID_SELECT_BLUR);
    QVERIFY(fx.doc->m_Mask.HaveSelectionMask());
    QCOMPARE(fx.doc->m_Mask.GetBlurSize(), 3.5);
    fx.view->OnCommand(ID_SELECT_INVERT);
    fx.view->OnCommand(ID_SELECT_INVERT);
    QCOMPARE(fx.doc->m_ImageSelection.GetReverse(), 0);
    QVERIFY(fx.doc->m_Mask.HaveSelectionMask());
    QCOMPARE(fx.doc->m_Mask.GetBlurSize(), 3.5);
    // Opens the dialog a second time, now with a feathered selection, and it has to be told that
    // feathering is on.
    fx.view->OnCommand(ID_SELECT_BLUR);
    QVERIFY(ScriptedBlur::offered);
    // Deselect clears it all; a second time does nothing.
    fx.view->OnCommand(ID_SELECT_NONE);
    QCOMPARE(sel.GetState(), CSelection::kStateNone);
    QVERIFY(fx.doc->m_ImageSelection.IsNoSelection());
    QVERIFY(!fx.doc->m_Mask.HaveSelectionMask());
    // The registry outlives the fixture, so the scripted dialogs are taken out for whatever runs
    // next.
    DialogRegistry::Remove(ISelectEditDialog::kClassName);
    DialogRegistry::Remove(ISelectBlurDialog::kClassName);
}

void QtViewTools::clipboardRecordWithinTheProcess() {
    ToolFixture fx;
    CSelectionEx& sel = fx.doc->m_Selection;
    QVERIFY(sel.SetFromRect(fx.view.get(), CSelection::kShapeEllipse, Rect{3, 4, 33, 24}));
    // Set before the copy, so that the record also has an inversion to carry.
    fx.doc->m_ImageSelection.SetReverse(1);
    fx.view->OnCommand(ID_SELECT_COPY);
    const QByteArray blob = QGuiApplication::clipboard()->mimeData()->data(kSelectionMimeType);
    // The record has a fixed length, and the paste below refuses a blob one byte shorter or
    // longer.
    QCOMPARE(blob.size(), 32);
    const auto decoded = DecodeSelectionRecord(
        {reinterpret_cast<const std::uint8_t*>(blob.constData()), static_cast<std::size_t>(blob.size())});
    QVERIFY(decoded);
    QCOMPARE(decoded->rect, (Rect{3, 4, 33, 24}));
    QCOMPARE(decoded->shape, 1);
    QCOMPARE(decoded->reversed, 1);
    // A width of -1 stands for no feathering, which is why the paste below builds no selection
    // mask.
    QCOMPARE(decoded->blur, -1.0);

    // Into another document of the same size: the same selection.
    ToolFixture same;
    same.view->OnCommand(ID_SELECT_PASTE);
    Rect r;
    QVERIFY(same.doc->m_Selection.GetRect(&r));
    QCOMPARE(r, (Rect{3, 4, 33, 24}));
    QCOMPARE(same.doc->m_Selection.GetShape(), SelectionType::ELLIPSE);
    QCOMPARE(same.doc->m_ImageSelection.GetReverse(), 1);
    QVERIFY(!same.doc->m_Mask.HaveSelectionMask());

    // Into a smaller image: refused, nothing changes.
    Fixture small(20, 20, 1);
    ImageView smallView(small.doc, nullptr);
    smallView.OnCommand(ID_SELECT_PASTE);
    QCOMPARE(small.prompter.boxes,
             (std::vector<std::string>{"クリップボードにある選択範囲が、画像の範囲を越えています。"}));
    QCOMPARE(small.doc->m_Selection.GetState(), CSelection::kStateNone);

    // A malformed blob under the format, and no record at all.
    for (const QByteArray& bad : {blob.left(31), blob + QByteArray(1, '\0'), QByteArray(32, '\0')}) {
        // A new object each time and no delete, because the clipboard takes ownership in
        // setMimeData.
        auto* data = new QMimeData;
        data->setData(kSelectionMimeType, bad);
        QGuiApplication::clipboard()->setMimeData(data);
        // Drops the message of the round before, so that the comparison sees exactly one box.
        small.prompter.boxes.clear();
        smallView.OnCommand(ID_SELECT_PASTE);
        QCOMPARE(small.prompter.boxes, (std::vector<std::string>{"クリップボードに有効なデータがありません。"}));
        QCOMPARE(small.doc->m_Selection.GetState(), CSelection::kStateNone);
    }
    // A record with a feathering width builds the selection mask.
    SelectionRecord withBlur;
    // Fits into the 20 x 20 image, so the paste gets past the range check that refused the first
    // record.
    withBlur.rect = {1, 1, 9, 9};
    withBlur.blur = 3.5;
    const auto bytes = EncodeSelectionRecord(withBlur);
    auto* data = new QMimeData;
    data->setData(kSelectionMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()), 32));
    QGuiApplication::clipboard()->setMimeData(data);
    smallView.OnCommand(ID_SELECT_PASTE);
    QVERIFY(small.doc->m_Mask.HaveSelectionMask());
    QCOMPARE(small.doc->m_Mask.GetBlurSize(), 3.5);
}

void QtViewTools::statusReadoutFollowsThePointer() {
    ToolFixture fx;
    fx.frame.cursorMode = 2;
    const float raw = fx.doc->m_pImage->GetPixelGrayRaw(7, 9, 0);
    fx.Move(fx.At(7, 9));
    QVERIFY2(QString::fromStdString(fx.status).startsWith("(7, 9) "), fx.status.c_str());
    // The grey value on the 0 to 255 scale must appear in brackets as a whole number; the rest of
    // the text is left open.
    QVERIFY(fx.status.find('(' + std::to_string(int(fx.doc->m_pImage->GetPixelGray256(7, 9, 0))) + ')') !=
            std::string::npos);
    (void)raw;
    // The image starts at client (80, 60), so there is no pixel here and the pane must become
    // empty instead of keeping the last one.
    fx.Move({5, 5});  // the margin
    QCOMPARE(fx.status, std::string());
    // While the selection is dragged, the selection's form.
    fx.frame.cursorMode = 0;
    // Drives the selection tool as a selection mode would. The table is empty at this point, so
    // without it the press would start no drag.
    CursorProcedures()[0] = [](ImageView& v, std::uint32_t m, Point p, int) {
        CSelectionEx& s = v.GetDocument().m_Selection;
        if (m == WM_LBUTTONDOWN) s.OnLButtonDown(&v, p, 1);
        if (m == WM_MOUSEMOVE) s.OnMouseMove(p);
        if (m == WM_LBUTTONUP) (void)s.OnLButtonUp(p);
    };
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(2, 2));
    fx.Move(fx.At(21, 12), Qt::LeftButton);
    // The pixels of both ends belong to the rectangle: from (2, 2) to (21, 12) it is {2, 2, 22,
    // 13}, so 20 x 11. The centre is (24 / 2, 15 / 2), rounded down to (12, 7).
    QCOMPARE(fx.status, std::string("(21, 12) (12, 7)-(20 x 11)"));
    // SHIFT going down squares the dragged rectangle at once, without a move.
    QCursor::setPos(fx.Port()->mapToGlobal(fx.At(21, 12)));
    QTest::keyPress(fx.view.get(), Qt::Key_Shift, Qt::ShiftModifier);
    Rect r;
    QVERIFY(fx.doc->m_Selection.GetRect(&r));
    // The longer side wins: 20 x 11 becomes 20 x 20 from the fixed corner (2, 2). Releasing SHIFT
    // brings the 11 rows back, again without a move.
    QCOMPARE(r, (Rect{2, 2, 22, 22}));
    QTest::keyRelease(fx.view.get(), Qt::Key_Shift, Qt::NoModifier);
    QVERIFY(fx.doc->m_Selection.GetRect(&r));
    QCOMPARE(r, (Rect{2, 2, 22, 13}));
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(21, 12));
}

void QtViewTools::paintsTheOutlineWhereThePrimitivesSay() {
    ToolFixture fx;
    // Taken before there is any selection, as the reference for both the outline and its removal.
    // Both pictures get the same format so that pixels can be compared.
    const QImage before = fx.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    fx.view->OnCommand(ID_SELECT_ALL);
    const QImage after = fx.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const OverlayList list = fx.doc->BuildViewOverlay(*fx.view);
    QCOMPARE(list.size(), std::size_t(1));
    // A closed line through the outermost selected pixels: 80 + 40 - 1 = 119 and 60 + 30 - 1 = 89,
    // with the first corner repeated at the end.
    const std::vector<Point> corners{{80, 60}, {119, 60}, {119, 89}, {80, 89}, {80, 60}};
    QCOMPARE(list[0].points, corners);
    // On the outline every pixel keeps its value or turns into its
    // complement, and about every other one turns; nothing else changes.
    int turned = 0, onOutline = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            // Masks off the top byte, so that only the colour is compared and the complement below
            // stays within 24 bits.
            const QRgb a = after.pixel(x, y) & 0xFFFFFF, b = before.pixel(x, y) & 0xFFFFFF;
            const bool outline =
                ((x == 80 || x == 119) && y >= 60 && y <= 89) || ((y == 60 || y == 89) && x >= 80 && x <= 119);
            if (!outline) {
                if (a != b) QFAIL(qPrintable(QString("(%1, %2) changed off the outline").arg(x).arg(y)));
                continue;
            }
            ++onOutline;
            // Unambiguous, because no 24-bit value equals its own complement.
            if (a == b) continue;
            if (a != (~b & 0xFFFFFF)) QFAIL(qPrintable(QString("(%1, %2) is not the complement").arg(x).arg(y)));
            ++turned;
        }
    }
    // The outline has 2 * 40 + 2 * 28 = 136 pixels, so between 55 and 81 of them must have turned.
    // The margin leaves the phase of the dots and the corners open.
    QVERIFY2(turned * 10 >= onOutline * 4 && turned * 10 <= onOutline * 6,
             qPrintable(QString("%1 of %2 outline pixels turned").arg(turned).arg(onOutline)));
    // Hidden outline: the picture is the image alone again.
    fx.view->OnCommand(ID_SELECT_BORDER);
    QCOMPARE(fx.view->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
    // Switched on again, as the ellipse below would otherwise not be drawn.
    fx.view->OnCommand(ID_SELECT_BORDER);

    // An ellipse: its grey box is drawn over the image, dots of 0x808080
    // with black gaps, away from where the ellipse touches it.
    QVERIFY(fx.doc->m_Selection.SetFromRect(fx.view.get(), CSelection::kShapeEllipse, Rect{0, 0, 40, 30}));
    const QImage ellipse = fx.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int grey = 0, black = 0;
    // The ellipse meets the top and bottom of its box near x = 100, so columns 82 to 92 show the
    // box alone. Both rows give 22 pixels, each of which must be grey or black.
    for (int x = 82; x <= 92; ++x) {
        for (const int y : {60, 89}) {
            const QRgb c = ellipse.pixel(x, y) & 0xFFFFFF;
            if (c == 0x808080)
                ++grey;
            else if (c == 0)
                ++black;
            else
                QFAIL(qPrintable(QString("(%1, %2) is %3 on the grey box").arg(x).arg(y).arg(c, 6, 16)));
        }
    }
    QVERIFY(grey > 0 && black > 0);
    // The ellipse is the second primitive of the list, whereas the plain rectangle above needed
    // just one.
    QCOMPARE(fx.doc->BuildViewOverlay(*fx.view)[1].kind, OverlayPrimitive::Kind::Ellipse);
}

void QtViewTools::contextMenuOfTheSelection() {
    ToolFixture fx;
    // The call returns while the menu is still open, so its entries can be read here and it has to
    // be closed by hand.
    QMenu* menu = fx.view->ShowContextMenu(1163, {100, 75});
    QVERIFY(menu);
    QStringList texts;
    // Separators are skipped, so that the positions compared below count real entries only.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    // Only the first four entries and the last one are fixed; what stands between them may change
    // without breaking the test.
    QCOMPARE(texts.mid(0, 4), (QStringList{"コピー", "切り抜き", "すべて選択(&A)", "選択解除(&D)"}));
    QCOMPARE(texts.last(), QString("カーソル"));
    menu->close();
    // An unknown menu number gives a null pointer and no empty menu.
    QVERIFY(!fx.view->ShowContextMenu(12345, {1, 1}));
}

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtViewTools>(argc, argv, "view-tools-run"); }
#include "test_view_tools.moc"
