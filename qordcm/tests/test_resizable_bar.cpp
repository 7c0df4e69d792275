// The resizable bar's size rules and the colour picker's stored custom
// colours.
#include "qordcm/CustomColours.h"
#include "qordcm/ResizableBarModel.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

namespace {

using lumivex::CRegistry;
using lumivex::CustomColours;
using lumivex::Point;
using lumivex::Rect;
using lumivex::Size;
using M = lumivex::ResizableBarModel;

// Each axis is raised to its minimum, 32 wide and 40 high, independently of the other: {-1, 500}
// becomes {32, 500}. A negative size does not mean "leave as is", or the starting 100 would
// survive.
TEST(ResizableBarModel, SizesKeepTheMinimum) {
    struct Case {
        int cx, cy;
        Size want;
    } cases[] = {{10, 10, {32, 40}}, {32, 40, {32, 40}}, {33, 41, {33, 41}}, {-1, -1, {32, 40}}, {-1, 500, {32, 500}}};
    for (const auto& c : cases) {
        M m({100, 100}, true);
        m.SetDockedSize(c.cx, c.cy);
        EXPECT_EQ(m.DockedSize(), c.want) << c.cx << "," << c.cy;
        m.SetFloatingSize(c.cx, c.cy);
        EXPECT_EQ(m.FloatingSize(), c.want) << c.cx << "," << c.cy;
    }
}

// For a top or left bar the movement is added (300 + 30 = 330), for a bottom or right one
// subtracted (150 - 20 = 130). Movement across the axis, or none, returns false and leaves both
// sides untouched. A drag past the minimum still counts as moved: 150 - 500 ends at 32.
TEST(ResizableBarModel, StripDragByAlignment) {
    // A bar of 150 x 300 dragged by (dx, dy): the docked size along the
    // strip's axis follows the pointer towards the frame's interior; the
    // other side falls to the minimum (the frame sets it anyway).
    struct Case {
        std::uint32_t align;
        int dx, dy;
        bool moved;
        Size docked;
    } cases[] = {
        {M::CBRS_ALIGN_TOP, 0, 30, true, {32, 330}},    {M::CBRS_ALIGN_TOP, 50, 0, false, {150, 300}},
        {M::CBRS_ALIGN_BOTTOM, 0, 30, true, {32, 270}}, {M::CBRS_ALIGN_RIGHT, 20, 0, true, {130, 40}},
        {M::CBRS_ALIGN_LEFT, 20, 0, true, {170, 40}},   {M::CBRS_ALIGN_LEFT, 0, 20, false, {150, 300}},
        {M::CBRS_ALIGN_LEFT, -500, 0, true, {32, 40}},  {M::CBRS_ALIGN_LEFT, 0, 0, false, {150, 300}},
    };
    for (const auto& c : cases) {
        // A fresh bar for each case, since a successful drag changes the docked size.
        M m({150, 300}, false);
        EXPECT_EQ(m.OnResizeBarMoved(c.align, {150, 300}, c.dx, c.dy), c.moved) << c.align << " " << c.dx << c.dy;
        EXPECT_EQ(m.DockedSize(), c.docked) << c.align << " " << c.dx << " " << c.dy;
    }
}

TEST(ResizableBarModel, DragAndRestoreStayInsideTheFrame) {
    // Frame client 800 x 600: a left bar at most 800 - 32 wide, a top bar
    // at most 600 - 40 high.
    M left({150, 300}, false);
    // 150 + 2000 = 2150 is cut to 768, which leaves room for the minimum width in the frame.
    EXPECT_TRUE(left.OnResizeBarMoved(M::CBRS_ALIGN_LEFT, {150, 300}, 2000, 0, {800, 600}));
    EXPECT_EQ(left.DockedSize().cx, 768);
    M top({150, 100}, false);
    EXPECT_TRUE(top.OnResizeBarMoved(M::CBRS_ALIGN_TOP, {150, 100}, 0, 2000, {800, 600}));
    EXPECT_EQ(top.DockedSize().cy, 560);
    // The upper limit applies only to the side that the alignment lets the user drag, so the
    // height of 5000 stays; the minimum applies to both. An empty frame size, as in the last of
    // these checks, sets no upper limit.
    EXPECT_EQ(M::ClampDocked({5000, 5000}, M::CBRS_ALIGN_RIGHT, {800, 600}), (Size{768, 5000}));
    EXPECT_EQ(M::ClampDocked({5, 5000}, M::CBRS_ALIGN_BOTTOM, {800, 600}), (Size{32, 560}));
    EXPECT_EQ(M::ClampDocked({5, 5}, M::CBRS_ALIGN_LEFT, {}), (Size{32, 40}));

    // The client area does not start at the origin, so its offset must enter the limits: x runs
    // from 100 + 32 to 900 - 32, y from 50 + 40 to 650 - 40, ends included.
    const Rect client{100, 50, 900, 650};
    struct Case {
        Point in, out;
    } points[] = {{{0, 0}, {132, 90}}, {{2000, 2000}, {868, 610}}, {{500, 300}, {500, 300}}, {{132, 610}, {132, 610}}};
    for (const auto& p : points) EXPECT_EQ(M::LimitPoint(client, p.in), p.out) << p.in.x << "," << p.in.y;
}

// A stretched side is reported as 32767; the other keeps the bar's size.
TEST(ResizableBarModel, Layouts) {
    M m({120, 80}, true);
    EXPECT_EQ(m.CalcFixedLayout(false, true), (Size{120, 80}));
    EXPECT_EQ(m.CalcFixedLayout(true, true), (Size{32767, 80}));
    EXPECT_EQ(m.CalcFixedLayout(true, false), (Size{120, 32767}));

    m.SetDockedSize(150, 90);
    // Although this bar has sync on, setting the floating size does not touch the docked one: the
    // table below still expects 150 and 90. Sync acts on a resize through CalcDynamicLayout.
    m.SetFloatingSize(200, 210);
    const Size inside{640, 480};
    struct Case {
        std::uint32_t mode;
        Size want;
    } docking[] = {
        {M::LM_HORZDOCK | M::LM_HORZ | M::LM_STRETCH, {32767, 90}},
        {M::LM_VERTDOCK | M::LM_STRETCH, {150, 32767}},
        {M::LM_HORZDOCK | M::LM_HORZ, {640, 90}},
        {M::LM_VERTDOCK, {150, 480}},
        {M::LM_MRUWIDTH, {200, 210}},
    };
    for (const auto& c : docking) EXPECT_EQ(m.CalcDynamicLayout(0, c.mode, inside), c.want) << c.mode;

    // A floating resize: with sync the docked size follows, without it not.
    for (bool sync : {true, false}) {
        M f({120, 80}, sync);
        f.SetDockedSize(150, 90);
        // The length is a width unless LM_LENGTHY is given, which makes it a height. The first
        // call keeps the height of 80, the second keeps the new width of 300.
        EXPECT_EQ(f.CalcDynamicLayout(300, 0, inside), (Size{300, 80}));
        EXPECT_EQ(f.CalcDynamicLayout(250, M::LM_LENGTHY, inside), (Size{300, 250}));
        EXPECT_EQ(f.FloatingSize(), (Size{300, 250}));
        EXPECT_EQ(f.DockedSize(), (sync ? Size{300, 250} : Size{150, 90})) << sync;
    }
}

// The strip lies on the edge facing the frame's interior, so a top bar has it at the bottom, and
// it takes 4 units off the contents. An alignment of 0 is laid out like a left bar.
TEST(ResizableBarModel, StripFacesTheInterior) {
    struct Case {
        std::uint32_t align;
        bool verticalMove;
        Rect strip, contents;
    } cases[] = {
        {M::CBRS_ALIGN_TOP, true, {0, 96, 200, 100}, {0, 0, 200, 96}},
        {M::CBRS_ALIGN_BOTTOM, true, {0, 0, 200, 4}, {0, 4, 200, 100}},
        {M::CBRS_ALIGN_RIGHT, false, {0, 0, 4, 98}, {4, 0, 200, 100}},
        {M::CBRS_ALIGN_LEFT, false, {196, 0, 200, 98}, {0, 0, 196, 100}},
        {0, false, {196, 0, 200, 98}, {0, 0, 196, 100}},
    };
    for (const auto& c : cases) {
        const auto l = M::ResizeContents(c.align, false, 200, 100, 1);
        EXPECT_TRUE(l.shown);
        EXPECT_EQ(l.verticalMove, c.verticalMove) << c.align;
        EXPECT_EQ(l.strip, c.strip) << c.align;
        EXPECT_EQ(l.contents, c.contents) << c.align;
    }
    // A floating bar has no strip, so the contents fill the whole area whatever the alignment.
    const auto floating = M::ResizeContents(M::CBRS_ALIGN_TOP, true, 200, 100, 1);
    EXPECT_FALSE(floating.shown);
    EXPECT_EQ(floating.contents, (Rect{0, 0, 200, 100}));
}

// The letters follow the index except that 12 maps to N and 13 to M. These names address values
// already stored, so putting them in alphabetical order would swap two colours.
TEST(CustomColours, LettersWhiteDefaultAndStoredForm) {
    EXPECT_EQ(CustomColours::ValueName(0), "CustomColorA");
    EXPECT_EQ(CustomColours::ValueName(11), "CustomColorL");
    EXPECT_EQ(CustomColours::ValueName(12), "CustomColorN");
    EXPECT_EQ(CustomColours::ValueName(13), "CustomColorM");
    EXPECT_EQ(CustomColours::ValueName(15), "CustomColorP");

    // Values left by an earlier run would hide the white default. Deleting may find nothing, so
    // its result is ignored.
    for (int i = 0; i < 16; ++i) (void)CRegistry::DeleteValue("Color", CustomColours::ValueName(i));
    for (lumivex::Colour c : CustomColours::Read()) EXPECT_EQ(c, 0xFFFFFFu);

    std::array<lumivex::Colour, 16> colours{};
    // Gives every slot a different colour, so a mix-up shows. Slot 12 gets 13 times 0x010203, that
    // is 0x0D1A27, stored as six hex digits with the leading zero.
    for (int i = 0; i < 16; ++i) colours[i] = 0x010203u * static_cast<unsigned>(i + 1);
    ASSERT_TRUE(CustomColours::Write(colours));
    std::string text;
    CRegistry::Read("Color", "CustomColorN", "", text);
    EXPECT_EQ(text, "0D1A27");  // colour 12
    CRegistry::Read("Color", "CustomColorM", "", text);
    EXPECT_EQ(text, "0E1C2A");  // colour 13
    EXPECT_EQ(CustomColours::Read(), colours);
}

}  // namespace
