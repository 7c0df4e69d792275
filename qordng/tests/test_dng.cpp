// The DNG reader on generated files: the three deliveries with their record,
// the stored pattern and gains against raw-identify, the mosaic against
// unprocessed_raw, dark frames, a demosaiced file, the readability check,
// the embedded preview against PIL, and the converter runner.
#include "qordng/Dng.h"
#include "qordng/DngLibrary.h"

#include "qorraw/CameraRawReader.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorreg/Registry.h"

#include "ImageTestSupport.h"
#include "RawOracles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

namespace raw = lumivex::raw;
namespace oracle = lumivex::test::raw;
using Policy = CVmManager::AllocationPolicy;

std::shared_ptr<CVmManager> Manager() { return lumivex::test::MakeManager(Policy::WholeImage, 1 << 16); }

// An image without a history node counts as not recorded, which the tests of failed and
// header-only reads rely on.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_dng"; }

float At(const CZylImage& image, int x, int y, int p = 0) { return image.GetPixelGrayRaw(x, y, p); }

// A dark frame of one constant value. The bayer flag says whether it stands for a raw mosaic or
// for a developed image, and the dark tests use both.
std::unique_ptr<CZylImage> Flat(const std::shared_ptr<CVmManager>& m, int w, int h, int planes, float value,
                                bool bayer) {
    auto d = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 0);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d->SetPixelGrayRaw(x, y, value, p);
    d->SetBayerImage(bayer);
    return d;
}

TEST(DngRaw, KeepsTheMosaicOfUnprocessedRawWithPatternGainsAndRecord) {
    const auto file = oracle::Fixture("cfa_rggb.dng");
    const oracle::Pgm ref = oracle::UnprocessedRaw(file);
    const auto m = Manager();
    CZylImage image;
    ASSERT_EQ(CDng::Read(m, &image, file, 0, RawReadType::RAW, nullptr), raw::kSuccess);
    ASSERT_EQ(image.GetWidth(), ref.width);
    ASSERT_EQ(image.GetHeight(), ref.height);
    // Mismatches are counted and checked once, so a broken read gives one failure and not
    // thousands. Exact comparison holds because a 32-bit float stores 16-bit integers without
    // loss.
    int mismatches = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) mismatches += At(image, x, y) != ref.at(x, y);
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(image.IsBayerImage());
    EXPECT_EQ(image.GetOrgFileFormat(), "DNG");
    const CHeader* h = image.GetHeader();
    EXPECT_EQ(h->GetCFAPattern(), CFAPattern::RGGB);
    std::istringstream shot(oracle::RawIdentify(file)["As shot"]);
    shot.imbue(std::locale::classic());  // the tool prints in the C locale
    double r = 0, g = 0, b = 0;
    shot >> r >> g >> b;
    // The tool prints red, green and blue multipliers. Dividing by green gives the four gains in
    // the order R, G, G, B that the header is checked against.
    const double want[4] = {r / g, 1.0, 1.0, b / g};  // 2 1 1 1.5
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(h->GetWBShootingGainBayer(i), want[i], 1e-4) << i;
    // Pins the oracle to the fixture's known gains, so that the reader and the tool cannot pass by
    // agreeing on a wrong value.
    EXPECT_NEAR(want[0], 2.0, 1e-3);
    EXPECT_NEAR(want[3], 1.5, 1e-3);

    ASSERT_TRUE(Recorded(image));
    const auto& p = image.HistoryNode()->params();
    // The int argument is recorded as a bool, so 0 has to come back as false.
    EXPECT_EQ(p.get("color_info"), lumivex::ImageParameterValue(false));
    EXPECT_EQ(p.get("raw_type").get_enum<RawReadType>(), RawReadType::RAW);
}

// One way to ask for an image and the number of planes it must give. colorInfo 0 develops by the
// settings, 1 by the camera's colour.
struct Delivery {
    RawReadType type;
    int colorInfo;
    int planes;
};

TEST(DngRead, EveryLayoutAndDeliveryStoresItsPatternAndRecord) {
    const std::pair<const char*, CFAPattern> layouts[] = {{"cfa_rggb.dng", CFAPattern::RGGB},
                                                          {"cfa_grbg.dng", CFAPattern::GRBG},
                                                          {"cfa_gbrg.dng", CFAPattern::GBRG},
                                                          {"cfa_bggr.dng", CFAPattern::BGGR}};
    // Four layouts times four deliveries make 16 reads. RAW is asked for with colour info 1 to
    // show that the record keeps the flag even where one undeveloped plane comes back.
    const Delivery deliveries[] = {
        {RawReadType::COLOR, 0, 3}, {RawReadType::COLOR, 1, 3}, {RawReadType::GRAY, 0, 1}, {RawReadType::RAW, 1, 1}};
    const auto m = Manager();
    for (const auto& [name, pattern] : layouts) {
        for (const auto& d : deliveries) {
            CZylImage image;
            ASSERT_EQ(CDng::Read(m, &image, oracle::Fixture(name), d.colorInfo, d.type, nullptr), raw::kSuccess)
                << name << " " << int(d.type);
            EXPECT_EQ(image.GetPlanes(), d.planes) << name << " " << int(d.type);
            EXPECT_EQ(image.GetWidth(), 64);
            EXPECT_EQ(image.GetHeight(), 48);
            EXPECT_EQ(image.GetHeader()->GetCFAPattern(), pattern) << name;
            // Asserted before the parameters are read, because without a node the next line would
            // follow a null pointer.
            ASSERT_TRUE(Recorded(image));
            const auto& p = image.HistoryNode()->params();
            EXPECT_EQ(p.get("color_info"), lumivex::ImageParameterValue(d.colorInfo != 0));
            EXPECT_EQ(p.get("raw_type").get_enum<RawReadType>(), d.type);
            if (d.type == RawReadType::COLOR && d.colorInfo == 0) {
                // The section's defaults: the full 16-bit display range.
                for (int i = 0; i < 3; ++i) EXPECT_EQ(image.GetLevelMax(i), 65535.0) << name;
            }
        }
    }
}

TEST(DngRead, TheSectionsSettingsDriveTheDevelopment) {
    // White balance off in "Dialog\LoadDng\BayerToRgbCorrect" changes a
    // settings-driven read and not a camera-colour one.
    const auto m = Manager();
    const auto file = oracle::Fixture("cfa_rggb.dng");
    // Each call fills a new image, so nothing carries over between reads. EXPECT is used because
    // gtest's ASSERT returns without a value and cannot stand in a lambda that returns one.
    auto read = [&](int colorInfo) {
        auto image = std::make_unique<CZylImage>();
        EXPECT_EQ(CDng::Read(m, image.get(), file, colorInfo, RawReadType::COLOR, nullptr), raw::kSuccess);
        return image;
    };
    const auto plain = read(0), plainCamera = read(1);
    // The setting is read at the time of the call: the two reads after this line see white balance
    // off, the two before it saw it on.
    ASSERT_TRUE(CRegistry::Write("Dialog\\LoadDng\\BayerToRgbCorrect", "WBGain", 0, CRegistry::TYPE_BOOL));
    const auto off = read(0), offCamera = read(1);
    // The registry outlives this test, so the value goes back to 1 before the checks. Other tests
    // read with the same section and expect its defaults.
    ASSERT_TRUE(CRegistry::Write("Dialog\\LoadDng\\BayerToRgbCorrect", "WBGain", 1, CRegistry::TYPE_BOOL));
    EXPECT_NE(At(*plain, 10, 10, 0), At(*off, 10, 10, 0));
    EXPECT_EQ(At(*plainCamera, 10, 10, 0), At(*offCamera, 10, 10, 0));
}

TEST(DngDark, ARawDarkOfEqualSizeIsSubtractedAndClamped) {
    const auto file = oracle::Fixture("cfa_rggb.dng");
    const oracle::Pgm ref = oracle::UnprocessedRaw(file);
    const auto m = Manager();
    // The dark has the mosaic's own size, 64 x 48, and is flagged as Bayer, so it comes off the
    // raw values directly.
    const auto dark = Flat(m, 64, 48, 1, 150.0f, true);
    CZylImage image;
    ASSERT_EQ(CDng::Read(m, &image, file, 0, RawReadType::RAW, dark.get()), raw::kSuccess);
    int mismatches = 0, clamped = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // A raw value of 180 gives 30, and one of 120 gives 0 and not -30.
            const float want = std::max(0.0f, float(ref.at(x, y)) - 150.0f);
            mismatches += At(image, x, y) != want;
            clamped += want == 0.0f;
        }
    EXPECT_EQ(mismatches, 0);
    // Proves that the fixture holds values at or below 150. Without them the clamp would go
    // untested and the mismatch count could not show it.
    EXPECT_GT(clamped, 0);
}

TEST(DngDark, ADarkOfAnotherSizeShowsTheMessageAndLeavesThePixels) {
    std::vector<std::string> messages;
    // Catches the message in a local list instead of showing it. The return value 1 stands for the
    // user's answer.
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        messages.push_back(text);
        return 1;
    });
    const auto file = oracle::Fixture("cfa_rggb.dng");
    const oracle::Pgm ref = oracle::UnprocessedRaw(file);
    const auto m = Manager();
    // One row short, 47 against 48, which is enough to refuse the dark. The read itself must still
    // succeed.
    const auto dark = Flat(m, 64, 47, 1, 50.0f, true);
    CZylImage image;
    ASSERT_EQ(CDng::Read(m, &image, file, 0, RawReadType::RAW, dark.get()), raw::kSuccess);
    // The handler holds a reference to the local list, so it is taken out before that list goes
    // away.
    lumivex::SetMessageHandler({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], raw::DarkSizeMessage());
    int mismatches = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) mismatches += At(image, x, y) != ref.at(x, y);
    // The dark's 50 must not have come off any pixel, not even in the 47 rows that both images
    // share.
    EXPECT_EQ(mismatches, 0);
}

TEST(DngDark, AOnePlaneDevelopedDarkComesOffEveryColourPlane) {
    const auto file = oracle::Fixture("cfa_rggb.dng");
    const auto m = Manager();
    // The expected values come from a second read of the same file without a dark, so the test
    // does not depend on how the colours are developed.
    CZylImage plain, darkened;
    ASSERT_EQ(CDng::Read(m, &plain, file, 1, RawReadType::COLOR, nullptr), raw::kSuccess);
    // One plane against three: the same 7 has to come off each plane, with results below zero held
    // at 0.
    const auto dark = Flat(m, 64, 48, 1, 7.0f, false);
    ASSERT_EQ(CDng::Read(m, &darkened, file, 1, RawReadType::COLOR, dark.get()), raw::kSuccess);
    int mismatches = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                mismatches += At(darkened, x, y, p) != std::max(0.0f, At(plain, x, y, p) - 7.0f);
    EXPECT_EQ(mismatches, 0);
}

TEST(DngLinear, GivesItsThreePlanesForColourOnly) {
    const auto file = oracle::Fixture("linear.dng");
    const auto m = Manager();
    CZylImage image;
    ASSERT_EQ(CDng::Read(m, &image, file, 0, RawReadType::COLOR, nullptr), raw::kSuccess);
    ASSERT_EQ(image.GetPlanes(), 3);
    int mismatches = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // The fixture's planes follow simple formulas: at x = 3, y = 2 they hold 123, 203 and
            // 302. Swapped planes, swapped axes or any scaling would show at once, although the
            // read runs with the settings on.
            mismatches += At(image, x, y, 0) != 100 + x + 10 * y;
            mismatches += At(image, x, y, 1) != 200 + x;
            mismatches += At(image, x, y, 2) != 300 + y;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(Recorded(image));
    // The file holds finished colour planes and no mosaic, so these two deliveries are refused,
    // and a refused read must leave no record.
    for (RawReadType t : {RawReadType::GRAY, RawReadType::RAW}) {
        CZylImage other;
        EXPECT_EQ(CDng::Read(m, &other, file, 0, t, nullptr), raw::kWrongFormat);
        EXPECT_FALSE(Recorded(other));
    }
}

// No writer makes a DNG, so an image read from one claims neither a format
// it can be saved in nor a file Save may overwrite, whatever the image held
// before: Save and the batches name their output by that claim.
TEST(DngRead, NoReadClaimsASaveableFormatOrFile) {
    // The last row reads only the header, where the type plays no part and just labels a failure.
    struct Case {
        const char* file;
        RawReadType type;
        bool header;
    } cases[] = {{"cfa_rggb.dng", RawReadType::COLOR, false},
                 {"cfa_rggb.dng", RawReadType::GRAY, false},
                 {"cfa_rggb.dng", RawReadType::RAW, false},
                 {"linear.dng", RawReadType::COLOR, false},
                 {"cfa_rggb.dng", RawReadType::COLOR, true}};
    const auto m = Manager();
    for (const auto& c : cases) {
        const auto file = oracle::Fixture(c.file);
        // Without write access the file claim could be false for that reason alone, and the test
        // would prove nothing.
        ASSERT_EQ(::access(file.c_str(), W_OK), 0) << c.file;  // a file the user may write
        CZylImage image;
        // Both claims start as true, so a read that merely leaves them alone fails the test.
        image.SetSaveableFormat(true);  // as a FITS read before left it
        image.SetSaveableFile(true);
        const int rc = c.header ? CDng::ReadHeader(&image, file) : CDng::Read(m, &image, file, 0, c.type, nullptr);
        ASSERT_EQ(rc, raw::kSuccess) << c.file << " " << int(c.type) << " " << c.header;
        EXPECT_FALSE(image.IsSaveableFormat()) << c.file << " " << int(c.type) << " " << c.header;
        EXPECT_FALSE(image.IsSaveableFile()) << c.file << " " << int(c.type) << " " << c.header;
    }
}

TEST(DngRead, FailedReadsGiveTheirCodeAndNoRecord) {
    // Three outcomes are kept apart: a DNG whose image data cannot be decoded, a file that is no
    // DNG at all, and a file that cannot be opened.
    const std::pair<const char*, int> cases[] = {{"truncated.dng", raw::kDecodeFailed},
                                                 {"strip_past_end.dng", raw::kDecodeFailed},
                                                 {"jpeg_renamed.dng", raw::kWrongFormat},
                                                 {"empty.dng", raw::kWrongFormat},
                                                 {"missing.dng", raw::kCannotOpen}};
    const auto m = Manager();
    for (const auto& [name, code] : cases) {
        CZylImage image;
        EXPECT_EQ(CDng::Read(m, &image, oracle::Fixture(name), 0, RawReadType::COLOR, nullptr), code) << name;
        EXPECT_FALSE(Recorded(image)) << name;
    }
}

TEST(DngReadable, ChecksTheContainerFirst) {
    const auto dir = lumivex::test::MakeTempDir("renamed");
    // The same DNG under two foreign extensions. Both copies must still read as DNG and must not
    // pass for the container their name suggests.
    std::filesystem::copy_file(oracle::Fixture("cfa_rggb.dng"), dir / "dng_as.mrw");
    std::filesystem::copy_file(oracle::Fixture("cfa_rggb.dng"), dir / "dng_as.orf");
    // Ten files, each with the answer of three checks. A missing file answers 0 like any
    // unreadable one and gives no error code.
    const std::tuple<std::filesystem::path, int, bool, bool> cases[] = {
        // file, CDng::IsReadable, MRW container, ORF container
        {oracle::Fixture("cfa_rggb.dng"), 1, false, false},
        {oracle::Fixture("linear.dng"), 1, false, false},
        {oracle::Fixture("jpeg_renamed.dng"), 0, false, false},
        {oracle::Fixture("empty.dng"), 0, false, false},
        {oracle::Fixture("pentax.pef"), 0, false, false},
        {oracle::Fixture("minolta.mrw"), 0, true, false},
        {oracle::Fixture("olympus_ro.orf"), 0, false, true},
        {dir / "dng_as.mrw", 1, false, false},
        {dir / "dng_as.orf", 1, false, false},
        {dir / "missing.dng", 0, false, false},
    };
    for (const auto& [file, readable, mrw, orf] : cases) {
        EXPECT_EQ(CDng::IsReadable(file), readable) << file;
        EXPECT_EQ(raw::IsCameraRawContainer(raw::RawContainer::Mrw, file), mrw) << file;
        EXPECT_EQ(raw::IsCameraRawContainer(raw::RawContainer::Orf, file), orf) << file;
        // Being an MRW container and being readable as MRW are separate questions: minolta.mrw
        // passes the container check above and still gives 0 here.
        EXPECT_EQ(raw::IsCameraRawReadable(raw::MrwKind(), file), 0) << file;
    }
}

TEST(DngHeader, HasTheRawSizeAndNoPixels) {
    CZylImage image;
    ASSERT_EQ(CDng::ReadHeader(&image, oracle::Fixture("active_area.dng")), raw::kSuccess);
    EXPECT_EQ(image.GetWidth(), 64);
    EXPECT_EQ(image.GetHeight(), 48);
    // A header read sets the size but allocates no pixel store, so code that gets such an image
    // must not ask it for pixels.
    EXPECT_EQ(image.GetVmImage(), nullptr);
    EXPECT_EQ(image.GetHeader()->GetCameraModel(), "Test Camera");
    EXPECT_FALSE(Recorded(image));
}

TEST(DngPreview, EqualsPilsDecodeOfTheEmbeddedJpeg) {
    const auto jpeg = oracle::Fixture("preview.jpg");
    // PIL decodes the JPEG in its own process and writes bare RGB bytes, row after row, to
    // standard output.
    const auto pil = lumivex::test::RunChild(
        {"/usr/bin/python3", "-c",
         "import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())",
         jpeg.string()});
    ASSERT_EQ(pil.exit_code, 0);
    const auto m = Manager();
    CZylImage image;
    ASSERT_EQ(CDng::ReadViewImage(m, &image, oracle::Fixture("preview.dng")), raw::kSuccess);
    ASSERT_EQ(image.GetWidth(), 32);
    ASSERT_EQ(image.GetHeight(), 24);
    ASSERT_EQ(image.GetPlanes(), 3);
    EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
    // 32 x 24 pixels of 3 bytes make 2304 bytes. The check comes first because the loop below
    // indexes the output without testing its length.
    ASSERT_EQ(pil.out.size(), 32u * 24 * 3);
    int mismatches = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 24; ++y) {
            // Our image keeps its planes apart while PIL interleaves them. Plane 2 at x = 1, y = 1
            // is compared with byte (32 + 1) * 3 + 2 = 101.
            const std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, p, true, false, nullptr);
            for (int x = 0; x < 32; ++x)
                mismatches += line[x] != static_cast<std::uint8_t>(pil.out[(std::size_t(y) * 32 + x) * 3 + p]);
        }
    EXPECT_EQ(mismatches, 0);
    CZylImage none, junk;
    // A DNG without a preview is refused. The view read does not fall back to developing the
    // mosaic.
    EXPECT_EQ(CDng::ReadViewImage(m, &none, oracle::Fixture("cfa_rggb.dng")), raw::kWrongFormat);
    // A preview entry that declares a JPEG and holds none.
    EXPECT_EQ(CDng::ReadViewImage(m, &junk, oracle::Fixture("preview_not_jpeg.dng")), raw::kWrongFormat);
    EXPECT_EQ(junk.GetVmImage(), nullptr);
}

TEST(DngRegistration, TheFrontReadsType22ThroughTheReader) {
    lumivex::dng::RegisterDngLibrary();
    const auto reader = lumivex::ImageReaders::Get(22);
    // Asserted together because calling an empty entry below would throw and not fail cleanly.
    ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage && reader.isReadable);
    EXPECT_EQ(reader.isReadable(oracle::Fixture("cfa_rggb.dng")), 1);
    EXPECT_EQ(reader.isReadable(oracle::Fixture("jpeg_renamed.dng")), 0);
    // The reader table is shared by the whole process, so it is emptied for the tests that follow.
    lumivex::ImageReaders::Reset();
}

TEST(DngConverter, RunsTheSettingsProgramWithoutAShellAndLeavesNothing) {
    // Starts from a registry with no converter path, the state that the end of this test puts
    // back.
    EXPECT_EQ(CDNGConverter::IsInstalled(), 0);
    std::string out;
    EXPECT_EQ(CDNGConverter::Convert(oracle::Fixture("cfa_rggb.dng").string(), out), 0);

    const auto dir = lumivex::test::MakeTempDir("conv");
    const auto tmp = lumivex::test::MakeTempDir("convtmp");
    // The blank and the quote in the folder name, and again in the source name, would break any
    // command line put together as text.
    const auto folder = dir / "Program Files's";
    std::filesystem::create_directories(folder);
    // The arguments arrive one by one: a shell would split the blank.
    const auto ok = folder / "dng converter";
    // Exits with 3 unless it gets exactly two arguments, then copies input to output, so that the
    // result is a real DNG to read back.
    std::ofstream(ok) << "#!/bin/sh\n[ $# -eq 2 ] || exit 3\ncp \"$1\" \"$2\"\n";
    const auto bad = folder / "failing converter";
    // Writes a non-empty output before it fails, so only the exit status can tell that the result
    // is worthless.
    std::ofstream(bad) << "#!/bin/sh\necho partial > \"$2\"\nexit 1\n";
    ::chmod(ok.c_str(), 0700);
    ::chmod(bad.c_str(), 0700);
    const char* oldTmp = std::getenv("TMPDIR");
    // setenv may overwrite the text that getenv pointed to, so the value is copied first.
    // Afterwards oldTmp only tells whether the variable was set.
    const std::string saved = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);

    ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath", ok.string()));
    EXPECT_EQ(CDNGConverter::IsInstalled(), 1);
    const auto source = dir / "a source's file.cr3";
    std::filesystem::copy_file(oracle::Fixture("cfa_rggb.dng"), source);
    ASSERT_EQ(CDNGConverter::Convert(source.string(), out), 1);
    struct stat st {};
    // The converted picture sits in a folder of its own that other users can neither list nor
    // enter.
    ASSERT_EQ(::stat(std::filesystem::path(out).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto m = Manager();
    CZylImage image;
    EXPECT_EQ(CDng::Read(m, &image, out, 0, RawReadType::RAW, nullptr), raw::kSuccess);
    CDNGConverter::Discard(out);
    EXPECT_FALSE(std::filesystem::exists(out));
    // TMPDIR points to this empty folder, so anything Convert made and Discard left behind would
    // show here.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    // A relative name that reads as an option reaches the converter as the
    // path of a file: both arguments are absolute.
    const auto strict = folder / "strict converter";
    // Exits with 4 when either argument does not begin with a slash.
    std::ofstream(strict) << "#!/bin/sh\nfor f in \"$1\" \"$2\"; do case \"$f\" in /*) ;; *) exit 4;; esac; done\n"
                             "cp \"$1\" \"$2\"\n";
    ::chmod(strict.c_str(), 0700);
    ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath", strict.string()));
    std::filesystem::copy_file(oracle::Fixture("cfa_rggb.dng"), dir / "-x.cr3");
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the process. It is put back right after the call and before
    // the checks, so a failed one cannot leave later tests in a temporary folder.
    std::filesystem::current_path(dir);
    std::string relative;
    const int converted = CDNGConverter::Convert("-x.cr3", relative);
    std::filesystem::current_path(cwd);
    ASSERT_EQ(converted, 1);
    EXPECT_TRUE(std::filesystem::path(relative).is_absolute());
    // Equal bytes show that the relative name was resolved against the working folder of the call
    // and reached the right file.
    EXPECT_EQ(lumivex::test::ReadBytes(relative), lumivex::test::ReadBytes(dir / "-x.cr3"));
    CDNGConverter::Discard(relative);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath", bad.string()));
    std::string failed;
    // On failure Convert cleans up by itself and leaves the output name untouched, so the caller
    // has nothing to discard.
    EXPECT_EQ(CDNGConverter::Convert(source.string(), failed), 0);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath", std::string()));
    // A variable that was unset before is unset again, not left as an empty string.
    if (oldTmp) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

}  // namespace
