// The thumbnail file dialog's own state without any window: the recent
// folders of its folder combo box, the texts of its settings (window
// rectangle, column settings), the paths it returns and its two texts with
// numbers.
#pragma once

#include "qorthm/Export.h"

#include "platform/WinTypes.h"
#include "qorreg/Registry.h"

#include <optional>
#include <string>
#include <vector>

class CPhotoInfo;

namespace lumivex::thumb {

// The recent folders as the combo box lists them, most recent first, and
// the entry it selects (-1 for none; the edit text is emptied when a
// virtual folder found an empty entry).
struct QORTHM_EXPORT RecentFolders {
    std::vector<std::string> entries;
    int selected = -1;
    bool editCleared = false;
    int limit = 10;  // the largest index kept: at most limit + 1 entries

    // The combo box's record of the current folder: empty entries met on
    // the way are dropped; an equal entry (compared with case) is selected
    // in place; the empty folder (a virtual one) takes the place of the
    // first empty entry by emptying the edit text; otherwise the folder is
    // put at the top and the list cut to limit + 1 entries.
    void AddPathInFolder(const std::string& folder);
    // Before the list drops down: every empty entry goes.
    void RemoveEmpty();
    void Read(const std::string& section);
    void Write(const std::string& section) const;
};

// "PositionThumbnail": left, right, top, bottom. Anything but four
// numbers gives nothing.
QORTHM_EXPORT std::optional<Rect> ParseWindowRect(const std::string& text);
QORTHM_EXPORT std::string WindowRectText(const Rect& rect);
// The window the dialog opens with: the stored rectangle raised to the
// minimum size and pulled onto a screen of the layout, or `current` moved
// nowhere at 790 x 530 when nothing usable is stored.
QORTHM_EXPORT Rect OpeningRect(const std::optional<Rect>& stored, const Rect& current, int minWidth, int minHeight,
                               const DisplayLayout& layout);

// A column's setting "order,shown,off-slide,slide label,width", read into
// the order entry of the position and the column of that table index.
QORTHM_EXPORT std::string ColumnSettingText(const CPhotoInfo& info, int index);
QORTHM_EXPORT void ReadColumnSettings(CPhotoInfo& info, const std::string& section);
QORTHM_EXPORT void WriteColumnSettings(const CPhotoInfo& info, const std::string& section);
// The sort columns and directions as the dialog stores them at closing.
QORTHM_EXPORT void WriteSortSettings(const CPhotoInfo& info, const std::string& section);

// The folder with trailing "/" removed and one "/" appended (a bare "/"
// stays the root).
QORTHM_EXPORT std::string FolderPrefix(const std::string& folder);
// The full paths of the entries at the given view rows, in row order.
QORTHM_EXPORT std::vector<std::string> ResultPaths(const CPhotoInfo& info, const std::vector<int>& rows);

// "合計： [ %4d枚 ] → 選択： [ %4d枚 ]", a negative total shown as 0.
QORTHM_EXPORT std::string CountText(int total, int selected);
// The message for a folder that cannot be used, with the system's error.
QORTHM_EXPORT std::string NotAFolderText(const std::string& path, long error);
// 0 when `path`, trimmed, names an existing folder (its trimmed form in
// *trimmed); else the error number of the test.
QORTHM_EXPORT long TestFolder(const std::string& path, std::string* trimmed);
// Whether the listing leaves out names starting with ".": "General"
// "ShowHiddenFiles" (yes or no, default no) says no.
QORTHM_EXPORT int ExcludeHiddenFiles();

inline constexpr const char* kNoSelectionMessage =
    "選択されているファイルがありません。\nサムネイルまたは一覧から画像を選択してください。";
inline constexpr const char* kDefaultTitle = "画像ファイルを開く";
inline constexpr const char* kDefaultSection = "Dialog\\Thumbnail";

}  // namespace lumivex::thumb
