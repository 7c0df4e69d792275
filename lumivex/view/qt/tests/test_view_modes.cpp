// The cursor modes on a real view and document, offscreen: the mode
// commands with their checks, status texts and cursors, every mode's mouse
// procedure through the mouse events, the messages of the dialogs and
// panels by number, the markers' and the eyedropper's commands, and what
// the running preview dialog hears.
#include "lumivex/qt/ImageView.h"

#include "ViewTestDoc.h"
#include "lumivex/CursorModes.h"
#include "lumivex/DialogRegistry.h"
#include "lumivex/DocumentList.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/MainWindowMessages.h"
#include "lumivex/ModeTools.h"
#include "lumivex/qt/MainFrame.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/PrcDrawing.h"
#include "qordcm/PrcSpuit.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

#include "QtTestMain.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace lumivex;
using namespace lumivex::viewtest;

namespace {

// A preview dialog that records what the views tell it.
struct FakePreview : ImageDialogCore {
    // The title decides which dialog-bound modes are enabled, so a test that needs one of them
    // overwrites it.
    std::string title = "テスト";
    // Message numbers in order of arrival; the tests compare whole sequences, so an extra or
    // repeated notice fails as well.
    std::vector<std::uint32_t> heard;
    msg::LRESULT OnViewMessage(std::uint32_t m, msg::WPARAM, msg::LPARAM) override {
        heard.push_back(m);
        return 0;
    }
    // Reports a window although none is created, so the fake can stand as a running dialog.
    bool HasWindow() const override { return true; }
    std::string GetWindowText() const override { return title; }
};

// A workflow bar that records the selection steps it is handed.
struct Bar : IWorkFlowBar {
    // Switched by the tests to stand for a workflow recording that is under way.
    bool recording = false;
    std::vector<std::pair<std::string, std::string>> steps;
    bool IsInitialized() const override { return true; }
    bool IsRecWorkFlow() const override { return recording; }
    void AddSelection(const std::string& text, const std::string& params) override { steps.emplace_back(text, params); }
};

// The selection command: remembers across its instances whether a selection
// was recorded since the last clearing, as the real one does.
struct FakeSelectionStep : ISelectionStep {
    // Shared by all instances because the registered factory makes a new object each time it is
    // called; a normal member would forget the selection between two steps. The init slot resets
    // it for every test.
    static inline bool recorded = false;
    std::string cmd, params;
    void SetSelectionParam(const Rect& r, int kind, int shape, int reverse, double radius) override {
        // The text opens with left, top, right and bottom, so a selection starting at (5, 6)
        // begins with "5,6,". The test relies on that prefix and leaves the rest open.
        params = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                 std::to_string(r.bottom) + " " + std::to_string(kind) + " " + std::to_string(shape) + " " +
                 std::to_string(reverse) + " " + std::to_string(radius);
    }
    int DoSelect(int select) override {
        // Clearing when nothing has been recorded since the last clearing reports 0. This is what
        // keeps a second click on an empty selection out of the bar.
        if (!select && !recorded) return 0;
        recorded = select != 0;
        cmd = select ? "SetSelection" : "ClearSelection";
        // A clearing has no parameters, so those of an earlier SetSelectionParam are dropped.
        if (!select) params.clear();
        return 1;
    }
    void SetMaskParam(const std::string&, int, int) override {}
    int DoMask(int) override { return 0; }
    void NoteMaskSet() override {}
    std::string GetCmdText() const override { return cmd; }
    std::string GetParamText() const override { return params; }
};

// Hands the document real tool objects together with a fake bar and a fake preview dialog. Tests
// change the plain fields directly, and the overrides pass the current values on at each call.
struct Tools : DocTools {
    Bar bar;
    CDlgMeasure measure;
    CPrcPixelInfo pixelInfo;
    CPrcPhotometry photometry;
    CDlgGraph2D graph2D;
    CDlgGraph3D graph3D;
    // Not owned. The dialogs are locals declared after the fixture and die before it, so the tests
    // set this back to null at their end.
    FakePreview* preview = nullptr;
    // A default handle means that no window is waiting for picked values; the pick commands then
    // act on the image levels instead.
    msg::WindowHandle spuitTarget;
    int spuitMenu = 0;
    // Forces the answer to whether reference points are refused, independent of what the fake
    // dialog holds.
    bool refusesPoints = false;
    // The namespace is needed: inside this class the bare name finds this member, which takes no
    // argument, and hides the free function.
    bool IsWorkFlowRecording() const override { return lumivex::IsWorkFlowRecording(bar); }
    bool RunningPreviewRefusesRefPoints() const override { return refusesPoints; }
    IWorkFlowBar* WorkFlowBar() override { return &bar; }
    CDlgMeasure* MeasureDialog() override { return &measure; }
    CPrcPixelInfo* PixelInfo() override { return &pixelInfo; }
    CPrcPhotometry* Photometry() override { return &photometry; }
    CDlgGraph2D* Graph2D() override { return &graph2D; }
    CDlgGraph3D* Graph3D() override { return &graph3D; }
    ImageDialogCore* RunningPreviewDialog() const override { return preview; }
    msg::WindowHandle SpuitTarget() const override { return spuitTarget; }
    int SpuitMenuType() const override { return spuitMenu; }
};

// A window that counts the messages posted to it.
struct Target : msg::MessageTarget {
    std::vector<std::uint32_t> got;
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM, msg::LPARAM) override {
        // Just the number is kept, so the tests can check which notices came and when, but not
        // their parameters.
        got.push_back(m);
        return 0;
    }
};

// An image of w x h at zoom 1 in a 200 x 150 view, every pixel 0 but for a
// value v at (x, y) set by Star.
struct ModeFixture {
    // Declared ahead of the document fixture, which is given its address in the constructor;
    // members are destroyed in reverse order, so the tools also outlive the document.
    Tools tools;
    Fixture base;
    std::unique_ptr<ImageView> view;
    std::string pane0, pane1;

    ModeFixture(int w = 40, int h = 30, int planes = 1) : base(w, h, planes, &tools) {
        // Installed before any event reaches the view, since the tests drive the modes' mouse
        // procedures through real events.
        InstallCursorProcedures();
        view = std::make_unique<ImageView>(base.doc, nullptr);
        view->SetScreenBits(24);
        view->resize(200, 150);
        // Keeps the latest text of each pane. Pane 0 has its own string, and every other number
        // lands in the second one.
        view->SetStatusHandler([this](int pane, const std::string& text) { (pane == 0 ? pane0 : pane1) = text; });
        view->show();
        view->OnUpdate(*base.doc, 0);
        (void)QTest::qWaitForWindowExposed(view.get());
    }
    CLumivexDoc& Doc() { return *base.doc; }
    CZylImage& Image() { return *base.doc->m_pImage; }
    void Mode(int m) { base.frame.cursorMode = m; }
    // Client position of the top left corner of an image pixel under the current zoom and scroll.
    // It must be asked again after a zoom change; at 1/2 two neighbouring pixels can share one
    // position.
    QPoint At(int x, int y) const {
        Rect r;
        (void)view->ViewInfo().ImageToClient({x, y}, r);
        return {r.left, r.top};
    }
    QWidget* Port() const { return view->viewport(); }
    // Built by hand so that the held buttons and keys are stated exactly. The event's own button
    // is NoButton, as Qt has it for moves, and sendEvent returns after the view has handled it.
    void Move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers k = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseMove, p, Port()->mapToGlobal(p), Qt::NoButton, buttons, k);
        QApplication::sendEvent(Port(), &e);
    }
    // Press, a move halfway, a move to the end, and a release at that same end. The keys are held
    // through all four; a test that wants them at the release alone has to send the events itself.
    void Drag(QPoint a, QPoint b, Qt::KeyboardModifiers k = Qt::NoModifier) {
        QTest::mousePress(Port(), Qt::LeftButton, k, a);
        Move(a + (b - a) / 2, Qt::LeftButton, k);
        Move(b, Qt::LeftButton, k);
        QTest::mouseRelease(Port(), Qt::LeftButton, k, b);
    }
    // Writes raw values to all planes, giving a flat background on which a single bright pixel
    // decides a centroid.
    void Fill(float v) {
        for (int p = 0; p < Image().GetPlanes(); ++p)
            for (int y = 0; y < Image().GetHeight(); ++y)
                for (int x = 0; x < Image().GetWidth(); ++x) Image().SetPixelGrayRaw(x, y, v, p);
    }
    // Called with 0 it takes away a pixel set before.
    void Star(int x, int y, float v) {
        for (int p = 0; p < Image().GetPlanes(); ++p) Image().SetPixelGrayRaw(x, y, v, p);
    }
};

}  // namespace

class QtViewModes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, so a selection recorded in one test cannot leak
    // into the next through the static flag.
    void init() { FakeSelectionStep::recorded = false; }
    void modeCommandsChecksStatusAndEnabling();
    void cursorsAtTheirHotSpots();
    void selectionWithRecording();
    void zoomAndHandDrag();
    void shapesDrawIntoTheImage();
    void graphAndMeasuringLinesKept();
    void referencePointsBackgroundStarAndSky();
    void pickupCentreAndPsfPoints();
    void spaceDragsInADrawingMode();
    void eyedropperPicksByMessage();
    void selectionAndMaskMessages();
    void cursorModeMessages();
    void eyedropperCommands();
    void markerCommands();
    void markerColoursAndPickedColours();
    void maskByTheNameOfAnOpenWindow();
    void penStrokesEndOnAnyRelease();
    void rightButtonMenusOfTheModes();
};

// Walks the mode table and checks for each command its enabling, the mode it sets, the status text
// and the check marks.
void QtViewModes::modeCommandsChecksStatusAndEnabling() {
    // Larger than the 200 x 150 view in both directions, so there is something to scroll and the
    // hand's command is enabled along with the others.
    ModeFixture fx(400, 300);
    for (const CursorModeInfo& m : CursorModeTable()) {
        // A table row with command 0 has no menu entry and is reached in other ways, so there is
        // nothing to run.
        if (m.command == 0) continue;
        // Without a running dialog exactly modes 12, 13 and 14 are disabled. The menu text serves
        // as the failure message, naming the row that broke.
        QVERIFY2(fx.view->IsCommandEnabled(m.command) == (m.mode != 12 && m.mode != 13 && m.mode != 14), m.menu);
        if (!fx.view->IsCommandEnabled(m.command)) continue;
        const int idles = fx.base.frame.idleUpdates;
        fx.view->OnCommand(m.command);
        QCOMPARE(fx.base.frame.cursorMode, m.mode);
        QCOMPARE(fx.pane0, CursorStatusText(m.statusId));
        // One command asks the frame for exactly one idle update; none would leave the menus
        // stale, and more would be repeated work.
        QCOMPARE(fx.base.frame.idleUpdates, idles + 1);
        // The check marks exclude each other: a command is checked just when its row's mode equals
        // the one now set.
        for (const CursorModeInfo& other : CursorModeTable())
            if (other.command) QCOMPARE(fx.view->IsCommandChecked(other.command), other.mode == m.mode);
    }
    // The photometry tool starts with its mode and shows this document.
    QVERIFY(fx.tools.photometry.IsStarted());
    QCOMPARE(fx.tools.photometry.ShownDocument(), &fx.Doc());
    // A recording workflow leaves the selection modes only; a disabled
    // command changes nothing.
    fx.Mode(3);
    fx.tools.bar.recording = true;
    // Command 23036 survives the recording and 22949 does not. Running 22949 anyway must leave
    // mode 3 in place, so OnCommand has to test the enabling itself.
    QVERIFY(fx.view->IsCommandEnabled(23036));
    QVERIFY(!fx.view->IsCommandEnabled(22949));
    fx.view->OnCommand(22949);
    QCOMPARE(fx.base.frame.cursorMode, 3);
    fx.tools.bar.recording = false;
    // The dialog-bound modes follow the running dialog's title.
    FakePreview dlg;
    fx.tools.preview = &dlg;
    // The title is compared by content: this one opens 23092 and keeps 23102 closed, and the batch
    // title below opens 23102 and 23105.
    dlg.title = "青ハロ・偽色除去";
    QVERIFY(fx.view->IsCommandEnabled(23092));
    QVERIFY(!fx.view->IsCommandEnabled(23102));
    dlg.title = "コンポジット：バッチ処理";
    QVERIFY(fx.view->IsCommandEnabled(23102) && fx.view->IsCommandEnabled(23105));
    // The fake dialog is a local of this function, so the tools must let go of it before it dies.
    fx.tools.preview = nullptr;
    // The hand needs a scroll bar: a small image fits the view.
    ModeFixture small(40, 30);
    // An image of 40 x 30 at zoom 1 fits in 200 x 150 with room to spare.
    QVERIFY(!small.view->IsCommandEnabled(23093));
}

// Checks the pictures themselves first, then which one the view picks for each mode, with and
// without SPACE.
void QtViewModes::cursorsAtTheirHotSpots() {
    for (const CursorPictureInfo& c : CursorPictures()) {
        const QCursor cursor = ModeCursor(c.id);
        QCOMPARE(cursor.hotSpot(), QPoint(c.hotX, c.hotY));
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
        // The picture is drawn: some pixel is not transparent.
        const QImage img = cursor.pixmap().toImage();
        // One visible pixel is enough and ends both loops; a cursor that failed to draw would be
        // wholly transparent and leave this false.
        bool any = false;
        for (int y = 0; y < 32 && !any; ++y)
            for (int x = 0; x < 32 && !any; ++x) any = qAlpha(img.pixel(x, y)) != 0;
        QVERIFY2(any, c.subject);
    }
    ModeFixture fx;
    // What each mode shows over the image, the selection modes and SPACE
    // aside.
    for (const CursorModeInfo& m : CursorModeTable()) {
        fx.Mode(m.mode);
        fx.view->ApplyModeCursor();
        // The selection modes 0 and 1 share cursor 1050 and status text 1323 here in place of
        // their rows' values; the other modes take both from their row.
        QCOMPARE(fx.view->ViewCursorId(), m.mode <= 1 ? 1050 : m.cursor);
        QCOMPARE(fx.pane0, CursorStatusText(m.mode <= 1 ? 1323 : m.statusId));
    }
    fx.Mode(8);
    // The key goes to the view itself, unlike the mouse events, which go to its viewport. While it
    // is down the cursor is 1067 with status text 1681, and the release brings back 1053, the
    // cursor of mode 8.
    QTest::keyPress(fx.view.get(), Qt::Key_Space);
    QCOMPARE(fx.view->ViewCursorId(), 1067);
    QCOMPARE(fx.pane0, CursorStatusText(1681));
    QTest::keyRelease(fx.view.get(), Qt::Key_Space);
    QCOMPARE(fx.view->ViewCursorId(), 1053);
    // No mode: the cursor stays.
    fx.Mode(-1);
    // A cursor set by hand shows whether ApplyModeCursor changes anything: with mode -1 it must
    // still be 1064 afterwards.
    fx.view->SetViewCursor(1064);
    fx.view->ApplyModeCursor();
    QCOMPARE(fx.view->ViewCursorId(), 1064);
}

void QtViewModes::selectionWithRecording() {
    ModeFixture fx;
    // The view finds the step by this name and gets a fresh object each time. The entry is global
    // to the registry and is removed again further down.
    DialogRegistry::Register<ISelectionStep>("CQorSelection", [] { return std::make_unique<FakeSelectionStep>(); });
    FakePreview dlg;
    fx.tools.preview = &dlg;
    fx.tools.bar.recording = true;
    fx.Mode(1);
    fx.Drag(fx.At(5, 6), fx.At(20, 16));
    Rect r;
    QVERIFY(fx.Doc().m_Selection.GetRect(&r));
    QCOMPARE(r.left, 5);
    QCOMPARE(r.top, 6);
    QCOMPARE(fx.Doc().m_Selection.GetShapeFlag(), 1);
    // The drag consists of a press, two moves and a release, yet the dialog hears two messages in
    // all, so the moves send nothing of their own.
    QCOMPARE(dlg.heard, (std::vector<std::uint32_t>{1219, 1218}));
    QCOMPARE(fx.tools.bar.steps.size(), std::size_t(1));
    QCOMPARE(fx.tools.bar.steps[0].first, std::string("SetSelection"));
    // A result of 0 from rfind limited to position 0 means that the text starts with these
    // numbers.
    QVERIFY(fx.tools.bar.steps[0].second.rfind("5,6,", 0) == 0);
    QCOMPARE(fx.view->ViewCursorId(), 1050);
    // A click clears and records the clearing once; a second records
    // nothing.
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(30, 20));
    QCOMPARE(fx.Doc().m_Selection.GetState(), CSelection::kStateNone);
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(30, 20));
    // Two clicks bring the count from 1 to 2. The first records the clearing; on the second
    // DoSelect(0) finds no recorded selection and returns 0.
    QCOMPARE(fx.tools.bar.steps.size(), std::size_t(2));
    QCOMPARE(fx.tools.bar.steps[1].first, std::string("ClearSelection"));
    // Not recording: nothing goes to the bar.
    fx.tools.bar.recording = false;
    fx.Drag(fx.At(5, 6), fx.At(20, 16));
    // The drag still selects, but with the recording off the bar keeps its two steps.
    QCOMPARE(fx.tools.bar.steps.size(), std::size_t(2));
    // Without the command registered nothing is recorded either.
    DialogRegistry::Remove("CQorSelection");
    fx.tools.bar.recording = true;
    fx.Drag(fx.At(4, 6), fx.At(22, 16));
    // Recording is on again and the drag is valid, so the missing registration is what keeps the
    // count at 2.
    QCOMPARE(fx.tools.bar.steps.size(), std::size_t(2));
    // While the frame knows the dialog runs, every release tells it the
    // view's state changed.
    fx.base.frame.previewOpen = true;
    dlg.heard.clear();
    fx.Drag(fx.At(25, 20), fx.At(37, 28));
    // The first two numbers are those of the earlier drag; 1241 comes last and is added because
    // the frame now reports the preview as open.
    QCOMPARE(dlg.heard, (std::vector<std::uint32_t>{1219, 1218, 1241}));
    fx.base.frame.previewOpen = false;
    fx.tools.preview = nullptr;
}

void QtViewModes::zoomAndHandDrag() {
    ModeFixture fx(400, 300);
    fx.Mode(2);
    // The four clicks below step +1, -1, -1 and +1, which adds up to nothing. Ending on this value
    // again shows that each step in is undone by a step out.
    const int z0 = fx.view->ViewInfo().m_nZoom;
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        int step;
    };
    // SHIFT reverses the meaning of either button, so all four combinations are needed.
    for (const Case& c : {Case{Qt::LeftButton, Qt::NoModifier, +1}, Case{Qt::LeftButton, Qt::ShiftModifier, -1},
                          Case{Qt::RightButton, Qt::NoModifier, -1}, Case{Qt::RightButton, Qt::ShiftModifier, +1}}) {
        const int before = fx.view->ViewInfo().m_nZoom;
        QTest::mouseClick(fx.Port(), c.button, c.keys, QPoint(100, 75));
        QVERIFY(c.step > 0 ? fx.view->ViewInfo().m_nZoom > before : fx.view->ViewInfo().m_nZoom < before);
    }
    QCOMPARE(fx.view->ViewInfo().m_nZoom, z0);

    // The hand: centre = start centre + (start - point) / scale, never
    // below 0.
    fx.view->SetZoom(1);
    fx.Mode(3);
    const Point c0 = fx.view->ViewInfo().m_ptCenter;
    // From (120, 100) to (80, 70) the start less the point is (40, 30). At scale 1 the centre
    // moves by just that, so the picture follows the pointer.
    fx.Drag(QPoint(120, 100), QPoint(80, 70));
    QCOMPARE(fx.view->ViewInfo().m_ptCenter, (Point{c0.x + 40, c0.y + 30}));
    QVERIFY(!fx.view->IsHandDragging());
    // A start of -1 marks that no hand drag is under way; the release has to restore it.
    QCOMPARE(fx.Doc().m_DragScroll.start.x, -1);
    // Each of these drags asks for 180 columns left and 130 rows up. Two of them ask for 360 and
    // 260, enough to run against the lower bound in both directions.
    fx.Drag(QPoint(10, 10), QPoint(190, 140));
    fx.Drag(QPoint(10, 10), QPoint(190, 140));
    QVERIFY(fx.view->ViewInfo().m_ptCenter.x >= 0 && fx.view->ViewInfo().m_ptCenter.y >= 0);
    // At 2x a 7-pixel drag moves the centre by 3 (3.5 truncated).
    fx.view->SetZoom(2);
    const Point c2 = fx.view->ViewInfo().m_ptCenter;
    // Start less point is 7, divided by scale 2 is 3.5, and the centre moves by 3. Rounding would
    // give 4 and fail here.
    fx.Drag(QPoint(120, 100), QPoint(113, 100));
    QCOMPARE(fx.view->ViewInfo().m_ptCenter.x, c2.x + 3);
}

void QtViewModes::shapesDrawIntoTheImage() {
    ModeFixture fx;
    CPrcShape shape;
    // The frame keeps a bare pointer to a local tool, which is why it is set back to null at the
    // end.
    fx.base.frame.shapeTool = &shape;
    // White on an image of zeros: a raw value other than 0 means that the shape was drawn there.
    fx.base.frame.drawColour = 0xFFFFFF;
    fx.Fill(0);
    fx.Mode(7);
    fx.Drag(fx.At(4, 5), fx.At(24, 20));
    // The outline is drawn, the inside is not, the rubber band is gone.
    QVERIFY(fx.Image().GetPixelGrayRaw(4, 5, 0) != 0.0f);
    // The box runs from (4, 5) to (24, 20). This pixel lies in the middle of its top edge, and
    // (14, 12) below it is well inside and has to stay 0 while the fill is off.
    QVERIFY(fx.Image().GetPixelGrayRaw(14, 5, 0) != 0.0f);
    QCOMPARE(fx.Image().GetPixelGrayRaw(14, 12, 0), 0.0f);
    QCOMPARE(fx.Doc().m_SelRectangle.GetState(), CSelection::kStateNone);
    // A click draws nothing.
    fx.Fill(0);
    // Press and release at one point span no box, so the image must come out untouched.
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(30, 25));
    QCOMPARE(fx.Image().GetPixelGrayRaw(30, 25, 0), 0.0f);
    // The ellipse inscribed in the box.
    fx.Mode(6);
    // The box is 20 wide and high about (14, 14). The ellipse touches the middle of the top edge
    // at (14, 4) and leaves the corner (4, 4) empty, which tells it from a rectangle.
    fx.Drag(fx.At(4, 4), fx.At(24, 24));
    QVERIFY(fx.Image().GetPixelGrayRaw(14, 4, 0) != 0.0f);
    QCOMPARE(fx.Image().GetPixelGrayRaw(4, 4, 0), 0.0f);
    // The fill command toggles the shape tool's fill and shows its check.
    QVERIFY(!fx.view->IsCommandChecked(22921));
    // The command changes the shape tool itself, and the check mark is read back from it, so both
    // are tested after one run.
    fx.view->OnCommand(22921);
    QVERIFY(shape.GetFill() && fx.view->IsCommandChecked(22921));
    fx.base.frame.shapeTool = nullptr;
}

// In modes 16, 8 and 9 a drag fills a tool's dialog and leaves its mark on the document. The mark
// is bound to that dialog: updating the mode's command is the step that drops it once the dialog
// is hidden.
void QtViewModes::graphAndMeasuringLinesKept() {
    ModeFixture fx;
    fx.Mode(16);
    fx.Drag(fx.At(3, 4), fx.At(30, 20));
    QVERIFY(fx.tools.measure.IsShownFor(&fx.Doc()));
    QCOMPARE(fx.tools.measure.Start(), (Point{3, 4}));
    QCOMPARE(fx.tools.measure.End(), (Point{30, 20}));
    QCOMPARE(fx.Doc().m_LineMeasure.GetState(), CDrawLine::kStateFinished);
    // The line stays while the dialog shows it, and goes once it is hidden.
    (void)fx.view->UpdateModeCommand(22961);
    // An update while the dialog is up must not touch the line, so the same call is made before
    // and after the hiding.
    QCOMPARE(fx.Doc().m_LineMeasure.GetState(), CDrawLine::kStateFinished);
    fx.tools.measure.HideFor(&fx.Doc());
    (void)fx.view->UpdateModeCommand(22961);
    QCOMPARE(fx.Doc().m_LineMeasure.GetState(), CDrawLine::kStateNone);

    fx.Mode(8);
    fx.Drag(fx.At(2, 2), fx.At(25, 12));
    QVERIFY(fx.tools.graph2D.IsShow(&fx.Doc()));
    // The end points are held by the document as image pixels, not client positions, so they do
    // not depend on the zoom.
    QCOMPARE(fx.Doc().m_ptGraph2DStart, (Point{2, 2}));
    QCOMPARE(fx.Doc().m_ptGraph2DEnd, (Point{25, 12}));
    QCOMPARE(fx.Doc().m_LineGraph2D.GetState(), CDrawLine::kStateFinished);
    fx.tools.graph2D.Hide(&fx.Doc());
    (void)fx.view->UpdateModeCommand(22962);
    QCOMPARE(fx.Doc().m_LineGraph2D.GetState(), CDrawLine::kStateNone);

    fx.Mode(9);
    fx.Drag(fx.At(2, 2), fx.At(25, 12));
    QVERIFY(fx.tools.graph3D.IsShow(&fx.Doc()));
    QCOMPARE(fx.tools.graph3D.First(), (Point{2, 2}));
    // Mode 9 leaves a selection box on the document instead of a line, but it follows the same
    // rule about the hidden dialog.
    QCOMPARE(fx.Doc().m_SelGraph3D.GetState(), CSelection::kStateFinished);
    fx.tools.graph3D.Hide(&fx.Doc());
    (void)fx.view->UpdateModeCommand(22963);
    QCOMPARE(fx.Doc().m_SelGraph3D.GetState(), CSelection::kStateNone);
}

void QtViewModes::referencePointsBackgroundStarAndSky() {
    ModeFixture fx(120, 100);
    fx.view->SetZoom(1);
    fx.Fill(0);
    // A value of 900 on zeros is the entire weight in the box, so the centroid is 900 x 40 / 900 =
    // 40 across and 30 down.
    fx.Star(40, 30, 900);
    FakePreview dlg;
    fx.tools.preview = &dlg;
    fx.Mode(10);
    // A box about a single bright pixel: its centroid is that pixel.
    fx.Drag(fx.At(34, 25), fx.At(47, 36));
    QCOMPARE(fx.Image().GetStdPt(0).x, 40.0);
    QCOMPARE(fx.Image().GetStdPt(0).y, 30.0);
    QCOMPARE(dlg.heard.back(), 1194u);
    // SHIFT at the release only: point 2.
    fx.Star(40, 30, 0);
    fx.Star(70, 60, 900);
    // Sent step by step because Drag would hold SHIFT from the press on. The key's state at the
    // release decides which point is set, and the first point has to keep its value.
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(64, 55));
    fx.Move(fx.At(76, 66));
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::ShiftModifier, fx.At(76, 66));
    QCOMPARE(fx.Image().GetStdPt(1).x, 70.0);
    QCOMPARE(fx.Image().GetStdPt(0).x, 40.0);
    // A CTRL click is a 20 x 20 box about it, ended by a later release.
    fx.view->OnCommand(22953);
    // One command clears both points, so the click that follows starts from none.
    QVERIFY(!fx.Image().IsValidStdPt(0) && !fx.Image().IsValidStdPt(1));
    // A box of 20 x 20 about (68, 62) reaches the star at (70, 60), so the point lands on the star
    // and not on the click.
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::ControlModifier, fx.At(68, 62));
    QVERIFY(!fx.Image().IsValidStdPt(0));
    // The release that ends the box waits in the event queue. Before this line the point is still
    // unset, and afterwards it is there.
    QCoreApplication::processEvents();
    QCOMPARE(fx.Image().GetStdPt(0).x, 70.0);
    QCOMPARE(fx.Image().GetStdPt(0).y, 60.0);
    // The running dialog's own target with its preview on refuses.
    dlg.Set(&fx.Doc(), fx.Doc().m_pImage, fx.Doc().m_pUndoImage, nullptr, 0, 1);
    // Emptied so that the comparison below proves exactly one message box for this press.
    fx.base.prompter.boxes.clear();
    fx.tools.refusesPoints = true;
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(10, 10));
    QCOMPARE(
        fx.base.prompter.boxes,
        (std::vector<std::string>{
            "プレビューがオンになっています。\nプレビューをオフにしてから基準点を設定し、オンに戻してください。"}));
    // The refusal has to come at the press, before a box starts; otherwise the later release would
    // still set a point.
    QVERIFY(fx.Doc().m_SelStdPt.GetState() != CSelection::kStatePressed);
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(10, 10));
    fx.tools.refusesPoints = false;

    // Background boxes, the first and with SHIFT the second.
    fx.Mode(11);
    fx.Drag(fx.At(2, 3), fx.At(30, 20));
    QVERIFY(fx.Image().IsValidBkgRect(0));
    QCOMPARE(fx.Image().GetBkgRect(0).left, 2);
    // SHIFT is held through the whole drag here. The second rectangle is stored beside the first,
    // and 1193 tells the dialog about it.
    fx.Drag(fx.At(50, 50), fx.At(80, 70), Qt::ShiftModifier);
    QVERIFY(fx.Image().IsValidBkgRect(1));
    QCOMPARE(dlg.heard.back(), 1193u);
    fx.view->OnCommand(23081);
    // The command removes both rectangles at once and sends 1192, a different number from the 1193
    // of setting one.
    QVERIFY(!fx.Image().IsValidBkgRect(0) && !fx.Image().IsValidBkgRect(1));
    QCOMPARE(dlg.heard.back(), 1192u);

    // The star: the centroid truncated; its notice is posted.
    fx.Mode(12);
    // Emptied because the two checks below compare the full list, before and after the event queue
    // has run.
    dlg.heard.clear();
    fx.Drag(fx.At(64, 55), fx.At(76, 66));
    QCOMPARE(fx.Image().GetStarPt(), (CPoint{70, 60}));
    QVERIFY(dlg.heard.empty());
    QCoreApplication::processEvents();
    QCOMPARE(dlg.heard, (std::vector<std::uint32_t>{1189}));
    // The sky: centre and radius min(w/2, h/2), at most 20.
    fx.Mode(13);
    struct SkyCase {
        int x0, y0, x1, y1;
    };
    // The three boxes reach the three limits: the first is wide and low, so its height decides;
    // the second has half sides beyond 20 and is capped; the third is narrow, so its width
    // decides.
    for (const SkyCase& c : {SkyCase{0, 0, 99, 29}, SkyCase{0, 0, 59, 79}, SkyCase{10, 10, 21, 40}}) {
        fx.Drag(fx.At(c.x0, c.y0), fx.At(c.x1, c.y1));
        Rect r;
        QVERIFY(fx.Doc().m_SelSky.GetRect(&r));
        CPoint centre;
        int radius = 0;
        fx.Image().GetSkyPt(centre, radius);
        // The expected radius is worked out from the rectangle the document holds, so the test
        // needs no assumption about its far edges. The cast truncates: half of an odd width such
        // as 11 gives 5.
        QCOMPARE(radius, std::min(20, int(std::min(r.Width() / 2.0, r.Height() / 2.0))));
        QCOMPARE(centre, (CPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    }
    // Not the running dialog's document: nothing happens.
    ModeFixture other(120, 100);
    // The dialog now names another document as its target, so a pick made in this view has to be
    // ignored.
    dlg.Set(&other.Doc(), other.Doc().m_pImage, other.Doc().m_pUndoImage, nullptr, 0, 1);
    // The star set earlier would still be valid and hide a failure, so it is removed before the
    // drag.
    fx.Image().ClearStarPt();
    fx.Mode(12);
    fx.Drag(fx.At(64, 55), fx.At(76, 66));
    QVERIFY(!fx.Image().IsValidStarPt());
    fx.tools.preview = nullptr;
}

void QtViewModes::pickupCentreAndPsfPoints() {
    ModeFixture fx;
    for (const bool center : {false, true}) {
        // Modes 14 and 20 follow the same rules but store different points, so one loop checks
        // both, on the image and in the document's own copy.
        fx.Mode(center ? 20 : 14);
        QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(7, 8));
        const CPoint got = center ? fx.Image().GetCenterPt() : fx.Image().GetPickupPt();
        QCOMPARE(got, (CPoint{7, 8}));
        // Off the image the previous point stays.
        QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(center ? fx.Image().GetCenterPt() : fx.Image().GetPickupPt(), (CPoint{7, 8}));
        QCOMPARE(center ? fx.Doc().m_ptCenter : fx.Doc().m_ptPickup, (CPoint{7, 8}));
    }
    // PSF: clicks add pixels, a right click remembers the nearest for 22937.
    fx.Mode(19);
    for (const Point p : {Point{5, 5}, Point{20, 10}, Point{30, 25}})
        QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(p.x, p.y));
    // The points stay in the order of the clicks; the index checks below depend on it.
    QCOMPARE(fx.Doc().m_PSF.GetCount(), 3);
    QCOMPARE(fx.Doc().m_PSF.GetPoint(1), (Point{20, 10}));
    // The same star again adds nothing; outside the points, (0, 0).
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(20, 10));
    QCOMPARE(fx.Doc().m_PSF.GetCount(), 3);
    // Index 3 is one past the end of three points and -1 lies before the start; both answer (0, 0)
    // instead of reading outside the list.
    QCOMPARE(fx.Doc().m_PSF.GetPoint(3), (Point{0, 0}));
    QCOMPARE(fx.Doc().m_PSF.GetPoint(-1), (Point{0, 0}));
    QCOMPARE(fx.view->ViewCursorId(), 1060);
    fx.Doc().m_PSF.SetClickPoint(fx.Doc().m_PSF.GetClickPoint());
    QTest::mouseClick(fx.Port(), Qt::RightButton, Qt::NoModifier, fx.At(21, 11));
    // The remembered position is the click itself, (21, 11), not the point beside it.
    QCOMPARE(fx.Doc().m_PSF.GetClickPoint(), (Point{21, 11}));
    // The point nearest to (21, 11) is (20, 10), one pixel away each way. It is removed and (30,
    // 25) moves up to index 1.
    fx.view->OnCommand(22937);
    QCOMPARE(fx.Doc().m_PSF.GetCount(), 2);
    QCOMPARE(fx.Doc().m_PSF.GetPoint(1), (Point{30, 25}));
    fx.view->OnCommand(22950);
    QCOMPARE(fx.Doc().m_PSF.GetCount(), 0);
    // Clearing an empty list makes no sense, so the command disables itself along with the last
    // point.
    QVERIFY(!fx.view->IsCommandEnabled(22950));
    // Zoomed out to 1/2 a click covers a 2 x 2 box: the point is the
    // brightness centroid inside it, not the box's middle pixel.
    const int zoom = fx.view->ViewInfo().m_nZoom;
    fx.view->SetZoom(-1);
    // The star must be the one bright pixel in the clicked box, otherwise its neighbours would
    // pull the centroid away from (20, 12).
    fx.Fill(0.f);
    fx.Star(20, 12, 500.f);
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(20, 12));
    QCOMPARE(fx.Doc().m_PSF.GetCount(), 1);
    QCOMPARE(fx.Doc().m_PSF.GetPoint(0), (Point{20, 12}));
    fx.view->OnCommand(22950);
    // The positions used below are asked from the view again, so the old scale has to be back
    // before the next clicks.
    fx.view->SetZoom(zoom);
    // Photometry: a click on the image places a star aperture and its sky
    // annulus there, and the view paints them where the tool's lines run.
    fx.Mode(17);
    lumivex::ApertureSettings semi;
    // Small sizes keep the marks around (9, 9) well away from (30, 25), which is checked below as
    // untouched ground.
    semi.method = 0;
    semi.starRadius = 2;
    semi.skyInner = 3;
    semi.skyWidth = 1;
    fx.tools.photometry.SetTarget(0);
    fx.tools.photometry.Set(0).SetSettings(semi);
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(9, 9));
    QCOMPARE(fx.tools.photometry.Clicks(), (std::vector<Point>{{9, 9}}));
    // A single click gives two marks, the star aperture and its sky annulus; mark 0 is centred on
    // the clicked pixel.
    QCOMPARE(fx.tools.photometry.Set(0).GetMarkCount(), 2);
    QCOMPARE(fx.tools.photometry.Set(0).GetMark(0)->m_dCenterX, 9.0);
    {
        const auto lines = fx.tools.photometry.Draw(fx.view.get(), fx.view->ViewInfo());
        QVERIFY(!lines.empty());
        QGuiApplication::processEvents();
        // The viewport is grabbed, not the whole view, so the client coordinates of the lines can
        // be used directly as picture coordinates.
        const QImage shot = fx.Port()->grab().toImage();
        // Colours are packed with red in the lowest byte, then green, then blue: 0x102030 is red
        // 48, green 32, blue 16. Passing one on to QColor unsplit would swap red and blue.
        const auto rgb = [](auto c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
        const auto& colours = fx.tools.photometry.GetColours(0);
        int star = 0, selected = 0;
        for (const auto& line : lines) {
            const QColor got = shot.pixelColor(line.points[0].x, line.points[0].y);
            // The first point of each line has to show one of the two mark colours, so a line
            // returned by Draw but not painted fails.
            QVERIFY(got == rgb(colours.star) || got == rgb(colours.selected));
            star += got == rgb(colours.star);
            selected += got == rgb(colours.selected);
        }
        // Both colours must occur; with one of them missing, a selected mark could not be told
        // from the others.
        QVERIFY(star > 0 && selected > 0);
        const QPoint far = fx.At(30, 25);
        QVERIFY(shot.pixelColor(far) != rgb(colours.star) && shot.pixelColor(far) != rgb(colours.selected));
    }
    // Pixel information: a move posts the pointer to the running dialog.
    fx.Mode(15);
    FakePreview dlg;
    fx.tools.preview = &dlg;
    fx.Move(fx.At(3, 4), Qt::NoButton);
    // Nothing has been heard yet, because the notice waits in the event queue until processEvents
    // delivers it.
    QVERIFY(dlg.heard.empty());
    QCoreApplication::processEvents();
    QCOMPARE(dlg.heard, (std::vector<std::uint32_t>{0x00A0}));
    fx.tools.preview = nullptr;
    // A click picks a point, a drag a box.
    QTest::mouseClick(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(11, 12));
    // The kind tells how the pick is stored: 1 for a single point, 2 for a box. Code that reads
    // the pick has to look at it before choosing the point or the rectangle.
    QCOMPARE(fx.Doc().m_nSpuitKind, 1);
    QCOMPARE(fx.Doc().m_ptSpuit, (CPoint{11, 12}));
    fx.Drag(fx.At(2, 3), fx.At(20, 15));
    QCOMPARE(fx.Doc().m_nSpuitKind, 2);
    QCOMPARE(fx.Doc().m_rcSpuit.left, 2);
    // The release hands the box on to the first information window, which shows it for this
    // document.
    QVERIFY(fx.tools.pixelInfo.Window(0).IsShowing(&fx.Doc()));
    QCOMPARE(fx.tools.pixelInfo.Window(0).ShownRect().left, 2);
}

void QtViewModes::spaceDragsInADrawingMode() {
    ModeFixture fx(400, 300);
    fx.view->SetZoom(1);
    fx.Mode(8);
    const Point c0 = fx.view->ViewInfo().m_ptCenter;
    QTest::keyPress(fx.view.get(), Qt::Key_Space);
    // With SPACE held, the drag goes to the hand although mode 8 is set: start less point is (20,
    // 10), and the centre moves by that.
    fx.Drag(QPoint(120, 100), QPoint(100, 90));
    QTest::keyRelease(fx.view.get(), Qt::Key_Space);
    QCOMPARE(fx.view->ViewInfo().m_ptCenter, (Point{c0.x + 20, c0.y + 10}));
    // No line may have been started, or the release of the drag would have opened a graph.
    QCOMPARE(fx.Doc().m_LineGraph2D.GetState(), CDrawLine::kStateNone);
}

void QtViewModes::eyedropperPicksByMessage() {
    ModeFixture fx(40, 30, 1);
    const QPoint at = fx.At(10, 12);
    // The message takes its position packed into one parameter, in client coordinates like a mouse
    // message.
    const msg::LPARAM l = PackPoint({at.x(), at.y()});
    // The first parameter carries the address of the object to fill; with none given the answer is
    // 0 and nothing is written.
    QCOMPARE(fx.view->on_message(WM_SPUIT_PICK, 0, l), msg::LRESULT(0));
    for (const int size : {1, 3, 5}) {
        // The three commands choose the side of the sampled square: 1, 3 or 5 pixels.
        fx.view->OnCommand(size == 1 ? 22890 : size == 3 ? 22891 : 22892);
        QVERIFY(fx.view->IsCommandChecked(size == 1 ? 22890 : size == 3 ? 22891 : 22892));
        // A new object for each size, so a value left from the size before cannot pass for the new
        // one.
        CPrcSpuit spuit;
        QCOMPARE(fx.view->on_message(WM_SPUIT_PICK, reinterpret_cast<msg::WPARAM>(&spuit), l), msg::LRESULT(1));
        // The expected mean is built from the raw pixels. For size 3, h is 1 and the square covers
        // columns 9 to 11 and rows 11 to 13, nine pixels about (10, 12).
        double sum = 0;
        const int h = size / 2;
        for (int y = 12 - h; y <= 12 + h; ++y)
            for (int x = 10 - h; x <= 10 + h; ++x) sum += fx.Image().GetPixelGrayRaw(x, y, 0);
        float grey = 0, r = 0, g = 0, b = 0;
        spuit.Get(&grey, &r, &g, &b, 0);
        // The picked value is a float and the sum a double, so they are compared with a small
        // tolerance.
        QVERIFY2(std::fabs(grey - sum / (size * size)) < 1e-3, std::to_string(size).c_str());
    }
    // Back to one pixel, so that the undo image's answer below can be compared with a single raw
    // value.
    fx.view->OnCommand(22890);
    // Off the image: 0. From the undo image: 0 while it is empty.
    CPrcSpuit spuit;
    QCOMPARE(fx.view->on_message(WM_SPUIT_PICK, reinterpret_cast<msg::WPARAM>(&spuit), PackPoint({2, 2})),
             msg::LRESULT(0));
    QCOMPARE(fx.view->on_message(WM_SPUIT_PICK_UNDO, reinterpret_cast<msg::WPARAM>(&spuit), l), msg::LRESULT(0));
    // With the undo image and the pseudo-colour flag the undo image answers.
    fx.Doc().m_pUndoImage = std::shared_ptr<CZylImage>(zyltest::MakeImage(fx.base.manager, 40, 30, 1, 99));
    // The flag redirects the ordinary pick message to the undo image; the caller sends the same
    // number and cannot tell the difference.
    fx.Doc().m_bSpuitFromUndo = 1;
    QCOMPARE(fx.view->on_message(WM_SPUIT_PICK, reinterpret_cast<msg::WPARAM>(&spuit), l), msg::LRESULT(1));
    float grey = 0, r = 0, g = 0, b = 0;
    spuit.Get(&grey, &r, &g, &b, 0);
    QCOMPARE(grey, fx.Doc().m_pUndoImage->GetPixelGrayRaw(10, 12, 0));
    // A pointer over no window of the main window: the menus answer 0.
    QCursor::setPos(QPoint(-500, -500));
    fx.Mode(15);
    QCOMPARE(fx.view->on_message(WM_SPUIT_MENU_LEVEL, 0, l), msg::LRESULT(0));
}

void QtViewModes::selectionAndMaskMessages() {
    ModeFixture fx(40, 30);
    struct Case {
        Rect rect;
        msg::LRESULT result;
    };
    // The right and bottom edges are exclusive, so 40 x 30 covers the whole image and is taken,
    // while 41 goes one column too far. Negative, empty and reversed rectangles are refused with
    // 1, not trimmed.
    for (const Case& c : {Case{{0, 0, 40, 30}, 0}, Case{{0, 0, 41, 30}, 1}, Case{{-1, 0, 10, 10}, 1},
                          Case{{5, 5, 5, 9}, 1}, Case{{8, 9, 3, 20}, 1}, Case{{3, 4, 20, 25}, 0}}) {
        // Cleared in each round so that a refused rectangle can be seen to leave no selection at
        // all.
        fx.Doc().m_Selection.Clear();
        QCOMPARE(fx.view->on_message(WM_SET_SELECTION, reinterpret_cast<msg::WPARAM>(&c.rect), 0), c.result);
        Rect got;
        QCOMPARE(fx.Doc().m_Selection.GetRect(&got), c.result == 0);
        if (c.result == 0) QCOMPARE(got, c.rect);
    }
    // A null rectangle with 1 as the second parameter selects the whole image.
    QCOMPARE(fx.view->on_message(WM_SET_SELECTION, 0, 1), msg::LRESULT(0));
    QVERIFY(fx.Doc().m_Selection.IsWholeImage());
    QCOMPARE(fx.Doc().m_Selection.GetShapeFlag(), 1);
    const double radius = 2.5;
    // The first parameter is the reverse flag and the second the address of the radius. Passing
    // 0.0 or -1.0 therefore still means passing a valid address, as the cases below do.
    QCOMPARE(fx.view->on_message(WM_SET_SELECTION_PARAM, 1, reinterpret_cast<msg::LPARAM>(&radius)), 0);
    QCOMPARE(fx.Doc().m_ImageSelection.GetReverse(), 1);
    QVERIFY(fx.Doc().m_Mask.HaveSelectionMask());
    QCOMPARE(fx.Doc().m_Mask.GetBlurSize(), 2.5);
    // The sign carries a meaning: a radius of 0 leaves the mask and its blur of 2.5 as they are,
    // and a negative one removes the mask.
    const double zero = 0, minus = -1;
    (void)fx.view->on_message(WM_SET_SELECTION_PARAM, 0, reinterpret_cast<msg::LPARAM>(&zero));
    QVERIFY(fx.Doc().m_Mask.HaveSelectionMask());
    QCOMPARE(fx.Doc().m_Mask.GetBlurSize(), 2.5);
    (void)fx.view->on_message(WM_SET_SELECTION_PARAM, 0, reinterpret_cast<msg::LPARAM>(&minus));
    QVERIFY(!fx.Doc().m_Mask.HaveSelectionMask());
    QCOMPARE(fx.view->on_message(WM_CLEAR_SELECTION, 0, 0), 0);
    QCOMPARE(fx.Doc().m_Selection.GetState(), CSelection::kStateNone);
    // A mask by a name no window carries: string 1633 and -1.
    const std::string name = "nowhere.fts";
    fx.base.prompter.boxes.clear();
    // The name is matched against the open documents; without a match the user is told and the
    // result is -1.
    QCOMPARE(fx.view->on_message(WM_SET_MASK, reinterpret_cast<msg::WPARAM>(&name), 1), msg::LRESULT(-1));
    QCOMPARE(fx.base.prompter.boxes, (std::vector<std::string>{"ファイルが見つかりません。\r\nnowhere.fts"}));
    const std::string path = "/nonexistent/dir/mask.fts";
    // A full path to a file that does not exist fails in the same way as a bare name.
    QCOMPARE(fx.view->on_message(WM_SET_MASK, reinterpret_cast<msg::WPARAM>(&path), 1), msg::LRESULT(-1));
    // The two flags travel in the upper and lower halves of one parameter. Changing or clearing
    // the mask answers 0 here although both attempts to set one have failed.
    QCOMPARE(fx.view->on_message(WM_CHANGE_MASK, 0, (1 << 16) | 0), 0);
    QCOMPARE(fx.view->on_message(WM_CLEAR_MASK, 0, 0), 0);
}

void QtViewModes::cursorModeMessages() {
    ModeFixture fx(400, 300);
    for (const CursorModeInfo& m : CursorModeTable()) {
        // A mode can be entered by up to two messages; a 0 in the table stands for none.
        for (const std::uint32_t message : {m.message, m.altMessage}) {
            if (message == 0) continue;
            // Starts every round from a known mode, so that the change seen afterwards is the work
            // of this message.
            fx.Mode(3);
            QCOMPARE(fx.view->on_message(message, 0, 0), msg::LRESULT(0));
            QCOMPARE(fx.base.frame.cursorMode, m.mode);
            QCOMPARE(fx.view->on_message(WM_GET_CURSOR_MODE, 0, 0), msg::LRESULT(m.mode));
            // The message that gives the mode back is the one that set it.
            QCOMPARE(CursorModeOfMessage(CursorModeRestoreMessage(m.mode))->mode, m.mode);
        }
    }
    // Even a disabled mode is entered by its message.
    fx.tools.bar.recording = true;
    QCOMPARE(fx.view->on_message(1221, 0, 0), msg::LRESULT(0));
    QCOMPARE(fx.base.frame.cursorMode, 2);
    fx.tools.bar.recording = false;
    fx.Mode(-1);
    // With no mode set the answer is -1, so a caller can tell this from mode 0.
    QCOMPARE(fx.view->on_message(WM_GET_CURSOR_MODE, 0, 0), msg::LRESULT(-1));
}

void QtViewModes::eyedropperCommands() {
    ModeFixture fx(40, 30, 3);
    Target target;
    // The pick is written into the document by hand, so the commands are tested without the mouse
    // procedure that normally stores it.
    fx.Doc().m_nSpuitKind = 1;
    fx.Doc().m_ptSpuit = {10, 12};
    fx.view->OnCommand(22890);
    // Read before any command runs; these are the values that every later comparison expects.
    const float r0 = fx.Image().GetPixelGrayRaw(10, 12, 0), g0 = fx.Image().GetPixelGrayRaw(10, 12, 1),
                b0 = fx.Image().GetPixelGrayRaw(10, 12, 2);
    // With a target: the slot, the other slot cleared, the posted notice.
    fx.tools.spuitTarget = target.handle();
    struct Case {
        int id, slot, cleared;
    };
    // The minimum goes to slot 7 and the maximum to slot 8, and each empties the other. Commands
    // 23022 and 23023 share slot 8. With -1 no second slot is involved.
    for (const Case& c : {Case{23021, 7, 8}, Case{23022, 8, 7}, Case{23023, 8, 7}, Case{24014, 9, -1},
                          Case{24033, 10, -1}, Case{22852, 2, -1}}) {
        fx.Doc().m_Spuit.Clear();
        // The other slot is filled beforehand from another pixel, so that finding it empty
        // afterwards shows the command cleared it.
        if (c.cleared >= 0) fx.Doc().m_Spuit.Set(fx.Image(), CPoint{1, 1}, 1, 2, c.cleared);
        target.got.clear();
        fx.view->OnCommand(c.id);
        // The notice is posted, not sent: the slot is filled by the time the command returns, and
        // the target hears of it when the messages are dispatched.
        QVERIFY(target.got.empty());
        (void)msg::dispatch_messages();
        QCOMPARE(target.got, (std::vector<std::uint32_t>{WM_SPUIT_NOTIFY}));
        QVERIFY(fx.Doc().m_Spuit.Exist(c.slot));
        if (c.cleared >= 0) QVERIFY(!fx.Doc().m_Spuit.Exist(c.cleared));
        float grey = 0, r = 0, g = 0, b = 0;
        fx.Doc().m_Spuit.Get(&grey, &r, &g, &b, c.slot);
        QCOMPARE(r, r0);
        QCOMPARE(b, b0);
    }
    // The last case filled slot 2, which is what this check mark shows. Command 22855 empties the
    // picks and with that disables itself.
    QVERIFY(fx.view->IsCommandChecked(22852));
    QVERIFY(fx.view->IsCommandEnabled(22855));
    fx.view->OnCommand(22855);
    QVERIFY(!fx.view->IsCommandEnabled(22855));
    QVERIFY(!fx.view->IsCommandChecked(22852));
    // Without a target: the statistic of the value mode (1, minimum; one
    // pixel, so the pixel) becomes the levels of the three planes.
    fx.tools.spuitTarget = {};
    fx.view->OnCommand(23022);
    // Command 23022 sets the upper levels and 23021 the lower ones. Planes 0 and 2 hold red and
    // blue, so a swapped order would be noticed.
    QCOMPARE(fx.Image().GetLevelMax(0), double(r0));
    QCOMPARE(fx.Image().GetLevelMax(2), double(b0));
    fx.view->OnCommand(23021);
    QCOMPARE(fx.Image().GetLevelMin(0), double(r0));
    QCOMPARE(fx.Image().GetLevelMin(1), double(g0));
    QCOMPARE(fx.Image().GetLevelMin(2), double(b0));
    // A value mode outside 0..3 stores nothing: the earlier value applies.
    fx.tools.pixelInfo.SetValueMode(7);
    // Another pixel is picked on purpose: if the mode 7 were accepted, the level would take its
    // value instead of keeping the one from (10, 12).
    fx.Doc().m_ptSpuit = {3, 3};
    fx.view->OnCommand(23021);
    QCOMPARE(fx.Image().GetLevelMin(2), double(b0));
    // Without a pick nothing is stored.
    fx.Doc().m_Spuit.Clear();
    // Kind 0 means that there is no pick, although the old position is still in the document.
    fx.Doc().m_nSpuitKind = 0;
    fx.view->OnCommand(22850);
    QVERIFY(!fx.Doc().m_Spuit.Exist(0));
}

void QtViewModes::markerCommands() {
    ModeFixture fx(40, 30);
    FakePreview dlg;
    fx.tools.preview = &dlg;
    QVERIFY(!fx.view->IsCommandEnabled(22953));
    // The second point alone is enough to enable the command; the first need not be set.
    fx.Image().SetStdPt(1, CfPoint(3, 4));
    QVERIFY(fx.view->IsCommandEnabled(22953));
    fx.view->OnCommand(22953);
    QVERIFY(!fx.Image().IsValidStdPt(1));
    // This notice is there as soon as the command returns, with no event processing in between.
    QCOMPARE(dlg.heard.back(), 1194u);
    QVERIFY(!fx.view->IsCommandEnabled(23106));
    fx.Image().SetSkyPt({5, 5}, 4);
    fx.view->OnCommand(23106);
    QVERIFY(!fx.Image().IsValidSkyPt());
    // The sky notice is read after the event queue has run, as with the star's 1189.
    QCoreApplication::processEvents();
    QCOMPARE(dlg.heard.back(), 1190u);
    fx.Image().SetBkgRect(0, CRect{1, 1, 5, 5});
    // The message is a second way to command 23081, with the same effect on the rectangles and the
    // same notice.
    QCOMPARE(fx.view->on_message(WM_CLEAR_BKG_RECTS, 0, 0), msg::LRESULT(0));
    QVERIFY(!fx.Image().IsValidBkgRect(0));
    QCOMPARE(dlg.heard.back(), 1192u);
    // The message runs the command even with nothing to clear: the dialog
    // hears it all the same.
    dlg.heard.clear();
    // The disabled state guards the menu route through OnCommand, but not the message.
    QVERIFY(!fx.view->IsCommandEnabled(23081));
    (void)fx.view->on_message(WM_CLEAR_BKG_RECTS, 0, 0);
    QCOMPARE(dlg.heard, (std::vector<std::uint32_t>{1192}));
    // The position edit dialog is off until it is registered.
    QVERIFY(!fx.view->IsCommandEnabled(22954));
    fx.tools.preview = nullptr;
}

void QtViewModes::markerColoursAndPickedColours() {
    // A main window (not created) for its marker colours, picker hook and
    // drawing colours.
    CMainFrame main;
    Tools tools;
    Fixture base(8, 6, 3, &tools);
    ImageView view(base.doc, &main);
    view.SetStatusHandler([](int, const std::string&) {});
    struct Ask {
        Colour start;
        QString title;
    };
    std::vector<Ask> asked;
    // Captured by reference, so a change here alters what the next question returns. An empty
    // value stands for a cancelled dialog.
    std::optional<Colour> answer = Colour{0x123456};
    main.SetColourPicker([&](Colour start, const QString& title) {
        asked.push_back({start, title});
        return answer;
    });
    struct Case {
        int id;
        const char* name;
        const char* title;
    };
    for (const Case& c :
         {Case{22944, "Position", "基準点表示色の設定"}, Case{23082, "Bkg", "バックグラウンド範囲表示色の設定"},
          Case{23104, "Star", "恒星指定の表示色の設定"}, Case{23107, "Sky", "スカイ指定の表示色の設定"},
          Case{22945, "PSF", "選択マーク表示色の設定"}}) {
        const Colour was = main.MarkerColour(c.name);
        asked.clear();
        // First the cancelled dialog, which has to leave the colour alone, then the accepted one;
        // in the other order an unwanted change could not be seen.
        answer = std::nullopt;
        view.OnCommand(c.id);
        QCOMPARE(asked.size(), std::size_t(1));
        // The picker must open with the marker's present colour, not with a fixed default.
        QCOMPARE(asked[0].start, was);
        QCOMPARE(asked[0].title, QString::fromUtf8(c.title));
        QCOMPARE(main.MarkerColour(c.name), was);
        answer = Colour{0x102030};
        view.OnCommand(c.id);
        QCOMPARE(main.MarkerColour(c.name), Colour{0x102030});
    }
    // The marker colour of the star points is also kept by the document's own list, so the command
    // has to update both places.
    QCOMPARE(base.doc->m_PSF.GetColor(), Colour{0x102030});

    // A picked colour: each display value truncated, held to 0..255 and
    // packed red + green x 256 + blue x 65536.
    CZylImage& image = *base.doc->m_pImage;
    // Levels 0 to 1000 make the display value raw x 255 / 1000, which leaves fractions for the
    // truncation to act on.
    for (int p = 0; p < 3; ++p) image.SetLevel(p, 0.0, 1000.0);
    image.SetPixelGrayRaw(2, 3, -50.f, 0);   // below the levels: 0
    image.SetPixelGrayRaw(2, 3, 501.f, 1);   // 127.755: 127
    image.SetPixelGrayRaw(2, 3, 2000.f, 2);  // above: 255
    base.doc->m_nSpuitKind = 1;
    base.doc->m_ptSpuit = {2, 3};
    view.OnCommand(22890);
    view.OnCommand(22924);
    // The three parts are 0, 32512 and 16711680, together 0xFF7F00.
    QCOMPARE(main.GetDrawColor(), Colour(0 + 127 * 256 + 255 * 65536));
    image.SetPixelGrayRaw(2, 3, 300.f, 0);  // 76.5: 76
    // Command 22925 stores into the background colour. Only plane 0 has changed since the last
    // pick, so 127 and 255 must come out as before.
    view.OnCommand(22925);
    QCOMPARE(main.GetBackColor(), Colour(76 + 127 * 256 + 255 * 65536));
}

void QtViewModes::maskByTheNameOfAnOpenWindow() {
    // Three open documents: two carry the name in other letter cases, the
    // last one found gives the mask.
    struct ListFrame : Frame {
        using Frame::Frame;
        // Reports success without opening a window, so the list accepts the new documents while
        // the test makes the one view it needs.
        bool CreateFrame(const std::shared_ptr<CLumivexDoc>&) override { return true; }
    };
    const auto manager = viewtest::MakeManager();
    ListFrame frame(manager);
    Prompter prompter;
    Files files;
    Tools tools;
    // The list and its documents reach the frame, prompter, files and tools through plain
    // addresses, so these are declared first and live longer.
    DocServices services;
    services.frame = &frame;
    services.prompter = &prompter;
    services.files = &files;
    services.tools = &tools;
    CDocumentList list(services);
    std::vector<std::shared_ptr<CLumivexDoc>> docs;
    const char* names[] = {"target.fts", "Mask.FTS", "mask.fts"};
    for (const char* name : names) {
        docs.push_back(list.CreateDocument());
        QVERIFY(docs.back() != nullptr);
        docs.back()->m_pImage = std::shared_ptr<CZylImage>(zyltest::MakeImage(manager, 20, 10, 1, 3));
        // The mask is looked up by the file name held in the image, so each document needs an
        // image before it can be found.
        docs.back()->m_pImage->SetOrgFileName(std::string(name));
    }
    ImageView view(docs[0], nullptr);
    view.resize(100, 80);
    CLumivexDoc& d = *docs[0];
    (void)d.m_Selection.SetFromRect(&view, 0, Rect{1, 1, 5, 5});
    const std::string name = "MASK.fts";
    QCOMPARE(view.on_message(WM_SET_MASK, reinterpret_cast<msg::WPARAM>(&name), (1 << 16) | 1), msg::LRESULT(0));
    QVERIFY(d.m_Mask.HaveWindowMask());
    // Both docs[1] and docs[2] match "MASK.fts" when case is ignored. The pointers are compared
    // because two equal images would not show which document was taken.
    QCOMPARE(d.m_Mask.GetZylImage().get(), docs[2]->m_pImage.get());
    QCOMPARE(d.m_Mask.IsUseMask(), 1);
    QCOMPARE(d.m_Mask.GetReverse(), 1);
    // A finished selection was cleared first.
    QCOMPARE(d.m_Selection.GetState(), CSelection::kStateNone);
    QVERIFY(prompter.boxes.empty());
    // 1179 switches the flags, 1161 removes the mask.
    QCOMPARE(view.on_message(WM_CHANGE_MASK, 0, 0), msg::LRESULT(0));
    // Changing the flags to 0 switches the mask off but keeps it; the clearing message below is
    // what removes it.
    QCOMPARE(d.m_Mask.IsUseMask(), 0);
    QCOMPARE(d.m_Mask.GetReverse(), 0);
    QCOMPARE(view.on_message(WM_CLEAR_MASK, 0, 0), msg::LRESULT(0));
    QVERIFY(!d.m_Mask.HaveMask());
    // A name no window carries leaves the mask removed.
    (void)view.on_message(WM_SET_MASK, reinterpret_cast<msg::WPARAM>(&name), 1);
    const std::string none = "other.fts";
    // A mask has just been set again by a valid name. The failed lookup must not fall back to it,
    // so the old mask goes and one message box appears.
    QCOMPARE(view.on_message(WM_SET_MASK, reinterpret_cast<msg::WPARAM>(&none), 1), msg::LRESULT(-1));
    QVERIFY(!d.m_Mask.HaveMask());
    QCOMPARE(prompter.boxes.size(), std::size_t(1));
}

void QtViewModes::penStrokesEndOnAnyRelease() {
    ModeFixture fx;
    CPrcPen pen;
    // A bare pointer to a local object, like the shape tool's; it is set back to null before the
    // pen dies.
    fx.base.frame.penSettings = &pen;
    fx.base.frame.drawColour = 0xFFFFFF;
    fx.Fill(0);
    fx.Mode(18);
    QTest::mousePress(fx.Port(), Qt::LeftButton, Qt::NoModifier, fx.At(5, 5));
    fx.Move(fx.At(9, 5));
    // The flag stays at 1 between press and release, and the moves paint because of it.
    QCOMPARE(fx.Doc().m_bPenStroke, 1);
    QVERIFY(fx.Image().GetPixelGrayRaw(5, 5, 0) != 0.0f);
    QVERIFY(fx.Image().GetPixelGrayRaw(9, 5, 0) != 0.0f);
    // Released off the image: the stroke ends all the same, and a later move
    // paints nothing.
    QTest::mouseRelease(fx.Port(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(fx.Doc().m_bPenStroke, 0);
    // The history holds the finished stroke under one name, so the image has been through its
    // commit even though the release fell off the image.
    QCOMPARE(fx.Doc().m_pImage->HistoryNode()->name(), std::string("draw_points"));
    // A move without a button over ground not yet painted: had the stroke stayed open, (20, 20)
    // would no longer be 0.
    fx.Move(fx.At(20, 20), Qt::NoButton);
    QCOMPARE(fx.Image().GetPixelGrayRaw(20, 20, 0), 0.0f);
    fx.base.frame.penSettings = nullptr;
}

void QtViewModes::rightButtonMenusOfTheModes() {
    ModeFixture fx(400, 300);
    // The first command of the menu a right click shows; 0 for none.
    const auto firstCommand = [&fx](Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // Menus of earlier clicks stay children of the view and would be counted again. The list
        // is a copy, so deleting while walking through it does no harm.
        for (QMenu* m : fx.view->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) delete m;
        QTest::mouseClick(fx.Port(), Qt::RightButton, keys, fx.At(10, 10));
        const QList<QMenu*> menus = fx.view->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        if (menus.isEmpty()) return 0;
        // Command numbers are kept in the actions' data. Separators and submenus have none to
        // compare, so they are skipped; a menu made up of nothing else gives -1.
        for (QAction* a : menus.back()->actions())
            if (!a->isSeparator() && !a->menu()) return a->data().toInt();
        return -1;
    };
    struct Case {
        int mode, first;
    };
    // Modes 2, 14 and 20 must show no menu. In mode 2 the right button already has a meaning of
    // its own, as it zooms out.
    for (const Case& c : {Case{3, 23094}, Case{10, 22953}, Case{11, 23081}, Case{12, 23103}, Case{13, 23106},
                          Case{19, 22950}, Case{16, 23036}, Case{2, 0}, Case{14, 0}, Case{20, 0}}) {
        fx.Mode(c.mode);
        QCOMPARE(firstCommand(), c.first);
    }
    // The pixel information follows the eyedropper target's kind.
    fx.Mode(15);
    // Kinds 0 and 1 open the same menu, as do 2 and 6. The kind is read anew at each click, so
    // changing the field between clicks is enough.
    for (const auto& [kind, first] : std::vector<std::pair<int, int>>{
             {0, 23021}, {1, 23021}, {2, 23022}, {3, 23023}, {4, 24014}, {5, 24033}, {6, 23022}}) {
        fx.tools.spuitMenu = kind;
        QCOMPARE(firstCommand(), first);
    }
    fx.tools.spuitMenu = 0;
}

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtViewModes>(argc, argv, "view-modes-run"); }
#include "test_view_modes.moc"
