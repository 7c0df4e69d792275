/*
 * Keeps a tree of folders and files in memory and carries out the file operations offered on it.
 * Each node owns its children and points back to its parent, so a raw node pointer lasts only as
 * long as the node stays in the tree. Children are read from disk on the first Expand; later,
 * Update compares a node with the disk and merges the differences. Rename, Duplicate, NewFolder,
 * Delete and MoveTo change the disk first and touch the tree only once that has succeeded,
 * reporting a result code that MessageText turns into text. The selected path is kept between runs
 * through CRegistry.
 */
#include "qordcm/FolderTree.h"

#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lumivex {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only. Other bytes compare as unsigned, so multi-byte UTF-8 names sort after
// ASCII ones, and a name that is a prefix of another comes first.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Looks at the entry itself and not at a link's target, so a dangling link still counts as
// existing and its name as taken.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);  // follows links: a link counts as its target
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "/a/b" gives "/a" and "/a" gives "/". The root itself gives the empty string, which is also the
// path of the virtual desktop node, so looking up the parent of "/" leads there.
std::string ParentPath(const std::string& path) {
    if (path == "/" || path.empty()) return std::string();
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastName(const std::string& path) {
    if (path == "/") return path;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Falls back to the path as given when it can't be resolved, so comparisons still have something
// to work with.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    return ec ? path : p.string();
}

// Whether `inner` is `outer` or lies inside it.
bool Within(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return true;
    if (inner == outer) return true;
    // The added slash keeps "/home/ab" from counting as inside "/home/a".
    const std::string o = outer.back() == '/' ? outer : outer + "/";
    return inner.compare(0, o.size(), o) == 0;
}

bool SameEntry(const std::string& a, const std::string& b) {
    std::error_code e1, e2;
    return fs::equivalent(a, b, e1) && !e1 && !e2;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

}  // namespace

// The root is row 0. The position is searched on every call because inserts and sorting move
// siblings; -1 means the parent no longer lists this node.
int FolderTreeItem::Row() const {
    if (!parent) return 0;
    for (std::size_t i = 0; i < parent->items.size(); ++i)
        if (parent->items[i].get() == this) return static_cast<int>(i);
    return -1;
}

// `collapse` changes only the wording of the first entry. Its id stays kExpand, so the handler has
// to look at the node's state to know which way to go.
std::vector<std::pair<int, std::string>> FolderTreeMenu::Items(bool collapse) {
    return {{kExpand, collapse ? "折りたたみ(&A)" : "展開(&A)"},
            {0, ""},
            {kOpen, "開く(&O)"},
            {kDuplicate, "複製(&T)..."},
            {kRename, "名前の変更(&M)..."},
            {kDelete, "削除(&D)"},
            {0, ""},
            {kNewFolder, "フォルダの新規作成(&N)..."},
            {0, ""},
            {kRefresh, "最新の情報に更新(&R)"}};
}

// Codes without a case, kOk and kNothing among them, give an empty text, meaning there is nothing
// to show.
std::string CFolderTreeModel::MessageText(int result) {
    switch (result) {
        case kSameName: return "コピー元とコピー先が同じです。";
        case kExists: return "同名のファイルまたはフォルダが存在します。";
        case kCreateFailed: return "フォルダの作成に失敗しました。";
        case kMoveExists: return "同名のファイルまたはフォルダが既に存在します。";
        case kRenameFailed: return "名前の変更に失敗しました。";
        case kCopyFailed: return "ファイルの複製に失敗しました。";
        case kTrashFailed: return "ごみ箱へ移動できませんでした。ファイルは削除されていません。";
        case kBadName: return "この名前は使用できません。";
        default: return std::string();
    }
}

CFolderTreeModel::CFolderTreeModel(bool foldersOnly) : foldersOnly_(foldersOnly) {}
CFolderTreeModel::~CFolderTreeModel() = default;

// Order of siblings: folders before files, then names ending in ":)", then names ending in ")",
// then the rest without regard to case. Insert relies on this same order for its binary search, so
// a change here affects both sorting and insertion.
bool CFolderTreeModel::SiblingLess(const FolderTreeItem& a, const FolderTreeItem& b) {
    if (a.folder != b.folder) return a.folder;
    const bool da = EndsWith(a.text, ":)"), db = EndsWith(b.text, ":)");
    if (da && db) {
        // Names ending like a drive label compare by their last three characters, so "System (C:)"
        // comes before "Data (D:)" although D sorts before S.
        const std::string ta = a.text.substr(a.text.size() >= 3 ? a.text.size() - 3 : 0);
        const std::string tb = b.text.substr(b.text.size() >= 3 ? b.text.size() - 3 : 0);
        return CompareNoCase(ta, tb) < 0;
    }
    if (da != db) return da;
    const bool pa = EndsWith(a.text, ")"), pb = EndsWith(b.text, ")");
    if (pa != pb) return pa;
    return CompareNoCase(a.text, b.text) < 0;
}

bool CFolderTreeModel::IsArchiveName(const std::string& path) {
    std::string lower;
    lower.reserve(path.size());
    for (char c : path) lower.push_back(Lower(c));
    return EndsWith(lower, ".zip") || EndsWith(lower, ".lzh");
}

bool CFolderTreeModel::IsSkippedName(const std::string& name) {
    return name == "コントロール パネル" || name == "ごみ箱";
}

bool CFolderTreeModel::IsReadableImage(const std::string& path) {
    if (path.empty() || IsDirectory(path)) return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    // GetFileType receives just the last part of the path, so the decision rests on the name and
    // not on this file's content.
    return CZylImageIO::GetFileType(LastName(path)) != 0;
}

// Keeps a typed name to a single entry of its folder: without separators and dot names, Join can't
// lead anywhere else. The backslash is refused too.
bool CFolderTreeModel::IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

bool CFolderTreeModel::DeleteDirRecursively(const std::string& path) {
    // remove_all removes a link itself, never what it points to.
    std::error_code ec;
    fs::remove_all(path, ec);
    // Success needs both no error and the path being gone afterwards. A path that did not exist to
    // begin with therefore also counts as deleted.
    return !ec && !Exists(path);
}

std::unique_ptr<FolderTreeItem> CFolderTreeModel::MakeItem(const std::string& path, FolderTreeItem* parent) const {
    auto item = std::make_unique<FolderTreeItem>();
    item->path = path;
    item->text = LastName(path);
    // A directory named like an archive, such as "a.zip", is treated as a file and is never
    // listed.
    item->folder = IsDirectory(path) && !IsArchiveName(path);
    // A folder is assumed to have children without reading it, which keeps listing cheap. Adopt
    // clears the flag if the first expansion finds none.
    item->children = item->folder;
    item->parent = parent;
    return item;
}

// An empty path builds the virtual desktop, a node without a place on disk. The old tree is
// dropped before the new path is checked, so every earlier node pointer is invalid even when this
// returns false.
bool CFolderTreeModel::SetRoot(const std::string& path) {
    top_.reset();
    if (path.empty()) {
        top_ = std::make_unique<FolderTreeItem>();
        top_->text = "デスクトップ";
        top_->folder = true;
        top_->children = true;
        return true;
    }
    if (!IsDirectory(path)) return false;
    top_ = MakeItem(path, nullptr);
    return true;
}

// Stops endless nesting through links. If "/a/loop" links to "/a", its resolved path equals that
// of its parent, and Enumerate then lists nothing below it.
bool CFolderTreeModel::OnBranchAbove(const FolderTreeItem* item) const {
    if (item->path.empty()) return false;
    const std::string real = Canonical(item->path);
    for (const FolderTreeItem* up = item->parent; up; up = up->parent)
        if (!up->path.empty() && Canonical(up->path) == real) return true;
    return false;
}

// Reads the disk and returns sorted nodes without attaching them; the caller either adopts them or
// compares them with the nodes it already has.
std::vector<std::unique_ptr<FolderTreeItem>> CFolderTreeModel::Enumerate(const FolderTreeItem* item) const {
    std::vector<std::unique_ptr<FolderTreeItem>> out;
    // The listed node is not modified here. The cast is needed because children store a mutable
    // parent pointer.
    auto* self = const_cast<FolderTreeItem*>(item);
    if (item->path.empty()) {
        // The desktop: home, the file-system root and the volumes, each once.
        std::vector<std::string> seen;
        std::vector<std::string> places{HomeFolder(), "/"};
        places.insert(places.end(), volumes_.begin(), volumes_.end());
        for (const std::string& p : places) {
            // Duplicates are found by exact path text, so a home folder of "/" appears once.
            // Volumes that are not directories at the moment are left out.
            if (!IsDirectory(p) || std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
            seen.push_back(p);
            out.push_back(MakeItem(p, self));
        }
    } else if (item->folder && !OnBranchAbove(item)) {
        std::error_code ec;
        // A folder that can't be opened sets `ec`, the loop does not start and the result is an
        // empty list.
        fs::directory_iterator it(item->path, ec), end;
        std::vector<std::unique_ptr<FolderTreeItem>> files;
        for (; !ec && it != end; it.increment(ec)) {
            auto child = MakeItem(it->path().string(), self);
            if (child->folder) {
                if (IsSkippedName(child->text)) continue;
                out.push_back(std::move(child));
            } else if (!foldersOnly_) {
                files.push_back(std::move(child));
            }
        }
        for (auto& f : files) out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return SiblingLess(*a, *b); });
    return out;
}

// Marks the node as read even when it is empty, so that Expand does not go back to the disk each
// time.
void CFolderTreeModel::Adopt(FolderTreeItem* item, std::vector<std::unique_ptr<FolderTreeItem>> children) {
    for (auto& c : children) {
        c->parent = item;
        item->items.push_back(std::move(c));
    }
    item->expandedOnce = true;
    if (item->items.empty()) item->children = false;
}

// Reads the disk only on the first call. Later calls just set the state and return the known
// count; picking up changes on disk is Update's job.
int CFolderTreeModel::Expand(FolderTreeItem* item) {
    if (!item) return 0;
    item->expanded = true;
    if (item->expandedOnce) return static_cast<int>(item->items.size());
    Adopt(item, Enumerate(item));
    return static_cast<int>(item->items.size());
}

void CFolderTreeModel::Collapse(FolderTreeItem* item) {
    if (item) item->expanded = false;
}

void CFolderTreeModel::Insert(FolderTreeItem* parent, std::unique_ptr<FolderTreeItem> item) {
    item->parent = parent;
    // The binary search needs the siblings to be in SiblingLess order already. Entries that
    // compare equal go after the existing ones.
    auto pos = std::upper_bound(parent->items.begin(), parent->items.end(), item,
                                [](const auto& a, const auto& b) { return SiblingLess(*a, *b); });
    parent->items.insert(pos, std::move(item));
    parent->children = true;
}

// Destroys the node with everything below it, so `item` must not be used afterwards. Removing the
// root leaves no tree at all.
void CFolderTreeModel::Remove(FolderTreeItem* item) {
    if (!item) return;
    if (item == top_.get()) {
        top_.reset();
        return;
    }
    auto& v = item->parent->items;
    v.erase(std::remove_if(v.begin(), v.end(), [item](const auto& p) { return p.get() == item; }), v.end());
}

// Searches only nodes already loaded and never reads the disk; Reveal is the one that expands. A
// stack is used because several branches can contain the path: home is listed by itself and also
// lies below "/".
FolderTreeItem* CFolderTreeModel::Find(const std::string& path) const {
    if (!top_) return nullptr;
    std::vector<FolderTreeItem*> stack{top_.get()};
    while (!stack.empty()) {
        FolderTreeItem* it = stack.back();
        stack.pop_back();
        if (it->path == path) return it;
        for (auto& c : it->items)
            if (c->path.empty() || Within(path, c->path)) stack.push_back(c.get());
    }
    return nullptr;
}

// Walks down from the root, expanding each node on the way. It returns the deepest node reached,
// which may be only an ancestor, for example for a file when only folders are listed. Null means
// there is no tree or the path lies outside the root.
FolderTreeItem* CFolderTreeModel::Reveal(const std::string& path) {
    FolderTreeItem* at = top_.get();
    if (!at || !Within(path, at->path)) return nullptr;
    while (at->path != path) {
        Expand(at);
        FolderTreeItem* next = nullptr;
        for (auto& c : at->items)  // the longest match: home lies inside "/"
            if (Within(path, c->path) && (!next || c->path.size() > next->path.size())) next = c.get();
        if (!next) break;
        at = next;
    }
    return at;
}

// Refreshes the flags of a node whose children need no merging. It returns 0 only for a folder
// already marked as having children; a file gives 1 even if nothing changed.
int CFolderTreeModel::UpdateItem(FolderTreeItem* item) {
    const bool folder = IsDirectory(item->path) && !IsArchiveName(item->path);
    if (folder && item->children) return 0;
    item->folder = folder;
    item->children = folder;
    return 1;
}

// Brings one path of the tree in line with the disk: a vanished entry is removed, a new one is
// inserted, a collapsed folder is forgotten and an expanded one is merged. The result is 0 if
// there is no tree, if a vanished path is unknown or is the root, or if UpdateItem finds nothing
// to do.
int CFolderTreeModel::Update(const std::string& path) {
    if (!top_) return 0;
    FolderTreeItem* item = path == top_->path ? top_.get() : Find(path);
    if (!path.empty() && !Exists(path)) {
        if (!item || item == top_.get()) return 0;
        Remove(item);
        return 1;
    }
    const bool folder = path.empty() || (IsDirectory(path) && !IsArchiveName(path));
    if (!item) {
        // An unknown path can only be added below a parent that is already loaded; otherwise there
        // is nothing to show yet.
        FolderTreeItem* parent = Find(ParentPath(path));
        if (!parent) return 1;
        if (!parent->expandedOnce) return 1;  // its first expansion lists it
        if (!folder && foldersOnly_) return 1;
        auto added = MakeItem(path, parent);
        if (added->folder && IsSkippedName(added->text)) return 1;
        Insert(parent, std::move(added));
        return 1;
    }
    if (!folder) return UpdateItem(item);
    if (!item->expandedOnce) return UpdateItem(item);
    if (!item->expanded) {
        // Forgetting the children of a collapsed folder is cheaper than merging them, as the next
        // Expand reads them again. Pointers to nodes below it become invalid.
        item->items.clear();
        item->expandedOnce = false;
        item->children = true;
        return 1;
    }
    // Expanded: drop what is gone, refresh what is left, add what is new.
    auto& kids = item->items;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [](const auto& c) { return !Exists(c->path); }), kids.end());
    // The fresh nodes serve for comparison and only new ones are moved in. Existing nodes are
    // kept, so their addresses and the expanded state of their subfolders survive.
    auto fresh = Enumerate(item);
    for (auto& f : fresh) {
        auto same = std::find_if(kids.begin(), kids.end(), [&f](const auto& c) { return c->path == f->path; });
        if (same == kids.end()) {
            Insert(item, std::move(f));
        } else if ((*same)->folder != f->folder) {
            (*same)->folder = f->folder;
            (*same)->children = f->folder;
            (*same)->items.clear();
            (*same)->expandedOnce = false;
        } else if ((*same)->folder) {
            (void)Update((*same)->path);
        }
    }
    // A kind that changed moves to its place among the siblings.
    std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return SiblingLess(*a, *b); });
    item->children = !kids.empty();
    return 1;
}

FolderTreeMenu CFolderTreeModel::MenuFor(const FolderTreeItem* selected) const {
    FolderTreeMenu m;
    if (!selected) return m;
    using M = FolderTreeMenu;
    if (selected->folder) {
        // `enabled` is indexed by the distance of an id from kExpand, so the ids and the array
        // must keep matching.
        m.enabled[M::kExpand - M::kExpand] = true;
        m.defaultId = M::kExpand;
        m.collapseText = selected->expanded;
        // The virtual root holds no folder of its own to create in.
        m.enabled[M::kNewFolder - M::kExpand] = !selected->path.empty();
        // Folders leave here, so duplicating, renaming and deleting are not enabled for them by
        // this method.
        return m;
    }
    if (IsReadableImage(selected->path)) {
        m.enabled[M::kOpen - M::kExpand] = true;
        m.defaultId = M::kOpen;
    }
    std::error_code ec;
    const auto st = fs::status(selected->path, ec);
    if (ec) return m;
    const std::string folder = ParentPath(selected->path);
    // Renaming and deleting change the containing folder, so its write and search permissions
    // decide, not those of the file. Duplicating also needs the file to be readable.
    const bool folderWritable = ::access(folder.c_str(), W_OK | X_OK) == 0;
    m.enabled[M::kDuplicate - M::kExpand] = folderWritable && ::access(selected->path.c_str(), R_OK) == 0;
    m.enabled[M::kRename - M::kExpand] = folderWritable;
    m.enabled[M::kDelete - M::kExpand] = folderWritable;
    (void)st;
    return m;
}

// Copies a file within its own folder; folders are refused. A name that differs from the old one
// only in case counts as the same name.
int CFolderTreeModel::Duplicate(FolderTreeItem* item, const std::string& name, FolderTreeItem** added) {
    if (!item || item->path.empty() || item->folder) return kNothing;
    if (CompareNoCase(name, item->text) == 0) return kSameName;
    if (!IsPlainName(name)) return kBadName;
    const std::string target = Join(ParentPath(item->path), name);
    if (Exists(target)) return kExists;
    std::error_code ec;
    // skip_existing: a file that appears meanwhile is never overwritten.
    if (!fs::copy_file(item->path, target, fs::copy_options::skip_existing, ec) || ec) return kCopyFailed;
    auto copy = MakeItem(target, item->parent);
    // The address is taken before ownership moves into the tree. It stays valid there because the
    // siblings hold pointers to nodes, not the nodes themselves.
    FolderTreeItem* raw = copy.get();
    Insert(item->parent, std::move(copy));
    if (added) *added = raw;
    return kOk;
}

// The checks for an existing target come before the rename because fs::rename would silently
// replace a file of that name.
int CFolderTreeModel::Rename(FolderTreeItem* item, const std::string& name) {
    if (!item || item->path.empty() || item == top_.get()) return kNothing;
    if (!IsPlainName(name)) return kBadName;
    const std::string target = Join(ParentPath(item->path), name);
    if (target == item->path) return kOk;
    // A change of case alone names the same entry on a folding file system.
    if (Exists(target) && !SameEntry(target, item->path)) return kExists;
    std::error_code ec;
    fs::rename(item->path, target, ec);
    if (ec) return kRenameFailed;
    FolderTreeItem* parent = item->parent;
    auto& v = parent->items;
    auto pos = std::find_if(v.begin(), v.end(), [item](const auto& p) { return p.get() == item; });
    // The node is taken out and put back rather than rebuilt, so pointers to it and to its subtree
    // remain valid while it moves to its new sorted place.
    std::unique_ptr<FolderTreeItem> own = std::move(*pos);
    v.erase(pos);
    // The paths below the item follow its new name.
    const std::string old = own->path;
    std::vector<FolderTreeItem*> stack{own.get()};
    while (!stack.empty()) {
        FolderTreeItem* it = stack.back();
        stack.pop_back();
        // Renaming "/a/b" to "/a/c" turns "/a/b/x" into "/a/c" plus "/x".
        it->path = target + it->path.substr(old.size());
        for (auto& c : it->items) stack.push_back(c.get());
    }
    own->text = name;
    Insert(parent, std::move(own));
    (void)Update(target);
    return kOk;
}

int CFolderTreeModel::NewFolder(FolderTreeItem* parent, const std::string& name) {
    if (!parent) parent = top_.get();
    if (!parent || parent->path.empty() || !parent->folder) return kNothing;
    if (!IsPlainName(name)) return kBadName;
    const std::string target = Join(parent->path, name);
    if (Exists(target)) return kExists;
    std::error_code ec;
    if (!fs::create_directory(target, ec) || ec) return kCreateFailed;
    // Expanding after the folder exists means a first listing already contains it. If the parent
    // was listed before, it is now marked expanded, so Update merges the new folder in instead of
    // dropping the children.
    Expand(parent);
    parent->children = true;
    (void)Update(parent->path);
    return kOk;
}

// The tree loses the node only after the trash callback reports success and the path is really
// gone. After kOk `item` is invalid.
int CFolderTreeModel::Delete(FolderTreeItem* item) {
    if (!item || item->path.empty() || item == top_.get()) return kNothing;
    // Never removed for good: without a trash that takes it, it stays.
    if (!trash_ || !trash_(item->path) || Exists(item->path)) return kTrashFailed;
    Remove(item);
    return kOk;
}

// Moves with a plain rename, so a target on another file system ends in kRenameFailed. The refresh
// starts at the root because both the old and the new folder may be on show, and it can destroy
// `item`; look the new path up with Find instead.
int CFolderTreeModel::MoveTo(FolderTreeItem* item, const std::string& folder) {
    if (!item || item->path.empty() || item == top_.get() || folder.empty()) return kNothing;
    const std::string target = Join(folder, LastName(item->path));
    if (Exists(target)) return kMoveExists;
    std::error_code ec;
    fs::rename(item->path, target, ec);
    if (ec) return kRenameFailed;
    (void)Update(top_->path);
    return kOk;
}

bool CFolderTreeModel::SaveSelected(const std::string& section, const std::string& value, const std::string& path) {
    const std::string s = section.empty() ? "DlgBar" : section;
    const std::string v = value.empty() ? "FolderExpand" : value;
    // Nothing selected stores the empty path as two zero bytes.
    std::string bytes = path.empty() ? std::string(2, '\0') : path;
    // The path is stored as bytes without a terminating zero, which is why LoadSelected supplies
    // its own.
    return CRegistry::Write(s, v, bytes.data(), static_cast<int>(bytes.size())) != 0;
}

std::string CFolderTreeModel::LoadSelected(const std::string& section, const std::string& value) {
    const std::string s = section.empty() ? "DlgBar" : section;
    const std::string v = value.empty() ? "FolderExpand" : value;
    // The buffer starts out all zero, so the first zero byte ends whatever was read. The two zero
    // bytes that stand for no selection therefore come back as an empty string.
    std::string buf(16384, '\0');
    const char empty[2] = {0, 0};
    if (CRegistry::Read(s, v, empty, 2, buf.data(), static_cast<int>(buf.size())) == 0) return std::string();
    const std::size_t end = buf.find('\0');
    buf.resize(end == std::string::npos ? buf.size() : end);
    return buf;
}

void CFolderTreeModel::DeleteSelected(const std::string& section, const std::string& value) {
    (void)CRegistry::DeleteValue(section.empty() ? "DlgBar" : section, value.empty() ? "FolderExpand" : value);
}

// Shortens from the left so that the end of the path stays readable. The number of characters to
// drop is estimated from their average width.
std::string ShortenFolderStatus(const std::string& path, int textWidth, int roomWidth) {
    const int excess = textWidth - roomWidth;
    if (excess <= 0 || textWidth <= 0) return path;
    std::vector<std::size_t> starts;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the cut never falls
    // inside a character.
    for (std::size_t i = 0; i < path.size(); ++i)
        if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) starts.push_back(i);
    const long long length = static_cast<long long>(starts.size());
    // The extra 3 makes room for the dots. With 40 characters, a width of 400 and room for 300, it
    // drops 40 * 100 / 400 + 3 = 13 and keeps 27. The product is formed in long long so that it
    // can't overflow int.
    const long long drop = length * excess / textWidth + 3;
    if (drop >= length) return "...";
    return "..." + path.substr(starts[static_cast<std::size_t>(drop)]);
}

}  // namespace lumivex
