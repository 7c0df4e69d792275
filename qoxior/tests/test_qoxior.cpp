// The raw-read helper: its argument rules called directly, and whole
// requests through the file front's own exchange, both with the program's
// readers on generated RAF files and with a recording helper for every
// maker and operation.
#include "qoxior/RawReadHelper.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/Header.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using lumivex::test::MakeTempDir;
using lumivex::test::RunChild;
namespace fs = std::filesystem;

namespace {

// Checks the helper at two levels. The first test calls rawReadHelperMain in this process with a
// small reader table; the later ones go through CZylImageIO, which runs a helper program and
// brings back its image, exit code and progress. HelperPath switches the front to the recording
// program, whose text file and fixed progress messages are then compared with what was sent. The
// generated RAF files and the memory manager are made once, on first use, and shared by the tests
// that need them.
const fs::path& Files() {
    static const fs::path dir = [] {
        const auto d = MakeTempDir("qoxior");
        const auto r = RunChild({"/usr/bin/python3", RAF_FIXTURE_SCRIPT, d.string()});
        // An ASSERT would not compile here, since it returns without a value and this lambda
        // returns a path. A failed script is reported with its output, and the tests go on.
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return d;
    }();
    return dir;
}

const std::shared_ptr<CVmManager>& Manager() {
    static const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    return m;
}

// Takes the address of row y in the given plane and steps x floats along it, so it fits only
// images whose samples are DataTypeReal32.
float Sample(CImage& image, int x, int y, int plane = 0) {
    return reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, plane, false, false, nullptr))[x];
}

// Sets the helper's path for the life of one object. The destructor also runs when an ASSERT
// leaves a test early, so the recording helper's path does not stay behind for the next test. The
// entry is emptied, not put back to an earlier value.
struct HelperPath {
    explicit HelperPath(const std::string& p) { (void)CRegistry::Write("IO", "RawHelperPath", p); }
    ~HelperPath() { (void)CRegistry::Write("IO", "RawHelperPath", std::string()); }
};

TEST(RawReadHelper, ArgumentCountsMakersAndOperations) {
    // Nothing here reaches the mappings: every case ends before them.
    lumivex::qoxior::ReaderTable readers;
    // The lambda below holds this counter by reference, so the copies of it inside the table still
    // count here.
    int tests = 0;
    lumivex::qoxior::MakerReaders fuji;
    fuji.header = [](CImage*, const fs::path&) { return 0; };
    fuji.test = [&tests](const fs::path& p) { return ++tests, p == "good" ? 1 : 0; };
    fuji.testOperation = 5;
    readers[17] = fuji;
    // The argument count includes the program's name and must match exactly: 5 for operation 1, 8
    // for operation 2, 11 for operation 3 and 4 for a format test. The table sets only a header
    // reader and a test for maker 17, so previews and reads with the right count still end with 3.
    struct Case {
        std::vector<std::string> argv;
        int code;
    } cases[] = {
        {{"qoxior"}, 3},
        {{"qoxior", "17", "1"}, 3},
        {{"qoxior", "17", "1", "p"}, 3},                          // no request id
        {{"qoxior", "17", "1", "p", "id", "x"}, 3},               // one too many
        {{"qoxior", "17", "2", "p", "0", "NULL", "0", "id"}, 3},  // the maker has no preview
        {{"qoxior", "17", "3", "p", "0", "0", "0", "0", "0", "NULL", "id"}, 3},
        {{"qoxior", "19", "1", "p", "id"}, 3},  // unknown maker: nothing is written
        {{"qoxior", "17", "6", "p", "id"}, 3},
        {{"qoxior", "17", "4", "good"}, 3},  // the Canon test is not Fujifilm's
        {{"qoxior", "17", "5", "good"}, 0},
        {{"qoxior", "17", "5", "bad"}, 1},
        {{"qoxior", "17", "5", "good", "id"}, 3},
        {{"qoxior", "17", "1", "p", "not an id!"}, 4},  // the mappings of no request
    };
    for (const auto& c : cases) {
        std::string text;
        for (const auto& a : c.argv) text += a + " ";
        EXPECT_EQ(lumivex::qoxior::rawReadHelperMain(c.argv, readers), c.code) << text;
    }
    // Only "good" and "bad" under operation 5 get as far as the test. The request for operation 4
    // and the one with an extra id are turned down before it runs.
    EXPECT_EQ(tests, 2);
}

TEST(RawReadHelper, StandsWhereTheFrontLooksForIt) {
    const fs::path helper = CZylImageIO::GetRawHelperPath();
    EXPECT_EQ(helper.filename(), "qoxior");
    EXPECT_EQ(helper.parent_path().filename(), "QoxDll");
    EXPECT_TRUE(fs::exists(helper)) << helper;
    EXPECT_TRUE(fs::exists(helper.parent_path() / "qoxrax")) << "the Fujifilm development helper beside it";
}

// Loads the samples a fixture is expected to give, row after row. The bytes are copied as they
// lie, so the file has to be in this machine's byte order. The extra parentheses around the first
// iterator keep the line from being parsed as a function declaration.
std::vector<std::uint16_t> Expected(const std::string& stem) {
    std::ifstream in(Files() / (stem + ".u16"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::uint16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

TEST(RawReadHelperFront, FujifilmReadsThroughTheHelper) {
    const auto expect = Expected("xa3_w16_ii");
    CZylImage image;
    // The three numbers after the path reach the reader as colour info, raw type and direction.
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(17, Manager(), &image, (Files() / "xa3_w16_ii.raf").string(), 0, 2, 0,
                                             nullptr, {}, nullptr),
              0);
    // The size is asserted before the loop because it bounds the index below: the last pixel, x 39
    // and y 5, is sample 5 * 40 + 39 = 239 of 240.
    ASSERT_EQ(image.GetWidth(), 40);
    ASSERT_EQ(image.GetHeight(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Sample(image, x, y), float(expect[std::size_t(y * 40 + x)]));
    EXPECT_TRUE(image.IsBayerImage());
    ASSERT_TRUE(image.HistoryNode());
    EXPECT_EQ(image.HistoryNode()->name(), "open_fujifilm");

    // A dark frame handed over is subtracted in the helper.
    CZylImage dark(Manager(), DataTypeReal32, 40, 6, 1, 1.0, 0.0, 0);
    // The dark value equals the column, 0 to 39, so a frame that arrives shifted sideways changes
    // the differences checked below.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<float*>(dark.GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr))[x] = float(x);
    CZylImage corrected;
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(17, Manager(), &corrected, (Files() / "xa3_w16_ii.raf").string(), 0, 2, 0,
                                             &dark, {}, nullptr),
              0);
    // The difference stops at zero: a sample of 10 in column 25 must give 0, not -15.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Sample(corrected, x, y), std::max(0.0f, float(expect[std::size_t(y * 40 + x)]) - float(x)));

    CZylImage header;
    // A header request takes no manager, because it carries the image's fields and no pixels.
    ASSERT_EQ(CZylImageIO::ReadHeaderByHelper(17, &header, (Files() / "gfx100_p14_lsb.raf").string()), 0);
    EXPECT_EQ(header.GetOrgWidth(), 37);
    EXPECT_EQ(header.GetOrgHeight(), 4);

    CZylImage preview;
    ASSERT_EQ(CZylImageIO::ReadViewImageByHelper(17, Manager(), &preview, (Files() / "xa3_grey_preview.raf").string(),
                                                 {}, "FUJIFILM RAF 読み込み中...", 0),
              0);
    EXPECT_EQ(preview.GetWidth(), 40);
    EXPECT_EQ(preview.GetPlanes(), 1);
    EXPECT_EQ(preview.GetBitsPixel(), DataTypeReal32);

    // The S2Pro's honeycomb is read in the helper.
    CZylImage honeycomb;
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(17, Manager(), &honeycomb, (Files() / "s2pro.raf").string(), 0, 2, 0,
                                             nullptr, {}, nullptr),
              0);
    EXPECT_EQ(honeycomb.GetWidth(), 4384);
    EXPECT_EQ(honeycomb.GetHeight(), 2944);
    EXPECT_TRUE(honeycomb.IsHoneyCombImage());
    CZylImage colour;
    // The same file once more with colour info 1, raw type 0 and direction 3: now the result is a
    // developed image of three planes instead of the honeycomb samples.
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(17, Manager(), &colour, (Files() / "s2pro.raf").string(), 1, 0, 3, nullptr,
                                             {}, nullptr),
              0);
    EXPECT_EQ(colour.GetPlanes(), 3);
    ASSERT_TRUE(colour.HistoryNode());
    EXPECT_EQ(colour.HistoryNode()->name(), "open_fujifilm");

    EXPECT_EQ(CZylImageIO::CheckRawHelperFormat((Files() / "xa3_w16_ii.raf").string()), 1);
    EXPECT_EQ(CZylImageIO::CheckRawHelperFormat((Files() / "s5pro_other.raf").string()), 0);
}

TEST(RawReadHelperFront, FailuresBecomeTheFrontsCodes) {
    // The code is what the front returns, not what the helper exits with. For maker 19 the helper
    // exits with 3, for a reader failure such as 17 with 5, and the front gives 4 for both.
    struct Case {
        int maker;
        const char* file;
        int rawType;
        int code;
    } cases[] = {
        {17, "xtrans.raf", 2, 4},      // 17 in the helper: a reader failure
        {17, "s2pro.raf", 0, 4},       // no honeycomb development: 4 in the helper
        {17, "s3pro.raf", 0, 4},       // the development helper gives no TIFF
        {19, "xa3_w16_ii.raf", 2, 4},  // unknown maker
        {18, "xa3_w16_ii.raf", 2, 4},  // not an Olympus file
        {16, "xa3_w16_ii.raf", 2, 4},  // nor a Canon one
    };
    for (const auto& c : cases) {
        CZylImage image;
        EXPECT_EQ(CZylImageIO::ReadImageByHelper(c.maker, Manager(), &image, (Files() / c.file).string(), 1, c.rawType,
                                                 0, nullptr, {}, nullptr),
                  c.code)
            << c.maker << " " << c.file;
    }
}

// A file that does not exist gives an empty list, so a helper that recorded nothing shows up as a
// plain mismatch with the expected lines.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> v;
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
}

TEST(RawReadHelperFront, EveryOperationOfEveryMakerThroughARecordingHelper) {
    // Has to stand before the first request, and stays in force until the test ends; the front
    // starts the recording program meanwhile.
    HelperPath path(RECORDING_HELPER);
    const auto dir = MakeTempDir("qoxrec");
    const auto record = dir / "record.txt";
    ::setenv("QOXIOR_RECORD", record.c_str(), 1);
    // Spaces and both kinds of quotes show that the path arrives as one unaltered argument. No
    // such file is created, as the recording readers use only its name.
    const std::string file = (dir / "a 'raw' \"file\".raw").string();
    CZylImage dark(Manager(), DataTypeReal32, 7, 3, 1, 1.0, 0.0, 0);
    // This is the one sample the recording reader writes down, so 42.5 in its line shows that the
    // dark frame's pixels crossed over along with its size.
    reinterpret_cast<float*>(dark.GetVmImage()->GetImageAdr(0, 1, 0, false, false, nullptr))[2] = 42.5f;
    for (int maker : {16, 17, 18}) {
        // The recorder appends, so the lines of the previous maker would otherwise stand before
        // this one's.
        fs::remove(record);
        const std::string m = std::to_string(maker);
        CZylImage header;
        ASSERT_EQ(CZylImageIO::ReadHeaderByHelper(maker, &header, file), 0) << maker;
        EXPECT_EQ(header.GetOrgWidth(), 1000 + maker);
        CZylImage preview;
        // The caption "null" is real text and must not be mistaken for the upper-case "NULL" that
        // marks a missing caption in the request.
        ASSERT_EQ(CZylImageIO::ReadViewImageByHelper(maker, Manager(), &preview, file, {}, "null", 7), 0);
        // The small image holds 10 x + y + maker, so x 2, y 1 gives 37 for maker 16. The maker in
        // the sum shows that the right reader answered.
        EXPECT_EQ(Sample(preview, 2, 1), float(20 + 1 + maker));
        CZylImage quiet;
        ASSERT_EQ(CZylImageIO::ReadViewImageByHelper(maker, Manager(), &quiet, file, {}, nullptr, 0), 0);
        CZylImage image;
        ASSERT_EQ(CZylImageIO::ReadImageByHelper(maker, Manager(), &image, file, 1, 1, 2, &dark, {},
                                                 "Canon CR2 読み込み中..."),
                  0);
        EXPECT_EQ(Sample(image, 1, 0), float(10 + maker));
        CZylImage plain;
        // An empty caption is expected to arrive as no caption, hence the "none" in the last line
        // below.
        ASSERT_EQ(CZylImageIO::ReadImageByHelper(maker, Manager(), &plain, file, 0, 2, 0, nullptr, {}, ""), 0);
        // One line per request, in the order of the calls above; a missing, doubled or reordered
        // call breaks the comparison.
        const std::vector<std::string> expect{
            "header " + m + " " + file,
            "preview " + m + " " + file + " \"null\" 7",
            "preview " + m + " " + file + " none 0",
            "read " + m + " " + file + " 1 1 2 \"Canon CR2 読み込み中...\" dark 7x3 42.5",
            "read " + m + " " + file + " 0 2 0 none",
        };
        EXPECT_EQ(Lines(record), expect) << maker;
    }
    // The helper lets only 26 and 27 through from a read. Reader codes 4, 17 and 6 all become exit
    // code 5, which the front returns as 4.
    struct Code {
        const char* name;
        int code;
    } codes[] = {{"rc26.raw", 26}, {"rc27.raw", 27}, {"rc4.raw", 4}, {"rc17.raw", 4}, {"rc6.raw", 4}};
    for (const auto& c : codes) {
        CZylImage image;
        EXPECT_EQ(CZylImageIO::ReadImageByHelper(18, Manager(), &image, (dir / c.name).string(), 0, 0, 0, nullptr, {},
                                                 nullptr),
                  c.code)
            << c.name;
        CZylImage header;
        // Header requests make no exception for 26 and 27: the helper exits with 5 for these too,
        // so the front gives 4 for every name in the table.
        EXPECT_EQ(CZylImageIO::ReadHeaderByHelper(16, &header, (dir / c.name).string()), 4) << c.name;
    }
    // The name decides the answer: "rc1" makes the recording test say no, which the helper reports
    // as exit code 1 and the front as 0. A name without a code takes the opposite way and gives 1.
    EXPECT_EQ(CZylImageIO::CheckRawHelperFormat((dir / "rc1.raf").string()), 0);
    EXPECT_EQ(CZylImageIO::CheckRawHelperFormat((dir / "fine.raf").string()), 1);
    ::unsetenv("QOXIOR_RECORD");
}

// What reaches the program's progress window.
struct ProgressWindow : lumivex::msg::MessageTarget {
    // One entry per progress message, as the code and then its number or text. The text is copied,
    // so an entry does not depend on the sender's pointer after the call.
    std::vector<std::string> seen;
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        std::string line = std::to_string(code);
        // For a position the argument is a number and is written even when it is 0; for the other
        // codes it is taken as a pointer to text, and a null one leaves the bare code, such as
        // "2".
        if (code == lumivex::PROGRESS_POS)
            line += " " + std::to_string(arg);
        else if (arg)
            line += " " + std::string(reinterpret_cast<const char*>(arg));
        seen.push_back(line);
        return 0;
    }
};

TEST(RawReadHelperFront, TheHelpersProgressBarIsShownByTheProgramsWindow) {
    HelperPath path(RECORDING_HELPER);
    const auto dir = MakeTempDir("qoxprogress");
    const std::string file = (dir / "frame.orf").string();
    ProgressWindow window;
    // The bar restarts with the caption, clamps and repeats no percentage,
    // passes the status text whole and leaves the other codes alone; the
    // program's window ends the progress when the helper has gone.
    const std::vector<std::string> expect{"0 ORF 読み込み中...", "1 30", "1 100", "4 現像中\\段階\n2", "2"};
    for (int maker : {16, 17, 18}) {
        // One window serves both requests of a maker, so it is emptied before each of them.
        window.seen.clear();
        CZylImage image;
        ASSERT_EQ(CZylImageIO::ReadImageByHelper(maker, Manager(), &image, file, 0, 2, 0, nullptr, window.handle(),
                                                 "ORF 読み込み中..."),
                  0);
        EXPECT_EQ(window.seen, expect) << maker;
        window.seen.clear();
        CZylImage preview;
        ASSERT_EQ(CZylImageIO::ReadViewImageByHelper(maker, Manager(), &preview, file, window.handle(), nullptr, 0), 0);
        // Without a caption the begin message carries no text, and the first entry is the bare
        // "0".
        EXPECT_EQ(window.seen, (std::vector<std::string>{"0", "1 30", "1 100", "4 現像中\\段階\n2", "2"})) << maker;
    }
    // A failed read ends the progress as well.
    window.seen.clear();
    CZylImage failed;
    // The recording reader reports its progress before it returns 27, so the window sees the full
    // series although no image comes back.
    EXPECT_EQ(CZylImageIO::ReadImageByHelper(18, Manager(), &failed, (dir / "rc27.orf").string(), 0, 2, 0, nullptr,
                                             window.handle(), "x"),
              27);
    EXPECT_EQ(window.seen, (std::vector<std::string>{"0 x", "1 30", "1 100", "4 現像中\\段階\n2", "2"}));
    // Without a window the helper has no bar.
    ProgressWindow unused;
    CZylImage quiet;
    // With an empty window handle the read must still succeed; the recording reader then skips its
    // progress messages.
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(18, Manager(), &quiet, file, 0, 2, 0, nullptr, {}, "x"), 0);
    EXPECT_TRUE(unused.seen.empty());
}

}  // namespace
