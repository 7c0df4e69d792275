// Scans from SANE's test backend: the device list, the planes and types of
// grey, colour, 16-bit, line-art, three-pass and hand-held scans, each
// picture against scanimage's PNM output of the same options, the history
// step, and the cancels and failures.
#include "qortwn/ZylTwn.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorcim/ImageHistoryNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Policy = CVmManager::AllocationPolicy;
using lumivex::test::MakeManager;
using Options = std::vector<CZylTwn::Option>;

// SANE started once for the whole program, as the main window does.
CZylTwn& Scanner() {
    // Both statics are set up on the first call, in this order, and later calls skip them. The
    // result of Create() is dropped here, so each test that needs SANE asserts IsReady() itself.
    static CZylTwn scanner;
    static const bool started = scanner.Create();
    (void)started;
    return scanner;
}

// A PNM file as scanimage writes it: kind, width, height, maximum, samples.
struct Pnm {
    std::string kind;
    // maxval keeps its 1 for a P4 bit map, whose header has no maximum field.
    int width = 0, height = 0, maxval = 1;
    std::string samples;
};

// Throws on a damaged header: std::stoi does so for an empty or non-numeric token, and substr when
// nothing follows the last token. Callers that can't be sure of the input go through WholePnm()
// first.
Pnm ParsePnm(const std::string& bytes) {
    Pnm pnm;
    std::size_t at = 0;
    auto token = [&] {
        for (;;) {
            while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                // More white space or another comment may follow a comment line, so the skipping
                // starts over before a token is read.
                continue;
            }
            break;
        }
        const std::size_t start = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        return bytes.substr(start, at - start);
    };
    pnm.kind = token();
    pnm.width = std::stoi(token());
    pnm.height = std::stoi(token());
    if (pnm.kind != "P4") pnm.maxval = std::stoi(token());
    // Exactly one white-space byte ends the header. Skipping further white space would eat samples
    // that happen to have the value of a blank or a newline.
    pnm.samples = bytes.substr(at + 1);
    return pnm;
}

// Whether the bytes hold a PNM header and all the samples it announces.
bool WholePnm(const std::string& bytes) {
    // The exceptions of ParsePnm() become a plain false here, so cut-off or empty output just
    // counts as not whole. Bytes beyond the announced samples are accepted.
    try {
        const Pnm pnm = ParsePnm(bytes);
        const std::size_t w = std::size_t(pnm.width), h = std::size_t(pnm.height);
        // Stays 0 for an unknown kind, which then fails the test below. Worked sizes: a P4 of 10
        // by 3 pixels needs 2 * 3 = 6 bytes, and a P6 of 2 by 1 with 16-bit samples needs 2 * 1 *
        // 3 * 2 = 12.
        std::size_t need = 0;
        if (pnm.kind == "P4")
            need = (w + 7) / 8 * h;
        else if (pnm.kind == "P5" || pnm.kind == "P6")
            need = w * h * (pnm.kind == "P6" ? 3 : 1) * (pnm.maxval > 255 ? 2 : 1);
        return need > 0 && pnm.samples.size() >= need;
    } catch (const std::exception&) {
        return false;
    }
}

// The PNM's samples; in a bit map, the bits past the last pixel of a line
// cleared (they carry what the backend left there, not pixels).
std::string SamplesOf(const Pnm& pnm) {
    std::string s = pnm.samples;
    if (pnm.kind != "P4" || pnm.width % 8 == 0) return s;
    const std::size_t row = std::size_t(pnm.width + 7) / 8;
    // The mask keeps the high bits, as the leftmost pixel is the top bit. For a width of 10, 10 %
    // 8 is 2 and 0xff << 6 cut to a byte is 0xc0, so two bits of the second byte survive.
    const auto keep = static_cast<unsigned char>(0xff << (8 - pnm.width % 8));
    // end is one past the last byte of each line, so only that byte is masked.
    for (std::size_t end = row; end <= s.size(); end += row) s[end - 1] = char(s[end - 1] & keep);
    return s;
}

// The image as that PNM would hold it.
std::string AsPnmSamples(const CImage& image, const std::string& kind) {
    std::string out;
    const int w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    if (kind == "P4") {
        for (int y = 0; y < h; ++y) {
            for (int x0 = 0; x0 < w; x0 += 8) {
                // A set bit means black, so level 0 becomes 1. Bits past the width stay 0, which
                // is the state SamplesOf() brings scanimage's lines to; without that the two could
                // differ in bits that are no pixels.
                unsigned char byte = 0;
                for (int b = 0; b < 8 && x0 + b < w; ++b)
                    if (image.GetPixel(x0 + b, y, 0) == 0) byte |= 0x80 >> b;
                out.push_back(char(byte));
            }
        }
        return out;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < planes; ++p) {
                const int v = int(image.GetPixel(x, y, p));
                // The high byte goes first: the sample 258 is written as 1, then 2.
                if (image.GetBitsPixel() == DataTypeInt16) out.push_back(char(v >> 8));  // PNM is big-endian
                out.push_back(char(v & 0xff));
            }
    return out;
}

class RecordingProgress : public lumivex::Progress {
public:
    // The answer of escape() is fixed for the object's life, so a cancelling object asks for the
    // cancel the first time it is polled. Comparing begun with ended shows whether each
    // initialize() was matched by a finalize().
    explicit RecordingProgress(bool cancel) : cancel_(cancel) {}
    void initialize() override { ++begun; }
    void update(int percent) override { last = percent; }
    void finalize() override { ++ended; }
    void message(const std::string&) override {}
    bool escape() override { return cancel_; }
    int begun = 0, ended = 0, last = -1;

private:
    bool cancel_;
};

// A scan of the test backend run in a child process. The backend ends its
// reader thread by asynchronous cancellation, which now and then leaves a
// lock of the dynamic loader held, so that the next thread the process starts
// waits for ever (seen once in many runs): a child that does not answer in
// time is killed and the scan is tried again in a fresh one.
struct ChildScan {
    // Remains false unless a complete answer was parsed, so a default-made ChildScan stands for
    // failure.
    bool finished = false;
    int code = -1, width = 0, height = 0, planes = 0, type = 0, source = 0, historyType = -1;
    bool isSigned = false;
    std::string historyName;
    std::vector<double> levels;  // minimum and maximum of each plane
    int begun = 0, ended = 0;
    std::string samples;  // as a PNM of the expected kind holds them
};

// Runs in the child and packs the result into one text line followed by the raw samples. The
// sample count comes first so that the parent can tell a cut-off answer from a whole one. The
// order of the fields must match the extraction in ParseChildScan().
std::string DescribeScan(const std::string& device, const Options& options, const std::string& kind) {
    const auto manager = MakeManager(Policy::FixedSize, 4096);
    CImage image;
    auto progress = std::make_shared<RecordingProgress>(false);
    const int code = CZylTwn::Read(manager, &image, device, options, progress);
    const std::string samples = code == 0 ? AsPnmSamples(image, kind) : std::string();
    std::ostringstream head;
    // The classic locale writes numbers without grouping marks, whatever the global locale is;
    // both ends set it so that they agree.
    head.imbue(std::locale::classic());
    head << samples.size() << ' ' << code << ' ' << image.GetWidth() << ' ' << image.GetHeight() << ' '
         << image.GetPlanes() << ' ' << int(image.GetBitsPixel()) << ' ' << int(image.GetSourceType()) << ' '
         << image.IsSigned() << ' ' << progress->begun << ' ' << progress->ended << ' ';
    // The name is read back with >>, so it has to be one word without blanks. An image without a
    // node gets -1 and a dash, which keeps the levels after it in their place.
    if (const auto node = image.HistoryNode())
        head << int(node->type()) << ' ' << node->name() << ' ';
    else
        head << "-1 - ";
    for (int p = 0; p < image.GetPlanes(); ++p) head << image.GetLevelMin(p) << ' ' << image.GetLevelMax(p) << ' ';
    head << '\n';
    return head.str() + samples;
}

ChildScan ParseChildScan(const std::string& text) {
    ChildScan scan;
    // The samples are binary and may hold newlines too; the first newline is the right one because
    // the head is written before them.
    const std::size_t eol = text.find('\n');
    if (eol == std::string::npos) return scan;
    std::istringstream head(text.substr(0, eol));
    head.imbue(std::locale::classic());
    std::size_t size = 0;
    head >> size >> scan.code >> scan.width >> scan.height >> scan.planes >> scan.type >> scan.source >>
        scan.isSigned >> scan.begun >> scan.ended >> scan.historyType >> scan.historyName;
    // Reads pairs of levels until the head is used up. Running out sets the stream's fail bit,
    // which is why the check of finished below asks bad() and not fail().
    for (double v; head >> v;) scan.levels.push_back(v);
    scan.samples = text.substr(eol + 1);
    scan.finished = !head.bad() && scan.samples.size() == size;
    return scan;
}

// Forks a child that scans and sends its answer through a pipe, while the parent reads with a time
// limit. Up to three children are tried; a failed pipe or fork gives up at once with an unfinished
// result.
ChildScan ScanInChild(const std::string& device, const Options& options, const std::string& kind) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string out = DescribeScan(device, options, kind);
            for (std::size_t at = 0; at < out.size();) {
                // A pipe may take fewer bytes than offered, so the loop goes on from where the
                // last write stopped.
                const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
                if (n <= 0) _exit(2);
                at += std::size_t(n);
            }
            // _exit ends the child without running the exit handlers or flushing the stdio buffers
            // it copied from the test program.
            _exit(0);
        }
        // The parent must close its own copy of the write end; with it open, read would not report
        // the end of the data after the child exits.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return {};
        }
        std::string text;
        bool hung = false;
        for (char buffer[65536];;) {
            pollfd waiting{fds[0], POLLIN, 0};
            // The 60 seconds apply to each wait and not to the whole transfer. The child writes
            // only after its scan is done, so the first wait has to cover the entire scan.
            const int ready = poll(&waiting, 1, 60000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                hung = true;
                break;
            }
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // 0 is the normal end, when the child's side of the pipe is closed; a read error ends
            // the loop too, and the length check in ParseChildScan() then judges what arrived.
            if (n <= 0) break;
            text.append(buffer, std::size_t(n));
        }
        close(fds[0]);
        // The kill has to come before waitpid, which would otherwise block on a child that doesn't
        // end. waitpid also reaps the child, so no attempt leaves a zombie behind.
        if (hung) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child may also hang in its exit, after it wrote the whole answer.
        ChildScan scan = ParseChildScan(text);
        // A killed child has no normal exit status, so for a hung one the whole answer is enough.
        // A child that ended by itself must also have returned 0.
        if (scan.finished && (hung || (WIFEXITED(status) && WEXITSTATUS(status) == 0))) return scan;
    }
    return {};
}

TEST(Scanner, ListsTheTestBackendsDevices) {
    ASSERT_TRUE(Scanner().IsReady());
    // The test devices are expected with and without the restriction to local ones.
    for (bool localOnly : {false, true}) {
        std::vector<std::string> names;
        for (const auto& d : CZylTwn::ListDevices(localOnly)) names.push_back(d.name);
        EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
    }
    EXPECT_EQ(CZylTwn::ChosenDevice(), "test:0");
}

TEST(Scanner, AnotherObjectNeitherStartsNorEndsSaneAgain) {
    ASSERT_TRUE(Scanner().IsReady());
    {
        CZylTwn second;
        EXPECT_TRUE(second.Create());
        // The first object still holds SANE, so ending the second must leave the device list
        // working, as the checks after the block show.
        second.Destroy();
    }
    EXPECT_TRUE(CZylTwn::IsReady());
    EXPECT_FALSE(CZylTwn::ListDevices(false).empty());
}

TEST(Scanner, EachModeGivesScanimagesPictureWithItsPlanesAndType) {
    // This also starts SANE in the parent. The children forked later inherit that state, and
    // DescribeScan() makes no Create() call of its own.
    ASSERT_TRUE(Scanner().IsReady());
    struct Case {
        const char* what;
        Options options;
        int planes;
        ImageDataType type;
        ImageSourceType source;
        const char* pnm;
    };
    // The test backend keeps option values from one open to the next in a
    // process: every case sets each option the others change.
    const Options base = {{"mode", "Color"},    {"three-pass", "no"}, {"hand-scanner", "no"},
                          {"read-limit", "no"}, {"resolution", "40"}, {"test-picture", "Color pattern"}};
    // The extra options go behind the base ones, so a name can occur twice: the grey case holds
    // mode=Color and later mode=Gray. The expected results need the later value to win, both in
    // CZylTwn::Read() and on scanimage's command line.
    auto with = [&](Options extra) {
        Options o = base;
        o.insert(o.end(), extra.begin(), extra.end());
        return o;
    };
    const Case cases[] = {
        {"grey", with({{"mode", "Gray"}, {"depth", "8"}}), 1, DataTypeInt8, SourceTypeInt8, "P5"},
        {"colour", with({{"mode", "Color"}, {"depth", "8"}}), 3, DataTypeInt8, SourceTypeInt8, "P6"},
        {"grey 16-bit", with({{"mode", "Gray"}, {"depth", "16"}}), 1, DataTypeInt16, SourceTypeInt16, "P5"},
        {"colour 16-bit", with({{"mode", "Color"}, {"depth", "16"}}), 3, DataTypeInt16, SourceTypeInt16, "P6"},
        {"line art", with({{"mode", "Gray"}, {"depth", "1"}}), 1, DataTypeInt8, SourceTypeBinary, "P4"},
        {"three-pass", with({{"mode", "Color"}, {"depth", "8"}, {"three-pass", "yes"}, {"three-pass-order", "GBR"}}), 3,
         DataTypeInt8, SourceTypeInt8, "P6"},
        {"hand-held, height unknown", with({{"mode", "Color"}, {"depth", "8"}, {"hand-scanner", "yes"}}), 3,
         DataTypeInt8, SourceTypeInt8, "P6"},
        {"grid with read limit",
         with({{"test-picture", "Grid"},
               {"mode", "Gray"},
               {"depth", "8"},
               {"read-limit", "yes"},
               {"read-limit-size", "97"}}),
         1, DataTypeInt8, SourceTypeInt8, "P5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildScan scan = ScanInChild("test:0", c.options, c.pnm);
        ASSERT_TRUE(scan.finished) << "the scan hung in every attempt";
        ASSERT_EQ(scan.code, 0);
        EXPECT_EQ(scan.planes, c.planes);
        EXPECT_EQ(scan.type, c.type);
        EXPECT_FALSE(scan.isSigned);
        EXPECT_EQ(scan.source, c.source);
        // Line art is stored as 8-bit samples, so its top level is 255 as well.
        const double top = c.type == DataTypeInt16 ? 65535 : 255;
        ASSERT_EQ(scan.levels.size(), std::size_t(2 * c.planes));
        for (int p = 0; p < c.planes; ++p) {
            // Each plane has two entries, minimum then maximum: plane 2 has its levels at 4 and 5.
            EXPECT_EQ(scan.levels[std::size_t(2 * p)], 0);
            EXPECT_EQ(scan.levels[std::size_t(2 * p + 1)], top);
        }
        EXPECT_EQ(scan.historyName, "from_twain");
        EXPECT_EQ(scan.historyType, int(lumivex::ImageHistoryNode::Type::GenerateImage));
        EXPECT_EQ(scan.begun, 1);
        EXPECT_EQ(scan.ended, 1);

        // scanimage runs the same backend and can hang the same way, before
        // or after the picture is written (at its exit, while unloading its
        // backends): a run is given 20 s and is then killed, its output counts
        // when the picture is whole, and a run without one is tried again.
        std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL",   "20",
                                         SCANIMAGE,          "-d", "test:0", "--format=pnm"};
        // The options go to scanimage in the same order as to the scan, repeated names included,
        // so both sides end up with the same settings.
        for (const auto& [name, value] : c.options) argv.push_back("--" + name + "=" + value);
        lumivex::test::ChildResult run;
        // run.out starts empty, which WholePnm() rejects, so at least one run takes place.
        for (int attempt = 0; attempt < 3 && !WholePnm(run.out); ++attempt) run = lumivex::test::RunChild(argv);
        ASSERT_TRUE(WholePnm(run.out)) << run.exit_code << " " << run.out.size();
        const Pnm pnm = ParsePnm(run.out);
        EXPECT_EQ(pnm.kind, c.pnm);
        EXPECT_EQ(pnm.width, scan.width);
        EXPECT_EQ(pnm.height, scan.height);
        // Compared as a plain truth value, so a mismatch doesn't print the binary samples of both
        // pictures.
        EXPECT_TRUE(SamplesOf(pnm) == scan.samples);
    }
}

TEST(Scanner, CancelsAndFailuresGiveTheirCodesAndRecordNothing) {
    ASSERT_TRUE(Scanner().IsReady());
    struct Case {
        const char* what;
        std::string device;
        Options options;
        bool cancel;
        int code;
    };
    const Options small = {{"resolution", "20"}, {"mode", "Gray"}};
    auto returning = [&](const char* status) {
        Options o = small;
        o.push_back({"read-return-value", status});
        return o;
    };
    // Scans that end early on the test backend (a cancel from the progress
    // window, a forced status) are not run here: the backend's reader runs
    // on a thread that sane_cancel stops by asynchronous cancellation, which
    // can leave the allocator's lock held and the cancel waiting for ever.
    // Those codes are checked on laid-out streams below.
    (void)returning;
    // These cases run in the test process itself and not in a child. An empty device name gives
    // 24, a different code from the 3 for a name that can't be opened.
    const Case cases[] = {
        {"no such device", "nothere:0", small, false, 3},
        {"no device", "", small, false, 24},
        {"option the device does not have", "test:0", {{"no-such-option", "1"}}, false, 5},
    };
    const auto manager = MakeManager(Policy::WholeImage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage image;
        const auto before = image.HistoryNode();
        auto progress = std::make_shared<RecordingProgress>(c.cancel);
        EXPECT_EQ(CZylTwn::Read(manager, &image, c.device, c.options, progress), c.code);
        EXPECT_TRUE(image.IsEmpty());
        // The same node as before the call shows that a failed scan adds no history step.
        EXPECT_EQ(image.HistoryNode(), before);
        // Holds both when the failure comes before the progress starts (0 and 0) and when it comes
        // after (1 and 1).
        EXPECT_EQ(progress->begun, progress->ended);
    }
}

// A backend's stream as a test lays it out: per frame its parameters and
// bytes, handed out in small pieces, and what ends it.
class FakeStream : public ScanStream {
public:
    // The defaults let a case give just parameters and bytes; such a frame ends with an ordinary
    // end of file.
    struct Frame {
        SANE_Parameters p;
        std::vector<std::uint8_t> data;
        bool endless = false;               // data without end
        SANE_Status end = SANE_STATUS_EOF;  // what follows the data
    };
    explicit FakeStream(std::vector<Frame> frames) : frames_(std::move(frames)) {}
    // Moves on to the next laid-out frame. It has to succeed before GetParameters() or Read() is
    // called, since both use current_ without a check. A reader that asks for a frame past the
    // last one gets SANE_STATUS_NO_DOCS.
    SANE_Status Start() override {
        if (next_ >= frames_.size()) return SANE_STATUS_NO_DOCS;
        current_ = next_++;
        at_ = 0;
        return SANE_STATUS_GOOD;
    }
    SANE_Status GetParameters(SANE_Parameters& p) override {
        p = frames_[current_].p;
        return SANE_STATUS_GOOD;
    }
    SANE_Status Read(SANE_Byte* data, SANE_Int max, SANE_Int* got) override {
        const Frame& f = frames_[current_];
        *got = 0;
        // Hands out up to 1000 bytes per call for as long as it is asked. Only this branch adds to
        // read_, so that count shows how far a reader went before it gave up.
        if (f.endless) {
            *got = std::min<SANE_Int>(max, 1000);
            std::memset(data, 0x5a, std::size_t(*got));
            read_ += *got;
            return SANE_STATUS_GOOD;
        }
        // The end status comes in a call of its own, with no bytes, after all the data has been
        // handed out.
        if (at_ >= f.data.size()) return f.end;
        // At most 37 bytes per call, so that lines get split between reads: with 3-byte lines the
        // first piece holds 12 lines and one byte of the next.
        const std::size_t n = std::min<std::size_t>({std::size_t(max), f.data.size() - at_, 37});
        std::memcpy(data, f.data.data() + at_, n);
        at_ += n;
        *got = SANE_Int(n);
        return SANE_STATUS_GOOD;
    }
    void Cancel() override { ++cancels; }
    int cancels = 0;
    std::int64_t read_ = 0;

private:
    std::vector<Frame> frames_;
    std::size_t next_ = 0, current_ = 0, at_ = 0;
};

// The line length is given apart from the pixel count, so a test can lay out padded lines or lines
// that are too short. A line count of -1 means the height is not known in advance.
SANE_Parameters Params(SANE_Frame format, bool last, int bytesPerLine, int pixels, int lines, int depth) {
    SANE_Parameters p{};
    p.format = format;
    p.last_frame = last ? SANE_TRUE : SANE_FALSE;
    p.bytes_per_line = bytesPerLine;
    p.pixels_per_line = pixels;
    p.lines = lines;
    p.depth = depth;
    return p;
}

// The pattern depends on position and seed, so misplaced samples and swapped passes show up. With
// seed 1 the bytes begin 7, 20, 33; with seed 2 they begin at 14.
std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 13 + std::size_t(seed) * 7 + i / 5);
    return v;
}

TEST(ScanStreams, BoundsOfTheStreamAreKept) {
    using F = FakeStream::Frame;
    struct Case {
        const char* what;
        std::vector<F> frames;
        int code;
        int width, height, planes;
    };
    // The sizes sit just at the edges. With 4 * 5 + 2 = 22 bytes and 4 per line, five lines are
    // kept and two bytes dropped. Three RGB pixels need 9 bytes, so a line of 8 is refused while
    // one of 12 has 3 bytes of padding. A height of 4 lines of 3 bytes needs 12, and 11 fail.
    // Failing cases give 0 for the size, which is not compared.
    const Case cases[] = {
        {"height unknown, grown past one chunk",
         {F{Params(SANE_FRAME_GRAY, true, 3, 3, -1, 8), Bytes(3 * 300, 1)}},
         0,
         3,
         300,
         1},
        {"height unknown, the last line incomplete",
         {F{Params(SANE_FRAME_GRAY, true, 4, 4, -1, 8), Bytes(4 * 5 + 2, 1)}},
         0,
         4,
         5,
         1},
        {"height of 0", {F{Params(SANE_FRAME_GRAY, true, 3, 3, 0, 8), Bytes(9, 1)}}, 4, 0, 0, 0},
        {"height beyond the limit", {F{Params(SANE_FRAME_GRAY, true, 3, 3, 70000, 8), Bytes(9, 1)}}, 4, 0, 0, 0},
        {"height below -1", {F{Params(SANE_FRAME_GRAY, true, 3, 3, -2, 8), Bytes(9, 1)}}, 4, 0, 0, 0},
        {"width of 0", {F{Params(SANE_FRAME_GRAY, true, 3, 0, 3, 8), Bytes(9, 1)}}, 4, 0, 0, 0},
        {"line shorter than its pixels", {F{Params(SANE_FRAME_RGB, true, 8, 3, 2, 8), Bytes(16, 1)}}, 4, 0, 0, 0},
        {"line with padding", {F{Params(SANE_FRAME_RGB, true, 12, 3, 2, 8), Bytes(24, 1)}}, 0, 3, 2, 3},
        {"fewer bytes than the height needs", {F{Params(SANE_FRAME_GRAY, true, 3, 3, 4, 8), Bytes(11, 1)}}, 4, 0, 0, 0},
        {"three passes of one size",
         {F{Params(SANE_FRAME_GREEN, false, 2, 2, 3, 8), Bytes(6, 1)},
          F{Params(SANE_FRAME_BLUE, false, 2, 2, 3, 8), Bytes(6, 2)},
          F{Params(SANE_FRAME_RED, true, 2, 2, 3, 8), Bytes(6, 3)}},
         0,
         2,
         3,
         3},
        {"three passes that differ in size",
         {F{Params(SANE_FRAME_RED, false, 2, 2, 3, 8), Bytes(6, 1)},
          F{Params(SANE_FRAME_GREEN, false, 2, 2, 2, 8), Bytes(4, 2)},
          F{Params(SANE_FRAME_BLUE, true, 2, 2, 3, 8), Bytes(6, 3)}},
         4,
         0,
         0,
         0},
        {"a colour sent twice",
         {F{Params(SANE_FRAME_RED, false, 2, 2, 3, 8), Bytes(6, 1)},
          F{Params(SANE_FRAME_RED, false, 2, 2, 3, 8), Bytes(6, 2)},
          F{Params(SANE_FRAME_BLUE, true, 2, 2, 3, 8), Bytes(6, 3)}},
         4,
         0,
         0,
         0},
        {"more than three frames",
         {F{Params(SANE_FRAME_RED, false, 2, 2, 3, 8), Bytes(6, 1)},
          F{Params(SANE_FRAME_GREEN, false, 2, 2, 3, 8), Bytes(6, 2)},
          F{Params(SANE_FRAME_BLUE, false, 2, 2, 3, 8), Bytes(6, 3)},
          F{Params(SANE_FRAME_BLUE, true, 2, 2, 3, 8), Bytes(6, 3)}},
         4,
         0,
         0,
         0},
        {"a single colour pass", {F{Params(SANE_FRAME_RED, true, 2, 2, 3, 8), Bytes(6, 1)}}, 4, 0, 0, 0},
        {"never ends", {F{Params(SANE_FRAME_GRAY, true, 1, 1, -1, 8), {}, true}}, 4, 0, 0, 0},
        {"unknown frame format", {F{Params(SANE_Frame(7), true, 3, 3, 1, 8), Bytes(3, 1)}}, 17, 0, 0, 0},
        {"depth 12", {F{Params(SANE_FRAME_GRAY, true, 6, 3, 1, 12), Bytes(6, 1)}}, 17, 0, 0, 0},
        {"backend cancels",
         {F{Params(SANE_FRAME_GRAY, true, 3, 3, 2, 8), Bytes(3, 1), false, SANE_STATUS_CANCELLED}},
         22,
         0,
         0,
         0},
        {"backend out of memory",
         {F{Params(SANE_FRAME_GRAY, true, 3, 3, 2, 8), Bytes(3, 1), false, SANE_STATUS_NO_MEM}},
         6,
         0,
         0,
         0},
        {"backend jammed",
         {F{Params(SANE_FRAME_GRAY, true, 3, 3, 2, 8), Bytes(3, 1), false, SANE_STATUS_JAMMED}},
         4,
         0,
         0,
         0},
    };
    const auto manager = MakeManager(Policy::FixedSize, 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStream stream(c.frames);
        CImage image;
        const auto before = image.HistoryNode();
        ASSERT_EQ(CZylTwn::ReadStream(manager, &image, stream, {}), c.code);
        if (c.code != 0) {
            EXPECT_TRUE(image.IsEmpty());
            EXPECT_EQ(image.HistoryNode(), before);
            // Every failure, whether found in the parameters, in the data or reported by the
            // backend, must cancel the stream exactly once.
            EXPECT_EQ(stream.cancels, 1);
            // The endless frame has lines of one byte, so its bytes count its lines: the reader
            // may overshoot 65535 by no more than one piece of 1000. For the other failing cases
            // read_ is 0.
            EXPECT_LE(stream.read_, 65535 + 1000);
            continue;
        }
        ASSERT_EQ(image.GetWidth(), c.width);
        ASSERT_EQ(image.GetHeight(), c.height);
        ASSERT_EQ(image.GetPlanes(), c.planes);
        EXPECT_EQ(image.HistoryNode()->name(), "from_twain");
        // Every sample where the frame put it: interleaved colour, padding
        // skipped, a pass's colour into its own plane.
        for (const F& f : c.frames) {
            const int channels = f.p.format == SANE_FRAME_RGB ? 3 : 1;
            // Red, grey and interleaved RGB start at plane 0. In the padded case the sample at x
            // 2, y 1, plane 1 comes from byte 1 * 12 + 2 * 3 + 1 = 19.
            const int plane0 = f.p.format == SANE_FRAME_GREEN ? 1 : f.p.format == SANE_FRAME_BLUE ? 2 : 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    for (int k = 0; k < channels; ++k)
                        ASSERT_EQ(image.GetPixel(x, y, plane0 + k),
                                  f.data[std::size_t(y) * f.p.bytes_per_line + x * channels + k])
                            << x << ',' << y << ',' << k;
        }
    }
}

// A cancel from the progress window during a good stream: 22, the stream
// cancelled once, no picture and no record.
TEST(ScanStreams, ACancelFromTheProgressWindowEndsTheScan) {
    using F = FakeStream::Frame;
    // The stream holds all of its 2 * 3 bytes and ends normally, so the code 22 can only come from
    // the progress object.
    FakeStream stream({F{Params(SANE_FRAME_GRAY, true, 3, 3, 2, 8), Bytes(6, 1), false, SANE_STATUS_EOF}});
    CImage image;
    const auto before = image.HistoryNode();
    auto progress = std::make_shared<RecordingProgress>(true);
    EXPECT_EQ(CZylTwn::ReadStream(MakeManager(Policy::WholeImage), &image, stream, progress), 22);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.HistoryNode(), before);
    EXPECT_EQ(stream.cancels, 1);
    EXPECT_EQ(progress->begun, progress->ended);
}

TEST(ScanStreams, SamplesOfEachDepthBecomeTheirLevels) {
    using F = FakeStream::Frame;
    const auto manager = MakeManager(Policy::WholeImage);
    // Depth 1: a set bit is black; 10 pixels, two bytes a line.
    {
        // The top bit is the leftmost pixel. The first byte gives black, white, black, black and
        // four whites; the second adds white and black, and its other six bits are past the width.
        FakeStream stream({F{Params(SANE_FRAME_GRAY, true, 2, 10, 1, 1), {0b10110000, 0b01000000}}});
        CImage image;
        ASSERT_EQ(CZylTwn::ReadStream(manager, &image, stream, {}), 0);
        const int want[10] = {0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.GetPixel(x, 0, 0), want[x]) << x;
        EXPECT_EQ(image.GetSourceType(), SourceTypeBinary);
    }
    // Depth 16 in host order.
    {
        const std::uint16_t samples[6] = {0, 1, 258, 40000, 65535, 12345};
        std::vector<std::uint8_t> bytes(12);
        // Copying the memory keeps the machine's own byte order, so the test holds on
        // little-endian and big-endian hosts alike.
        std::memcpy(bytes.data(), samples, 12);
        FakeStream stream({F{Params(SANE_FRAME_RGB, true, 12, 2, 1, 16), bytes}});
        CImage image;
        ASSERT_EQ(CZylTwn::ReadStream(manager, &image, stream, {}), 0);
        ASSERT_EQ(image.GetBitsPixel(), DataTypeInt16);
        // Index i is channel i % 3 of pixel i / 3: sample 4, which is 65535, belongs to pixel 1,
        // plane 1.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(image.GetPixel(i / 3, 0, i % 3), samples[i]) << i;
        // Plane 2 holds only 258 and 12345, so the expected 65535 is the top of the 16-bit range
        // and not the largest sample found.
        EXPECT_EQ(image.GetLevelMax(2), 65535);
    }
}

// Run only without any backend (qortwn_test.no_backend).
TEST(ScannerWithoutBackend, DISABLED_GivesNoScannerAndMakesNothing) {
    // A local object instead of Scanner(), because the test ends it with Destroy() and then
    // expects IsReady() to be false. The result of Create() is left open; what counts is that no
    // device is listed.
    CZylTwn scanner;
    (void)scanner.Create();
    EXPECT_TRUE(CZylTwn::ListDevices(false).empty());
    EXPECT_EQ(CZylTwn::ChosenDevice(), "");
    CImage image;
    const auto before = image.HistoryNode();
    // With no device given and none to choose, the result is the same 24 as for an empty device
    // name. The last check expects it again after Destroy().
    EXPECT_EQ(CZylTwn::Read(MakeManager(Policy::WholeImage), &image), 24);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.HistoryNode(), before);
    scanner.Destroy();
    EXPECT_FALSE(CZylTwn::IsReady());
    EXPECT_EQ(CZylTwn::Read(MakeManager(Policy::WholeImage), &image), 24);
}

}  // namespace
