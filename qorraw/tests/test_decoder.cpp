// The general raw decoder on generated DNG files: the mosaic against dcraw
// (a decoder without LibRaw), the whole raw area against LibRaw's
// unprocessed_raw, the raw size and the stored facts against raw-identify,
// and damaged files.
#include "qorraw/RawDecoder.h"
#include "qorraw/RawFrame.h"

#include "qorcim/Header.h"
#include "qorcim/Progress.h"
#include "qorimg/ImgInformation.h"

#include "ImageTestSupport.h"
#include "RawOracles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <locale>
#include <sstream>

namespace {

namespace raw = lumivex::raw;
namespace oracle = lumivex::test::raw;
using Policy = CVmManager::AllocationPolicy;

std::shared_ptr<CVmManager> Manager() { return lumivex::test::MakeManager(Policy::WholeImage, 1 << 16); }

// Turns the "As shot" numbers, in the order red, green, blue, into gains relative to green, one
// for each cell of the pattern. "2 1 1.5 0" with RGGB gives 2, 1, 1, 1.5; with BGGR it gives 1.5,
// 1, 1, 2. The fourth number is read but not used.
std::vector<double> Gains(const std::string& asShot, const std::string& pattern) {
    std::istringstream in(asShot);
    in.imbue(std::locale::classic());  // the tool prints in the C locale
    double rgb[4] = {};
    in >> rgb[0] >> rgb[1] >> rgb[2] >> rgb[3];
    std::vector<double> out;
    for (char c : pattern.substr(0, 4)) out.push_back(c == 'R' ? rgb[0] / rgb[1] : c == 'B' ? rgb[2] / rgb[1] : 1.0);
    return out;
}

struct Layout {
    const char* name;
    // LibRaw starts an active area of odd top on the next row (keeping the
    // rows even), dcraw on the area's own first row.
    int rowsBelowDcraw;
};

class Mosaic : public testing::TestWithParam<Layout> {};

// Checks one file against two independent tools: the pixels against dcraw, and the size, pattern,
// gains and camera name against raw-identify.
TEST_P(Mosaic, EqualsDcrawAndStoresTheFactsRawIdentifyShows) {
    const auto file = oracle::Fixture(GetParam().name);
    const int dy = GetParam().rowsBelowDcraw;
    const oracle::Pgm ref = oracle::DcrawMosaic(file);
    // A tool that fails or prints no valid PGM yields an empty Pgm of width 0, so stop before
    // comparing against it.
    ASSERT_GT(ref.width, 0);
    // Not const, because operator[] is used below. A name missing from the report reads as an
    // empty string and fails its comparison.
    auto id = oracle::RawIdentify(file);
    const auto m = Manager();
    CImgInformation image;
    ASSERT_EQ(CDcRawImage::Read(m, &image, file), raw::kSuccess);
    EXPECT_EQ(id["Image size"], std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight()));
    ASSERT_EQ(image.GetWidth(), ref.width);
    // For active_area_odd.dng dy is 1: the image is one row shorter than dcraw's, and its row 0 is
    // compared with dcraw's row 1.
    ASSERT_EQ(image.GetHeight(), ref.height - dy);
    EXPECT_EQ(image.GetPlanes(), 1);
    EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
    EXPECT_EQ(image.GetSourceType(), SourceTypeInt12);  // white level 4095
    int mismatches = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < ref.width; ++x) mismatches += image.GetPixelGrayRaw(x, y, 0) != ref.at(x, y + dy);
    EXPECT_EQ(mismatches, 0);

    // The first four letters are enough to name the 2 x 2 cell that the header stores.
    const std::string pattern = id["Filter pattern"].substr(0, 4);
    const CHeader* h = image.GetHeader();
    ASSERT_TRUE(h->GetCFAPattern());
    EXPECT_EQ(lumivex::CFAPatternName(*h->GetCFAPattern()), pattern);
    // Starts at NONE so that the pattern compared below has to come from GetAutoCFA.
    CFAPattern asked = CFAPattern::NONE;
    ASSERT_TRUE(image.GetAutoCFA(&asked));
    EXPECT_EQ(lumivex::CFAPatternName(asked), pattern);
    const auto gains = Gains(id["As shot"], pattern);
    // The reference gains come from decimal text of limited precision, hence a tolerance instead
    // of equality.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(h->GetWBShootingGainBayer(i), gains[std::size_t(i)], 1e-4) << i;
    // Drops the " ID:" part that can follow the camera name. Without that marker find returns npos
    // and substr keeps the whole text.
    EXPECT_EQ(h->GetCameraMaker() + " " + h->GetCameraModel(), id["Camera"].substr(0, id["Camera"].find(" ID:")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Mosaic,
                         testing::Values(Layout{"cfa_rggb.dng", 0}, Layout{"cfa_grbg.dng", 0},
                                         Layout{"cfa_gbrg.dng", 0}, Layout{"cfa_bggr.dng", 0},
                                         Layout{"active_area.dng", 0}, Layout{"active_area_odd.dng", 1}));

// A maker and model already in the header before the read must survive it, even though the DNG
// file brings a camera name of its own.
TEST(Mosaic, KeepsTheCameraAReaderAlreadyNamed) {
    const auto m = Manager();
    CImage image;
    image.GetHeader()->SetCameraMaker("Canon");
    image.GetHeader()->SetCameraModel("EOS 6D");
    ASSERT_EQ(CDcRawImage::Read(m, &image, oracle::Fixture("cfa_rggb.dng")), raw::kSuccess);
    EXPECT_EQ(image.GetHeader()->GetCameraMaker(), "Canon");
    EXPECT_EQ(image.GetHeader()->GetCameraModel(), "EOS 6D");
}

// With no manager and no image, the call only reports the size. linear.dng gets a size here
// although reading its mosaic gives kWrongFormat in the damaged files test.
TEST(RawSize, IsRawIdentifysFullSizeWithoutAnImage) {
    for (const char* name : {"cfa_rggb.dng", "active_area.dng", "active_area_odd.dng", "linear.dng"}) {
        const auto file = oracle::Fixture(name);
        // -1 is no possible size, so it shows whether the call wrote the values.
        int w = -1, h = -1;
        ASSERT_EQ(CDcRawImage::Read(nullptr, nullptr, file, {}, nullptr, 1, &w, &h), raw::kSuccess) << name;
        EXPECT_EQ(oracle::RawIdentify(file)["Full size"], std::to_string(w) + " x " + std::to_string(h)) << name;
    }
    int w = -1, h = -1;
    EXPECT_EQ(CDcRawImage::Read(nullptr, nullptr, oracle::Fixture("jpeg_renamed.dng"), {}, nullptr, 1, &w, &h),
              raw::kWrongFormat);
    // A refused file sets both sizes to 0 instead of leaving the caller's old values in place.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A CR3 box tree never reaches LibRaw's CR3 parser through the general
// decoder, whatever its name: this one, 208 bytes with a box of 64-bit size
// 0, held that parser for good (ctest's timeout guards it).
TEST(RawSize, ACr3BoxTreeIsNotTheGeneralDecodersFormat) {
    // The length of 32 is needed because the text starts with a zero byte, at which a plain C
    // string would end. The literals are split after \x18 and \x01 because the next letter, f or
    // c, is a hex digit and would be taken into the escape.
    std::string tree(
        "\0\0\0\x18"
        "ftypcrx \0\0\0\x01"
        "crx isom"
        "\0\0\0\x01"
        "free",
        32);
    // A box size of 1 announces a 64-bit size after the type, and these eight zero bytes are that
    // size. The zeros up to 208 are padding.
    tree += std::string(8, '\0');
    tree.resize(208, '\0');
    const auto dir = lumivex::test::MakeTempDir("cr3tree");
    // The same bytes under three extensions, so the refusal has to come from the content.
    for (const char* name : {"size64_zero.orf", "size64_zero.dng", "size64_zero.cr2"}) {
        const auto file = dir / name;
        std::ofstream(file, std::ios::binary) << tree;
        ASSERT_EQ(std::filesystem::file_size(file), 208u);
        int w = -1, h = -1;
        EXPECT_EQ(CDcRawImage::Read(nullptr, nullptr, file, {}, nullptr, 1, &w, &h), raw::kWrongFormat) << name;
        const auto m = Manager();
        CImage mosaic, whole;
        EXPECT_EQ(CDcRawImage::Read(m, &mosaic, file), raw::kWrongFormat) << name;
        EXPECT_EQ(CLibRawImage::Read(m, &whole, file), raw::kWrongFormat) << name;
    }
}

TEST(WholeRawArea, EqualsUnprocessedRaw) {
    for (const char* name : {"cfa_rggb.dng", "active_area.dng"}) {
        const auto file = oracle::Fixture(name);
        const oracle::Pgm ref = oracle::UnprocessedRaw(file);
        ASSERT_GT(ref.width, 0);
        const auto m = Manager();
        CImage image;
        ASSERT_EQ(CLibRawImage::Read(m, &image, file), raw::kSuccess);
        ASSERT_EQ(image.GetWidth(), ref.width);
        ASSERT_EQ(image.GetHeight(), ref.height);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt16);
        EXPECT_FALSE(image.IsSigned());
        int mismatches = 0;
        for (int y = 0; y < ref.height; ++y) {
            // The address is asked for again on each row, so the test does not rely on rows lying
            // next to each other in memory.
            const auto* line =
                reinterpret_cast<const std::uint16_t*>(image.GetVmImage()->GetImageAdr(0, y, 0, true, false, nullptr));
            for (int x = 0; x < ref.width; ++x) mismatches += line[x] != ref.at(x, y);
        }
        EXPECT_EQ(mismatches, 0) << name;
        // Fixed values pin the reference itself, so that two decoders agreeing on wrong data would
        // not pass. They fit 100 + x + 10 * y: 100 + 5 + 30 = 135 and 100 + 63 + 470 = 633.
        EXPECT_EQ(ref.at(0, 0), 100);
        EXPECT_EQ(ref.at(5, 3), 135);
        EXPECT_EQ(ref.at(63, 47), 633);
        EXPECT_TRUE(image.IsBayerImage());
        EXPECT_FALSE(image.IsDevelopmentImage());
        EXPECT_EQ(image.GetLevelMin(0), 0.0);
        EXPECT_EQ(image.GetLevelMax(0), 8191.0);
    }
}

TEST(BitsForMaximum, IsTheSmallestWidthHoldingTheMaximum) {
    // 255 still fits in 8 bits while 256 needs 9. A maximum of 0 is a special case and gives the
    // full 16.
    const std::pair<unsigned, int> cases[] = {{0, 16},    {1, 1},     {255, 8},    {256, 9},
                                              {4095, 12}, {4096, 13}, {16383, 14}, {65535, 16}};
    for (auto [maximum, bits] : cases) EXPECT_EQ(raw::BitsForMaximum(maximum), bits) << maximum;
}

// The two readers report the same damage with different codes, so each file carries one
// expectation for each reader.
struct Hostile {
    const char* name;
    int mosaic;    // CDcRawImage
    int wholeRaw;  // CLibRawImage
};

TEST(DamagedFiles, GiveCodesAndLeaveTheImageEmpty) {
    const Hostile cases[] = {
        {"strip_past_end.dng", raw::kDecodeFailed, raw::kDecoderFailed},
        {"truncated.dng", raw::kDecodeFailed, raw::kDecoderFailed},
        {"header_only.dng", raw::kWrongFormat, raw::kDecoderFailed},
        {"jpeg_renamed.dng", raw::kWrongFormat, raw::kDecoderFailed},
        {"empty.dng", raw::kWrongFormat, raw::kDecoderFailed},
        {"linear.dng", raw::kWrongFormat, raw::kDecoderFailed},
        {"no_such_file.dng", raw::kCannotOpen, raw::kCannotOpen},
    };
    // A null GetVmImage shows that a failed read left no pixel memory attached to the image. A
    // missing file has its own code, apart from that of an empty one.
    for (const auto& c : cases) {
        const auto m = Manager();
        CImage a, b;
        EXPECT_EQ(CDcRawImage::Read(m, &a, oracle::Fixture(c.name)), c.mosaic) << c.name;
        EXPECT_EQ(a.GetVmImage(), nullptr) << c.name;
        EXPECT_EQ(CLibRawImage::Read(m, &b, oracle::Fixture(c.name)), c.wholeRaw) << c.name;
        EXPECT_EQ(b.GetVmImage(), nullptr) << c.name;
    }
}

TEST(DamagedFiles, ASparseHugeFileIsRefusedWithoutLoadingIt) {
    const auto file = lumivex::test::MakeTempDir("sparse") / "huge.dng";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file to 3 GiB without writing data, so it takes almost no disk space. The 64-bit
    // type is needed because 3 << 30 overflows an int.
    ASSERT_EQ(::ftruncate(fd, std::int64_t{3} << 30), 0);
    ::close(fd);
    const auto m = Manager();
    // On Linux ru_maxrss is the process's peak memory in kilobytes and does not fall again. The
    // difference is therefore growth beyond the earlier peak, and the limit of 64 * 1024 means 64
    // MiB.
    auto peakKb = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_maxrss;
    };
    const long before = peakKb();
    CImage a, b;
    EXPECT_EQ(CDcRawImage::Read(m, &a, file), raw::kWrongFormat);
    EXPECT_EQ(CLibRawImage::Read(m, &b, file), raw::kDecoderFailed);
    // Nothing of the file's size was taken.
    EXPECT_LT(peakKb() - before, 64 * 1024);
}

// Codes and values stay in step, one entry in each for every message. The begin message carries a
// caption pointer instead of a number, so its value is stored as 0 and its text is copied.
class ProgressLog : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        codes.push_back(int(code));
        values.push_back(code == lumivex::PROGRESS_BEGIN ? 0 : int(arg));
        if (code == lumivex::PROGRESS_BEGIN) caption = reinterpret_cast<const char*>(arg);
        return 0;
    }
    std::vector<int> codes, values;
    std::string caption;
};

TEST(Progress, BeginsRisesToTheEndAndEnds) {
    const auto m = Manager();
    ProgressLog window;
    CImage image;
    ASSERT_EQ(CDcRawImage::Read(m, &image, oracle::Fixture("cfa_rggb.dng"), window.handle(), "Canon %s"),
              raw::kSuccess);
    // A begin, at least one report and an end; this also keeps the index size() - 2 below in
    // range.
    ASSERT_GE(window.codes.size(), 3u);
    EXPECT_EQ(window.codes.front(), 0);
    // The caption must arrive as it was given, with its %s not treated as a format.
    EXPECT_EQ(window.caption, "Canon %s");
    EXPECT_EQ(window.codes.back(), 2);
    for (std::size_t i = 1; i + 1 < window.codes.size(); ++i) {
        EXPECT_EQ(window.codes[i], 1);
        // The first report has only the begin's placeholder 0 before it, so the rise is checked
        // from the second report on.
        if (i > 1) EXPECT_GT(window.values[i], window.values[i - 1]);
        EXPECT_LE(window.values[i], 100);
    }
    EXPECT_EQ(window.values[window.values.size() - 2], 100);
}

TEST(Progress, ACancelGives22AndNoImage) {
    const auto m = Manager();
    ProgressLog window;
    CImage image;
    // The request is made before the read starts and is not tied to this one read. It has to be
    // cleared afterwards, or later reads in the same program could be cancelled too. The check in
    // between is an EXPECT, so the clearing runs even if it fails.
    lumivex::EscapeMonitor::request();
    EXPECT_EQ(CDcRawImage::Read(m, &image, oracle::Fixture("cfa_rggb.dng"), window.handle(), "Canon %s"), 22);
    lumivex::EscapeMonitor::clear();
    EXPECT_EQ(image.GetVmImage(), nullptr);
    ASSERT_FALSE(window.codes.empty());
    // A cancelled read still sends the end code, so a progress display can close.
    EXPECT_EQ(window.codes.back(), 2);
}

}  // namespace
