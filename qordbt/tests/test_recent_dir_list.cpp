/*
 * Checks a list of recently used directories: how an addition reorders it, how it picks the
 * current directory, how it is stored in the registry and how it takes a browse result. The tests
 * build a list with Of, act on it and compare the order through Dirs. Those on storage plant and
 * inspect numbered values through Put and Get. The fixture removes the shared key before and after
 * each test, because a value left behind would be read as a further entry.
 */
#include "qordbt/RecentDirList.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumivex::CRegistry;
using lumivex::bt::RecentDirList;

constexpr const char* kSection = "Dialog\\RecentDirListTest";

std::vector<std::string> Dirs(const RecentDirList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.Entries()) out.push_back(e.dir);
    return out;
}

// Inserts at the end by index instead of calling AddDirectory, so the order given is kept, nothing
// is dropped and no entry is selected.
RecentDirList Of(const std::vector<std::string>& dirs) {
    RecentDirList list;
    for (const auto& d : dirs) list.Insert(list.GetCount(), d);
    return list;
}

class RecentDirListTest : public ::testing::Test {
protected:
    void SetUp() override { (void)CRegistry::RemoveRegKey(kSection); }
    void TearDown() override { (void)CRegistry::RemoveRegKey(kSection); }
    // A failed assertion here returns from Put only; the calling test goes on.
    static void Put(int i, const std::string& dir) {
        ASSERT_TRUE(CRegistry::Write(kSection, "Directory" + std::to_string(i), dir));
    }
    static std::string Get(int i) {
        std::string out;
        (void)CRegistry::Read(kSection, "Directory" + std::to_string(i), std::string("<none>"), out);
        return out;
    }
};

TEST_F(RecentDirListTest, Additions) {
    // Five entries is the full list: adding "/f/" drops "/d/" at index 3 and keeps the last,
    // "/e/". With "/b/" both "/d/" and the old "/b/" go, so four remain.
    const std::vector<std::string> five{"/a/", "/b/", "/c/", "/d/", "/e/"};
    struct Case {
        std::vector<std::string> start;
        std::string added;
        std::vector<std::string> after;
        int selected;
    } cases[] = {
        {five, "/e/", five, 4},                                 // the last entry: only selected
        {five, "/f/", {"/f/", "/a/", "/b/", "/c/", "/e/"}, 0},  // entry 3 makes room
        {five, "/b/", {"/b/", "/a/", "/c/", "/e/"}, 0},         // entry 3 goes before the duplicate
        {{"/a/", "/b/", "/c/"}, "/b/", {"/b/", "/a/", "/c/"}, 0},
        {{}, "/x/", {"/x/"}, 0},
        {{"/a/"}, "/a/", {"/a/"}, 0},
    };
    for (const Case& c : cases) {
        RecentDirList list = Of(c.start);
        list.AddDirectory(c.added);
        EXPECT_EQ(Dirs(list), c.after) << c.added;
        EXPECT_EQ(list.GetCurSel(), c.selected) << c.added;
        EXPECT_EQ(list.GetDirName(), c.added);
    }
}

TEST_F(RecentDirListTest, SortForDefaultAndDirName) {
    RecentDirList list = Of({"/a/", "/b/", "/c/"});
    EXPECT_EQ(list.GetDirName(), "/a/");  // no selection: entry 0
    // With nothing selected, entry 0 counts as current: "/a/" moves to the end and is selected
    // there, at index 2.
    list.SortForDefault();
    EXPECT_EQ(Dirs(list), (std::vector<std::string>{"/b/", "/c/", "/a/"}));
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.GetDirName(), "/a/");
    RecentDirList empty;
    empty.SortForDefault();
    EXPECT_EQ(empty.GetDirName(), "");
    EXPECT_THROW((void)empty.At(0), std::out_of_range);
}

TEST_F(RecentDirListTest, LoadStopsAtAGap) {
    Put(0, "/data/a/");
    // An empty value ends the load just as a missing one would, so "/data/c/" at index 2 is not
    // reached.
    Put(1, "");
    Put(2, "/data/c/");
    RecentDirList list;
    // A last argument of 0 loads the list; 1, as in the save test, stores it.
    list.UpdateReg(kSection, "Directory", 0);
    EXPECT_EQ(Dirs(list), (std::vector<std::string>{"/data/a/"}));
    EXPECT_EQ(list.GetCurSel(), 0);
    RecentDirList none;
    none.ReadRegFile("Dialog\\RecentDirListTestNone", "Directory");
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetCurSel(), -1);
}

TEST_F(RecentDirListTest, SavesWriteOnlyWhatTheyHold) {
    for (int i = 0; i < 5; ++i) Put(i, "/old" + std::to_string(i) + "/");
    RecentDirList list = Of({"/a/", "/b/", "/c/"});
    list.SetCurSel(2);
    list.UpdateReg(kSection, "Directory", 1);
    // The selected entry went to the top; values 3 and 4 kept theirs.
    EXPECT_EQ(Get(0), "/c/");
    EXPECT_EQ(Get(1), "/a/");
    EXPECT_EQ(Get(2), "/b/");
    EXPECT_EQ(Get(3), "/old3/");
    EXPECT_EQ(Get(4), "/old4/");
    RecentDirList back;
    back.ReadRegFile(kSection, "Directory");
    // Three new values followed by the untouched 3 and 4 form an unbroken run, so all five load.
    EXPECT_EQ(back.GetCount(), 5);

    // An owner's entry with item data stays where it is.
    RecentDirList kept = Of({"/a/", "/b/"});
    kept.SetItemData(1, 7);
    kept.SetCurSel(1);
    ASSERT_EQ(kept.WriteRegFile(kSection, "Directory"), 1);
    EXPECT_EQ(Get(0), "/a/");
    EXPECT_EQ(Get(1), "/b/");
    // Six held: five written.
    RecentDirList six = Of({"/1/", "/2/", "/3/", "/4/", "/5/", "/6/"});
    // Indices start at 0, so the sixth entry would be "Dir5".
    ASSERT_EQ(six.WriteRegFile(kSection, "Dir"), 1);
    std::string sixth;
    (void)CRegistry::Read(kSection, "Dir5", std::string("<none>"), sixth);
    EXPECT_EQ(sixth, "<none>");
}

TEST_F(RecentDirListTest, Browsing) {
    struct Case {
        std::string chosen, made;
    } cases[] = {{"/", "/"}, {"/work", "/work/"}, {"/work//", "/work/"}, {"/work/out/", "/work/out/"}};
    for (const Case& c : cases) EXPECT_EQ(RecentDirList::WithTrailingSlash(c.chosen), c.made) << c.chosen;

    RecentDirList list;
    list.Browsed("", "/home/me/Documents");  // cancelled on an empty list: the documents folder
    EXPECT_EQ(Dirs(list), (std::vector<std::string>{"/home/me/Documents"}));
    RecentDirList unknown;
    // With no documents folder either, an empty entry is still inserted.
    unknown.Browsed("", "");
    EXPECT_EQ(Dirs(unknown), (std::vector<std::string>{""}));
    RecentDirList two = Of({"/a/", "/b/"});
    two.SetCurSel(1);
    EXPECT_EQ(two.BrowseStart("/docs"), "/b/");
    two.Browsed("", "/docs");  // cancelled: the last entry merely stays selected
    EXPECT_EQ(Dirs(two), (std::vector<std::string>{"/a/", "/b/"}));
    EXPECT_EQ(two.GetCurSel(), 1);
    two.SetCurSel(0);
    // The chosen path gains its slash before it goes to the top.
    two.Browsed("/c", "/docs");
    EXPECT_EQ(Dirs(two), (std::vector<std::string>{"/c/", "/a/", "/b/"}));
}

}  // namespace
