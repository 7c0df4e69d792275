// The context menus of the client area: the resource of each tool mode and
// the cursor popup's three forms, against the lists written out by hand.
#include "lumivex/ContextMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivex::test {
namespace {

// Command ids in order, 0 for a separator, -1 for a popup.
std::vector<int> Ids(const std::vector<MenuEntry>& items) {
    std::vector<int> ids;
    for (const MenuEntry& e : items)
        ids.push_back(e.kind == MenuEntry::Kind::Command ? e.id : e.kind == MenuEntry::Kind::Popup ? -1 : 0);
    return ids;
}

const std::vector<MenuEntry>& LastPopup(const std::vector<MenuEntry>& items) {
    static const std::vector<MenuEntry> none;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == MenuEntry::Kind::Popup) return it->items;
    return none;
}

const std::vector<int> kFullCursor = {23036, 23035, 0,     23093, 22949, 0,     22952, 22951, 0,
                                      23080, 23092, 23102, 23105, 0,     22970, 22971, 22972, 22973,
                                      22960, 0,     22968, 22961, 23000, 0,     22962, 22963};

TEST(ContextMenus, EachToolModeHasItsResource) {
    const std::vector<std::pair<std::vector<int>, int>> table = {
        {{0, 1}, 1120}, {{2}, 1125},        {{3}, 1168},  {{4}, 1123},  {{5}, 1124},
        {{6, 7}, 1118}, {{8, 9, 16}, 1126}, {{10}, 1121}, {{11}, 1167}, {{12}, 1169},
        {{13}, 1170},   {{14, 15}, 1104},   {{18}, 1115}, {{19}, 1122}, {{17, 20, -1, 21, 1000}, 0},
    };
    for (const auto& [modes, resource] : table) {
        for (int mode : modes) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(ContextMenuResource(mode), resource);
            if (resource != 0) {
                EXPECT_FALSE(ContextMenuEntries(resource).empty());
            }
        }
    }
    EXPECT_TRUE(ContextMenuEntries(0).empty());
}

TEST(ContextMenus, TheSelectionMenuEndsWithTheCursorPopup) {
    // No tool mode shows it: the selection tools open it on a right click
    // inside a finished selection.
    for (int mode = -1; mode <= 21; ++mode) EXPECT_NE(ContextMenuResource(mode), 1163) << mode;
    const std::vector<MenuEntry> menu = ContextMenuEntries(1163);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(Ids(menu),
              (std::vector<int>{57634, 22999, 0, 22839, 22840, 23037, 23042, 0, 23038, 23039, 0, 23040, 23041, 0, -1}));
    EXPECT_EQ(menu[3].text, "すべて選択(&A)");  // no accelerator text here
    EXPECT_EQ(menu[4].text, "選択解除(&D)");
    EXPECT_EQ(menu.back().kind, MenuEntry::Kind::Popup);
    EXPECT_EQ(menu.back().text, "カーソル");
}

TEST(ContextMenus, TheCursorPopupInItsThreeForms) {
    // Menu 1126 is the popup's items directly, without the separator after
    // the ellipse.
    std::vector<int> direct = kFullCursor;
    direct.erase(direct.begin() + 2);
    EXPECT_EQ(Ids(ContextMenuEntries(1126)), direct);
    // The short form drops drag, the four picking modes, the separator after
    // the ellipse and the separator of the picking group.
    const std::vector<int> shortForm = {23036, 23035, 22949, 0,     22952, 22951, 0, 22970, 22971, 22972,
                                        22973, 22960, 0,     22968, 22961, 23000, 0, 22962, 22963};
    for (int resource : {1104, 1115, 1118}) {
        SCOPED_TRACE(resource);
        EXPECT_EQ(Ids(LastPopup(ContextMenuEntries(resource))), shortForm);
    }
    for (int resource : {1120, 1121, 1122, 1123, 1124, 1125, 1167, 1168, 1169, 1170}) {
        SCOPED_TRACE(resource);
        const std::vector<MenuEntry> items = ContextMenuEntries(resource);
        ASSERT_EQ(items.back().kind, MenuEntry::Kind::Popup);
        EXPECT_EQ(items.back().text, "カーソル");
        EXPECT_EQ(Ids(items.back().items), kFullCursor);
    }
}

TEST(ContextMenus, OwnItemsBeforeTheCursorPopup) {
    struct Case {
        int resource;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {1168, {23094, 23095, 23009, 23096, 23097, 0, -1}},
        {1121, {22953, 22944, 0, 22954, 0, -1}},
        {1122, {22950, 22937, 0, 22945, 0, -1}},
        {1123, {22826, 0, -1}},
        {1124, {22826, -1}},
        {1118, {22921, 22826, 0, -1}},
        {1115, {22916, 22917, 22918, 22919, 0, 22920, 0, -1}},
        {1167, {23081, 23082, 0, -1}},
        {1169, {23103, 23104, 0, -1}},
        {1170, {23106, 23107, 0, -1}},
        {1104, {23021, 23022, 0,     22850, 22851, 22852, 22853, 22854, 0,     22855, 0,  22924,
                22925, 0,     22890, 22891, 22892, 0,     22996, 0,     23008, 0,     -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        EXPECT_EQ(Ids(ContextMenuEntries(c.resource)), c.ids);
    }
    // The normal mode's menu is the menu bar's thirteen popups, then the
    // cursor popup.
    const std::vector<MenuEntry> normal = ContextMenuEntries(1120);
    ASSERT_EQ(normal.size(), 14u);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(normal[i].text, MainMenuTable()[i].text);
    EXPECT_EQ(normal.front().text, "ファイル(&F)");
    EXPECT_EQ(normal[12].text, "ヘルプ(&H)");
}

}  // namespace
}  // namespace lumivex::test
