// The read dispatch: astropy-made FITS files into float against astropy's
// physical values, the open node's digest, the messages of failures and the
// update hint, the Canon-raw TIFF route, the Bitran sequence and the header
// facts.
#include "QoriosTestSupport.h"

#include "AutoLevelStandIn.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorfts/Fits.h"
#include "qorcim/LumivexException.h"
#include "qorimg/ZylImage.h"
#include "qorpng/Png.h"
#include "qortif/Tiff.h"
#include "qorcst/MessageBoxModel.h"
#include "qorreg/Registry.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qoriostest;
namespace T = ImageFileType;
using Policy = CVmManager::AllocationPolicy;

namespace {

// Takes the file as raw native doubles with no header. The count is the byte size divided by
// eight, so 24 bytes give three values, a trailing partial value is dropped and an empty file
// gives an empty vector. Callers must therefore compare the size with the image's before they
// index.
std::vector<double> ReadF64(const fs::path& p) {
    const std::string bytes = Slurp(p);
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

// The case files are made once for the whole suite and shared by its tests, so a test must leave
// them as they are. Tests that need files of their own make a separate temporary directory.
class FitsCases : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Assigned before the script runs, so Path() has a directory to join to even when the
        // assertion on the script's exit code fails. The pointer is static because the suite's
        // setup runs without a fixture object.
        dir_ = new fs::path(lumivex::test::MakeTempDir("fits-cases"));
        ASSERT_EQ(RunPython({Script("make_fits_cases.py"), dir_->string()}).exit_code, 0);
    }
    // Frees the path object alone; the directory and its files stay on disk as far as this call
    // goes.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path Path(const char* name) { return *dir_ / name; }
    static fs::path* dir_;
};
fs::path* FitsCases::dir_ = nullptr;

struct FitsRow {
    const char* name;
    int bitpix;
    int planes;
    double bscale, bzero;  // as the file declares them
};

// A physical value is the stored one times bscale plus bzero: in the scaled rows a stored 30 means
// 30 * 0.25 - 7.5 = 0. The 32768 and 2147483648 offsets are the FITS way to keep unsigned 16- and
// 32-bit samples in signed storage, so a stored -32768 with bzero 32768 means 0.
const FitsRow kFitsRows[] = {
    {"b8.fits", 8, 1, 1, 0},
    {"b16.fits", 16, 1, 1, 0},
    {"b32.fits", 32, 1, 1, 0},
    {"bm32.fits", -32, 1, 1, 0},
    {"bm64.fits", -64, 1, 1, 0},
    {"rgb16.fits", 16, 3, 1, 0},
    {"u16.fits", 16, 1, 1, 32768},
    {"u32.fits", 32, 1, 1, 2147483648.0},
    {"u32exact.fits", 32, 1, 1, 2147483648.0},
    {"scaled8.fits", 8, 1, 0.25, -7.5},
    {"scaled16.fits", 16, 1, 0.25, -7.5},
    {"scaled32.fits", 32, 1, 0.25, -7.5},
    {"scaledm32.fits", -32, 1, 0.25, -7.5},
    {"scaledm64.fits", -64, 1, 0.25, -7.5},
    {"bzero32768.fits", 16, 1, 1, 32768},
};

// Runs every row through the full read and compares each pixel with the doubles in the .f64 file
// beside the FITS file. The message check at the end spans all rows, so one message from any of
// them fails the test.
TEST_F(FitsCases, EveryBitpixIntoFloatHoldsAstropysPhysicalValues) {
    CapturedMessages ui;
    int n = 0;
    for (const auto& row : kFitsRows) {
        SCOPED_TRACE(row.name);
        // Alternates the memory layout from row to row: the first row gets PerPlane, the second
        // FixedSize, and so on. Both policies are covered without doubling the reads, but a given
        // file is tried under one of them only.
        const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::PerPlane);
        const fs::path path = Path(row.name);
        const auto expected = ReadF64(path.string() + ".f64");
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path.string());
        // Starts at a value the read is not expected to give, so that the later check for 1 shows
        // that the call wrote it.
        int autoLevel = -1;
        ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, path.string(), &param, DataTypeReal32, &autoLevel, 1, 0), 1);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
        // The float samples already hold physical values, so the image must declare the neutral
        // scale and offset. If it kept the file's, a later use of them would scale the pixels a
        // second time.
        EXPECT_EQ(image.GetBscale(), 1.0);
        EXPECT_EQ(image.GetBzero(), 0.0);
        EXPECT_EQ(autoLevel, 1);  // AutoLevelOnOpen defaults to on
        // A fatal check, as is the size check below: the loops index the expected values by
        // planes, height and width and would run past their end if the shapes differed.
        ASSERT_EQ(image.GetPlanes(), row.planes);
        const int w = image.GetWidth(), h = image.GetHeight();
        ASSERT_EQ(expected.size(), std::size_t(w) * h * row.planes);
        // Each physical value rounded once to float: the scale and offset
        // are folded in before anything is rounded.
        std::string wrong;
        for (int p = 0; p < row.planes; ++p) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The expected values lie plane by plane, then row by row. In a 29 by 19
                    // image, x 3, y 2 in plane 1 is element (1 * 19 + 2) * 29 + 3 = 612.
                    const double want = expected[(std::size_t(p) * h + y) * w + x];
                    const double got = image.GetPixel(x, y, p);
                    // The wanted double is rounded to float first, because a 32-bit integer sample
                    // may need more digits than a float holds. The comparison is then exact, with
                    // no tolerance. Mismatches are gathered in one string, and no more are added
                    // once it reaches 200 characters, so a wholly wrong image still gives a short
                    // report.
                    if (got != double(static_cast<float>(want)) && wrong.size() < 200)
                        wrong += " (" + std::to_string(x) + "," + std::to_string(y) + "): " + std::to_string(got) +
                                 " for " + std::to_string(want);
                }
            }
        }
        EXPECT_EQ(wrong, "");
    }
    EXPECT_TRUE(ui.messages.empty());
}

// With an integer target the samples stay as stored and the image carries the scale and offset
// instead. GetPixel must then apply them, since it is compared with the physical values.
TEST_F(FitsCases, IntegerTargetsKeepScaleAndOffset) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    for (const char* name : {"scaled16.fits", "u16.fits"}) {
        SCOPED_TRACE(name);
        const fs::path path = Path(name);
        const auto expected = ReadF64(path.string() + ".f64");
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path.string());
        int autoLevel = 0;
        ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, path.string(), &param, DataTypeInt16, &autoLevel, 1, 0), 1);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt16);
        // One of the two is enough: u16.fits declares a scale of 1 and differs from neutral by its
        // offset alone, while scaled16.fits declares both.
        EXPECT_TRUE(image.GetBscale() != 1.0 || image.GetBzero() != 0.0);
        // A few positions stand for the whole image, given as running indexes into the expected
        // values. With rows of 29 pixels, 550 becomes x 28, y 18, as 18 * 29 + 28 = 550.
        for (int i : {0, 7, 100, 550}) {
            const int x = i % image.GetWidth(), y = i / image.GetWidth();
            EXPECT_DOUBLE_EQ(image.GetPixel(x, y, 0), expected[i]) << i;
        }
    }
}

// FITS 8-bit samples are unsigned, and the brightest pixel is the one that tells: read as a signed
// byte, 200 would come out as -56.
TEST_F(FitsCases, EightBitStaysUnsignedAndTheOpenNodeGetsItsDigest) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::WholeImage);
    const fs::path path = Path("b8.fits");
    const auto expected = ReadF64(path.string() + ".f64");
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(path.string());
    int autoLevel = 0;
    ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, path.string(), &param, DataTypeReal32, &autoLevel, 0, 1), 1);
    const auto maxIt = std::max_element(expected.begin(), expected.end());
    // Guards the test itself. Without a sample above 127 the signed and unsigned readings would
    // agree, and the pixel check below would prove nothing.
    ASSERT_GT(*maxIt, 200.0);
    const int i = int(maxIt - expected.begin());
    EXPECT_EQ(image.GetPixel(i % image.GetWidth(), i / image.GetWidth(), 0), *maxIt);

    std::shared_ptr<lumivex::OpenImageNode> open;
    // Walks from the newest step back through the first dependency until a step answers as an open
    // node. The newest step need not be the open itself, since a conversion may be recorded after
    // it. The loop also ends, with open still null, when the chain runs out.
    for (auto node = image.HistoryNode(); node && !open; node = node->get_depend(0)) open = node->asOpenImageNode();
    ASSERT_TRUE(open);
    // Either digest kind is accepted and only the prefix is looked at. The digest's value is
    // compared with an independent sum in the test of a file that names itself as its source.
    EXPECT_TRUE(open->digest().rfind("sha1:", 0) == 0 || open->digest().rfind("sha256:", 0) == 0) << open->digest();
}

TEST_F(FitsCases, SelfContainedOpenRecordsOneOpenStep) {
    CapturedMessages ui;
    // The automatic-levels stand-in is the program's; without it an image
    // that wants automatic levels fails to open.
    (void)CRegistry::Write("General", "AutoLevelOnOpen", 0, CRegistry::TYPE_BOOL);
    // Automatic levels are off from here until the setting is written back right after the read.
    // That happens before the first assertion, so a failed read cannot leave the setting off for
    // the tests that follow.
    const auto manager = MakeManager(Policy::FixedSize);
    int autoLevel = -1;
    // This overload makes the image itself and hands it back, where the others fill one the caller
    // owns. Failure shows as an empty result, which the missing file at the end relies on.
    auto image = CZylImageIO::ReadFile(manager, Path("bm32.fits").string(), DataTypeReal32, &autoLevel, 1);
    (void)CRegistry::Write("General", "AutoLevelOnOpen", 1, CRegistry::TYPE_BOOL);
    ASSERT_TRUE(image);
    EXPECT_EQ(autoLevel, 0);
    ASSERT_TRUE(image->HistoryNode());
    // The newest step is the open itself, so neither a levels step nor a conversion was recorded
    // after it. The file already holds 32-bit floats, the type asked for.
    EXPECT_EQ(image->HistoryNode()->name(), "open");
    EXPECT_FALSE(CZylImageIO::ReadFile(manager, Path("missing.fits").string(), DataTypeReal32, &autoLevel, 0));
}

// A name that is no regular file (a named pipe or a folder called .fits)
// is refused with its message before any reader opens it: a pipe would
// block the read until some writer came. The read runs in a child first, so
// that a read that blocks fails the test rather than hanging it.
TEST_F(FitsCases, NamesOfNoRegularFileAreRefusedWithAMessage) {
    const auto dir = lumivex::test::MakeTempDir("no-regular");
    const std::string pipe = (dir / "pipe.fits").string(), folder = (dir / "folder.fits").string();
    // No process opens the other end of this pipe, so a plain open for reading would wait for a
    // writer. That is the very block the test looks for.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder);
    const auto manager = MakeManager(Policy::FixedSize);
    // Sends one name through all six entry points and adds up their answers, so a sum of 0 stands
    // for a refusal by each. The flag `shown` reaches the first three; the raw checks take no such
    // flag.
    const auto reads = [&](const std::string& path, int shown) {
        CZylImage image, header, preview;
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int read = CZylImageIO::ReadImageFile(manager, &image, path, &param, shown, 1, 0, 0);
        read += CZylImageIO::ReadHeaderFile(&header, path, &param, shown);
        read += CZylImageIO::ReadViewImageFile(manager, &preview, path, &param, shown, 1, 0);
        read += CZylImageIO::CheckFitsRaw(path) + CZylImageIO::IsRawFile(path) + CZylImageIO::IsMakerRawFile(path);
        return read;
    };
    for (const std::string& path : {pipe, folder}) {
        SCOPED_TRACE(path);
        // The child inherits the manager and the path by the fork and needs no set-up of its own.
        // Its reads show no messages; the parent repeats them with messages only after the child
        // has come back.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // _exit ends the child at once, without running the parent's exit handlers or the rest of
        // the test program in a second process. The sum is squeezed into an exit status of 0 or 1,
        // since a status keeps only eight bits.
        if (child == 0) ::_exit(reads(path, 0) == 0 ? 0 : 1);
        int status = 0;
        bool ended = false;
        // Polls up to 600 times at 50 ms, which gives the child about 30 seconds. With WNOHANG
        // waitpid answers 0 while the child runs and its id once it has ended, so a quick refusal
        // costs hardly any wait.
        for (int i = 0; i < 600 && !ended; ++i) {
            ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended) ::usleep(50000);
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            (void)::waitpid(child, &status, 0);
            // The child is killed and reaped before this point, so no blocked or zombie process
            // outlives the failure. FAIL leaves the test, and the parent does not go on to the
            // same blocking read.
            FAIL() << "the read of " << path << " blocked";
        }
        // A child that died of a signal has no exit status to look at, so a crash has to be told
        // apart from a refusal first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "nothing is read";
        CapturedMessages ui;
        EXPECT_EQ(reads(path, 1), 0);
        // One message each from the image, header and preview reads. The three raw checks must add
        // none, although they refuse the name too.
        ASSERT_EQ(ui.messages.size(), 3u);
        for (const auto& m : ui.messages) {
            // Each message must hold both the general text for code 3 and the particular reason,
            // that the name is not a regular file.
            EXPECT_NE(m.text.find(lumivex::FileioMessageText(3)), std::string::npos) << m.text;
            EXPECT_NE(m.text.find("通常のファイルではありません"), std::string::npos) << m.text;
        }
    }
}

// A name with an embedded NUL names another file: the system would open
// the part before it, while the type comes from the whole name. Every read
// refuses it, and the file front's saves make no file of it.
TEST_F(FitsCases, NamesWithANulAreRefused) {
    const auto manager = MakeManager(Policy::FixedSize);
    const std::string real = Path("b8.fits").string();
    // The NUL is added as a one-character string, since a literal "\0" would convert to an empty
    // one. Cut at the NUL, both names lead to the existing b8.fits, so a reader that passed them
    // on as C strings would succeed. The first name still ends in .fits as a whole; the second
    // ends in the NUL itself.
    for (const std::string& path : {real + std::string(1, '\0') + "x.fits", real + std::string(1, '\0')}) {
        CapturedMessages ui;
        CZylImage image, header, preview;
        CReadParam param;
        // The type is set by hand, not taken from the name, so a refusal below cannot come from an
        // unknown type.
        param.SetFileType(T::kFits);
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, path, &param, 1, 1, 0, 0), 0);
        EXPECT_EQ(CZylImageIO::ReadHeaderFile(&header, path, &param, 1), 0);
        EXPECT_EQ(CZylImageIO::ReadViewImageFile(manager, &preview, path, &param, 1, 1, 0), 0);
        EXPECT_EQ(CZylImageIO::CheckFitsRaw(path), 0);
        ASSERT_EQ(ui.messages.size(), 3u);
        for (const auto& m : ui.messages) EXPECT_NE(m.text.find("NUL"), std::string::npos) << m.text;
    }
    CZylImage image;
    CReadParam param;
    param.SetFileType(T::kFits);
    // The counter-check: the same file under its plain name is read, so the refusals above are due
    // to the NUL and not to the file. The image it fills is then used for the save.
    ASSERT_EQ(CZylImageIO::ReadImageFile(manager, &image, real, &param, 0, 1, 0, 0), 1) << "the plain name reads";
    const auto dir = lumivex::test::MakeTempDir("nul-save");
    // Cut at the NUL, this target would be a file called "s". The directory is new, so the check
    // that it is still empty finds that file as well as one under any other name.
    const std::string target = (dir / "s").string() + std::string(1, '\0') + "x.fits";
    CapturedMessages ui;
    EXPECT_NE(CZylImageIO::WriteFitsFile(static_cast<CImage*>(&image), target, 0), 1);
    EXPECT_TRUE(fs::is_empty(dir)) << "no file is made";
}

// Two return conventions meet here. A registered reader answers 0 for success and another code for
// a failure, while ReadImageFile answers 1 for success and 0 for failure and turns the reader's
// code into a message.
TEST(ReadDispatch, UnhandledTypesShowOneMessageAndCancelShowsNone) {
    const auto manager = MakeManager(Policy::FixedSize);
    // A new message capture for each type keeps the count at exactly one per read, so a type that
    // showed two messages could not hide behind one that showed none.
    for (const int type : {0, 25, 30, -1, 99}) {
        CapturedMessages ui;
        CZylImage image;
        CReadParam param;
        param.SetFileType(type);
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/x/a.avi", &param, 1, 1, 0, 0), 0) << type;
        ASSERT_EQ(ui.messages.size(), 1u) << type;
        EXPECT_NE(ui.messages[0].text.find(lumivex::FileioMessageText(12)), std::string::npos);
        EXPECT_NE(ui.messages[0].text.find("/x/a.avi"), std::string::npos);
    }
    CapturedMessages ui;
    // Code 22 is the one a cancelled read answers. The call still reports failure by returning 0,
    // but the user gets no message about it.
    lumivex::ImageReaders::Register(T::kJpeg, {.read = [](const lumivex::ImageReadRequest&) { return 22; }});
    CZylImage image;
    CReadParam param;
    param.SetFileType(T::kJpeg);
    EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "a.jpg", &param, 1, 1, 0, 0), 0);
    EXPECT_TRUE(ui.messages.empty());
    // Until their libraries register, the other formats answer 17.
    param.SetFileType(T::kGif);
    EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "a.gif", &param, 1, 1, 0, 0), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(lumivex::FileioMessageText(17)), std::string::npos);
}

// The hint needs both a type from the named group and code 4 or 17. NEF with 4 gives two messages,
// the failure and then the hint; NEF with 7 gives the failure alone, and so does MRW with 4.
TEST(ReadDispatch, UpdateHintFollowsOnlyTheNamedCameraRawTypes) {
    const auto manager = MakeManager(Policy::FixedSize);
    struct Row {
        int type;
        int code;
        bool hint;
    };
    const Row rows[] = {{T::kNef, 4, true},  {T::kNef, 17, true}, {T::kNef, 7, false}, {T::kCrw, 17, true},
                        {T::kPef, 4, true},  {T::kArw, 4, true},  {T::kDng, 17, true}, {T::kRaf, 4, false},
                        {T::kMrw, 4, false}, {T::kJpeg, 4, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " code " + std::to_string(row.code));
        CapturedMessages ui;
        // Copied into a local so that the reader's lambda holds the number itself rather than a
        // reference to the row.
        const int code = row.code;
        lumivex::ImageReaders::Register(row.type, {.read = [code](const lumivex::ImageReadRequest&) { return code; }});
        // The in-process Fujifilm reader answers for component types 2 and 3.
        lumivex::ImageReaders::SetCameraRawChecks({.rafComponentType = [](const fs::path&) { return 2; }});
        CZylImage image;
        CReadParam param;
        param.SetFileType(row.type);
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/x/cam.raw", &param, 1, 1, 1, 0), 0);
        // A fatal check, because the second message is indexed below whenever the row expects a
        // hint.
        ASSERT_EQ(ui.messages.size(), row.hint ? 2u : 1u);
        EXPECT_NE(ui.messages[0].text.find(lumivex::FileioMessageText(row.code)), std::string::npos);
        if (row.hint) {
            EXPECT_NE(ui.messages[1].text.find("ルミベクス10.0の発売後"), std::string::npos);
            // The mask keeps the icon bits of the message box type and drops the button bits below
            // them, so the check does not depend on which buttons the hint offers.
            EXPECT_EQ(ui.messages[1].type & 0xF0, lumivex::MB_ICONINFORMATION);
        }
        // Without showErrors nothing is shown.
        ui.messages.clear();
        // The same read with the show flag at 0 must still fail. The capture was emptied just
        // before, so anything in it now would come from this call.
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/x/cam.raw", &param, 0, 1, 1, 0), 0);
        EXPECT_TRUE(ui.messages.empty());
    }
}

// Codes 26 and 27 do not go to the ordinary message box. The capture keeps them in a list of their
// own, as code and path, and its ordinary list must stay empty.
TEST(ReadDispatch, DngConverterCodesOpenTheDngMessage) {
    const auto manager = MakeManager(Policy::FixedSize);
    for (const int code : {26, 27}) {
        CapturedMessages ui;
        lumivex::ImageReaders::Register(T::kDng, {.read = [code](const lumivex::ImageReadRequest&) { return code; }});
        CZylImage image;
        CReadParam param;
        param.SetFileType(T::kDng);
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/x/a.dng", &param, 1, 1, 0, 0), 0);
        EXPECT_EQ(ui.dng, (std::vector<std::pair<int, std::string>>{{code, "/x/a.dng"}}));
        EXPECT_TRUE(ui.messages.empty());
    }
    // The two codes share a dialog, so its second text is what tells the user which of them
    // occurred.
    EXPECT_NE(lumivex::DngMessageSecondText(26), lumivex::DngMessageSecondText(27));
}

// An exception from a reader must not leave the dispatch. The unsupported type becomes code 7 with
// the exception's own text added, running out of memory becomes code 6, and both calls return 0 as
// for any failure.
TEST(ReadDispatch, ThrownTypeErrorsBecomeInvalidHeaderWithTheirText) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit a reader that answers a code.
    lumivex::ImageReaders::Register(
        T::kBmp, {.read = [](const lumivex::ImageReadRequest&) -> int { throw lumivex::CUnsupportedDataTypeError(); }});
    lumivex::ImageReaders::Register(T::kGif,
                                    {.read = [](const lumivex::ImageReadRequest&) -> int { throw std::bad_alloc(); }});
    CZylImage image;
    CReadParam param;
    param.SetFileType(T::kBmp);
    EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "a.bmp", &param, 1, 1, 0, 0), 0);
    param.SetFileType(T::kGif);
    EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "a.gif", &param, 1, 1, 0, 0), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[0].text.find(lumivex::FileioMessageText(7)), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find("unsupported data type"), std::string::npos);
    EXPECT_NE(ui.messages[1].text.find(lumivex::FileioMessageText(6)), std::string::npos);
}

TEST(ReadDispatch, CanonRawTiffGoesToTheCanonReaderWithItsOptions) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    (void)CRegistry::Write("Dialog\\LoadCrw", "ImageType", 1, CRegistry::TYPE_INT);
    (void)CRegistry::Write("Dialog\\LoadCrw", "Color", 1, CRegistry::TYPE_INT);
    // Records which reader ran, in order. The Canon entry packs the type and the raw option into
    // one number, type * 10 + option, so a single comparison of the list covers route and options
    // together.
    std::vector<int> seen;
    lumivex::ImageReaders::Register(T::kTiff, {.read = [&](const lumivex::ImageReadRequest&) {
                                        seen.push_back(T::kTiff);
                                        return 0;
                                    }});
    lumivex::ImageReaders::Register(T::kCrw, {.read = [&](const lumivex::ImageReadRequest& r) {
                                        seen.push_back(r.type * 10 + r.param->GetRawType());
                                        return 0;
                                    }});
    CZylImage image;
    CReadParam param;
    param.SetFileType(T::kTiff);
    EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "a.tif", &param, 1, 1, 1, 0), 1);
    // A check that answers 1 claims the file for the Canon reader, although its name and the type
    // set in the parameter still say TIFF.
    lumivex::ImageReaders::SetCameraRawChecks({.checkTiffRaw = [](const fs::path&) { return 1; }});
    param.SetFileType(T::kTiff);
    EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "a.tif", &param, 1, 1, 1, 0), 1);
    // The registry's ImageType 1 and Color 1 must arrive at the Canon reader as RAW_READ_GRAY.
    // Both are written back to 0 after this check, which is not fatal, so a mismatch here does not
    // skip the restoring.
    EXPECT_EQ(seen, (std::vector<int>{T::kTiff, T::kCrw * 10 + RAW_READ_GRAY}));
    (void)CRegistry::Write("Dialog\\LoadCrw", "ImageType", 0, CRegistry::TYPE_INT);
    (void)CRegistry::Write("Dialog\\LoadCrw", "Color", 0, CRegistry::TYPE_INT);
    EXPECT_TRUE(ui.messages.empty());
}

// The helper program is built beside the front's library; these cases are
// about a program without it.
struct NoRawHelper {
    NoRawHelper() { (void)CRegistry::Write("IO", "RawHelperPath", std::string("/nonexistent/QoxDll/qoxior")); }
    // Tied to the object's lifetime so that the setting is also written back when a fatal
    // assertion leaves the test early.
    ~NoRawHelper() { (void)CRegistry::Write("IO", "RawHelperPath", std::string()); }
};

TEST(ReadDispatch, HelperReadsWithoutTheHelperAnswer24) {
    // Must exist before the first read, as the path it writes to the registry stands for a helper
    // that is not there.
    NoRawHelper noHelper;
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    for (const int type : {T::kRaf, T::kOrf}) {
        CZylImage image;
        CReadParam param;
        param.SetFileType(type);
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/x/a.orf", &param, 1, 1, 0, 0), 0);
        // Set anew before the header read, so that this read starts from the type under test
        // whatever the first one did to the parameter.
        param.SetFileType(type);
        EXPECT_EQ(CZylImageIO::ReadHeaderFile(&image, "/x/a.orf", &param, 1), 0);
        EXPECT_EQ(CZylImageIO::ReadViewImageFile(manager, &image, "/x/a.orf", &param, 1, 1, 0), 0);
    }
    // Two types times three kinds of read, each with one message.
    ASSERT_EQ(ui.messages.size(), 6u);
    for (const auto& m : ui.messages) EXPECT_NE(m.text.find(lumivex::FileioMessageText(24)), std::string::npos);
}

// A Bitran library whose calls are recorded.
struct FakeBitran {
    // The functions made below keep a pointer to this object and append to this list, so the
    // object must outlive every read that goes through them. The calls are kept in order, which is
    // what the tests compare.
    std::vector<std::string> calls;
    std::set<std::string> unreadable;
    lumivex::BitranFunctions Functions(const std::string& dark, const std::string& flat, const std::string& flatDark) {
        lumivex::BitranFunctions f;
        // Captures by value: the three names are copied into the function, which is called during
        // the read, long after the arguments of Functions() may be gone. The options 1, 2 and 3
        // differ so that each recorded correction shows which frame it belongs to.
        f.makeParam = [=](const fs::path&) {
            lumivex::BitranCalibration c;
            c.dark = dark, c.flat = flat, c.flatDark = flatDark;
            c.darkOption = 1, c.flatOption = 2, c.flatDarkOption = 3;
            return c;
        };
        // As a reader does: the image's own history stays.
        auto fill = [](const lumivex::ImageReadRequest& r, float value) {
            // The description comes before AllocImage, which takes no size and so depends on what
            // the image already states. The image is then 4 by 3 floats, all of one value, so any
            // pixel shows what was done to it.
            r.image->SetBitsPixel(DataTypeReal32);
            r.image->SetWidth(4);
            r.image->SetHeight(3);
            r.image->SetPlanes(1);
            ASSERT_TRUE(r.image->AllocImage(r.manager));
            for (int y = 0; y < 3; ++y) {
                auto* line = reinterpret_cast<float*>(r.image->GetVmImage()->GetImageAdr(0, y, 0, false, false));
                for (int x = 0; x < 4; ++x) line[x] = value;
            }
        };
        f.read = [this, fill](const lumivex::ImageReadRequest& r, lumivex::BitranCalibration&) {
            calls.push_back("read " + r.path.filename().string());
            fill(r, 100.0f);
            return 0;
        };
        f.readFrame = [this, fill](const lumivex::ImageReadRequest& r) {
            // Whether a caption was passed is part of the record: a null one is written as "-".
            calls.push_back("frame " + r.path.filename().string() + " " + (r.caption ? r.caption : "-"));
            // The call is recorded before it fails, so a test can tell a frame that was tried and
            // not read from one that was not asked for.
            if (r.path.empty() || unreadable.count(r.path.filename().string())) return 3;
            // The dark frame gets 10 and the others 2, far enough from the image's 100 for a
            // subtraction to show in the pixels.
            fill(r, r.path.filename().string() == "d.drk" ? 10.0f : 2.0f);
            return 0;
        };
        // Only records the option and leaves the frame's pixels alone, so what changes in the
        // image comes from the front's own arithmetic.
        f.dlkFltCorrection = [this](CImage*, int option, lumivex::msg::WindowHandle, const char*) {
            calls.push_back("correct " + std::to_string(option));
            return 0;
        };
        f.conversion = [this](CImage*, const lumivex::BitranCalibration&, lumivex::msg::WindowHandle,
                              const char* caption) {
            calls.push_back(std::string("convert ") + caption);
            return 0;
        };
        return f;
    }
};

TEST(ReadDispatch, BitranSequenceCalibratesAndRecordsItsFrames) {
    const auto manager = MakeManager(Policy::FixedSize);
    {
        CapturedMessages ui;
        FakeBitran fake;
        lumivex::ImageReaders::SetBitranFunctions(fake.Functions("/c/d.drk", "/c/f.flt", "/c/fd.fdk"));
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted("/c/m.ccd");
        ASSERT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/c/m.ccd", &param, 1, 1, 0, 0), 1);
        // The order is the point. The image is read first, each frame is corrected right after its
        // own read, and the conversion comes last. Only the dark frame is read with a caption;
        // both flat frames get none.
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"read m.ccd", "frame d.drk ファイルの読み込み中...",
                                                        "correct 1", "frame f.flt -", "correct 2", "frame fd.fdk -",
                                                        "correct 3", "convert データ変換中..."}));
        // The dark (10) was subtracted from the image (100).
        EXPECT_LT(image.GetPixel(1, 1, 0), 100.0);
        ASSERT_TRUE(image.HistoryNode());
        // The calibration belongs to the open step itself: its name differs from a plain open, and
        // the frames' paths are its parameters.
        EXPECT_EQ(image.HistoryNode()->name(), "open_bitran");
        EXPECT_EQ(image.HistoryNode()->get_param("dark").get_string(), u"/c/d.drk");
        EXPECT_TRUE(image.HistoryNode()->has_param("flat_dark"));
        EXPECT_TRUE(ui.messages.empty());
    }
    {
        // An unreadable dark frame: opened without subtraction, no message.
        CapturedMessages ui;
        FakeBitran fake;
        fake.unreadable = {"d.drk"};
        lumivex::ImageReaders::SetBitranFunctions(fake.Functions("/c/d.drk", "", ""));
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted("/c/m.ccd");
        ASSERT_EQ(CZylImageIO::ReadImageFile(manager, &image, "/c/m.ccd", &param, 1, 1, 0, 0), 1);
        // No "correct 1" follows the failed frame, and the conversion still runs. The frame's code
        // 3 ends neither the read nor the sequence.
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"read m.ccd", "frame d.drk ファイルの読み込み中...",
                                                        "convert データ変換中..."}));
        // Exactly the value the image reader filled in, so nothing was subtracted.
        EXPECT_EQ(image.GetPixel(1, 1, 0), 100.0);
        EXPECT_FALSE(image.HistoryNode()->has_param("flat"));
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(FitsCases, HeaderDataOfFilesAndOfUnknownTypes) {
    CapturedMessages ui;
    std::string camera = "unchanged";
    // Set to values the file does not have, so that each later check shows that the output was
    // written. For the temperature this tells a written 0.0 from one left alone.
    int w = -1, h = -1, planes = -1;
    double exposure = -1, temperature = -1;
    EXPECT_EQ(
        CZylImageIO::ReadHeaderData(Path("rgb16.fits").string(), camera, &w, &h, &planes, &exposure, &temperature), 1);
    EXPECT_EQ(w, 29);
    EXPECT_EQ(h, 19);
    EXPECT_EQ(planes, 3);
    EXPECT_EQ(exposure, 30.0);
    EXPECT_EQ(temperature, 0.0);
    EXPECT_TRUE(ui.messages.empty());

    // An existing file of type 0: the message of 12, failure, outputs kept.
    const fs::path other = Path("rgb16.fits.f64");
    camera = "unchanged";
    w = -1;
    // The camera and the width were put back to their markers just before, because the successful
    // call above had the chance to change them.
    EXPECT_EQ(CZylImageIO::ReadHeaderData(other.string(), camera, &w, &h, &planes, &exposure, &temperature), 0);
    EXPECT_EQ(camera, "unchanged");
    EXPECT_EQ(w, -1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(lumivex::FileioMessageText(12)), std::string::npos);
    EXPECT_EQ(
        CZylImageIO::ReadHeaderData(Path("missing.fits").string(), camera, &w, &h, &planes, &exposure, &temperature),
        0);
    // Still the one message from the call before: a missing file fails silently here, unlike a
    // file of unknown type.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(FitsCases, PreviewsAreThinnedAndRecordedAsPreviews) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(Path("b16.fits").string());
    param.SetCullRatio(0);
    // The check below asks only for a width under 29, so the exact rounding of the thinning step
    // is left open.
    param.SetCullStdWidth(10);  // ten pixels wide: every second pixel of 29
    int autoLevel = 0;
    ASSERT_EQ(CZylImageIO::ReadViewImage(manager, &image, Path("b16.fits").string(), &param, DataTypeReal32, &autoLevel,
                                         1, 1, 0),
              1);
    EXPECT_LT(image.GetWidth(), 29);
    EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
    // The conversion to float follows the preview's open step.
    auto node = image.HistoryNode();
    while (node && node->name() != "open_preview") node = node->get_depend(0);
    // The walk stops either at the preview step or at the end of the chain, so a null node here
    // means that no such step was recorded.
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->asOpenImageNode());
}

TEST(ReadDispatch, IsReadViewImageByType) {
    // Drops readers and checks that other tests may have registered, so that the answers below do
    // not depend on the order in which the tests run.
    lumivex::ImageReaders::Reset();
    const std::pair<const char*, int> rows[] = {{"a.nef", 1},  {"a.raf", 1}, {"a.orf", 1}, {"a.pef", 1},
                                                {"a.arw", 1},  {"a.dng", 1}, {"a.mrw", 0}, {"a.cr2", 0},
                                                {"a.fits", 0}, {"a.raw", 0}, {"a.avi", 0}, {"a.jpg", 0}};
    // The answer comes from the name alone; the files need not exist. The CR2 row is 0 only while
    // no Canon check is set, as the next lines show.
    for (const auto& [name, expected] : rows) EXPECT_EQ(CZylImageIO::IsReadViewImage(name, 0), expected) << name;
    // The check answers with a result code, not with yes or no: its 0 turns the answer for a.cr2
    // from 0 into 1.
    lumivex::ImageReaders::SetCameraRawChecks({.crwIsReadViewImage = [](const fs::path&, int) { return 0; }});
    EXPECT_EQ(CZylImageIO::IsReadViewImage("a.cr2", 0), 1);
    // The cast picks the overload that takes an image, and a null image is answered with 0.
    EXPECT_EQ(CZylImageIO::IsReadViewImage(static_cast<const CImage*>(nullptr), 0), 0);
    lumivex::ImageReaders::Reset();
}

}  // namespace

namespace {

TEST(ReadDispatch, TiffAndPngOpenThroughTheFrontsOwnReaders) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("front-tiff-png");
    CImage source(manager, DataTypeInt16, 9, 5, 3, 1.0, 0.0, false);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < 5; ++y) {
            auto* line = reinterpret_cast<std::uint16_t*>(source.GetVmImage()->GetImageAdr(0, y, p, false, false));
            // No two samples are alike: x adds at most 8, less than the 97 of a row, and all rows
            // together at most 396, less than the 1000 of a plane. Swapped planes, rows or columns
            // would therefore show. The values run from 60000 down to 57604, all above 32767, so a
            // signed reading would show too.
            for (int x = 0; x < 9; ++x) line[x] = static_cast<std::uint16_t>(60000 - 1000 * p - 97 * y - x);
        }
    }
    // The writers answer 0 for success, the reads below 1.
    ASSERT_EQ(CTiff::Write(&source, dir / "a.tif", 1, 1), 0);
    ASSERT_EQ(CPng::Write(&source, dir / "a.png", 6, 0, 16), 0);
    for (const char* name : {"a.tif", "a.png"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, path, &param, DataTypeReal32, &autoLevel, 1, 0), 1);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
        // The last sample of the last plane, 57604. It is a whole number well within float's exact
        // range, so no tolerance is needed.
        EXPECT_EQ(image.GetPixel(8, 4, 2), 60000 - 2000 - 97 * 4 - 8);
        EXPECT_EQ(image.GetPixel(0, 0, 0), 60000);
        CZylImage header;
        param.SetFileTypeDefaulted(path);
        ASSERT_EQ(CZylImageIO::ReadHeader(&header, path, &param, 1), 1);
        EXPECT_EQ(header.GetWidth(), 9);
    }
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace

namespace {

TEST_F(FitsCases, SelfContainedOpenRunsTheAutomaticLevels) {
    CapturedMessages ui;
    EXPECT_TRUE(qoriostest::RegisterAutoLevelStandIn());
    EXPECT_FALSE(qoriostest::RegisterAutoLevelStandIn());  // once
    const auto manager = MakeManager(Policy::FixedSize);
    int autoLevel = -1;
    auto image = CZylImageIO::ReadFile(manager, Path("rgb16.fits").string(), DataTypeReal32, &autoLevel, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(autoLevel, 1);
    for (int p = 0; p < 3; ++p) {
        const auto [lo, hi] = image->GetMinMax(p);
        EXPECT_EQ(image->GetLevelMin(p), lo);
        EXPECT_EQ(image->GetLevelMax(p), hi);
    }
    // The levels step is recorded on top of the open.
    EXPECT_EQ(image->HistoryNode()->name(), "auto_level_adjustment");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace

namespace {

// Everything a read leaves in an image that a later user of it can see:
// description, file facts, flags, header cards and metadata, levels and
// the pixels' digest.
std::string ReadFacts(const CZylImage& image) {
    // The facts become one "name=value" line each, so two images compare as plain strings and a
    // failure shows which fact differs.
    std::string s;
    auto put = [&s](const char* name, const auto& value) {
        std::ostringstream text;
        // Seventeen significant digits tell any two doubles apart, so a scale that differs only in
        // its last bit is still seen. This holds for values passed as numbers; those joined
        // through to_string have that function's own format.
        text.precision(17);
        text << value;
        s += std::string(name) + "=" + text.str() + "\n";
    };
    put("bitpix", int(image.GetBitsPixel()));
    put("signed", image.IsSigned());
    put("dimension", image.GetDimension());
    put("axes", std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) + "x" +
                    std::to_string(image.GetPlanes()));
    put("bscale", image.GetBscale());
    put("bzero", image.GetBzero());
    put("ownLevel", image.HasOwnLevel());
    put("saveable", std::to_string(image.IsSaveableFormat()) + std::to_string(image.IsSaveableFile()));
    put("orgFile", image.GetOrgFileName() + " " + image.GetOrgFileFormat());
    put("sourceType", int(image.GetSourceType()));
    put("org", std::to_string(image.GetOrgWidth()) + "x" + std::to_string(image.GetOrgHeight()) + "x" +
                   std::to_string(image.GetOrgPlanes()));
    put("orgFlags", std::to_string(image.IsOrgBayerImage()) + std::to_string(image.IsOrgHoneyCombImage()) +
                        std::to_string(image.IsOrgDevelopmentImage()));
    put("flags", std::to_string(image.IsBayerImage()) + std::to_string(image.IsHoneyCombImage()) +
                     std::to_string(image.IsDevelopmentImage()));
    const CHeader& h = *image.GetHeader();
    // The cards go in one by one and in their order, so a card left over, lost or moved changes
    // the result.
    for (const std::string& card : h.Records()) put("card", card);
    put("iso", h.GetISO());
    put("camera", h.GetLightSource() + "|" + h.GetCameraMaker() + "|" + h.GetCameraModel());
    put("wb", h.IsWBShootingGain());
    for (int i = 0; i < 8; ++i)
        put("wbGain",
            std::to_string(h.GetWBShootingGainBayer(i)) + " " + std::to_string(h.GetWBShootingGainHoneyComb(i)));
    // A fact that is not set prints as -1 here, and as -999 for gain and temperature. An absent
    // value is thus told apart from a real 0, which matters when looking for values left behind by
    // an earlier read.
    put("cfa", h.GetCFAPattern() ? int(*h.GetCFAPattern()) : -1);
    put("gain", h.GetGain() ? double(*h.GetGain()) : -999.0);
    put("temperature", h.GetTemperature() ? double(*h.GetTemperature()) : -999.0);
    put("rowsBottomUp", h.GetFitsRowsBottomUp() ? int(*h.GetFitsRowsBottomUp()) : -1);
    put("readRounding", h.GetReadRounding());
    tagFRational r;
    h.GetExposureShutterSpeed(&r);
    put("shutter", std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
    h.GetExposureFNumber(&r);
    put("fnumber", std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
    h.GetFocalLength(&r);
    put("focal", std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
    for (std::size_t p = 0; p < image.GetLevelMin().size(); ++p)
        put("level", std::to_string(image.GetLevelMin()[p]) + " " + std::to_string(image.GetLevelMax()[p]));
    // A header read brings no pixels, so an empty image is written as "none" rather than asked for
    // a digest.
    put("pixels", image.IsEmpty() ? std::string("none") : image.ComputePayloadDigest());
    return s;
}

// How the second file is read into the image the first one went into.
enum class ReadKind { Full, Header, HeaderThenFull, ImageFile, View };

// Each call has its own parameter object, so the image is the only thing through which one read
// could affect the next.
int ReadAs(ReadKind kind, const std::shared_ptr<CVmManager>& manager, CZylImage& image, const std::string& path) {
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    switch (kind) {
        case ReadKind::Header: return CZylImageIO::ReadHeader(&image, path, &param, 1);
        case ReadKind::ImageFile: return CZylImageIO::ReadImageFile(manager, &image, path, &param, 1, 1, 0, 0);
        case ReadKind::View:
            param.SetCullRatio(0);
            param.SetCullStdWidth(10);
            return CZylImageIO::ReadViewImage(manager, &image, path, &param, DataTypeReal32, &autoLevel, 1, 1, 0);
        // Meant for Full. The test splits HeaderThenFull into a Header and a Full read before it
        // calls this, so that kind does not arrive here.
        default: return CZylImageIO::ReadFile(manager, &image, path, &param, DataTypeReal32, &autoLevel, 1, 0);
    }
}

struct ReuseRow {
    const char* first;   // read first, the way `kind` says (a header for HeaderThenFull)
    const char* second;  // then read the same way into the same image
    ReadKind kind;
};

// A file read into an image that held another file is read as into a new
// image: no card of the first (BSCALE, BZERO, a pattern, gain, temperature),
// nor what its read noted (row order, rounded values, signed samples), is
// lent to the second, which lacks them. The batches read every source's
// header into one image before they read each file into it.
TEST_F(FitsCases, ASecondReadIntoOneImageIsAFreshRead) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    const fs::path dir = lumivex::test::MakeTempDir("read-reuse");
    CImage source(manager, DataTypeInt16, 9, 5, 1, 1.0, 0.0, false);
    for (int y = 0; y < 5; ++y) {
        auto* line = reinterpret_cast<std::uint16_t*>(source.GetVmImage()->GetImageAdr(0, y, 0, false, false));
        // The samples lie between 60000 and 59604, all above 32767, so a signed flag left over
        // from a FITS file would change how they read.
        for (int x = 0; x < 9; ++x) line[x] = static_cast<std::uint16_t>(60000 - 97 * y - x);
    }
    ASSERT_EQ(CTiff::Write(&source, dir / "u16.tif", 1, 1), 0);
    ASSERT_EQ(CPng::Write(&source, dir / "u16.png", 6, 0, 16), 0);
    auto at = [&](const char* name) {
        // Names with .fits come from the suite's shared directory, the TIFF and PNG from the one
        // this test has just written.
        return std::string(name).find(".fits") != std::string::npos ? Path(name).string() : (dir / name).string();
    };
    // Each first file brings something the second one lacks. If the scale of scaled16.fits stayed
    // behind, a stored 100 in b16.fits would read as 100 * 0.25 - 7.5 = 17.5. The pairs are
    // repeated across the kinds of read because each kind enters through its own call.
    const ReuseRow rows[] = {
        {"scaled16.fits", "b16.fits", ReadKind::Full},
        {"u16.fits", "b16.fits", ReadKind::Full},
        {"cards16.fits", "b16.fits", ReadKind::Full},
        {"blank16.fits", "b16.fits", ReadKind::Full},
        {"u32.fits", "bm32.fits", ReadKind::Full},
        {"cards16.fits", "u16.tif", ReadKind::Full},
        {"u32.fits", "u16.png", ReadKind::Full},
        {"scaled16.fits", "b16.fits", ReadKind::Header},
        {"cards16.fits", "b16.fits", ReadKind::Header},
        {"u16.tif", "b16.fits", ReadKind::Header},
        {"scaled16.fits", "b16.fits", ReadKind::HeaderThenFull},
        {"bzero32768.fits", "b16.fits", ReadKind::HeaderThenFull},
        {"scaled16.fits", "rgb16.fits", ReadKind::HeaderThenFull},
        {"scaled16.fits", "bm32.fits", ReadKind::HeaderThenFull},
        {"cards16.fits", "u16.tif", ReadKind::HeaderThenFull},
        {"scaled16.fits", "b16.fits", ReadKind::ImageFile},
        {"cards16.fits", "u16.png", ReadKind::ImageFile},
        {"u16.fits", "b16.fits", ReadKind::View},
        {"cards16.fits", "u16.tif", ReadKind::View},
    };
    for (const ReuseRow& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second + " kind " + std::to_string(int(row.kind)));
        // Splits the mixed kind into its two halves; for the other kinds both reads are the same.
        const ReadKind second = row.kind == ReadKind::HeaderThenFull ? ReadKind::Full : row.kind;
        const ReadKind first = row.kind == ReadKind::HeaderThenFull ? ReadKind::Header : row.kind;
        // The reference is read in the same way as the last read into the used image, so the two
        // can differ only by what the first file left behind.
        CZylImage fresh;
        ASSERT_EQ(ReadAs(second, manager, fresh, at(row.second)), 1);
        CZylImage used;
        ASSERT_EQ(ReadAs(first, manager, used, at(row.first)), 1);
        ASSERT_EQ(ReadAs(second, manager, used, at(row.second)), 1);
        EXPECT_EQ(ReadFacts(used), ReadFacts(fresh));
    }
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace

// A file that holds a history whose open step names the file itself, with
// the digest of what the file held before: a file saved over its own
// source. The read gives its digest to the file it read, the stand-in for
// the history's last step, and leaves the open step's recorded digest as it
// was, so that the rewritten source reads as changed.
TEST(ReadDispatchHistory, AnOpenStepNamingTheFileReadKeepsItsRecordedDigest) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::WholeImage);
    const fs::path dir = lumivex::test::MakeTempDir("own-source");
    const fs::path path = dir / "own.fits";
    // Has the form of a real SHA-1, 40 hex digits after the prefix, but is not the sum of the file
    // written below. A digest that was replaced during the read is therefore easy to see.
    const std::string before = "sha1:" + std::string(40, 'a');  // what the file held when first opened
    {
        CZylImage image(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) image.SetPixelGrayRaw(x, y, float(x + 10 * y), 0);
        image.SetDefaultLevel();
        // The open step names the very path the image is about to be written to, which makes the
        // file its own source.
        auto open = std::make_shared<lumivex::OpenImageNode>("open_fits", path, lumivex::ImageParameters(), nullptr);
        // Must be set before the write, since the history goes into the file with the digest it
        // has at that moment.
        open->set_digest(before);
        lumivex::ImageParameters k;
        k.set("k", 3.0);
        // The history is now open, then "plus". The recorded open step thus lies one dependency
        // below the last step, which is where the checks after the read look for it.
        image.History()->reset(std::make_shared<lumivex::UnaryProcessingNode>("plus", open, k, nullptr));
        ASSERT_EQ(CFits::Write(&image, path, 0), FitsResult::kOk);
    }
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(path.string());
    int autoLevel = 0;
    ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, path.string(), &param, DataTypeReal32, &autoLevel, 0, 1), 1);
    const auto step = image.HistoryNode();
    ASSERT_TRUE(step);
    // The file's own last step is the newest one: the read restores the stored history and puts no
    // further open step on top of it.
    ASSERT_EQ(step->name(), "plus");
    const auto source = step->get_depend(0) ? step->get_depend(0)->asOpenImageNode() : nullptr;
    ASSERT_TRUE(source);
    EXPECT_EQ(source->digest(), before);
    // The step's digest no longer matches what the path holds, so the source must not count as one
    // that can be read again to repeat the history.
    EXPECT_FALSE(source->is_reproductable(false));
    // The file just read is represented by the last step's snapshot, a second open node apart from
    // the one in the chain. That node, not the recorded source, carries the new digest.
    const auto file = step->snapshot() ? step->snapshot()->asOpenImageNode() : nullptr;
    ASSERT_TRUE(file);
    // The sum is taken by a separate program, so the expected digest does not depend on the code
    // under test. It prints the digest, then a space and the file name, so the text is cut at the
    // first space.
    const auto sum = lumivex::test::RunChild({"/usr/bin/sha1sum", path.string()});
    ASSERT_EQ(sum.exit_code, 0);
    EXPECT_EQ(file->digest(), "sha1:" + sum.out.substr(0, sum.out.find(' ')));
    EXPECT_TRUE(file->is_reproductable(false));
}
