/*
 * Keeps one typed list of image files in order and derives from each item the texts, badge, mark
 * and menu state shown for it. The size of sortOrder_ picks the key (1 path, 2 shot time, 3 guide
 * value, 4 brightness), a negative sign means descending, and 0 means no order. AddImageFile
 * places a new item by that order and gives the order up if the item cannot be sorted by it, while
 * Sort rearranges the whole list. A separate queue holds files to load as "type:path" strings.
 */
#include "qorpnl/ImageFileListModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace lumivex::pnl {

namespace {

// Fills only the first placeholder; a text without one comes back unchanged.
std::string Replace(std::string text, const std::string& with) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, with);
    return text;
}

// The format may use up to three double conversions; arguments it does not use are ignored. The
// text is cut at 127 characters.
std::string Fixed(const char* format, double a, double b = 0, double c = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    std::string text = buffer;
    // snprintf follows the C locale, so 1.5 could come out as "1,50"; the point is put back to
    // keep the texts the same everywhere.
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') std::replace(text.begin(), text.end(), point, '.');
    return text;
}

}  // namespace

std::string ListCaption(int type) {
    static const char* const kCaptions[] = {"ライト", "ダーク", "フラット", "フラット用ダーク", "ピクセルマッピング"};
    return type >= 0 && type < 5 ? kCaptions[type] : std::string();
}

// Empty both when there is no record and when the record gives no date.
std::optional<double> FileListItem::ShotTime() const {
    double jd = 0.0;
    if (record && record->GetDateTime(&jd)) return jd;
    return std::nullopt;
}

ImageFileListModel::ImageFileListModel(int type, std::shared_ptr<CVmManager> manager)
    : type_(type), manager_(std::move(manager)) {}

int ImageFileListModel::IndexOfPath(const std::string& path) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SamePathNoCase(items_[i].path, path)) return int(i);
    return -1;
}

// Expects the list to be in the current order already. The comparisons are strict, so an item goes
// after those with an equal key: in ascending order, a new "b" among "a", "b", "d" gets position
// 2.
int ImageFileListModel::InsertPosition(const FileListItem& item) const {
    const int n = GetCount();
    const int order = sortOrder_;
    if (order == 1 || order == -1) {
        for (int i = 0; i < n; ++i) {
            const int c = items_[std::size_t(i)].path.compare(item.path);
            if (order == 1 ? c > 0 : c < 0) return i;
        }
        return n;
    }
    if (order == 2 || order == -2) {
        const auto t = item.ShotTime();
        // An item without a shot time goes to the end; AddImageFile then drops the date order.
        if (!t) return n;
        for (int i = 0; i < n; ++i) {
            const auto other = items_[std::size_t(i)].ShotTime();
            if (!other) return n;
            if (order == 2 ? *other > *t : *other < *t) return i;
        }
        return n;
    }
    if (order == 3 || order == -3) {
        const double g = item.Guide();
        if (g < 0) return n;
        for (int i = 0; i < n; ++i) {
            const double other = items_[std::size_t(i)].Guide();
            if (order == 3 ? other > g : other < g) return i;
        }
        return n;
    }
    // Order 0 and the brightness orders append the item.
    return n;
}

// Returns the row of the file, which is the existing row if the path is already listed, or -1 for
// an empty path or a file that is not found. A listed file keeps its check state, whatever was
// passed.
int ImageFileListModel::AddImageFile(const std::string& path, bool checked) {
    if (path.empty()) return -1;
    // The listed path first: on a case-sensitive file system the same name
    // in other letter case need not exist.
    if (const int i = IndexOfPath(path); i >= 0) return i;
    // With an error code the test does not throw; a path that cannot be examined counts as not
    // found.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return -1;
    FileListItem item;
    item.path = path;
    item.text = std::filesystem::path(path).filename().string();
    item.record = std::make_shared<CPanelVmDIB>(manager_);
    item.record->strOrgFileName = path;
    item.checked = checked;
    // Worked out before the insertion, because the item is moved from there.
    const int at = InsertPosition(item);
    items_.insert(items_.begin() + at, std::move(item));
    // One item without a date or guide value is enough to end that order. The rows stay where they
    // are.
    if (!CanSortBy(sortOrder_)) sortOrder_ = 0;
    return at;
}

bool ImageFileListModel::RemoveItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    items_.erase(items_.begin() + index);
    return true;
}

// True for an empty list when sorting by date, since no item lacks one. The guide order exists
// only for the light list.
bool ImageFileListModel::CanSortBy(int order) const {
    if (order == 2 || order == -2)
        return std::all_of(items_.begin(), items_.end(),
                           [](const FileListItem& i) { return i.ShotTime().has_value(); });
    if (order == 3 || order == -3)
        return type_ == kLight &&
               std::all_of(items_.begin(), items_.end(), [](const FileListItem& i) { return i.Guide() >= 0; });
    return true;
}

void ImageFileListModel::Sort() {
    if (items_.size() < 2 || sortOrder_ == 0) return;
    const int key = std::abs(sortOrder_);
    const bool descending = sortOrder_ < 0;
    auto value = [key](const FileListItem& i) -> double {
        switch (key) {
            case 2: return i.ShotTime().value_or(0.0);
            case 3: return i.Guide();
            case 4: return i.record ? i.record->dBrightness : 0.0;
            default: return 0.0;
        }
    };
    // Descending order swaps the comparison instead of reversing the result, so items with equal
    // keys keep their relative order in both directions.
    std::stable_sort(items_.begin(), items_.end(), [&](const FileListItem& a, const FileListItem& b) {
        if (key == 1) return descending ? a.path.compare(b.path) > 0 : a.path.compare(b.path) < 0;
        return descending ? value(a) > value(b) : value(a) < value(b);
    });
}

// Counts the checked items, leaving out those of the light list whose guide value reaches the
// limit. With a limit of 2.0 a value of 1.99 counts and 2.0 does not; an item with a negative
// guide value, which stands for none, still counts.
int ImageFileListModel::GetUsableCheckCount(GuideLimit limit) const {
    int count = 0;
    for (const auto& item : items_) {
        if (!item.checked) continue;
        if (type_ != kLight || !limit.on || !item.record || item.Guide() < 0 || item.Guide() < limit.value) ++count;
    }
    return count;
}

// The clicked row sets the new state for all. If rows 1, 2 and 4 are selected and the unchecked
// row 2 is clicked, all three become checked, whatever they were. A click outside the selection,
// or with fewer than two rows selected, changes only the clicked row. Returns the rows that were
// set, or nothing for a bad index.
std::vector<int> ImageFileListModel::ToggleCheck(int index) {
    if (index < 0 || index >= GetCount()) return {};
    const bool on = !items_[std::size_t(index)].checked;
    std::vector<int> rows = SelectedIndexes();
    if (rows.size() < 2 || !items_[std::size_t(index)].selected) rows = {index};
    for (const int r : rows) items_[std::size_t(r)].checked = on;
    return rows;
}

void ImageFileListModel::SetAllChecks(bool on) {
    for (auto& item : items_) item.checked = on;
}

std::vector<int> ImageFileListModel::SelectedIndexes() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].selected) rows.push_back(int(i));
    return rows;
}

int ImageFileListModel::ItemHeight(int textHeight, int externalLeading, double ratio) {
    // Integer steps from left to right: a height of 16 without leading gives 192 / 10 = 19, times
    // 3 = 57. A ratio of 1.25 then gives 71.
    const int rows = (textHeight + externalLeading) * 12 / 10 * 3;
    return int(rows * ratio + 0.5);
}

void ImageFileListModel::ThumbnailSize(int width, int height, int bound, int* outWidth, int* outHeight) {
    // A picture smaller than the bound on both sides keeps its size; it is never enlarged.
    if (width < bound && height < bound) {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    // The smaller factor keeps both sides within the bound: 6000 x 4000 with a bound of 160 gives
    // 160 x 107.
    const double factor = std::min(double(bound) / height, double(bound) / width);
    *outWidth = int(width * factor + 0.5);
    *outHeight = int(height * factor + 0.5);
}

double ImageFileListModel::Brightness(const std::vector<double>& means) {
    if (means.empty()) return 0.0;
    // Three or more means are weighted as red, green and blue: 100, 200 and 50 give 153. With one
    // or two, the first is taken alone.
    const double v = means.size() >= 3 ? 0.299 * means[0] + 0.587 * means[1] + 0.114 * means[2] : means[0];
    return double(float(v));
}

std::string ImageFileListModel::BadgeText(int index) const {
    std::string ext = std::filesystem::path(Item(index).path).extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // The cast is needed because toupper is undefined for negative values, which bytes outside
    // ASCII can have in a plain char.
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

std::uint32_t ImageFileListModel::BadgeColour(int index, bool rawFile, bool disabled) const {
    const auto& item = Item(index);
    if (rawFile || disabled) return kBadgeGrey;
    // The test for at least one plane also protects the division below.
    if (!item.HasBitmap() || item.record->nOrgPlanes < 1) return kBadgeRed;
    // A source type of 24 with 3 planes gives 8 and a red badge; 48 with 3 planes gives 16 and a
    // grey one.
    return item.record->nSourceType / item.record->nOrgPlanes < 9 ? kBadgeRed : kBadgeGrey;
}

// The order of the tests is the priority: a missing bitmap hides the other marks, and the guide
// value matters only once a processed record exists.
StateMark ImageFileListModel::Mark(int index, const ProcessedRecord* processed, GuideLimit limit) const {
    if (type_ != kLight) return StateMark::None;
    const auto& item = Item(index);
    if (!item.HasBitmap()) return StateMark::Failure;
    if (!processed) return StateMark::NotProcessed;
    if (limit.on && item.Guide() >= 0 && item.Guide() > limit.value) return StateMark::GuideOver;
    return StateMark::None;
}

MarkStyle ImageFileListModel::Style(StateMark mark) {
    switch (mark) {
        case StateMark::Failure: return {"!", 0xE0E0E0, 0x4040D8};
        case StateMark::GuideOver: return {"G", 0x000000, 0x30D8D8};
        case StateMark::NotProcessed: return {"未", 0x000000, 0x30D8D8};
        default: return {"", 0, 0};
    }
}

std::string ImageFileListModel::Row2(int index) const {
    const auto& item = Item(index);
    if (type_ != kLight || !item.record) return {};
    std::string text;
    item.record->GetPhotoInfo(nullptr, &text);
    if (item.Guide() >= 0) text += " ガイド状態:" + Fixed("%.2f", item.Guide());
    return text;
}

// Signs are always printed: shifts of 3 and -2.5 with angle 0 give "X:+3.0 Y:-2.5 θ:+0.0". Only
// the first row gets the suffix for the base image.
std::string ImageFileListModel::Row3(int index, const ProcessedRecord* processed) const {
    if (!processed) return {};
    std::string text =
        Fixed("X:%+.1f Y:%+.1f ", processed->shiftX, processed->shiftY) + Fixed("θ:%+.1f", processed->angle);
    if (index == 0) text += " [基準]";
    return text;
}

std::vector<MenuEntry> ImageFileListModel::ContextMenu(int clickedItem, bool allListsEmpty) const {
    const std::string caption = ListCaption(type_);
    const bool empty = items_.empty();
    const int selected = int(std::count_if(items_.begin(), items_.end(), [](auto& i) { return i.selected; }));
    // Also true for an empty list, which is why the check-all entry below tests for empty as well.
    const bool allChecked = std::all_of(items_.begin(), items_.end(), [](auto& i) { return i.checked; });
    const bool anyChecked = std::any_of(items_.begin(), items_.end(), [](auto& i) { return i.checked; });
    const int key = std::abs(sortOrder_);
    std::vector<MenuEntry> menu;
    // Disabled only if no item was clicked and at most one is selected.
    menu.push_back({kClearSelected, "選択した画像をクリア(&C)", !(selected <= 1 && clickedItem < 0), false});
    menu.push_back({kClearAll, Replace("すべての%s画像をクリア(&A)", caption), !empty, false});
    menu.push_back({kClearAllLists, "全リストの画像をクリア(&T)", !allListsEmpty, false});
    menu.push_back({});
    menu.push_back(
        {kCheckAllOn, Replace("すべての%s画像のチェックをオン(&N)", caption), !(empty || allChecked), false});
    menu.push_back({kCheckAllOff, Replace("すべての%s画像のチェックをオフ(&F)", caption), anyChecked, false});
    menu.push_back({});
    menu.push_back({kSortName, "ファイル名(&F)", true, key == 1});
    menu.push_back({kSortDate, "撮影日時(&T)", CanSortBy(2), key == 2});
    if (type_ == kLight) {
        menu.push_back({kSortGuide, "ガイド状態(&G)", CanSortBy(3), key == 3});
        menu.push_back({kSortBrightness, "明るさ(&B)", true, key == 4});
    }
    menu.push_back({});
    // An unsorted list, with order 0, shows as ascending.
    menu.push_back({kAscending, "昇順(&A)", true, sortOrder_ >= 0});
    menu.push_back({kDescending, "降順(&D)", true, sortOrder_ < 0});
    if (type_ == kLight) {
        menu.push_back({});
        menu.push_back({kOpenProcessedFolder, "処理画像フォルダを開く(&R)", true, false});
    }
    return menu;
}

// Choosing a key keeps the direction: from -1 the date command gives -2. CanSortBy is not asked
// here; ContextMenu uses it to disable the entries. Returns false for an id that is not a sort
// command.
bool ImageFileListModel::ApplySortCommand(int id) {
    const int sign = sortOrder_ < 0 ? -1 : 1;
    switch (id) {
        case kSortDate: sortOrder_ = 2 * sign; break;
        case kSortName: sortOrder_ = 1 * sign; break;
        case kSortGuide: sortOrder_ = 3 * sign; break;
        case kSortBrightness: sortOrder_ = 4 * sign; break;
        case kAscending: sortOrder_ = std::abs(sortOrder_); break;
        case kDescending: sortOrder_ = -std::abs(sortOrder_); break;
        default: return false;
    }
    Sort();
    return true;
}

// Cuts the menu text at its access key, so "選択した画像をクリア(&C)" becomes "選択した画像をクリアします。". Without a
// parenthesis the whole text is used.
std::string ImageFileListModel::ClearQuestion(const std::string& menuText) {
    const auto paren = menuText.find('(');
    if (menuText.empty() || paren == 0) return "クリアします。";
    return menuText.substr(0, paren) + "します。";
}

void FileLoadQueue::Push(int type, const std::string& path) { entries_.push_back(std::to_string(type) + ":" + path); }

// Removes only the first matching entry, so a file queued twice needs two calls.
bool FileLoadQueue::Take(int type, const std::string& path) {
    const std::string entry = std::to_string(type) + ":" + path;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (SamePathNoCase(*it, entry)) {
            entries_.erase(it);
            return true;
        }
    return false;
}

// The entry leaves the queue even if it cannot be parsed and false is returned. Either output
// pointer may be null.
bool FileLoadQueue::TakeFirst(int* type, std::string* path) {
    if (entries_.empty()) return false;
    const std::string entry = entries_.front();
    entries_.pop_front();
    // The first colon ends the type, so a path may hold colons itself: "0:C:\a.jpg" gives type 0
    // and "C:\a.jpg".
    const auto colon = entry.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    int t = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        // The limit is tested before the next digit is added, so the number stays at 10009 or less
        // and cannot overflow.
        if (!std::isdigit(static_cast<unsigned char>(entry[i])) || t > 1000) return false;
        t = t * 10 + (entry[i] - '0');
    }
    if (type) *type = t;
    if (path) *path = entry.substr(colon + 1);
    return true;
}

// A negative type matches every type and an empty path every path, so Drop(-1, "") empties the
// queue.
void FileLoadQueue::Drop(int type, const std::string& path) {
    // With the colon in the prefix, type 1 does not match entries of type 10.
    const std::string prefix = std::to_string(type) + ":";
    std::erase_if(entries_, [&](const std::string& e) {
        if (type >= 0 && e.compare(0, prefix.size(), prefix) != 0) return false;
        if (path.empty()) return true;
        const auto colon = e.find(':');
        return colon != std::string::npos && SamePathNoCase(e.substr(colon + 1), path);
    });
}

}  // namespace lumivex::pnl
