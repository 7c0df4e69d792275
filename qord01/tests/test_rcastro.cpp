// The RC-Astro bridge's texts and its runner, the latter against our
// stand-in program (qord01/tools/rc-astro-standin), which speaks the
// program's protocol and misbehaves on request.
#include "qord01/RcAstro.h"

#include "TestSupport.h"
#include "qorcim/Progress.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using namespace lumivex::rcastro;

// The path points into the source tree, so the script is run in place and has to be executable
// there. The lookup test also copies it and relies on the copy being executable.
const std::string kStandin = std::string(LUMIVEX_SOURCE_DIR) + "/qord01/tools/rc-astro-standin";

// Keeps percents and messages in separate lists, so the order between the two kinds is not
// recorded. The user's escape is never reported here, which leaves the run host as the one source
// of a cancel.
class RecordingProgress : public lumivex::Progress {
public:
    void initialize() override {}
    void update(int percent) override { updates.push_back(percent); }
    void finalize() override {}
    void message(const std::string& text) override { messages.push_back(text); }
    bool escape() override { return false; }
    std::vector<int> updates;
    std::vector<std::string> messages;
};

// Cancels at the given pump (0: never).
class CancellingHost : public HeadlessRunHost {
public:
    explicit CancellingHost(int at) : at_(at) {}
    bool PumpAndTestCancel(lumivex::Progress*) override { return at_ > 0 && ++pumps_ >= at_; }

private:
    int at_;
    int pumps_ = 0;
};

// Alive and not a zombie.
bool Running(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still answers,
    // hence the look at its state below.
    if (::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the last one is searched for. In "12 (a) b) Z 1" the state letter Z is two characters
    // after it.
    const std::size_t paren = all.rfind(')');
    // A stat file that could not be read counts as running. The waiting loop then simply asks
    // again, and the signal test answers once the process is gone.
    return paren == std::string::npos || paren + 2 >= all.size() || all[paren + 2] != 'Z';
}

// --- JSON lines ---------------------------------------------------------------

TEST(RcAstroEvents, LinesAreReadAsTheProgramWritesThem) {
    struct Case {
        const char* line;
        std::vector<std::string> texts;
        std::vector<int> positions;
        const char* log;
        std::vector<std::string> outputs;
    };
    // The done value is limited to 0..100 for both the text and the position, so 150 gives 100 and
    // -5 gives 0. The text rounds to one decimal while the position drops the fraction: 99.96
    // shows as 100.0% but stands at 99. A line that is no event goes to the log without its
    // carriage return, and an invalid byte becomes U+FFFD.
    const Case cases[] = {
        {R"({"event":"progress","done":150})", {"BXT 実行中... 100.0%"}, {100}, "", {}},
        {R"({"event":"progress","done":-5})", {"BXT 実行中... 0.0%"}, {0}, "", {}},
        {R"({"event":"progress","done":99.96})", {"BXT 実行中... 100.0%"}, {99}, "", {}},
        {R"({"event":"progress","done":"50"})", {}, {}, "", {}},  // a string is no number
        {R"({"event":"status","phase":"Complete","output":"/t/o.fits","message":"完了"})",
         {"完了"},
         {},
         "",
         {"/t/o.fits"}},
        {R"({"event":"status","phase":"running","output":"/t/o.fits"})", {}, {}, "", {}},
        {R"({"event":"warning","message":"say \"hi\" \\ ok"})", {}, {}, "say \"hi\" \\ ok\n", {}},
        {R"({"event":"error","message":""})", {}, {}, "", {}},
        {R"({"event":"debug","message":"x"})", {}, {}, "", {}},
        {"Traceback (most recent call last):\r", {}, {}, "Traceback (most recent call last):\n", {}},
        // The first kind whose quoted name follows the colon decides.
        {R"({"event":"warning","note":"progress","done":3})", {"BXT 実行中... 3.0%"}, {3}, "", {}},
        {"bad \xFF byte", {}, {}, "bad \xEF\xBF\xBD byte\n", {}},
    };
    for (const Case& c : cases) {
        // The host, log and output list start fresh for each row because the handler adds to them;
        // left over entries would make the next comparison fail.
        HeadlessRunHost host;
        std::string log;
        std::vector<std::string> outputs;
        HandleRcAstroLine(c.line, "BXT", nullptr, host, log, &outputs);
        EXPECT_EQ(host.texts, c.texts) << c.line;
        EXPECT_EQ(host.positions, c.positions) << c.line;
        EXPECT_EQ(log, c.log) << c.line;
        EXPECT_EQ(outputs, c.outputs) << c.line;
    }
}

TEST(RcAstroEvents, AStreamSplitAtAnyByteReadsAsAWhole) {
    // Both line ends and multi-byte characters in a path, a message and plain text are included,
    // so some cuts fall between CR and LF and others inside a character.
    const std::string stream =
        "{\"event\":\"progress\",\"done\":12.5}\r\n"
        "{\"event\":\"status\",\"phase\":\"complete\",\"output\":\"/tmp/星/rco.fits\",\"message\":\"書き出し\"}\n"
        "plain ü text\n"
        "{\"event\":\"warning\",\"message\":\"注意\"}\n"
        "{\"event\":\"progress\",\"done\":100}";  // no line feed: left pending
    HeadlessRunHost wholeHost;
    RecordingProgress wholeProgress;
    std::string wholeLog, wholePending;
    std::vector<std::string> wholeOutputs;
    // The result of feeding everything in one call is the reference for the split feeds. It is
    // first checked against literal values, so that two equally wrong readings cannot agree
    // unnoticed.
    FeedRcAstroOutput(wholePending, stream.data(), stream.size(), "NXT", &wholeProgress, wholeHost, wholeLog,
                      &wholeOutputs);
    EXPECT_EQ(wholeLog, "plain ü text\n注意\n");
    EXPECT_EQ(wholeOutputs, std::vector<std::string>{"/tmp/星/rco.fits"});
    // 12.5 is reported as 12. The closing 100 is absent because its line has not ended and still
    // waits in the pending text.
    EXPECT_EQ(wholeProgress.updates, std::vector<int>{12});
    EXPECT_EQ(wholePending, "{\"event\":\"progress\",\"done\":100}");
    // Both end points are included, so the first feed is empty at cut 0 and the second is empty at
    // the full size. An empty feed must change nothing.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        HeadlessRunHost host;
        RecordingProgress progress;
        std::string log, pending;
        std::vector<std::string> outputs;
        FeedRcAstroOutput(pending, stream.data(), cut, "NXT", &progress, host, log, &outputs);
        // The same pending string goes into both calls, since it carries the unfinished line
        // across the cut. Decoding a chunk before its line is complete would break a character
        // split between the two.
        FeedRcAstroOutput(pending, stream.data() + cut, stream.size() - cut, "NXT", &progress, host, log, &outputs);
        ASSERT_EQ(log, wholeLog) << cut;
        ASSERT_EQ(outputs, wholeOutputs) << cut;
        ASSERT_EQ(host.texts, wholeHost.texts) << cut;
        ASSERT_EQ(progress.messages, wholeProgress.messages) << cut;
        ASSERT_EQ(pending, wholePending) << cut;
    }
}

TEST(RcAstroEvents, StringsAndUtf8) {
    // An empty result covers a value that is not a string and a value that is absent, so a caller
    // cannot tell these from an empty string. A string without its closing quote is read to the
    // end of the text.
    EXPECT_EQ(ReadJsonString(R"({"cliVersion": "2.1.0"})", "cliVersion"), "2.1.0");
    EXPECT_EQ(ReadJsonString(R"({"cliVersion": 2})", "cliVersion"), "");
    EXPECT_EQ(ReadJsonString(R"({"message": "open ended)", "message"), "open ended");
    EXPECT_EQ(ReadJsonString(R"({"message": "a\nb"})", "message"), "anb");  // escapes are not decoded
    EXPECT_EQ(ReadJsonString(R"({"message":)", "message"), "");
    double v = 0;
    // Spaces and a tab may stand before the number, and an exponent is accepted: 4.5e1 is 45.
    EXPECT_TRUE(ReadDoneValue(R"({"done":  	4.5e1})", v));
    EXPECT_DOUBLE_EQ(v, 45.0);
    EXPECT_FALSE(ReadDoneValue(R"({"done": x})", v));
    // The kind alone is not enough; it has to belong to the name "event".
    EXPECT_FALSE(IsRcAstroEvent(R"({"kind":"progress"})", "progress"));
    // Each rejected byte gets its own replacement character, so two bytes of a cut character give
    // two and the three bytes of a surrogate give three. The valid four-byte sequence passes
    // unchanged.
    EXPECT_EQ(Utf8ToCString("\xE6\x98"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // cut character
    EXPECT_EQ(Utf8ToCString("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong slash
    EXPECT_EQ(Utf8ToCString("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(Utf8ToCString("\xF0\x9F\x8C\x9F"), "\xF0\x9F\x8C\x9F");
}

// --- Option text ----------------------------------------------------------------

TEST(RcAstroOptions, TextIsTakenApartAsTheDialogsWriteIt) {
    struct Case {
        const char* text;
        RcAstroOptions options;
    };
    // Only a double dash starts a new option, which is why -0.25 and -y are taken as values. A
    // word ahead of the first option is dropped, an option without a value gets an empty one, and
    // of two equal names the later wins.
    const Case cases[] = {
        {" --ss 0.5 --ash -0.25 --sn 0.9", {{"--ash", "-0.25"}, {"--sn", "0.9"}, {"--ss", "0.5"}}},
        {"--correct-only", {{"--correct-only", ""}}},
        {"--stars --unscreen", {{"--stars", ""}, {"--unscreen", ""}}},
        {"--x -y", {{"--x", "-y"}}},
        {"3 --ss 1", {{"--ss", "1"}}},
        {"  \t ", {}},
        {"--ss 1 --ss 2", {{"--ss", "2"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRcAstroOptions(c.text), c.options) << c.text;

    // Infinity, trailing letters, NaN, an empty value and a missing name must each give the
    // fallback. The fallback 7 occurs nowhere in the text, so it cannot be mistaken for a number
    // that was read.
    const RcAstroOptions o = ParseRcAstroOptions(" --a -0.25 --b inf --c 1x --d nan --e --f 2  ");
    const struct {
        const char* name;
        double expected;
    } numbers[] = {{"--a", -0.25}, {"--b", 7}, {"--c", 7}, {"--d", 7}, {"--e", 7}, {"--g", 7}};
    for (const auto& n : numbers) EXPECT_EQ(GetRcAstroOptionNumber(o, n.name, 7), n.expected) << n.name;
    // Filled in directly because the parser splits at white space and would never hand over a
    // value with trailing blanks.
    RcAstroOptions spaced{{"--f", "2  "}};
    EXPECT_EQ(GetRcAstroOptionNumber(spaced, "--f", 7), 2);

    std::string text;
    // Each call puts a space before its option, so calls can be chained onto an empty text.
    // Numbers are written with up to twelve significant digits and without trailing zeros: 2 stays
    // "2" and one third ends after twelve threes.
    AppendRcAstroOption(text, "--ss", 0.25);
    AppendRcAstroOption(text, "--sn", 2);
    AppendRcAstroOption(text, "--ash", 1.0 / 3.0);
    EXPECT_EQ(text, " --ss 0.25 --sn 2 --ash 0.333333333333");
}

TEST(RcAstroOptions, OnlyTheToolsOwnOptionsReachTheProgram) {
    struct Case {
        const char* tool;
        const char* text;
        bool accepted;
    };
    // Values have to be finite numbers: 1e400 is beyond the range of a double and is refused like
    // nan. An empty text is accepted, as a run may use the program's defaults.
    const Case cases[] = {
        {"bxt", " --ss 0.5 --ash -0.25 --correct-only --nsd 3", true},
        {"bxt", "", true},
        {"nxt", " --dn 0.9 --it 2", true},
        {"sxt", "--stars --unscreen", true},
        {"sxt", "--stars 1 2", false},               // a second value
        {"nxt", "--dn 0.9 --output /etc/x", false},  // unknown option
        {"bxt", "--ss nan", false},
        {"bxt", "--ss 1e400", false},
        {"bxt", "; rm -rf /", false},
        {"nxt", "--stars", false},  // another tool's option
    };
    for (const Case& c : cases) {
        std::string error;
        // The lookup result is dereferenced at once, so the tool column may hold known names only.
        EXPECT_EQ(CheckRcAstroOptionText(*FindRcAstroTool(c.tool), c.text, error), c.accepted) << c.text;
        // The error text is filled exactly when the options are refused. It is declared inside the
        // loop so that one row's error cannot satisfy the next.
        EXPECT_EQ(error.empty(), c.accepted) << c.text;
    }
}

// --- Command lines and PSF options --------------------------------------------

std::string Flags(std::initializer_list<const char*> flags) {
    // Imitates the reply to the option query, reduced to its flags. The comma after the last entry
    // stays in, so the reader must cope with it.
    std::string info = R"({"options": [)";
    for (const char* f : flags) info += std::string(R"({"flag": ")") + f + R"(", "type": "x"},)";
    return info + "]}";
}

TEST(RcAstroCommandLines, PsfOptionsFollowTheInstalledSpelling) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string info;
        bool automatic;
        double radius;
        bool ok;
        const char* out;
    };
    // A spelling counts only when both its value flag and its automatic flag are listed. With both
    // families complete the diameter is preferred; with a diameter flag but no automatic partner,
    // the radius family is used.
    const std::string diameterShort = Flags({"--nsd", "--ansp"});
    const std::string both = Flags({"--nonstellar-diameter", "--auto-nonstellar-psf", "--nsr", "--ansr"});
    const std::string radius = Flags({"--nonstellar-diameter", "--nonstellar-radius", "--auto-nonstellar-radius"});
    // The caller passes a radius, so the diameter form doubles it: 2.5 becomes 5. The limits
    // differ accordingly, 4 for the diameter form (a diameter of 8) and 8 for the radius form. In
    // automatic mode the radius is ignored, even -3 or 9, and 0 is written. NaN needs care because
    // every ordered comparison with it is false, so a plain test for too small or too large would
    // let it through.
    const Case cases[] = {
        {diameterShort, false, 2.5, true, "--no-auto-nonstellar-psf --nonstellar-diameter 5"},
        {both, false, 1.5, true, "--no-auto-nonstellar-psf --nonstellar-diameter 3"},
        {radius, false, 2.5, true, "--no-ansr --nsr 2.5"},
        {diameterShort, true, -3, true, "--auto-nonstellar-psf --nonstellar-diameter 0"},
        {radius, true, 9, true, "--ansr --nsr 0"},
        {diameterShort, false, 4.0, true, "--no-auto-nonstellar-psf --nonstellar-diameter 8"},
        {diameterShort, false, 4.01, false, ""},
        {radius, false, 8.0, true, "--no-ansr --nsr 8"},
        {radius, false, 8.01, false, ""},
        {radius, false, -0.1, false, ""},
        {radius, false, nan, false, ""},
        {Flags({"--nsd"}), true, 0, false, ""},
        {"not json", true, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Starts with other text to show that a refusal empties the result instead of leaving the
        // former options in it.
        std::string out = "stale";
        EXPECT_EQ(BuildBxtPsfOptions(c.info, c.automatic, c.radius, out), c.ok) << c.info << " " << c.radius;
        EXPECT_EQ(out, c.out) << c.info << " " << c.radius;
    }
    // A name with a backslash is not matched, although decoding the JSON text would give the very
    // name asked for. White space and a line feed around the colon are accepted, and case matters.
    EXPECT_FALSE(HasCliFlag(R"({"flag": "--n\\sd"})", "--n\\sd"));
    EXPECT_TRUE(HasCliFlag("{\"flag\" :\n \"--nsd\"}", "--nsd"));
    EXPECT_FALSE(HasCliFlag(R"({"flag": "--NSD"})", "--nsd"));
}

TEST(RcAstroCommandLines, StrippingAndQuoting) {
    // The PSF options are removed in either family so that freshly built ones can take their place
    // without a conflict. The rest come out ordered by name, each after a space: --sn was given
    // before --correct-only but follows it.
    EXPECT_EQ(StripBxtPsfOptions({{"--nsr", "2"}, {"--no-ansr", ""}, {"--sn", "0.5"}, {"--correct-only", ""}}),
              " --correct-only --sn 0.5");
    EXPECT_EQ(StripBxtPsfOptions({}), "");
    EXPECT_EQ(StripBxtPsfOptions({{"--nsd", "3"}, {"--ansp", ""}}), "");
    EXPECT_EQ(QuoteCommandArgument(R"(/a b/c"d\)"), R"("/a b/c\"d\")");
    // The tool is also found by its longer process name. A path with a space stays one argument,
    // while the option text is split at white space and loses its outer blanks.
    EXPECT_EQ(ProcessingArguments(*FindRcAstroTool("rc_astro_bxt"), "/t/in put.fits", "/t/o.fits", "  --ss 0.5 "),
              (std::vector<std::string>{"bxt", "/t/in put.fits", "-o", "/t/o.fits", "--ss", "0.5", "--json"}));
}

// --- Running the stand-in ---------------------------------------------------------

class RcAstroRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory carries the test's name, so that tests do not read each other's logs or
        // images.
        dir_ = lumivex::test::TempRoot() /
               ("rcastro-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files of an earlier run are removed first; an old output or log could otherwise satisfy
        // a check.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        log_ = (dir_ / "argv.txt").string();
        ::setenv("STANDIN_LOG", log_.c_str(), 1);
        ::unsetenv("STANDIN_MODE");
    }
    void TearDown() override {
        ::unsetenv("STANDIN_LOG");
        ::unsetenv("STANDIN_MODE");
        ::unsetenv("STANDIN_PIDFILE");
    }
    // The mode holds for every later run in the same test until it is set again.
    static void Mode(const char* mode) { ::setenv("STANDIN_MODE", mode, 1); }

    // A small normalised input as the bridge writes it.
    std::string Input() {
        const std::string path = (dir_ / "rci.fits").string();
        const std::string script =
            "import numpy as np, sys\nfrom astropy.io import fits\n"
            "h = fits.Header(); h['ROWORDER'] = 'TOP-DOWN'\n"
            "fits.PrimaryHDU(np.linspace(0, 1, 12, dtype=np.float32).reshape(3, 4), h).writeto(sys.argv[1])\n";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before Python starts.
        std::ofstream(dir_ / "make.py") << script;
        // By default astropy refuses to overwrite an existing file. A test that calls this twice
        // must therefore delete rci.fits in between. The check is EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ(std::system((std::string(LUMIVEX_PYTHON) + " " + (dir_ / "make.py").string() + " " + path).c_str()),
                  0);
        return path;
    }
    // The log holds one argument per line, so an argument with spaces stays whole. A missing log
    // gives an empty list.
    std::vector<std::string> LoggedArguments() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    RcAstroRunResult Process(IRcAstroRunHost& host, const char* tool = "bxt", const char* options = " --ss 0.5") {
        const std::string in = Input();
        out_ = (dir_ / "rco.fits").string();
        // The null capture makes this a processing run, whose lines are read as events; the
        // queries pass a string instead.
        return RunRcAstro(kStandin, ProcessingArguments(*FindRcAstroTool(tool), in, out_, options),
                          FindRcAstroTool(tool)->name, &progress_, nullptr, host);
    }

    std::filesystem::path dir_;
    std::string log_, out_;
    // Collects over all runs of a test, so the exact list of percents is checked only where there
    // is a single run.
    RecordingProgress progress_;
};

TEST_F(RcAstroRunner, AProcessingRunGivesItsOutputsAndDropsItsWarnings) {
    HeadlessRunHost host;
    const RcAstroRunResult r = Process(host);
    EXPECT_TRUE(r.succeeded) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.outputs, std::vector<std::string>{out_});
    EXPECT_TRUE(std::filesystem::exists(out_));
    EXPECT_EQ(LoggedArguments(),
              (std::vector<std::string>{"bxt", (dir_ / "rci.fits").string(), "-o", out_, "--ss", "0.5", "--json"}));
    // The positions are whole numbers, while the text below keeps the decimal: a done value of
    // 50.5 is reported as 50.
    EXPECT_EQ(progress_.updates, (std::vector<int>{0, 50, 100}));
    ASSERT_FALSE(host.texts.empty());
    EXPECT_EQ(host.texts[1], "BlurXTerminator 実行中... 50.5%");
}

TEST_F(RcAstroRunner, LinesCutAnywhereAndCrLfEndsReadTheSame) {
    for (const char* mode : {"crlf", "split"}) {
        Mode(mode);
        HeadlessRunHost host;
        const RcAstroRunResult r = Process(host, "sxt", "--stars");
        EXPECT_TRUE(r.succeeded) << mode << r.message;
        // Stops the test here if the second output is missing, since the next line indexes it.
        ASSERT_EQ(r.outputs.size(), 2u) << mode;
        EXPECT_EQ(r.outputs[1], (dir_ / "rco-stars.fits").string()) << mode;
        // This text holds characters of several bytes, so it arrives intact only if the reader
        // joins the pieces before decoding them.
        if (std::string(mode) == "split") {
            EXPECT_NE(std::find(host.texts.begin(), host.texts.end(), "処理中…"), host.texts.end());
        }
        // The next round writes the input again and would fail on an existing file.
        std::filesystem::remove(dir_ / "rci.fits");
    }
}

TEST_F(RcAstroRunner, FailuresGiveTheirMessages) {
    struct Case {
        const char* mode;
        const char* message;
    };
    // On failure the collected log lines become the message, in their order. A program that fails
    // without a word gets the general text instead.
    const Case cases[] = {
        {"fail", "まもなく失敗します\n処理できません\n"},
        {"silent-fail", "RC-Astroの実行に失敗しました。"},
    };
    for (const Case& c : cases) {
        Mode(c.mode);
        HeadlessRunHost host;
        const RcAstroRunResult r = Process(host);
        EXPECT_FALSE(r.succeeded) << c.mode;
        EXPECT_EQ(r.message, c.message) << c.mode;
        std::filesystem::remove(dir_ / "rci.fits");
    }
    HeadlessRunHost host;
    const std::string missing = (dir_ / "no-such-program").string();
    // A program that cannot be started is reported with its path, and no exception reaches the
    // caller.
    const RcAstroRunResult r = RunRcAstro(missing, VersionQueryArguments(), "x", nullptr, nullptr, host);
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.message, "RC-Astroを起動できません。\n" + missing);
}

TEST_F(RcAstroRunner, QueriesAreCapturedRawAndBounded) {
    HeadlessRunHost host;
    std::string capture;
    RcAstroRunResult r = RunRcAstro(kStandin, VersionQueryArguments(), "x", nullptr, &capture, host);
    EXPECT_TRUE(r.succeeded) << r.message;
    EXPECT_EQ(ReadJsonString(capture, "cliVersion"), "standin-1.0");
    // Emptied so that the reply to the version query cannot be mistaken for part of the next one.
    capture.clear();
    ::setenv("STANDIN_PSF", "short", 1);
    // STANDIN_PSF is set around this one run because the fixture does not remove it. The reply
    // must then lead to the diameter form: radius 1 gives diameter 2.
    r = RunRcAstro(kStandin, OptionQueryArguments(), "x", nullptr, &capture, host);
    ::unsetenv("STANDIN_PSF");
    std::string psf;
    EXPECT_TRUE(BuildBxtPsfOptions(capture, false, 1, psf));
    EXPECT_EQ(psf, "--no-auto-nonstellar-psf --nonstellar-diameter 2");

    Mode("flood");
    capture.clear();
    r = RunRcAstro(kStandin, VersionQueryArguments(), "x", nullptr, &capture, host);
    EXPECT_FALSE(r.succeeded);
    // 0x100000 is 1,048,576 bytes. The run is given up only once the capture has grown past that,
    // so the text kept ends up somewhat larger than the limit.
    EXPECT_GT(capture.size(), 0x100000u);
    EXPECT_EQ(r.message, "RC-Astroの情報を取得できませんでした。\n");
}

TEST_F(RcAstroRunner, AQueryThatLingersAfterItsOutputEndsIsCancelled) {
    Mode("linger");
    HeadlessRunHost host;
    std::string capture;
    // The whole reply has arrived, yet the run fails. Callers must therefore look at the success
    // flag and not judge by the captured text.
    const RcAstroRunResult r = RunRcAstro(kStandin, VersionQueryArguments(), "x", nullptr, &capture, host);
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(ReadJsonString(capture, "cliVersion"), "standin-1.0");
    EXPECT_EQ(r.message, "処理がキャンセルされました。\n");
}

TEST_F(RcAstroRunner, ACancelEndsTheProgramAndEverythingItStarted) {
    Mode("grandchild");
    const std::string pids = (dir_ / "pids.txt").string();
    ::setenv("STANDIN_PIDFILE", pids.c_str(), 1);
    // The stand-in writes its pids before its first progress line; cancel
    // only once that line has been read.
    class AfterFirstProgress : public HeadlessRunHost {
    public:
        // The positions list is filled when a progress line is handled, so the first entry proves
        // that the pid file has been written.
        bool PumpAndTestCancel(lumivex::Progress*) override { return !positions.empty(); }
    } host;
    const RcAstroRunResult r = Process(host);
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.message, "処理がキャンセルされました。\n");
    EXPECT_TRUE(r.outputs.empty());
    std::ifstream in(pids);
    pid_t child = 0, grandchild = 0;
    // Both pids must be read before they are used: signal 0 sent to pid 0 addresses the test's own
    // process group and would report a running process.
    ASSERT_TRUE(in >> child >> grandchild);
    // Both were in the child's process group. The child is reaped by the
    // runner; the grandchild, reparented, may stay a zombie until its new
    // parent reaps it, which counts as ended.
    EXPECT_FALSE(Running(child));
    // Polls for at most 1000 times 10 ms, about ten seconds, and leaves the loop as soon as the
    // process has ended.
    for (int i = 0; i < 1000 && Running(grandchild); ++i) ::usleep(10'000);
    EXPECT_FALSE(Running(grandchild));
}

TEST_F(RcAstroRunner, TheProgramIsLookedUpInItsOrder) {
    const std::string folder = dir_.string();
    const std::string bin = (dir_ / "bin").string();
    std::filesystem::create_directories(bin);
    const std::string onPath = bin + "/rc-astro";
    // Copying a file also copies its permission bits, which makes the copy a program the lookup
    // can accept.
    std::filesystem::copy_file(kStandin, onPath);
    const char* oldPath = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may become invalid when the variable is
    // changed.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    // Reads the remembered path; a deleted value and an empty one both come back as an empty
    // string.
    const auto stored = [] {
        std::string v;
        (void)lumivex::CRegistry::Read0(lumivex::RegistryHive::CurrentUser, "RC-Astro", "ExecutablePath", "", v);
        return v;
    };
    // A folder or a missing file in "Command" is passed over.
    ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "Command", folder), 1);
    ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "ExecutablePath", kStandin), 1);
    // With "Command" unusable, the remembered path comes next and is preferred to the copy on
    // PATH.
    EXPECT_EQ(FindRcAstroExecutable(), kStandin);
    ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "Command", folder + "/missing"), 1);
    // With the remembered path emptied too, the search falls through to PATH, and what it finds
    // there is stored for the next time.
    ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "ExecutablePath", std::string()), 1);
    EXPECT_EQ(FindRcAstroExecutable(), onPath);
    EXPECT_EQ(stored(), onPath);
    // A bare name in "Command" goes through PATH.
    ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "Command", std::string("rc-astro")), 1);
    EXPECT_EQ(FindRcAstroExecutable(), onPath);
    // A file that is not executable is no program; nothing found deletes
    // the remembered path.
    ::chmod(onPath.c_str(), 0644);
    // All three ways fail now: the command name, the remembered path and the PATH search lead to
    // the same file without its execute bits.
    EXPECT_EQ(FindRcAstroExecutable(), "");
    EXPECT_EQ(stored(), "");
    ::setenv("PATH", savedPath.c_str(), 1);
    (void)lumivex::CRegistry::DeleteValue("RC-Astro", "Command");
}

}  // namespace
