// The Exif reader against exiftool and python3-exifread on camera files of
// every container, its tag lookups by directory slot, the read-only file it
// reads through, and damaged files.
#include "qorexf/Exif.h"
#include "qorexf/ExifRead.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "platform/CLocaleText.h"
#include "platform/RandomAccessFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

// Width and height differ, so a card that swaps NAXIS1 and NAXIS2 shows up. The same 7 and 5 go to
// the oracle script and stand as literals in CardsOfTheCommonSetAsWritten; change them together.
constexpr int kWidth = 7;
constexpr int kHeight = 5;

// What one oracle read from a file: its cards and camera members.
struct Expected {
    // Cards keep the order of the oracle's lines, because the tests compare them with the header's
    // records as whole lists. A key absent from `members` means that the read must leave that
    // member at its marker value.
    std::vector<std::string> cards;
    std::map<std::string, std::string> members;
};

// Turns lines of "key rest" into an Expected. "iso 200" becomes members["iso"] = "200", while
// "card" lines pile up in order. A file that can't be opened gives an empty Expected and no error,
// so callers have to check for its existence or for the number of cards.
Expected ReadExpected(const fs::path& path) {
    Expected out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        // The split is at the first space alone, so the inner and trailing blanks of an 80-column
        // card survive. With no space in the line, substr(0, npos) takes the whole line as the key
        // and the value is empty.
        const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "card")
            out.cards.push_back(value);
        else
            out.members[key] = value;
    }
    return out;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The stream closes when the function returns, so the bytes are out before a caller opens the
    // file for reading. Binary mode keeps them as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The members a read must leave alone when the file lacks their tags.
constexpr double kUntouched = 3.0;  // a valid value: the header refuses others
constexpr std::uint16_t kUntouchedIso = 4321;

// Has to run before the read: ExpectMembers takes these markers as proof that a member was not
// written.
void MarkMembers(CHeader& header) {
    header.SetCameraMaker("untouched");
    header.SetCameraModel("untouched");
    header.SetExposureShutterSpeed({kUntouched, 1.0});
    header.SetExposureFNumber({kUntouched, 1.0});
    header.SetFocalLength({kUntouched, 1.0});
    header.SetISO(kUntouchedIso);
}

std::unique_ptr<CImage> MakeImage() {
    // The images only borrow their manager: it lives as long as the program.
    static const auto manager = lumivex::test::MakeManager(Policy::PerPlane);
    return std::make_unique<CImage>(manager, DataTypeInt16, kWidth, kHeight, 1, 1.0, 0.0, false);
}

// The tolerance is relative to the expected value `b` but never below 1e-12: for b = 250 it is
// 2.5e-10, for b = 0.004 it is 1e-12. A NaN on either side compares false.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); }

// Checks members in both directions: a key the oracle gave must match, and one it did not give
// must still hold the marker from MarkMembers.
void ExpectMembers(const CHeader& header, const Expected& expected) {
    const auto& m = expected.members;
    const auto has = [&](const char* key) { return m.count(key) != 0; };
    EXPECT_EQ(header.GetCameraMaker(), has("maker") ? m.at("maker") : "untouched");
    EXPECT_EQ(header.GetCameraModel(), has("model") ? m.at("model") : "untouched");
    tagFRational r;
    header.GetExposureShutterSpeed(&r);
    if (has("shutter")) {
        char* rest = nullptr;
        // The shutter line holds numerator and denominator in one value. The first call leaves
        // `rest` where the first number ended and the second call goes on from there, so "2 1"
        // gives n = 2 and d = 1.
        const double n = lumivex::text::strtod_c(m.at("shutter").c_str(), &rest);
        const double d = lumivex::text::strtod_c(rest, nullptr);
        EXPECT_TRUE(Near(r.numerator, n) && Near(r.denominator, d)) << r.numerator << "/" << r.denominator;
    } else {
        EXPECT_EQ(r.numerator, kUntouched);
    }
    // For the rationals that are stored as a plain number: the numerator carries the value and the
    // denominator has to be 1. `value` is a copy, so the caller can use `r` again for the next
    // member.
    const auto single = [&](const char* key, tagFRational value) {
        if (has(key)) {
            EXPECT_TRUE(Near(value.numerator, lumivex::text::strtod_c(m.at(key).c_str()))) << key << value.numerator;
            EXPECT_EQ(value.denominator, 1.0) << key;
        } else {
            EXPECT_EQ(value.numerator, kUntouched) << key;
        }
    };
    header.GetExposureFNumber(&r);
    single("fnumber", r);
    header.GetFocalLength(&r);
    single("focal", r);
    EXPECT_EQ(header.GetISO(), has("iso") ? std::atoi(m.at("iso").c_str()) : kUntouchedIso);
}

// The camera files are made once for the suite and shared by its tests, which read them in place.
// A test that needs other names copies the files into its own directory, so what the oracles
// judged stays unchanged.
class ExifCameraFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("exif"));
        auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(EXIF_TEST_DIR) + "/make_exif_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0);
        std::vector<std::string> argv = {LUMIVEX_PYTHON, std::string(EXIF_TEST_DIR) + "/exif_oracle.py",
                                         std::to_string(DataTypeInt16), std::to_string(kWidth),
                                         std::to_string(kHeight)};
        // The directory is listed before the oracle runs, so the answer files it leaves beside the
        // camera files are not among its own inputs.
        for (const auto& entry : fs::directory_iterator(*dir_)) argv.push_back(entry.path().string());
        r = lumivex::test::RunChild(argv);
        ASSERT_EQ(r.exit_code, 0);
    }
    // Frees the path object; the directory it names is not touched here.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;

    // The cards a read added, after the ones the header had before.
    static std::vector<std::string> Read(const fs::path& path, int flag = 0, int* result = nullptr) {
        auto image = MakeImage();
        // A card placed before the read shows that reading appends and does not clear the header.
        // It is checked and then removed below, so an empty list returned from here means that the
        // read added nothing.
        image->GetHeader()->Add("COMMENT already here");
        const int r = CExif::ExifRead(image.get(), path, flag);
        if (result) *result = r;
        std::vector<std::string> cards = image->GetHeader()->Records();
        // Records are padded to 80 columns, so just the 20 characters of the text are compared.
        // at() throws if the read emptied the header, where [] would be undefined.
        EXPECT_EQ(cards.at(0).substr(0, 20), "COMMENT already here");
        cards.erase(cards.begin());
        return cards;
    }

    // Finds the first card that begins with `key`. Short keywords are passed padded to the 8
    // columns of a FITS keyword, as in "UT      ", so that a longer keyword with the same start
    // can't match. Without a match the result is empty and must not be dereferenced.
    static std::optional<std::string> Card(const std::vector<std::string>& cards, const std::string& key) {
        for (const auto& c : cards)
            if (c.compare(0, key.size(), key) == 0) return c;
        return std::nullopt;
    }
};
fs::path* ExifCameraFiles::dir_ = nullptr;

TEST_F(ExifCameraFiles, EveryContainerGivesWhatTheOraclesRead) {
    const char* files[] = {
        "base.jpg",         "base_mm.jpg",      "exiftool_written.jpg", "ii.tif",
        "mm.tiff",          "minimal.dng",      "camera.nef",           "camera.PEF",
        "camera.arw",       "camera.cr2",       "camera.orf",           "camera.mrw",
        "camera.raf",       "camera.cr3",       "date_winter.jpg",      "date_zero.jpg",
        "date_blank.jpg",   "date_1969.jpg",    "date_month0.jpg",      "date_feb30.jpg",
        "subsec_long.jpg",  "subsec_one.jpg",   "exposure_2s.jpg",      "exposure_zero_over_zero.jpg",
        "tags_missing.jpg", "model_latin1.jpg", "model_utf8.jpg",       "model_quote.jpg",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const fs::path path = *dir_ / name;
        auto image = MakeImage();
        // The pixels are copied before the read, to be compared byte for byte after it.
        const std::string pixels = lumivex::test::InterleavedBytes(*image);
        MarkMembers(*image->GetHeader());
        ASSERT_NE(CExif::ExifRead(image.get(), path, 0), 0);
        const CHeader& header = *image->GetHeader();
        for (const char* oracle : {".exiftool.txt", ".exifread.txt"}) {
            const fs::path expected_path = path.string() + oracle;
            // An oracle without an answer for this file is passed over and the other still counts.
            // The card count at the end of the test guards against answer files missing
            // altogether.
            if (!fs::exists(expected_path)) continue;
            SCOPED_TRACE(oracle);
            const Expected expected = ReadExpected(expected_path);
            // Whole lists are compared, so an extra card, a missing one or a changed order fails
            // as much as a wrong value does.
            EXPECT_EQ(header.Records(), expected.cards);
            ExpectMembers(header, expected);
        }
        for (const auto& card : header.Records()) {
            EXPECT_EQ(card.size(), 80u);
            // Printable ASCII is 0x20 to 0x7E. A byte of 0x80 or more fails whether char is signed
            // (it is negative) or unsigned (it is above 0x7E), so the accented model names must
            // not reach the cards as they are.
            for (const char c : card) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << card;
        }
        // The image stays as it was.
        EXPECT_EQ(image->GetWidth(), kWidth);
        EXPECT_EQ(image->GetHeight(), kHeight);
        EXPECT_EQ(image->GetBitsPixel(), DataTypeInt16);
        EXPECT_EQ(lumivex::test::InterleavedBytes(*image), pixels);
    }
    // The dates and sub-seconds the other files carry reached the oracles.
    EXPECT_EQ(ReadExpected(*dir_ / "camera.cr3.exiftool.txt").cards.size(), 12u);
}

// The shot's local time turned into UTC, written out for the zones the test
// runs under (UTC, and Berlin's summer time), and the dates that form no time.
TEST_F(ExifCameraFiles, TimeCardsInTheProcessZone) {
    // The zone is taken from the TZ variable alone. When it is unset the name is empty and the
    // test skips, even on a machine whose system zone is UTC.
    const char* tz = std::getenv("TZ");
    const std::string zone = tz ? tz : "";
    struct Row {
        const char* file;
        const char* utcTime;     // UT under UTC, nullptr for no date cards
        const char* berlinTime;  // UT under Europe/Berlin
        const char* date;
    };
    // The shot's local time is 21:08:09. Berlin is two hours ahead of UTC in July, giving
    // 19:08:09, and one hour ahead in January, giving 20:08:09. Sub-second digits are a decimal
    // fraction: base.jpg holds "25", which becomes .250 and not .025.
    const Row rows[] = {
        {"base.jpg", "21:08:09.250", "19:08:09.250", "2023-07-15"},
        {"camera.cr3", "21:08:09.250", "19:08:09.250", "2023-07-15"},
        {"date_winter.jpg", "21:08:09.000", "20:08:09.000", "2023-01-15"},
        {"subsec_long.jpg", "21:08:09.987", "19:08:09.987", "2023-07-15"},
        {"subsec_one.jpg", "21:08:09.500", "19:08:09.500", "2023-07-15"},
        {"date_zero.jpg", nullptr, nullptr, nullptr},
        {"date_blank.jpg", nullptr, nullptr, nullptr},
        {"date_1969.jpg", nullptr, nullptr, nullptr},
        {"date_month0.jpg", nullptr, nullptr, nullptr},
        {"date_feb30.jpg", nullptr, nullptr, nullptr},
        {"tags_missing.jpg", nullptr, nullptr, nullptr},
    };
    if (zone != "UTC" && zone != "Europe/Berlin") GTEST_SKIP() << "a zone without literal answers: " << zone;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        int result = 0;
        const auto cards = Read(*dir_ / row.file, 0, &result);
        // A date that forms no time does not fail the read: the result is still 1 and the other
        // cards are written, which the NAXIS2 check below confirms.
        EXPECT_EQ(result, 1);
        const char* time = zone == "UTC" ? row.utcTime : row.berlinTime;
        if (time == nullptr) {
            EXPECT_FALSE(Card(cards, "DATE-OBS"));
            EXPECT_FALSE(Card(cards, "UT      "));
            EXPECT_FALSE(Card(cards, "TIMESYS "));
            EXPECT_TRUE(Card(cards, "NAXIS2  "));
            continue;
        }
        // This stops the test when the card is missing, because the next line dereferences the
        // optional.
        ASSERT_TRUE(Card(cards, "UT      "));
        // The 24 characters are the 8-column keyword, "= ", the opening quote, 12 characters of
        // time and the closing quote. The date below takes 22, having 10 characters in place of
        // 12.
        EXPECT_EQ(Card(cards, "UT      ")->substr(0, 24), std::string("UT      = '") + time + "'");
        EXPECT_EQ(Card(cards, "DATE-OBS")->substr(0, 22), std::string("DATE-OBS= '") + row.date + "'");
        EXPECT_EQ(
            *Card(cards, "TIMESYS "),
            ("TIMESYS = 'UTC     '           / Time System used in this header" + std::string(80, ' ')).substr(0, 80));
    }
}

TEST_F(ExifCameraFiles, CardsOfTheCommonSetAsWritten) {
    const auto cards = Read(*dir_ / "ii.tif");
    const std::vector<std::string> expected = {
        "SIMPLE  =                    T",
        "BITPIX  =                   16 / # of bits storing pixel values",
        "NAXIS   =                    2 / # of axes in frame",
        "NAXIS1  =                    7 / # of pixels/row",
        "NAXIS2  =                    5 / # of rows in frame",
    };
    // Fatal on purpose: the loop indexes `cards` up to the expected size, and a shorter list would
    // be read past its end.
    ASSERT_GE(cards.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cards[i], (expected[i] + std::string(80, ' ')).substr(0, 80));
    // Numbers end in column 30, as in FITS fixed format. The card has two decimals, so a short
    // exposure shows as 0.00, while the header member keeps numerator and denominator, as the
    // 2-second file shows below.
    EXPECT_EQ(Card(cards, "EXPTIME")->substr(0, 30), "EXPTIME =                 0.00");
    EXPECT_EQ(Card(cards, "F-RATIO")->substr(0, 30), "F-RATIO =                 5.60");
    EXPECT_EQ(Card(cards, "FOC-LEN")->substr(0, 30), "FOC-LEN =               50.000");
    // The model is padded to 20 characters inside its quotes: 10 columns of keyword and "= ", then
    // 22 of quoted text, make 32.
    EXPECT_EQ(Card(cards, "INSTRUME")->substr(0, 32), "INSTRUME= 'Model X             '");
    EXPECT_EQ(Card(cards, "INSTRUME")->size(), 80u);
    const auto two = Read(*dir_ / "exposure_2s.jpg");
    EXPECT_EQ(Card(two, "EXPTIME")->substr(0, 30), "EXPTIME =                 2.00");
    auto image = MakeImage();
    ASSERT_EQ(CExif::ExifRead(image.get(), *dir_ / "exposure_2s.jpg", 0), 1);
    tagFRational shutter;
    image->GetHeader()->GetExposureShutterSpeed(&shutter);
    EXPECT_EQ(shutter.numerator, 2.0);
    EXPECT_EQ(shutter.denominator, 1.0);
    const auto quoted = Read(*dir_ / "model_quote.jpg");
    // A quote inside a FITS string is written twice. "O''Neil" takes 7 places and the blank with
    // 12 digits 13, so the text fills the 20 exactly, and the closing quote and the comment slash
    // still follow.
    EXPECT_EQ(Card(quoted, "INSTRUME")->substr(0, 34), "INSTRUME= 'O''Neil 123456789012' /");
}

TEST_F(ExifCameraFiles, ExtensionsChooseTheContainerWhateverTheirCase) {
    struct Row {
        const char* source;
        const char* name;
        int result;
    };
    const Row rows[] = {
        {"base.jpg", "upper.JPG", 1},
        {"base.jpg", "lower.jpeg", 1},
        {"base.jpg", "mixed.JpEg", 1},
        {"ii.tif", "upper.TIF", 1},
        {"camera.cr3", "upper.CR3", 1},
        {"camera.nef", "upper.NEF", 1},
        {"camera.cr2", "upper.CR2", 1},  // Canon's reader hands CR2 files over
        {"camera.raf", "lower.raf", 1},
        {"base.jpg", "canon.crw", 0},
        {"base.jpg", "canon.CRW", 0},
        {"base.jpg", "picture.png", 0},
        {"base.jpg", "no_extension", 0},
        {"base.jpg", "jpeg_named.tif", 0},  // the extension decides; the content disagrees
        {"ii.tif", "tiff_named.cr3", 0},
    };
    const fs::path work = lumivex::test::MakeTempDir("exif-names");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The names canon.crw and canon.CRW are one file where the file system ignores case;
        // overwriting lets the second copy succeed there.
        fs::copy_file(*dir_ / row.source, work / row.name, fs::copy_options::overwrite_existing);
        // Starts at -1, which no row expects, so a result that was never set can't pass for an
        // answer.
        int result = -1;
        const auto cards = Read(work / row.name, 0, &result);
        EXPECT_EQ(result, row.result);
        // Success and added cards go together: a refused file must leave the header as it was.
        EXPECT_EQ(cards.empty(), row.result == 0);
    }
    int result = -1;
    EXPECT_TRUE(Read(work / "missing.jpg", 0, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CExif::ExifRead(nullptr, *dir_ / "base.jpg", 0), 0);
}

TEST_F(ExifCameraFiles, EveryFlagReadsAsZeroDoes) {
    const auto plain = Read(*dir_ / "base.jpg", 0);
    for (const int flag : {1, -1, 2, 255}) EXPECT_EQ(Read(*dir_ / "base.jpg", flag), plain) << flag;
}

TEST_F(ExifCameraFiles, TagsBySlot) {
    struct Row {
        const char* file;
        int slot;
        int tag;
        const char* text;  // nullptr: 0 and the text unchanged
    };
    // Several rows look up the same tag in the right and in a wrong slot, so a lookup that ignored
    // the slot would fail. Text comes back as UTF-8 (é is C3 A9), unlike in the cards, which hold
    // ASCII only. A blank date is still an answer: GetData returns the text and does not judge it.
    const Row rows[] = {
        {"base.jpg", 4, 0x0110, "Model X"},
        {"base.jpg", 4, 0x010F, "TestMaker"},
        {"base.jpg", 0, 36867, "2023:07:15 21:08:09"},
        {"base.jpg", 4, 36867, nullptr},  // DateTimeOriginal lives in the Exif directory
        {"base.jpg", 0, 37521, "25"},
        {"base.jpg", 4, 37521, nullptr},
        {"base.jpg", 1, 1, "N"},    // GPS
        {"base.jpg", 2, 1, "R98"},  // Interoperability
        {"base.jpg", 3, 0x010E, "Thumb IFD"},
        {"base.jpg", 0, 0x0110, nullptr},  // another slot is never looked in
        {"base.jpg", 0, 36864, nullptr},   // UNDEFINED, not ASCII
        {"base.jpg", 0, 33434, nullptr},   // RATIONAL
        {"base.jpg", 4, 0x0131, nullptr},  // missing
        {"base.jpg", 5, 0x0110, nullptr},  // no such slot
        {"mm.tiff", 4, 0x0110, "Model X"},
        {"mm.tiff", 3, 0x010E, "Thumb IFD"},
        {"camera.cr3", 4, 0x0110, "Model X"},
        {"camera.cr3", 0, 36867, "2023:07:15 21:08:09"},
        {"camera.cr3", 1, 1, "N"},
        {"camera.mrw", 4, 0x0110, "Model X"},
        {"camera.raf", 0, 37521, "25"},
        {"camera.orf", 4, 0x010F, "TestMaker"},
        {"camera.PEF", 4, 0x010F, "TestMaker"},
        {"minimal.dng", 4, 0x0110, "Model X"},
        {"model_latin1.jpg", 4, 0x0110, "Caf\xC3\xA9 Cam"},
        {"model_utf8.jpg", 4, 0x0110, "Cam\xC3\xA9ra \xC3\x9F"},
        {"date_blank.jpg", 0, 36867, "                   "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.slot) + " " + std::to_string(row.tag));
        // Declared before the reader so that it is destroyed after it: the reader goes on using
        // the file that SetCFilePointer was given.
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(*dir_ / row.file));
        CExifRead exif;
        // An empty path means that the file's own path names the container.
        ASSERT_EQ(exif.SetCFilePointer(&file, {}), 1);
        ASSERT_NE(exif.Analyze(), 0);
        std::string text = "before";
        EXPECT_EQ(exif.GetData(static_cast<std::uint16_t>(row.slot), static_cast<std::uint16_t>(row.tag), &text),
                  row.text ? 1 : 0);
        EXPECT_EQ(text, row.text ? row.text : "before");
        // Without a place to put the text the answer is 0, even for a tag that exists.
        EXPECT_EQ(exif.GetData(static_cast<std::uint16_t>(row.slot), static_cast<std::uint16_t>(row.tag), nullptr), 0);
    }
}

TEST_F(ExifCameraFiles, AttachingByExtension) {
    lumivex::RandomAccessFile jpeg;
    ASSERT_TRUE(jpeg.Open(*dir_ / "base.jpg"));
    struct Row {
        lumivex::RandomAccessFile* file;
        const char* path;  // "" for the file's own path
        int attached;
    };
    // Attaching goes by the extension alone, so JPEG content named shot.cr3 attaches; the mismatch
    // shows later, in Analyze. CR2 is refused here although CExif::ExifRead reads such files.
    const Row rows[] = {
        {&jpeg, "", 1},           {&jpeg, "shot.JPG", 1}, {&jpeg, "shot.jpeg", 1}, {&jpeg, "shot.Tif", 1},
        {&jpeg, "shot.tiff", 1},  {&jpeg, "shot.cr3", 1}, {&jpeg, "shot.ARW", 1},  {&jpeg, "shot.mrw", 1},
        {&jpeg, "shot.nef", 1},   {&jpeg, "shot.ORF", 1}, {&jpeg, "shot.pef", 1},  {&jpeg, "shot.Raf", 1},
        {&jpeg, "shot.dng", 1},   {&jpeg, "shot.CR2", 0}, {&jpeg, "shot.cr2", 0},  {&jpeg, "shot.CRW", 0},
        {&jpeg, "shot.crw", 0},   {&jpeg, "shot.png", 0}, {&jpeg, "shot", 0},      {nullptr, "", 0},
        {nullptr, "shot.jpg", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CExifRead exif;
        EXPECT_EQ(exif.SetCFilePointer(row.file, row.path), row.attached);
        // Only an attached JPEG analyses as one; a file named as another kind
        // is read as that kind and does not parse.
        const bool jpegName =
            row.attached && (std::string(row.path).empty() || std::string(row.path).find(".jp") != std::string::npos ||
                             std::string(row.path).find(".JP") != std::string::npos);
        EXPECT_EQ(exif.Analyze() != 0, jpegName);
        std::string text = "before";
        EXPECT_EQ(exif.GetData(4, 0x0110, &text), jpegName ? 1 : 0);
        EXPECT_EQ(text, jpegName ? "Model X" : "before");
    }

    // A refused kind drops the earlier attachment.
    CExifRead exif;
    ASSERT_EQ(exif.SetCFilePointer(&jpeg, {}), 1);
    ASSERT_EQ(exif.Analyze(), 1);
    // The refusal has to drop the table as well as the file: "Model X" was readable after the
    // Analyze above, and GetData must no longer find it.
    EXPECT_EQ(exif.SetCFilePointer(&jpeg, "shot.cr2"), 0);
    std::string text = "before";
    EXPECT_EQ(exif.GetData(4, 0x0110, &text), 0);
    EXPECT_EQ(text, "before");
    // Nothing attached, or attached and not analysed: no answer.
    CExifRead fresh;
    EXPECT_EQ(fresh.Analyze(), 0);
    EXPECT_EQ(fresh.GetData(4, 0x0110, &text), 0);
    // Attaching alone fills no table; the lookup below stays at 0 until Analyze has run.
    ASSERT_EQ(fresh.SetCFilePointer(&jpeg, {}), 1);
    EXPECT_EQ(fresh.GetData(4, 0x0110, &text), 0);
    EXPECT_EQ(text, "before");
    // The caller's sequential position stays its own.
    jpeg.Seek(17);
    ASSERT_EQ(fresh.Analyze(), 1);
    EXPECT_EQ(jpeg.Tell(), 17u);
}

TEST_F(ExifCameraFiles, OpenAndCloseByPath) {
    CExifRead exif;
    ASSERT_EQ(exif.OpenImage(*dir_ / "camera.nef"), 1);
    ASSERT_EQ(exif.Analyze(), 1);
    std::string text;
    EXPECT_EQ(exif.GetData(4, 0x0110, &text), 1);
    EXPECT_EQ(text, "Model X");
    // Closing drops both the file and what was read from it, so GetData and Analyze answer 0
    // afterwards.
    exif.CloseImage();
    text = "before";
    EXPECT_EQ(exif.GetData(4, 0x0110, &text), 0);
    EXPECT_EQ(exif.Analyze(), 0);
    // CR2 is refused by path as it is by SetCFilePointer, although the file exists. After these
    // failed opens the reader still holds nothing.
    EXPECT_EQ(exif.OpenImage(*dir_ / "camera.cr2"), 0);
    EXPECT_EQ(exif.OpenImage(*dir_ / "missing.jpg"), 0);
    EXPECT_EQ(exif.GetData(4, 0x0110, &text), 0);
    EXPECT_EQ(text, "before");
}

// The damaged files, each named after its fault: every read ends with an
// answer, and a failed one adds no card.
TEST(ExifDamagedFiles, EndInZeroOrNoCards) {
    const fs::path dir = lumivex::test::MakeTempDir("exif-hostile");
    const auto made = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, std::string(EXIF_TEST_DIR) + "/make_exif_files.py", dir.string(), "--hostile"});
    ASSERT_EQ(made.exit_code, 0);
    struct Row {
        const char* name;
        int result;  // -1: either answer, as long as it is consistent
    };
    const Row rows[] = {
        {"ifd_self_loop.tif", -1},         {"huge_counts.tif", -1},
        {"value_offset_past_end.tif", -1}, {"ifd0_past_end.tif", 0},
        {"app1_too_short.jpg", 0},         {"app1_past_end.jpg", 0},
        {"cr3_box_size_0.cr3", -1},        {"cr3_box_size_1.cr3", 0},
        {"cr3_box_beyond_file.cr3", 0},    {"cr3_cmt1_size_3.cr3", 0},
        {"cr3_mdat_past_end.cr3", 1},  // only the boxes before the media are read
        {"raf_offset_past_end.raf", 0},    {"mrw_ttw_past_end.mrw", 0},
        {"truncated_in_app1.jpg", 0},      {"truncated_in_ifd.tif", -1},  // IFD0's first entries are there
        {"truncated_cr3.cr3", 0},          {"truncated_raf.raf", 0},
        {"truncated_header.orf", 0},       {"empty.nef", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = dir / row.name;
        ASSERT_TRUE(fs::exists(path));
        auto image = MakeImage();
        const int result = CExif::ExifRead(image.get(), path, 0);
        if (row.result >= 0) {
            EXPECT_EQ(result, row.result);
        }
        // A new image's header starts with no cards, so the count is that of this read alone.
        EXPECT_EQ(image->GetHeader()->GetCount() == 0, result == 0);
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(path));
        CExifRead exif;
        ASSERT_EQ(exif.SetCFilePointer(&file, {}), 1);
        // The image-level read and the bare reader have to agree on whether the file is readable.
        // That holds for these rows because none is a CR2, which the bare reader refuses.
        EXPECT_EQ(exif.Analyze() != 0, result != 0);
        std::string text = "before";
        if (exif.GetData(4, 0x0110, &text) == 0) {
            EXPECT_EQ(text, "before");
        }
    }
    // The self-looping directory still gives its own tags once.
    auto image = MakeImage();
    // The table above accepts either answer for this file; here the read has to succeed.
    ASSERT_EQ(CExif::ExifRead(image.get(), dir / "ifd_self_loop.tif", 0), 1);
    EXPECT_EQ(image->GetHeader()->GetCameraModel(), "Model X");
}

// Bytes of every fixture overwritten and cut at random places: each read
// ends with an answer, and what it writes is still a set of FITS cards.
TEST(ExifDamagedFiles, ByteMutationsOfEveryFixture) {
    const fs::path dir = lumivex::test::MakeTempDir("exif-mutations");
    ASSERT_EQ(lumivex::test::RunChild(
                  {LUMIVEX_PYTHON, std::string(EXIF_TEST_DIR) + "/make_exif_files.py", (dir / "valid").string()})
                  .exit_code,
              0);
    ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(EXIF_TEST_DIR) + "/make_exif_files.py",
                                       (dir / "hostile").string(), "--hostile"})
                  .exit_code,
              0);
    // A fixed seed makes the sequence repeatable. The numbers are handed out in directory order,
    // so adding or removing a fixture changes the mutations of the files that come after it.
    std::mt19937 random(20261228);
    int sources = 0;
    for (const char* group : {"valid", "hostile"}) {
        for (const auto& entry : fs::directory_iterator(dir / group)) {
            const std::string original = lumivex::test::ReadBytes(entry.path());
            // An empty source has no byte to change, and the modulo by its size below would divide
            // by zero.
            if (original.empty()) continue;
            ++sources;
            // The extension is kept because it chooses the container; under another one the bytes
            // would go to the wrong parser or be refused unread.
            const fs::path mutated = dir / ("mutated" + entry.path().extension().string());
            for (int round = 0; round < 128; ++round) {
                std::string bytes = original;
                const int edits = 1 + static_cast<int>(random() % 4);
                for (int e = 0; e < edits; ++e) {
                    const std::size_t at = random() % bytes.size();
                    // About one edit in three writes 0xFF, which turns length and offset fields
                    // into very large numbers; the others take the low byte of a random number.
                    bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
                }
                // Every sixth round, from round 5 to round 125, also cuts the file. The new size
                // is between 0 and one less than the old, so the file always gets shorter and may
                // end up empty.
                if (round % 6 == 5) bytes.resize(random() % bytes.size());
                // A new file each round: truncating one in place makes ext4
                // flush it to disk at every close.
                fs::remove(mutated);
                WriteBytes(mutated, bytes);
                SCOPED_TRACE(entry.path().filename().string() + " round " + std::to_string(round));
                auto image = MakeImage();
                const int result = CExif::ExifRead(image.get(), mutated, 0);
                const auto cards = image->GetHeader()->Records();
                EXPECT_EQ(cards.empty(), result == 0);
                for (const auto& card : cards) {
                    ASSERT_EQ(card.size(), 80u);
                    for (const char c : card) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << card;
                }
                lumivex::RandomAccessFile file;
                ASSERT_TRUE(file.Open(mutated));
                CExifRead exif;
                // The two answers are not compared here, because CR2 files are among the fixtures
                // and SetCFilePointer refuses what ExifRead accepts.
                if (exif.SetCFilePointer(&file, {}) && exif.Analyze()) {
                    std::string text;
                    // The answers are dropped: what matters is that lookups in a table from
                    // damaged bytes return.
                    for (std::uint16_t slot = 0; slot <= 4; ++slot) (void)exif.GetData(slot, 0x0110, &text);
                }
            }
        }
    }
    // With empty directories the loops would pass without reading anything; this fails in that
    // case.
    EXPECT_GT(sources, 30);
}

TEST(RandomAccessFileReads, AtOffsetsCountingShortReads) {
    const fs::path dir = lumivex::test::MakeTempDir("raf-file");
    std::string content(1000, '\0');
    // Since 7 is odd, the byte values repeat only after 256 steps, so data read from a slightly
    // wrong offset differs from what is expected.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
    WriteBytes(dir / "data.bin", content);

    lumivex::RandomAccessFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(dir / "missing.bin"));
    EXPECT_FALSE(file.Open(dir));  // a folder is no file
    ASSERT_TRUE(file.Open(dir / "data.bin"));
    EXPECT_EQ(file.Size(), 1000u);
    EXPECT_EQ(file.Path(), dir / "data.bin");
    const int flags = fcntl(file.Descriptor(), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_ACCMODE, O_RDONLY);

    struct Row {
        std::uint64_t offset;
        std::size_t count;
        std::size_t got;
    };
    // 990 + 16 passes the end by 6, so 10 bytes come back. UINT64_MAX - 2 plus 8 would wrap round
    // to 5, a valid place in the file, and 1 << 63 turns negative as a signed 64-bit offset; both
    // have to give 0 bytes.
    const Row rows[] = {
        {0, 16, 16}, {990, 16, 10},   {1000, 4, 0},           {5000, 4, 0},
        {0, 0, 0},   {0, 2000, 1000}, {UINT64_MAX - 2, 8, 0}, {std::uint64_t{1} << 63, 8, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        std::string buffer(row.count, '\x55');
        EXPECT_EQ(file.ReadAt(row.offset, buffer.data(), row.count), row.got);
        // Needed because substr throws when the offset lies beyond the content, as in the rows
        // that get nothing from 5000 and further on.
        if (row.got) {
            EXPECT_EQ(buffer.substr(0, row.got), content.substr(row.offset, row.got));
        }
        EXPECT_EQ(buffer.substr(row.got), std::string(row.count - row.got, '\x55'));  // the rest untouched
    }
    EXPECT_EQ(file.ReadAt(0, nullptr, 4), 0u);

    // The sequential position: reads advance it by what they got; offset
    // reads leave it alone; skips stop at both ends.
    char four[4];
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.Read(four, 4), 4u);
    EXPECT_EQ(file.Tell(), 4u);
    (void)file.ReadAt(100, four, 4);
    EXPECT_EQ(file.Tell(), 4u);
    file.Skip(-10);
    EXPECT_EQ(file.Tell(), 0u);
    file.Seek(998);
    EXPECT_EQ(file.Read(four, 4), 2u);
    EXPECT_EQ(file.Tell(), 1000u);
    EXPECT_EQ(std::string(four, 2), content.substr(998, 2));
    // The first skip leads to 1000 + INT64_MAX, which still fits into 64 bits. The second would
    // pass the top, so the position stops at UINT64_MAX.
    file.Skip(INT64_MAX);
    file.Skip(INT64_MAX);
    EXPECT_EQ(file.Tell(), UINT64_MAX);
    EXPECT_EQ(file.Read(four, 4), 0u);
    // INT64_MIN has no positive counterpart in 64 signed bits, so its size must not be formed by
    // plain negation. Going back 2^63 from UINT64_MAX leads to 2^63 - 1, the value that the next
    // line builds.
    file.Skip(INT64_MIN);
    EXPECT_EQ(file.Tell(), UINT64_MAX - static_cast<std::uint64_t>(INT64_MAX) - 1);

    // Moves hand the descriptor over; the moved-from object holds nothing.
    const int fd = file.Descriptor();
    lumivex::RandomAccessFile moved(std::move(file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0u);
    // The same descriptor number, so the move passes it on and does not duplicate it.
    EXPECT_EQ(moved.Descriptor(), fd);
    EXPECT_EQ(moved.ReadAt(1, four, 1), 1u);
    EXPECT_EQ(four[0], content[1]);
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    // Has to follow the close directly: a file opened in between could be given the same number,
    // and the check would find it open.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
}

}  // namespace

namespace {

// Whether this process maps exiv2.
bool Exiv2Mapped() {
    // Each mapped library appears with its path. Matching from the slash to ".so" accepts any
    // version suffix and no library whose name merely ends in the same letters.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/libexiv2.so") != std::string::npos) return true;
    return false;
}

}  // namespace

// exiv2 comes with the first metadata read, not with the library: a new
// process of this test program maps none of it until then, and the first
// read gives the cards as ever.
TEST_F(ExifCameraFiles, Exiv2ComesWithTheFirstRead) {
    // The test runs itself: without the variable it is the parent, which starts a new process;
    // with it, it is the child, which does the checking. The early return keeps the child from
    // starting another.
    if (std::getenv("LUMIVEX_EXIF_NEW_PROCESS")) {
        // Must come before Read, since the mapping stays once a read has brought it in.
        EXPECT_FALSE(Exiv2Mapped());
        const auto cards = Read(*dir_ / "exposure_2s.jpg");
        EXPECT_TRUE(Exiv2Mapped());
        ASSERT_TRUE(Card(cards, "EXPTIME"));
        EXPECT_EQ(Card(cards, "EXPTIME")->substr(0, 30), "EXPTIME =                 2.00");
        return;
    }
    // Other tests of this process may have read metadata already.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back("LUMIVEX_EXIF_NEW_PROCESS=1");
    // The filter names this one test, so no other test of the child can read metadata first.
    // Renaming the test means changing the string too.
    const auto r = lumivex::test::RunChild(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=ExifCameraFiles.Exiv2ComesWithTheFirstRead"},
        env);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // A filter that matches nothing, or a skipped test, also ends with exit code 0, so the output
    // has to say that one test passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
}

namespace {

// A little-endian TIFF whose directory (with its model "Model X") lies
// after 8 KiB of pixels, where the camera files keep theirs: a reader that
// maps the file touches the pages behind the first one.
void WriteFarTiff(const fs::path& path) {
    std::string bytes;
    // Low byte first. u32 writes the low half before the high one, so the directory offset 8200
    // (0x2008) becomes 08 20 00 00.
    const auto u16 = [&](unsigned v) { bytes += char(v & 0xFF), bytes += char(v >> 8 & 0xFF); };
    const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // The layout follows from these constants: 8 bytes of header, pixels up to 8200, then the
    // directory. It takes 2 bytes for the count, 9 entries of 12 bytes and 4 for the next offset,
    // so the model lies at 8200 + 2 + 108 + 4 = 8314.
    constexpr std::uint32_t kPixels = 8192, kIfd = 8 + kPixels;
    constexpr unsigned kEntries = 9;
    constexpr std::uint32_t kModel = kIfd + 2 + 12 * kEntries + 4;
    bytes += "II";
    u16(42);
    u32(kIfd);
    bytes += std::string(kPixels, '\x40');
    u16(kEntries);
    // Writes the 12 bytes of one entry. A 16-bit value (type 3) written as 32 bits in
    // little-endian order has its two bytes first, which is where TIFF expects a value shorter
    // than the field.
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        u16(tag), u16(type), u32(count), u32(value);
    };
    // Entries stand in ascending tag order, as TIFF requires, and their number must equal kEntries
    // or the model's offset is wrong. 64 by 64 pixels of 16 bits are the 8192 bytes of kPixels.
    entry(256, 3, 1, 64);       // width
    entry(257, 3, 1, 64);       // length
    entry(258, 3, 1, 16);       // bits
    entry(259, 3, 1, 1);        // no compression
    entry(262, 3, 1, 1);        // black is zero
    // Seven letters and the closing zero make 8 bytes, more than the 4 that fit into an entry, so
    // the field holds the offset of the text.
    entry(272, 2, 8, kModel);   // the model
    entry(273, 4, 1, 8);        // the strip
    entry(278, 3, 1, 64);       // rows per strip
    entry(279, 4, 1, kPixels);  // its bytes
    // A next-directory offset of 0 ends the chain, so the file has no IFD1. These are the last 4
    // bytes counted in kModel.
    u32(0);
    bytes += std::string("Model X") + '\0';
    WriteBytes(path, bytes);
}

}  // namespace

// A file that another program shortens after the reader opened it (and
// measured it) is refused as unreadable: the reader never touches bytes the
// file no longer has, which a map of the file answers with SIGBUS. Run in a
// child, so that such a signal fails this test alone.
TEST(ExifDamagedFiles, AFileThatShrinksUnderTheReaderIsRefused) {
    const fs::path dir = lumivex::test::MakeTempDir("exif-shrinking");
    // The child's exit code is the number of cases that went wrong, at most 10 for five names and
    // two lengths. Death by a signal is no normal exit and so never matches ExitedWithCode(0).
    EXPECT_EXIT(
        {
            int wrong = 0;
            for (const char* name : {"far.tif", "far.nef", "far.dng", "far.arw", "far.pef"}) {
                for (const std::uint64_t kept : {8, 0}) {
                    const fs::path path = dir / name;
                    // Written anew for each length, because the case before has cut the file.
                    WriteFarTiff(path);
                    lumivex::RandomAccessFile file;
                    CExifRead exif;
                    std::string model;
                    // The whole file must read first; otherwise a refusal after the cut would
                    // prove nothing about the cut.
                    if (!file.Open(path) || exif.SetCFilePointer(&file, {}) != 1 || exif.Analyze() != 1 ||
                        exif.GetData(4, 0x0110, &model) != 1 || model != "Model X") {
                        std::fprintf(stderr, "%s does not read whole\n", name);
                        ++wrong;
                        continue;
                    }
                    // The header stays (8 bytes) or goes too.
                    fs::resize_file(path, kept);
                    // The same reader, still holding the file it opened at full length, analyses
                    // again. It has to go back to the file: an answer kept from the first Analyze
                    // would count as wrong here.
                    if (exif.Analyze() != 0) {
                        std::fprintf(stderr, "%s cut to %d bytes still reads\n", name, int(kept));
                        ++wrong;
                    }
                }
            }
            std::_Exit(wrong);
        },
        ::testing::ExitedWithCode(0), "");
}
