// The cursor-mode table: its rows against the context menus' cursor popup
// and against one another, the entering and restoring messages, and the
// enabling of the mode commands over every workflow and dialog state.
#include "lumivex/ContextMenus.h"
#include "lumivex/CursorModes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace lumivex::test {
namespace {

// A mode number doubles as its row index, so a row inserted or moved in the middle breaks the
// lookups by mode.
TEST(CursorModes, RowsAreModesInOrderWithTheirCursorsAndTexts) {
    const auto& table = CursorModeTable();
    ASSERT_EQ(table.size(), 21u);
    std::set<int> commands;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const CursorModeInfo& m = table[i];
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(m.mode, static_cast<int>(i));
        // Comparing addresses shows that the lookups return the table's own row, not a copy with
        // equal contents.
        EXPECT_EQ(CursorModeOf(m.mode), &m);
        EXPECT_NE(CursorPictureOf(m.cursor), nullptr);
        EXPECT_FALSE(CursorStatusText(m.statusId).empty());
        // Command 0 means that the mode has no command. It must not enter the set or be looked up,
        // as CursorModeOfCommand(0) finds nothing.
        if (m.command != 0) {
            // insert() reports false for a value already present, so two modes sharing a command
            // fail here.
            EXPECT_TRUE(commands.insert(m.command).second);
            EXPECT_EQ(CursorModeOfCommand(m.command), &m);
        }
        // Every mode's own message is 1219 + mode but for the two
        // selection modes, whose messages came first.
        EXPECT_EQ(m.message, m.mode == 0 ? 1188u : m.mode == 1 ? 1217u : 1219u + m.mode);
        EXPECT_EQ(CursorModeOfMessage(m.message), &m);
        // An alternate message enters the same mode, but restoring that mode always yields the
        // main message, as the next check shows.
        if (m.altMessage != 0) EXPECT_EQ(CursorModeOfMessage(m.altMessage), &m);
        EXPECT_EQ(CursorModeRestoreMessage(m.mode), m.message);
    }
    // Of the 21 rows only the last, mode 20, lacks a command, which leaves 20 distinct ones.
    EXPECT_EQ(commands.size(), 20u);
    EXPECT_EQ(table[20].command, 0);
    EXPECT_EQ(CursorModeOf(-1), nullptr);
    EXPECT_EQ(CursorModeOf(21), nullptr);
    EXPECT_EQ(CursorModeOfCommand(0), nullptr);
    // Modes 2 to 20 use messages 1221 to 1239, so 1240 is the first value past the end.
    EXPECT_EQ(CursorModeOfMessage(1240), nullptr);
    EXPECT_EQ(CursorModeRestoreMessage(21), 0u);
    // The loop above skips rows whose alternate is 0, so a lost alternate would go unnoticed
    // there. This list names the five that must exist.
    const std::map<std::uint32_t, int> alternates = {{1195, 11}, {1186, 12}, {1187, 13}, {1196, 14}, {1207, 20}};
    for (const auto& [message, mode] : alternates) EXPECT_EQ(CursorModeOfMessage(message)->mode, mode) << message;
}

TEST(CursorModes, MenuTextsAreThoseOfTheCursorPopup) {
    // The cursor popup of the context menus is written apart from the
    // table: each command it lists is a mode with the same text.
    const std::vector<MenuEntry> menu = ContextMenuEntries(1126);
    // The count guards against an empty or shortened popup, which the loop alone would accept.
    // Menu 1126 holds the cursor items at its top level, so there is no submenu to descend into.
    int seen = 0;
    for (const MenuEntry& e : menu) {
        if (e.kind != MenuEntry::Kind::Command) continue;
        const CursorModeInfo* m = CursorModeOfCommand(e.id);
        ASSERT_NE(m, nullptr) << e.id;
        EXPECT_EQ(std::string(m->menu), e.text);
        ++seen;
    }
    EXPECT_EQ(seen, 20);
}

// A hot spot is counted from 0, so 31 is the last valid coordinate in a 32 pixel square.
TEST(CursorModes, HotSpotsLieInsideTheSquare) {
    for (const CursorPictureInfo& c : CursorPictures()) {
        SCOPED_TRACE(c.id);
        EXPECT_GE(c.hotX, 0);
        EXPECT_LT(c.hotX, 32);
        EXPECT_GE(c.hotY, 0);
        EXPECT_LT(c.hotY, 32);
    }
    const std::map<int, std::pair<int, int>> spots = {
        {1050, {1, 1}}, {1051, {8, 8}},  {1057, {5, 15}}, {1058, {10, 10}},
        {1059, {0, 1}}, {1062, {6, 22}}, {1063, {2, 2}},  {1071, {8, 8}},
    };
    for (const auto& [id, spot] : spots) {
        const CursorPictureInfo* c = CursorPictureOf(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(std::make_pair(c->hotX, c->hotY), spot) << id;
    }
    // An id without a picture gives a null pointer, not a default picture.
    EXPECT_EQ(CursorPictureOf(1065), nullptr);
    EXPECT_EQ(CursorPictureOf(1066), nullptr);
}

TEST(CursorModes, CommandsAreEnabledByTheWorkflowAndTheRunningDialog) {
    // The titles probe a match on the beginning only: a suffix after the halo title still counts,
    // an X before it does not, and the last title is too short for the batch prefix.
    const std::string titles[] = {"",
                                  "青ハロ・偽色除去",
                                  "青ハロ・偽色除去 (プレビュー)",
                                  "コンポジット：バッチ",
                                  "X青ハロ・偽色除去",
                                  "コンポジット"};
    // Each bit of the counter is one flag, so 0 to 31 covers every combination. For example, 17 is
    // recording with a preview dialog open: modes 0 and 1 stay enabled, mode 2 and the rest do
    // not.
    for (int bits = 0; bits < 32; ++bits) {
        for (const std::string& title : titles) {
            CursorModeState s;
            s.recording = bits & 1;
            s.previewing = bits & 2;
            s.running = bits & 4;
            s.scrollBar = bits & 8;
            s.previewDialog = bits & 16;
            // The title is set even when no preview dialog is open, which shows that a matching
            // title alone enables nothing.
            s.previewDialogTitle = title;
            const bool quiet = !s.recording && !s.previewing && !s.running;
            // rfind() with position 0 can match only at the start of the string, so this is a
            // prefix test.
            const bool halo = s.previewDialog && title.rfind("青ハロ・偽色除去", 0) == 0;
            const bool batch = s.previewDialog && title.rfind("コンポジット：バッチ", 0) == 0;
            for (const CursorModeInfo& m : CursorModeTable()) {
                if (m.command == 0) continue;
                // The quiet state is the general rule and the lines below replace it for single
                // modes. Modes 0 and 1 tolerate recording, mode 2 tolerates previewing, and modes
                // 3 and 12 to 14 need something more than quiet.
                bool want = quiet;
                if (m.mode <= 1) want = !s.previewing && !s.running;
                if (m.mode == 2) want = !s.recording && !s.running;
                if (m.mode == 3) want = quiet && s.scrollBar;
                if (m.mode == 14) want = quiet && halo;
                if (m.mode == 12 || m.mode == 13) want = quiet && batch;
                EXPECT_EQ(IsCursorModeCommandEnabled(m.command, s), want)
                    << "mode " << m.mode << " bits " << bits << " title " << title;
            }
        }
    }
    // A command that belongs to no mode is refused.
    EXPECT_FALSE(IsCursorModeCommandEnabled(22839, CursorModeState{}));
}

// These answers are not those of ContextMenuResource(): modes 2 and 14 have no menu here but 1125
// and 1104 there, and mode 17 has 1126 here but none there. One function cannot stand in for the
// other.
TEST(CursorModes, ContextMenusOfTheModes) {
    const std::map<int, int> menus = {{0, 1120},  {1, 1120},  {2, 0},    {3, 1168},  {4, 1123},  {5, 1124},
                                      {6, 1118},  {7, 1118},  {8, 1126}, {9, 1126},  {10, 1121}, {11, 1167},
                                      {12, 1169}, {13, 1170}, {14, 0},   {15, 1104}, {16, 1126}, {17, 1126},
                                      {18, 1115}, {19, 1122}, {20, 0},   {-1, 0},    {21, 0}};
    for (const auto& [mode, menu] : menus) EXPECT_EQ(CursorModeMenu(mode), menu) << mode;
    // The second argument replaces the menu of mode 15, which is 1104 without it. Mode 14 ignores
    // it and still has none.
    EXPECT_EQ(CursorModeMenu(15, 1164), 1164);
    EXPECT_EQ(CursorModeMenu(14, 1164), 0);
}

TEST(CursorModes, EyedropperMenusOfTheDialogs) {
    // Command ids in order, 0 for a separator.
    const auto ids = [](int menu) {
        std::vector<int> v;
        // Anything that is not a command becomes 0, so a popup would read like a separator in
        // these lists.
        for (const MenuEntry& e : ContextMenuEntries(menu)) v.push_back(e.kind == MenuEntry::Kind::Command ? e.id : 0);
        return v;
    };
    const std::vector<int> marks = {22850, 22851, 22852, 22853, 22854, 0, 22855, 0, 22890, 22891, 22892};
    // The head is taken by value and extended, so marks stays unchanged between calls: {23022}
    // becomes 23022, 0, 22850 and so on.
    const auto with = [&marks](std::vector<int> head) {
        head.push_back(0);
        head.insert(head.end(), marks.begin(), marks.end());
        return head;
    };
    EXPECT_EQ(ids(1164), with({23021, 23022}));
    EXPECT_EQ(ids(1165), with({23022}));
    EXPECT_EQ(ids(1171), with({23022}));
    EXPECT_EQ(ids(1166), (std::vector<int>{23023, 0, 22890, 22891, 22892}));
    EXPECT_EQ(ids(1173), (std::vector<int>{24014, 0, 23021, 23022, 0, 22890, 22891, 22892}));
    EXPECT_EQ(ids(1175), (std::vector<int>{24033, 0, 22890, 22891, 22892}));
    EXPECT_EQ(ids(1105), (std::vector<int>{23021, 23022, 0, 22901, 22902, 22903, 22904, 22905, 0, 22926, 22927}));
    // Texts that differ by menu for the same command.
    EXPECT_EQ(ContextMenuEntries(1165)[0].text, "バックグラウンド最大値に設定");
    // Separators count as entries: 24014 is at 0 and a separator at 1, which puts 23021 at 2 and
    // 23022 at 3.
    EXPECT_EQ(ContextMenuEntries(1173)[2].text, "シャドウ復元に設定");
    EXPECT_EQ(ContextMenuEntries(1173)[3].text, "ハイライト復元に設定");
}

}  // namespace
}  // namespace lumivex::test
