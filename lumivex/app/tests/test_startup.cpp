// The start-up list followed with a recording host: the order of the steps,
// the command line's switches and files, the start mode, and the reset of
// the user folder and settings behind "/CLEAN".
#include "lumivex/CleanReset.h"
#include "lumivex/StartupSequence.h"

#include "qorcst/MessageBoxModel.h"
#include "qorreg/Config.h"

#include "SettingsFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the file is complete on disk on
// return. The folder must already exist; a failure goes unreported here.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Nearly every step adds one word to the log, with its argument after a colon, so comparing the
// log checks both the order of the calls and what they were given. StartupMode is the exception:
// it answers without leaving a trace.
class RecordingHost : public StartupHost {
public:
    std::vector<std::string> log;
    // Used up from the front, one for each message. Once empty, Message answers IDOK, so a test
    // lists only the answers that matter to it.
    std::deque<int> answers;  // of Message, in order
    bool resetResult = true;
    bool rawResult = true;
    int startupMode = 0;
    int startDialogAnswer = IDCANCEL;
    int startDialogMode = 0;
    std::vector<std::string> messages;
    std::vector<std::string> unreadable;  // names of the documents that fail to open

    // The comma operator logs first and then yields the value after it, a form used by several
    // steps below. With false the start goes on, as the tests that expect r.started show.
    bool MarkInstance() override { return Add("mark"), false; }
    int Message(const std::string& text, unsigned) override {
        messages.push_back(text);
        Add("message");
        if (answers.empty()) return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool ResetUserData() override { return Add("reset"), resetResult; }
    void ShowSplash() override { Add("splash"); }
    void PrepareSettings() override { Add("settings"); }
    void RegisterDocumentTemplate() override { Add("template"); }
    // The flag is turned into a word so that the log shows which block shape was asked for:
    // "memory:plane" for one block per plane, "memory:fixed" otherwise.
    void CreateMemoryManager(bool onePerPlane) override { Add(onePerPlane ? "memory:plane" : "memory:fixed"); }
    void FillOperationCatalogue() override { Add("catalogue"); }
    bool CreateMainFrame() override { return Add("frame"), true; }
    void StartInterpreter() override { Add("python"); }
    // Logs only the file name, which keeps the temporary folder out of the expected lists. The
    // entry is added before the result is known, so the log shows attempts and
    // StartupResult::opened shows successes.
    bool OpenDocumentFile(const std::string& path) override {
        const std::string name = fs::path(path).filename().string();
        Add("open:" + name);
        return std::find(unreadable.begin(), unreadable.end(), name) == unreadable.end();
    }
    void ShowMainFrame() override { Add("show"); }
    void CloseSplash() override { Add("unsplash"); }
    void ShowNotice() override { Add("notice"); }
    bool OpenQueuedMovie(const std::string& path) override {
        return Add("movie:" + fs::path(path).filename().string()), true;
    }
    // The batch number follows a slash: one raw file on the command line gives "raw:shot.CR2/1",
    // while the first of two gives "raw:a.nef/2".
    bool OpenRawFile(const std::string& path, int batch) override {
        Add("raw:" + fs::path(path).filename().string() + "/" + std::to_string(batch));
        return rawResult;
    }
    void RegisterClipboardFormat() override { Add("clipboard"); }
    int StartupMode() override { return startupMode; }
    // The mode is handed back whatever the answer, since the start stores it after IDCANCEL as
    // well as after IDOK.
    int ShowStartDialog(int& mode) override {
        Add("startdialog");
        mode = startDialogMode;
        return startDialogAnswer;
    }
    void SetStartupMode(int mode) override { Add("mode:" + std::to_string(mode)); }
    void PostCommand(int id) override { Add("post:" + std::to_string(id)); }

private:
    void Add(const std::string& s) { log.push_back(s); }
};

// Gives each test its own temporary folder on top of the settings fixture, so files made by one
// test cannot match another's wildcards.
class StartupTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        dir_ = test::MakeTempDir("startup");
    }
    fs::path dir_;
};

using Log = std::vector<std::string>;

TEST_F(StartupTest, MixedCommandLineOpensEachFileThroughItsQueueInOrder) {
    // The extensions differ in case on purpose: "shot.CR2" must still reach the raw queue, and
    // "Clip.avi" the movie queue.
    for (const char* f : {"m31.fits", "shot.CR2", "Clip.avi", "second.fits"}) Touch(dir_ / f);
    RecordingHost host;
    // The files are mixed with switches and out of queue order. "sec*.fits" comes last but expands
    // to second.fits, which opens before the movie and the raw file because documents have their
    // own, earlier queue.
    const StartupResult r =
        RunStartup(host, {"/q", (dir_ / "m31.fits").string(), "-nonet", (dir_ / "shot.CR2").string(),
                          (dir_ / "Clip.avi").string(), "/unknown", (dir_ / "sec*.fits").string()});
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.switches.quiet);
    EXPECT_TRUE(r.switches.noNet);
    EXPECT_FALSE(r.switches.clean);
    // Two documents, one movie and one raw file; the three switches add nothing.
    EXPECT_EQ(r.opened, 4);
    // No splash with /Q; documents open before the window shows, movies and
    // raw files after the notice; the switches open nothing; no start mode.
    EXPECT_EQ(host.log,
              (Log{"mark", "settings", "template", "memory:plane", "catalogue", "frame", "python", "open:m31.fits",
                   "open:second.fits", "show", "unsplash", "notice", "movie:Clip.avi", "raw:shot.CR2/1", "clipboard"}));
}

// A document that fails to open (its reader has shown the message) stops
// nothing: the files after it open, and with none opened the start mode
// applies as on an empty command line.
TEST_F(StartupTest, AnUnreadableDocumentIsSkipped) {
    for (const char* f : {"truncated.fits", "second.fits", "shot.CR2"}) Touch(dir_ / f);
    struct Row {
        std::vector<std::string> files;
        int opened;
        Log tail;
    };
    const Row rows[] = {
        {{"truncated.fits", "second.fits", "shot.CR2"},
         2,
         {"open:truncated.fits", "open:second.fits", "show", "unsplash", "notice", "raw:shot.CR2/1", "clipboard"}},
        {{"truncated.fits"}, 0, {"open:truncated.fits", "show", "unsplash", "notice", "clipboard", "post:23402"}},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        host.unreadable = {"truncated.fits"};
        // Mode 1 would post its command if nothing opened, so the presence of "post:23402" depends
        // on the count alone: absent in the first row with 2 opened, present in the second with 0.
        host.startupMode = 1;
        std::vector<std::string> args{"/q"};
        for (const std::string& f : row.files) args.push_back((dir_ / f).string());
        const StartupResult r = RunStartup(host, args);
        EXPECT_TRUE(r.started) << row.files.size();
        EXPECT_EQ(r.opened, row.opened);
        // The steps both rows share. "splash" is missing because every run passes "/q".
        Log expected{"mark", "settings", "template", "memory:plane", "catalogue", "frame", "python"};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(host.log, expected);
    }
}

// Mode 0 asks through the dialog: IDOK posts the command and then stores the mode, IDCANCEL only
// stores it. Mode 1 posts the command without asking, and mode 5 does nothing more.
TEST_F(StartupTest, StartModeAppliesWhenNothingOpened) {
    struct Row {
        int mode;
        int dialogAnswer;
        Log tail;
    };
    const Row rows[] = {
        {0, IDOK, {"startdialog", "post:23402", "mode:2"}},
        {0, IDCANCEL, {"startdialog", "mode:2"}},
        {1, IDOK, {"post:23402"}},
        {5, IDOK, {}},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        host.startupMode = row.mode;
        host.startDialogAnswer = row.dialogAnswer;
        // Differs from every stored mode in the table, so "mode:2" in the log can only have come
        // from the dialog.
        host.startDialogMode = 2;
        // An unknown switch opens nothing, so the start mode still applies;
        // a failing raw file does not count as opened either.
        Touch(dir_ / "a.nef");
        host.rawResult = false;
        const StartupResult r = RunStartup(host, {"/whatever", (dir_ / "a.nef").string()});
        ASSERT_TRUE(r.started);
        // No "/q" here, so the splash appears between "mark" and "settings". The failed raw file
        // is still logged, because the host records the attempt.
        Log expected{"mark",   "splash", "settings", "template", "memory:plane", "catalogue", "frame",
                     "python", "show",   "unsplash", "notice",   "raw:a.nef/1",  "clipboard"};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(host.log, expected) << "mode " << row.mode << " answer " << row.dialogAnswer;
    }
}

TEST_F(StartupTest, RawQueueStopsAtTheFirstFailureAndAllocationPolicyIsRead) {
    // Write answers 1 on success. It is asserted because without the stored 0 the start would
    // choose one block per plane, and the check for "memory:fixed" would fail for the wrong
    // reason.
    ASSERT_EQ(CRegistry::Write("VMManager", "AllocationPolicy", 0, CRegistry::TYPE_BOOL), 1);
    for (const char* f : {"a.nef", "b.dng"}) Touch(dir_ / f);
    RecordingHost host;
    host.rawResult = false;
    const StartupResult r = RunStartup(host, {(dir_ / "a.nef").string(), (dir_ / "b.dng").string()});
    EXPECT_EQ(r.opened, 0);
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "memory:fixed"), host.log.end());
    // The 2 counts both queued files although only the first is tried: the batch size is settled
    // before the first one opens.
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "raw:a.nef/2"), host.log.end());
    // After a.nef fails, b.dng is not even attempted, unlike documents, where a failure only skips
    // the one file.
    EXPECT_EQ(std::find(host.log.begin(), host.log.end(), "raw:b.dng/2"), host.log.end());
}

// The block shape follows the stored value in each form a settings file
// holds it: a number (as the settings page and hand-edited files store it)
// or a word; 0 alone asks for fixed-size blocks.
TEST_F(StartupTest, TheAllocationPolicyIsReadInEveryStoredForm) {
    const auto store = lumivex::Config::DefaultConfig();
    struct Row {
        // Stores the row's value when called, not when the table is built. All rows write the same
        // key, so each must be stored just before its own start; otherwise only the last would be
        // seen.
        std::function<bool()> store;
        const char* expected;
        const char* what;
    };
    const Row rows[] = {
        {[&] { return store->set("VMManager", "AllocationPolicy", std::int32_t{0}); }, "memory:fixed", "DWORD 0"},
        {[&] { return store->set("VMManager", "AllocationPolicy", std::int32_t{1}); }, "memory:plane", "DWORD 1"},
        {[&] { return store->set("VMManager", "AllocationPolicy", std::int32_t{2}); }, "memory:plane", "DWORD 2"},
        {[&] { return store->set("VMManager", "AllocationPolicy", std::int64_t{0}); }, "memory:fixed", "QWORD 0"},
        {[&] { return store->set("VMManager", "AllocationPolicy", "0"); }, "memory:fixed", "text 0"},
        {[&] { return store->set("VMManager", "AllocationPolicy", "1"); }, "memory:plane", "text 1"},
        {[&] { return store->set("VMManager", "AllocationPolicy", "no"); }, "memory:fixed", "text no"},
        {[&] { return store->set("VMManager", "AllocationPolicy", "yes"); }, "memory:plane", "text yes"},
        {[&] { return store->remove("VMManager", "AllocationPolicy"); }, "memory:plane", "nothing stored"},
    };
    for (const Row& row : rows) {
        // A store that fails would leave the previous row's value in place and make this row test
        // the wrong thing.
        ASSERT_TRUE(row.store()) << row.what;
        RecordingHost host;
        (void)RunStartup(host, {});
        // Looks for the entry anywhere in the log, since the order of the steps is checked by
        // other tests. The whole log is printed on a mismatch.
        EXPECT_NE(std::find(host.log.begin(), host.log.end(), row.expected), host.log.end())
            << row.what << ": " << ::testing::PrintToString(host.log);
    }
}

TEST_F(StartupTest, ArgumentsAreFilesSwitchesOrMissingByTheFileSystem) {
    Touch(dir_ / "Star.fits");
    Touch(dir_ / "-dash.fits");
    Touch(dir_ / "Q");  // a file named like a switch
    // A folder whose name looks like a document, to show that existing is enough to count as a
    // file.
    fs::create_directory(dir_ / "y.fits");
    // Opening a pipe for reading blocks until a writer comes, so this row would hang if sorting
    // the arguments opened what they name.
    ASSERT_EQ(::mkfifo((dir_ / "x.fits").c_str(), 0600), 0);
    // The path expected is the real name for a wildcard that matches, as S*.fits gives Star.fits,
    // and the argument unchanged in the other cases. What matches nothing is a Switch if it starts
    // with "/" or "-", which takes in absolute paths that do not exist, and Missing otherwise.
    struct Row {
        std::string arg;
        ArgumentKind kind;
        std::string path;
    };
    const std::string d = dir_.string();
    const Row rows[] = {
        {d + "/Star.fits", ArgumentKind::File, d + "/Star.fits"},    // absolute: keeps its "/"
        {d + "/star.fits", ArgumentKind::Switch, d + "/star.fits"},  // case matters: another file
        {d + "/S*.fits", ArgumentKind::File, d + "/Star.fits"},
        {d + "/-dash.fits", ArgumentKind::File, d + "/-dash.fits"},
        {d + "/none*.fits", ArgumentKind::Switch, d + "/none*.fits"},
        {"-CLEAN", ArgumentKind::Switch, "-CLEAN"},
        // A folder and a named pipe: files to open, which their open refuses
        // with the reason (a switch would have said nothing).
        {d + "/y.fits", ArgumentKind::File, d + "/y.fits"},
        {d + "/x.fits", ArgumentKind::File, d + "/x.fits"},
        {"missing.fits", ArgumentKind::Missing, "missing.fits"},
        {"$(touch " + d + "/pwned)*", ArgumentKind::Missing, "$(touch " + d + "/pwned)*"},
    };
    for (const Row& row : rows) {
        const ResolvedArgument r = ResolveArgument(row.arg);
        EXPECT_EQ(r.kind, row.kind) << row.arg;
        EXPECT_EQ(r.path, row.path) << row.arg;
    }
    // The last row's argument holds a command substitution that would create this file if a shell
    // expanded it. The trailing "*" is there to send it through the wildcard matching.
    EXPECT_FALSE(fs::exists(dir_ / "pwned")) << "a wildcard reached a shell";

    // Switches match in any case and with either prefix. The last argument is kept even when it is
    // a switch that nothing knows.
    const StartSwitches s = ReadSwitches({"/clean", "-Q", "/NoNet", (d + "/Q"), "/other"});
    EXPECT_TRUE(s.clean);
    EXPECT_TRUE(s.quiet);
    EXPECT_TRUE(s.noNet);
    EXPECT_EQ(s.lastArgument, "/other");
    // A file that exists is never a switch, whatever its name.
    const fs::path before = fs::current_path();
    // Makes the bare name "Q" resolve to the file created above. The working folder belongs to the
    // whole process, so it is put back afterwards; the check between is an EXPECT, which lets the
    // restore run even when it fails.
    fs::current_path(dir_);
    EXPECT_FALSE(ReadSwitches({"Q"}).quiet);
    fs::current_path(before);
}

// The reset dialogue: answers, the messages in order, whether the start goes
// on.
TEST_F(StartupTest, ResetDialogueFollowsTheAnswers) {
    struct Row {
        // The first answers the question, the second the message that reports the outcome. The
        // failing reset lists only one, so its message gets the default IDOK and the start must
        // stop in spite of it.
        std::vector<int> answers;
        bool resetOk;
        // Cancelling stops the start at either point: at the question, with nothing deleted, or at
        // the report, after the reset has already been done.
        bool goesOn;
        std::vector<std::string> firstWords;  // the start of each message after the question
        bool reset;
    };
    const Row rows[] = {
        {{IDYES, IDOK}, true, true, {"すべてのユーザ設定・更新データを削除しました。"}, true},
        {{IDYES, IDCANCEL}, true, false, {"すべてのユーザ設定・更新データを削除しました。"}, true},
        {{IDNO, IDOK}, true, true, {"ユーザ設定・更新データは削除されていません。"}, false},
        {{IDCANCEL}, true, false, {}, false},
        {{IDYES}, false, false, {"ルミベクスのユーザ設定を削除できません。"}, true},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        host.answers.assign(row.answers.begin(), row.answers.end());
        host.resetResult = row.resetOk;
        const StartupResult r = RunStartup(host, {"/Clean"});
        EXPECT_EQ(r.started, row.goesOn) << row.answers.front();
        // Asserted, not expected, because the loop below indexes the messages by this count.
        ASSERT_EQ(host.messages.size(), 1 + row.firstWords.size());
        EXPECT_EQ(host.messages[0], ResetQuestionText());
        for (std::size_t i = 0; i < row.firstWords.size(); ++i) {
            // rfind with position 0 can match only at the very start, so this tests a prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(host.messages[i + 1].rfind(row.firstWords[i], 0), 0u) << host.messages[i + 1];
        }
        if (row.goesOn) EXPECT_TRUE(host.messages.back().ends_with("ルミベクスを起動します。"));
        // Only IDYES calls the reset. The failing row counts as called too, because the host logs
        // the call before returning its result.
        EXPECT_EQ(std::find(host.log.begin(), host.log.end(), "reset") != host.log.end(), row.reset);
        // Refused or failed: nothing after the messages.
        if (!row.goesOn) EXPECT_EQ(std::find(host.log.begin(), host.log.end(), "frame"), host.log.end());
    }
}

TEST_F(StartupTest, ResetKeepsOneGenerationOfFolderAndSettings) {
    const fs::path local = dir_ / "local";
    const fs::path u = ResetUserFolder(local);
    fs::create_directories(u / "WorkFlow");
    Touch(u / "WorkFlow" / "flow.txt");
    // A stored value stands for the settings as a whole: if it can no longer be read after the
    // reset, they were moved away.
    ASSERT_EQ(CRegistry::Write("General", "Mode", std::string("first")), 1);

    ASSERT_TRUE(ResetUserSettings(local));
    EXPECT_FALSE(fs::exists(u));
    // The folder is renamed with its contents, not emptied: the nested file turns up under the
    // ".bak" name.
    EXPECT_TRUE(fs::exists(fs::path(u.string() + ".bak") / "WorkFlow" / "flow.txt"));
    std::string mode;
    // Read answers 0 when nothing is stored under the name.
    EXPECT_EQ(CRegistry::Read("General", "Mode", "none", mode), 0);

    // A second reset replaces the generation kept.
    fs::create_directories(u);
    Touch(u / "second.txt");
    ASSERT_EQ(CRegistry::Write("General", "Mode", std::string("second")), 1);
    ASSERT_TRUE(ResetUserSettings(local));
    EXPECT_TRUE(fs::exists(fs::path(u.string() + ".bak") / "second.txt"));
    // The old generation is replaced, not merged: with second.txt in the backup, the first reset's
    // WorkFlow must be gone.
    EXPECT_FALSE(fs::exists(fs::path(u.string() + ".bak") / "WorkFlow"));
    // No entry with this suffix may remain beside the folder once the reset has succeeded.
    EXPECT_FALSE(fs::exists(fs::path(u.string() + ".$$$")));

    // Without a user folder only the settings move; the reset succeeds.
    ASSERT_EQ(CRegistry::Write("General", "Mode", std::string("third")), 1);
    ASSERT_TRUE(ResetUserSettings(dir_ / "elsewhere"));
    EXPECT_EQ(CRegistry::Read("General", "Mode", "none", mode), 0);
    // An empty base path is refused, unlike a base without a user folder, which succeeds just
    // above.
    EXPECT_FALSE(ResetUserSettings(fs::path()));
}

TEST_F(StartupTest, ForcedDeleteRemovesReadOnlyEntriesAndNeverFollowsLinks) {
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    // The witness: it is reachable from the tree only through the link, so it disappears if the
    // delete ever descends into a link's target.
    Touch(outside / "keep.txt");
    const fs::path tree = dir_ / "tree";
    // Two levels, both made read-only below. Removing an entry needs write permission on the
    // folder that holds it, so the delete has to restore it on "locked" and on "deeper" before
    // their contents can go.
    fs::create_directories(tree / "locked" / "deeper");
    Touch(tree / "locked" / "deeper" / "f.txt");
    Touch(tree / "locked" / "ro.txt");
    ::chmod((tree / "locked" / "ro.txt").c_str(), 0444);
    fs::create_directory_symlink(outside, tree / "link");
    ::chmod((tree / "locked" / "deeper").c_str(), 0500);
    ::chmod((tree / "locked").c_str(), 0500);

    EXPECT_TRUE(ForceRemoveTree(tree));
    // symlink_status looks at the entry itself and does not follow a link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A link given itself goes as the link.
    fs::create_directory_symlink(outside, dir_ / "alias");
    // The path given is itself a link to a folder: the link goes, and the folder behind it keeps
    // its file.
    EXPECT_TRUE(ForceRemoveTree(dir_ / "alias"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A path that does not exist counts as removed, so callers need not check first.
    EXPECT_TRUE(ForceRemoveTree(dir_ / "never-was"));
}

}  // namespace
