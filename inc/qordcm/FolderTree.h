// The rules of the folder tree, without a user interface: the items of the
// file system as a tree that is enumerated lazily, the order of siblings,
// the context menu's enabling and the file commands' outcomes on disk.
//
// Paths are absolute UTF-8 paths. The desktop root is a virtual item (its
// path is empty) whose children are the home folder, the file-system root
// and the mounted volumes the owner lists. A symbolic link counts as what
// it points to; a folder whose real path is already on the branch above it
// shows no children, so a link cycle is listed only once per branch.
//
// Items are owned by the model; a pointer stays valid until its item is
// removed (by Update, a command, a new root or the model's end).
#pragma once

#include "qordcm_core/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

struct QORDCM_CORE_EXPORT FolderTreeItem {
    std::string text;  // the display name
    std::string path;  // empty for the virtual root
    bool folder = false;
    bool children = false;      // the expand sign
    bool expandedOnce = false;  // enumerated since the last reset
    bool expanded = false;      // as the view shows it
    FolderTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<FolderTreeItem>> items;

    int Row() const;
};

// The context menu's commands and their enabling.
struct QORDCM_CORE_EXPORT FolderTreeMenu {
    static constexpr int kExpand = 10001;
    static constexpr int kOpen = 10002;
    static constexpr int kDuplicate = 10003;
    static constexpr int kRename = 10004;
    static constexpr int kDelete = 10005;
    static constexpr int kNewFolder = 10006;
    static constexpr int kRefresh = 10007;

    bool enabled[7] = {false, false, false, false, false, false, true};
    int defaultId = 0;          // 0: no default item
    bool collapseText = false;  // 10001 reads "折りたたみ(&A)"

    bool IsEnabled(int id) const { return id >= kExpand && id <= kRefresh && enabled[id - kExpand]; }
    // The texts of the menu in its order; a separator is the empty text.
    static std::vector<std::pair<int, std::string>> Items(bool collapse);
};

class QORDCM_CORE_EXPORT CFolderTreeModel {
public:
    // Outcomes of the commands: 0 for success, else the message to show.
    enum Result {
        kOk = 0,
        kSameName = 7216,      // "コピー元とコピー先が同じです。"
        kExists = 7223,        // "同名のファイルまたはフォルダが存在します。"
        kCreateFailed = 7224,  // "フォルダの作成に失敗しました。"
        kMoveExists = 7225,    // "同名のファイルまたはフォルダが既に存在します。"
        kRenameFailed = 7218,  // "名前の変更に失敗しました。"
        kCopyFailed = 1,       // "ファイルの複製に失敗しました。"
        kTrashFailed = 2,      // "ごみ箱へ移動できませんでした。…"
        kBadName = 3,          // a name that would leave its folder
        kNothing = 4,          // no item to act on
    };
    static std::string MessageText(int result);

    explicit CFolderTreeModel(bool foldersOnly = false);
    ~CFolderTreeModel();

    bool FoldersOnly() const noexcept { return foldersOnly_; }
    // The volumes listed under the desktop root besides home and "/".
    void SetVolumes(std::vector<std::string> volumes) { volumes_ = std::move(volumes); }
    // Moves an item to the desktop trash; false when the trash cannot take it.
    void SetTrash(std::function<bool(const std::string&)> trash) { trash_ = std::move(trash); }

    // The empty path is the desktop root. False (and an empty tree) when the
    // path names no folder.
    bool SetRoot(const std::string& path);
    FolderTreeItem* Top() const noexcept { return top_.get(); }
    void Clear() noexcept { top_.reset(); }

    // The first expansion enumerates the item; the result is the number of
    // children found (a folder with none loses its expand sign). Later
    // expansions only mark the item expanded.
    int Expand(FolderTreeItem* item);
    void Collapse(FolderTreeItem* item);
    // The children an enumeration of the item would give, sorted, without
    // touching the tree; Adopt puts them under the item.
    std::vector<std::unique_ptr<FolderTreeItem>> Enumerate(const FolderTreeItem* item) const;
    void Adopt(FolderTreeItem* item, std::vector<std::unique_ptr<FolderTreeItem>> children);

    // Brings the tree in step with the object at the path (the root's path
    // refreshes the whole tree).
    int Update(const std::string& path);
    FolderTreeItem* Find(const std::string& path) const;
    // Expands the way from the top to the path and returns its item; where
    // the way ends early, the deepest item reached (null for none).
    FolderTreeItem* Reveal(const std::string& path);

    FolderTreeMenu MenuFor(const FolderTreeItem* selected) const;

    // The commands (the name is the dialog's trimmed entry).
    [[nodiscard]] int Duplicate(FolderTreeItem* item, const std::string& name, FolderTreeItem** added = nullptr);
    [[nodiscard]] int Rename(FolderTreeItem* item, const std::string& name);
    [[nodiscard]] int NewFolder(FolderTreeItem* parent, const std::string& name);
    [[nodiscard]] int Delete(FolderTreeItem* item);
    [[nodiscard]] int MoveTo(FolderTreeItem* item, const std::string& folder);

    // Removes the item (not the file) from the tree.
    void Remove(FolderTreeItem* item);

    // Sibling order: folders first; names ending ":)" by their last three
    // characters and before others; then names ending ")"; then by name,
    // all without regard to ASCII case.
    static bool SiblingLess(const FolderTreeItem& a, const FolderTreeItem& b);
    static bool IsArchiveName(const std::string& path);
    static bool IsSkippedName(const std::string& name);
    // A file whose type the file front knows by its extension.
    static bool IsReadableImage(const std::string& path);
    // "." and ".." and names holding a separator never name an entry of
    // the folder itself.
    static bool IsPlainName(const std::string& name);
    static bool DeleteDirRecursively(const std::string& path);

    // The stored selection: the path's UTF-8 bytes as a binary value
    // (section "DlgBar", value "FolderExpand" when empty).
    static bool SaveSelected(const std::string& section, const std::string& value, const std::string& path);
    static std::string LoadSelected(const std::string& section, const std::string& value);
    static void DeleteSelected(const std::string& section, const std::string& value);

private:
    std::unique_ptr<FolderTreeItem> MakeItem(const std::string& path, FolderTreeItem* parent) const;
    void Insert(FolderTreeItem* parent, std::unique_ptr<FolderTreeItem> item);
    int UpdateItem(FolderTreeItem* item);
    bool OnBranchAbove(const FolderTreeItem* item) const;

    bool foldersOnly_;
    std::vector<std::string> volumes_;
    std::function<bool(const std::string&)> trash_;
    std::unique_ptr<FolderTreeItem> top_;
};

// The status line of the folder browser: a path wider than the room by E
// pixels loses its first (length × E ÷ width) + 3 characters (integer
// division, counted in characters) and gets "..." in front.
QORDCM_CORE_EXPORT std::string ShortenFolderStatus(const std::string& path, int textWidth, int roomWidth);

}  // namespace lumivex
