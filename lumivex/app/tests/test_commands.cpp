// Commands by name: the kinds, the exact menu names, the refusal texts.
#include "lumivex/CommandByName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace lumivex;

namespace {

// Checks the two steps behind a command string: ParseCommandString() splits it into a kind and a
// name and looks up the menu id, and FindMenuCommand() does that lookup over the menu table. The
// first test compares whole requests and the refusal texts, and the second walks the table to show
// that every name is there once and leads to its own id.
TEST(CommandByName, KindsAndMenuNames) {
    struct Row {
        const char* text;
        CommandRequest::Kind kind;
        const char* name;
        int id;
    };
    // An unknown menu name keeps the kind Menu and gets id 0, so the caller has to test the id. A
    // string without a colon is a processing command: "auto_level" parses like "proc:auto_level".
    const Row rows[] = {
        {"menu:ID_APP_EXIT", CommandRequest::Menu, "ID_APP_EXIT", 57665},
        {"menu:ID_PANEL_RAWDEV", CommandRequest::Menu, "ID_PANEL_RAWDEV", 23402},
        {"menu:ID_APP_ABOUT", CommandRequest::Menu, "ID_APP_ABOUT", 57664},
        {"menu:id_app_exit", CommandRequest::Menu, "id_app_exit", 0},    // names are case-sensitive
        {"menu:ID_APP_EXIT ", CommandRequest::Menu, "ID_APP_EXIT ", 0},  // and exact
        {"menu:", CommandRequest::Menu, "", 0},
        {"proc:auto_level", CommandRequest::Proc, "auto_level", 0},
        {"auto_level", CommandRequest::Proc, "auto_level", 0},
        {"shell:rm -rf /", CommandRequest::Bad, "rm -rf /", 0},
        {"MENU:ID_APP_EXIT", CommandRequest::Menu, "ID_APP_EXIT", 57665},  // kinds ignore case
        {"Proc:auto_level", CommandRequest::Proc, "auto_level", 0},
    };
    for (const Row& row : rows) {
        const CommandRequest r = ParseCommandString(row.text);
        EXPECT_EQ(r.kind, row.kind) << row.text;
        EXPECT_EQ(r.name, row.name) << row.text;
        EXPECT_EQ(r.menuId, row.id) << row.text;
    }
    EXPECT_EQ(MenuNotFoundText("X"), "ERROR: 該当するメニューが見つかりません\r\nX");
    EXPECT_EQ(BadCommandText("X"), "ERROR: コマンドが間違っています\r\nX");
}

TEST(CommandByName, TableHoldsEveryNameOnce) {
    std::size_t n = 0;
    const MenuCommandEntry* table = MenuCommandTable(&n);
    EXPECT_EQ(n, 184u);
    EXPECT_EQ(FindMenuCommand("ID_PCD_OPEN"), 22946);
    EXPECT_EQ(FindMenuCommand("ID_UNSIGNED_FITS_OPEN"), 22947);
    EXPECT_EQ(FindMenuCommand("ID_RAW_OPEN"), 22948);
    std::set<std::string> names;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
        EXPECT_EQ(FindMenuCommand(table[i].name), table[i].id) << table[i].name;
    }
    EXPECT_EQ(std::string(table[0].name), "ID_FILE_NEW");
    // The id of ID_APP_ABOUT in the first test.
    EXPECT_EQ(table[n - 1].id, 57664);
}

}  // namespace
