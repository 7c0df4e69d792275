/*
 * Holds the state a folder-browsing dialog keeps between runs: the recent-folder list, the window
 * rectangle, and the column and sort settings, stored through CRegistry. Numeric records are
 * comma-separated text that ParseInts accepts whole or not at all, so a damaged record falls back
 * to a default. The column functions work on two things at once, the order array inside CPhotoInfo
 * and the shared table returned by PhotoInfoColumns(). The rest builds display texts and result
 * paths and tests whether a typed path is a folder.
 */
#include "qorthm/ThumbDialogState.h"

#include "qorthm/PhotoInfo.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace lumivex::thumb {

namespace {

std::string Trim(const std::string& s) {
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = s.find_first_not_of(blanks);
    // Text made only of blanks gives an empty string; without this return the substr below would
    // start at npos and throw.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Exactly `count` comma-separated decimal integers.
bool ParseInts(const std::string& text, int* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
        // reject a good number.
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        // The explicit bounds matter where long is wider than int. Numbers before the bad one are
        // already in out, so a caller may use the array only after true.
        if (end == p || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
        out[i] = static_cast<int>(v);
        p = end;
        while (*p == ' ') ++p;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    // Leftover text fails the whole record: with count 4, "1,2,3,4,5" stops at the last comma and
    // is refused.
    return *p == '\0';
}

}  // namespace

// Selects the folder if it is listed, leaving it in its place, and otherwise puts it in front.
// Empty entries met before the match are dropped on the way. An empty folder with no empty entry
// in the list is inserted as an empty entry, which the next call removes again.
void RecentFolders::AddPathInFolder(const std::string& folder) {
    editCleared = false;
    for (std::size_t i = 0; i < entries.size();) {
        if (entries[i].empty()) {
            entries.erase(entries.begin() + static_cast<long>(i));
            if (folder.empty()) {
                // A virtual folder: no entry names it, the edit shows nothing.
                selected = -1;
                editCleared = true;
                return;
            }
            // The erase moved the next entry to index i, so i must not advance.
            continue;
        }
        if (entries[i] == folder) {
            selected = static_cast<int>(i);
            return;
        }
        ++i;
    }
    // The loop below lets the list hold limit + 1 entries: with a limit of 10, a twelfth entry
    // pushes the last one out.
    entries.insert(entries.begin(), folder);
    selected = 0;
    while (static_cast<int>(entries.size()) - 1 > limit) entries.pop_back();
}

// Drops empty entries while the selection stays on the same text: {"", "/a", "/b"} with selected 2
// becomes {"/a", "/b"} with selected 1. If the selected entry was itself empty, nothing is
// selected afterwards.
void RecentFolders::RemoveEmpty() {
    std::vector<std::string> kept;
    int now = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty()) continue;
        // Must run before the push_back, while kept.size() is still the index this entry is about
        // to get.
        if (static_cast<int>(i) == selected) now = static_cast<int>(kept.size());
        kept.push_back(entries[i]);
    }
    entries = std::move(kept);
    selected = now;
}

void RecentFolders::Read(const std::string& section) {
    entries.clear();
    selected = -1;
    int count = 0;
    CRegistry::Read(section, "FolderLogCount", 0, &count, CRegistry::TYPE_INT);
    // A stored count is outside input: never more than the list can hold.
    if (count > limit + 1) count = limit + 1;
    // A negative stored count runs the loop zero times and leaves the list empty.
    for (int n = 0; n < count; ++n) {
        char name[32];
        // The names run FolderLog00, FolderLog01 and so on, and must match those Write builds.
        std::snprintf(name, sizeof name, "FolderLog%02d", n);
        std::string text;
        CRegistry::Read(section, name, std::string(), text);
        entries.push_back(text);
    }
}

// Names left in the store by a longer earlier list are not removed; Read ignores them because it
// goes by the count.
void RecentFolders::Write(const std::string& section) const {
    (void)CRegistry::Write(section, "FolderLogCount", static_cast<int>(entries.size()), CRegistry::TYPE_INT);
    for (std::size_t n = 0; n < entries.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "FolderLog%02d", static_cast<int>(n));
        (void)CRegistry::Write(section, name, entries[n]);
    }
}

// The text order is left, right, top, bottom, while Rect takes left, top, right, bottom, hence the
// crossed indices. "10,810,20,620" gives left 10, top 20, right 810, bottom 620.
std::optional<Rect> ParseWindowRect(const std::string& text) {
    int v[4];
    if (!ParseInts(text, v, 4)) return std::nullopt;
    return Rect{v[0], v[2], v[1], v[3]};
}

std::string WindowRectText(const Rect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.left, r.right, r.top, r.bottom);
    return text;
}

Rect OpeningRect(const std::optional<Rect>& stored, const Rect& current, int minWidth, int minHeight,
                 const DisplayLayout& layout) {
    // Without a stored rectangle the size is fixed at 790 by 530 from the current corner, and
    // neither the minimum size nor the monitors are consulted.
    if (!stored) return Rect{current.left, current.top, current.left + 790, current.top + 530};
    Rect r = *stored;
    // Growth keeps the left and top edges: left 100, right 300 and a minimum of 400 give right
    // 500. It comes before the monitor step so that placement sees the final size.
    if (r.Width() < minWidth) r.right = r.left + minWidth;
    if (r.Height() < minHeight) r.bottom = r.top + minHeight;
    return placement::PullOntoMonitor(r, placement::NearestMonitor(r, layout));
}

// The index is used in two ways: the first number is the table index shown at that position, while
// the other four describe the table's own column at index, not the one the order names. It is not
// range-checked here.
std::string ColumnSettingText(const CPhotoInfo& info, int index) {
    const tagPhotoInfoColumn& c = PhotoInfoColumns()[static_cast<std::size_t>(index)];
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", info.m_aColumnOrder[static_cast<std::size_t>(index)], c.nShow,
                  c.nNoSlide, c.nSlideLabel, c.nWidth);
    return text;
}

// Loads one record per table column and leaves m_aColumnOrder a permutation of the table indices.
// Flags and widths go into the shared column table, not into info.
void ReadColumnSettings(CPhotoInfo& info, const std::string& section) {
    auto& table = PhotoInfoColumns();
    // Table order comes first because the default text below is built from it: a column with no
    // record then parses back to its own index and current flags.
    for (int i = 0; i < kPhotoInfoColumnCount; ++i) info.m_aColumnOrder[static_cast<std::size_t>(i)] = i;
    info.m_nFirstSelectableColumn = 1;
    std::vector<int> seen(kPhotoInfoColumnCount, 0);
    for (int i = 0; i < kPhotoInfoColumnCount; ++i) {
        tagPhotoInfoColumn& c = table[static_cast<std::size_t>(i)];
        std::string text;
        CRegistry::Read(section, std::to_string(c.nId), ColumnSettingText(info, i), text);
        int v[5];
        // A skipped record leaves this position at its own index, and the column's flags and width
        // as they were.
        if (!ParseInts(text, v, 5)) continue;
        // The order names table indices: one outside the table, or one
        // already used, would show a column twice or read past the table.
        if (v[0] < 0 || v[0] >= kPhotoInfoColumnCount || seen[static_cast<std::size_t>(v[0])]) continue;
        seen[static_cast<std::size_t>(v[0])] = 1;
        info.m_aColumnOrder[static_cast<std::size_t>(i)] = v[0];
        c.nShow = v[1] != 0;
        c.nNoSlide = v[2] != 0;
        c.nSlideLabel = v[3] != 0;
        // A width outside 0 to 10000 is ignored by itself; the rest of the record still counts.
        if (v[4] >= 0 && v[4] <= 10000) c.nWidth = v[4];
    }
    // A permutation is needed; anything else goes back to table order.
    std::vector<int> used(kPhotoInfoColumnCount, 0);
    // The seen check covers accepted records only, not positions that kept their own index. If
    // record 0 names column 2 and record 2 is unreadable, column 2 stands twice and the whole
    // order is reset; flags and widths already read stay.
    for (int k : info.m_aColumnOrder) {
        if (used[static_cast<std::size_t>(k)]) {
            for (int j = 0; j < kPhotoInfoColumnCount; ++j) info.m_aColumnOrder[static_cast<std::size_t>(j)] = j;
            break;
        }
        used[static_cast<std::size_t>(k)] = 1;
    }
    // The file name is the first column and always shown.
    table[0].nShow = 1;
}

// Each record is named by the table column's nId, not by its display position, as
// ReadColumnSettings expects.
void WriteColumnSettings(const CPhotoInfo& info, const std::string& section) {
    for (int i = 0; i < kPhotoInfoColumnCount; ++i)
        (void)CRegistry::Write(section, std::to_string(PhotoInfoColumns()[static_cast<std::size_t>(i)].nId),
                               ColumnSettingText(info, i));
}

void WriteSortSettings(const CPhotoInfo& info, const std::string& section) {
    (void)CRegistry::Write(section, "SortHeader0", std::to_string(info.m_nSortColumn));
    (void)CRegistry::Write(section, "SortHeader1", std::to_string(info.m_nFileSortColumn));
    (void)CRegistry::Write(section, "SortAscend0", info.m_bAscending ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(section, "SortAscend1", info.m_bFileAscending ? 1 : 0, CRegistry::TYPE_BOOL);
}

// Gives exactly one trailing slash: "/a//" becomes "/a/", and both "/" and an empty folder become
// "/".
std::string FolderPrefix(const std::string& folder) {
    std::string f = folder;
    while (!f.empty() && f.back() == '/') f.pop_back();
    return f + "/";
}

std::vector<std::string> ResultPaths(const CPhotoInfo& info, const std::vector<int>& rows) {
    const std::string prefix = FolderPrefix(info.m_strFolder);
    std::vector<std::string> out;
    for (int row : rows) {
        const int entry = info.EntryAt(row);
        // Rows without a valid entry are left out, so the result can be shorter than rows and its
        // indices need not match.
        if (entry < 0 || entry >= static_cast<int>(info.m_aData.size())) continue;
        out.push_back(prefix + info.m_aData[static_cast<std::size_t>(entry)].strName);
    }
    return out;
}

std::string CountText(int total, int selected) {
    char text[128];
    std::snprintf(text, sizeof text, "合計： [ %4d枚 ] → 選択： [ %4d枚 ]", total < 0 ? 0 : total, selected);
    return text;
}

std::string NotAFolderText(const std::string& path, long error) {
    return path + "\n\nは有効なフォルダではありません(" + std::to_string(error) +
           ")。\nフォルダに正しいパスを入力するか、ツリーからフォルダを選択してください。";
}

// Returns 0 for a folder and an errno value otherwise. The trimmed path is handed out before the
// test, so the caller has it even on failure. Since stat follows symbolic links, a link to a
// folder passes.
long TestFolder(const std::string& path, std::string* trimmed) {
    const std::string t = Trim(path);
    if (trimmed) *trimmed = t;
    struct stat st {};
    // The ENOENT substitute keeps a failure from being returned as 0, which means success.
    if (::stat(t.c_str(), &st) != 0) return errno ? errno : ENOENT;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return 0;
}

// The stored setting says whether to show hidden files and the result says whether to exclude
// them, so the value is inverted; the default of 0 gives 1.
int ExcludeHiddenFiles() {
    int show = 0;
    CRegistry::Read("General", "ShowHiddenFiles", 0, &show, CRegistry::TYPE_BOOL);
    return show ? 0 : 1;
}

}  // namespace lumivex::thumb
