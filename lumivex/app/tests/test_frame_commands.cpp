// The frame's own command rules: menu editing by the Menu settings over the
// program's real menu table, the restart note, the duplicate's name, the
// environment settings' values and what an accepted dialog stores.
#include "lumivex/AppCommands.h"
#include "lumivex/EnvironmentForm.h"
#include "lumivex/FrameCommands.h"
#include "lumivex/FrameTables.h"

#include "qorimg/ZylColor.h"

#include "qorreg/Registry.h"

#include "SettingsFixture.h"
#include "TestSupport.h"

#include "qorsys/QorSys.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using namespace lumivex;

namespace {

// The entries of the menu-bar popup that starts with the command.
std::vector<int> PopupIds(int first) {
    for (const MenuEntry& popup : MainMenuTable()) {
        // The empty test comes first, since front() on an empty list is undefined.
        if (popup.items.empty() || popup.items.front().id != first) continue;
        std::vector<int> ids;
        for (const MenuEntry& e : popup.items) {
            // Flattens the entries into plain numbers: 0 for a separator, -1 for a submenu,
            // otherwise the command's id. EditPopupBySettings() gets the popup in this form, and
            // the separator counts below rely on the 0.
            ids.push_back(e.kind == MenuEntry::Kind::Separator ? 0 : e.kind == MenuEntry::Kind::Popup ? -1 : e.id);
        }
        return ids;
    }
    // An unknown first command gives an empty list, which most checks below would accept without
    // noticing; hence the ASSERTs on the popups.
    return {};
}

std::vector<int> Kept(const std::vector<int>& ids, const MenuOptions& o) {
    // The answer is one flag for each position, not a list of ids, because separators all share
    // the value 0 and could not be told apart by it.
    const std::vector<bool> keep = EditPopupBySettings(ids, o);
    std::vector<int> out;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (keep[i]) out.push_back(ids[i]);
    return out;
}

bool Has(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

class FrameCommandsTest : public test::SettingsTest {};

TEST_F(FrameCommandsTest, MenusFollowTheMenuSettings) {
    const MenuOptions defaults = ReadMenuOptions();
    EXPECT_FALSE(defaults.interpreter);
    EXPECT_TRUE(defaults.workflow);
    EXPECT_FALSE(defaults.fft);

    const std::vector<int> settings = PopupIds(22836);
    const std::vector<int> filters = PopupIds(23001);
    const std::vector<int> composite = PopupIds(23073);
    ASSERT_FALSE(settings.empty());
    ASSERT_FALSE(composite.empty());

    std::vector<int> s = Kept(settings, defaults);
    EXPECT_FALSE(Has(s, 24012));
    EXPECT_TRUE(Has(s, 23033));
    // Exactly one entry goes with the default settings. On an empty popup the subtraction would
    // wrap around, which the ASSERT above rules out.
    EXPECT_EQ(s.size(), settings.size() - 1);

    // The workflow is on by default, so switching on these two enables all three.
    ASSERT_EQ(CRegistry::Write("Menu", "EnableInterpreter", 1, CRegistry::TYPE_BOOL), 1);
    ASSERT_EQ(CRegistry::Write("Menu", "EnableFFT", 1, CRegistry::TYPE_BOOL), 1);
    const MenuOptions all = ReadMenuOptions();
    EXPECT_EQ(Kept(settings, all), settings);
    EXPECT_EQ(Kept(filters, all), filters);
    EXPECT_EQ(Kept(composite, all), composite);

    // Both off: the composite popup loses three commands, and no two
    // separators stay next to each other.
    const MenuOptions none{false, false, false};
    const std::vector<int> c = Kept(composite, none);
    for (int id : {24013, 23312, 23034}) EXPECT_FALSE(Has(c, id)) << id;
    // Starts at 1 so that each entry has one before it to compare with.
    for (std::size_t i = 1; i < c.size(); ++i) EXPECT_FALSE(c[i] == 0 && c[i - 1] == 0) << "at " << i;
    EXPECT_EQ(std::count(c.begin(), c.end(), 0), 2);
    // Only the workflow off: the separators stay as they are.
    const std::vector<int> w = Kept(composite, MenuOptions{true, false, false});
    // Nothing is merged here, so the count equals that of the unedited popup.
    EXPECT_EQ(std::count(w.begin(), w.end(), 0), std::count(composite.begin(), composite.end(), 0));
    const std::vector<int> f = Kept(filters, none);
    EXPECT_FALSE(Has(f, 23069));
    EXPECT_FALSE(Has(f, 23070));
    // Another popup is left alone.
    const std::vector<int> file = PopupIds(57600);
    EXPECT_EQ(Kept(file, none), file);
}

TEST_F(FrameCommandsTest, EnvironmentMembersAreStoredAndTheNoteTellsWhatNeedsARestart) {
    CEnvironment env;
    // A type of 1 is shown as radio 1 but stored back as 2, as the comparison in the case loop
    // expects.
    env.SetUndoDefaultType(1);
    // The limit in force shows; the members keep it within the processors.
    const int threads = CParallel::GetMaxThreads();
    // More threads than the 8 processors passed below: the form shows 8. The limit is shared by
    // the whole process, so the value found before is put back at the end of the test.
    CParallel::SetMaxThreads(12);
    VMSTATUS vm;
    vm.disk_limit = 4096;
    vm.memory_ratio = 70;
    const EnvironmentMembers shown = LoadEnvironmentMembers(env, vm, "", "/home/u/data/", 8);
    EXPECT_EQ(shown.m_strCompositDir, "/home/u/data/");  // none set: the user data folder
    EXPECT_EQ(shown.m_nCores, 8);
    EXPECT_EQ(shown.m_nParallelMode, 0);
    EXPECT_EQ(shown.m_nUndoTiming, 1);  // any nonzero value shows radio 1
    EXPECT_EQ(shown.m_nMaxDiskMB, 4096u);
    EXPECT_TRUE(shown.m_strVmDrive.empty());

    struct Case {
        const char* row;
        std::function<void(EnvironmentMembers&)> change;
        std::string note;
    };
    const std::string tail = "の変更は、ルミベクスを再起動すると反映されます。";
    // The note names what changed, in a fixed order with "・" between the parts. Undo timing and
    // the FITS flag need no restart and give no note. Memory priority, disk limit and drive all
    // count as virtual memory; the composite folder and the panel size both count as the composite
    // panel.
    const Case cases[] = {
        {"unchanged", [](EnvironmentMembers&) {}, ""},
        {"undo and flags only",
         [](EnvironmentMembers& m) {
             m.m_nUndoTiming = 0;
             m.m_bFitsBottomUp = 1;
         },
         ""},
        {"tool bars and memory priority",
         [](EnvironmentMembers& m) {
             m.m_dToolbarSize = 1.5;
             m.m_nMemoryRatio = 80;
         },
         "ツールバー・仮想記憶" + tail},
        {"composite folder", [](EnvironmentMembers& m) { m.m_strCompositDir = "/data/stacks"; },
         "コンポジットパネル" + tail},
        {"place of the virtual memory", [](EnvironmentMembers& m) { m.m_strVmDrive = "/scratch"; }, "仮想記憶" + tail},
        {"all three",
         [](EnvironmentMembers& m) {
             m.m_dToolbarSize = 2.0;
             m.m_dPanelSize = 1.5;
             m.m_nMaxDiskMB = 100;
         },
         "ツールバー・コンポジットパネル・仮想記憶" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each case edits a copy of what was shown, so the differences the note is built from are
        // just the ones the case makes.
        EnvironmentMembers after = shown;
        c.change(after);
        // Fresh copies of the targets too, so that no case sees what an earlier one stored.
        CEnvironment target = env;
        VMSTATUS status = vm;
        EXPECT_EQ(StoreEnvironmentMembers(shown, after, target, status), c.note);
        // Radio 1 is written as 2 and radio 0 as 0. Even the unchanged case turns the type 1 set
        // above into 2.
        EXPECT_EQ(target.GetUndoDefaultType(), after.m_nUndoTiming == 1 ? 2 : 0);
        EXPECT_EQ(target.IsBottomUpFits(), after.m_bFitsBottomUp);
        EXPECT_EQ(status.memory_ratio, after.m_nMemoryRatio);
        EXPECT_EQ(status.swap_drive, after.m_strVmDrive);
        EXPECT_EQ(status.disk_limit, std::int64_t{after.m_nMaxDiskMB});
        EXPECT_EQ(target.GetCompositBaseDir(), after.m_strCompositDir);
    }

    // The thread count stays within 1 and the processors; the stored names
    // are the program's.
    EnvironmentMembers many = shown;
    // Out of range on both sides: 99 threads end up as 8, and -3 below as 1.
    many.m_nCores = 99;
    many.m_nUndoTiming = 0;
    (void)StoreEnvironmentMembers(shown, many, env, vm);
    EXPECT_EQ(CParallel::GetMaxThreads(), 8);
    many.m_nCores = -3;
    (void)StoreEnvironmentMembers(shown, many, env, vm);
    EXPECT_EQ(CParallel::GetMaxThreads(), 1);
    ASSERT_TRUE(env.Save());
    // -1 is both the start value and the default, so a setting that was not written cannot pass
    // for the stored 0 or 1.
    int undo = -1, cores = -1;
    CRegistry::Read("General", "UndoDefault", -1, &undo, CRegistry::TYPE_INT);
    CRegistry::Read("General", "CoreNum", -1, &cores, CRegistry::TYPE_INT);
    EXPECT_EQ(undo, 0);
    EXPECT_EQ(cores, 1);
    // The limit in force is 1 by now, which shows as parallel mode 1. The drive comes from the
    // argument, as the stores above left the one in vm empty.
    const EnvironmentMembers again = LoadEnvironmentMembers(CEnvironment(), vm, "/scratch", "/home/u/data/", 8);
    EXPECT_EQ(again.m_nParallelMode, 1);
    EXPECT_EQ(again.m_nUndoTiming, 0);
    EXPECT_EQ(again.m_strVmDrive, "/scratch");
    CParallel::SetMaxThreads(threads);
}

TEST(FrameCommands, RestartNoteAndDuplicateNames) {
    // The flags stand for the tool bars, the composite panel and the virtual memory, in that
    // order. With none set there is no sentence at all, not one without a subject.
    EXPECT_EQ(RestartNote(false, false, false), "");
    EXPECT_EQ(RestartNote(true, false, false), "ツールバーの変更は、ルミベクスを再起動すると反映されます。");
    EXPECT_EQ(RestartNote(true, true, true),
              "ツールバー・コンポジットパネル・仮想記憶の変更は、ルミベクスを再起動すると反映されます。");
    EXPECT_EQ(RestartNote(false, true, true),
              "コンポジットパネル・仮想記憶の変更は、ルミベクスを再起動すると反映されます。");

    const std::set<std::string> open = {"/d/m42-1.FTS", "/d/N1-1.fts", "/d/N1-2.fts"};
    // Compares without regard to case, so "/d/M42-1.fts" counts as open because of "/d/m42-1.FTS".
    // The sizes are compared first, since std::equal() reads as many characters from p as o has.
    auto isOpen = [&](const std::string& p) {
        for (const std::string& o : open) {
            if (o.size() == p.size() && std::equal(o.begin(), o.end(), p.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return true;
        }
        return false;
    };
    struct Row {
        const char* path;
        const char* proposal;
    };
    // A number after the last dash is dropped and counting starts again at 1: M42-3 becomes M42,
    // M42-1 is open, so M42-2 is proposed. Without digits after it the dash belongs to the name,
    // so "x-y" gives "x-y-1" and "a-" gives "a--1". A dot in a folder's name starts no extension:
    // "/d.dir/plain" gives "/d.dir/plain-1". Names on disk are passed over as well, so these paths
    // must not exist on the machine.
    const Row rows[] = {
        {"/d/M42-3.fts", "/d/M42-2.fts"},   {"/d/M42.fts", "/d/M42-2.fts"}, {"/d/N1.fts", "/d/N1-3.fts"},
        {"/d/x-y.fts", "/d/x-y-1.fts"},     {"/d/a-.fts", "/d/a--1.fts"},   {"/d/noext", "/d/noext-1"},
        {"/d.dir/plain", "/d.dir/plain-1"},
    };
    for (const Row& r : rows) EXPECT_EQ(DuplicateProposal(r.path, isOpen), r.proposal) << r.path;
}

// The numbered frames of a night lie beside the source: a name a file, a
// folder or a link (even a dangling one) has is passed over as an open
// document's is, and taking one asks first.
TEST(FrameCommands, DuplicateNamesPassOverFilesOnDisk) {
    namespace fs = std::filesystem;
    const fs::path dir = test::MakeTempDir("duplicate");
    const std::string d = dir.string();
    for (const char* name : {"light-1.fits", "light-2.fits", "M42-1.tif", "N1-1.fts", "N1-2.fts"})
        std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "N1-3.fts");
    // The target is not created, so the link dangles. std::filesystem::exists() follows links and
    // would call this name free.
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "N1-4.fts").c_str()), 0);
    const auto none = [](const std::string&) { return false; };
    const auto light3Open = [&](const std::string& p) { return p == d + "/light-3.fits"; };
    struct Row {
        std::string path;
        std::function<bool(const std::string&)> isOpen;
        std::string proposal;
    };
    // Counting starts at 1 whatever number the source has, so light-1 and light-2 both give
    // light-3, or light-4 when light-3 is open. For N1-7 the numbers 1 and 2 are files, 3 is a
    // folder and 4 the dangling link, which leaves 5.
    const Row rows[] = {
        {d + "/light-2.fits", none, d + "/light-3.fits"},
        {d + "/light-1.fits", none, d + "/light-3.fits"},
        {d + "/light-2.fits", light3Open, d + "/light-4.fits"},
        {d + "/M42.tif", none, d + "/M42-2.tif"},
        {d + "/N1-7.fts", none, d + "/N1-5.fts"},
        {d + "/other.fits", none, d + "/other-1.fits"},
    };
    for (const Row& r : rows) EXPECT_EQ(DuplicateProposal(r.path, r.isOpen), r.proposal) << r.path;

    // A typed title naming something there is asked about; a free one is not.
    for (const char* taken : {"light-1.fits", "light-2.fits", "N1-3.fts", "N1-4.fts"})
        EXPECT_EQ(
            DuplicateReplaceQuestion(taken, d),
            d + "/" + taken +
                " は既に存在しています。\n複製を保存するとこのファイルは置き換えられます。この名前で複製しますか?")
            << taken;
    // An empty question means that nothing has to be asked. The next check shows that a slash at
    // the end of the folder does not get doubled in the text.
    EXPECT_EQ(DuplicateReplaceQuestion("light-3.fits", d), "");
    EXPECT_EQ(DuplicateReplaceQuestion("light-1.fits", d + "/"), DuplicateReplaceQuestion("light-1.fits", d));
    // The checks after the link are EXPECTs, so a failing one still gets here and the folder is
    // removed.
    fs::remove_all(dir);
}

TEST(FrameCommands, DuplicateTitleRefusals) {
    auto isOpen = [](const std::string& p) { return p == "/d/N1-1.fts"; };
    struct Row {
        const char* title;
        const char* refusal;
    };
    // The source is M42.fts, and "m42.FTS" is refused as the same name because case is ignored.
    // "N1-1.fts" is joined to the folder before the open documents are asked. An empty refusal
    // accepts the title.
    const Row rows[] = {
        {"", "名前を入力してください。"},
        {"m42.FTS", "複製元の画像とは別の名前を入力してください。"},
        {"N1-1.fts", "同名の画像が既に開かれています。"},
        {"M42-1.fts", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(DuplicateTitleRefusal(r.title, "M42.fts", "/d", isOpen), r.refusal) << r.title;
}

}  // namespace

class RecentFilesTest : public test::SettingsTest {};

TEST_F(RecentFilesTest, NewestFirstAtMostTenAndReadBackByTheNextRun) {
    RecentFileList list;
    list.Load();
    EXPECT_TRUE(list.Entries().empty());
    // An empty path is refused, and so are these two file names in whatever folder they are given;
    // Add() says so by its result and the list stays empty.
    for (const char* refused : {"", "/tmp/_TWAIN_", "/home/u/_CLIPBOARD_"}) EXPECT_FALSE(list.Add(refused));
    EXPECT_TRUE(list.Entries().empty());
    // Twelve files for ten places: f0 and f1 drop out, leaving f11 down to f2.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(list.Add("/d/f" + std::to_string(i) + ".fits"));
    // The oldest two fell off; opening a listed file again moves it first.
    EXPECT_TRUE(list.Add("/d/f5.fits"));
    // Adding f5 again moves it instead of listing it twice, so the length stays ten and f2 keeps
    // the last place.
    const std::vector<std::string> expected{"/d/f5.fits", "/d/f11.fits", "/d/f10.fits", "/d/f9.fits", "/d/f8.fits",
                                            "/d/f7.fits", "/d/f6.fits",  "/d/f4.fits",  "/d/f3.fits", "/d/f2.fits"};
    EXPECT_EQ(list.Entries(), expected);
    ASSERT_TRUE(list.Save());
    // The stored names count from 1, so the tenth entry is File10.
    EXPECT_EQ(UserText("Recent File List", "File1"), "/d/f5.fits");
    EXPECT_EQ(UserText("Recent File List", "File10"), "/d/f2.fits");
    // A second list object plays the next run: it shares nothing with the first but the stored
    // settings.
    RecentFileList next;
    next.Load();
    EXPECT_EQ(next.Entries(), expected);
    // A removed entry leaves no stale value behind for the next run.
    next.Remove(0);
    // An index past the end is ignored; the final comparison shows that one entry went, not two.
    next.Remove(99);
    ASSERT_TRUE(next.Save());
    // Nine entries are left, so Save() has to delete the tenth value as well as rewrite the
    // others, or the next Load() could bring back f2.
    EXPECT_EQ(UserText("Recent File List", "File10"), "<missing>");
    RecentFileList third;
    third.Load();
    EXPECT_EQ(third.Entries(), std::vector<std::string>(expected.begin() + 1, expected.end()));
}

TEST(RecentFiles, MenuTexts) {
    struct Case {
        int index;
        const char* entry;
        const char* current;
        const char* text;
    };
    // The ampersand marks the access key: index 0 gives "&1", index 9 gives "1&0", and one in a
    // path is doubled to show as itself. A file under the current folder loses that folder, but
    // "/" as the current folder strips nothing. The 39 characters of the m42-0001 path shrink to
    // 27; keeping "/astro" too would make 33. A name of 32 characters stands alone. The Japanese
    // path stays whole: it has 29 characters, though 61 bytes in UTF-8, so characters are what is
    // counted.
    const Case cases[] = {
        {0, "/d/m42.fits", "/home/u", "&1 /d/m42.fits"},
        {1, "/home/u/m42.fits", "/home/u/", "&2 m42.fits"},
        {8, "/d/R&D.fits", "/", "&9 /d/R&&D.fits"},
        {9, "/d/m42.fits", "/", "1&0 /d/m42.fits"},
        {0, "/d/m42.fits<USF>", "/", "&1 /d/m42.fits"},
        // Longer than 30 characters: the folders after the root give way.
        {0, "/home/user/astro/2026/m42/m42-0001.fits", "/", "&1 /.../2026/m42/m42-0001.fits"},
        {0, "/home/user/astro/a-very-long-name-of-a-frame.fits", "/", "&1 a-very-long-name-of-a-frame.fits"},
        {0, "/写真/天体/二〇二六年/オリオン大星雲/m42.fits", "/", "&1 /写真/天体/二〇二六年/オリオン大星雲/m42.fits"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecentFileList::MenuText(c.index, c.entry, c.current), c.text) << c.entry;
}
