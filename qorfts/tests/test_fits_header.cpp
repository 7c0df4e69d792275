// Header reading: the mandatory cards, the cards kept, the camera facts, the
// quick type tests, and hostile files that must end in a result code.
#include "FitsTestSupport.h"

#include "qorcim/ImageHistoryNode.h"

#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using namespace fitstest;

namespace {

// Writes small FITS files card by card, or takes prepared fixtures, and checks what the CFits
// entry points return and leave in the image. Most tests start from the five cards of kMono16, let
// With append the cards under test, and hand the list to Write, which puts header and data in the
// fixture's folder. The file then goes through ReadHeader, Read, ReadViewImage or the two quick
// checks, with the result code tested beside the facts it allows. The re-read test turns an image
// into text with ReadFacts, so that two reads can be compared whole.
const std::vector<std::string> kMono16{"SIMPLE  =                    T", "BITPIX  =                   16",
                                       "NAXIS   =                    2", "NAXIS1  =                    4",
                                       "NAXIS2  =                    3"};

// Takes the list by value, so kMono16 itself stays unchanged. The additions follow the mandatory
// cards, which keeps SIMPLE first; a header that starts otherwise is refused, as
// simple_not_first.fits shows.
std::vector<std::string> With(std::vector<std::string> cards, const std::vector<std::string>& more) {
    cards.insert(cards.end(), more.begin(), more.end());
    return cards;
}

class FitsHeader : public ::testing::Test {
protected:
    // The cards are passed without END; HeaderBytes closes and pads the header. Without data the
    // file ends after its header, which is enough for ReadHeader and the quick checks. A name used
    // twice must replace the earlier file, since loops here write the same name again with fewer
    // bytes.
    fs::path Write(const std::string& name, const std::vector<std::string>& cards, const std::string& data = {}) {
        const fs::path p = dir / name;
        WriteBytes(p, HeaderBytes(cards) + data);
        return p;
    }
    // GoogleTest builds a new fixture object for each test and each parameter value, so
    // MakeTempDir runs once for every one of them.
    fs::path dir = lumivex::test::MakeTempDir("fits-header");
};

// Files that are not FITS, or not FITS we can read, end in a result code;
// the full read records no history step for them.
struct HostileCase {
    // The part before the first dot also becomes the test's name, so it must be unique in the
    // table and hold just letters, digits and underscores.
    const char* fixture;
    int header;  // ReadHeader
    // Differs from the header code where the cards are sound but the data are not:
    // truncated_data.fits gives kOk for the header and kReadError for the read.
    int read;    // Read
};

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

// Sends one fixture through the header read, the full read and the preview, each into its own
// image, so that nothing left by one call can change the result of the next.
TEST_P(HostileFile, GivesItsResultCode) {
    const HostileCase& c = GetParam();
    const fs::path path = Fixture(c.fixture);
    // Stops here when the fixture is absent; otherwise each call below would report a wrong code
    // and hide the real cause.
    ASSERT_TRUE(fs::exists(path)) << path;
    CImage header;
    EXPECT_EQ(CFits::ReadHeader(&header, path, CFits::Method::AUTO), c.header);

    CImage image;
    // Taken before the read, because the check below compares the node itself: a failed read must
    // leave the very same one in place.
    const auto before = image.HistoryNode();
    const auto manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    EXPECT_EQ(CFits::Read(manager, &image, path, 1, 0, nullptr, CFits::Method::AUTO, 1), c.read);
    EXPECT_TRUE(image.HistoryNode() == before) << "a failed read recorded a history step";
    // Nothing is allocated for data the file does not hold.
    if (c.header == FitsResult::kOk) {
        // Asked only where the header is good. The axes are known by then, so memory taken from
        // their product before the file length is compared would show here, as with
        // huge_axes_tiny_file.fits.
        EXPECT_TRUE(image.IsEmpty());
    }

    CImage preview;
    // With a width of 0.0 the preview must answer with the same code as the full read, so a file
    // with truncated data fails here too.
    EXPECT_EQ(CFits::ReadViewImage(manager, &preview, path, 1, 0, CFits::Method::AUTO, 0, 0.0), c.read);
}

// Just three rows have two different codes: truncated_data, huge_axes_tiny_file and
// axes_overflow_64bit. Their cards can be read, and the failure comes when the data are wanted. In
// the other rows the header already fails, and the read must pass on that same code.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostileFile,
    ::testing::Values(HostileCase{"simple_not_first.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"simple_digit.fits", FitsResult::kNotSupported, FitsResult::kNotSupported},
                      HostileCase{"truncated_header_block.fits", FitsResult::kReadError, FitsResult::kReadError},
                      HostileCase{"no_end_card.fits", FitsResult::kReadError, FitsResult::kReadError},
                      HostileCase{"truncated_data.fits", FitsResult::kOk, FitsResult::kReadError},
                      HostileCase{"huge_axes_tiny_file.fits", FitsResult::kOk, FitsResult::kReadError},
                      HostileCase{"axes_overflow_64bit.fits", FitsResult::kOk, FitsResult::kReadError},
                      HostileCase{"bitpix_64.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"bitpix_zero.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"naxis_zero.fits", FitsResult::kNotSupported, FitsResult::kNotSupported},
                      HostileCase{"naxis4_card.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"negative_naxis1.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"naxis1_beyond_int_max.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"qotype_not_rgb.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"orgbp_10.fits", FitsResult::kInvalidHeader, FitsResult::kInvalidHeader},
                      HostileCase{"sharpcap_version_overflow.fits", FitsResult::kInvalidHeader,
                                  FitsResult::kInvalidHeader}),
    [](const auto& param) {
        // Cuts at the first dot because GoogleTest does not accept dots in test names:
        // "simple_digit.fits" becomes "simple_digit".
        std::string n = param.param.fixture;
        return n.substr(0, n.find('.'));
    });

// The 4 x 3 16-bit image of kMono16 has 24 data bytes. A read needs the file
// only up to the last byte it uses: a part rectangle or a thinned preview of
// the rows the file holds still reads, the whole image does not.
TEST_F(FitsHeader, ShortDataReadsOnlyWhatTheFileHolds) {
    struct Case {
        const char* what;
        std::size_t dataBytes;
        // Null asks for the whole image. Otherwise it points to one of the local rectangles below,
        // which must outlive the loop.
        const lumivex::Rect* rect;
        double previewWidth;  // 0: a full read
        int result;
    };
    // Left, top, right, bottom, with right and bottom outside the rectangle. topRows covers rows 0
    // and 1, 2 x 4 x 2 = 16 bytes. lastPixel is column 3 of row 2 and begins at byte (2 x 4 + 3) x
    // 2 = 22, so it needs all 24 bytes.
    const lumivex::Rect topRows{0, 0, 4, 2}, allRows{0, 0, 4, 3}, lastPixel{3, 2, 4, 3};
    // A row takes 8 bytes. With 16 bytes topRows reads and allRows, which needs 24, does not. A
    // preview 2 pixels wide gets by with row 0, but needs that row whole although it is thinned: 8
    // bytes are enough, 7 are not.
    const Case cases[] = {
        {"whole data", 24, nullptr, 0, 0},
        {"one byte short", 23, nullptr, 0, 4},
        {"no data at all", 0, nullptr, 0, 4},
        {"rectangle of the rows held", 16, &topRows, 0, 0},
        {"rectangle one row beyond", 16, &allRows, 0, 4},
        {"last pixel, file one byte short", 23, &lastPixel, 0, 4},
        {"last pixel, whole data", 24, &lastPixel, 0, 0},
        {"preview of the first row", 8, nullptr, 2, 0},
        {"preview, first row one byte short", 7, nullptr, 2, 4},
    };
    const auto manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    for (const Case& c : cases) {
        // The data are left unpadded, so the file ends exactly at the tested length. The byte
        // value does not matter, as no pixel is compared.
        const fs::path p = Write("short.fits", kMono16, std::string(c.dataBytes, '\x01'));
        CImage image;
        // The width picks the entry point: above 0 the preview is read and the rectangle is
        // ignored, otherwise the full read gets the rectangle or null.
        const int r = c.previewWidth > 0
                          ? CFits::ReadViewImage(manager, &image, p, 1, 0, CFits::Method::AUTO, 0, c.previewWidth)
                          : CFits::Read(manager, &image, p, 1, 0, c.rect, CFits::Method::AUTO, 0);
        EXPECT_EQ(r, c.result) << c.what;
    }
}

TEST_F(FitsHeader, MissingFileCannotBeOpened) {
    CImage image;
    EXPECT_EQ(CFits::ReadHeader(&image, dir / "absent.fits", CFits::Method::AUTO), FitsResult::kCannotOpen);
    EXPECT_EQ(CFits::Read(MakeManager(CVmManager::AllocationPolicy::PerPlane), &image, dir / "absent.fits", 1, 0,
                          nullptr, CFits::Method::AUTO, 0),
              FitsResult::kCannotOpen);
    // POSIX lets a folder be opened for reading and fails later, at the read itself. The expected
    // code is the one for a failed open, not a read error.
    EXPECT_EQ(CFits::ReadHeader(&image, dir, CFits::Method::AUTO), FitsResult::kCannotOpen) << "a folder is no file";
}

// A header without END stops at the block limit, however large the file:
// the card list cannot grow without bound.
TEST_F(FitsHeader, EndlessHeaderStopsAtTheBlockLimit) {
    const fs::path p = dir / "endless.fits";
    // One card of 80 bytes and no closing by HeaderBytes, which would add the END this test must
    // do without.
    WriteBytes(p, Card("SIMPLE  =                    T"));
    // Zero bytes (a sparse file) beyond the first card: no END anywhere.
    ASSERT_EQ(::truncate(p.c_str(), (CFits::kMaxHeaderBlocks + 5) * CFits::kBlockBytes), 0);
    CImage image;
    EXPECT_EQ(CFits::ReadHeader(&image, p, CFits::Method::AUTO), FitsResult::kInvalidHeader);
    // A block holds 36 cards of 80 bytes. The count shows that reading went up to the limit and no
    // further, and that cards of zero bytes are counted like others.
    EXPECT_EQ(image.GetHeader()->GetCount(), CFits::kMaxHeaderBlocks * 36);
}

TEST_F(FitsHeader, EndInSecondBlockLeavesTheFileAtTheData) {
    std::vector<std::string> cards = kMono16;
    // 5 mandatory and 40 comment cards make 45, so END is card 46. The first block holds 36, which
    // puts END in the second.
    for (int i = 0; i < 40; ++i) cards.push_back("COMMENT   card " + std::to_string(i));
    const fs::path p = Write("two-blocks.fits", cards, std::string(2880, '\0'));
    CFitsFile file;
    ASSERT_TRUE(file.OpenRead(p));
    CImage image;
    // Uses the overload for an open file, because the position it leaves behind is what the pixel
    // read starts from.
    ASSERT_EQ(CFits::ReadHeader(&image, file, CFits::Method::AUTO), FitsResult::kOk);
    // The two header blocks end at 2 x 2880 = 5760. END itself ends at 46 x 80 = 3680, so the
    // reader must have passed the padding as well.
    EXPECT_EQ(file.Position(), 5760);
    // Every card before END is kept in order, mandatory ones included.
    ASSERT_EQ(image.GetHeader()->GetCount(), 45);
    // Cards are kept at their full padded length, so the expected text goes through Card too.
    // Index 44 is 5 mandatory cards plus comment number 39.
    EXPECT_EQ(image.GetHeader()->GetAt(0), Card(kMono16[0]));
    EXPECT_EQ(image.GetHeader()->GetAt(44), Card("COMMENT   card 39"));
}

// Axis and type cards into the image's description.
struct AxesCase {
    std::vector<std::string> cards;
    int rc;
    // Compared only when rc is kOk; rows that expect a failure fill these with 0.
    int width, height, planes, dimension;
};

// Joins the folder and Write of FitsHeader with a parameter. WithParamInterface is used because
// FitsHeader already brings the ::testing::Test base.
class HeaderAxes : public FitsHeader, public ::testing::WithParamInterface<AxesCase> {};

TEST_P(HeaderAxes, SetTheDescription) {
    const AxesCase& c = GetParam();
    CImage image;
    EXPECT_EQ(CFits::ReadHeader(&image, Write("axes.fits", c.cards), CFits::Method::AUTO), c.rc);
    // After a failed header the sizes are not specified here, so the zeros in the table are not
    // checked.
    if (c.rc != FitsResult::kOk) return;
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    EXPECT_EQ(image.GetPlanes(), c.planes);
    EXPECT_EQ(image.GetDimension(), c.dimension);
    // A header read without a rectangle or thinning must record the same size as the original one.
    EXPECT_EQ(image.GetOrgWidth(), c.width);
    EXPECT_EQ(image.GetOrgHeight(), c.height);
    EXPECT_EQ(image.GetOrgPlanes(), c.planes);
}

// A single axis becomes one row, yet the dimension is 2; NAXIS3 = 1 also gives 2, and three planes
// give 3. SIMPLE = F is accepted. NAXIS = 5 must answer kNotSupported although its further axis
// cards are absent, while NAXIS = 2 without NAXIS2 is an invalid header. An axis card numbered 0
// spoils an otherwise good header.
INSTANTIATE_TEST_SUITE_P(
    Cards, HeaderAxes,
    ::testing::Values(
        // One row of 500.
        AxesCase{{"SIMPLE  =                    T", "BITPIX  =                    8", "NAXIS   =                    1",
                  "NAXIS1  =                  500"},
                 FitsResult::kOk,
                 500,
                 1,
                 1,
                 2},
        // A cube of one plane is a plane.
        AxesCase{{"SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    3",
                  "NAXIS1  =                    7", "NAXIS2  =                    5", "NAXIS3  =                    1"},
                 FitsResult::kOk,
                 7,
                 5,
                 1,
                 2},
        AxesCase{{"SIMPLE  =                    F", "BITPIX  =                  -64", "NAXIS   =                    3",
                  "NAXIS1  =                    7", "NAXIS2  =                    5", "NAXIS3  =                    3",
                  "QO-TYPE = 'RGB     '"},
                 FitsResult::kOk,
                 7,
                 5,
                 3,
                 3},
        // The colour card must be padded exactly as this program writes it.
        AxesCase{{"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    3",
                  "NAXIS1  =                    7", "NAXIS2  =                    5", "NAXIS3  =                    3",
                  "QO-TYPE = 'RGB'"},
                 FitsResult::kInvalidHeader,
                 0,
                 0,
                 0,
                 0},
        // A plane without a height.
        AxesCase{{"SIMPLE  =                    T", "BITPIX  =                   32", "NAXIS   =                    2",
                  "NAXIS1  =                    3"},
                 FitsResult::kInvalidHeader,
                 0,
                 0,
                 0,
                 0},
        AxesCase{{"SIMPLE  =                    T", "BITPIX  =                   32", "NAXIS   =                    5",
                  "NAXIS1  =                    3"},
                 FitsResult::kNotSupported,
                 0,
                 0,
                 0,
                 0},
        AxesCase{{"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                  "NAXIS1  =                    4", "NAXIS2  =                    3", "NAXIS0  =                    1"},
                 FitsResult::kInvalidHeader,
                 0,
                 0,
                 0,
                 0}));

TEST_F(FitsHeader, ScaleOffsetAndCameraFacts) {
    CImage image;
    // The values mix the forms a card may take: a D exponent, doubled quotes, blanks before the
    // closing quote, and comments after a slash, one of which holds a slash of its own.
    ASSERT_EQ(
        CFits::ReadHeader(
            &image,
            Write("camera.fits", With(kMono16, {"BZERO   =              32768.0", "BSCALE  =              2.5D-01",
                                                "QO-MAKER= 'O''Neil Optics       ' / maker",
                                                "QO-MODEL= 'It''s a camera' / model", "INSTRUME= 'Other'",
                                                "GAIN    =   1.25E2  / e-/ADU", "CCD-TEMP=                -10.5"})),
            CFits::Method::AUTO),
        FitsResult::kOk);
    EXPECT_EQ(image.GetBzero(), 32768.0);
    // 2.5D-01 is Fortran's double-precision form. A plain C number parser stops at the D and would
    // give 2.5 instead of 0.25.
    EXPECT_EQ(image.GetBscale(), 0.25);
    // The doubled quote stands for one quote and does not end the string; the blanks before the
    // closing quote are dropped.
    EXPECT_EQ(image.GetHeader()->GetCameraMaker(), "O'Neil Optics");
    // INSTRUME comes later in the file, so a reader that let the last card win would return
    // "Other".
    EXPECT_EQ(image.GetHeader()->GetCameraModel(), "It's a camera") << "QO-MODEL wins over INSTRUME";
    // The number ends before the first slash: 1.25E2 is 125, and "e-/ADU" belongs to the comment.
    EXPECT_EQ(image.GetHeader()->GetGain(), std::optional<float>(125.0f));
    EXPECT_EQ(image.GetHeader()->GetTemperature(), std::optional<float>(-10.5f));
}

TEST_F(FitsHeader, FallbacksWhenCardsAreMissingOrNoNumbers) {
    CImage image;
    image.SetBscale(3.0);  // what the image held before: a file without BSCALE reads 1
    // GAIN holds a string and CCD-TEMP nothing but blanks; neither may make the whole header fail.
    ASSERT_EQ(
        CFits::ReadHeader(&image,
                          Write("fallback.fits", With(kMono16, {"INSTRUME= 'ZWO ASI294MM Pro'  / camera",
                                                                "GAIN    = 'high'", "CCD-TEMP=                 "})),
                          CFits::Method::AUTO),
        FitsResult::kOk);
    EXPECT_EQ(image.GetBscale(), 1.0);
    EXPECT_EQ(image.GetBzero(), 0.0);
    // The maker stays empty without a QO-MAKER card; it is not taken from the first word of
    // INSTRUME.
    EXPECT_EQ(image.GetHeader()->GetCameraMaker(), "");
    EXPECT_EQ(image.GetHeader()->GetCameraModel(), "ZWO ASI294MM Pro");
    // Must be unset and not 0, because 0 could be a real gain or temperature.
    EXPECT_FALSE(image.GetHeader()->GetGain().has_value());
    EXPECT_FALSE(image.GetHeader()->GetTemperature().has_value());
}

// Bytes outside ASCII are kept as they are while the file is only read; a
// copied card is written back with each of them as "?", byte for byte.
TEST_F(FitsHeader, CardBytesAreKeptUnchangedAndWrittenPrintable) {
    // Holds a two-byte UTF-8 letter, a lone byte above ASCII, a control byte and DEL, so each kind
    // of unprintable byte is covered.
    const std::string odd = Card("COMMENT   caf\xC3\xA9 \xE9\x01\x7F end");
    // 10 characters plus 70 bytes fill the card to exactly 80, without padding. Replacing one byte
    // by more than one character would push it past its length.
    const std::string full = "HISTORY   " + std::string(70, '\xB0');
    const fs::path p = Write("bytes.fits", With(kMono16, {odd, full}), std::string(2880, '\0'));
    const auto manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImage image;
    // A full read and not just the header, since the image is saved again below and needs its
    // pixels.
    ASSERT_EQ(CFits::Read(manager, &image, p, 1, 0, nullptr, CFits::Method::AUTO, 0), FitsResult::kOk);
    // Indexes 5 and 6 follow the five mandatory cards.
    EXPECT_EQ(image.GetHeader()->GetAt(5), odd);
    EXPECT_EQ(image.GetHeader()->GetAt(6), full);
    const fs::path copy = dir / "copy.fits";
    ASSERT_EQ(CFits::Write(&image, copy, 0), FitsResult::kOk);
    const auto cards = HeaderCards(copy);
    // Five odd bytes give five question marks: two for the UTF-8 letter, three for the bytes after
    // the blank. The card is searched by content, so its place in the copy is left open.
    EXPECT_NE(std::find(cards.begin(), cards.end(), Card("COMMENT   caf?? ??? end")), cards.end());
    EXPECT_NE(std::find(cards.begin(), cards.end(), "HISTORY   " + std::string(70, '?')), cards.end());
}

// What a read leaves in the image for its later users.
std::string ReadFacts(int code, const CImage& image) {
    std::ostringstream s;
    // 17 significant digits tell any two different doubles apart. The default of 6 could print a
    // slightly wrong scale the same as the right one.
    s.precision(17);
    const CHeader& h = *image.GetHeader();
    s << "code " << code << " bitpix " << int(image.GetBitsPixel()) << " signed " << image.IsSigned() << " axes "
      << image.GetWidth() << "x" << image.GetHeight() << "x" << image.GetPlanes() << " dimension "
      << image.GetDimension() << " bscale " << image.GetBscale() << " bzero " << image.GetBzero() << " source "
      << int(image.GetSourceType()) << " org " << image.GetOrgWidth() << "x" << image.GetOrgHeight() << "x"
      << image.GetOrgPlanes() << " flags " << image.IsBayerImage() << image.IsHoneyCombImage()
      << image.IsDevelopmentImage() << image.IsOrgBayerImage() << image.IsOrgHoneyCombImage()
      << image.IsOrgDevelopmentImage() << " ownLevel " << image.HasOwnLevel() << " file '" << image.GetOrgFileName()
      << "' " << image.GetOrgFileFormat() << image.IsSaveableFormat() << image.IsSaveableFile() << "\n";
    for (const std::string& card : h.Records()) s << card << "\n";
    // Unset values print as -1 or -999, so a fact left unset differs in the text from one set to
    // 0.
    s << "camera '" << h.GetCameraMaker() << "' '" << h.GetCameraModel() << "' cfa "
      << (h.GetCFAPattern() ? int(*h.GetCFAPattern()) : -1) << " gain " << (h.GetGain() ? *h.GetGain() : -999.0f)
      << " temperature " << (h.GetTemperature() ? *h.GetTemperature() : -999.0f) << " rows "
      << (h.GetFitsRowsBottomUp() ? int(*h.GetFitsRowsBottomUp()) : -1) << " rounding " << h.GetReadRounding() << " wb "
      << h.IsWBShootingGain();
    for (int i = 0; i < 8; ++i) s << " " << h.GetWBShootingGainBayer(i) << "/" << h.GetWBShootingGainHoneyComb(i);
    // A failed read describes no pixels.
    if (code != FitsResult::kOk) return s.str();
    s << "\nlevels";
    for (std::size_t p = 0; p < image.GetLevelMin().size(); ++p)
        s << " " << image.GetLevelMin()[p] << ".." << image.GetLevelMax()[p];
    s << "\npixels";
    // A header read brings no pixels, so PixelBytes is asked only when the image holds some.
    if (!image.IsEmpty())
        for (const std::uint8_t b : PixelBytes(image)) s << " " << int(b);
    return s.str();
}

// The reader sets BSCALE, BZERO, a pattern's facts, gain, temperature and
// the white-balance gains only from cards that are present, and the sizes
// from the axis cards: a file read into an image that held another is read
// as into a new image, by each entry point.
TEST_F(FitsHeader, EachReadStartsFromANewImage) {
    enum class Entry { Read, Header, View };
    const std::vector<std::string> mosaic{"BAYERPAT= 'RGGB'",
                                          "GAIN    =                120.5",
                                          "CCD-TEMP=                -10.5",
                                          "QO-SWGR =                  2.0",
                                          "QO-SWGG =                  1.0",
                                          "QO-SWGB =                  1.5",
                                          "ROWORDER= 'TOP-DOWN'"};
    const std::vector<std::string> honeycomb{"QO-MTYPE= 'Honeycomb'", "QO-CFAPT= 'BGRG'", "QO-SWGR =    2.0",
                                             "QO-SWGG =    1.0",      "QO-SWGB =    1.5", "QO-ORGBP=   12"};
    // Has no NAXIS2, which the axis table expects to fail. A height of 3 kept from the earlier
    // file would make this header look complete.
    const std::vector<std::string> noHeight{"SIMPLE  =                    T", "BITPIX  =                   16",
                                            "NAXIS   =                    2", "NAXIS1  =                    4"};
    const std::vector<std::string> cube{"SIMPLE  =                    T", "BITPIX  =                   16",
                                        "NAXIS   =                    3", "NAXIS1  =                    4",
                                        "NAXIS2  =                    3", "NAXIS3  =                    3"};
    // The first file must read without error; the second may fail, and then the failure must be
    // the same for both images.
    struct Row {
        const char* name;
        std::vector<std::string> first, second;
    };
    // Each first file sets something its second leaves out, such as a scale, a pattern or a
    // height. The "cube" row also works the other way: three planes must become one while the new
    // scale of 0.1 is taken up.
    const std::vector<Row> rows{
        {"scaled", With(kMono16, {"BSCALE  =                  0.1"}), kMono16},
        {"unsigned", With(kMono16, {"BZERO   =                32768"}), kMono16},
        {"scaled and offset", With(kMono16, {"BSCALE  =                  0.5", "BZERO   =                  100"}),
         kMono16},
        {"mosaic", With(kMono16, mosaic), kMono16},
        {"honeycomb", With(kMono16, honeycomb), kMono16},
        {"cube", cube, With(kMono16, {"BSCALE  =                  0.1"})},
        {"height", kMono16, noHeight},
    };
    std::string data;
    // 4 x 3 x 3 = 36 samples of two bytes, enough for the cube; the one-plane files use the first
    // 24 bytes. The values vary, so rows in the wrong order or a wrong scale change the pixel
    // text.
    for (int i = 0; i < 4 * 3 * 3; ++i) data += std::string{char(i / 7), char(31 * i + 5)};
    data.resize(2880, '\0');
    const auto manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    // Rows are requested bottom-up here. The mosaic file's ROWORDER card turns that request off,
    // so an order kept from it would flip the rows of the second file.
    auto read = [&](Entry entry, CImage& image, const fs::path& path) {
        switch (entry) {
            case Entry::Header: return CFits::ReadHeader(&image, path, CFits::Method::AUTO);
            // Width 2.0 for an image 4 pixels wide makes this a thinned read, a different path
            // from the full one.
            case Entry::View: return CFits::ReadViewImage(manager, &image, path, 1, 1, CFits::Method::AUTO, 0, 2.0);
            default: return CFits::Read(manager, &image, path, 1, 1, nullptr, CFits::Method::AUTO, 0);
        }
    };
    for (const Row& row : rows) {
        const fs::path first = Write("first.fits", row.first, data);
        const fs::path second = Write("second.fits", row.second, data);
        for (const Entry entry : {Entry::Read, Entry::Header, Entry::View}) {
            SCOPED_TRACE(std::string(row.name) + " entry " + std::to_string(int(entry)));
            // The reference: the second file read into an image that has held nothing. Both images
            // end on the same path, so the recorded file name cannot differ by itself.
            CImage fresh;
            const int freshCode = read(entry, fresh, second);
            CImage used;
            // If the first file did not read, nothing could be carried over and the comparison
            // below would pass without testing anything.
            ASSERT_EQ(read(entry, used, first), FitsResult::kOk);
            const int usedCode = read(entry, used, second);
            // The result code is part of the text, so a read that fails for one image and succeeds
            // for the other is caught as well.
            EXPECT_EQ(ReadFacts(usedCode, used), ReadFacts(freshCode, fresh));
        }
    }
}

struct QuickCase {
    std::vector<std::string> cards;
    // The second answer is the narrower one: no row has makerRaw 1 with raw 0.
    int raw, makerRaw;
};

class QuickTest : public FitsHeader, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickTest, TellsCameraFiles) {
    const fs::path p = Write("quick.fits", GetParam().cards);
    EXPECT_EQ(CFits::CheckFitsRaw(p), GetParam().raw);
    EXPECT_EQ(CFits::CheckFitsMakerRaw(p), GetParam().makerRaw);
}

// Raw needs a mosaic pattern and a single plane: the Canon file without a pattern and the one with
// three planes both give 0. The maker test also looks at the camera name, ignoring case ("nikon
// d810a"), and a ZWO camera gives raw 1 but maker 0.
INSTANTIATE_TEST_SUITE_P(
    Cards, QuickTest,
    ::testing::Values(
        QuickCase{With(kMono16, {"BAYERPAT= 'RGGB'", "INSTRUME= 'Canon EOS 6D'"}), 1, 1},
        QuickCase{With(kMono16, {"BAYERPAT= 'RGGB'", "INSTRUME= 'nikon d810a'"}), 1, 1},
        QuickCase{{"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    3",
                   "NAXIS1  =                    4", "NAXIS2  =                    3", "NAXIS3  =                    3",
                   "BAYERPAT= 'RGGB'", "INSTRUME= 'Canon EOS 6D'"},
                  0,
                  0},
        QuickCase{With(kMono16, {"QO-CFAPT= 'GRBG    '", "INSTRUME= 'ZWO ASI294MC'"}), 1, 0},
        QuickCase{With(kMono16, {"INSTRUME= 'Canon EOS 6D'"}), 0, 0},
        // A header that cannot be typed is no camera file.
        QuickCase{With(kMono16, {"BAYERPAT= 'RGGB'", "INSTRUME= 'Canon'", "QO-ORGBP=                   10"}), 0, 0}));

TEST_F(FitsHeader, QuickTestsOfUnreadableFilesAnswerNo) {
    // Covers an empty path, an absent file, and two fixtures whose headers fail. The quick checks
    // have no error code of their own, so each case must come out as a plain 0.
    for (const fs::path& p : {fs::path(), dir / "absent.fits", Fixture("sharpcap_version_overflow.fits"),
                              Fixture("truncated_header_block.fits")}) {
        EXPECT_EQ(CFits::CheckFitsRaw(p), 0) << p;
        EXPECT_EQ(CFits::CheckFitsMakerRaw(p), 0) << p;
    }
}

TEST_F(FitsHeader, RowOrderCard) {
    struct Case {
        const char* card;
        bool topDown;
    };
    // The value is compared without regard to case, trailing blanks or a comment. The same text
    // inside a COMMENT card must not count, so the keyword has to stand at the start of the card.
    for (const Case& c : {Case{"ROWORDER= 'TOP-DOWN'", true}, Case{"ROWORDER= 'top-down  ' / as stored", true},
                          Case{"ROWORDER= 'BOTTOM-UP'", false}, Case{"COMMENT   ROWORDER= 'TOP-DOWN'", false}}) {
        CImage image;
        ASSERT_EQ(CFits::ReadHeader(&image, Write("order.fits", With(kMono16, {c.card})), CFits::Method::AUTO),
                  FitsResult::kOk);
        EXPECT_EQ(IsTopDownRowOrder(&image), c.topDown) << c.card;
        // A top-down card overrides a bottom-up request, 1 becoming 0. With any other card here
        // the request stands.
        EXPECT_EQ(ResolveBottomUp(&image, 1), c.topDown ? 0 : 1) << c.card;
        // The override works in one direction: a top-down request stays 0 even when the card says
        // BOTTOM-UP.
        EXPECT_EQ(ResolveBottomUp(&image, 0), 0) << c.card;
    }
}

}  // namespace
