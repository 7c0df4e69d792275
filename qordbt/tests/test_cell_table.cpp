// The table list box's cells: growth on access, the output column following
// column 0, the blank items, key moves, delete, copy, cut and paste through
// a fake clipboard, drops and the cell under a point.
#include "qordbt/CellTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using lumivex::bt::CellTable;
using Key = CellTable::Key;

class FakeClipboard : public lumivex::bt::ICellClipboard {
public:
    std::optional<std::string> text;
    int writes = 0;
    bool GetText(std::string& out) override {
        if (!text) return false;
        out = *text;
        return true;
    }
    void SetText(const std::string& t) override {
        text = t;
        ++writes;
    }
};

CellTable Shown(int visibleRows) {
    CellTable t;
    t.SetVisibleRows(visibleRows);
    t.ResetContent();
    return t;
}

TEST(CellTableTest, CellsGrowOnAccessAndColumnZeroFillsTheOutput) {
    CellTable t = Shown(10);
    EXPECT_EQ(t.ItemCount(), 11);  // 10 visible rows and one more
    t.InsertString(2, 0, "/lights/M42_001.fts");
    EXPECT_EQ(t.GetString(2, 3), "/lights/M42_001.fts");
    EXPECT_EQ(CellTable::DisplayName(t.GetString(2, 3)), "M42_001.fts");
    EXPECT_EQ(t.CurRow(), 2);
    EXPECT_EQ(t.CurColumn(), 0);
    t.InsertString(2, 0, "/lights/M42_002.fts");
    EXPECT_EQ(t.GetString(2, 3), "/lights/M42_001.fts");  // a filled output stays

    for (int r = 3; r < 10; ++r) t.InsertString(r, 1, "/d.fts");
    ASSERT_EQ(t.GetCount(), 10);
    EXPECT_EQ(t.GetString(50, 2), "");
    EXPECT_EQ(t.GetCount(), 51);  // reading grew the rows

    t.InsertString(30, 1, "/d.fts");
    EXPECT_GE(t.ItemCount(), 41);
    EXPECT_THROW(t.GetString(-1, 0), std::invalid_argument);
    EXPECT_THROW(t.InsertString(0, -1, "x"), std::invalid_argument);

    // No limit on rows.
    t.InsertString(5000, 2, "/f.fts");
    EXPECT_EQ(t.GetString(5000, 2), "/f.fts");
    EXPECT_EQ(t.GetCount(), 5001);

    t.ResetContent();
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.ItemCount(), 11);
    EXPECT_EQ(t.CurRow(), 0);
    EXPECT_EQ(t.CurColumn(), 0);
}

TEST(CellTableTest, KeysMoveEditAndUseTheClipboard) {
    struct Step {
        Key key;
        bool ctrl;
        bool handled;
        int row, column;  // the current cell afterwards
    };
    CellTable t = Shown(2);  // 3 items
    FakeClipboard clip;
    const Step moves[] = {
        {Key::Left, false, true, 0, 0},  {Key::Right, false, true, 0, 1}, {Key::Right, false, true, 0, 2},
        {Key::Right, false, true, 0, 3}, {Key::Right, false, true, 0, 3}, {Key::Up, false, true, 0, 3},
        {Key::Down, false, true, 1, 3},  {Key::Down, false, true, 2, 3},  {Key::Down, false, true, 3, 3},
        {Key::Down, false, true, 3, 3},  {Key::Up, false, true, 2, 3},    {Key::Other, false, false, 2, 3},
        {Key::C, false, false, 2, 3},    {Key::V, false, false, 2, 3},    {Key::X, false, false, 2, 3},
    };
    for (const Step& s : moves) {
        EXPECT_EQ(t.OnKey(s.key, s.ctrl, clip), s.handled) << int(s.key);
        EXPECT_EQ(t.CurRow(), s.row) << int(s.key);
        EXPECT_EQ(t.CurColumn(), s.column) << int(s.key);
    }
    EXPECT_EQ(clip.writes, 0);

    // Delete one past the last item stores an empty cell in a new row and
    // adds items.
    ASSERT_TRUE(t.OnKey(Key::Down, false, clip));
    ASSERT_EQ(t.CurRow(), 3);
    EXPECT_TRUE(t.OnKey(Key::Delete, false, clip));
    EXPECT_EQ(t.GetCount(), 4);
    EXPECT_EQ(t.ItemCount(), 6);

    // Copying an empty cell leaves the clipboard; Ctrl+C copies text.
    t.SetCurSel(0, 1);
    EXPECT_TRUE(t.OnKey(Key::C, true, clip));
    EXPECT_FALSE(clip.text.has_value());
    t.SetString("/darks/d1.fts");
    EXPECT_TRUE(t.OnKey(Key::C, true, clip));
    EXPECT_EQ(clip.text, "/darks/d1.fts");

    // Ctrl+X clears the cell and leaves the clipboard alone.
    clip.text = "/other.fts";
    EXPECT_TRUE(t.OnKey(Key::X, true, clip));
    EXPECT_EQ(t.GetString(0, 1), "");
    EXPECT_EQ(clip.text, "/other.fts");
    EXPECT_EQ(clip.writes, 1);

    // Ctrl+V pastes into the current cell; an empty clipboard changes nothing.
    t.SetCurSel(1, 0);
    EXPECT_TRUE(t.OnKey(Key::V, true, clip));
    EXPECT_EQ(t.GetString(1, 0), "/other.fts");
    EXPECT_EQ(t.GetString(1, 3), "/other.fts");
    clip.text.reset();
    t.SetCurSel(1, 2);
    EXPECT_FALSE(t.OnPaste(clip));
    EXPECT_EQ(t.GetString(1, 2), "");

    t.SetCurSel(1, 2);
    EXPECT_TRUE(t.OnKey(Key::Delete, false, clip));
    EXPECT_EQ(t.GetString(1, 0), "/other.fts");
}

TEST(CellTableTest, DropsGoToTheCellUnderThePoint) {
    CellTable t = Shown(10);
    int row = -1, column = -1;
    // Items 16 high, 400 wide (columns of 100), the list scrolled by 2.
    CellTable::GetRowColumn(250, 2 * 16 + 3, 16, 2, 400, row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 2);
    CellTable::GetRowColumn(399, 0, 16, 0, 403, row, column);  // 403 / 4 = 100: x 399 is column 3
    EXPECT_EQ(column, 3);
    CellTable::GetRowColumn(402, 0, 16, 0, 403, row, column);  // the remainder stays in the last column
    EXPECT_EQ(column, 3);
    CellTable::GetRowColumn(250, 2 * 16 + 3, 16, 2, 400, row, column);
    EXPECT_TRUE(t.DoPasteText(row, column, "/flats/f.fts"));
    EXPECT_EQ(t.GetString(4, 2), "/flats/f.fts");
    EXPECT_EQ(t.CurRow(), 4);
    EXPECT_EQ(t.CurColumn(), 2);
    EXPECT_EQ(t.GetString(4, 3), "");  // only column 0 fills the output
}

}  // namespace
