// The owner-drawn menu item's text split, measuring, icon cell and the
// settings it reads each time it is built.
#include "lumivex/OwnerMenuItem.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// A fixed font: 7 pixels a byte, 9 in bold.
int Measure(const std::string& text, bool bold) { return static_cast<int>(text.size()) * (bold ? 9 : 7); }

// Items read these settings when they are built, and the tests below overwrite them. Writing all
// three before each test keeps the results independent of the order in which the tests run.
class OwnerMenuItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT), 1);
        ASSERT_EQ(CRegistry::Write("General", "ToolbarImageSizeX", 16, CRegistry::TYPE_INT), 1);
        ASSERT_EQ(CRegistry::Write("General", "ToolbarImageSizeY", 15, CRegistry::TYPE_INT), 1);
    }
};

// The text splits at its first tab; a later tab stays in the shortcut. The label keeps its
// ampersands, but the width leaves out the mnemonic mark: "&Open..." is eight bytes and measures 7
// * 7 = 49. Both getters return the length of the text they fill in.
TEST_F(OwnerMenuItemTest, LabelAndShortcutSplitAndWidths) {
    struct Case {
        const char* text;
        bool bold;
        const char* label;
        const char* shortcut;
        int labelWidth;
        int shortcutWidth;
    };
    const Case cases[] = {
        {"&Open...\tCtrl+O", false, "&Open...", "Ctrl+O", 7 * 7, 6 * 7},
        {"A\tF1", false, "A", "F1", 7, 14},                          // one character, then a shortcut
        {"Save && &Close", false, "Save && &Close", "", 13 * 7, 0},  // only the first "&" goes
        {"&Default", true, "&Default", "", 7 * 9, 0},
        {"\tCtrl+Q", false, "", "Ctrl+Q", 0, 6 * 7},
        {"Tabs\tone\ttwo", false, "Tabs", "one\ttwo", 4 * 7, 7 * 7},
        {"", false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnerMenuItemFlags f;
        f.defaultItem = c.bold;
        const COwnerMenuItem item(c.text, f, false, {16, 15});
        std::string label, shortcut;
        EXPECT_EQ(item.GetLabel(label), static_cast<int>(std::string(c.label).size()));
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(item.GetShortcut(shortcut), static_cast<int>(std::string(c.shortcut).size()));
        EXPECT_EQ(shortcut, c.shortcut);
        EXPECT_EQ(item.GetLabelWidth(Measure), c.labelWidth);
        EXPECT_EQ(item.GetShortcutWidth(Measure), c.shortcutWidth);
    }
    OwnerMenuItemFlags separator;
    // A separator measures zero and has no image, even though it is given a text, a shortcut and
    // the image flag.
    separator.separator = true;
    const COwnerMenuItem sep("ignored\tX", separator, true, {16, 15});
    EXPECT_EQ(sep.GetLabelWidth(Measure), 0);
    EXPECT_EQ(sep.GetShortcutWidth(Measure), 0);
    EXPECT_FALSE(sep.HasImage());
}

// The cell follows the toolbar's rule: 24 x 15 and 16 x 22 each exceed 16 x 15 on one side only
// and change nothing. At the scaled base 20 x 18, 32 x 30 doubles to 40 x 36, and 24 x 22 gives 30
// x 26, the fraction of 26.4 dropped.
TEST_F(OwnerMenuItemTest, IconCellGrowsOnlyWhenBothSizesExceedTheBase) {
    struct Case {
        int x, y;
        Size scaled;
        Size cell;
    };
    const Case cases[] = {
        {16, 15, {16, 15}, {16, 15}}, {24, 15, {16, 15}, {16, 15}}, {16, 22, {16, 15}, {16, 15}},
        {24, 22, {16, 15}, {24, 22}}, {32, 30, {20, 18}, {40, 36}}, {24, 22, {20, 18}, {30, 26}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CRegistry::Write("General", "ToolbarImageSizeX", c.x, CRegistry::TYPE_INT), 1);
        ASSERT_EQ(CRegistry::Write("General", "ToolbarImageSizeY", c.y, CRegistry::TYPE_INT), 1);
        const COwnerMenuItem item("x", {}, true, c.scaled);
        EXPECT_EQ(item.IconCell(), c.cell) << c.x << " x " << c.y << " at " << c.scaled.cx;
    }
}

TEST_F(OwnerMenuItemTest, EachItemReadsTheColourSchemeAnew) {
    // Has to be built before the setting changes. An item keeps the scheme it read at
    // construction, so this one stays dark while the next one, built after the write, is light.
    const COwnerMenuItem dark("x", {}, false, {16, 15});
    ASSERT_EQ(CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT), 1);
    const COwnerMenuItem light("x", {}, false, {16, 15});
    EXPECT_TRUE(dark.IsDark());
    EXPECT_FALSE(light.IsDark());
    EXPECT_EQ(OwnerMenuColoursOf(0).gutter, 0x282828);
    EXPECT_EQ(OwnerMenuColoursOf(1).gutter, 0xDCBCA4);
    EXPECT_EQ(OwnerMenuColoursOf(0).selectedFill, 0x191919);
    EXPECT_EQ(OwnerMenuColoursOf(0).silhouetteDisabled, 0x5C5C5C);
}

}  // namespace
}  // namespace lumivex
