// Type codes of names and the group tests on them.
#include "qorios/ImageReaders.h"
#include "qorios/ZylImageIO.h"

#include "qorcim/LumivexException.h"

#include "TestSupport.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

namespace {

namespace T = ImageFileType;

struct TypeRow {
    const char* name;
    int type;
};

// Every extension of the table, in three cases each (see MixedCase), the
// pseudo names, and the names whose last full stop is not an extension.
const TypeRow kTypeRows[] = {
    {"a.bmp", T::kBmp},
    {"a.dib", T::kDib},
    {"a.fit", T::kFits},
    {"a.fits", T::kFits},
    {"a.fts", T::kFits},
    {"a.mtf", T::kMutohMtf},
    {"a.bin", T::kMutohBin},
    {"a.tif", T::kTiff},
    {"a.tiff", T::kTiff},
    {"a.jpg", T::kJpeg},
    {"a.jpeg", T::kJpeg},
    {"a.gif", T::kGif},
    {"a.ccd", T::kBitran},
    {"a.drk", T::kBitran},
    {"a.flt", T::kBitran},
    {"a.fdk", T::kBitran},
    {"a.png", T::kPng},
    {"a.pcd", T::kPhotoCd},
    {"a.raw", T::kByteImage},
    {"a.nef", T::kNef},
    {"a.crw", T::kCrw},
    {"a.cr2", T::kCrw},
    {"a.cr3", T::kCrw},
    {"a.raf", T::kRaf},
    {"a.orf", T::kOrf},
    {"a.pef", T::kPef},
    {"a.mrw", T::kMrw},
    {"a.arw", T::kArw},
    {"a.dng", T::kDng},
    {"a.avi", T::kAvi},
    {"a.mpg", T::kMpeg},
    {"a.mpeg", T::kMpeg},
    {"a.mp4", T::kMp4},
    {"a.mov", T::kQuickTime},
    {"a.qt", T::kQuickTime},
    {"a.wmv", T::kWmv},
    {"a.mts", T::kMpegTs},
    {"a.m2ts", T::kMpegTs},
    {"a.ser", T::kSer},
    // SBIG: any "ST" or "SBIG" start, "2K", a single r/g/b, all digits.
    {"a.stk", T::kSbig},
    {"a.st10", T::kSbig},
    {"a.sbig", T::kSbig},
    {"a.2k", T::kSbig},
    {"a.r", T::kSbig},
    {"a.g", T::kSbig},
    {"a.b", T::kSbig},
    {"a.237", T::kSbig},
    {"a.1", T::kSbig},
    {"x.001", T::kSbig},
    {"a.stx", T::kSbig},
    {"a.rr", T::kNone},
    {"a.2kb", T::kNone},
    {"a.", T::kNone},
    {"a.1a", T::kNone},
    // Pseudo names are whole names only.
    {"_TWAIN_", T::kTwain},
    {"_CLIPBOARD_", T::kClipboard},
    {"/tmp/_TWAIN_", T::kNone},
    {"_twain_.fits", T::kFits},
    // No full stop, several full stops, dotted folders.
    {"noext", T::kNone},
    {"a.tar.gz", T::kNone},
    {"a.fits.png", T::kPng},
    {"m31.v2.fts", T::kFits},
    {"/data/run.st/img", T::kNone},
    {"/data/run.fits/img.png", T::kPng},
    {"dir.tif/", T::kNone},
    {".fits", T::kFits},
    {"", T::kNone},
};

// The name with its extension (or whole name) in lower, upper and alternating
// case.
std::vector<std::string> MixedCase(const std::string& name) {
    std::string lower = name, upper = name, alternating = name;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        lower[i] = static_cast<char>(std::tolower(c));
        upper[i] = static_cast<char>(std::toupper(c));
        alternating[i] = static_cast<char>(i % 2 ? std::toupper(c) : std::tolower(c));
    }
    return {lower, upper, alternating};
}

TEST(FileTypes, EveryNameInEveryCaseGivesItsCode) {
    for (const auto& row : kTypeRows) {
        for (const auto& name : MixedCase(row.name)) {
            // Folder parts keep their case: only the file component matters.
            EXPECT_EQ(CZylImageIO::GetFileType(name), row.type) << "name " << name;
        }
    }
}

// The helper program is built beside the front's library; these cases are
// about a program without it.
struct NoRawHelper {
    NoRawHelper() { (void)CRegistry::Write("IO", "RawHelperPath", std::string("/nonexistent/QoxDll/qoxior")); }
    ~NoRawHelper() { (void)CRegistry::Write("IO", "RawHelperPath", std::string()); }
};

TEST(FileTypes, GroupTestsFollowTheTable) {
    NoRawHelper noHelper;
    lumivex::ImageReaders::Reset();
    for (const auto& row : kTypeRows) {
        const int t = row.type;
        const std::string name = row.name;
        SCOPED_TRACE(name);
        EXPECT_EQ(CZylImageIO::IsMovie(name), t >= 25 && t <= 31);
        // No such files exist: FITS and TIFF are no raw files then.
        EXPECT_EQ(CZylImageIO::IsRawFile(name), t >= 14 && t <= 22);
        EXPECT_EQ(CZylImageIO::IsMakerRawFile(name), t >= 15 && t <= 22);
        const bool supported = !(t == 0 || t == 14 || t == 23 || t == 24 || t >= 25);
        // RAF counts through the helper's check, whose "missing" (24) counts
        // as readable.
        EXPECT_EQ(CZylImageIO::IsQOSupportedImage(name) != 0, supported);
        if (t == T::kRaf) {
            EXPECT_EQ(CZylImageIO::IsReadable(name), FileIoResult::kHelperMissing);
        } else {
            EXPECT_EQ(CZylImageIO::IsReadable(name), 1);
        }
    }
}

TEST(FileTypes, SaveableCodesAndTheirExtensions) {
    const std::map<int, std::string> saveable{{1, ".bmp"}, {3, ".fts"}, {4, ".mtf"}, {5, ".bin"}, {6, ".sbig"},
                                              {7, ".tif"}, {8, ".jpg"}, {9, ".gif"}, {11, ".png"}};
    for (int type = -1; type <= 32; ++type) {
        const auto it = saveable.find(type);
        std::string ext = "stale";
        EXPECT_EQ(CZylImageIO::IsFileFormatSaveable(type), it != saveable.end()) << type;
        EXPECT_EQ(CZylImageIO::IsFileFormatSaveable(type, &ext), it != saveable.end()) << type;
        EXPECT_EQ(ext, it != saveable.end() ? it->second : "") << type;
        // Each default extension names its own type again.
        if (it != saveable.end()) {
            EXPECT_EQ(CZylImageIO::GetFileType("x" + ext), type);
        }
    }
    EXPECT_EQ(CZylImageIO::IsFileFormatSaveable(3, nullptr), 0);
}

// One header block: SIMPLE, a 2 x 2 16-bit image, the given extra cards.
void WriteFitsHeader(const std::filesystem::path& path, const std::vector<std::string>& extra) {
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      "NAXIS   =                    2", "NAXIS1  =                    2",
                                      "NAXIS2  =                    2"};
    cards.insert(cards.end(), extra.begin(), extra.end());
    cards.emplace_back("END");
    std::string block;
    for (auto card : cards) {
        card.resize(80, ' ');
        block += card;
    }
    block.resize(2880, ' ');
    block.append(2880, '\0');
    std::ofstream(path, std::ios::binary) << block;
}

TEST(FileTypes, RawTestsLookIntoFitsAndAskTheCanonCheckForTiff) {
    lumivex::ImageReaders::Reset();
    const auto dir = lumivex::test::MakeTempDir("types");
    const auto mono = dir / "mono.fits", bayer = dir / "bayer.fits", maker = dir / "maker.FTS";
    WriteFitsHeader(mono, {});
    WriteFitsHeader(bayer, {"BAYERPAT= 'RGGB    '", "INSTRUME= 'ZWO ASI294MC'"});
    WriteFitsHeader(maker, {"BAYERPAT= 'RGGB    '", "INSTRUME= 'Canon EOS 6D'"});
    EXPECT_EQ(CZylImageIO::IsRawFile(mono.string()), 0);
    EXPECT_EQ(CZylImageIO::IsRawFile(bayer.string()), 1);
    EXPECT_EQ(CZylImageIO::IsMakerRawFile(bayer.string()), 0);
    EXPECT_EQ(CZylImageIO::IsRawFile(maker.string()), 1);
    EXPECT_EQ(CZylImageIO::IsMakerRawFile(maker.string()), 1);

    // Until the Canon reader registers, no TIFF is Canon raw.
    EXPECT_EQ(CZylImageIO::IsRawFile("x.tif"), 0);
    std::vector<std::string> asked;
    lumivex::ImageReaders::SetCameraRawChecks({.checkTiffRaw = [&](const std::filesystem::path& p) {
        asked.push_back(p.string());
        return 1;
    }});
    EXPECT_EQ(CZylImageIO::IsRawFile("/d/x.TIF"), 1);
    EXPECT_EQ(CZylImageIO::IsMakerRawFile("/d/x.tiff"), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"/d/x.TIF", "/d/x.tiff"}));

    // A reader's own readability check answers for 19 to 22 only.
    lumivex::ImageReaders::Register(T::kPef, {.isReadable = [](const std::filesystem::path&) { return 0; }});
    EXPECT_EQ(CZylImageIO::IsReadable("a.pef"), 0);
    EXPECT_EQ(CZylImageIO::IsQOSupportedImage("a.pef"), 1);
    lumivex::ImageReaders::Reset();
    EXPECT_EQ(CZylImageIO::IsReadable("a.pef"), 1);
}

TEST(FileTypes, TypeSizes) {
    const std::pair<int, int> rows[] = {{1, 1},   {2, 2},   {4, 4},   {8, 8},    {12, 12}, {14, 14},
                                        {16, 16}, {24, 24}, {32, 32}, {-32, 32}, {64, 64}, {-64, 64},
                                        {0, 0},   {3, 0},   {-8, 0},  {-16, 0},  {48, 0}};
    for (const auto& [bits, expected] : rows) EXPECT_EQ(CZylImageIO::AbsoluteBitCount(bits), expected) << bits;
    for (const int t : {0, 8, 16, 32, -32, -64}) {
        EXPECT_EQ(CZylImageIO::ValidateDataType(static_cast<ImageDataType>(t)), t);
    }
    for (const int t : {1, -8, -16, 64, 24}) {
        EXPECT_THROW((void)CZylImageIO::ValidateDataType(static_cast<ImageDataType>(t)),
                     lumivex::CUnsupportedDataTypeError)
            << t;
    }
}

}  // namespace
