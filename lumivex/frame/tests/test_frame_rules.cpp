// The main window's rules without a toolkit: caption, window list, icon
// size, side-bar values, help topic, new-document title, palettes, idle
// hooks and the menu table's shape.
#include "lumivex/FrameRules.h"
#include "lumivex/FrameTables.h"
#include "lumivex/IdleHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace lumivex::test {
namespace {

// Builds each caption from four parts: the title, ":n" for a nonzero window number, the kind of
// image and the zoom in percent, then a mask part in brackets if there is a mask. Number 0 adds
// nothing, while 1 already shows as ":1".
TEST(ChildCaption, KindsNumberZoomAndMasks) {
    struct Case {
        const char* row;
        ChildCaptionInfo info;
        const char* caption;
    };
    // Leaves the mask fields at their defaults, so the rows built from this alone expect no
    // bracketed part.
    auto info = [](ImageKind kind, int number, double zoom) {
        ChildCaptionInfo i;
        i.title = "M42.fts";
        i.kind = kind;
        i.windowNumber = number;
        i.zoomScale = zoom;
        return i;
    };
    // Sets exactly one of the two mask flags. A file mask is told from a window mask by the "*"
    // after its name, and of the path only the last component is shown, its inner space kept.
    auto masked = [&](bool window, bool inUse, bool reversed) {
        ChildCaptionInfo i = info(ImageKind::Color, 0, 1.0);
        (window ? i.hasWindowMask : i.hasFileMask) = true;
        i.maskInUse = inUse;
        i.maskReversed = reversed;
        i.maskPath = "/data/masks/star mask.fts";
        return i;
    };
    // The percentage has at most one decimal and no trailing zero: step 0 is 2/3 and shows 66.7%,
    // step -1 is 1/2 and shows 50%, not 50.0%.
    const Case cases[] = {
        {"gray 1:1", info(ImageKind::Gray, 0, 1.0), "M42.fts モノクロ (100%)"},
        {"colour, window 2, 2/3", info(ImageKind::Color, 2, GetZoomScale(0)), "M42.fts:2 カラー (66.7%)"},
        {"bayer, 1/2", info(ImageKind::Bayer, 0, GetZoomScale(-1)), "M42.fts モノクロ(ベイヤー配列) (50%)"},
        {"honeycomb, 1/3", info(ImageKind::Honeycomb, 1, GetZoomScale(-2)), "M42.fts:1 モノクロ(ハニカム配列) (33.3%)"},
        {"1/8", info(ImageKind::Gray, 0, GetZoomScale(-5)), "M42.fts モノクロ (12.5%)"},
        {"4:1", info(ImageKind::Gray, 0, GetZoomScale(4)), "M42.fts モノクロ (400%)"},
        {"1/25", info(ImageKind::Gray, 0, GetZoomScale(-30)), "M42.fts モノクロ (4%)"},
        {"window mask", masked(true, true, false), "M42.fts カラー (100%) [マスク:star mask.fts]"},
        {"window mask reversed", masked(true, true, true), "M42.fts カラー (100%) [マスク(反転):star mask.fts]"},
        {"file mask off", masked(false, false, false), "M42.fts カラー (100%) [マスク(オフ):star mask.fts*]"},
        {"file mask off reversed", masked(false, false, true),
         "M42.fts カラー (100%) [マスク(反転,オフ):star mask.fts*]"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildChildCaption(c.info), c.caption) << c.row;
}

// The limit is 515 units. After 514 letters a two-unit character would reach 516, so it is dropped
// whole, and the one-unit "b" behind it is not pulled forward into the free place.
TEST(ChildCaption, LongTitleIsCutBetweenCharacters) {
    ChildCaptionInfo i;
    i.title = std::string(600, 'a');
    EXPECT_EQ(BuildChildCaption(i), std::string(515, 'a'));
    // Three-byte characters count one unit each, four-byte ones two.
    i.title = std::string(514, 'a') + "\xF0\x9F\x8C\x8C" + "b";
    EXPECT_EQ(BuildChildCaption(i), std::string(514, 'a'));
}

TEST(ChildCaption, FitsTheSpaceBeforeTheButtons) {
    // Ten pixels a character, whatever the character.
    auto measure = [](const std::string& s) {
        int n = 0;
        // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives
        // one per character: "カラー" is nine bytes but measures 30 pixels.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return 10 * n;
    };
    // The text has to be strictly narrower than the space. Seven characters measure 70 pixels, so
    // they fit in 71 but not in 70.
    EXPECT_EQ(FitCaption("M42.fts", 71, measure), "M42.fts");
    EXPECT_EQ(FitCaption("M42.fts", 70, measure), "M42...");  // not narrower: cut
    // The dots count towards the width: "M4..." is five characters, 50 pixels, and still fits in
    // 51. With one pixel less even two characters and the dots are too wide, and the caption
    // becomes empty rather than shorter.
    EXPECT_EQ(FitCaption("M42.fts", 51, measure), "M4...");
    EXPECT_EQ(FitCaption("M42.fts", 50, measure), "");                // the first two do not fit with "..."
    EXPECT_EQ(FitCaption("カラー画像です", 51, measure), "カラ...");  // cut between characters
    EXPECT_EQ(FitCaption("", 0, measure), "");
}

// The cascade command: each child as large as the client allows with its
// round's last child still inside, never the children's own small sizes.
TEST(ChildPlacement, TheCascadeKeepsTheWindowsAsLargeAsTheAreaAllows) {
    // A round's windows share one size, the client less one step for each window after the first.
    // Three windows with step 25 lose 2 * 25, so 800 x 600 becomes 750 x 550. In the six-window
    // row the first five lose 4 * 25, and the sixth, alone in its round, gets the whole client.
    struct Case {
        const char* what;
        int windows, width, height, step;
        std::vector<Rect> rects;
    };
    const Case cases[] = {
        {"one window fills the client", 1, 800, 600, 25, {{0, 0, 800, 600}}},
        {"three windows", 3, 800, 600, 25, {{0, 0, 750, 550}, {25, 25, 775, 575}, {50, 50, 800, 600}}},
        // 300 / 75 + 1 = 5 places: the sixth child starts a round of its own.
        {"a second round",
         6,
         400,
         300,
         25,
         {{0, 0, 300, 200},
          {25, 25, 325, 225},
          {50, 50, 350, 250},
          {75, 75, 375, 275},
          {100, 100, 400, 300},
          {0, 0, 400, 300}}},
        {"no caption step", 2, 400, 300, 0, {{0, 0, 400, 300}, {0, 0, 400, 300}}},
        {"no client yet", 2, 0, 0, 25, {{0, 0, 1, 1}, {0, 0, 1, 1}}},
        {"no windows", 0, 400, 300, 25, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Rect> got = CascadeRects(c.windows, c.width, c.height, c.step);
        // Stops here on a wrong count, since the loop below indexes the expected list by the
        // position in the result.
        ASSERT_EQ(got.size(), c.rects.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.rects[i]) << c.what << ", window " << i;
            // Without a client the rectangles are still 1 x 1 and so reach past its zero size; the
            // bounds can be checked only for a real area.
            if (c.width > 0 && c.height > 0) {
                EXPECT_LE(got[i].right, c.width) << c.what;
                EXPECT_LE(got[i].bottom, c.height) << c.what;
            }
        }
    }
}

// Windows fill a column from top to bottom before the next column starts. Five side by side give
// floor(sqrt(5)) = 2 rows and 5 / 2 = 2 columns: the first column holds two windows of height 150,
// the last the remaining three of height 100.
TEST(ChildPlacement, TilesInColumnsTheLastTakingTheRest) {
    struct Case {
        const char* what;
        int windows, width, height;
        bool sideBySide;
        std::vector<Rect> rects;
    };
    // Sizes are whole-number quotients and the remainder stays uncovered: 301 / 3 = 100, so the
    // third window ends at 300. Without a client the tiles are empty, unlike the cascade's 1 x 1
    // rectangles.
    const Case cases[] = {
        {"one window", 1, 400, 300, true, {{0, 0, 400, 300}}},
        {"two side by side", 2, 400, 300, true, {{0, 0, 200, 300}, {200, 0, 400, 300}}},
        {"two one above the other", 2, 400, 300, false, {{0, 0, 400, 150}, {0, 150, 400, 300}}},
        {"three side by side", 3, 301, 300, true, {{0, 0, 100, 300}, {100, 0, 200, 300}, {200, 0, 300, 300}}},
        {"three one above the other", 3, 400, 301, false, {{0, 0, 400, 100}, {0, 100, 400, 200}, {0, 200, 400, 300}}},
        // Two rows of two columns; the last column takes the fifth window.
        {"five side by side",
         5,
         400,
         300,
         true,
         {{0, 0, 200, 150}, {0, 150, 200, 300}, {200, 0, 400, 100}, {200, 100, 400, 200}, {200, 200, 400, 300}}},
        // Three rows of two columns (floor(sqrt(6)) = 2 rows side by side,
        // exchanged one above the other).
        {"six one above the other",
         6,
         400,
         300,
         false,
         {{0, 0, 200, 100},
          {0, 100, 200, 200},
          {0, 200, 200, 300},
          {200, 0, 400, 100},
          {200, 100, 400, 200},
          {200, 200, 400, 300}}},
        {"no windows", 0, 400, 300, true, {}},
        {"no client yet", 2, 0, 0, true, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<Rect> got = TileRects(c.windows, c.width, c.height, c.sideBySide);
        ASSERT_EQ(got.size(), c.rects.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.rects[i]) << c.what << ", window " << i;
    }
}

// The offset is step * (children % (clientHeight / (3 * step) + 1)). At 600 and 25 there are nine
// places, so child 8 stands at 200 and child 9 is back at 0. A client of 75 has two places, one of
// 70 has a single place. A zero step has to give 0 without reaching the division.
TEST(ChildPlacement, CascadesAndStartsAgainAtTheCorner) {
    struct Case {
        const char* what;
        int children, clientHeight, step, offset;
    };
    // A 600-pixel client with 25-pixel steps holds 8 steps before the cascade
    // starts again (600 / 75 = 8).
    const Case cases[] = {
        {"first child", 0, 600, 25, 0},
        {"second child", 1, 600, 25, 25},
        {"last place", 8, 600, 25, 200},
        {"starts again", 9, 600, 25, 0},
        {"second round", 10, 600, 25, 25},
        {"client lower than 3 steps", 1, 70, 25, 0},
        {"no client yet", 3, 0, 25, 0},
        {"no caption", 3, 600, 0, 0},
        {"client of 3 steps exactly", 1, 75, 25, 25},
    };
    for (const Case& c : cases) EXPECT_EQ(CascadeOffset(c.children, c.clientHeight, c.step), c.offset) << c.what;
}

// Works on the string in place. Zeros go only after a decimal point, and a point left bare goes
// with them: "100.0" becomes "100", but "10" and "100" keep their zeros.
TEST(StripZero, DecimalTextsOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"100.0", "100"}, {"66.7", "66.7"}, {"12.50", "12.5"}, {"100", "100"}, {"0.0", "0"}, {"", ""}, {"10", "10"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        StripZero(s);
        EXPECT_EQ(s, out) << in;
    }
}

// Entry i carries the id 0xFF00 + i and the digit i + 1 as its mnemonic. The tenth entry stands
// for every title beyond nine, so twelve titles give ten entries. The active index counts from
// zero: 4 checks the fifth entry.
TEST(WindowList, NineChildrenThenMoreWindows) {
    std::vector<std::string> titles;
    for (int i = 1; i <= 12; ++i) titles.push_back("New" + std::to_string(i) + ".fts");
    // An ampersand in a title would be taken for a mnemonic in a menu. The last argument chooses
    // whether it is doubled; with false it stays single.
    titles[2] = "R&D.fts";
    const auto list = BuildWindowList(titles, 4, true);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], (WindowListEntry{0xFF00, "&1 New1.fts", false}));
    EXPECT_EQ(list[2], (WindowListEntry{0xFF02, "&3 R&&D.fts", false}));
    EXPECT_EQ(list[4], (WindowListEntry{0xFF04, "&5 New5.fts", true}));
    EXPECT_EQ(list[8], (WindowListEntry{0xFF08, "&9 New9.fts", false}));
    EXPECT_EQ(list[9], (WindowListEntry{0xFF09, "&More windows...", false}));
    EXPECT_EQ(BuildWindowList(titles, -1, false)[2].text, "&3 R&D.fts");
    // Exactly nine: no tenth entry; the active one beyond nine checks none.
    titles.resize(9);
    EXPECT_EQ(BuildWindowList(titles, 8, true).size(), 9u);
    EXPECT_TRUE(BuildWindowList({}, -1, true).empty());
}

// Both configured sides must exceed 16 x 15, otherwise the base size is used. A larger size is
// scaled by the base: with base 20 x 18, 24 x 22 gives 24 * 20 / 16 = 30 and 22 * 18 / 15 = 26.4,
// cut to 26.
TEST(ToolbarIconSize, ConfiguredSizeCountsOnlyAboveTheBase) {
    struct Case {
        Size base;
        int x, y;
        Size icon;
    };
    const Case cases[] = {
        {{16, 15}, 16, 15, {16, 15}}, {{16, 15}, 16, 20, {16, 15}}, {{16, 15}, 20, 15, {16, 15}},
        {{16, 15}, 32, 30, {32, 30}}, {{16, 15}, 17, 16, {17, 16}}, {{20, 18}, 24, 22, {30, 26}},
        {{20, 18}, 0, 0, {20, 18}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolbarIconSize(c.base, c.x, c.y), c.icon) << c.base.cx << " " << c.x << "x" << c.y;
}

TEST(SideBar, StoredWidthAndFolder) {
    const struct {
        int stored, parent, expected;
    } widths[] = {{4, 800, 4}, {3, 800, 244}, {796, 800, 796}, {797, 800, 244}, {0, 800, 244}, {300, 200, 244}};
    // A stored width is kept from 4 up to the parent's width less 4, both ends included: 796 of
    // 800 stays, 797 falls back. The default is not fitted to the parent, so 244 comes back even
    // for a parent of 200.
    for (const auto& w : widths) EXPECT_EQ(RestoreSidebarWidth(w.stored, w.parent, 244), w.expected) << w.stored;
    const std::vector<std::string> folders = {"チャンネルパレット", "ヒストリー", "操作ガイド"};
    // Folders are found by their exact caption; an unknown or empty name selects the first one.
    EXPECT_EQ(RestoreSidebarFolder(folders, "操作ガイド"), 2);
    EXPECT_EQ(RestoreSidebarFolder(folders, "ヒストリー"), 1);
    EXPECT_EQ(RestoreSidebarFolder(folders, "history"), 0);
    EXPECT_EQ(RestoreSidebarFolder(folders, ""), 0);
}

// The flag overrides both the topic and the last argument. Without it, only topic 123202 is
// redirected, by the values 1 and 2; other topics pass through unchanged.
TEST(HelpTopic, Choice) {
    EXPECT_EQ(ChooseHelpTopic(123202, true, 1), 137283u);
    EXPECT_EQ(ChooseHelpTopic(5000, true, 0), 137283u);
    EXPECT_EQ(ChooseHelpTopic(123202, false, 1), 144072u);
    EXPECT_EQ(ChooseHelpTopic(123202, false, 2), 144074u);
    EXPECT_EQ(ChooseHelpTopic(123202, false, 0), 123202u);
    EXPECT_EQ(ChooseHelpTopic(5000, false, 1), 5000u);
}

TEST(NewDocumentTitle, SkipsTitlesInUse) {
    const std::set<std::string> open = {"New1.fts", "New2.fts", "New4.fts"};
    int counter = 1;
    auto unique = [&](const std::string& t) { return !open.count(t); };
    // The counter is left one past the number used. New3 is never added to the open set, so it is
    // the counter that keeps the second call from returning it again.
    EXPECT_EQ(NewDocumentTitle(counter, unique), "New3.fts");
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(NewDocumentTitle(counter, unique), "New5.fts");
    EXPECT_EQ(counter, 6);
}

TEST(Palettes, ColourAndGreyTables) {
    const ColourTable& c = ColorPaletteTable();
    EXPECT_EQ(c[0], MakeColour(0, 0, 0));
    EXPECT_EQ(c[255], MakeColour(255, 255, 255));
    // The index holds blue in its top two bits, then three bits each of green and red. Blue 2,
    // green 3, red 7 is entry 159 with the levels 128, 96 and 255. The 8-bit colour display kernel
    // packs its pixels in the same order, so the two must change together.
    EXPECT_EQ(c[(2 * 8 + 3) * 8 + 7], MakeColour(255, 96, 128));
    EXPECT_EQ(c[(1 * 8 + 7) * 8 + 0], MakeColour(0, 255, 64));
    EXPECT_EQ(std::set<Colour>(c.begin(), c.end()).size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(GrayPaletteTable()[i], MakeColour(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
}

TEST(IdleHooksTest, RunRemoveAndAddWhileRunning) {
    IdleHooks hooks;
    std::vector<std::string> calls;
    // Declared before the first hook, which captures it by reference and reads it only when run;
    // the real id is assigned below.
    int second = 0;
    hooks.Add([&](long n) {
        calls.push_back("a" + std::to_string(n));
        hooks.Remove(second);  // removed before its turn: not called
        return false;
    });
    second = hooks.Add([&](long) {
        calls.push_back("b");
        return true;
    });
    hooks.Add([&](long n) {
        calls.push_back("c" + std::to_string(n));
        return n < 1;
    });
    // Run reports whether a called hook asked for more: c returns true for 0 and false for 1. The
    // removed hook would have returned true, so the second result also shows that it stays out.
    EXPECT_TRUE(hooks.Run(0));
    EXPECT_FALSE(hooks.Run(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "c0", "a1", "c1"}));
    // The first hook removes the same id again on the second run, which must leave the other two
    // in place.
    EXPECT_EQ(hooks.size(), 2u);
}

// The popups that the settings-driven menu editing recognises by their first
// command, and commands that must stand in exactly one place.
TEST(MainMenu, ThirteenPopupsAndTheirAnchors) {
    const auto& menu = MainMenuTable();
    ASSERT_EQ(menu.size(), 13u);
    EXPECT_EQ(menu.front().text, "ファイル(&F)");
    EXPECT_EQ(menu.back().text, "ヘルプ(&H)");
    std::map<std::string, int> first;
    // Every popup needs at least one item, because its first one is read without a check.
    for (const MenuEntry& p : menu) first[p.text] = p.items.front().id;
    EXPECT_EQ(first["ファイル(&F)"], 57600);
    EXPECT_EQ(first["設定(&S)"], 22836);
    EXPECT_EQ(first["フィルタ(&L)"], 23001);
    EXPECT_EQ(first["バッチ(&B)"], 23073);
    std::map<int, int> count;
    // A std::function, so that the lambda can call itself by name for nested popups. Only commands
    // are counted; the ids of popups and other entries may repeat.
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& items) {
        for (const MenuEntry& e : items) {
            if (e.kind == MenuEntry::Kind::Command) ++count[e.id];
            if (e.kind == MenuEntry::Kind::Popup) walk(e.items);
        }
    };
    walk(menu);
    for (const auto& [id, n] : count) EXPECT_EQ(n, 1) << id;
    ASSERT_NE(FindMenuCommand(22831), nullptr);
    EXPECT_EQ(FindMenuCommand(22831)->text, "90度(時計回り)(&C)");
    EXPECT_EQ(FindMenuCommand(57603)->shortcut, "Ctrl+S");
}

}  // namespace
}  // namespace lumivex::test
