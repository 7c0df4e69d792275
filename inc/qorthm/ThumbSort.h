// The thumbnail dialog's sort command: a column of the list page (counted
// among the shown columns) or a column id from the sort menu becomes the
// sort column, the same column again reverses the direction, and the
// selected and focused files are found again at their new rows.
#pragma once

#include "qorthm/Export.h"

#include <string>
#include <vector>

class CPhotoInfo;

namespace lumivex::thumb {

struct SortSelection {
    std::vector<int> entries;  // of the selected rows, top to bottom; -1 for a row outside the view order
    int focusedEntry = -1;
    bool hadFocus = false;
};

QORTHM_EXPORT SortSelection RememberSelection(const CPhotoInfo& info, const std::vector<int>& selectedRows,
                                              int focusedRow);
// byId 0: `column` counts the shown columns in column order (a count no
// shown column has keeps the current column); byId 1: `id` is taken.
QORTHM_EXPORT void SortCommand(CPhotoInfo& info, int column, int id, int byId);
// The first row showing each remembered entry, in the remembered order,
// and the focused entry's row (-1 for none).
QORTHM_EXPORT std::vector<int> RowsOf(const CPhotoInfo& info, const SortSelection& selection, int* focusedRow);

// One item of the sort submenu: the shown, sortable columns in column
// order, the current sort column checked, a column not available greyed.
struct SortMenuItem {
    int id = 0;
    std::string text;
    bool checked = false;
    bool enabled = true;
};
QORTHM_EXPORT std::vector<SortMenuItem> SortMenuItems(const CPhotoInfo& info, int english);
inline constexpr const char* kSortMenuText = "ソート";
inline constexpr const char* kSelectHeaderMenuText = "表示項目の選択...";
inline constexpr int kSelectHeaderCommand = 6114;

// The column chooser's rows: every column position from the first
// selectable one (the file name cannot be hidden), its name and shown flag.
struct ChooserRow {
    int position = 0;
    std::string text;
    bool checked = false;
};
QORTHM_EXPORT std::vector<ChooserRow> ChooserRows(const CPhotoInfo& info, int english);
// OK: each row's check becomes the shown flag of its column.
QORTHM_EXPORT void ApplyChooser(const CPhotoInfo& info, const std::vector<ChooserRow>& rows);

}  // namespace lumivex::thumb
