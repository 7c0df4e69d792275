// The thumbnail dialog's state without windows: the recent folders, the
// stored window rectangle and column settings, the returned paths.
#include "qorthm/PhotoInfo.h"
#include "qorthm/ThumbDialogState.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

using namespace lumivex::thumb;
using lumivex::CRegistry;
using lumivex::Rect;
using Folders = std::vector<std::string>;

namespace {

// Saves the shared column table and writes it back at scope end, so the widths and flags changed
// by a test don't reach the next one.
struct ColumnTableGuard {
    std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount> saved = PhotoInfoColumns();
    ~ColumnTableGuard() { PhotoInfoColumns() = saved; }
};

TEST(ThumbDialogState, RecentFolders) {
    struct Case {
        const char* what;
        Folders before;
        std::string folder;
        Folders after;
        int selected;
        bool editCleared;
    };
    // An empty string stands for a virtual folder. The selected index refers to the list after
    // empty entries are removed: in {"", "/b", "", "/a"} the match sits at 3 before and at 1
    // after.
    const Case cases[] = {
        {"a new folder goes to the top", {"/b", "/c"}, "/a", {"/a", "/b", "/c"}, 0, false},
        {"a known folder is selected in place", {"/b", "/a", "/c"}, "/a", {"/b", "/a", "/c"}, 1, false},
        {"the comparison keeps case", {"/A"}, "/a", {"/a", "/A"}, 0, false},
        {"empty entries met on the way go", {"", "/b", "", "/a"}, "/a", {"/b", "/a"}, 1, false},
        {"a virtual folder takes an empty entry's place", {"/b", "", "/c"}, "", {"/b", "/c"}, -1, true},
        {"a virtual folder without one is put on top", {"/b"}, "", {"", "/b"}, 0, false},
    };
    for (const Case& c : cases) {
        RecentFolders r;
        r.entries = c.before;
        r.AddPathInFolder(c.folder);
        EXPECT_EQ(r.entries, c.after) << c.what;
        EXPECT_EQ(r.selected, c.selected) << c.what;
        EXPECT_EQ(r.editCleared, c.editCleared) << c.what;
    }

    // Twelve folders in a row keep eleven entries (indices 0 to 10).
    RecentFolders r;
    // Each new folder goes on top, so the twelfth pushes "/f0" off the end.
    for (int i = 0; i < 12; ++i) r.AddPathInFolder("/f" + std::to_string(i));
    ASSERT_EQ(r.entries.size(), 11u);
    EXPECT_EQ(r.entries.front(), "/f11");
    EXPECT_EQ(r.entries.back(), "/f1");

    // The drop-down removes what a virtual folder left.
    r.AddPathInFolder("");
    // The empty entry on top pushed "/f1" out of the full list, which is why ten folders, not
    // eleven, are left after RemoveEmpty.
    EXPECT_EQ(r.entries.front(), "");
    r.RemoveEmpty();
    EXPECT_EQ(r.entries.size(), 10u);
    EXPECT_EQ(r.selected, -1);

    // Written and read back, in order, within the limit.
    r.Write("Test\\ThumbRecent");
    RecentFolders back;
    back.Read("Test\\ThumbRecent");
    EXPECT_EQ(back.entries, r.entries);
    ASSERT_EQ(CRegistry::Write("Test\\ThumbRecent", "FolderLogCount", 100000, CRegistry::TYPE_INT), 1);
    back.Read("Test\\ThumbRecent");
    // The stored count of 100000 is cut to the limit. Ten folders were written, yet eleven entries
    // come back, so the size follows the limited count.
    EXPECT_EQ(back.entries.size(), 11u);
}

TEST(ThumbDialogState, WindowRectangle) {
    // The text holds left, right, top, bottom, while Rect takes left, top, right, bottom; hence
    // 800 and 20 change places.
    const auto r = ParseWindowRect("10,800,20,550");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Rect{10, 20, 800, 550}));
    EXPECT_EQ(WindowRectText(*r), "10,800,20,550");
    // Rejected in turn: no text, too few or too many fields, no digits, an empty field, trailing
    // characters, and a number too large for an int.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "1,,2,3", "1,2,3,4x", "99999999999,1,2,3"})
        EXPECT_FALSE(ParseWindowRect(bad)) << bad;

    lumivex::DisplayLayout layout;  // one 1920 x 1080 screen
    const Rect current{100, 50, 400, 300};
    // Nothing stored: where it is, at 790 x 530.
    EXPECT_EQ(OpeningRect(std::nullopt, current, 770, 480, layout), (Rect{100, 50, 890, 580}));
    // Too small: raised to the minimum track size.
    EXPECT_EQ(OpeningRect(Rect{10, 10, 110, 60}, current, 770, 480, layout), (Rect{10, 10, 780, 490}));
    // Off every screen: pulled back onto the nearest one.
    const Rect pulled = OpeningRect(Rect{5000, 3000, 5800, 3600}, current, 770, 480, layout);
    // The size is kept (5800 - 5000 and 3600 - 3000) and only the position moves. The exact place
    // isn't fixed here, just that the corner lies left of and above the screen's far edges.
    EXPECT_EQ(pulled.Width(), 800);
    EXPECT_EQ(pulled.Height(), 600);
    EXPECT_LT(pulled.left, 1920);
    EXPECT_LT(pulled.top, 1080);
}

TEST(ThumbDialogState, ColumnSettings) {
    const ColumnTableGuard guard;
    CPhotoInfo info(nullptr);
    const char* const section = "Test\\ThumbColumns";
    // Reversed so that the stored order can't be mistaken for the table order that a failed read
    // falls back to.
    for (int i = 0; i < kPhotoInfoColumnCount; ++i) info.m_aColumnOrder[i] = kPhotoInfoColumnCount - 1 - i;
    PhotoInfoColumns()[3].nShow = 0;
    PhotoInfoColumns()[3].nWidth = 77;
    WriteColumnSettings(info, section);
    std::string stored;
    ASSERT_EQ(CRegistry::Read(section, std::to_string(PhotoInfoColumns()[3].nId), std::string(), stored), 1);
    // Fields are order, shown, nNoSlide, nSlideLabel, width, under the column's id as the key.
    // With 27 columns, index 3 of the reversed order is 27 - 1 - 3 = 23.
    EXPECT_EQ(stored, "23,0," + std::to_string(PhotoInfoColumns()[3].nNoSlide) + "," +
                          std::to_string(PhotoInfoColumns()[3].nSlideLabel) + ",77");

    // Set to values other than the stored ones, so the checks below pass only if the read
    // overwrites them. Flags and widths go to the shared table, the order to the CPhotoInfo
    // object.
    PhotoInfoColumns()[3].nShow = 1;
    PhotoInfoColumns()[3].nWidth = 5;
    CPhotoInfo read(nullptr);
    ReadColumnSettings(read, section);
    EXPECT_EQ(read.m_aColumnOrder[0], kPhotoInfoColumnCount - 1);
    EXPECT_EQ(read.m_aColumnOrder[3], 23);
    EXPECT_EQ(PhotoInfoColumns()[3].nShow, 0);
    EXPECT_EQ(PhotoInfoColumns()[3].nWidth, 77);
    EXPECT_EQ(read.m_nFirstSelectableColumn, 1);

    // An order that names a column twice or one outside the table is not a
    // permutation: table order instead.
    ASSERT_EQ(CRegistry::Write(section, std::to_string(PhotoInfoColumns()[0].nId), "400,1,0,0,100"), 1);
    ASSERT_EQ(CRegistry::Write(section, std::to_string(PhotoInfoColumns()[1].nId), "25,1,0,0,100"), 1);
    ReadColumnSettings(read, section);
    // Valid entries are 0 to 26, so the 400 is enough to discard the whole order, including the
    // usable values.
    for (int i = 0; i < kPhotoInfoColumnCount; ++i) EXPECT_EQ(read.m_aColumnOrder[i], i);
}

TEST(ThumbDialogState, PathsAndTexts) {
    // The result ends with exactly one slash, whether the input had none, one or several.
    EXPECT_EQ(FolderPrefix("/data"), "/data/");
    EXPECT_EQ(FolderPrefix("/data//"), "/data/");
    EXPECT_EQ(FolderPrefix("/"), "/");

    CPhotoInfo info(nullptr);
    info.m_strFolder = "/data/";
    for (const char* name : {"a.fts", "b \"q\".fts", "c.fts"}) {
        CPhotoInfoData d;
        d.strName = name;
        info.m_aData.push_back(d);
    }
    info.m_aViewOrder = {2, 0, 1};
    info.m_aWorkOrder = {-1, -1, -1};
    // The numbers are view positions: 0 leads to entry 2 and 2 to entry 1. A position outside the
    // view, like 7, yields no path.
    EXPECT_EQ(ResultPaths(info, {0, 2}), (Folders{"/data/c.fts", "/data/b \"q\".fts"}));
    EXPECT_EQ(ResultPaths(info, {7}), Folders{});

    // A negative count is shown as 0. Numbers are padded to four places after a space, and a
    // longer one such as 12345 widens the text instead of being cut.
    EXPECT_EQ(CountText(-3, 2), "合計： [    0枚 ] → 選択： [    2枚 ]");
    EXPECT_EQ(CountText(12345, 0), "合計： [ 12345枚 ] → 選択： [    0枚 ]");
    EXPECT_EQ(NotAFolderText("/nope", 2),
              "/nope\n\nは有効なフォルダではありません(2)。\n"
              "フォルダに正しいパスを入力するか、ツリーからフォルダを選択してください。");
    std::string trimmed;
    // Returns 0 for a usable folder and an errno value otherwise; the trimmed path is optional, as
    // the nullptr call shows.
    EXPECT_EQ(TestFolder("  /  ", &trimmed), 0);
    EXPECT_EQ(trimmed, "/");
    EXPECT_EQ(TestFolder("/no/such/folder/here", &trimmed), ENOENT);
    // Exists on Linux but is a file, which separates ENOTDIR from the missing path above.
    EXPECT_EQ(TestFolder("/proc/self/exe", nullptr), ENOTDIR);

    // The setting says show and the function says exclude, so a stored 1 gives 0. With the value
    // deleted, hidden files are excluded.
    ASSERT_EQ(CRegistry::Write("General", "ShowHiddenFiles", 1, CRegistry::TYPE_BOOL), 1);
    EXPECT_EQ(ExcludeHiddenFiles(), 0);
    ASSERT_EQ(CRegistry::DeleteValue("General", "ShowHiddenFiles"), 1);
    EXPECT_EQ(ExcludeHiddenFiles(), 1);
}

}  // namespace
