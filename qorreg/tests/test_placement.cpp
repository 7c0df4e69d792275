// Window placement, dialog and property-sheet positions against a monitor
// layout.
#include "SettingsFixture.h"

namespace lumivex::test {
namespace {

// A window that records what the settings did to it.
template <class Base>
class FakeWindow : public Base {
public:
    explicit FakeWindow(Rect r = {}) : rect(r) {}
    bool IsWindow() const override { return alive; }
    Rect GetWindowRect() const override { return rect; }
    // Takes the new position at once, as a real window would, so that a later GetWindowRect
    // returns it. The counter tells a move to the same place from no move at all.
    void MoveWindow(const Rect& r, bool) override {
        rect = r;
        ++moves;
    }
    WindowPlacement GetWindowPlacement() const override { return placement; }
    void SetWindowPlacement(const WindowPlacement& p) override {
        placement = p;
        ++placements;
    }

    // Set to false to stand for a window that has been destroyed.
    bool alive = true;
    // Dialogs and sheets are placed through rect, frame windows through placement. A test checks
    // the one that its overload of CRegistry::Read uses.
    Rect rect;
    WindowPlacement placement;
    int moves = 0;
    int placements = 0;
};
using Window = FakeWindow<SettingsWindow>;
using Dialog = FakeWindow<SettingsDialog>;
using Sheet = FakeWindow<SettingsPropertySheet>;

// Two monitors: the primary at the origin and a smaller one to its right.
DisplayLayout TwoMonitors() {
    // Right and bottom edges are exclusive: the first monitor ends at 1920, where the second
    // begins. The second is 1280 by 1024.
    DisplayLayout l;
    l.monitors = {Rect{0, 0, 1920, 1080}, Rect{1920, 0, 3200, 1024}};
    l.primaryScreen = Rect{0, 0, 1920, 1080};
    return l;
}

// SetUp clears the layout provider, so a test that sets none runs on a default DisplayLayout. The
// centred positions expected there follow from a primary screen of 1920 by 1080.
class Placement : public SettingsTest {};

TEST_F(Placement, PullOntoMonitorMovesEachEdgeOnePixelInside) {
    const Rect m{0, 0, 1920, 1080};
    struct Case {
        Rect in;
        Rect out;
    };
    // The size is kept and the edge that sticks out lands one pixel inside: a right edge of 2000
    // becomes 1919, and the left follows from 1800 to 1719. For a rectangle larger than the
    // monitor the left and top edges win, so it starts at 1,1 and still runs over on the other
    // side. An edge exactly on the border, like the top of 0 in the last case, is left there.
    const Case cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},    // inside: unchanged
        {{1800, 10, 2000, 110}, {1719, 10, 1919, 110}},  // beyond the right edge
        {{-50, 10, 150, 110}, {1, 10, 201, 110}},        // beyond the left edge
        {{10, 1000, 110, 1100}, {10, 979, 110, 1079}},   // beyond the bottom
        {{10, -30, 110, 70}, {10, 1, 110, 101}},         // beyond the top
        {{-100, -100, 3000, 2000}, {1, 1, 3101, 2101}},  // larger than the monitor
        {{1920, 0, 2000, 50}, {1839, 0, 1919, 50}},      // touching from outside
    };
    for (const Case& c : cases) {
        const Rect r = placement::PullOntoMonitor(c.in, m);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

TEST_F(Placement, NearestMonitorPrefersTheLargerOverlapThenTheCloser) {
    const DisplayLayout l = TwoMonitors();
    // Of the 300 pixels of width, 120 lie on the first monitor and 180 on the second. In the next
    // line the shares are 220 and 80.
    EXPECT_EQ(placement::NearestMonitor({1800, 0, 2100, 100}, l), l.monitors[1]);  // more on the right one
    EXPECT_EQ(placement::NearestMonitor({1700, 0, 2000, 100}, l), l.monitors[0]);
    EXPECT_EQ(placement::NearestMonitor({3500, 500, 3600, 600}, l), l.monitors[1]);  // off to the right
    EXPECT_EQ(placement::NearestMonitor({-900, -900, -800, -800}, l), l.monitors[0]);
    DisplayLayout none;
    // With no monitor to choose from, the primary screen is the answer.
    none.monitors.clear();
    EXPECT_EQ(placement::NearestMonitor({5, 5, 6, 6}, none), none.primaryScreen);
}

TEST_F(Placement, WindowPlacementRestoresOntoTheNearestMonitor) {
    CRegistry::SetDisplayLayoutProvider(TwoMonitors);
    // Partly beyond the right edge of the second monitor.
    ASSERT_EQ(CRegistry::Write("Frame", "Placement", std::string("3000,100,400,300,0,0")), 1);
    // The text holds left, top, width, height, a maximized flag and a minimized flag. A left of
    // 3000 with a width of 400 ends at 3400, past the second monitor's 3200, so the right edge is
    // pulled to 3199 and the left to 2799.
    Window w;
    int show = 0;
    EXPECT_EQ(CRegistry::Read("Frame", "Placement", &w, &show, 0), 1);
    EXPECT_EQ(w.placements, 1);
    EXPECT_EQ(show, SW_SHOWNORMAL);
    EXPECT_EQ(w.placement.rcNormalPosition, (Rect{2799, 100, 3199, 400}));
    EXPECT_EQ(w.placement.ptMinPosition, (Point{0, 0}));
    EXPECT_EQ(w.placement.ptMaxPosition, (Point{-8, -8}));
    EXPECT_EQ(w.placement.flags, WPF_SETMINPOSITION);
}

TEST_F(Placement, ShowCommandFollowsTheStoredFlags) {
    struct Case {
        const char* text;
        int restoreMinimized;
        int show;
        std::uint32_t flags;
    };
    // The fifth field means maximized and the sixth minimized; restoreMinimized decides whether
    // the sixth counts. When it does, it beats maximized for the show command, but the flags still
    // carry WPF_RESTORETOMAXIMIZED, so "1,1" comes up minimized and restores to maximized. When it
    // does not, the same text comes up maximized.
    const Case cases[] = {
        {"10,10,100,100,0,0", 0, SW_SHOWNORMAL, WPF_SETMINPOSITION},
        {"10,10,100,100,1,0", 0, SW_SHOWMAXIMIZED, WPF_RESTORETOMAXIMIZED},
        {"10,10,100,100,0,1", 0, SW_SHOWNORMAL, WPF_SETMINPOSITION},
        {"10,10,100,100,0,1", 1, SW_SHOWMINNOACTIVE, WPF_SETMINPOSITION},
        {"10,10,100,100,1,1", 1, SW_SHOWMINNOACTIVE, WPF_RESTORETOMAXIMIZED},
        {"10,10,100,100,1,1", 0, SW_SHOWMAXIMIZED, WPF_RESTORETOMAXIMIZED},
        {"10,10,100,100", 1, SW_SHOWNORMAL, WPF_SETMINPOSITION},  // missing fields count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.restoreMinimized));
        ASSERT_EQ(CRegistry::Write("Frame", "Placement", std::string(c.text)), 1);
        Window w;
        int show = 0;
        EXPECT_EQ(CRegistry::Read("Frame", "Placement", &w, &show, c.restoreMinimized), 1);
        EXPECT_EQ(show, c.show);
        EXPECT_EQ(w.placement.showCmd, c.show);
        EXPECT_EQ(w.placement.flags, c.flags);
    }
}

TEST_F(Placement, NothingToRestoreLeavesTheWindowAlone) {
    // An empty text, a zero width, a negative height and a text without numbers all count as
    // nothing stored.
    const char* texts[] = {"", "10,10,0,100,0,0", "10,10,100,-5,0,0", "garbage"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        ASSERT_EQ(CRegistry::Write("Frame", "Placement", std::string(t)), 1);
        Window w;
        int show = 0;
        EXPECT_EQ(CRegistry::Read("Frame", "Placement", &w, &show, 1), 0);
        // The show command is set even when nothing is restored: show started as 0 and has to
        // leave as SW_SHOWNORMAL.
        EXPECT_EQ(show, SW_SHOWNORMAL);
        EXPECT_EQ(w.placements, 0);
        // A rectangle with no area serves as a marker: it has to come back unchanged when the read
        // returns 0.
        Rect r{1, 1, 1, 1};
        EXPECT_EQ(CRegistry::Read("Frame", "Placement", &r), 0);
        EXPECT_EQ(r, (Rect{1, 1, 1, 1}));
    }
}

TEST_F(Placement, WindowPlacementTextRoundTrips) {
    struct Case {
        int show;
        std::uint32_t flags;
        const char* text;
    };
    // The maximized field is 1 for a maximized window and for a minimized one that would restore
    // to maximized. Of the two minimized commands just SW_SHOWMINIMIZED is recorded:
    // SW_SHOWMINNOACTIVE writes 0,0 even with the restore flag set.
    const Case cases[] = {
        {SW_SHOWNORMAL, 0, "-5,20,300,200,0,0"},
        {SW_SHOWMAXIMIZED, 0, "-5,20,300,200,1,0"},
        {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, "-5,20,300,200,1,1"},
        {SW_SHOWMINIMIZED, 0, "-5,20,300,200,0,1"},
        {SW_SHOWMINNOACTIVE, WPF_RESTORETOMAXIMIZED, "-5,20,300,200,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Window w;
        w.placement.showCmd = c.show;
        w.placement.flags = c.flags;
        // Edges become sizes in the text: -5 to 295 is a width of 300, 20 to 220 a height of 200.
        // Reading into a Rect turns them back into edges.
        w.placement.rcNormalPosition = Rect{-5, 20, 295, 220};
        ASSERT_EQ(CRegistry::Write("Frame", "Placement", &w), 1);
        EXPECT_EQ(UserText("Frame", "Placement"), c.text);
        Rect r;
        EXPECT_EQ(CRegistry::Read("Frame", "Placement", &r), 1);
        EXPECT_EQ(r, (Rect{-5, 20, 295, 220}));
    }
}

TEST_F(Placement, DialogPositionRestoresOnlyWhereItIsStillVisible) {
    CRegistry::SetDisplayLayoutProvider(TwoMonitors);
    Dialog dlg(Rect{0, 0, 400, 300});
    dlg.rect = Rect{2000, 50, 2400, 350};
    ASSERT_EQ(CRegistry::Write("Dialog\\Flat", "Pos", &dlg, nullptr), 1);
    // Just the left and top are stored. On reading, the size comes from the dialog as it is then,
    // which is why its rect is reset to 400 by 300 below.
    EXPECT_EQ(UserText("Dialog\\Flat", "Pos"), "2000,50");

    // Visible: moved there, pulled onto its monitor.
    dlg.rect = Rect{0, 0, 400, 300};
    EXPECT_EQ(CRegistry::Read("Dialog\\Flat", "Pos", &dlg, nullptr), 1);
    EXPECT_EQ(dlg.rect, (Rect{2000, 50, 2400, 350}));
    ASSERT_EQ(CRegistry::Write("Dialog\\Flat", "Pos", std::string("3000,900")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Flat", "Pos", &dlg, nullptr), 1);
    // At 3000,900 the dialog would end at 3400,1200. It overlaps the second monitor, so it counts
    // as visible and is pulled to end at 3199,1023.
    EXPECT_EQ(dlg.rect, (Rect{2799, 723, 3199, 1023}));

    // The second monitor has gone: centred on the main window's monitor.
    CRegistry::SetDisplayLayoutProvider([] {
        DisplayLayout l;
        l.monitors = {Rect{0, 0, 1920, 1080}};
        l.mainWindow = Rect{100, 100, 900, 700};
        return l;
    });
    ASSERT_EQ(CRegistry::Write("Dialog\\Flat", "Pos", std::string("2000,50")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Flat", "Pos", &dlg, nullptr), 0);
    // The position 2000,50 now lies on no monitor, so the read returns 0 but still moves the
    // dialog. It is centred on the monitor, (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390, and
    // not on the main window, which would give 300,250.
    EXPECT_EQ(dlg.rect, (Rect{760, 390, 1160, 690}));

    // Nothing stored: centred on the primary screen when there is no main
    // window.
    CRegistry::SetDisplayLayoutProvider({});
    // Odd sizes fix the rounding: (1920 - 401) / 2 is 759.5 and becomes 759, (1080 - 301) / 2 is
    // 389.5 and becomes 389.
    Dialog odd(Rect{0, 0, 401, 301});
    EXPECT_EQ(CRegistry::Read("Dialog\\Other", "Pos", &odd, nullptr), 0);
    EXPECT_EQ(odd.rect, (Rect{759, 389, 1160, 690}));
    EXPECT_EQ(odd.moves, 1);
}

TEST_F(Placement, DialogPositionWithAReferenceWindowNeedsOverlapWithItsMonitor) {
    CRegistry::SetDisplayLayoutProvider(TwoMonitors);
    Window reference(Rect{2000, 100, 2600, 500});  // on the second monitor
    Dialog dlg(Rect{0, 0, 200, 100});
    // Overlaps the second monitor only by its right part.
    ASSERT_EQ(CRegistry::Write("Dialog\\Ref", "Pos", std::string("1800,10")), 1);
    // From 1800 to 2000 the dialog has 80 pixels on the reference's monitor, enough to count as
    // visible, and 120 on the first. The reference decides visibility alone; the pull goes by the
    // larger share.
    EXPECT_EQ(CRegistry::Read("Dialog\\Ref", "Pos", &dlg, &reference), 1);
    EXPECT_EQ(dlg.rect, (Rect{1719, 10, 1919, 110}));  // pulled onto the monitor it mostly lies on
    // Entirely on the first monitor: not visible against the reference.
    ASSERT_EQ(CRegistry::Write("Dialog\\Ref", "Pos", std::string("100,10")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Ref", "Pos", &dlg, &reference), 0);
    // Centred within the second monitor: 1920 + (1280 - 200) / 2 = 2460 and (1024 - 100) / 2 =
    // 462.
    EXPECT_EQ(dlg.rect, (Rect{2460, 462, 2660, 562}));  // centred on the second monitor
}

TEST_F(Placement, OnlyTenMonitorsAreKnownToTheVisibilityTest) {
    CRegistry::SetDisplayLayoutProvider([] {
        DisplayLayout l;
        l.monitors.clear();
        // Eleven monitors in a row, 100 pixels wide. A dialog at 950 lies on the tenth, from 900
        // to 1000, and is found; one at 1050 lies on the eleventh, which the test does not look
        // at, and counts as not visible.
        for (int i = 0; i < 11; ++i) l.monitors.push_back(Rect{i * 100, 0, i * 100 + 100, 100});
        l.primaryScreen = l.monitors[0];
        return l;
    });
    Dialog dlg(Rect{0, 0, 50, 50});
    ASSERT_EQ(CRegistry::Write("Dialog\\Many", "Pos", std::string("950,10")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Many", "Pos", &dlg, nullptr), 1);
    ASSERT_EQ(CRegistry::Write("Dialog\\Many", "Pos", std::string("1050,10")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Many", "Pos", &dlg, nullptr), 0);
}

TEST_F(Placement, PropertySheetPositionIsAlwaysApplied) {
    Sheet sheet(Rect{0, 0, 300, 200});
    EXPECT_EQ(CRegistry::Read("Dialog\\Sheet", "Pos", &sheet), 0);
    EXPECT_EQ(sheet.rect, (Rect{810, 440, 1110, 640}));
    // Far outside every monitor, yet the read returns 1, unlike that of a dialog: the sheet is
    // pulled back so that it ends at 1919,1079.
    ASSERT_EQ(CRegistry::Write("Dialog\\Sheet", "Pos", std::string("5000,5000")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Sheet", "Pos", &sheet), 1);
    EXPECT_EQ(sheet.rect, (Rect{1619, 879, 1919, 1079}));
    sheet.rect = Rect{12, 34, 312, 234};
    EXPECT_EQ(CRegistry::Write("Dialog\\Sheet", "Pos", &sheet), 1);
    EXPECT_EQ(UserText("Dialog\\Sheet", "Pos"), "12,34");
}

TEST_F(Placement, MissingDialogsWriteNothing) {
    Dialog gone(Rect{1, 2, 3, 4});
    gone.alive = false;
    EXPECT_EQ(CRegistry::Write("Dialog\\Gone", "Pos", &gone, nullptr), 0);
    // The cast picks the dialog overload; a bare nullptr would fit the other window pointers as
    // well.
    EXPECT_EQ(CRegistry::Write("Dialog\\Gone", "Pos", static_cast<SettingsDialog*>(nullptr), nullptr), 0);
    EXPECT_FALSE(UserValue("Dialog\\Gone", "Pos"));
}

TEST_F(Placement, ExtremeStoredCoordinatesStayInRange) {
    // Left plus width is beyond 32 bits here, so the right edge cannot be formed in plain int
    // arithmetic. The test asks for a position within the primary screen's width instead of exact
    // numbers.
    const std::string far = "2147483647,2147483647,2147483647,2147483647,0,0";
    ASSERT_EQ(CRegistry::Write("Frame", "Placement", far), 1);
    Window w;
    int show = 0;
    EXPECT_EQ(CRegistry::Read("Frame", "Placement", &w, &show, 0), 1);
    const Rect& r = w.placement.rcNormalPosition;
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 1920);
    Dialog dlg(Rect{0, 0, 100, 100});
    // The opposite end, the smallest 32-bit value. The dialog lies on no monitor, so the read
    // reports 0.
    ASSERT_EQ(CRegistry::Write("Dialog\\Far", "Pos", std::string("-2147483648,-2147483648")), 1);
    EXPECT_EQ(CRegistry::Read("Dialog\\Far", "Pos", &dlg, nullptr), 0);
}

}  // namespace
}  // namespace lumivex::test
