// The writer: the cards in their order and formats, the data part, and a
// save that never costs the user the file that was there.
#include "FitsTestSupport.h"

#include "qorreg/Config.h"
#include "qorcim/FITSHistoryGenerator.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace fitstest;

namespace {

// The banner before the QO- cards is this rule, the title and the rule again, so one banner holds
// two rule cards. Card() pads the texts to 80 characters before they are compared.
const std::string kRule = "COMMENT   -------------------------------------------------------------";
const std::string kTitle = "COMMENT                  PARAMETERS FOR LUMIVEX";

// Shares one memory manager, one folder and the program's default settings among the helpers. The
// settings outlive a test, so whatever a test changes there has to be taken back in TearDown.
class FitsWrite : public ::testing::Test {
protected:
    // History cards would add lines to the header, so they are off unless a test asks for them;
    // the tests that compare whole card lists depend on this.
    void SetUp() override { SetHistoryOutput(false); }
    // Removes the value instead of setting it to false, so that later tests in this program see
    // the setting as not stored.
    void TearDown() override { config->remove("History", "OutputFITSHistory"); }
    void SetHistoryOutput(bool on) { config->set("History", "OutputFITSHistory", on); }

    // A 3 by 2 image whose values expose mistakes in the data part: 0x0102 shows swapped bytes,
    // and -2, 32767 and -32768 cover the sign and both ends of the range. The levels 100 and 4000
    // lie apart from those extremes, so a test can tell a stored level from one taken from the
    // data.
    std::unique_ptr<CImage> Mono16() {
        auto image = std::make_unique<CImage>(manager, DataTypeInt16, 3, 2, 1, 1.0, 0.0, true);
        const std::int16_t values[6] = {0x0102, 0x0304, 0x0506, -2, 32767, -32768};
        // Each line is addressed on its own and takes 3 values of 2 bytes, hence 6 bytes from
        // values + 3 * y.
        for (int y = 0; y < 2; ++y)
            std::memcpy(image->GetVmImage()->GetImageAdr(0, y, 0, false, false), values + 3 * y, 6);
        image->AllocLevel();
        image->SetLevel(0, 100, 4000);
        return image;
    }

    // Returns the path even when the write fails, because EXPECT only records the failure; the
    // caller's checks on the file then fail as well. A name used twice in one test overwrites the
    // earlier file.
    fs::path Save(CImage& image, const std::string& name, int bottomUp = 0) {
        const fs::path p = dir / name;
        EXPECT_EQ(CFits::Write(&image, p, bottomUp), FitsResult::kOk);
        return p;
    }

    std::shared_ptr<lumivex::Config> config = lumivex::Config::DefaultConfig();
    std::shared_ptr<CVmManager> manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    fs::path dir = lumivex::test::MakeTempDir("fits-write");
};

// Pins the whole file byte by byte: the cards in order, the END card, the padding of both blocks,
// and the data in both row orders.
TEST_F(FitsWrite, SixteenBitMonoHeaderAndData) {
    auto image = Mono16();
    const fs::path p = Save(*image, "mono16.fits", 0);
    const std::vector<std::string> expected{
        "SIMPLE  =                    T",
        "BITPIX  =                   16 / # of bits storing pixel values",
        "NAXIS   =                    2 / # of axes in frame",
        "NAXIS1  =                    3 / # of pixels/row",
        "NAXIS2  =                    2 / # of rows in frame",
        "BZERO   =                  0.0 / Real = VAL x BSCALE + BZERO",
        "BSCALE  =                  1.0 / Real = VAL x BSCALE + BZERO",
        kRule,
        kTitle,
        kRule,
        "QO-MTYPE= 'Monochrome          ' / Monochrome Image Type",
        "QO-LMIN1=         1.000000E+02 / MINIMUM LEVEL",
        "QO-LMAX1=         4.000000E+03 / MAXIMUM LEVEL",
        "QO-LGMM1=         1.000000E+00 / GAMMA LEVEL",
    };
    const auto cards = HeaderCards(p);
    // The count is checked first, and fatally, because the loop indexes expected by the number of
    // cards found.
    ASSERT_EQ(cards.size(), expected.size());
    for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i], Card(expected[i])) << i;

    const std::string bytes = ReadBytes(p);
    // Two blocks of 2880: the 14 cards and END take 1200 bytes of the first, and the 12 data bytes
    // start the second.
    ASSERT_EQ(bytes.size(), 5760u);
    // END, then blank cards to the end of the block; then the big-endian
    // data, zero-filled to the next block.
    EXPECT_EQ(bytes.substr(expected.size() * 80, 80), Card("END"));
    // Searching from just behind the three letters of END, the first character that is not a space
    // must be the first data byte, at 2880. This proves that the header is padded with spaces and
    // not with zeros.
    EXPECT_EQ(bytes.find_first_not_of(' ', expected.size() * 80 + 3), 2880u);
    // The values in big-endian order: -2 is FF FE, 32767 is 7F FF and -32768 is 80 00. The
    // explicit length 12 is needed because the last byte is zero and would otherwise end the
    // string early.
    EXPECT_EQ(bytes.substr(2880, 12), std::string("\x01\x02\x03\x04\x05\x06\xff\xfe\x7f\xff\x80\x00", 12));
    EXPECT_EQ(bytes.find_first_not_of('\0', 2892), std::string::npos);

    // Bottom-up: the last line first.
    const std::string flipped = ReadBytes(Save(*image, "mono16-bu.fits", 1));
    // Only the lines change places; the pixels within a line keep their order.
    EXPECT_EQ(flipped.substr(2880, 12), std::string("\xff\xfe\x7f\xff\x80\x00\x01\x02\x03\x04\x05\x06", 12));
}

TEST_F(FitsWrite, ColourImageCards) {
    auto image = MakeImage(manager, DataTypeReal32, 5, 4, 3, 7);
    // Changes the second plane only. Planes count from 0 here and from 1 in the card names, so
    // plane 1 must appear as QO-LMIN2 with G in its comment.
    image->SetLevel(1, -2.5, 8.0);
    const auto cards = HeaderCards(Save(*image, "rgb.fits"));
    auto has = [&](const std::string& text) {
        return std::find(cards.begin(), cards.end(), Card(text)) != cards.end();
    };
    EXPECT_TRUE(has("NAXIS   =                    3 / # of axes in frame"));
    EXPECT_TRUE(has("NAXIS3  =                    3 / # of planes in image"));
    EXPECT_TRUE(has("QO-TYPE = 'RGB     '           / COLOR FORMAT IN ORDER R-G-B"));
    EXPECT_TRUE(has("QO-LMIN2=        -2.500000E+00 / MINIMUM LEVEL FOR G-PLANE"));
    int levels = 0;
    // The prefix QO-LM covers both the minimum and the maximum cards, and the gamma cards need
    // their own prefix. Three planes with three cards each make 9.
    for (const std::string& c : cards) levels += c.compare(0, 5, "QO-LM") == 0 || c.compare(0, 7, "QO-LGMM") == 0;
    EXPECT_EQ(levels, 9);
    // QO-MTYPE belongs to one-plane images; a colour image carries QO-TYPE instead.
    for (const std::string& c : cards) EXPECT_NE(c.compare(0, 8, "QO-MTYPE"), 0);
}

TEST_F(FitsWrite, BayerPatternGainsMakerAndModel) {
    auto image = MakeImage(manager, DataTypeInt16, 4, 4, 1, 3);
    image->SetBayerImage(true);
    // The pixels are stored in 16 bits while the source had 14, so QO-ORGBP has to come from the
    // source type and not from BITPIX.
    image->SetSourceType(SourceTypeInt14);
    CHeader& header = *image->GetHeader();
    header.SetCFAPattern(CFAPattern::GRBG);
    // Four cells go in but only three cards come out, one per colour. Both G cells hold 1.0, so
    // the cards lose nothing and the read below can rebuild all four gains.
    const double gains[4] = {1.0, 2.0, 1.5, 1.0};  // G, R, B, G
    header.SetWBShootingGainBayer(gains);
    header.SetWBShootingGain(1);
    header.SetCameraMaker("O'Brien");
    header.SetCameraModel("Model 'X' with a very long name");
    const fs::path p = Save(*image, "bayer.fits");
    const auto cards = HeaderCards(p);
    auto has = [&](const std::string& text) {
        return std::find(cards.begin(), cards.end(), Card(text)) != cards.end();
    };
    EXPECT_TRUE(has("QO-MTYPE= 'Bayer               ' / Monochrome Image Type"));
    EXPECT_TRUE(has("QO-ORGBP=                   14 / Source image original bitpix"));
    EXPECT_TRUE(has("QO-CFAPT= 'GRBG    '           / Color Filter Array Pattern"));
    EXPECT_TRUE(has("QO-SWGR =                    2 / Shooting WhiteBalance Gain R"));
    EXPECT_TRUE(has("QO-SWGG =                    1 / Shooting WhiteBalance Gain G"));
    EXPECT_TRUE(has("QO-SWGB =                  1.5 / Shooting WhiteBalance Gain B"));
    // Quotes in names are doubled, so that the cards stay valid FITS.
    EXPECT_TRUE(has("QO-MAKER= 'O''Brien            ' / Name of CameraMaker"));
    // The name is cut to 20 characters before its quotes are doubled, so the text between the
    // outer quotes is 22 long here. Doubling first could let the cut split a pair and end the
    // string too soon.
    EXPECT_TRUE(has("QO-MODEL= 'Model ''X'' with a ver' / Name of CameraModel"));

    CImage back;
    // Reads the cards back to show that the pattern, gains and names survive the round trip, with
    // the doubled quotes single again. The model returns shortened, as the file holds no more than
    // the first 20 characters.
    ASSERT_EQ(CFits::Read(manager, &back, p, 1, 0, nullptr, CFits::Method::AUTO, 0), FitsResult::kOk);
    EXPECT_TRUE(back.IsBayerImage());
    EXPECT_EQ(back.GetSourceType(), SourceTypeInt14);
    EXPECT_EQ(back.GetHeader()->GetCFAPattern(), std::optional<CFAPattern>(CFAPattern::GRBG));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.GetHeader()->GetWBShootingGainBayer(i), gains[i]);
    EXPECT_EQ(back.GetHeader()->GetCameraMaker(), "O'Brien");
    EXPECT_EQ(back.GetHeader()->GetCameraModel(), "Model 'X' with a ver");
}

// Saving a file opened from a file written here: one banner, the QO- cards
// of the new state only, other cards in their order; checksums of the old
// data and a BLANK that real data cannot use are left out.
TEST_F(FitsWrite, ResavedCardsAreNotRepeated) {
    auto image = MakeImage(manager, DataTypeReal32, 6, 5, 1, 11);
    CHeader& header = *image->GetHeader();
    header.Add("OBJECT  = 'M 42    '");
    header.Add("CHECKSUM= 'ZZZZZZZZZZZZZZZZ'");
    header.Add("DATASUM = '12345   '");
    header.Add("BLANK   =                 -999");
    header.Add("EXPTIME =                 30.0");
    // This file already holds a banner and QO- cards, which the read below brings into the header
    // of the opened image; the second save has to replace them, not add to them.
    const fs::path first = Save(*image, "first.fits");
    CImage opened;
    ASSERT_EQ(CFits::Read(manager, &opened, first, 1, 0, nullptr, CFits::Method::AUTO, 0), FitsResult::kOk);
    // Makes the level cards from the first file out of date, so a card merely copied from it would
    // show a wrong value.
    opened.SetLevel(0, 1.0, 2.0);
    const auto cards = HeaderCards(Save(opened, "second.fits"));
    int rules = 0, titles = 0, mins = 0;
    std::vector<std::string> keywords;
    for (const std::string& c : cards) {
        // A comparison adds 0 or 1, so these are counts of matching cards.
        rules += c == Card(kRule);
        titles += c == Card(kTitle);
        mins += c.compare(0, 8, "QO-LMIN1") == 0;
        keywords.push_back(c.substr(0, 8));
    }
    EXPECT_EQ(rules, 2);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(mins, 1);
    // Foreign cards stay between the scale cards and the banner, in the order they were added.
    // Comparing the full list also proves that CHECKSUM, DATASUM and BLANK are gone.
    const std::vector<std::string> start{"SIMPLE  ", "BITPIX  ", "NAXIS   ", "NAXIS1  ", "NAXIS2  ", "BZERO   ",
                                         "BSCALE  ", "OBJECT  ", "EXPTIME ", "COMMENT ", "COMMENT ", "COMMENT ",
                                         "QO-MTYPE", "QO-LMIN1", "QO-LMAX1", "QO-LGMM1", "QO-ORGBP"};
    EXPECT_EQ(keywords, start);
    EXPECT_NE(std::find(cards.begin(), cards.end(), Card("QO-LMIN1=         1.000000E+00 / MINIMUM LEVEL")),
              cards.end());
}

TEST_F(FitsWrite, ScaleAndOffsetReadBackExactly) {
    // Values that short decimal text tends to spoil: 0.1 has no exact binary form, and
    // 2.3283064365386963e-10 is 2 to the power -32 and needs all 17 digits. The results are
    // compared without a tolerance, so one digit too few in a card fails the test.
    for (const double bscale : {1e-9, 2.3283064365386963e-10, 0.1, 3.0}) {
        for (const double bzero : {0.0, 2147483648.0, -0.1}) {
            auto image = MakeImage(manager, DataTypeInt32, 2, 2, 1, 5, bscale, bzero);
            const fs::path p = Save(*image, "scale.fits");
            CImage back;
            // The header alone is enough, since scale and offset are read from cards.
            ASSERT_EQ(CFits::ReadHeader(&back, p, CFits::Method::AUTO), FitsResult::kOk);
            EXPECT_EQ(back.GetBscale(), bscale);
            EXPECT_EQ(back.GetBzero(), bzero);
        }
    }
    auto image = MakeImage(manager, DataTypeInt32, 2, 2, 1, 5, 1e-9, 0.0);
    const auto cards = HeaderCards(Save(*image, "nano.fits"));
    // Index 6 follows SIMPLE, BITPIX, NAXIS, the two axis cards and BZERO. The text keeps a
    // decimal point and a two-digit exponent.
    EXPECT_EQ(cards[6], Card("BSCALE  =              1.0E-09 / Real = VAL x BSCALE + BZERO"));
}

// Levels that are no numbers are never written as such: the plane's data
// extremes stand in for a minimum or maximum, 1 for a gamma.
TEST_F(FitsWrite, NonFiniteLevelsGiveWayToTheData) {
    // The smallest and largest of its six pixels are -32768 and 32767, which are the numbers
    // expected below in place of the levels.
    auto image = Mono16();
    image->LevelMinRef()[0] = NAN;
    image->LevelMaxRef()[0] = INFINITY;
    image->LevelGammaRef()[0] = NAN;
    const auto cards = HeaderCards(Save(*image, "nan.fits"));
    auto has = [&](const std::string& text) {
        return std::find(cards.begin(), cards.end(), Card(text)) != cards.end();
    };
    EXPECT_TRUE(has("QO-LMIN1=        -3.276800E+04 / MINIMUM LEVEL"));
    EXPECT_TRUE(has("QO-LMAX1=         3.276700E+04 / MAXIMUM LEVEL"));
    EXPECT_TRUE(has("QO-LGMM1=         1.000000E+00 / GAMMA LEVEL"));
}

TEST_F(FitsWrite, RowOrderCardMakesTheDataTopDown) {
    auto image = Mono16();
    image->GetHeader()->Add("ROWORDER= 'TOP-DOWN'");
    // Asks for bottom-up, yet the data must start with 01 02, the first pixel of the first line:
    // the ROWORDER card outranks the argument. Without the card this call would start with the
    // second line, FF FE.
    const fs::path p = Save(*image, "topdown.fits", 1);
    const auto cards = HeaderCards(p);
    EXPECT_NE(std::find(cards.begin(), cards.end(), Card("ROWORDER= 'TOP-DOWN'")), cards.end());
    EXPECT_EQ(ReadBytes(p).substr(2880, 2), std::string("\x01\x02", 2));
}

TEST_F(FitsWrite, HistoryCardsFollowTheSetting) {
    auto image = Mono16();
    // A history line of foreign origin must survive even with the setting off, which governs only
    // the lines the writer adds itself.
    image->GetHeader()->Add("HISTORY   written by another program");
    const auto off = HeaderCards(Save(*image, "off.fits"));
    std::vector<std::string> history;
    for (const std::string& c : off)
        if (c.compare(0, 8, "HISTORY ") == 0) history.push_back(c);
    EXPECT_EQ(history, std::vector<std::string>{Card("HISTORY   written by another program")});

    SetHistoryOutput(true);
    const auto on = HeaderCards(Save(*image, "on.fits"));
    // Only the first 33 characters of the block's opening card are compared, so whatever follows
    // them on that card does not matter here.
    const std::string header = Card(lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY +
                                    lumivex::FITSHistoryGenerator::PREFIX_HEADER_HISTORY_VER)
                                   .substr(0, 33);
    int blocks = 0;
    for (const std::string& c : on) blocks += c.compare(0, header.size(), header) == 0;
    // A single save adds exactly one history block.
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(on.back().compare(0, 10, "HISTORY   "), 0) << "the history block closes the header";
}

TEST_F(FitsWrite, FailedSaveKeepsTheOriginalFile) {
    auto small = Mono16();
    const fs::path target = Save(*small, "keep.fits");
    // Set on the existing file so that the end of the test can tell whether the replacement took
    // over its permissions.
    chmod(target.c_str(), 0640);
    const std::string original = ReadBytes(target);

    // 200 by 200 doubles are 320000 bytes, well past the limit of 65536 set below, so the header
    // fits and the failure falls within the data.
    auto big = MakeImage(manager, DataTypeReal64, 200, 200, 1, 9);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write call reports an error instead, and that is the path under test.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    limit.rlim_cur = 64 * 1024;  // the data part fails half way
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int rc = CFits::Write(big.get(), target, 0);
    // Limit and signal handling apply to the whole process, so both are restored before the
    // checks, which may write output themselves.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(rc, FitsResult::kWriteError);
    EXPECT_EQ(ReadBytes(target), original);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{target}) << "the partial file is gone";

    // A successful save replaces the file and keeps its permissions.
    ASSERT_EQ(CFits::Write(big.get(), target, 0), FitsResult::kOk);
    // One header block, and 320000 data bytes rounded up: 111 blocks hold only 319680, so 112 are
    // needed.
    EXPECT_EQ(fs::file_size(target), 2880u + 112u * 2880u);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FitsWrite, ReplacedFilesAreReleased) {
    // The replaced file's descriptor is closed apart from the save: every
    // one of them must be closed soon after, or the disk space of each old
    // version would stay taken until the program ends.
    auto image = MakeImage(manager, DataTypeReal32, 64, 64, 1, 3);
    const fs::path target = Save(*image, "again.fits");
    // Each round replaces the file once, giving eight old versions whose descriptors must not pile
    // up.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(CFits::Write(image.get(), target, 0), FitsResult::kOk);
    // Counts this process's open descriptors that lead to removed files in the test's folder.
    // Linux marks such a target with "(deleted)" in /proc/self/fd.
    auto heldOldVersions = [&] {
        int held = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            // Uses the overload with an error code, since a descriptor can be closed between the
            // listing and this call; such an entry is not counted.
            const std::string to = fs::read_symlink(entry.path(), ec).string();
            held += !ec && to.rfind(dir.string(), 0) == 0 && to.find("(deleted)") != std::string::npos;
        }
        return held;
    };
    // Polls for up to 500 times 10 ms, about 5 seconds, and stops as soon as none is left, because
    // the closing may finish after the save has returned.
    for (int i = 0; i < 500 && heldOldVersions() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(heldOldVersions(), 0);
    EXPECT_EQ(ReadBytes(target), ReadBytes(Save(*image, "fresh.fits")));
}

TEST_F(FitsWrite, SaveThroughALinkReplacesTheLinkedFile) {
    auto image = Mono16();
    const fs::path real = Save(*image, "real.fits");
    const fs::path link = dir / "link.fits";
    fs::create_symlink(real, link);
    // New levels make the second save differ from the first. If the writer replaced the link
    // itself, real.fits would still hold the old minimum of 100 and the search for 5.000000E+00
    // would fail.
    image->SetLevel(0, 5, 6);
    ASSERT_EQ(CFits::Write(image.get(), link, 0), FitsResult::kOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), ReadBytes(link));
    EXPECT_NE(ReadBytes(real).find("5.000000E+00"), std::string::npos);
}

TEST_F(FitsWrite, RefusedSaves) {
    auto image = Mono16();
    // The writer does not create a missing folder.
    EXPECT_EQ(CFits::Write(image.get(), dir / "no-such-folder" / "x.fits", 0), FitsResult::kCannotCreate);
    EXPECT_EQ(CFits::Write(image.get(), dir, 0), FitsResult::kCannotCreate) << "a folder is not replaced";
    // An image without pixels is refused as a write error, and the failed save must leave no file
    // under the target name.
    CImage empty;
    EXPECT_EQ(CFits::Write(&empty, dir / "empty.fits", 0), FitsResult::kWriteError);
    EXPECT_FALSE(fs::exists(dir / "empty.fits"));
}

// Records WM_PROGRESS as "code:argument " (the caption for code 0).
class ProgressLog : public lumivex::msg::MessageTarget {
public:
    // Messages of other kinds return 0 and leave no trace. For a begin, the argument carries a
    // pointer to the caption, which is copied into the log at once, or "null" if there is none;
    // for the other codes it is a number.
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        log += std::to_string(code) + ":" +
               (code == lumivex::PROGRESS_BEGIN ? std::string(arg ? reinterpret_cast<const char*>(arg) : "null")
                                                : std::to_string(arg)) +
               " ";
        return 1;
    }
    std::string log;
};

// The percentages between the last begin and its end, or "" when the log
// does not end with a begun-and-ended section.
std::string LastSection(const std::string& log, const std::string& caption) {
    // The text returned runs from the begin entry to the end entry, both included, as in "0:open
    // 1:50 1:100 2:0 ". Only the last section with this caption counts. The length test comes
    // before the comparison because size() - 4 would wrap around on a shorter log.
    const std::size_t begin = log.rfind("0:" + caption + " ");
    if (begin == std::string::npos || log.size() < 4 || log.compare(log.size() - 4, 4, "2:0 ") != 0) return "";
    return log.substr(begin);
}

TEST_F(FitsWrite, ProgressOfReadAndWrite) {
    // Three planes of 4 lines: the write reports each plane on its own, so a line is worth 25
    // percent.
    auto image = MakeImage(manager, DataTypeInt16, 8, 4, 3, 2);
    ProgressLog progress;
    ASSERT_EQ(CFits::Write(image.get(), dir / "progress.fits", 1, progress.handle(), "save"), FitsResult::kOk);
    // One section per plane, each from its first line to 100 percent.
    EXPECT_EQ(progress.log,
              "0:save 1:25 1:50 1:75 1:100 2:0 0:save 1:25 1:50 1:75 1:100 2:0 0:save 1:25 1:50 1:75 1:100 2:0 ");

    progress.log.clear();
    CImage back;
    ASSERT_EQ(CFits::Read(manager, &back, dir / "progress.fits", 1, 1, nullptr, CFits::Method::AUTO, 0,
                          progress.handle(), "open"),
              FitsResult::kOk);
    // Rows of all planes: 12, counted by whole percentages.
    EXPECT_EQ(LastSection(progress.log, "open"),
              "0:open 1:8 1:16 1:25 1:33 1:41 1:50 1:58 1:66 1:75 1:83 1:91 1:100 2:0 ");
}

// The HDUs after a primary, measured by their headers alone: a file of one
// HDU (with or without the last block's padding) has none; extensions one
// after the other to the file's end are whole, each named by its EXTNAME;
// a cut inside one, bytes after the last, or a block that is no XTENSION
// leave them not whole, with the bytes left unmeasured.
TEST_F(FitsWrite, ExtensionsAreMeasuredByTheirHeaders) {
    // 3 by 2 pixels of 2 bytes are the 12 data bytes below, so the primary ends at 2892 without
    // padding and at 5760 with it.
    const std::string primary = HeaderBytes({"SIMPLE  =                    T", "BITPIX  =                   16",
                                             "NAXIS   =                    2", "NAXIS1  =                    3",
                                             "NAXIS2  =                    2", "EXTEND  =                    T"});
    const std::string data(12, '\x01');
    const std::string padded = data + std::string(2880 - 12, '\0');
    // 800 floats (a block and a part) and a table of 3 rows of 10 bytes
    // with a heap of 20.
    const std::string weight =
        HeaderBytes({"XTENSION= 'IMAGE   '", "BITPIX  =                  -32", "NAXIS   =                    1",
                     "NAXIS1  =                  800", "PCOUNT  =                    0",
                     "GCOUNT  =                    1", "EXTNAME = 'WEIGHT  '           / the stack's weights"}) +
        std::string(3200, '\x02') + std::string(5760 - 3200, '\0');
    // The data are 3 rows of 10 bytes plus the 20 bytes that PCOUNT announces, 50 in all. A
    // measurement that left out PCOUNT would still land on the same block, as 30 bytes also round
    // up to 2880. The table has no EXTNAME, so its name is expected as an empty string.
    const std::string table =
        HeaderBytes({"XTENSION= 'BINTABLE'", "BITPIX  =                    8", "NAXIS   =                    2",
                     "NAXIS1  =                   10", "NAXIS2  =                    3",
                     "PCOUNT  =                   20", "GCOUNT  =                    1",
                     "TFIELDS =                    1", "TFORM1  = '10A     '"}) +
        std::string(50, 'x') + std::string(2880 - 50, '\0');
    // One header block and one data block, 5760: where the first extension starts.
    const std::int64_t after = static_cast<std::int64_t>(primary.size()) + 2880;
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t bytesAfter;
        bool whole;
        std::int64_t unread;
        std::vector<std::string> names;
    };
    // WEIGHT takes 2880 + 5760 = 8640 bytes and the table 2880 + 2880 = 5760. In the cut file only
    // the table's header is left: its name is still listed, but its 2880 bytes count as unread. In
    // the last row the blank block stops the walk, so the WEIGHT behind it is not found and 2880 +
    // 8640 bytes stay unread.
    const std::vector<Case> cases{
        {"one HDU", primary + padded, 0, true, 0, {}},
        {"one HDU without its padding", primary + data, 0, true, 0, {}},
        {"two extensions", primary + padded + weight + table, 8640 + 5760, true, 0, {"WEIGHT", ""}},
        {"cut inside the table",
         primary + padded + weight + table.substr(0, 2880),
         8640 + 2880,
         false,
         2880,
         {"WEIGHT", ""}},
        {"bytes after the last", primary + padded + weight + table + "tail", 8640 + 5760 + 4, false, 4, {"WEIGHT", ""}},
        {"no XTENSION", primary + padded + std::string(2880, ' ') + weight, 2880 + 8640, false, 2880 + 8640, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / "extensions.fits";
        WriteBytes(p, c.bytes);
        CFits::Extensions found;
        ASSERT_EQ(CFits::ReadExtensions(p, found), FitsResult::kOk);
        EXPECT_EQ(found.bytes, c.bytesAfter);
        // The offset is compared only when bytes follow the primary; with none, the test sets no
        // expectation for it.
        if (c.bytesAfter > 0) EXPECT_EQ(found.offset, after);
        EXPECT_EQ(found.whole, c.whole);
        EXPECT_EQ(found.unread, c.unread);
        EXPECT_EQ(found.names, c.names);
    }
    CFits::Extensions found;
    EXPECT_EQ(CFits::ReadExtensions(dir / "missing.fits", found), FitsResult::kCannotOpen);
    // A file that opens but starts with XTENSION instead of SIMPLE has no primary and is an
    // invalid header, a different result from a file that cannot be opened.
    WriteBytes(dir / "text.fits", HeaderBytes({"XTENSION= 'IMAGE   '"}));
    EXPECT_EQ(CFits::ReadExtensions(dir / "text.fits", found), FitsResult::kInvalidHeader);
}

// A save that keeps the extensions writes the new primary, which says
// EXTEND = T after its axes, and then the extensions' bytes as they were; a
// file that changed since it was measured fails the save and stays.
TEST_F(FitsWrite, ASaveKeepingTheExtensionsCopiesThemAfterTheNewPrimary) {
    // One header block and 5 data bytes padded to a block, 5760 in all. The letters make the data
    // easy to recognise when the copy is compared.
    const std::string extension = HeaderBytes({"XTENSION= 'IMAGE   '", "BITPIX  =                    8",
                                               "NAXIS   =                    1", "NAXIS1  =                    5",
                                               "PCOUNT  =                    0", "GCOUNT  =                    1"}) +
                                  "abcde" + std::string(2880 - 5, '\0');
    // The file's primary says there are none, wrongly.
    const std::string primary = HeaderBytes({"SIMPLE  =                    T", "BITPIX  =                    8",
                                             "NAXIS   =                    0", "EXTEND  =                    F"});
    const fs::path p = dir / "keep.fits";
    WriteBytes(p, primary + extension);
    CFits::Extensions found;
    ASSERT_EQ(CFits::ReadExtensions(p, found), FitsResult::kOk);
    ASSERT_TRUE(found.whole);
    auto image = Mono16();
    // The image's own header carries the wrong EXTEND = F as well, so the writer has to drop this
    // card and not just add a correct one.
    image->GetHeader()->Add("EXTEND  =                    F");
    // The file being replaced is also the source of the extensions, so their bytes must be copied
    // before the new file takes its place.
    ASSERT_EQ(CFits::WriteKeepingExtensions(image.get(), p, 0, found), FitsResult::kOk);
    const std::string saved = ReadBytes(p);
    ASSERT_EQ(saved.size() % 2880, 0u);
    ASSERT_GE(saved.size(), extension.size());
    // Compares the tail, because the new primary is longer than the old one: the old had no data,
    // the new has a data block, and the extensions move back accordingly.
    EXPECT_EQ(saved.substr(saved.size() - extension.size()), extension);
    const std::vector<std::string> cards = HeaderCards(p);
    ASSERT_GE(cards.size(), 6u);
    // Index 5 comes right after SIMPLE, BITPIX, NAXIS, NAXIS1 and NAXIS2.
    EXPECT_EQ(cards[5], Card("EXTEND  =                    T / There may be standard extensions"));
    EXPECT_EQ(std::count_if(cards.begin(), cards.end(), [](const std::string& c) { return c.rfind("EXTEND", 0) == 0; }),
              1);
    // Measuring the result again proves that the padding is right: a primary of the wrong length
    // would make the walk miss the extension's header.
    CFits::Extensions again;
    ASSERT_EQ(CFits::ReadExtensions(p, again), FitsResult::kOk);
    EXPECT_TRUE(again.whole);
    EXPECT_EQ(again.bytes, static_cast<std::int64_t>(extension.size()));

    // The old contents with a second extension behind them. The measurement in found still says
    // 5760 bytes while 11520 now follow the primary, so the save must refuse and leave the file as
    // it is.
    WriteBytes(p, primary + extension + extension);
    EXPECT_EQ(CFits::WriteKeepingExtensions(image.get(), p, 0, found), FitsResult::kReadError);
    EXPECT_EQ(ReadBytes(p), primary + extension + extension);
}

// A gain has to fill exactly the 20 columns of a card's value. Most of these texts fit at 15
// digits; 1e-300 / 3 would need 21 characters there and drops to 14 digits, which fills all 20.
// 1E+21 shows the switch to an exponent once a number has more digits than the precision.
TEST(FitsGainText, FitsTwentyColumns) {
    struct Case {
        double value;
        const char* text;
    };
    // Expected texts from Python's printf ("%.*G", precision 15 down to the
    // first that fits, right-aligned in 20).
    for (const Case& c :
         {Case{2.0, "                   2"}, Case{1.5, "                 1.5"}, Case{1.0 / 3.0, "   0.333333333333333"},
          Case{123456789.123456789, "    123456789.123457"}, Case{1e-300 / 3, "3.3333333333333E-301"},
          Case{-7.25e22, "           -7.25E+22"}, Case{1e21, "               1E+21"}})
        EXPECT_EQ(lumivex::FormatGainValue(c.value), c.text) << c.value;
}

}  // namespace
