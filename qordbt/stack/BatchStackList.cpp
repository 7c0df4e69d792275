/*
 * Keeps the rows of the batch list as a permutation of image set indexes, so that sorting moves
 * rows_ and leaves the set itself in order. Build fills the permutation, Sort rearranges it by the
 * displayed cell text, and ModelIndex and RowOf translate between the two numberings. Checks live
 * in the set, with checked_ as a count that must follow them. Sort directions are shared by the
 * lists of the process.
 */
#include "qordbt/BatchStackList.h"

#include "qordbt/ImageSet.h"

#include "AstroDate.h"
#include "platform/CLocaleText.h"
#include "platform/Utf16Text.h"
#include "qorcst/CommonFile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumivex::bt {

namespace {

constexpr std::array<BatchStackColumnSpec, kColumnCount> kColumns = {{
    {"名前", "ここをクリックすると名前順にソートできます。", true, false, false},
    {"時刻 (UT)", "ここをクリックすると時刻順にソートできます。", true, false, false},
    {"基準", "位置合わせの基準画像を切り替えるにはこの列の該当行をクリックしてください。", false, false, true},
    {"並進ずれ", "", false, false, false},
    {"回転ずれ", "", false, false, false},
    {"評価値", "ここをクリックすると評価値順にソートできます。", true, true, false},
    {"FWHM", "ここをクリックすると FWHM の順にソートできます。", true, true, false},
    {"Sky σ", "ここをクリックすると Skyσ の順にソートできます。", true, true, false},
}};

// One direction per column, held in a function static: a new list starts with the directions the
// last one left, until ResetSortFlags sets them back to 1.
std::array<int, kColumnCount>& Flags() {
    static std::array<int, kColumnCount> flags{1, 1, 1, 1, 1, 1, 1, 1};
    return flags;
}

}  // namespace

const BatchStackColumnSpec& ColumnSpec(int column) { return kColumns.at(static_cast<std::size_t>(column)); }

std::vector<int> ColumnWidths(int width, int scrollBar) {
    const double x = width / 20.0;
    const double factors[] = {4.1, 1.0, 3.5, 1.8, 1.8, 1.4, 1.4};
    // The factors add up to 15 of the 20 parts of the width, and the name column takes the rest
    // less the scroll bar. Width 400 and bar 17 give x = 20 and a first column of 400 - 300 - 17 =
    // 83.
    std::vector<int> widths{width - static_cast<int>(std::floor(15 * x)) - scrollBar};
    for (double f : factors) widths.push_back(static_cast<int>(f * x));
    return widths;
}

std::string TimeText(double jd) {
    // A date of exactly 0 reads as a dash. The other texts put the year first with zero-filled
    // fields, so sorting them as text sorts them by time, and the dash comes ahead of the digits
    // in ascending order.
    if (jd == 0) return "-";
    tagADATE date = astro::JdToDate2(jd);
    CCommonDateFmt::RoundToMsec(date);
    // The seconds are shown to a hundredth: 59.995 and more would read
    // "60.00", so they carry into the next minute as well.
    if (date.second >= 59.995) astro::AddSeconds(date, 60.0 - date.second);
    return text::format_c("%04d/%02d/%02d %02d:%02d:%05.2f", date.year, date.month, date.day, date.hour, date.minute,
                          date.second);
}

std::string CellText(const SImageSetItem& item, int column, bool reference) {
    switch (column) {
        case kColumnName: return item.strNote.empty() ? item.strName : item.strName + " " + item.strNote;
        case kColumnTime: return TimeText(item.dTime);
        case kColumnReference: return reference ? "\u2605" : "";
        case kColumnShift: return text::format_c("%+8.2f, %+8.2f", item.dX, item.dY);
        case kColumnRotation: return text::format_c("%+8.4f", item.dRot);
        case kColumnEval: return text::format_c("%.5f", item.dEval);
        case kColumnFwhm: return text::format_c("%.2f", item.dFwhm);
        case kColumnSkySigma: return text::format_c("%.2f", item.dSkySigma);
        default: return {};
    }
}

std::string CountText(int count) { return text::format_c("[ %d枚 ]", std::max(count, 0)); }

void BatchStackList::Build() {
    rows_.clear();
    for (int i = 0; i < set_.GetSize(); ++i) rows_.push_back(i);
    checked_ = set_.GetUsedSize();
    Sort(sortColumn_);
}

int BatchStackList::ModelIndex(int row) const {
    return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)] : -1;
}

int BatchStackList::RowOf(int modelIndex) const {
    auto it = std::find(rows_.begin(), rows_.end(), modelIndex);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

std::string BatchStackList::Text(int row, int column) const {
    const int index = ModelIndex(row);
    if (index < 0) return {};
    return CellText(set_.GetAt(index), column, index == set_.GetRefIdx());
}

bool BatchStackList::IsChecked(int row) const { return set_.IsUsed(ModelIndex(row)) != 0; }

void BatchStackList::Sort(int column) {
    if (column < 0 || column >= kColumnCount) return;
    const bool numeric = kColumns[static_cast<std::size_t>(column)].numeric;
    const bool forward = Flags()[static_cast<std::size_t>(column)] == 1;
    std::vector<std::pair<int, std::u16string>> keys;
    std::vector<std::pair<int, double>> numbers;
    // The keys come from the cell text, so numbers are compared as rounded for display: 0.123451
    // and 0.123454 both read 0.12345 and tie. A tie keeps the order rows_ had before, because the
    // sort is stable.
    for (int index : rows_) {
        const std::string cell = CellText(set_.GetAt(index), column, index == set_.GetRefIdx());
        if (numeric)
            numbers.emplace_back(index, text::strtod_c(cell.c_str()));
        else
            keys.emplace_back(index, text::utf8_to_utf16(cell));
    }
    // Texts compare by UTF-16 code units; flag 1 puts texts ascending and
    // numbers descending.
    if (numeric) {
        std::stable_sort(numbers.begin(), numbers.end(), [forward](const auto& a, const auto& b) {
            return forward ? a.second > b.second : a.second < b.second;
        });
        for (std::size_t i = 0; i < numbers.size(); ++i) rows_[i] = numbers[i].first;
    } else {
        std::stable_sort(keys.begin(), keys.end(), [forward](const auto& a, const auto& b) {
            return forward ? a.second < b.second : b.second < a.second;
        });
        for (std::size_t i = 0; i < keys.size(); ++i) rows_[i] = keys[i].first;
    }
}

bool BatchStackList::HeaderClick(int column) {
    if (column < 0 || column >= kColumnCount || !kColumns[static_cast<std::size_t>(column)].sortable) return false;
    int& flag = Flags()[static_cast<std::size_t>(column)];
    // The flag flips before the sort, so the first click after a reset turns 1 into 0 and gives
    // texts descending and numbers ascending.
    flag = flag ? 0 : 1;
    sortColumn_ = column;
    Sort(column);
    return true;
}

int BatchStackList::SortFlag(int column) { return Flags().at(static_cast<std::size_t>(column)); }

void BatchStackList::ResetSortFlags() { Flags().fill(1); }

bool BatchStackList::OnCheckChanged(int row, bool checked, int focusedRow, int displayMode) {
    if (!userToggle_) return false;
    // userToggle_ is used up by one notification, even one with a bad row; changes that arrive
    // without it leave the set alone.
    userToggle_ = false;
    const int index = ModelIndex(row);
    if (index < 0) return false;
    // The new state must be compared with the set before SetUsed: a repeated notice for the same
    // state then adds nothing to the count.
    if (set_.IsUsed(index) != int(checked)) checked_ += checked ? 1 : -1;
    set_.SetUsed(index, checked ? 1 : 0);
    return row == focusedRow || displayMode == 1 || displayMode == 2;
}

void BatchStackList::ToggleChecks(const std::vector<int>& selectedRows) {
    // A mixed selection becomes fully checked; only one that is checked throughout gets cleared.
    // Flags 1, 0, 1 turn into 1, 1, 1 and on the next call into 0, 0, 0.
    bool allChecked = true;
    for (int row : selectedRows)
        if (!set_.IsUsed(ModelIndex(row))) allChecked = false;
    for (int row : selectedRows) set_.SetUsed(ModelIndex(row), allChecked ? 0 : 1);
    checked_ = set_.GetUsedSize();
}

BatchStackEnabling BatchStackList::Enabling(int focusedRow, bool evaluating, int compositeMethod) const {
    BatchStackEnabling e;
    if (rows_.empty()) return e;
    e.list = true;
    e.alignGroup = true;
    e.runButtons = !evaluating && checked_ >= 1;
    const int index = ModelIndex(focusedRow);
    e.individual = !evaluating && index >= 0 && index != set_.GetRefIdx();
    e.sigmaThreshold = !evaluating && compositeMethod == 2;
    return e;
}

}  // namespace lumivex::bt
