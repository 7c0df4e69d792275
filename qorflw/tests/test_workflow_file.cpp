// The workflow file: its bytes, the reading rules with their refusals, and
// saving that never destroys the file it replaces.
#include "WorkflowFakes.h"

#include "TestSupport.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorflw/WorkflowFile.h"
#include "qorios/FileIoUi.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace wf = lumivex::wf;
using dcmtest::Prompter;

// Runs the case under a locale whose decimal mark is a comma.
struct GermanLocale {
    // The query with a null locale runs before the constructor body changes anything. Its result
    // is copied because the returned buffer may be overwritten by the next setlocale call.
    std::string old = std::setlocale(LC_ALL, nullptr);
    GermanLocale() { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    ~GermanLocale() { std::setlocale(LC_ALL, old.c_str()); }
};

// Binary mode keeps CR LF as two bytes, so comparisons see the line ends as stored. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller goes on. Earlier content is truncated.
void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Takes every step in list order, whether checked or not.
std::vector<std::string> Scripts(CPrcWorkFlow& flow) {
    std::vector<std::string> out;
    for (int i = 0; i < flow.GetCount(); ++i) out.push_back(flow.GetAt(i).strScript);
    return out;
}

TEST(WorkflowFile, BytesWritten) {
    // With a comma as the decimal mark, the header must still say 10.0.
    GermanLocale german;
    struct Case {
        std::string description;
        std::vector<std::string> scripts;
        std::string bytes;
    };
    // The third row is used again by index after the loop, so a new row belongs behind it.
    const Case cases[] = {
        {"", {}, "# Lumivex Script 10.0\r\n"},
        {"", {"Sharp Value=1"}, "# Lumivex Script 10.0\r\nSharp Value=1\r\n"},
        // Three steps with a two-line description: five lines.
        {"Erste Zeile\r\nzweite 1,5",
         {"Sharp Value=1", "Rotate90 Mode=CW", "Level Min=0.5"},
         "# Lumivex Script 10.0\r\n# Erste Zeile\\nzweite 1,5\r\nSharp Value=1\r\nRotate90 Mode=CW\r\n"
         "Level Min=0.5\r\n"},
        // UTF-8 passes through unchanged, without a byte-order mark.
        {"月の写真", {"Blur File=\"月 1.fts\""}, "# Lumivex Script 10.0\r\n# 月の写真\r\nBlur File=\"月 1.fts\"\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(wf::WorkflowFileText(c.description, c.scripts), c.bytes);
    // The way back: the two characters \n in the file's description line become CR LF again, and
    // the comma in "1,5" stays.
    EXPECT_EQ(wf::DescriptionFromFile(wf::ParseWorkflowText(cases[2].bytes).description), "Erste Zeile\r\nzweite 1,5");
}

TEST(WorkflowFile, ReadingRules) {
    GermanLocale german;
    wftest::FakeDialogs fakes;
    const std::string header = "# Lumivex Script 10.0\r\n";
    // Only the fixed start of the message; the cases append the offending line to it.
    const std::string unreadable = "スクリプトに読み取れない行が含まれています。: ";
    const std::string badHeader = lumivex::FileioMessageText(7);
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        std::vector<std::string> scripts;
        std::string message;  // the start of the one message shown; empty: none
    };
    const Case cases[] = {
        {"empty file", "", 1, {}, ""},
        {"header only", header, 1, {}, ""},
        {"header without line end", "# Lumivex Script 10.0", 1, {}, ""},
        {"steps with LF only",
         "# Lumivex Script 10.0\nSharp Value=1\nRotate180\n",
         1,
         {"Sharp Value=1", "Rotate180"},
         ""},
        {"description and comment",
         header + "# a\\nb\r\nSharp Value=1\r\n#comment\r\nFlip Mode=Vertical\r\n",
         1,
         {"Sharp Value=1", "Flip Mode=Vertical"},
         ""},
        {"case of command names",
         header + "sHARP Value=2\r\nrotate90 Mode=CW\r\n",
         1,
         {"sHARP Value=2", "rotate90 Mode=CW"},
         ""},
        {"version 9.0", "# Lumivex Script 9.0\r\nSharp\r\n", 1, {"Sharp"}, ""},
        {"version 9,5 read as 9", "# Lumivex Script 9,5\r\nSharp\r\n", 1, {"Sharp"}, ""},
        {"no version", "# Lumivex Script\r\nSharp\r\n", 1, {"Sharp"}, ""},
        {"version 10.5", "# Lumivex Script 10.5\r\nSharp\r\n", 0, {}, badHeader},
        {"version 11", "# Lumivex Script 11\r\n", 0, {}, badHeader},
        {"no header", "Sharp Value=1\r\n", 0, {}, badHeader},
        {"header after text", "x # Lumivex Script 10.0\r\n", 0, {}, unreadable + "x # Lumivex Script 10.0"},
        {"indented comment", header + "Sharp\r\n #c\r\n", 0, {}, unreadable + " #c"},
        {"blank line", header + "Sharp\r\n\r\nBlur\r\n", 0, {}, unreadable},
        {"unknown command", header + "Sharp\r\nFoo Bar=1\r\n", 0, {}, unreadable + "Foo Bar=1"},
    };
    // All cases write to the same w.lvs, each replacing the one before.
    const fs::path dir = lumivex::test::MakeTempDir("wf-read");
    for (const auto& c : cases) {
        const fs::path file = dir / "w.lvs";
        WriteAll(file, c.bytes);
        // Made anew for each case, so that texts holds only the messages of this one load.
        Prompter prompter;
        CPrcWorkFlow flow(nullptr);
        SWorkFlowItem earlier;
        earlier.strScript = "Blur Radius=1";
        flow.Add(earlier);  // an unreadable line clears even earlier steps
        EXPECT_EQ(flow.LoadScript(file.string()), c.result) << c.what;
        // Loading appends. "steps with LF only" ends as Blur, Sharp, Rotate180; "unknown command"
        // ends empty, losing both the earlier Blur and the Sharp line read before the bad one.
        std::vector<std::string> expected = c.scripts;
        // A refused header leaves the list as it was.
        if (c.result || c.message == badHeader) expected.insert(expected.begin(), "Blur Radius=1");
        EXPECT_EQ(Scripts(flow), expected) << c.what;
        for (int i = 0; i < flow.GetCount(); ++i) EXPECT_EQ(flow.GetAt(i).bCheck, 1) << c.what;
        if (c.message.empty()) {
            EXPECT_TRUE(prompter.texts.empty()) << c.what;
        } else {
            ASSERT_EQ(prompter.texts.size(), 1u) << c.what;
            // rfind with position 0 matches only at the start, which makes this a prefix test. The
            // "blank line" case can show nothing beyond the fixed text.
            EXPECT_EQ(prompter.texts[0].rfind(c.message, 0), 0u) << c.what << ": " << prompter.texts[0];
        }
    }
    Prompter prompter;
    CPrcWorkFlow flow(nullptr);
    // A file that is not there is refused without a message, unlike a file with bad content.
    EXPECT_EQ(flow.LoadScript((dir / "missing.lvs").string()), 0);
    EXPECT_TRUE(prompter.texts.empty());
}

TEST(WorkflowFile, StepsKeepTheirDialogFlagAndDisplayText) {
    wftest::FakeDialogs fakes;
    const fs::path file = lumivex::test::MakeTempDir("wf-flags") / "w.lvs";
    // The lower-case "sharp" must still find its dialog, while the step keeps the spelling of the
    // file.
    WriteAll(file, "# Lumivex Script 10.0\r\nsharp Value=1\r\nRotate90 Mode=CCW\r\n");
    CPrcWorkFlow flow(nullptr);
    ASSERT_EQ(flow.LoadScript(file.string()), 1);
    EXPECT_EQ(flow.GetAt(0).bUseDlg, 1);
    // This text comes from FakeDialog::ScriptToCmd, which puts the class name in brackets before
    // the script. Rotate90 uses no dialog, so its text is made without the fake.
    EXPECT_EQ(flow.GetAt(0).strCmd, "[CDlgSharp] sharp Value=1");
    EXPECT_EQ(flow.GetAt(1).bUseDlg, 0);
    EXPECT_EQ(flow.GetAt(1).strCmd, "90度回転 方向=反時計回り");
    EXPECT_EQ(flow.GetAtCmd(1), "90度回転 方向=反時計回り");
    // Two steps were loaded, so index 2 is the first one past the end.
    EXPECT_THROW(flow.GetAt(2), std::out_of_range);
    EXPECT_THROW(flow.RemoveAt(-1), std::out_of_range);
}

TEST(WorkflowFile, PythonWrittenFileAndRoundTrip) {
    wftest::FakeDialogs fakes;
    const fs::path dir = lumivex::test::MakeTempDir("wf-py");
    const fs::path py = dir / "py.lvs";
    // The backslashes are unescaped twice: four here are two in the Python source and one in the
    // written file, followed by the letter n. The newline argument makes Python write each line
    // end as CR LF.
    const std::string script =
        "import sys\n"
        "lines = ['# Lumivex Script 10.0', '# Mond\\\\nSonne', 'Sharp Value=1', 'Blur File=\"月 1.fts\"', "
        "'Rotate180']\n"
        "open(sys.argv[1], 'w', encoding='utf-8', newline='\\r\\n').write('\\n'.join(lines) + '\\n')\n";
    WriteAll(dir / "w.py", script);
    ASSERT_EQ(std::system((std::string(LUMIVEX_PYTHON) + " " + (dir / "w.py").string() + " " + py.string()).c_str()),
              0);
    CPrcWorkFlow flow(nullptr);
    ASSERT_EQ(flow.LoadScript(py.string()), 1);
    const std::vector<std::string> steps = {"Sharp Value=1", "Blur File=\"月 1.fts\"", "Rotate180"};
    EXPECT_EQ(Scripts(flow), steps);
    // Unchecked steps are saved too and come back checked; the bytes are the
    // Python file's own.
    flow.GetAt(1).bCheck = 0;
    const fs::path saved = dir / "saved.lvs";
    // The CR LF in this description is stored as the two characters \n, which is what the Python
    // script wrote, so the files can match byte for byte.
    ASSERT_EQ(flow.SaveScript(saved.string(), "Mond\r\nSonne"), 1);
    EXPECT_EQ(ReadAll(saved), ReadAll(py));
    // A second object is needed because loading into the first would append to its three steps.
    CPrcWorkFlow again(nullptr);
    ASSERT_EQ(again.LoadScript(saved.string()), 1);
    EXPECT_EQ(Scripts(again), steps);
    // The check mark is not part of the file, so the 0 set before saving is lost and loading sets
    // 1.
    EXPECT_EQ(again.GetAt(1).bCheck, 1);
}

TEST(WorkflowFile, SavingKeepsTheOldFileOnFailureAndItsPermissions) {
    const fs::path dir = lumivex::test::MakeTempDir("wf-save");
    const fs::path file = dir / "w.lvs";
    const std::string old = "# Lumivex Script 10.0\r\nSharp Value=1\r\n";
    WriteAll(file, old);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    CPrcWorkFlow flow(nullptr);
    SWorkFlowItem item;
    // 65536 digits, far more than the 4096 bytes the child process may write, so the save cannot
    // complete there.
    item.strScript = "Blur Radius=" + std::string(1 << 16, '9');
    flow.Add(item);
    // A save cut short by the file-size limit: the write fails half-way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child because it holds for the whole process and would also stop the
    // later complete save. The child leaves through _exit, so it neither runs the remaining tests
    // nor flushes output buffers copied from the parent.
    if (child == 0) {
        // By default this signal ends the process; ignored, it lets the write return an error that
        // SaveScript has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(flow.SaveScript(file.string(), "") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status is only meaningful after a normal exit, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with 0 when SaveScript returned 0, that is, when the failure was reported.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut save reported success";
    EXPECT_EQ(ReadAll(file), old);
    // Counts the folder's entries: only w.lvs may be there. This has to come before d.lvs is
    // created below.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file was left";
    // A complete save replaces it and keeps its permissions.
    ASSERT_EQ(flow.SaveScript(file.string(), ""), 1);
    EXPECT_EQ(ReadAll(file), "# Lumivex Script 10.0\r\n" + item.strScript + "\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A folder in the target's place is refused and stays.
    fs::create_directory(dir / "d.lvs");
    EXPECT_EQ(flow.SaveScript((dir / "d.lvs").string(), ""), 0);
    EXPECT_TRUE(fs::is_directory(dir / "d.lvs"));
}

TEST(WorkflowFile, Names) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"Mond", true},
        {"  Mond  ", true},
        {"", false},
        {"   ", false},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a,b", false},
        {"a;b", false},
        {"a*b", false},
        {"a?b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {std::string(128, 'x'), true},
        {std::string(129, 'x'), false},
        {[] {
             // 128 characters of three UTF-8 bytes each make 384 bytes, and the name is still
             // valid: the limit of 128 counts characters, not bytes.
             std::string s;
             for (int i = 0; i < 128; ++i) s += "月";
             return s;
         }(),
         true},
    };
    // Blanks around a name are accepted, but a name of blanks alone is refused like an empty one.
    for (const auto& c : cases) EXPECT_EQ(wf::IsValidWorkflowName(c.name), c.valid) << c.name;
    EXPECT_EQ(wf::TrimName("  Mond \t"), "Mond");
}

}  // namespace
