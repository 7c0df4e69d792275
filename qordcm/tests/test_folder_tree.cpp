// The folder tree's rules on small folder trees made in a temporary folder:
// order, archives, lazy expansion and expand signs, Update after changes
// made outside, the menu's enabling, each command's outcome on disk and the
// stored selection. The browser's status shortening closes the file.
#include "qordcm/FolderTree.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using lumivex::CFolderTreeModel;
using lumivex::FolderTreeItem;
using lumivex::FolderTreeMenu;

namespace {

// Each test works in a temporary folder of its own and removes it afterwards, so the tests do not
// see each other's files.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "foldertreeXXXXXX").string();
        // mkdtemp replaces the six X in the string itself, which is why it gets the writable
        // buffer and why the path is taken from tmpl only afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
    }
    void TearDown() override {
        // The error code overloads keep the clean-up from throwing, which would hide the failure
        // that a test is reporting.
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    std::string P(const std::string& rel) const { return root_ + "/" + rel; }
    void File(const std::string& rel, const std::string& text = "x") const {
        // Missing parent folders are made along the way, so a test can name a deep file without
        // calling Dir first. An existing file is overwritten.
        fs::create_directories(fs::path(P(rel)).parent_path());
        std::ofstream(P(rel)) << text;
    }
    void Dir(const std::string& rel) const { fs::create_directories(P(rel)); }
    // Lists the direct children in the tree's order. Items that have not been listed yet do not
    // appear, so an unexpanded folder gives an empty list.
    static std::vector<std::string> Names(const FolderTreeItem* item) {
        std::vector<std::string> out;
        for (const auto& c : item->items) out.push_back(c->text);
        return out;
    }
    static std::string Slurp(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so comparing the result with a
        // text also proves that the file is there.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string root_;
};

TEST_F(FolderTree, SiblingOrderFoldersFirstThenTheNameRules) {
    // Among the folders, and again among the files, names that end in a bracketed part come first.
    // Thus "notes (old)" stands before "Alpha" and "x (1)" before "A.fts". The rest follows the
    // alphabet without regard to case.
    for (const char* d : {"zeta", "Alpha", "disk (D:)", "disk (C:)", "notes (old)", "beta"}) Dir(d);
    for (const char* f : {"b.fts", "A.fts", "pack.ZIP", "old.lzh", "x (1)"}) File(f);
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    // Expand returns the number of children listed, here 6 folders and 5 files.
    EXPECT_EQ(model.Expand(model.Top()), 11);
    EXPECT_EQ(Names(model.Top()), (std::vector<std::string>{"disk (C:)", "disk (D:)", "notes (old)", "Alpha", "beta",
                                                            "zeta", "x (1)", "A.fts", "b.fts", "old.lzh", "pack.ZIP"}));
}

TEST_F(FolderTree, ArchivesAreFilesAndSkippedNamesNeverShowInEitherMode) {
    Dir("photos.zip/inner");  // a folder named like an archive still is a file here
    // This name and the next one are left out in both modes, although both are ordinary folders on
    // disk.
    Dir("ごみ箱");
    Dir("コントロール パネル");
    Dir("kept");
    File("a.fts");
    for (bool foldersOnly : {false, true}) {
        SCOPED_TRACE(foldersOnly);
        CFolderTreeModel model(foldersOnly);
        ASSERT_TRUE(model.SetRoot(root_));
        model.Expand(model.Top());
        const auto names = Names(model.Top());
        const std::vector<std::string> expected =
            foldersOnly ? std::vector<std::string>{"kept"} : std::vector<std::string>{"kept", "a.fts", "photos.zip"};
        EXPECT_EQ(names, expected);
        if (!foldersOnly) {
            FolderTreeItem* zip = model.Find(P("photos.zip"));
            ASSERT_NE(zip, nullptr);
            EXPECT_FALSE(zip->folder);
            EXPECT_FALSE(zip->children);
            // The folder "inner" exists inside it, but an item that counts as a file is not
            // expanded and has no sign.
            EXPECT_EQ(model.Expand(zip), 0);
        }
    }
}

TEST_F(FolderTree, LazyExpansionAndTheExpandSign) {
    Dir("empty");
    Dir("full/sub");
    File("full/a.fts");
    Dir("onlyfiles");
    File("onlyfiles/a.fts");
    struct Row {
        const char* folder;
        bool foldersOnly;
        int count;
        // After the first expansion the sign tells whether the current mode found any children.
        // "onlyfiles" keeps it when files are shown and loses it when only folders are.
        bool signAfter;
    } rows[] = {{"empty", false, 0, false}, {"empty", true, 0, false},     {"full", false, 2, true},
                {"full", true, 1, true},    {"onlyfiles", false, 1, true}, {"onlyfiles", true, 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.folder) + (r.foldersOnly ? " folders only" : ""));
        CFolderTreeModel model(r.foldersOnly);
        ASSERT_TRUE(model.SetRoot(root_));
        // Find searches the items already listed, so the top has to be expanded before any folder
        // can be found.
        model.Expand(model.Top());
        FolderTreeItem* item = model.Find(P(r.folder));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->children);  // before the first expansion every folder has the sign
        EXPECT_TRUE(item->items.empty());
        EXPECT_EQ(model.Expand(item), r.count);
        EXPECT_EQ(item->children, r.signAfter);
    }
}

TEST_F(FolderTree, LinksCountAsTheirTargetAndACycleIsListedOnce) {
    Dir("a/b");
    File("a/b/pic.fts");
    // This link makes a cycle: a/b/up is a again, which contains b, which contains up. Following
    // it without a check would never end.
    fs::create_directory_symlink(P("a"), P("a/b/up"));
    fs::create_symlink(P("a/b/pic.fts"), P("a/link.fts"));
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    model.Expand(model.Top());
    FolderTreeItem* a = model.Find(P("a"));
    model.Expand(a);
    // The link to a picture is sorted among the files, like the picture that it points to.
    EXPECT_EQ(Names(a), (std::vector<std::string>{"b", "link.fts"}));
    EXPECT_TRUE(CFolderTreeModel::IsReadableImage(P("a/link.fts")));
    FolderTreeItem* b = model.Find(P("a/b"));
    model.Expand(b);
    FolderTreeItem* up = model.Find(P("a/b/up"));
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->folder);
    // The link itself is shown as a folder, but nothing is listed below it because its target is
    // already one of its ancestors. It then loses its expand sign like an empty folder.
    EXPECT_EQ(model.Expand(up), 0);  // "up" is "a" again
    EXPECT_FALSE(up->children);
}

TEST_F(FolderTree, UpdateFollowsChangesMadeOutside) {
    Dir("keep/deep");
    File("keep/old.fts");
    File("gone.fts");
    Dir("collapsed/x");
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    model.Expand(model.Top());
    model.Expand(model.Find(P("keep")));
    FolderTreeItem* collapsed = model.Find(P("collapsed"));
    // Expanding and then collapsing gives a third state beside "keep", which stays open, and
    // "keep/deep", which is never opened. Update treats each of them differently.
    model.Expand(collapsed);
    model.Collapse(collapsed);

    fs::remove(P("gone.fts"));
    File("new.fts");
    Dir("newdir");
    // A rename made outside looks to the tree like one name that vanished and another that
    // appeared.
    fs::rename(P("keep/old.fts"), P("keep/renamed.fts"));
    File("keep/deep/unseen.fts");
    File("collapsed/y.fts");
    // Given the root, Update compares the open folders with the disk, also below the top level:
    // "keep" gets its renamed file in the same call.
    EXPECT_EQ(model.Update(root_), 1);

    EXPECT_EQ(Names(model.Top()), (std::vector<std::string>{"collapsed", "keep", "newdir", "new.fts"}));
    EXPECT_EQ(Names(model.Find(P("keep"))), (std::vector<std::string>{"deep", "renamed.fts"}));
    FolderTreeItem* deep = model.Find(P("keep/deep"));
    EXPECT_TRUE(deep->items.empty());  // never expanded: enumerated when it first expands
    EXPECT_EQ(model.Expand(deep), 1);
    // A collapsed folder forgets its children and lists them anew.
    collapsed = model.Find(P("collapsed"));
    EXPECT_FALSE(collapsed->expandedOnce);
    // The folder x and the new y.fts: the second expansion reads the disk and does not reuse the
    // earlier list.
    EXPECT_EQ(model.Expand(collapsed), 2);

    // One object at a time: a removed file goes, a new one under an
    // enumerated folder comes, one under a folder never expanded waits.
    fs::remove(P("new.fts"));
    EXPECT_EQ(model.Update(P("new.fts")), 1);
    EXPECT_EQ(model.Find(P("new.fts")), nullptr);
    File("keep/late.fts");
    // "keep" has already been listed, so a new file under it has to be added at once or it would
    // not show. For "newdir" the later first expansion will find the file anyway.
    model.Update(P("keep/late.fts"));
    EXPECT_NE(model.Find(P("keep/late.fts")), nullptr);
    File("newdir/wait.fts");
    model.Update(P("newdir/wait.fts"));
    EXPECT_EQ(model.Find(P("newdir/wait.fts")), nullptr);
}

TEST_F(FolderTree, MenuEnablingByItemKind) {
    Dir("dir");
    File("img.fts");
    File("note.txt");
    Dir("locked");
    // The file must be created before the chmod below, which takes away the right to write into
    // the folder.
    File("locked/in.fts");
    ::chmod(P("locked").c_str(), 0555);
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    model.Expand(model.Top());
    model.Expand(model.Find(P("locked")));
    // Permission bits do not hold root back, so when the tests run as root the locked file offers
    // the full set of commands.
    const bool root = ::geteuid() == 0;  // root writes into read-only folders
    using M = FolderTreeMenu;
    // A null item stands for a menu opened beside all items, and a def of 0 means that no command
    // is the default one. The ids in the list must be in ascending order, because the loop below
    // collects them that way.
    struct Row {
        const FolderTreeItem* item;
        std::vector<int> on;
        int def;
    } rows[] = {
        {nullptr, {M::kRefresh}, 0},
        {model.Find(P("dir")), {M::kExpand, M::kNewFolder, M::kRefresh}, M::kExpand},
        {model.Find(P("img.fts")), {M::kOpen, M::kDuplicate, M::kRename, M::kDelete, M::kRefresh}, M::kOpen},
        {model.Find(P("note.txt")), {M::kDuplicate, M::kRename, M::kDelete, M::kRefresh}, 0},
        {model.Find(P("locked/in.fts")),
         root ? std::vector<int>{M::kOpen, M::kDuplicate, M::kRename, M::kDelete, M::kRefresh}
              : std::vector<int>{M::kOpen, M::kRefresh},
         M::kOpen},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item ? r.item->path : "nothing");
        const FolderTreeMenu m = model.MenuFor(r.item);
        std::vector<int> on;
        // The loop relies on the command ids being consecutive from kExpand to kRefresh.
        for (int id = M::kExpand; id <= M::kRefresh; ++id)
            if (m.IsEnabled(id)) on.push_back(id);
        EXPECT_EQ(on, r.on);
        EXPECT_EQ(m.defaultId, r.def);
    }
    FolderTreeItem* dir = model.Find(P("dir"));
    model.Expand(dir);
    // The same command serves both directions, and an open folder only gets the other wording.
    EXPECT_TRUE(model.MenuFor(dir).collapseText);
}

TEST_F(FolderTree, CommandsOnDisk) {
    File("a.fts", "AAA");
    File("b.fts", "BBB");
    Dir("sub");
    File("other", "file");
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    model.Expand(model.Top());
    FolderTreeItem* a = model.Find(P("a.fts"));
    using R = CFolderTreeModel;

    // Duplicate.
    EXPECT_EQ(model.Duplicate(a, "A.FTS"), R::kSameName);
    // An existing neighbour is refused and left untouched. The item's own name has a separate
    // result, kSameName, and is recognised without regard to case, as "A.FTS" shows for a.fts.
    EXPECT_EQ(model.Duplicate(a, "b.fts"), R::kExists);
    EXPECT_EQ(Slurp(P("b.fts")), "BBB");
    // A new name must be one plain component. Dots alone or a slash would lead to another folder,
    // either above the root or into "sub".
    for (const char* bad : {".", "..", "../escape.fts", "sub/x.fts"}) EXPECT_EQ(model.Duplicate(a, bad), R::kBadName);
    // On success the new item comes back through the pointer, so the caller need not search for
    // it.
    FolderTreeItem* added = nullptr;
    EXPECT_EQ(model.Duplicate(a, "コピー ～ a.fts", &added), R::kOk);
    EXPECT_EQ(Slurp(P("コピー ～ a.fts")), "AAA");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->path, P("コピー ～ a.fts"));
    EXPECT_FALSE(fs::exists(root_ + "/../escape.fts"));

    // Rename.
    EXPECT_EQ(model.Rename(a, "b.fts"), R::kExists);
    EXPECT_EQ(model.Rename(a, ".."), R::kBadName);
    EXPECT_EQ(model.Rename(a, "c.fts"), R::kOk);
    EXPECT_TRUE(fs::exists(P("c.fts")));
    EXPECT_FALSE(fs::exists(P("a.fts")));
    // Rename changes the item in place. The pointer taken before stays usable and carries the new
    // path and text.
    EXPECT_EQ(a->path, P("c.fts"));
    EXPECT_EQ(a->text, "c.fts");
    FolderTreeItem* sub = model.Find(P("sub"));
    File("sub/in.fts");
    // The folder is expanded before the rename so that it has a child whose stored path must
    // change along with it.
    model.Expand(sub);
    EXPECT_EQ(model.Rename(sub, "sub2"), R::kOk);
    EXPECT_NE(model.Find(P("sub2/in.fts")), nullptr);  // the paths below follow

    // New folder.
    EXPECT_EQ(model.NewFolder(model.Top(), "other"), R::kExists);
    // A file of that name blocks the new folder just as a folder would, and it stays a file.
    EXPECT_TRUE(fs::is_regular_file(P("other")));
    EXPECT_EQ(model.NewFolder(model.Top(), ".."), R::kBadName);
    // A null parent means the top of the tree, so the folder appears directly below the root.
    EXPECT_EQ(model.NewFolder(nullptr, "made"), R::kOk);
    EXPECT_TRUE(fs::is_directory(P("made")));
    EXPECT_NE(model.Find(P("made")), nullptr);

    // Move.
    FolderTreeItem* b = model.Find(P("b.fts"));
    File("made/b.fts", "theirs");
    // The file already in the target folder wins. Neither copy is changed and b.fts stays where it
    // was.
    EXPECT_EQ(model.MoveTo(b, P("made")), R::kMoveExists);
    EXPECT_EQ(Slurp(P("made/b.fts")), "theirs");
    EXPECT_EQ(Slurp(P("b.fts")), "BBB");
    // The slash at the end of the target is accepted. After the move the tree no longer has an
    // item at the old path.
    EXPECT_EQ(model.MoveTo(model.Find(P("c.fts")), P("sub2") + "/"), R::kOk);
    EXPECT_TRUE(fs::exists(P("sub2/c.fts")));
    EXPECT_EQ(model.Find(P("c.fts")), nullptr);
}

TEST_F(FolderTree, DeleteGoesToTheTrashOrNowhere) {
    File("a.fts");
    File("b.fts");
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    model.Expand(model.Top());
    // Without a trash, or with one that refuses, nothing is removed.
    EXPECT_EQ(model.Delete(model.Find(P("a.fts"))), CFolderTreeModel::kTrashFailed);
    // A trash function that returns false means that the file was not taken, so both the file and
    // its item have to stay.
    model.SetTrash([](const std::string&) { return false; });
    EXPECT_EQ(model.Delete(model.Find(P("a.fts"))), CFolderTreeModel::kTrashFailed);
    EXPECT_TRUE(fs::exists(P("a.fts")));
    EXPECT_NE(model.Find(P("a.fts")), nullptr);
    const std::string bin = P("bin");
    fs::create_directory(bin);
    model.SetTrash([&bin](const std::string& p) {
        std::error_code ec;
        fs::rename(p, bin + "/" + fs::path(p).filename().string(), ec);
        return !ec;
    });
    // The item leaves the tree only after the trash function has reported success.
    EXPECT_EQ(model.Delete(model.Find(P("a.fts"))), CFolderTreeModel::kOk);
    EXPECT_TRUE(fs::exists(bin + "/a.fts"));
    EXPECT_EQ(model.Find(P("a.fts")), nullptr);
}

TEST_F(FolderTree, DeleteDirRecursivelyRemovesLinksNotTheirTargets) {
    File("keep/precious.fts", "mine");
    File("doomed/x/y.fts");
    // One link leads to a folder and lies a level deeper, the other leads to a file. Following
    // either one while deleting would take precious.fts with it.
    fs::create_directory_symlink(P("keep"), P("doomed/x/link"));
    fs::create_symlink(P("keep/precious.fts"), P("doomed/file-link"));
    EXPECT_TRUE(CFolderTreeModel::DeleteDirRecursively(P("doomed")));
    EXPECT_FALSE(fs::exists(P("doomed")));
    EXPECT_EQ(Slurp(P("keep/precious.fts")), "mine");
}

TEST_F(FolderTree, RevealWalksTheWayAndStopsWhereItEnds) {
    Dir("a/b/c");
    CFolderTreeModel model;
    ASSERT_TRUE(model.SetRoot(root_));
    // Reveal expands each folder on the way, so it works on a tree in which nothing has been
    // opened yet.
    EXPECT_EQ(model.Reveal(P("a/b/c"))->path, P("a/b/c"));
    EXPECT_TRUE(model.Find(P("a/b"))->expanded);
    // When part of the path does not exist, the last folder that does is returned. Null is kept
    // for a path that lies outside the root.
    EXPECT_EQ(model.Reveal(P("a/b/missing/d"))->path, P("a/b"));
    EXPECT_EQ(model.Reveal("/elsewhere"), nullptr);
    // The desktop root: the way goes through the longest place that holds it.
    CFolderTreeModel desk;
    // With an empty root the places set here form the first level, so they are given before
    // SetRoot.
    desk.SetVolumes({root_});
    ASSERT_TRUE(desk.SetRoot(""));
    FolderTreeItem* c = desk.Reveal(P("a/b/c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->path, P("a/b/c"));
    // From c the parents are b, then a, then the place itself, so three steps lead to root_.
    EXPECT_EQ(c->parent->parent->parent->path, root_);
    EXPECT_TRUE(desk.Top()->path.empty());
    // The top of this tree has an empty path, so there is no folder on disk in which a new one
    // could be made.
    EXPECT_EQ(desk.MenuFor(desk.Top()).IsEnabled(FolderTreeMenu::kNewFolder), false);
}

TEST_F(FolderTree, StoredSelectionRoundTripAndStaleValue) {
    const std::string section = "TestFolderTree";
    EXPECT_TRUE(CFolderTreeModel::SaveSelected(section, "", P("ä dir")));
    EXPECT_EQ(CFolderTreeModel::LoadSelected(section, ""), P("ä dir"));
    EXPECT_TRUE(CFolderTreeModel::SaveSelected(section, "", ""));
    // The buffer is filled with 9 and the default is 7, so the zeros expected below can only come
    // from the stored value.
    unsigned char raw[4] = {9, 9, 9, 9};
    const unsigned char none[1] = {7};
    EXPECT_EQ(lumivex::CRegistry::Read(section, "FolderExpand", none, 1, raw, 4), 1);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(CFolderTreeModel::LoadSelected(section, ""), "");
    CFolderTreeModel::DeleteSelected(section, "");
    // A deleted selection loads as an empty string, just like one that was stored empty.
    EXPECT_EQ(CFolderTreeModel::LoadSelected(section, ""), "");
    (void)lumivex::CRegistry::RemoveRegKey(section);
}

TEST(FolderStatus, ShortenedFromTheLeft) {
    struct Row {
        const char* path;
        // width is what the whole path measures and room is what there is for it. The excess,
        // width - room, is converted into characters by the path's length, and three more are
        // dropped to make up for the dots. For a room of 10 that is 15 × 140 ÷ 150 + 3 = 17, more
        // than the 15 there are, so only the dots remain. A width of 0 must be caught before the
        // division.
        int width, room;
        const char* shown;
    } rows[] = {
        {"/home/user/data", 150, 150, "/home/user/data"},  // fits
        {"/home/user/data", 150, 200, "/home/user/data"},  // room to spare
        {"/home/user/data", 0, -5, "/home/user/data"},     // nothing measured
        {"/home/user/data", 150, 140, "...e/user/data"},   // 15 × 10 ÷ 150 + 3 = 4
        {"/home/user/data", 150, 75, ".../data"},          // 15 × 75 ÷ 150 + 3 = 10 (7.5 floors)
        {"/home/user/data", 150, 10, "..."},               // everything dropped
        {"/写真/天体/月", 80, 60, "...体/月"},             // counted in characters: 8 × 20 ÷ 80 + 3 = 5
    };
    for (const Row& r : rows)
        EXPECT_EQ(lumivex::ShortenFolderStatus(r.path, r.width, r.room), r.shown) << r.path << " " << r.room;
}

}  // namespace
