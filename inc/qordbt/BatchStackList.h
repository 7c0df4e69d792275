// The list of the batch stacking dialog without its window: the columns,
// the row texts of the image set's items, the sort order of the rows, the
// check-mark rules and the enabling of the dialog's controls.
//
// Rows hold model indices (indices in the image set); the row order is the
// list's, the set's order never changes by sorting.
#pragma once

#include "qordbt_core/Export.h"

#include <string>
#include <vector>

class CImageSet;
struct SImageSetItem;

namespace lumivex::bt {

enum BatchStackColumn : int {
    kColumnName = 0,
    kColumnTime,
    kColumnReference,
    kColumnShift,
    kColumnRotation,
    kColumnEval,
    kColumnFwhm,
    kColumnSkySigma,
    kColumnCount,
};

struct BatchStackColumnSpec {
    const char* title;
    const char* tip;  // header tip ("" for none)
    bool sortable;
    bool numeric;  // compared as numbers
    bool centred;
};
QORDBT_CORE_EXPORT const BatchStackColumnSpec& ColumnSpec(int column);
// The widths of the eight columns for a list of client width `width` whose
// vertical scroll bar is `scrollBar` wide.
QORDBT_CORE_EXPORT std::vector<int> ColumnWidths(int width, int scrollBar);

// The UT text of a mid-exposure Julian day ("-" for 0), to the millisecond
// and shown to a hundredth of a second.
QORDBT_CORE_EXPORT std::string TimeText(double jd);
// The text of one cell of an item (the reference row shows the star in its
// reference column).
QORDBT_CORE_EXPORT std::string CellText(const SImageSetItem& item, int column, bool reference);
// "[ %d枚 ]"; a negative count shows 0.
QORDBT_CORE_EXPORT std::string CountText(int count);

// The enabling of the dialog's controls.
struct BatchStackEnabling {
    bool list = false;        // the list, the check toggle, the result and display groups, the tools
    bool alignGroup = false;  // the method, its settings and the composite method and interpolation
    bool runButtons = false;  // run alignment, save the aligned images, run compositing
    bool individual = false;  // the manual correction of the focused frame
    bool sigmaThreshold = false;
};

class QORDBT_CORE_EXPORT BatchStackList {
public:
    explicit BatchStackList(CImageSet& set) : set_(set) {}

    // One row per item in model order, then sorted by the sort column.
    void Build();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // The model index of a row (-1 out of range), and the row of an index.
    int ModelIndex(int row) const;
    int RowOf(int modelIndex) const;
    std::string Text(int row, int column) const;
    bool IsChecked(int row) const;

    // Sorts the rows by a column in its current direction.
    void Sort(int column);
    // A header click: the sortable columns flip their direction, sort and
    // become the sort column. False for the others, which do nothing.
    bool HeaderClick(int column);
    int SortColumn() const { return sortColumn_; }
    // The direction flags, shared by every list: 1 sorts texts ascending
    // and numbers descending, 0 the other way.
    static int SortFlag(int column);
    static void ResetSortFlags();

    // The checked count of the set.
    int CheckedCount() const { return checked_; }
    // The next check-state change comes from the user (a click in the check
    // box or SPACE).
    void SetUserToggle() { userToggle_ = true; }
    // A row's check state changed. A user's change moves the count and is
    // recorded in the set; true when the preview must restart (the row is
    // the focused one, or the display mode is average or difference).
    bool OnCheckChanged(int row, bool checked, int focusedRow, int displayMode);
    // The toggle button over the selected rows: all checked become
    // unchecked, else all become checked.
    void ToggleChecks(const std::vector<int>& selectedRows);

    BatchStackEnabling Enabling(int focusedRow, bool evaluating, int compositeMethod) const;

private:
    CImageSet& set_;
    std::vector<int> rows_;
    int sortColumn_ = kColumnTime;
    int checked_ = 0;
    bool userToggle_ = false;
};

}  // namespace lumivex::bt
