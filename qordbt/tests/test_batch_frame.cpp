/*
 * Runs a batch over temporary files and fake documents and checks which questions come up, which
 * files get written and how each run ends. The order a user would follow is to list targets in a
 * BatchFrame, set m_nOutput and a folder, let CheckValue ask its questions, then have ImageProc
 * pass each image to a callback and write or show the result. Many tests call only one of the two,
 * because CheckValue guards what is known beforehand and ImageProc what turns up during the run.
 * Questions are caught by a Prompter or by SetAsker, then mapped back to string ids for
 * comparison. Python helper scripts make the input files and judge the written ones.
 */
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchFrame.h"
#include "qordbt/BatchText.h"

#include "qordcm/QorDoc.h"
#include "qorreg/Registry.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
namespace msg = lumivex::msg;
using namespace lumivex::bt;
using lumivex::IDNO;
using lumivex::IDOK;
using lumivex::IDYES;

// One manager serves every frame and image here: the local static is built on the first call and
// later calls hand out further owners of it.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// An open document reduced to what a batch touches. A test sets `image` and `editing` as input,
// and reads `modified` and `closed` to see what the run did to the document.
class Doc : public dcmtest::FakeDoc {
public:
    // Shared ownership: a test can keep its own pointer to the image and look at the pixels after
    // the run.
    ImagePtr image;
    bool editing = false, modified = false, closed = false;
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
    bool IsFlowEditing() override { return editing; }
    void SetModifiedFlag(bool m) override { modified = m; }
    void OnCloseDocument() override { closed = true; }
};

using Factory = dcmtest::FakeDocFactory<Doc>;

// Stands in for the main window and counts the WM_FILE_SAVED messages it receives.
class SavedLog : public msg::MessageTarget {
public:
    int saved = 0;
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM, msg::LPARAM) override {
        // The comparison adds 1 for a save message and 0 for another one, so unrelated messages
        // leave the count alone.
        saved += m == WM_FILE_SAVED;
        return 0;
    }
};

// The texts asked, with their ids found back from the string table.
int IdOf(const std::string& text) {
    // The lowest matching id wins. Only ids 11300 to 11376 are searched, so a question whose id
    // lies outside comes back as 0.
    for (int id = 11300; id <= 11376; ++id) {
        const std::string& format = LoadString(id);
        // An id without a text gives an empty format, which would otherwise match an empty
        // question.
        if (format.empty()) continue;
        const auto mark = format.find("%s");
        // A format without "%s" has to equal the text. One with it has to match before and after
        // the mark, whatever was filled in: for "A%sB" the text must start with A, end with B and
        // have at least 4 - 2 = 2 characters. That length test comes before the tail comparison
        // because the unsigned subtraction there would wrap on a shorter text.
        if (mark == std::string::npos
                ? text == format
                : text.compare(0, mark, format, 0, mark) == 0 && text.size() >= format.size() - 2 &&
                      text.compare(text.size() - (format.size() - mark - 2), std::string::npos, format, mark + 2) == 0)
            return id;
    }
    // No format fits. The expectation tables use this 0 for a message that is not in the string
    // table, such as kSameOutputText.
    return 0;
}

// Keeps order and repeats, so comparing the result checks the number and the sequence of questions
// as well as their kind.
std::vector<int> Ids(const std::vector<std::string>& texts) {
    std::vector<int> out;
    for (const auto& t : texts) out.push_back(IdOf(t));
    return out;
}

// Makes a one-byte file, enough where only existence counts; it is no readable image. The parent
// folder has to exist, since a failed open goes unreported here.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(BatchFrameNaming, OutputNamesKeepTheBaseNameAndAreNeverCut) {
    const fs::path dir = lumivex::test::MakeTempDir("bfname");
    BatchFrame frame(Manager());
    const std::string longBase(240, 'n');
    // Two folder names of 200 letters and a base name of 240 make a path of over 640 characters,
    // while each single name stays below the usual limit of 255. Nothing is created on disk, as
    // the naming needs only the listed paths.
    const fs::path deep = dir / std::string(200, 'd') / std::string(200, 'e');
    frame.Targets().AddFile((dir / "m31.nef").string());
    frame.Targets().AddFile((deep / (longBase + ".fit")).string());
    frame.m_folders.Add((dir / "out").string());
    // The rows are looked up by name instead of assuming that the list keeps the order of adding.
    // With two rows the other one is 1 - nef.
    const int nef = frame.Targets().GetPathName(0).find("m31") != std::string::npos ? 0 : 1;
    const int fit = 1 - nef;
    // An empty extension keeps the source's own, and intoFolder swaps the source's folder for the
    // chosen one: m31.nef with ".fts" and true becomes out/m31.fts.
    struct Case {
        int row;
        const char* extension;
        bool intoFolder;
        fs::path expected;
    } cases[] = {
        {nef, "", false, dir / "m31.nef"},
        {nef, ".fts", false, dir / "m31.fts"},
        {nef, ".fts", true, dir / "out" / "m31.fts"},
        {fit, "", true, dir / "out" / (longBase + ".fit")},
        {fit, ".fts", false, deep / (longBase + ".fts")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame.GetNewFileName(c.row, c.extension, c.intoFolder), c.expected.string()) << c.row;
}

// Each case: the files listed (created when `exists`), the mode, the folder,
// the answers and the questions expected, the result.
TEST(BatchFrameCheck, QuestionsBeforeARun) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> files;  // name, exists beside the source
        int mode;
        const char* folder;  // relative to the case's folder; "" none
        std::vector<const char*> existingInFolder;
        std::deque<int> answers;
        std::vector<int> asked;  // ids; 0 for a text of its own
        bool accepted;
        const char* createdFolder;  // exists afterwards, when given
    } cases[] = {
        {"open mode asks nothing", {{"a.fts", true}}, 0, "", {}, {}, {}, true, nullptr},
        {"overwrite: yes", {{"a.fts", true}}, 1, "", {}, {IDYES}, {IDS_OVERWRITE_SOURCES}, true, nullptr},
        {"overwrite: no", {{"a.fts", true}}, 1, "", {}, {IDNO}, {IDS_OVERWRITE_SOURCES}, false, nullptr},
        {"unwritable beside: FITS declined",
         {{"a.nef", true}},
         1,
         "",
         {},
         {IDNO},
         {IDS_NOT_SAVEABLE_AS_FITS},
         false,
         nullptr},
        {"unwritable beside: nothing exists",
         {{"a.nef", true}},
         1,
         "",
         {},
         {IDYES},
         {IDS_NOT_SAVEABLE_AS_FITS},
         true,
         nullptr},
        {"unwritable beside: the FITS source counts too",
         {{"a.nef", true}, {"b.fts", true}},
         1,
         "",
         {},
         {IDYES, IDNO},
         {IDS_NOT_SAVEABLE_AS_FITS, IDS_FILES_EXIST},
         false,
         nullptr},
        {"folder not chosen", {{"a.fts", true}}, 2, "", {}, {}, {IDS_CHOOSE_FOLDER}, false, nullptr},
        {"missing folder declined", {{"a.fts", true}}, 2, "new/", {}, {IDNO}, {IDS_CREATE_FOLDER}, false, nullptr},
        {"missing folders created",
         {{"a.fts", true}},
         2,
         "new/deeper/",
         {},
         {IDYES},
         {IDS_CREATE_FOLDER},
         true,
         "new/deeper"},
        {"folder that cannot be made",
         {{"a.fts", true}},
         2,
         "plain/sub/",
         {},
         {IDYES},
         {IDS_CREATE_FOLDER, 0},
         false,
         nullptr},
        {"existing output declined",
         {{"a.fts", true}},
         2,
         "out/",
         {"a.fts"},
         {IDNO},
         {IDS_FILES_EXIST},
         false,
         nullptr},
        {"existing output accepted",
         {{"a.fts", true}},
         2,
         "out/",
         {"a.fts"},
         {IDYES},
         {IDS_FILES_EXIST},
         true,
         nullptr},
        {"unwritable into folder as FITS",
         {{"a.nef", true}},
         2,
         "out/",
         {"a.fts"},
         {IDYES, IDYES},
         {IDS_NOT_SAVEABLE_AS_FITS, IDS_FILES_EXIST},
         true,
         nullptr},
        {"other names in folder ask nothing", {{"a.fts", true}}, 2, "out/", {"b.fts"}, {}, {}, true, nullptr},
        // Two results for one file: refused (our own text) before anything
        // else is asked or written.
        {"two sources of one base name into a folder",
         {{"x/a.fts", true}, {"y/a.fts", true}},
         2,
         "out/",
         {},
         {},
         {0},
         false,
         nullptr},
        {"one base name, one written as FITS, into a folder",
         {{"a.fts", true}, {"a.nef", true}},
         2,
         "out/",
         {},
         {IDYES},
         {IDS_NOT_SAVEABLE_AS_FITS, 0},
         false,
         nullptr},
        {"one base name, one written as FITS beside the other",
         {{"a.fts", true}, {"a.nef", true}},
         1,
         "",
         {},
         {IDYES},
         {IDS_NOT_SAVEABLE_AS_FITS, 0},
         false,
         nullptr},
        // A writable source keeps its own extension in the folder: that name
        // is the one asked about.
        {"unwritable beside a TIFF source: the TIFF name counts",
         {{"a.nef", true}, {"b.tif", true}},
         2,
         "out/",
         {"b.tif"},
         {IDYES, IDNO},
         {IDS_NOT_SAVEABLE_AS_FITS, IDS_FILES_EXIST},
         false,
         nullptr},
    };
    // Every case has its own folder and frame, so files and folders left by one case cannot raise
    // a question in the next.
    for (const auto& c : cases) {
        const fs::path dir = lumivex::test::MakeTempDir("bfcheck");
        fs::create_directories(dir / "out");
        // A regular file named "plain" makes the folder "plain/sub/" impossible to create, which
        // is how the case of a failing folder gets its second message.
        Touch(dir / "plain");
        for (const char* f : c.existingInFolder) Touch(dir / "out" / f);
        BatchFrame frame(Manager());
        for (const auto& [name, exists] : c.files) {
            // Names such as "x/a.fts" need their folder first, because Touch does not create one.
            fs::create_directories((dir / name).parent_path());
            if (exists) Touch(dir / name);
            frame.Targets().AddFile((dir / name).string());
        }
        frame.m_nOutput = c.mode;
        // With "" no folder is added at all, and that empty list is what leads to
        // IDS_CHOOSE_FOLDER in mode 2.
        if (*c.folder) frame.m_folders.Add((dir / c.folder).string());
        // The prompter is not handed to the frame, so it has to exist before CheckValue asks
        // anything and to stay alive until its texts have been read.
        dcmtest::Prompter prompter(c.answers, IDNO);
        EXPECT_EQ(frame.CheckValue(), c.accepted) << c.name;
        // Compares the whole sequence: a question too many, one missing or two in the other order
        // fails the case even when the final result is right.
        EXPECT_EQ(Ids(prompter.texts), c.asked) << c.name;
        if (c.createdFolder) {
            EXPECT_TRUE(fs::is_directory(dir / c.createdFolder)) << c.name;
        }
        // A declined question must leave the disk as it was, not just return false.
        if (std::string(c.name) == "missing folder declined") {
            EXPECT_FALSE(fs::exists(dir / "new")) << c.name;
        }
    }
}

// Outputs are compared as the files they name: through "..", a link to
// the folder or a path relative to the working folder.
TEST(BatchFrameCheck, RepeatedOutputsAreTheFilesNamedTwice) {
    // None of the output files exists, only their folder does, so the comparison has to work for
    // names that are yet to be written.
    const fs::path dir = lumivex::test::MakeTempDir("bfsame");
    fs::create_directories(dir / "out");
    fs::create_directory_symlink(dir / "out", dir / "link");
    const std::string a = (dir / "out" / "a.fts").string();
    // Relative to the working folder of the test process, so it names the same file as the
    // absolute path listed just before it.
    const fs::path relative = fs::relative(dir / "out" / "c.fts");
    const std::vector<std::string> outputs = {a,
                                              (dir / "out" / "b.fts").string(),
                                              (dir / "out" / ".." / "out" / "a.fts").string(),
                                              (dir / "link" / "a.fts").string(),
                                              (dir / "out" / "c.fts").string(),
                                              relative.string(),
                                              (dir / "out" / "C.fts").string()};
    // Three spellings lead to a.fts and two to c.fts; each is reported once, in its first spelling
    // and in the order of the list. b.fts occurs once, and C.fts counts as a file different from
    // c.fts.
    EXPECT_EQ(RepeatedOutputs(outputs), (std::vector<std::string>{a, (dir / "out" / "c.fts").string()}));

    BatchFrame frame(Manager());
    dcmtest::Prompter prompter;
    // True means that the run may go on. The result is false once a repeat has been found and
    // shown to the user.
    EXPECT_TRUE(frame.RefuseRepeatedOutputs({a, (dir / "out" / "b.fts").string()}));
    EXPECT_TRUE(prompter.texts.empty());
    EXPECT_FALSE(frame.RefuseRepeatedOutputs(outputs));
    // The expected message is built from the same format: the two characters "%s" give way to the
    // repeated paths, each followed by a line break.
    std::string text = kSameOutputText;
    text.replace(text.find("%s"), 2, a + "\n" + (dir / "out" / "c.fts").string() + "\n");
    EXPECT_EQ(prompter.texts, std::vector<std::string>{text});
}

TEST(BatchFrameCheck, DocumentsOnlyAndHistoryEditing) {
    // The frames below receive plain pointers to these documents, which are therefore declared
    // first and outlive them.
    Doc a, b;
    // Both writing modes are tried with no folder chosen. A listed file would raise the overwrite
    // question in mode 1 and the folder question in mode 2; a document is not written, so neither
    // comes up and the output controls stay disabled.
    for (int mode : {1, 2}) {
        BatchFrame frame(Manager());
        frame.Targets().AddImage(&a);
        frame.m_nOutput = mode;
        dcmtest::Prompter prompter;
        EXPECT_TRUE(frame.CheckValue());
        EXPECT_TRUE(prompter.texts.empty());
        const BatchStatus s = frame.UpdateStatus();
        EXPECT_FALSE(s.outputGroup);
        EXPECT_FALSE(s.folder);
        EXPECT_TRUE(s.ok);
    }
    // One document with its history being edited is enough to refuse the whole run, although
    // document a could be processed.
    b.editing = true;
    BatchFrame frame(Manager());
    frame.Targets().AddImage(&a);
    frame.Targets().AddImage(&b);
    dcmtest::Prompter prompter;
    EXPECT_FALSE(frame.CheckValue());
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_NE(prompter.texts[0].find("履歴編集中"), std::string::npos);
}

TEST(BatchFrameList, StatusFollowsTheListsAndTheMode) {
    const fs::path dir = lumivex::test::MakeTempDir("bflist");
    BatchFrame frame(Manager());
    frame.m_nOutput = 2;
    BatchStatus s = frame.UpdateStatus();
    // The combined condition is false only when all four flags are: an empty list can be neither
    // run nor reduced, and has no output to set up.
    EXPECT_FALSE(s.ok || s.remove || s.addBack || s.outputGroup);
    EXPECT_EQ(s.count, "[ 0枚 ]");
    frame.Targets().AddFile((dir / "a.fts").string());
    frame.Targets().AddFile((dir / "b.fts").string());
    s = frame.UpdateStatus();
    // The folder control depends on the mode and on having a file listed, not on a folder being
    // chosen: none has been added here.
    EXPECT_TRUE(s.ok && s.remove && s.outputGroup && s.folder);
    EXPECT_FALSE(s.addBack);
    EXPECT_EQ(s.count, "[ 2枚 ]");
    frame.m_nOutput = 1;
    EXPECT_FALSE(frame.UpdateStatus().folder);

    // Row 1 is the last of two. Removing it moves the entry to the removed list and leaves the
    // selection on row 0, the nearest row that still exists.
    frame.Targets().SetCurSel(1);
    ASSERT_TRUE(frame.RemoveSelected());
    EXPECT_EQ(frame.Targets().GetCount(), 1);
    EXPECT_EQ(frame.Removed().GetCount(), 1);
    EXPECT_EQ(frame.Targets().GetCurSel(), 0);  // the last row was removed
    EXPECT_TRUE(frame.UpdateStatus().addBack);
    // The index counts in the removed list; the entry moves back, so the two lists together still
    // hold both files.
    ASSERT_TRUE(frame.AddBack(0));
    EXPECT_EQ(frame.Targets().GetCount(), 2);
    EXPECT_EQ(frame.Removed().GetCount(), 0);
    // With -1 nothing is selected, and RemoveSelected reports that it removed nothing.
    frame.Targets().SetCurSel(-1);
    EXPECT_FALSE(frame.RemoveSelected());
}

TEST(BatchFrameFolders, HistoryKeepsFiveWithTheChosenFirst) {
    // The test has a registry section to itself and clears it before and after, so the folders of
    // an earlier run cannot turn up in the loaded list.
    const std::string section = "Dialog\\BatchFrameTest";
    (void)lumivex::CRegistry::RemoveRegKey(section);
    OutputFolders folders;
    // After /a to /f the list is f, e, d, c, b, with /a pushed out as the sixth. The last "/b"
    // equals the stored "/b/" once its slash is added, so that entry moves to the front instead of
    // being listed twice.
    for (const char* f : {"/a", "/b/", "/c", "/d", "/e", "/f", "/b"}) folders.Add(f);
    EXPECT_EQ(folders.Dirs(), (std::vector<std::string>{"/b/", "/f/", "/e/", "/d/", "/c/"}));
    // Selecting alone does not reorder the list. Index 3 of b, f, e, d, c is /d/, and the move to
    // the front shows after saving and loading.
    folders.SetCurSel(3);
    EXPECT_EQ(folders.GetDirName(), "/d/");
    // The last argument gives the direction: 1 stores the list and 0 loads it. Storing puts the
    // selected folder first, so the loaded list is d, b, f, e, c and its first entry is the
    // current one.
    folders.UpdateReg(section, "Directory", 1);
    OutputFolders back;
    back.UpdateReg(section, "Directory", 0);
    EXPECT_EQ(back.Dirs(), (std::vector<std::string>{"/d/", "/b/", "/f/", "/e/", "/c/"}));
    EXPECT_EQ(back.GetDirName(), "/d/");
    (void)lumivex::CRegistry::RemoveRegKey(section);
    // With nothing stored, loading leaves the list empty and the current folder is an empty
    // string, not an error.
    OutputFolders none;
    none.UpdateReg(section, "Directory", 0);
    EXPECT_EQ(none.GetDirName(), "");
}

// Gives each run three readable FITS files, an empty output folder that is already chosen, a
// window that counts saves and a factory for fake documents. A test then sets the mode and
// replaces the hooks it needs.
class BatchRun : public ::testing::Test {
protected:
    // The hooks are set before any run: the raw settings hook returns 1 to accept a file's load
    // settings, where 0 would mean that they were cancelled.
    void SetUp() override {
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py",
                                                "write", dir.string(), "a.fts", "b.fts", "c.fts"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (const char* n : {"a.fts", "b.fts", "c.fts"}) frame.Targets().AddFile((dir / n).string());
        frame.Targets().m_bShowErrors = 0;
        frame.SetMainWindow(main.handle());
        frame.SetRawSetting([](const std::string&) { return 1; });
        fs::create_directories(dir / "out");
        frame.m_folders.Add((dir / "out").string());
        // The factory is registered for the whole class, not for this frame, so it stays in force
        // until someone resets it.
        CQorDoc::SetDocumentFactory(&factory);
    }
    // The factory is a member and dies with the fixture; left registered, its pointer would dangle
    // for the next test that opens a document.
    void TearDown() override { CQorDoc::SetDocumentFactory(nullptr); }
    // Adds 5 to every pixel and records the rows.
    BatchFrame::Process AddFive() {
        // The callback captures the fixture, so it may be used only while the test runs. Returning
        // true tells the frame to go on with this result.
        return [this](int row, CZylImage& image) {
            // Recorded before the pixels change, so `rows` holds every target that reached
            // processing, whether or not its result was written afterwards.
            rows.push_back(fs::path(frame.Targets().GetPathName(row)).filename().string());
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    image.SetPixelGrayRaw(x, y, image.GetPixelGrayRaw(x, y, 0) + 5, 0);
            return true;
        };
    }
    // The script compares the result with the named source in `dir` plus 5 and answers through its
    // exit code, so the check does not rely on the program's own reader.
    bool SameAsSourcePlusFive(const std::string& source, const fs::path& result) {
        return lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "same",
                                        dir.string(), source, result.string(), "5"})
                   .exit_code == 0;
    }
    // Members are destroyed in reverse order: the frame goes before the window and the factory it
    // works with, and should stay declared after them.
    fs::path dir = lumivex::test::MakeTempDir("bfrun");
    SavedLog main;
    Factory factory;
    BatchFrame frame{Manager()};
    std::vector<std::string> rows;
};

TEST_F(BatchRun, IntoAFolderWritesEveryResultAndReportsEachWrite) {
    frame.m_nOutput = 2;
    dcmtest::Prompter prompter;
    EXPECT_TRUE(frame.ImageProc(AddFive()));
    EXPECT_EQ(frame.GetState(), BatchFrame::State::Editing);
    // One message for each file written. No question is expected either, since the output folder
    // starts out empty.
    EXPECT_EQ(main.saved, 3);
    for (const char* n : {"a.fts", "b.fts", "c.fts"}) EXPECT_TRUE(SameAsSourcePlusFive(n, dir / "out" / n)) << n;
    EXPECT_TRUE(prompter.texts.empty());
}

TEST_F(BatchRun, AbortAfterATargetStopsThereAndAsksToCloseOnlyOpenedDocuments) {
    for (int mode : {2, 0}) {
        rows.clear();
        frame.m_nOutput = mode;
        // The pump is called while the run is under way, which is the only point from which a
        // single-threaded run can be stopped.
        frame.SetEventPump([this] {
            EXPECT_EQ(frame.GetState(), BatchFrame::State::Running);
            frame.RequestAbort();  // the second OK press, reached through the pump
        });
        dcmtest::Prompter prompter({IDYES});
        EXPECT_FALSE(frame.ImageProc(AddFive())) << mode;
        // The abort takes effect between targets: the first is finished and the second is never
        // started.
        EXPECT_EQ(rows.size(), 1u) << mode;
        EXPECT_FALSE(frame.IsProcessing());
        // The request outlasts the run. It is cleared here so that the next mode starts from the
        // editing state.
        frame.ResetAbort();
        EXPECT_EQ(frame.GetState(), BatchFrame::State::Editing);
        // In folder mode the one finished result stays on disk and nothing is asked. In open mode
        // the finished target is an open document, so the user is asked whether to close it, and
        // the answer Yes closes it even though it is marked as modified.
        if (mode == 2) {
            EXPECT_TRUE(prompter.texts.empty());
            EXPECT_EQ(main.saved, 1);
        } else {
            EXPECT_EQ(Ids(prompter.texts), std::vector<int>{IDS_CLOSE_OPENED});
            ASSERT_EQ(factory.docs.size(), 1u);
            EXPECT_TRUE(factory.docs[0]->modified);
            EXPECT_TRUE(factory.docs[0]->closed);
        }
    }
}

TEST_F(BatchRun, CancelledLoadSettingsSkipOrEndTheRun) {
    // A cancelled first file raises a question, since others follow: Yes processes the other two,
    // No processes none. A cancelled last file leaves nothing to decide, so there is only a notice
    // and the run still counts as completed.
    struct Case {
        std::vector<int> cancelled;  // rows whose settings are cancelled
        std::deque<int> answers;
        std::vector<int> asked;
        bool completed;
        size_t processed;
    } cases[] = {
        {{0}, {IDYES}, {IDS_RAW_CANCELLED_GO_ON}, true, 2},
        {{0}, {IDNO}, {IDS_RAW_CANCELLED_GO_ON}, false, 0},
        {{2}, {}, {IDS_RAW_CANCELLED_LAST}, true, 2},
    };
    // b.fts written by the first case is still in the folder when the third case runs, and
    // ImageProc does not ask about it: existing files with the expected names are CheckValue's
    // concern.
    frame.m_nOutput = 2;
    for (const auto& c : cases) {
        rows.clear();
        // The hook receives a path and not a row, so the cancelled rows are translated through the
        // target list.
        frame.SetRawSetting([&](const std::string& path) {
            for (int r : c.cancelled)
                if (frame.Targets().GetPathName(r) == path) return 0;
            return 1;
        });
        dcmtest::Prompter prompter(c.answers, IDOK);
        EXPECT_EQ(frame.ImageProc(AddFive()), c.completed);
        EXPECT_EQ(Ids(prompter.texts), c.asked);
        EXPECT_EQ(rows.size(), c.processed);
        EXPECT_FALSE(frame.IsProcessing());
    }
}

// Should two results still meet at one path during a run, the second is
// not written over the first: the run ends there and says so.
TEST_F(BatchRun, APathWrittenTwiceInOneRunIsRefused) {
    // The second b.fts lies in another folder, but both results go to out/b.fts. CheckValue would
    // refuse this list, so the test calls ImageProc directly to reach the guard inside the run.
    fs::create_directories(dir / "sub");
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py",
                                            "write", (dir / "sub").string(), "b.fts"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    frame.Targets().AddFile((dir / "sub" / "b.fts").string());
    frame.m_nOutput = 2;
    std::vector<std::string> written;
    // Only records the path and reports success with 1; no output file appears, so the repeat has
    // to be noticed from the paths of this run and not from the disk.
    frame.SetWriter([&](CZylImage&, const std::string& path) {
        written.push_back(path);
        return 1;
    });
    dcmtest::Prompter prompter;
    EXPECT_FALSE(frame.ImageProc(AddFive()));
    std::string text = kSameOutputText;
    text.replace(text.find("%s"), 2, (dir / "out" / "b.fts").string() + "\n");
    EXPECT_EQ(prompter.texts, std::vector<std::string>{text});
    // The first of the two results counts as written and the second never reaches the writer. How
    // many files came before depends on the row order, so the save messages are compared with the
    // recorded writes instead of a fixed number.
    EXPECT_EQ(std::count(written.begin(), written.end(), (dir / "out" / "b.fts").string()), 1);
    EXPECT_EQ(main.saved, int(written.size()));
    EXPECT_FALSE(frame.IsProcessing());
}

// A processing that leaves an image claiming no format of its own (a new
// image copied in) has its result written as <stem>.fts, which the check
// before the run did not name for d.fit: a file already there is replaced
// only after the overwrite question (No the default), and No ends the run
// with nothing written over it.
TEST_F(BatchRun, AResultBesideTheAnnouncedNameReplacesAFileOnlyWhenAsked) {
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "write", dir.string(), "d.fit"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    frame.Targets().AddFile((dir / "d.fit").string());
    // The first case has no file in the way, so its No is never asked for and the run completes;
    // the other four ask once and follow the answer.
    const struct {
        int mode;
        fs::path folder;
        bool present;  // <folder>/d.fts before the run
        int answer;
    } cases[] = {{kOutputFolder, dir / "out", false, IDNO},
                 {kOutputFolder, dir / "out", true, IDNO},
                 {kOutputFolder, dir / "out", true, IDYES},
                 {kOutputOverwrite, dir, true, IDNO},
                 {kOutputOverwrite, dir, true, IDYES}};
    for (const auto& c : cases) {
        const fs::path result = c.folder / "d.fts";
        const std::string label =
            std::to_string(c.mode) + " " + std::to_string(c.present) + " " + std::to_string(c.answer);
        // Each case begins with the result absent or holding known text, whatever the case before
        // it left behind.
        fs::remove(result);
        if (c.present) std::ofstream(result) << "kept";
        std::vector<std::string> written;
        // Both hooks capture variables of this pass of the loop, so they have to be set anew for
        // each case before the run.
        frame.SetWriter([&](CZylImage&, const std::string& path) {
            written.push_back(path);
            return 1;
        });
        std::vector<std::pair<std::string, unsigned>> asked;
        frame.SetAsker([&](const std::string& text, unsigned type) {
            asked.emplace_back(text, type);
            return c.answer;
        });
        frame.m_nOutput = c.mode;
        // Only a file that is present together with the answer No stops the run; ImageProc then
        // returns false and the path must not reach the writer.
        const bool keeps = c.present && c.answer == IDNO;
        // Every image gives up its format, but a, b and c already end in .fts and keep their
        // names. Only d.fit turns into d.fts, so exactly one question can arise.
        EXPECT_EQ(frame.ImageProc([](int, CZylImage& image) {
            image.SetSaveableFormat(false);
            return true;
        }),
                  !keeps)
            << label;
        EXPECT_EQ(std::count(written.begin(), written.end(), result.string()), keeps ? 0 : 1) << label;
        // The name with the old extension must not be written as well, whatever the answer was.
        EXPECT_EQ(std::count(written.begin(), written.end(), (c.folder / "d.fit").string()), 0) << label;
        std::string question = LoadString(IDS_FILES_EXIST);
        question.replace(question.find("%s"), 2, result.string() + "\n");
        const std::vector<std::pair<std::string, unsigned>> expected =
            c.present ? std::vector<std::pair<std::string, unsigned>>{{question, lumivex::MB_YESNO |
                                                                                     lumivex::MB_ICONQUESTION |
                                                                                     lumivex::MB_DEFBUTTON2}}
                      : std::vector<std::pair<std::string, unsigned>>{};
        // Text and button flags are compared together, so a change of the default button from No
        // to Yes would fail here too.
        EXPECT_EQ(asked, expected) << label;
        EXPECT_FALSE(frame.IsProcessing()) << label;
    }
}

TEST_F(BatchRun, AFailedWriteEndsTheRunUnreported) {
    frame.m_nOutput = 1;
    int writes = 0;
    // The second call returns 0, which means a failed write. The third file is then never tried,
    // and only the first write sends a save message.
    frame.SetWriter([&](CZylImage&, const std::string&) { return ++writes == 2 ? 0 : 1; });
    EXPECT_FALSE(frame.ImageProc(AddFive()));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(main.saved, 1);
    EXPECT_EQ(frame.GetState(), BatchFrame::State::Editing);
}

TEST_F(BatchRun, DocumentsAreProcessedInPlaceAndNeverSaved) {
    Doc doc;
    // The test keeps its own pointer to the document's image, so the final pixel check shows that
    // the run worked on that very object and not on a copy.
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 2, 2, 1, 1.0, 0.0, 1);
    for (int i = 0; i < 4; ++i) image->SetPixelGrayRaw(i % 2, i / 2, 1.0f, 0);
    doc.image = image;
    BatchFrame docs(Manager());
    docs.Targets().AddImage(&doc);
    // Overwriting is selected on purpose: even then a document's result stays in the document, and
    // the writer must not be called.
    docs.m_nOutput = 1;
    int writes = 0;
    docs.SetWriter([&](CZylImage&, const std::string&) { return ++writes; });
    EXPECT_TRUE(docs.ImageProc([](int, CZylImage& im) {
        im.SetPixelGrayRaw(0, 0, 9.0f, 0);
        return true;
    }));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(doc.modified);
    // The views are refreshed once for the document.
    EXPECT_EQ(doc.updates, 1);
    EXPECT_EQ(image->GetPixelGrayRaw(0, 0, 0), 9.0f);
}

// A listed document counts as changed, so that its close asks about its
// save, only where the run changed its image or its history: not where the
// run's step left it as it was (a common dark of another size is refused,
// and only shown), nor for display levels alone. Each case runs over an
// open document beside a file written into a folder.
TEST_F(BatchRun, AListedDocumentCountsAsChangedOnlyWhereTheRunChangedIt) {
    // `step` is what the run does to the open document, and `changed` is whether the document must
    // count as modified afterwards.
    struct Case {
        const char* name;
        std::function<void(Doc&, CZylImage&)> step;
        bool changed;
    };
    const Case cases[] = {
        {"a pixel set", [](Doc&, CZylImage& im) { im.SetPixelGrayRaw(0, 0, 9.0f, 0); }, true},
        {"nothing done (its step refused)", [](Doc&, CZylImage&) {}, false},
        {"its display levels alone", [](Doc&, CZylImage& im) { (void)im.SetLevel(0, -5.0, 50.0); }, false},
        {"a step in its history, the pixels as they were (a dark of zeros)",
         [](Doc&, CZylImage& im) {
             // Subtracting a dark of zeros leaves every pixel value as it was but adds a step to
             // the history. A test for changes that looked only at the pixels would miss it.
             CZylImage dark(Manager(), DataTypeReal32, im.GetWidth(), im.GetHeight(), 1, 1.0, 0.0, 1);
             for (int y = 0; y < im.GetHeight(); ++y)
                 for (int x = 0; x < im.GetWidth(); ++x) dark.SetPixelGrayRaw(x, y, 0.0f, 0);
             im.DarkClbrtn(&dark, 0, 0);
         },
         true},
        {"another image", [](Doc& doc, CZylImage& im) { doc.image = im.Clone(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        // This pointer also keeps the original alive in the last case, where the step puts a clone
        // into the document while `im` still refers to the original.
        auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 2, 2, 1, 1.0, 0.0, 1);
        for (int i = 0; i < 4; ++i) image->SetPixelGrayRaw(i % 2, i / 2, 1.0f + i, 0);
        doc.image = image;
        // Taken before the run, so that a document reported as unchanged can be shown to hold the
        // same payload. Setting display levels does not alter this digest.
        const std::string digest = image->ComputePayloadDigest();
        BatchFrame docs(Manager());
        docs.Targets().AddImage(&doc);
        docs.Targets().AddFile((dir / "a.fts").string());
        docs.m_nOutput = 2;
        docs.m_folders.Add((dir / "out").string());
        docs.SetMainWindow(main.handle());
        int writes = 0;
        // The comma expression counts the call and always returns 1, the value for a successful
        // write.
        docs.SetWriter([&](CZylImage&, const std::string&) { return ++writes, 1; });
        EXPECT_TRUE(docs.ImageProc([&](int row, CZylImage& im) {
            // Only the document gets the step. The file passes through untouched and is still
            // written, so an unchanged document does not hold up the other targets.
            if (docs.Targets().IsDocument(row)) c.step(doc, im);
            return true;
        }));
        EXPECT_EQ(writes, 1) << "the file's result";
        EXPECT_EQ(doc.modified, c.changed);
        if (!c.changed) EXPECT_EQ(image->ComputePayloadDigest(), digest);
        EXPECT_EQ(doc.updates, 1) << "its views show it again either way";
    }
}

}  // namespace

namespace {

// A file of qorios' save-back kinds (`kind` into `path`, numpy's
// left-to-right mirror of its samples beside it), and whether `path` holds
// that mirror in the file's own dtype.
void MakeSaveBackFile(const std::string& kind, const fs::path& path) {
    // The script also writes the mirrored samples to the path with ".npy" appended, which
    // HoldsItsMirror reads later. The assertion below leaves only this helper on failure, not the
    // calling test.
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py", "make", kind, path.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
}

bool HoldsItsMirror(const fs::path& path) {
    // Compares the file with the mirror stored when it was made, so it holds after an odd number
    // of Mirror runs and fails after an even one.
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py",
                                            "equal", path.string(), path.string() + ".npy"});
    EXPECT_EQ(r.exit_code, 0) << path << "\n" << r.out;
    return r.exit_code == 0;
}

// 左右反転 of every plane.
bool Mirror(int, CZylImage& image) {
    // Swaps each pixel of the left half with its partner on the right, reading both before writing
    // either. With a width of 5, columns 0 and 1 trade places with 4 and 3, and column 2 stays.
    const int w = image.GetWidth();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < w / 2; ++x) {
                const float a = image.GetPixelGrayRaw(x, y, p), b = image.GetPixelGrayRaw(w - 1 - x, y, p);
                image.SetPixelGrayRaw(x, y, b, p);
                image.SetPixelGrayRaw(w - 1 - x, y, a, p);
            }
    return true;
}

}  // namespace

// A batch over its sources with the stored save options at their defaults
// (8 bits): a 16-bit and a signed 16-bit TIFF keep their type and values.
// A source that loses part of itself whatever is written (a PNG's
// transparency) is named in one question after the overwrite question, No
// the default: No runs nothing; Yes writes every file without a further
// question. Written into the sources' own folder the same sources count;
// into another folder none does.
TEST(BatchFrameOverwrite, SourcesKeepTheirFormatAndWhatTheyLoseIsAskedOnce) {
    (void)lumivex::CRegistry::RemoveRegKey("IO");  // the stored options at their defaults
    const fs::path dir = lumivex::test::MakeTempDir("bfover");
    BatchFrame frame{Manager()};
    frame.Targets().m_bShowErrors = 0;
    frame.SetRawSetting([](const std::string&) { return 1; });
    for (const auto& [kind, name] : {std::pair{"grey16", "a.tif"}, std::pair{"signed16", "b.tif"}}) {
        MakeSaveBackFile(kind, dir / name);
        frame.Targets().AddFile((dir / name).string());
    }
    std::vector<std::pair<std::string, unsigned>> asked;
    // Captured by reference, so changing it later changes the answer without setting the asker
    // again.
    int lossAnswer = IDNO;
    frame.SetAsker([&](const std::string& text, unsigned type) {
        asked.emplace_back(text, type);
        // The overwrite question is always accepted, and any other text gets lossAnswer. With No,
        // an unexpected question therefore also stops the run.
        return IdOf(text) == IDS_OVERWRITE_SOURCES ? IDYES : lossAnswer;
    });
    frame.m_nOutput = kOutputOverwrite;
    ASSERT_TRUE(frame.CheckValue());
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_TRUE(frame.ImageProc(Mirror));
    // The count is still 1 after the run: nothing was asked while writing.
    EXPECT_EQ(asked.size(), 1u) << asked.back().first;
    EXPECT_TRUE(HoldsItsMirror(dir / "a.tif"));
    EXPECT_TRUE(HoldsItsMirror(dir / "b.tif"));

    MakeSaveBackFile("greyalpha", dir / "c.png");
    frame.Targets().AddFile((dir / "c.png").string());
    // The bytes before the refused check; they must be the same afterwards, as No may not touch
    // the file.
    const std::string png = lumivex::test::ReadBytes(dir / "c.png");
    asked.clear();
    EXPECT_FALSE(frame.CheckValue());
    ASSERT_EQ(asked.size(), 2u);
    // The message lists the path and, on the next line, what would be lost. The TIFF sources lose
    // nothing and must not appear in it.
    EXPECT_NE(asked[1].first.find((dir / "c.png").string() + "\n・透明度 (アルファチャンネル)"), std::string::npos)
        << asked[1].first;
    EXPECT_EQ(asked[1].first.find("a.tif"), std::string::npos) << asked[1].first;
    // The mask keeps the button set and the default button and drops bits 4 to 7, where the icon
    // is, so the icon may change without failing the test.
    EXPECT_EQ(asked[1].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
    EXPECT_EQ(lumivex::test::ReadBytes(dir / "c.png"), png);

    lossAnswer = IDYES;
    asked.clear();
    ASSERT_TRUE(frame.CheckValue());
    ASSERT_TRUE(frame.ImageProc(Mirror));
    EXPECT_EQ(asked.size(), 2u) << asked.back().first;
    // Only the PNG is checked this time: the two TIFF files have now been mirrored twice and hold
    // their first values again.
    EXPECT_TRUE(HoldsItsMirror(dir / "c.png"));

    // With the sources' own folder as the output folder, all three results would land on their
    // sources. Adding "out" afterwards makes it the current folder, and the list of overwritten
    // sources becomes empty.
    frame.m_nOutput = kOutputFolder;
    frame.m_folders.Add(dir.string());
    EXPECT_EQ(frame.OverwrittenSources().size(), 3u);
    fs::create_directories(dir / "out");
    frame.m_folders.Add((dir / "out").string());
    EXPECT_EQ(frame.OverwrittenSources(), std::vector<std::string>{});
}

// A FITS source with extensions after its primary image (WEIGHT, an unnamed
// image, a table STARS), mirrored by a batch that writes over its sources:
// the primary holds the mirror and every extension comes back byte for
// byte, with nothing asked beyond the overwrite question. A source whose
// extensions cannot be measured whole (cut short inside STARS) is named in
// the one question before the run, No the default: No writes nothing and
// keeps both files byte for byte.
TEST(BatchFrameOverwrite, AFitsSourceKeepsItsExtensionsOrTheirLossIsAskedFirst) {
    (void)lumivex::CRegistry::RemoveRegKey("IO");
    const fs::path dir = lumivex::test::MakeTempDir("bfext");
    // Writes a test file of the given kind, replacing one of the same name, which is how a.fits is
    // put back to its first state further down.
    const auto make = [&](const char* kind, const char* name) {
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/fits_extensions.py",
                                                "make", kind, (dir / name).string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    };
    BatchFrame frame{Manager()};
    frame.Targets().m_bShowErrors = 0;
    make("whole", "a.fits");
    frame.Targets().AddFile((dir / "a.fits").string());
    std::vector<std::pair<std::string, unsigned>> asked;
    frame.SetAsker([&](const std::string& text, unsigned type) {
        asked.emplace_back(text, type);
        // Anything but the overwrite question is declined, so the first run can complete only if
        // no loss is reported for the whole file.
        return IdOf(text) == IDS_OVERWRITE_SOURCES ? IDYES : IDNO;
    });
    frame.m_nOutput = kOutputOverwrite;
    ASSERT_TRUE(frame.CheckValue());
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_TRUE(frame.ImageProc(Mirror));
    EXPECT_EQ(asked.size(), 1u) << asked.back().first;
    // The script judges the written file by itself, both the mirrored primary image and the
    // extensions after it.
    const auto checked = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/fits_extensions.py", "check", (dir / "a.fits").string()});
    EXPECT_EQ(checked.exit_code, 0) << checked.out;

    // Made anew, because the run above has already mirrored it; the byte comparison below needs a
    // known starting point.
    make("whole", "a.fits");
    make("damaged", "b.fits");
    frame.Targets().AddFile((dir / "b.fits").string());
    // Both files are kept, not just the damaged one: the refusal covers the whole batch, including
    // the source that would have lost nothing.
    const std::string a = lumivex::test::ReadBytes(dir / "a.fits"), b = lumivex::test::ReadBytes(dir / "b.fits");
    asked.clear();
    EXPECT_FALSE(frame.CheckValue());
    ASSERT_EQ(asked.size(), 2u);
    // An extension without a name is listed by its HDU number, here 2, between the two named ones.
    EXPECT_NE(asked[1].first.find((dir / "b.fits").string() + "\n・拡張 HDU (WEIGHT、HDU 2、STARS)"), std::string::npos)
        << asked[1].first;
    EXPECT_EQ(asked[1].first.find("a.fits"), std::string::npos) << asked[1].first;
    EXPECT_EQ(asked[1].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
    EXPECT_EQ(lumivex::test::ReadBytes(dir / "a.fits"), a);
    EXPECT_EQ(lumivex::test::ReadBytes(dir / "b.fits"), b);
}

namespace {

// The FITS kinds of the save-back files a document holds in float: every
// stored form of BITPIX 8, 16 and 32.
const char* const kFitsForms[] = {"fits8",          "fits8signed",  "fits8scaled",  "fits8offset",  "fits16",
                                  "fits16unsigned", "fits16low",    "fits16scaled", "fits16offset", "fits32",
                                  "fits32unsigned", "fits32scaled", "fits32offset"};

// Whether `path` holds the mirror of `original`'s values under its BITPIX,
// BSCALE and BZERO (`factor` 1), or the mirror times `factor` as 32-bit
// floats, fitsverify clean either way.
bool HoldsTheMirrorOf(const fs::path& path, const fs::path& original, double factor) {
    // `factor` only chooses between the two comparisons. The script's arguments are fixed at 1.5
    // and -32, the BITPIX of 32-bit floats, so another factor would need a change here too.
    const std::string script = LUMIVEX_SOURCE_DIR "/qorios/tests/save_back_files.py";
    const auto r =
        factor == 1.0
            ? lumivex::test::RunChild({LUMIVEX_PYTHON, script, "equal", path.string(), original.string() + ".npy"})
            : lumivex::test::RunChild(
                  {LUMIVEX_PYTHON, script, "times", path.string(), original.string() + ".held.npy", "1.5", "-32"});
    EXPECT_EQ(r.exit_code, 0) << path << "\n" << r.out;
    return r.exit_code == 0;
}

// Gives values that the stored form cannot hold: a 3 in a plain integer file becomes 4.5. This
// forces the change to floats, while Mirror alone only moves values that already fit.
bool MirrorTimesOneAndAHalf(int n, CZylImage& image) {
    Mirror(n, image);
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                image.SetPixelGrayRaw(x, y, image.GetPixelGrayRaw(x, y, p) * 1.5f, p);
    return true;
}

}  // namespace

// A batch overwriting FITS sources of every stored form (plain, unsigned and
// signed by BZERO, scaled by BSCALE, with an offset) keeps each file's BITPIX,
// BSCALE and BZERO with the mirrored values as they were; values times 1.5,
// off every file's grid, are written as floats, exactly. Nothing but the
// overwrite question is asked.
TEST(BatchFrameOverwrite, FitsSourcesKeepTheirStoredForm) {
    (void)lumivex::CRegistry::RemoveRegKey("IO");
    const fs::path dir = lumivex::test::MakeTempDir("bffits");
    // The originals and their .npy files stay in "made" and are never listed, so they remain as
    // the reference for both passes.
    fs::create_directories(dir / "made");
    for (const char* kind : kFitsForms) MakeSaveBackFile(kind, dir / "made" / (std::string(kind) + ".fits"));
    for (const double factor : {1.0, 1.5}) {
        SCOPED_TRACE(factor == 1.0 ? "mirrored" : "times 1.5");
        BatchFrame frame{Manager()};
        frame.Targets().m_bShowErrors = 0;
        frame.SetRawSetting([](const std::string&) { return 1; });
        for (const char* kind : kFitsForms) {
            const std::string name = std::string(kind) + ".fits";
            // Overwrites the results of the first pass, so that the second also starts from the
            // integer files and not from files already mirrored.
            fs::copy_file(dir / "made" / name, dir / name, fs::copy_options::overwrite_existing);
            frame.Targets().AddFile((dir / name).string());
        }
        std::vector<std::string> asked;
        frame.SetAsker([&](const std::string& text, unsigned) {
            // The expected question is answered without being recorded. Anything else is recorded
            // and declined, so it shows up in the check for an empty list.
            if (IdOf(text) == IDS_OVERWRITE_SOURCES) return IDYES;
            asked.push_back(text);
            return IDNO;
        });
        frame.m_nOutput = kOutputOverwrite;
        ASSERT_TRUE(frame.CheckValue());
        ASSERT_TRUE(frame.ImageProc(factor == 1.0 ? Mirror : MirrorTimesOneAndAHalf));
        EXPECT_EQ(asked, std::vector<std::string>{});
        for (const char* kind : kFitsForms) {
            const std::string name = std::string(kind) + ".fits";
            // The written file is compared with the data kept beside its original in "made", since
            // the copy itself has no .npy file next to it.
            EXPECT_TRUE(HoldsTheMirrorOf(dir / name, dir / "made" / name, factor)) << kind;
        }
    }
}
