/*
 * Builds the sort menu and the column chooser from the shared column table, and applies what was
 * picked there. It also carries a selection through a change of row order: RememberSelection must
 * run before the sort and RowsOf after it, because rows are converted to entry indices and back.
 */
#include "qorthm/ThumbSort.h"

#include "qorthm/PhotoInfo.h"

#include <algorithm>

namespace lumivex::thumb {

namespace {

// Scans the view order from the top, so each lookup costs time in proportion to the number of
// rows; -1 means the entry is not in the view.
int FirstRowOf(const CPhotoInfo& info, int entry) {
    const int rows = static_cast<int>(info.m_aViewOrder.size());
    for (int row = 0; row < rows; ++row)
        if (info.EntryAt(row) == entry) return row;
    return -1;
}

// The pointer leads into the shared table and is writable even though info is const; ApplyChooser
// changes nShow through it.
tagPhotoInfoColumn* ColumnAt(const CPhotoInfo& info, int i) {
    if (i < 0 || i >= kPhotoInfoColumnCount) return nullptr;
    const int index = info.m_aColumnOrder[static_cast<std::size_t>(i)];
    if (index < 0 || index >= kPhotoInfoColumnCount) return nullptr;
    return &PhotoInfoColumns()[static_cast<std::size_t>(index)];
}

}  // namespace

// Lists shown, sortable columns in display order. A column with nAvailable 0 still gets an item,
// with its last field false.
std::vector<SortMenuItem> SortMenuItems(const CPhotoInfo& info, int english) {
    std::vector<SortMenuItem> items;
    for (int i = 0; i < kPhotoInfoColumnCount; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(info, i);
        if (!c || c->nShow != 1 || !c->nSortable) continue;
        items.push_back(
            {c->nId, english ? c->pszEnglish : c->pszJapanese, c->nId == info.m_nSortColumn, c->nAvailable != 0});
    }
    return items;
}

std::vector<ChooserRow> ChooserRows(const CPhotoInfo& info, int english) {
    std::vector<ChooserRow> rows;
    // Position 0 is not offered even if m_nFirstSelectableColumn is 0, and ApplyChooser ignores it
    // too.
    for (int i = std::max(1, info.m_nFirstSelectableColumn); i < kPhotoInfoColumnCount; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(info, i);
        if (!c) continue;
        rows.push_back({i, english ? c->pszEnglish : c->pszJapanese, c->nShow == 1});
    }
    return rows;
}

void ApplyChooser(const CPhotoInfo& info, const std::vector<ChooserRow>& rows) {
    for (const ChooserRow& r : rows)
        if (tagPhotoInfoColumn* c = ColumnAt(info, r.position); c && r.position >= 1) c->nShow = r.checked ? 1 : 0;
}

SortSelection RememberSelection(const CPhotoInfo& info, const std::vector<int>& selectedRows, int focusedRow) {
    SortSelection s;
    for (int row : selectedRows) s.entries.push_back(info.EntryAt(row));
    if (focusedRow >= 0) {
        s.hadFocus = true;
        s.focusedEntry = info.EntryAt(focusedRow);
    }
    return s;
}

void SortCommand(CPhotoInfo& info, int column, int id, int byId) {
    int chosen = info.m_nSortColumn;
    if (byId) {
        chosen = id;
    } else {
        // The column argument counts shown columns only: if positions 0 and 2 are shown and 1 is
        // hidden, column 1 means position 2. With no match the current sort column is passed on
        // again.
        int shown = 0;
        for (int i = 0; i < info.m_nColumnCount && i < kPhotoInfoColumnCount; ++i) {
            const int index = info.m_aColumnOrder[static_cast<std::size_t>(i)];
            if (index < 0 || index >= kPhotoInfoColumnCount) continue;
            const tagPhotoInfoColumn& c = PhotoInfoColumns()[static_cast<std::size_t>(index)];
            if (c.nShow != 1) continue;
            if (shown++ == column) {
                chosen = c.nId;
                break;
            }
        }
    }
    info.SetSortColumn(chosen);
}

// Entries no longer in the view are dropped, and the rows follow the order of the remembered
// entries, not ascending row order.
std::vector<int> RowsOf(const CPhotoInfo& info, const SortSelection& s, int* focusedRow) {
    std::vector<int> rows;
    for (int entry : s.entries) {
        const int row = entry < 0 ? -1 : FirstRowOf(info, entry);
        if (row >= 0) rows.push_back(row);
    }
    if (focusedRow) *focusedRow = s.hadFocus && s.focusedEntry >= 0 ? FirstRowOf(info, s.focusedEntry) : -1;
    return rows;
}

}  // namespace lumivex::thumb
