// The solver over the astrometry.net tools: the tool runner with small
// helper scripts, the tools' argument lists through a fake installation
// whose tools record their argv, the installation and index search, the
// engine switch, the solution reader against astropy
// (make_wcs_fixtures.py), cancelling with a fake engine, and real solves
// with Debian's tools on fields rendered with astropy (make_star_fixtures.py).

#include "ChildProcess.h"
#include "TestSupport.h"
#include "platform/CLocaleText.h"
#include "qorimg/ZylImage.h"
#include "qorimp/AstrometryNetExecutor.h"
#include "qorimp/AstrometryNetMatching.h"
#include "qorimp/CommandLineExecutor.h"
#include "qorimp/SwitchableMatching.h"
#include "qorimp/Trabek2Matching.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kWcs = WCS_FIXTURES;
const fs::path kStars = STAR_FIXTURES;

// A file that does not exist reads as empty text, so a test can poll a log before its first entry
// has created it.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteScript(const fs::path& p, const std::string& body) {
    fs::create_directories(p.parent_path());
    {
        // The inner block closes the stream before the script is used. Otherwise its text might
        // still sit in the buffer, and Linux refuses to execute a file that is open for writing.
        std::ofstream out(p);
        out << "#!/bin/sh\n" << body;
    }
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The NUL-separated argv a fake tool recorded.
std::vector<std::string> Recorded(const fs::path& p) {
    // The fake tools end each argument with a NUL, so blanks and line breaks inside one survive,
    // and an empty argument gives an empty element. A run without arguments also gives one empty
    // element, as printf applies its format once.
    std::vector<std::string> out;
    const std::string all = ReadAll(p);
    std::size_t a = 0;
    while (a < all.size()) {
        const std::size_t b = all.find('\0', a);
        out.push_back(all.substr(a, b - a));
        a = b + 1;
    }
    return out;
}

// The list includes the descriptor that reads the folder itself. It takes the lowest free number,
// so two lists are equal when nothing was opened or left open between them.
std::set<std::string> OpenDescriptors() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) out.insert(e.path().filename().string());
    return out;
}

// Polls up to a minute; the machine may be slow or loaded.
template <class F>
bool Eventually(F f) {
    for (int i = 0; i < 1200; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more look after the last pause, so a change during it still counts.
    return f();
}

// Keeps the chunks apart, so that a test can check their number and size as well as the joined
// text.
struct Collector : CommandLineExecutor {
    std::vector<std::string> chunks;
    void OnOutput(const std::uint8_t* d, std::uint32_t n) override {
        chunks.emplace_back(reinterpret_cast<const char*>(d), n);
    }
    std::string All() const {
        std::string s;
        for (const auto& c : chunks) s += c;
        return s;
    }
};

// One image memory for the program: images hold no reference to it.
const std::shared_ptr<CVmManager>& Manager() {
    // The first caller builds the manager and later tests share it; a static local is set up once
    // even if threads race for it.
    static const std::shared_ptr<CVmManager> m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("vm").string();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

// Every message posted to it, in order.
struct Recorder : lumivex::msg::MessageTarget {
    // The LPARAM is dropped, so comparing two recordings compares the message numbers and their
    // WPARAMs only.
    std::vector<std::pair<std::uint32_t, lumivex::msg::WPARAM>> got;
    lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM) override {
        got.emplace_back(m, w);
        return 0;
    }
};

// A settings fixture that forgets the "Astrometry" section afterwards.
class AstrometrySettings : public ::testing::Test {
protected:
    // Runs after a failed test as well, so a Method or InstallDir set by one test cannot steer the
    // next.
    void TearDown() override { (void)CRegistry::RemoveRegKey("Astrometry"); }
    static void Set(const std::string& name, const std::string& value) {
        // A failed ASSERT leaves only this helper; the calling test goes on without the setting.
        ASSERT_EQ(CRegistry::Write("Astrometry", name, value), 1);
    }
};

// A fake installation: bin/image2xy, bin/solve-field and
// bin/astrometry-engine record their argv in <tool>.args beside bin; the
// index folder is <root>/index (named by etc/astrometry.cfg).
struct FakeInstall {
    fs::path root;
    // The engine script records its arguments first and then runs engineBody, where $1 is the .axy
    // file, $2 is -C and $3 the cancel file. The default body succeeds without writing a solution,
    // so a solve with it finishes unmatched.
    explicit FakeInstall(const std::string& engineBody = "exit 0\n") {
        root = lumivex::test::MakeTempDir("install");
        for (const char* tool : {"image2xy", "solve-field"})
            WriteScript(root / "bin" / tool,
                        "printf '%s\\0' \"$@\" > '" + (root / tool).string() + ".args'\nprintf '" + tool + " ran'\n");
        WriteScript(root / "bin" / "astrometry-engine",
                    "printf '%s\\0' \"$@\" > '" + (root / "astrometry-engine").string() + ".args'\n" + engineBody);
        fs::create_directories(root / "etc");
        fs::create_directories(root / "index");
        // The unnamed stream closes at the end of this statement, so the configuration is complete
        // before it is read.
        std::ofstream(root / "etc" / "astrometry.cfg") << "add_path " << (root / "index").string() << "\n";
    }
    // A tool overwrites its record on each run, so this gives the arguments of the latest one.
    std::vector<std::string> Args(const std::string& tool) const { return Recorded(root / (tool + ".args")); }
};

// --- The tool runner ---

TEST(CommandLineRunner, StreamsBothOutputsAndAnswersByTheExitStatus) {
    const fs::path dir = lumivex::test::MakeTempDir("runner");
    // result is what Execute should answer: true for exit status 0, false for status 1 and for
    // death by a signal. Text printed before a failure still has to arrive.
    struct Case {
        const char* name;
        std::string body;
        bool result;
        std::string output;
    } cases[] = {
        {"both-then-1", "printf 'to out;'\nprintf 'to err;' >&2\nprintf 'out again'\nexit 1\n", false,
         "to out;to err;out again"},
        {"silent", "exit 0\n", true, ""},
        {"signal", "printf x\nkill -9 $$\n", false, "x"},
        // The grandchild keeps the pipe's write end after the script ended
        // and writes only once the script has written: its text still
        // arrives, as reading lasts until every holder closed.
        {"grandchild",
         "(while [ ! -e '" + (dir / "wrote").string() + "' ]; do sleep 0.05; done; sleep 0.2; printf late) &\n" +
             "printf early\ntouch '" + (dir / "wrote").string() + "'\n",
         true, "earlylate"},
        {"stdin-empty", "cat\nprintf done\n", true, "done"},
    };
    // The cat of the last case ends only if the tool finds its standard input at end of file. With
    // an inherited terminal it would wait for keys and the test would hang.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir / c.name;
        WriteScript(script, c.body);
        // Taken before the run and compared after it: a pipe end left open in this process would
        // show up as an extra number.
        const auto before = OpenDescriptors();
        Collector r;
        EXPECT_EQ(r.Execute(script, {}), c.result);
        EXPECT_EQ(r.All(), c.output);
        // The joined text cannot tell no call from a call with zero bytes, so the silent tool is
        // checked for having caused no chunk.
        if (c.output.empty()) {
            EXPECT_TRUE(r.chunks.empty());
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
    Collector missing;
    EXPECT_FALSE(missing.Execute(dir / "no such tool", {}));
    EXPECT_TRUE(missing.chunks.empty());
}

// The numbers 1 to 30000 with their line ends make 168894 bytes, at least 165 chunks. That is more
// than the usual 64 KiB of a Linux pipe, so the runner has to read while the tool is still
// writing.
TEST(CommandLineRunner, ChunksArriveInOrderAndAtMost1024Bytes) {
    const fs::path dir = lumivex::test::MakeTempDir("runner");
    WriteScript(dir / "count", "seq 1 30000\n");
    Collector r;
    ASSERT_TRUE(r.Execute(dir / "count", {}));
    std::string expected;
    for (int i = 1; i <= 30000; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(r.All(), expected);
    EXPECT_GT(r.chunks.size(), 1u);
    for (const auto& c : r.chunks) EXPECT_LE(c.size(), 1024u);
}

TEST(CommandLineRunner, ArgumentsArriveAsOneElementEachAndNoOtherDescriptor) {
    const fs::path dir = lumivex::test::MakeTempDir("runner dir");
    const fs::path marker = dir / "FILE";
    WriteScript(dir / "record me",
                "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                "[ -e /proc/$$/fd/$LEAK ] && printf leaked\nexit 0\n");
    // A descriptor the caller opened without close-on-exec.
    const int leak = ::open("/dev/null", O_RDONLY);
    // 0 to 2 are the standard streams, which the tool has open anyway; one of them would look like
    // a leak.
    ASSERT_GE(leak, 3);
    ::setenv("LEAK", std::to_string(leak).c_str(), 1);
    // The arguments hold what a shell would act on: blanks, quotes, a second command that would
    // create the marker file, an empty word, a pipe sign and a line break. Each has to arrive as
    // one unchanged element.
    const std::vector<fs::path> args{"plain", "with blank", "a \"quoted\" one", "x; touch " + marker.string(),
                                     "",      "a|b&c\nd"};
    Collector r;
    EXPECT_TRUE(r.Execute(dir / "record me", args));
    ::close(leak);
    // The script prints "leaked" if the caller's descriptor number is open in it, so empty output
    // means it was not handed on.
    EXPECT_EQ(r.All(), "");
    const auto got = Recorded(dir / "args");
    ASSERT_EQ(got.size(), args.size());
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(got[i], args[i].string());
    EXPECT_FALSE(fs::exists(marker));
}

TEST(CommandLineRunner, QuoteIfSpacedAndTheDataFolder) {
    // Only a blank brings quotes. A tab or an inner quote changes nothing and nothing is escaped,
    // so the result is text to read and not a form to split again.
    EXPECT_EQ(QuoteIfSpaced("a b"), "\"a b\"");
    EXPECT_EQ(QuoteIfSpaced("a\tb"), "a\tb");
    EXPECT_EQ(QuoteIfSpaced("a\"b"), "a\"b");
    EXPECT_EQ(QuoteIfSpaced(""), "");
    const fs::path data = lumivex::test::MakeTempDir("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(MakeLocalAppDataPath("/A/b/c", "f.log"), (data / "A/b/c/f.log").string());
    EXPECT_TRUE(fs::is_directory(data / "A/b/c"));
    // A plain file now stands where a folder is needed, so the folders cannot be made and the
    // answer is an empty path.
    std::ofstream(data / "file") << "x";
    EXPECT_EQ(MakeLocalAppDataPath("/file/sub", "f.log"), "");
}

TEST(RunLog, EntriesOfSeveralThreadsNeverInterleave) {
    const fs::path dir = lumivex::test::MakeTempDir("log");
    // With two lines per message, an entry written by another thread between them would break the
    // strict alternation checked below.
    const std::string message = "a message\nwith a second line";
    {
        lumivex::logging::Logger log(dir / "x.log");
        ASSERT_TRUE(log.IsOpen());
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&] {
                for (int i = 0; i < 200; ++i) log.Debug(message);
            });
        // The threads use log by reference, so they have to end before the block destroys it.
        for (auto& w : writers) w.join();
    }
    std::istringstream in(ReadAll(dir / "x.log"));
    // The first line carries the time to the millisecond, the thread's number and the level; the
    // message's second line follows without a prefix. Four threads with 200 entries each make the
    // 800 counted.
    const std::regex first(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}:\d+:DEBUG:a message$)");
    int entries = 0;
    for (std::string a, b; std::getline(in, a);) {
        ASSERT_TRUE(std::regex_match(a, first)) << a;
        ASSERT_TRUE(std::getline(in, b));
        ASSERT_EQ(b, "with a second line");
        ++entries;
    }
    EXPECT_EQ(entries, 800);
    lumivex::logging::Logger none("");
    EXPECT_FALSE(none.IsOpen());
}

// --- The tools' argument lists ---

class ToolArguments : public AstrometrySettings {};

TEST_F(ToolArguments, Image2xyFactor) {
    FakeInstall fake;
    AstrometryNetExecutor e;
    e.SetInstallDir(fake.root);
    const fs::path img = fake.root / "job one.fits";
    // The runs overwrite one record, so the order matters: if the run with 1 failed to record, the
    // "-d 3" of the run before it would still be there and the comparison would fail.
    for (int factor : {2, 3, 1, 0, -1}) {
        SCOPED_TRACE(factor);
        ASSERT_TRUE(e.RunImage2xy(img, factor));
        std::vector<std::string> expected;
        // A factor of 1 or less means no downsampling and leaves the option out entirely, rather
        // than passing "-d 1" or a negative number.
        if (factor > 1) expected = {"-d", std::to_string(factor)};
        expected.push_back("-O");
        expected.push_back(img.string());
        EXPECT_EQ(fake.Args("image2xy"), expected);
    }
}

TEST_F(ToolArguments, AugmentFormsCpuLimitsScalesAndFlags) {
    FakeInstall fake;
    // The file name carries both kinds of quote and a shell command. If a shell ever read it,
    // touch would create X.xy.fits, which the end of the test looks for.
    const std::string xy = (fake.root / "a b'c\"; touch X.xy.fits").string();
    const std::string axy = (fake.root / "job.axy").string(), wcs = (fake.root / "job.wcs").string();
    // The arguments that end each call: the outputs that are not wanted are turned off with
    // "none", and the source list comes last.
    const std::vector<std::string> tail{"--corr", "none",         "--match", "none",       "--rdls", "none", "--solved",
                                        "none",   "--index-xyls", "none",    "--new-fits", "none",   xy};
    auto expect = [&](std::vector<std::string> head, const std::vector<std::string>& got) {
        head.insert(head.end(), tail.begin(), tail.end());
        EXPECT_EQ(got, head);
    };
    // A stored number is limited to 5 from above only, so 30 gives 5 while -2 passes. Text that is
    // no number counts as 0. An absent or empty value gives 10, to which the limit of 5 does not
    // apply.
    struct Limit {
        const char* stored;  // null: absent
        const char* passed;
    } limits[] = {{nullptr, "10"}, {"30", "5"}, {"5", "5"}, {"3", "3"}, {"-2", "-2"}, {"abc", "0"}, {"", "10"}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.stored ? l.stored : "(absent)");
        (void)CRegistry::DeleteValue("Astrometry", "CPULimit");
        if (l.stored) Set("CPULimit", l.stored);
        AstrometryNetExecutor e;
        e.SetInstallDir(fake.root);
        ASSERT_TRUE(e.RunAugmentXylist(xy, axy, "FLUX", wcs, false, false));
        expect({"--just-augment", "--overwrite", "--no-plots", "--axy", axy, "-s", "FLUX", "-W", wcs, "--cpulimit",
                l.passed, "--no-remove-lines", "--uniformize", "0"},
               fake.Args("solve-field"));
    }
    (void)CRegistry::DeleteValue("Astrometry", "CPULimit");
    AstrometryNetExecutor e;
    e.SetInstallDir(fake.root);
    // An empty column name leaves out -s and an empty solution path leaves out -W. With both flags
    // true, --no-remove-lines and --uniformize 0 disappear as well.
    ASSERT_TRUE(e.RunAugmentXylist(xy, axy, "", "", true, true));
    expect({"--just-augment", "--overwrite", "--no-plots", "--axy", axy, "--cpulimit", "10"}, fake.Args("solve-field"));

    // The numbers are right ascension, declination, field width and search radius. The scale
    // bounds come from the width: by default 0.5 and 5 times 2.0, so 1.0 and 10.0.
    ASSERT_TRUE(e.RunAugmentXylist(xy, axy, "FLUX", wcs, 83.8221, -5.3911, 2.0, 30.0, false, true));
    expect({"--just-augment",
            "--overwrite",
            "--no-plots",
            "--axy",
            axy,
            "-s",
            "FLUX",
            "-W",
            wcs,
            "--cpulimit",
            "10",
            "--ra",
            "83.822100",
            "--dec",
            "-5.391100",
            "--radius",
            "30.000000",
            "--scale-low",
            "1.000000",
            "--scale-high",
            "10.000000",
            "--no-remove-lines"},
           fake.Args("solve-field"));
    // The executor made earlier is used again, so the factors have to be read at the call. With a
    // width of 4.0 they give 0.25 * 4.0 = 1.0 and 1.5 * 4.0 = 6.0.
    Set("ScaleLow", "0.25");
    Set("ScaleHigh", "1.5");
    ASSERT_TRUE(e.RunAugmentXylist(xy, axy, "FLUX", wcs, 359.5, 89.25, 4.0, 12.0, true, false));
    expect({"--just-augment", "--overwrite",  "--no-plots", "--axy",        axy,         "-s",
            "FLUX",           "-W",           wcs,          "--cpulimit",   "10",        "--ra",
            "359.500000",     "--dec",        "89.250000",  "--radius",     "12.000000", "--scale-low",
            "1.000000",       "--scale-high", "6.000000",   "--uniformize", "0"},
           fake.Args("solve-field"));
    // Looks beside the fake tools and, in the next line, in the test's own working folder, the two
    // places where the command in the file name could have left its file.
    EXPECT_FALSE(fs::exists(fake.root / "X.xy.fits"));
    EXPECT_FALSE(fs::exists("X.xy.fits"));
}

TEST_F(ToolArguments, EngineCancelFileAndCancel) {
    FakeInstall fake;
    AstrometryNetExecutor e;
    e.SetInstallDir(fake.root);
    // The cancel file is expected beside the .axy file, with the extension replaced.
    const fs::path cancel = fake.root / "m31.cancel";
    e.Cancel();  // before any engine run: nothing
    EXPECT_FALSE(fs::exists(cancel));
    ASSERT_TRUE(e.RunAstrometryEngine(fake.root / "m31.axy"));
    EXPECT_EQ(fake.Args("astrometry-engine"),
              (std::vector<std::string>{(fake.root / "m31.axy").string(), "-C", cancel.string()}));
    EXPECT_FALSE(fs::exists(cancel));
    // The path of the last run stays known after it has ended, so a late Cancel still writes the
    // file.
    e.Cancel();
    EXPECT_EQ(ReadAll(cancel), "1\n");
    fs::remove(cancel);
    // The second Cancel for one run does nothing; a new run has to start before the file is
    // written again.
    e.Cancel();
    EXPECT_FALSE(fs::exists(cancel));
    // An earlier run's cancel file is not taken for this run's.
    std::ofstream(cancel) << "1\n";
    ASSERT_TRUE(e.RunAstrometryEngine(fake.root / "m31.axy"));
    EXPECT_FALSE(fs::exists(cancel));
    // A stop that came before the run knew its cancel file cancels it at once.
    e.SetStopCheck([] { return true; });
    // The run learns its cancel file first and then asks the stop check, so a stop that came too
    // early for Cancel is not lost. The fake engine ignores the file, hence the true result.
    ASSERT_TRUE(e.RunAstrometryEngine(fake.root / "m31.axy"));
    EXPECT_EQ(ReadAll(cancel), "1\n");
    fs::remove(cancel);
    e.Cancel();  // already written: nothing more
    EXPECT_FALSE(fs::exists(cancel));
}

TEST_F(ToolArguments, RunLogEntries) {
    FakeInstall fake;
    const fs::path data = lumivex::test::MakeTempDir("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const fs::path log = data / "Orlenwick/lumivex/10.0/astrometry.net.log";
    {
        AstrometryNetExecutor e;
        e.SetInstallDir(fake.root);
        ASSERT_TRUE(e.RunImage2xy(fake.root / "x y.fits", 2));
    }
    // Without the "Log" setting the executor does not even create the file.
    EXPECT_FALSE(fs::exists(log));
    Set("Log", "yes");
    {
        // The inner block destroys the executor, and with it its hold on the log, before the file
        // is read.
        AstrometryNetExecutor e;
        e.SetInstallDir(fake.root);
        ASSERT_TRUE(e.RunImage2xy(fake.root / "x y.fits", 2));
    }
    const std::string text = ReadAll(log);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // One entry each for the tool's path, its arguments and what it printed.
    ASSERT_EQ(lines.size(), 3u) << text;
    const std::regex prefix(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}:(\d+):DEBUG:(.*)$)");
    std::smatch m;
    const std::string tid0 = std::regex_match(lines[0], m, prefix) ? m[1].str() : "";
    ASSERT_FALSE(tid0.empty()) << lines[0];
    EXPECT_EQ(m[2].str(), "Exec: \"" + (fake.root / "bin/image2xy").string() + "\"");
    ASSERT_TRUE(std::regex_match(lines[1], m, prefix)) << lines[1];
    EXPECT_EQ(m[2].str(), "Args: -d 2 -O \"" + (fake.root / "x y.fits").string() + "\"");
    ASSERT_TRUE(std::regex_match(lines[2], m, prefix)) << lines[2];
    EXPECT_EQ(m[2].str(), "image2xy ran");
    EXPECT_EQ(m[1].str(), tid0);
    // The entry with the tool's output carries the number of the calling thread, so the output is
    // delivered on the thread that called RunImage2xy and not on a helper.
    EXPECT_EQ(std::to_string(::gettid()), tid0);
}

// --- Installation and index folders ---

class Installation : public AstrometrySettings {};

TEST_F(Installation, FolderAndIndexRules) {
    FakeInstall fake;
    // Repeats the expected search order: /usr/local is taken if image2xy is there, else /usr.
    const fs::path system = fs::exists("/usr/local/bin/image2xy") ? "/usr/local" : "/usr";
    Set("InstallDir", fake.root.string());
    EXPECT_EQ(CAstrometryNetMatching::GetAstrometryNetLocation(), fake.root);
    // InstallDir has to name the folder above bin. Here the tool would be looked for in bin/bin,
    // so the setting is passed over and the system's folder is used.
    Set("InstallDir", (fake.root / "bin").string());
    EXPECT_EQ(CAstrometryNetMatching::GetAstrometryNetLocation(), system);

    // The system's own configuration, the fallback of every case below.
    fs::path systemIndex = "/usr/share/astrometry";
    if (fs::exists("/etc/astrometry.cfg")) {
        std::ifstream in("/etc/astrometry.cfg");
        for (std::string l; std::getline(in, l);)
            if (l.rfind("add_path ", 0) == 0) {
                // "add_path " is nine characters long, so the folder begins at index 9.
                systemIndex = l.substr(9);
                break;
            }
    }
    Set("InstallDir", fake.root.string());
    // The first line beginning with add_path wins, after leading blanks, and blanks around the
    // folder are cut. The character after the eight letters is skipped whatever it is:
    // "add_path=/eq" gives /eq, while "add_pathX" leaves nothing and falls back to the system's
    // folder.
    struct Case {
        const char* name;
        std::string cfg;
        fs::path index;
    } cases[] = {
        {"blanks around", " \t add_path  /data/idx one \t \r\n", "/data/idx one"},
        {"comment first", "# add_path /no\ninparallel\nadd_path /yes\nadd_path /later\n", "/yes"},
        {"ninth skipped", "add_path=/eq\n", "/eq"},
        {"case-sensitive", "ADD_PATH /upper\n", systemIndex},
        {"empty folder", "add_pathX\n", systemIndex},
        {"bare", "add_path\n", systemIndex},
        {"none", "cpulimit 300\n", systemIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(fake.root / "etc" / "astrometry.cfg", std::ios::trunc) << c.cfg;
        EXPECT_EQ(CAstrometryNetMatching::GetAstrometryNetIndexLocation(), c.index);
    }
}

// --- The engine switch ---

class EngineSwitch : public AstrometrySettings {};

TEST_F(EngineSwitch, MethodToolsAndIndexTable) {
    FakeInstall complete;
    FakeInstall noIndex;
    std::ofstream(noIndex.root / "etc" / "astrometry.cfg", std::ios::trunc)
        << "add_path " << (noIndex.root / "gone").string() << "\n";
    FakeInstall noEngine;
    fs::remove(noEngine.root / "bin" / "astrometry-engine");
    // An absent method means Trabek2, whose name is matched without regard to case. Any other
    // text, even an empty one, asks for astrometry.net, which is granted only if its index folder
    // and its engine exist; otherwise the switch falls back to Trabek2.
    struct Case {
        const char* method;  // null: absent
        const FakeInstall* install;
        bool astrometryNet;
    } cases[] = {
        {nullptr, &complete, false},
        {"trabek2", &complete, false},
        {"TRABEK2", &complete, false},
        {"Trabek2", &complete, false},
        {"", &complete, true},
        {"astrometry.net", &complete, true},
        {"x", &complete, true},
        {"astrometry.net", &noIndex, false},
        {"astrometry.net", &noEngine, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method ? c.method : "(absent)") + " " + c.install->root.string());
        (void)CRegistry::DeleteValue("Astrometry", "Method");
        if (c.method) Set("Method", c.method);
        Set("InstallDir", c.install->root.string());
        CSwitchableMatching s;
        EXPECT_EQ(s.IsAstrometryNet(), c.astrometryNet);
        EXPECT_EQ(s.IsTrabek2(), !c.astrometryNet);
        EXPECT_EQ(s.IsDummyMode(), 0);
        // Create reaches the chosen solver only.
        ASSERT_EQ(s.Create(), 1);
        EXPECT_EQ(s.AstrometryNetSolver()->IsCreated(), c.astrometryNet ? 1 : 0);
        EXPECT_EQ(s.Trabek2Solver()->IsCreated(), c.astrometryNet ? 0 : 1);
        s.Destroy();
    }
    EXPECT_EQ(CAstrometryInterface::IsAstrometryNetAvailable(), false);  // noEngine is set last
}

TEST_F(EngineSwitch, ParametersReachBothSolvers) {
    CSwitchableMatching s;
    s.SetCalcParam(4096, 0, 0.0, 1, 2, 3, 7.5, 1, 0, 0.0);
    EXPECT_EQ(s.Trabek2Solver()->GetMaxResidual(), 7.5);
    EXPECT_EQ(s.Trabek2Solver()->GetStarsToReject(), 3);
    // Answers 1 although there is no such file, so this result says nothing about whether the
    // catalogue can be read.
    EXPECT_EQ(s.SetCatalogStar(0, "/no/such/catalogue.txt", 0), 1);
    // The radius reaches the astrometry.net solver: its augment step gets it.
    FakeInstall fake;
    Set("InstallDir", fake.root.string());
    // The switch object was made before this setting, yet the calls below have to reach
    // astrometry.net, so the method must not be fixed at construction.
    Set("Method", "astrometry.net");
    s.SetRetryAngle(12.0, 99.0);
    CZylImage img(Manager(), DataTypeInt8, 64, 48, 1, 1.0, 0.0, 0);
    ASSERT_EQ(s.Create(), 1);
    s.SetImageParam(83.8, -5.4, 1.5, 1.0);
    ASSERT_EQ(s.SetImage(&img, 0, {}), 1);
    ASSERT_EQ(s.Start({}), 1);
    EXPECT_EQ(s.WaitForThread(), 1);
    const auto args = fake.Args("solve-field");
    const auto r = std::find(args.begin(), args.end(), "--radius");
    ASSERT_NE(r, args.end());
    // The 12.0 was given before Create and has to outlive it. The 99.0 passed along with it must
    // not appear here.
    EXPECT_EQ(*(r + 1), "12.000000");
    const auto low = std::find(args.begin(), args.end(), "--scale-low");
    ASSERT_NE(low, args.end());
    // Half the field width of 1.5, by the default factor.
    EXPECT_EQ(*(low + 1), "0.750000");  // the field width, the height unused
    // The worker ran to its end, hence the 1 from WaitForThread, but the fake engine wrote no
    // solution. Finished and matched are separate answers.
    EXPECT_EQ(s.IsMatched(), 0);
}

// --- The solution reader ---

TEST(WcsReader, PixelToSkyAgreesWithAstropy) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kWcs)) {
        if (entry.path().extension() != ".txt") continue;
        ++files;
        const fs::path wcs = fs::path(entry.path()).replace_extension(".wcs");
        SCOPED_TRACE(wcs.filename().string());
        std::ifstream in(entry.path());
        in.imbue(std::locale::classic());
        double w = 0, h = 0, fw = 0, fh = 0;
        in >> w >> h >> fw >> fh;
        AstrometryNetExecutor e;
        ASSERT_TRUE(e.LoadSolution(wcs));
        double x, y, ra, dec;
        // After the four numbers of the first part, the file holds rows of pixel x, y and the
        // expected right ascension and declination, read until the text ends.
        while (in >> x >> y >> ra >> dec) {
            double gotRa = -1, gotDec = -1;
            ASSERT_TRUE(e.PixelToSky(x, y, &gotRa, &gotDec));
            const double d = AngularDistanceArcsec(ra, dec, gotRa, gotDec);
            EXPECT_LT(d, 1e-6) << x << " " << y;
            EXPECT_GE(gotRa, 0.0);
            EXPECT_LT(gotRa, 360.0);
        }
        const auto s = e.GetSolution();
        ASSERT_TRUE(s);
        // The smaller side picks the unit for both. A field of 7200 by 3000 arcseconds is given as
        // 120 by 50 arcminutes, since 3000 is below 3600.
        const double m = std::min(fw, fh);
        const double div = m < 60 ? 1 : m < 3600 ? 60 : 3600;
        EXPECT_EQ(s->strUnit, m < 60 ? "arcseconds" : m < 3600 ? "arcminutes" : "degrees");
        EXPECT_NEAR(s->dFieldWidth, fw / div, 1e-6 * fw / div);
        EXPECT_NEAR(s->dFieldHeight, fh / div, 1e-6 * fh / div);
        EXPECT_EQ(s->strWcsPath, wcs.string());
    }
    // Without this count the test would pass on an empty or misplaced fixture folder.
    EXPECT_GE(files, 15);
}

TEST(WcsReader, RejectionsAndCardRules) {
    for (const auto& entry : fs::directory_iterator(kWcs)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("reject-", 0) != 0 && name != "not-fits.wcs") continue;
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadWcsFile(entry.path()));
        AstrometryNetExecutor e;
        // A good solution is loaded first, so that the failed load after it has something to
        // clear. The reader must not go on answering from the old one.
        ASSERT_TRUE(e.LoadSolution(kWcs / "tan-order2.wcs"));
        EXPECT_FALSE(e.LoadSolution(entry.path()));
        EXPECT_FALSE(e.GetSolution());
        // 7 and 8 are marks: a refused PixelToSky has to leave both outputs as they were.
        double ra = 7, dec = 8;
        EXPECT_FALSE(e.PixelToSky(1, 1, &ra, &dec));
        EXPECT_EQ(ra, 7);
        EXPECT_EQ(dec, 8);
    }
    EXPECT_FALSE(ReadWcsFile(kWcs / "missing.wcs"));

    const auto three = ReadWcsFile(kWcs / "three-cd-cdelt.wcs");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->dCd1_1, -0.001);
    EXPECT_EQ(three->dCd1_2, 0.0);
    EXPECT_EQ(three->dCd2_1, 0.0);
    EXPECT_EQ(three->dCd2_2, 0.001);

    const auto sip = ReadWcsFile(kWcs / "sip-cards.wcs");
    ASSERT_TRUE(sip);
    EXPECT_EQ(sip->dA[2][0], 0.0);  // the "no value" mark
    EXPECT_EQ(sip->dA[1][1], 3e-7);
    EXPECT_EQ(sip->dA[2][1], 0.0);  // beyond the order
    EXPECT_EQ(sip->dB[0][2], 4e-7);
    EXPECT_EQ(sip->nApOrder, -1);
    EXPECT_EQ(sip->nBpOrder, -1);
    AstrometryNetExecutor e;
    ASSERT_TRUE(e.LoadSolution(kWcs / "sip-cards.wcs"));
    double ra = 0, dec = 0;
    // At the reference pixel the offsets are zero, so the distortion terms drop out and the
    // reference place itself is expected. The two calls also show that either output pointer may
    // be null.
    ASSERT_TRUE(e.PixelToSky(sip->dCrpix1, sip->dCrpix2, &ra, nullptr));
    ASSERT_TRUE(e.PixelToSky(sip->dCrpix1, sip->dCrpix2, nullptr, &dec));
    EXPECT_NEAR(ra, 120.0, 1e-12);
    EXPECT_NEAR(dec, -30.0, 1e-12);
}

TEST(WcsReader, RotationAndFlip) {
    // An independent model: the angle of the image's up direction (towards
    // smaller FITS y) from the world axes, with the CD matrix's sign.
    struct Case {
        // The order is CD1_1, CD1_2, CD2_1, CD2_2. Up in the image is minus the second column, as
        // (east, north), and the angle runs from north through east: the third case gives (-1e-3,
        // 0), due west, so 270. flip is true when the determinant is negative, as in the first
        // case with -1e-6.
        double cd[4];
        double rotation;
        bool flip;
    } cases[] = {
        {{-1e-3, 0, 0, 1e-3}, 180.0, true}, {{1e-3, 0, 0, 1e-3}, 180.0, false}, {{0, 1e-3, -1e-3, 0}, 270.0, false},
        {{0, -1e-3, 1e-3, 0}, 90.0, false}, {{-1e-3, 0, 0, -1e-3}, 0.0, false},
    };
    const fs::path dir = lumivex::test::MakeTempDir("rot");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        const std::string py =
            "import sys\nfrom astropy.io import fits\nh=fits.Header()\n"
            "for k,v in [('CTYPE1','RA---TAN-SIP'),('CTYPE2','DEC--TAN-SIP'),('CRVAL1',10.0),"
            "('CRVAL2',20.0),('CRPIX1',50.5),('CRPIX2',40.5),('IMAGEW',100),('IMAGEH',80),"
            "('CD1_1',float(sys.argv[2])),('CD1_2',float(sys.argv[3])),('CD2_1',float(sys.argv[4])),"
            "('CD2_2',float(sys.argv[5])),('A_ORDER',0),('B_ORDER',0)]: h[k]=v\n"
            "fits.PrimaryHDU(header=h).writeto(sys.argv[1], overwrite=True)\n";
        std::ofstream(dir / "w.py") << py;
        char a[4][32];
        for (int i = 0; i < 4; ++i) std::snprintf(a[i], sizeof a[i], "%.6e", c.cd[i]);
        // The numbers are written by the test in the C locale's form.
        for (auto& s : a)
            for (char* p = s; *p; ++p)
                if (*p == ',') *p = '.';
        // astropy writes the solution file, so the reader is tested on a header that this
        // project's own code did not produce.
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (dir / "w.py").string(), (dir / "r.wcs").string(), a[0], a[1], a[2], a[3]});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        AstrometryNetExecutor e;
        ASSERT_TRUE(e.LoadSolution(dir / "r.wcs"));
        EXPECT_NEAR(e.GetSolution()->dRotation, c.rotation, 1e-9);
        EXPECT_EQ(e.GetSolution()->bFlip, c.flip);
    }
}

// --- The solver's worker, with a fake engine ---

class FakeSolve : public AstrometrySettings {};

// The base name of the job (the temporary FITS path without ".fits").
std::string JobBase(const CAstrometryNetMatching& m) {
    // ".fits" has five characters. The job's other files add their suffixes to the same base, and
    // the base itself exists as a file too.
    const std::string f = m.GetTempFitsPath();
    return f.substr(0, f.size() - 5);
}

TEST_F(FakeSolve, StopWritesTheCancelFileAndTheSolveEndsUnmatched) {
    // The engine waits for its cancel file and keeps what it found there;
    // the file exists a moment before its text is in it, so the engine
    // also waits (up to a minute) for the text.
    FakeInstall fake("touch '" + (lumivex::test::TempRoot() / "started").string() + "'\n" +
                     "while [ ! -e \"$3\" ]; do sleep 0.05; done\n"
                     "i=0; while [ ! -s \"$3\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n"
                     "cat \"$3\" > \"$(dirname \"$0\")/../seen\"\n");
    // The mark lies in the common temporary folder because the script's text is put together
    // before the fake's own folder is known. An old mark has to go first, or the wait below would
    // end before the engine runs.
    fs::remove(lumivex::test::TempRoot() / "started");
    Set("InstallDir", fake.root.string());
    CZylImage img(Manager(), DataTypeInt16, 300, 200, 1, 1.0, 0.0, 0);
    ASSERT_TRUE(img.SetLevel(0, 0.0, 1000.0));
    CAstrometryNetMatching m;
    // Create, SetImage and Start have to come in this order. A Start that is too early answers 0
    // and begins no thread, so WaitForThread answers 0 as well.
    EXPECT_EQ(m.Start({}), 0);  // before Create
    ASSERT_EQ(m.Create(), 1);
    EXPECT_EQ(m.Start({}), 0);  // before SetImage
    EXPECT_EQ(m.WaitForThread(), 0);
    ASSERT_EQ(m.SetImage(&img, 0, {}), 1);
    const std::string base = JobBase(m);
    EXPECT_TRUE(fs::exists(base));
    Recorder target;
    ASSERT_EQ(m.Start(target.handle()), 1);
    // Stopping only once the engine runs makes sure that the cancel file ends the solve, and not a
    // check between two earlier steps.
    ASSERT_TRUE(Eventually([&] { return fs::exists(lumivex::test::TempRoot() / "started"); }));
    EXPECT_EQ(m.IsBusy(), 1);
    m.Stop();
    EXPECT_EQ(m.WaitForThread(), 1);
    EXPECT_EQ(m.IsBusy(), 0);
    EXPECT_EQ(m.IsMatched(), 0);
    EXPECT_EQ(ReadAll(fake.root / "seen"), "1\n");
    // The cancel file stays after the run; the next Start or Destroy removes it.
    EXPECT_TRUE(fs::exists(base + ".cancel"));
    // The job's FITS file passes fitsverify.
    const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", base + ".fits"});
    EXPECT_EQ(v.exit_code, 0) << v.out;
    using P = std::pair<std::uint32_t, lumivex::msg::WPARAM>;
    // A stopped solve still reports the start of pairing but not its end: six messages, against
    // the eight of a matched solve, which close with WM_ASTROMETRY_PAIRING and 100.
    EXPECT_EQ(target.got, (std::vector<P>{{WM_ASTROMETRY_STAR_DETECTION, 0},
                                          {WM_ASTROMETRY_STAR_DETECTION, 25},
                                          {WM_ASTROMETRY_MATCHING, 0},
                                          {WM_ASTROMETRY_MATCHING, 50},
                                          {WM_ASTROMETRY_MATCHING, 80},
                                          {WM_ASTROMETRY_PAIRING, 0}}));
    // A new start after the stopped solve runs it again from its first
    // step, and the earlier cancel file does not stop it: the engine waits
    // until this run is stopped too.
    fs::remove(lumivex::test::TempRoot() / "started");
    fs::remove(fake.root / "seen");
    Recorder again;
    // No new SetImage is needed: the job files of the stopped run are still there and are used
    // again.
    ASSERT_EQ(m.Start(again.handle()), 1);
    ASSERT_TRUE(Eventually([&] { return fs::exists(lumivex::test::TempRoot() / "started"); }));
    EXPECT_FALSE(fs::exists(base + ".cancel"));
    EXPECT_EQ(m.IsBusy(), 1);
    m.Stop();
    EXPECT_EQ(m.WaitForThread(), 1);
    EXPECT_EQ(m.IsMatched(), 0);
    EXPECT_EQ(ReadAll(fake.root / "seen"), "1\n");
    EXPECT_EQ(again.got, target.got);
    m.Destroy();
    // The empty suffix stands for the base file itself, which SetImage left on disk beside the
    // others.
    for (const char* suffix : {"", ".fits", ".xy.fits", ".axy", ".wcs", ".cancel"})
        EXPECT_FALSE(fs::exists(base + suffix)) << suffix;
    // Destroy removes the job's files, yet the object still answers that it is created.
    EXPECT_EQ(m.IsCreated(), 1);
}

TEST_F(FakeSolve, JobFileAndDownsampling) {
    FakeInstall fake;
    Set("InstallDir", fake.root.string());
    // The job's rows go top first even when files are saved bottom-up.
    ASSERT_EQ(CRegistry::Write("IO", "FitsBottomUp", 1, CRegistry::TYPE_BOOL), 1);
    // Without a stored value the factor fits the width divided by 2000 in whole numbers: 1999
    // gives 0, 2000 gives 1 and 4000 gives 2. A stored value replaces it at any width, so 3
    // applies to 1000 pixels and 0 turns downsampling off at 4000.
    struct Case {
        int width;
        int planes;
        ImageDataType type;
        const char* stored;  // "DownSample", null: absent
        const char* factor;  // null: no "-d"
    } cases[] = {
        // Factor 1 (from 2000 pixels) gives no "-d", as 0 does.
        {1999, 1, DataTypeReal32, nullptr, nullptr}, {2000, 1, DataTypeInt16, nullptr, nullptr},
        {4000, 3, DataTypeInt8, nullptr, "2"},       {1000, 1, DataTypeInt8, "3", "3"},
        {4000, 1, DataTypeInt8, "0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        (void)CRegistry::DeleteValue("Astrometry", "DownSample");
        if (c.stored) Set("DownSample", c.stored);
        const int h = 4;
        // Pixels are set as reals, then the image takes the case's type.
        CZylImage img(Manager(), DataTypeReal32, c.width, h, c.planes, 1.0, 0.0, 1);
        // The top row is bright (200) and the rest dark (10), so the order of the rows in the job
        // file can be told from the pixels alone.
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < c.width; ++x) img.SetPixelGrayRaw(x, y, float(y == 0 ? 200 : 10), p);
        if (c.type != DataTypeReal32) ASSERT_TRUE(img.ChangeBits(c.type, false, ImageChangeBitsLevel::Raw));
        for (int p = 0; p < c.planes; ++p) ASSERT_TRUE(img.SetLevel(p, 0.0, 200.0));
        CAstrometryNetMatching m;
        ASSERT_EQ(m.Create(), 1);
        ASSERT_EQ(m.SetImage(&img, 0, {}), 1);
        const std::string fits = m.GetTempFitsPath();
        ASSERT_EQ(m.Start({}), 1);
        EXPECT_EQ(m.WaitForThread(), 1);
        std::vector<std::string> expected;
        if (c.factor) expected = {"-d", c.factor};
        expected.push_back("-O");
        expected.push_back(fits);
        EXPECT_EQ(fake.Args("image2xy"), expected);
        // One 8-bit plane, its first row in the file the image's top row.
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                     "import sys\nfrom astropy.io import fits\nh=fits.open(sys.argv[1])[0]\n"
                                     "print(h.header['BITPIX'], h.data.shape, h.data[0].min() > h.data[1].max())",
                                     fits});
        // astropy names rows before columns. For the three-plane image the shape is still (4,
        // 4000), one plane, and True says that the first row in the file is the bright one.
        EXPECT_EQ(r.out, "8 (4, " + std::to_string(c.width) + ") True\n");
    }
    // The fixture's TearDown clears only the "Astrometry" section, so this value of the "IO"
    // section has to be removed here or it would reach later tests.
    ASSERT_EQ(CRegistry::DeleteValue("IO", "FitsBottomUp"), 1);
}

TEST_F(FakeSolve, DestructorDuringARunCancelsAndWaits) {
    FakeInstall fake(
        "touch \"$(dirname \"$0\")/../started\"\n"
        "while [ ! -e \"$3\" ]; do sleep 0.05; done\ntouch \"$(dirname \"$0\")/../ended\"\n");
    Set("InstallDir", fake.root.string());
    CZylImage img(Manager(), DataTypeInt8, 100, 80, 1, 1.0, 0.0, 0);
    std::string base;
    {
        auto m = std::make_unique<CAstrometryNetMatching>();
        ASSERT_EQ(m->Create(), 1);
        ASSERT_EQ(m->SetImage(&img, 0, {}), 1);
        base = JobBase(*m);
        ASSERT_EQ(m->Start({}), 1);
        ASSERT_TRUE(Eventually([&] { return fs::exists(fake.root / "started"); }));
        // The engine script loops until its cancel file appears, so this returns only if the
        // destructor writes that file; a destructor that merely waited would hang here.
        m.reset();
    }
    // The script makes this mark after its loop, so finding it right after the destructor shows
    // that the destructor waited for the engine to end.
    EXPECT_TRUE(fs::exists(fake.root / "ended"));
    EXPECT_FALSE(fs::exists(base + ".cancel"));
    EXPECT_FALSE(fs::exists(base));
}

TEST_F(FakeSolve, WaitingTakesLittleProcessorTime) {
    // The engine runs until the test releases it; the release comes from
    // another thread once the wait has lasted a second of wall time.
    FakeInstall fake(
        "touch \"$(dirname \"$0\")/../started\"\n"
        "while [ ! -e \"$(dirname \"$0\")/../release\" ]; do sleep 0.05; done\n");
    Set("InstallDir", fake.root.string());
    CZylImage img(Manager(), DataTypeInt8, 100, 80, 1, 1.0, 0.0, 0);
    CAstrometryNetMatching m;
    ASSERT_EQ(m.Create(), 1);
    ASSERT_EQ(m.SetImage(&img, 0, {}), 1);
    ASSERT_EQ(m.Start({}), 1);
    ASSERT_TRUE(Eventually([&] { return fs::exists(fake.root / "started"); }));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::ofstream(fake.root / "release") << "go";
    });
    auto cpu = [] {
        rusage u{};
        // RUSAGE_THREAD counts the calling thread alone, so neither the solver's worker nor the
        // releasing thread adds to the figure. Both readings have to be taken on this thread.
        getrusage(RUSAGE_THREAD, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpu();
    // An EXPECT, because leaving the test before release.join() would destroy a running
    // std::thread, which ends the whole program.
    EXPECT_EQ(m.WaitForThread(), 1);
    const double used = cpu() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    release.join();
    // A waiting loop that spun would use about as much processor time as
    // the wait lasted (at least the second before the release).
    EXPECT_LT(used, 0.5 * wall);
}

// --- Real solves with Debian's tools and the Tycho-2 index files ---

struct Field {
    int w = 0, h = 0;
    double hintRa = 0, hintDec = 0, hintW = 0, hintH = 0;
    double ra = 0, dec = 0, scale = 0, pa = 0;
    int mirrored = 0;
    // One row per corner: pixel x and y counted from 0, then right ascension and declination.
    double corners[4][4] = {};
    std::vector<std::uint16_t> pixels;
};

Field LoadField(const std::string& name) {
    Field f;
    std::ifstream t(kStars / ("field-" + name + ".txt"));
    t.imbue(std::locale::classic());
    // The values have no names in the file, so this order has to match the one in which the
    // fixture script writes them.
    t >> f.w >> f.h >> f.hintRa >> f.hintDec >> f.hintW >> f.hintH >> f.ra >> f.dec >> f.scale >> f.pa >> f.mirrored;
    for (auto& c : f.corners) t >> c[0] >> c[1] >> c[2] >> c[3];
    f.pixels.resize(static_cast<std::size_t>(f.w) * f.h);
    std::ifstream in(kStars / ("field-" + name + ".raw"), std::ios::binary);
    // The bytes go into the 16-bit pixels as they are, so the file has to be in this machine's
    // byte order.
    in.read(reinterpret_cast<char*>(f.pixels.data()), static_cast<std::streamsize>(f.pixels.size() * 2));
    return f;
}

std::unique_ptr<CZylImage> FloatImage(const Field& f) {
    auto img = std::make_unique<CZylImage>(Manager(), DataTypeReal32, f.w, f.h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            img->SetPixelGrayRaw(x, y, float(f.pixels[static_cast<std::size_t>(y) * f.w + x]), 0);
    (void)img->SetLevel(0, 950.0, 3000.0);
    return img;
}

class RealSolve : public AstrometrySettings {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests below can take the tools
        // for granted.
        if (!CAstrometryInterface::IsAstrometryNetAvailable()) GTEST_SKIP() << "astrometry.net is not installed";
        Set("Method", "astrometry.net");
    }
};

// Has to be called before Destroy, since it reads the job's .wcs file, which Destroy removes. A
// failed ASSERT in here leaves only this function and not the test.
void CheckSolution(CSwitchableMatching& s, const Field& f, const std::string& base) {
    ASSERT_EQ(s.IsMatched(), 1);
    const MatchingResult r = s.GetMatchingResult();
    EXPECT_LT(AngularDistanceArcsec(r.dRa, r.dDec, f.ra, f.dec), 5.0);
    EXPECT_NEAR(r.dPixelScaleX, f.scale, 0.005 * f.scale);
    EXPECT_NEAR(r.dPixelScaleY, f.scale, 0.005 * f.scale);
    // The truth's handedness from its corners: the sky directions (east,
    // north) of the image's x axis and its y axis (rows as held, top first).
    const double cosDec = std::cos(f.corners[0][3] * M_PI / 180.0);
    const double xe = (f.corners[1][2] - f.corners[0][2]) * cosDec, xn = f.corners[1][3] - f.corners[0][3];
    const double ye = (f.corners[2][2] - f.corners[0][2]) * cosDec, yn = f.corners[2][3] - f.corners[0][3];
    // The sign of the cross product tells the handedness. With north up and east to the left, x
    // runs west (-1, 0) and y, going down, runs south (0, -1): the product is 1, so parity 2. With
    // east to the right it is -1, so parity 1.
    EXPECT_EQ(r.nParity, xe * yn - xn * ye < 0 ? 1 : 2);
    EXPECT_EQ(r.nReserved, 0);
    EXPECT_GE(r.dPositionAngle, 0.0);
    EXPECT_LT(r.dPositionAngle, 360.0);
    // The engine image's pixel (x, y) is the solution's (x + 1, y + 1).
    for (const auto& c : f.corners) {
        double ra = 0, dec = 0;
        s.GetPosition(c[0] + 1.0, c[1] + 1.0, &ra, &dec);
        EXPECT_LT(AngularDistanceArcsec(ra, dec, c[2], c[3]), 10.0) << c[0] << " " << c[1];
    }
    // The summary agrees with wcsinfo on the solution file.
    const auto info = lumivex::test::RunChild({"/usr/bin/wcsinfo", base + ".wcs"});
    ASSERT_EQ(info.exit_code, 0);
    std::istringstream lines(info.out);
    lines.imbue(std::locale::classic());
    std::map<std::string, std::string> v;
    // wcsinfo prints one name and one value per line, so reading word pairs fills the table.
    for (std::string k, val; lines >> k >> val;) v[k] = val;
    EXPECT_NEAR(lumivex::text::strtod_c(v["ra_center"].c_str()), r.dRa, 1e-6);
    EXPECT_NEAR(lumivex::text::strtod_c(v["dec_center"].c_str()), r.dDec, 1e-6);
    AstrometryNetExecutor reader;
    ASSERT_TRUE(reader.LoadSolution(base + ".wcs"));
    const auto summary = reader.GetSolution();
    EXPECT_EQ(summary->strUnit, v["fieldunits"]);
    EXPECT_NEAR(summary->dFieldWidth, lumivex::text::strtod_c(v["fieldw"].c_str()), 1e-3);
    EXPECT_NEAR(summary->dFieldHeight, lumivex::text::strtod_c(v["fieldh"].c_str()), 1e-3);
}

TEST_F(RealSolve, HintedFieldsPlainAndMirrored) {
    // Collects the parity of both fields; the check after the loop needs 1 and 2, so a solver that
    // gave the same answer for the mirrored field would fail.
    std::set<int> parities;
    std::vector<std::string> bases;
    for (const char* name : {"orion", "orion-mirrored"}) {
        SCOPED_TRACE(name);
        const Field f = LoadField(name);
        auto img = FloatImage(f);
        CSwitchableMatching s;
        ASSERT_TRUE(s.IsAstrometryNet());
        ASSERT_EQ(s.Create(), 1);
        s.SetImageParam(f.hintRa, f.hintDec, f.hintW, f.hintH);
        s.SetRetryAngle(5.0, 0.0);
        ASSERT_EQ(s.SetImage(img.get(), 0, {}), 1);
        const std::string base = JobBase(*s.AstrometryNetSolver());
        bases.push_back(base);
        Recorder target;
        ASSERT_EQ(s.Start(target.handle()), 1);
        EXPECT_EQ(s.WaitForThread(), 1);
        CheckSolution(s, f, base);
        parities.insert(s.GetMatchingResult().nParity);
        ASSERT_EQ(target.got.size(), 8u);
        EXPECT_EQ(target.got.back(), (std::pair<std::uint32_t, lumivex::msg::WPARAM>{WM_ASTROMETRY_PAIRING, 100}));
        const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", base + ".fits"});
        EXPECT_EQ(v.exit_code, 0) << v.out;
        s.Destroy();
        for (const char* suffix : {"", ".fits", ".xy.fits", ".axy", ".wcs", ".cancel"})
            EXPECT_FALSE(fs::exists(base + suffix)) << suffix;
        // Destroy drops the solution, so GetPosition has to leave the -1 in place.
        double ra = -1;
        s.GetPosition(1, 1, &ra, nullptr);
        EXPECT_EQ(ra, -1);
    }
    EXPECT_EQ(parities, (std::set<int>{1, 2}));
    // Nor does the solver's end leave a file of a job behind.
    for (const auto& base : bases)
        for (const char* suffix : {"", ".fits", ".xy.fits", ".axy", ".wcs", ".cancel"})
            EXPECT_FALSE(fs::exists(base + suffix)) << base << suffix;
}

TEST_F(RealSolve, Blind) {
    // Without a hint the tools' own choice of evenly spread sources and
    // their removal of sources along lines make the search short enough
    // for the CPU limit.
    Set("RemoveLine", "yes");
    Set("Uniformize", "yes");
    const Field f = LoadField("orion");
    auto img = FloatImage(f);
    CSwitchableMatching s;
    ASSERT_EQ(s.Create(), 1);
    // No SetImageParam comes before Start, and that is what makes the search blind.
    ASSERT_EQ(s.SetImage(img.get(), 0, {}), 1);
    const std::string base = JobBase(*s.AstrometryNetSolver());
    ASSERT_EQ(s.Start({}), 1);
    EXPECT_EQ(s.WaitForThread(), 1);
    CheckSolution(s, f, base);
}

TEST_F(RealSolve, CancelEndsALongBlindRun) {
    // Without the tools' source selection the blind search of this field
    // runs until its CPU limit; the cancel file ends it first.
    Set("Log", "yes");
    const fs::path data = lumivex::test::MakeTempDir("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const Field f = LoadField("orion");
    auto img = FloatImage(f);
    CAstrometryNetMatching m;
    ASSERT_EQ(m.Create(), 1);
    ASSERT_EQ(m.SetImage(img.get(), 0, {}), 1);
    ASSERT_EQ(m.Start({}), 1);
    // The run log names the engine once its cancel file is known.
    const fs::path log = data / "Orlenwick/lumivex/10.0/astrometry.net.log";
    // The wait also ends when the solver is no longer busy, so an engine that was never reached
    // does not cost the full minute; the next check then reports it.
    ASSERT_TRUE(
        Eventually([&] { return ReadAll(log).find("bin/astrometry-engine\"") != std::string::npos || !m.IsBusy(); }));
    ASSERT_EQ(m.IsBusy(), 1);
    m.Stop();
    EXPECT_EQ(m.WaitForThread(), 1);
    EXPECT_EQ(m.IsMatched(), 0);
    // The words looked for come from the engine's own output, which the run log holds. They show
    // that the engine saw the cancel file and did not just reach its CPU limit.
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Run cancelled."), std::string::npos)
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}

}  // namespace
