/*
 * Models an editable grid of strings together with its cursor and its displayed row count,
 * independent of any widget. Cell storage grows on demand, while the row count is kept separately
 * and runs ahead of the data so that blank rows can be shown. Pasted text goes through
 * InsertString, which stores it, moves the cursor and extends the count.
 */
#include "qordbt/CellTable.h"

#include <algorithm>
#include <stdexcept>

namespace lumivex::bt {

ICellClipboard::~ICellClipboard() = default;

// Creates the missing rows and cells up to the one asked for. A returned reference can be
// invalidated by the next call, since either resize may move the strings.
std::string& CellTable::Cell(int row, int column) {
    // Must precede the casts below, where a negative index would become a huge size.
    if (row < 0 || column < 0) throw std::invalid_argument("negative table cell");
    if (rows_.size() <= std::size_t(row)) rows_.resize(std::size_t(row) + 1);
    auto& cells = rows_[std::size_t(row)];
    if (cells.size() <= std::size_t(column)) cells.resize(std::size_t(column) + 1);
    return cells[std::size_t(column)];
}

// Reading this way also grows the storage: asking an empty table for row 5, column 2 leaves six
// rows, the last with three cells. Peek reads without that effect.
std::string CellTable::GetString(int row, int column) { return Cell(row, column); }

const std::string& CellTable::Peek(int row, int column) const {
    static const std::string empty;
    if (row < 0 || column < 0 || std::size_t(row) >= rows_.size()) return empty;
    const auto& cells = rows_[std::size_t(row)];
    return std::size_t(column) < cells.size() ? cells[std::size_t(column)] : empty;
}

void CellTable::InsertString(int row, int column, const std::string& text) {
    Cell(row, column) = text;
    curRow_ = row;
    curColumn_ = column;
    (void)FillBlankData(row);
    // Text entered in column 0 is also the default for column 3, but only while that is empty, so
    // a later change of column 0 keeps the column 3 text.
    if (column == 0) {
        std::string& output = Cell(row, 3);
        if (output.empty()) output = text;
    }
}

// The cursor moves even when the row is out of range; the result only reports whether the row
// exists.
bool CellTable::SetCurSel(int row, int column) {
    curRow_ = row;
    curColumn_ = column;
    return row >= 0 && row < items_;
}

void CellTable::ResetContent() {
    rows_.clear();
    items_ = 0;
    curRow_ = curColumn_ = 0;
    (void)FillBlankData(0);
}

// Keeps at least visible_ rows beyond the given one. With visible_ 10, 11 items and row 4, add is
// 10 + 4 + 1 - 11 = 4 and the count becomes 15. Zero or a negative result means there were enough
// rows.
int CellTable::FillBlankData(int row) {
    const int add = visible_ + row + 1 - items_;
    if (add > 0) items_ += add;
    return add;
}

void CellTable::GetRowColumn(int x, int y, int itemHeight, int topIndex, int clientWidth, int& row, int& column) {
    row = (itemHeight > 0 ? y / itemHeight : 0) + topIndex;
    const int width = clientWidth / kColumns;
    // Integer division can leave a few pixels right of the last column; the clamp assigns them to
    // it.
    column = std::min(width > 0 ? x / width : 0, kColumns - 1);
}

std::string CellTable::DisplayName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CellTable::OnKey(Key key, bool ctrl, ICellClipboard& clipboard) {
    switch (key) {
        case Key::Left: curColumn_ = std::max(curColumn_ - 1, 0); return true;
        case Key::Right: curColumn_ = std::min(curColumn_ + 1, kColumns - 1); return true;
        case Key::Up: curRow_ = std::max(curRow_ - 1, 0); return true;
        case Key::Down: curRow_ = curRow_ + 1 < items_ ? curRow_ + 1 : items_; return true;
        case Key::Delete: SetString({}); return true;
        case Key::C:
            if (!ctrl) return false;
            OnCopy(clipboard);
            return true;
        case Key::V:
            if (!ctrl) return false;
            (void)OnPaste(clipboard);
            return true;
        case Key::X:
            // Clears the cell like Delete; nothing goes onto the clipboard.
            if (!ctrl) return false;
            SetString({});
            return true;
        case Key::Other: return false;
    }
    return false;
}

void CellTable::OnCopy(ICellClipboard& clipboard) {
    const std::string text = GetString();
    if (!text.empty()) clipboard.SetText(text);
}

bool CellTable::OnPaste(ICellClipboard& clipboard) {
    std::string text;
    if (!clipboard.GetText(text)) return false;
    return DoPasteText(curRow_, curColumn_, text);
}

bool CellTable::DoPasteText(int row, int column, const std::string& text) {
    InsertString(row, column, text);
    return true;
}

// Text with a slash anywhere counts as a path and is returned unchanged; only a bare name is
// joined, so "/data" and "a.fit" give "/data/a.fit".
std::string CellTable::JoinTyped(const std::string& folder, const std::string& text) {
    if (text.find('/') != std::string::npos) return text;
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    return out + text;
}

}  // namespace lumivex::bt
