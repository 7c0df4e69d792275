// The cells of the table list box, without a user interface: rows of four
// text cells, one of them current, filled by the owner, by keys (delete,
// copy, paste), by drops and from a clipboard given as an interface.
//
// Rows grow on access, for reading and writing alike: touching a cell makes
// its row and column exist, the new cells empty; owners read beyond the
// filled rows and rely on the growth. The table has no size limit; owners
// that store it bound what they store.
//
// Besides the stored rows the table counts its list items: placeholder rows
// that keep the visible area filled with blank rows (FillBlankData). The
// current row may be one past the last item (Down on the last item), where
// no cell is highlighted.
#pragma once

#include "qordbt_core/Export.h"

#include <string>
#include <vector>

namespace lumivex::bt {

// The clipboard the table copies to and pastes from.
class QORDBT_CORE_EXPORT ICellClipboard {
public:
    virtual ~ICellClipboard();
    // The clipboard's text; false when it holds none.
    virtual bool GetText(std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
};

class QORDBT_CORE_EXPORT CellTable {
public:
    static constexpr int kColumns = 4;
    enum class Key { Left, Right, Up, Down, Delete, C, V, X, Other };

    // Stored rows (not the list items).
    int GetCount() const noexcept { return int(rows_.size()); }
    int ItemCount() const noexcept { return items_; }
    int CurRow() const noexcept { return curRow_; }
    int CurColumn() const noexcept { return curColumn_; }

    // The cell's text; the storage grows to the cell. A negative row or
    // column throws std::invalid_argument.
    std::string GetString(int row, int column);
    std::string GetString() { return GetString(curRow_, curColumn_); }
    // The cell's text without growing the storage (empty past its end), for
    // drawing.
    const std::string& Peek(int row, int column) const;
    // Stores the text and makes the cell current; the items grow to cover
    // the row. Column 0 set while column 3 is empty fills column 3 too.
    void InsertString(int row, int column, const std::string& text);
    void SetString(const std::string& text) { InsertString(curRow_, curColumn_, text); }
    // Makes the cell current; false when the row is not an item (the cell
    // still becomes current).
    bool SetCurSel(int row, int column);
    // No rows, no items, cell (0, 0) current, then the blank items.
    void ResetContent();

    // The rows the client area shows; FillBlankData keeps this many items
    // after the row.
    void SetVisibleRows(int rows) noexcept { visible_ = rows; }
    // Adds visible + row + 1 - items placeholder items when positive;
    // returns that number.
    int FillBlankData(int row);

    // The cell under a point of the client area (row: by the item height
    // from the top visible item; column at most the last).
    static void GetRowColumn(int x, int y, int itemHeight, int topIndex, int clientWidth, int& row, int& column);
    // What a cell shows of its path: the name and extension.
    static std::string DisplayName(const std::string& path);

    // A key press; false when the key was not the table's (the list's own
    // handling runs then).
    bool OnKey(Key key, bool ctrl, ICellClipboard& clipboard);
    // The current cell's text onto the clipboard; an empty cell leaves it.
    void OnCopy(ICellClipboard& clipboard);
    // The clipboard's text into the current cell; false when it has none.
    bool OnPaste(ICellClipboard& clipboard);
    // Dropped or pasted text into a cell, which becomes current.
    bool DoPasteText(int row, int column, const std::string& text);

    // The cell text typed into the cell edit: a bare name (no "/") is joined
    // to the folder; any other text is taken as it stands.
    static std::string JoinTyped(const std::string& folder, const std::string& text);

private:
    std::string& Cell(int row, int column);

    std::vector<std::vector<std::string>> rows_;
    int items_ = 0;
    int visible_ = 0;
    int curRow_ = 0, curColumn_ = 0;
};

}  // namespace lumivex::bt
