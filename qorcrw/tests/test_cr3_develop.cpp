// The CR3 mosaic for the program's own development: the trim rectangle, the
// pattern's phase at its origin, the gains in cell order and the copy on
// hand-made rows; the read of the generator's CR3 files, which LibRaw cannot
// decode, without a converter (25), with a failing one (27) and with one
// that hands over a DNG (the mosaic, its levels, the cards and the chip
// size, nothing left in the temporary folder); the general decoder's path
// on a DNG LibRaw decodes (levels, flags, cards, the development); and the
// raw helper read with the front's peer program.
#include "Cr3Mosaic.h"

#include "qorcrw/CR3Container.h"
#include "qorcrw/CanonProperties.h"
#include "qorcrw/Crw.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/Progress.h"
#include "qorcim/SharedMem.h"
#include "qorcim/VmImage.h"
#include "qorreg/Registry.h"

#include "Cr3Fixtures.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace crw = lumivex::crw;
using Policy = CVmManager::AllocationPolicy;

TEST(Cr3Mosaic, TrimRectangle) {
    struct Case {
        int w, h;
        int m[4];
        bool ok;
        crw::MosaicArea want;
    };
    const Case cases[] = {
        {6024, 4020, {72, 44, 0, 0}, true, {72, 44, 5952, 3976}},
        {4032, 2656, {0, 0, 120, 44}, true, {0, 0, 3912, 2612}},
        {100, 80, {0, 0, 0, 0}, true, {0, 0, 100, 80}},
        {100, 80, {50, 0, 50, 0}, false, {}},  // nothing left
        {100, 80, {0, 40, 0, 41}, false, {}},
        {100, 80, {-2, 0, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.m[0]));
        crw::MosaicArea a;
        ASSERT_EQ(crw::TrimArea(c.w, c.h, c.m, &a), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(a.left, c.want.left);
        EXPECT_EQ(a.top, c.want.top);
        EXPECT_EQ(a.width, c.want.width);
        EXPECT_EQ(a.height, c.want.height);
    }
}

// The cell of the visible area's origin, as LibRaw's lookup answers it
// (the second green 3), moved by a crop origin's parity.
TEST(Cr3Mosaic, PatternAtTheCropOrigin) {
    struct Case {
        const char* visible;  // at LibRaw's row 0, column 0
        int visibleTop, visibleLeft, top, left;
        CFAPattern want;
    };
    const Case cases[] = {
        {"RGGB", 0, 0, 0, 0, CFAPattern::RGGB},    {"RGGB", 0, 0, 44, 72, CFAPattern::RGGB},
        {"RGGB", 0, 0, 0, 1, CFAPattern::GRBG},    {"RGGB", 0, 0, 1, 0, CFAPattern::GBRG},
        {"RGGB", 0, 0, 1, 1, CFAPattern::BGGR},    {"GRBG", 12, 8, 12, 8, CFAPattern::GRBG},
        {"GRBG", 12, 8, 13, 8, CFAPattern::BGGR},  {"BGGR", 13, 9, 0, 0, CFAPattern::RGGB},
        {"BGGR", 13, 9, 44, 72, CFAPattern::RGGB}, {"GBRG", 2, 3, 0, 0, CFAPattern::BGGR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.visible) + " " + std::to_string(c.top) + "," + std::to_string(c.left) + " in " +
                     std::to_string(c.visibleTop) + "," + std::to_string(c.visibleLeft));
        int cell[4];
        bool green = false;
        for (int i = 0; i < 4; ++i) {
            const char k = c.visible[i];
            cell[i] = k == 'R' ? 0 : k == 'B' ? 2 : green ? 3 : 1;
            green = green || k == 'G';
        }
        // LibRaw's lookup takes any row or column; negative ones wrap as
        // its bit masks do.
        auto colorAt = [&](int r, int col) { return cell[(r & 1) * 2 + (col & 1)]; };
        const crw::MosaicArea area{c.left, c.top, 10, 10};
        EXPECT_EQ(crw::CellPattern(colorAt, area, c.visibleTop, c.visibleLeft), c.want);
    }
    auto cmyg = [](int r, int c) { return (r & 1) * 2 + (c & 1) == 3 ? 4 : (r & 1) * 2 + (c & 1); };
    EXPECT_EQ(crw::CellPattern(cmyg, {}, 0, 0), CFAPattern::NONE);
}

TEST(Cr3Mosaic, GainsInCellOrder) {
    struct Case {
        float mul[4];
        CFAPattern pattern;
        bool ok;
        double want[4];
    };
    const Case cases[] = {
        {{2000, 1000, 1500, 1000}, CFAPattern::RGGB, true, {2, 1, 1, 1.5}},
        {{2000, 1000, 1500, 1000}, CFAPattern::BGGR, true, {1.5, 1, 1, 2}},
        {{2000, 1000, 1500, 1000}, CFAPattern::GRBG, true, {1, 2, 1.5, 1}},
        {{2000, 1000, 1500, 1000}, CFAPattern::GBRG, true, {1, 1.5, 2, 1}},
        {{2000, 1000, 1500, 0}, CFAPattern::RGGB, true, {2, 1, 1, 1.5}},  // no second green: the first
        {{2000, 1000, 1500, 1100}, CFAPattern::GRBG, true, {1, 2, 1.5, 1.1}},
        {{0, 1000, 1500, 1000}, CFAPattern::RGGB, false, {}},
        {{2000, 1000, 1500, 1000}, CFAPattern::NONE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(lumivex::CFAPatternName(c.pattern)) + " " + std::to_string(c.mul[0]));
        double g[4] = {};
        ASSERT_EQ(crw::CellGains(c.mul, c.pattern, g), c.ok);
        if (c.ok)
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(g[i], c.want[i], 1e-6) << i;
    }
}

TEST(Cr3Mosaic, CopiesTheAreaByPitch) {
    const int rawW = 7, rawH = 5, pitch = 9;
    std::vector<std::uint16_t> raw(std::size_t(pitch) * rawH, 0xFFFF);
    for (int y = 0; y < rawH; ++y)
        for (int x = 0; x < rawW; ++x) raw[std::size_t(y * pitch + x)] = std::uint16_t(100 * y + x);
    std::vector<float> out(6);
    ASSERT_TRUE(crw::CopyArea(raw.data(), pitch, rawW, rawH, {4, 3, 3, 2}, out.data()));
    EXPECT_EQ(out, (std::vector<float>{304, 305, 306, 404, 405, 406}));
    EXPECT_FALSE(crw::CopyArea(raw.data(), pitch, rawW, rawH, {5, 3, 3, 2}, out.data()));  // past the right
    EXPECT_FALSE(crw::CopyArea(raw.data(), pitch, rawW, rawH, {0, 4, 1, 2}, out.data()));  // past the bottom
    EXPECT_FALSE(crw::CopyArea(raw.data(), 6, rawW, rawH, {0, 0, 1, 1}, out.data()));      // pitch below a row
    EXPECT_FALSE(crw::CopyArea(nullptr, pitch, rawW, rawH, {0, 0, 1, 1}, out.data()));
}

// A block-stored image keeps its rows in blocks of their own: the area is
// written row by row through the image's row addresses.
TEST(Cr3Mosaic, CopiesTheAreaIntoABlockStoredImageRowByRow) {
    const int rawW = 300, rawH = 220, pitch = 304;
    std::vector<std::uint16_t> raw(std::size_t(pitch) * rawH);
    for (int y = 0; y < rawH; ++y)
        for (int x = 0; x < rawW; ++x) raw[std::size_t(y * pitch + x)] = std::uint16_t((y * 37 + x * 11) & 0x3FFF);
    const auto vm = lumivex::test::MakeManager(Policy::FixedSize, 4096);  // 1024 floats a block
    CImage image;
    image.SetBitsPixel(DataTypeReal32);
    image.SetWidth(290);
    image.SetHeight(200);
    image.SetPlanes(1);
    ASSERT_TRUE(image.AllocImage(vm));
    CVmImage* store = image.GetVmImage();
    const crw::MosaicArea area{6, 10, 290, 200};
    ASSERT_TRUE(crw::CopyAreaRows(raw.data(), pitch, rawW, rawH, area, [store](int y) {
        return reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
    }));
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 290; x += 13)
            ASSERT_EQ(reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr))[x],
                      float(raw[std::size_t((y + 10) * pitch + x + 6)]))
                << x << "," << y;
    EXPECT_FALSE(crw::CopyAreaRows(raw.data(), pitch, rawW, rawH, area, [](int) { return nullptr; }));
}

TEST(Cr3Mosaic, SourceBitsFromCmp1AndTheirClamp) {
    struct Case {
        std::uint32_t packed;
        int bits, clamped;
    };
    const Case cases[] = {{0x0E410381u, 14, 14}, {0x0C000000u, 12, 12}, {0x0A123456u, 10, 12},
                          {0x10000000u, 16, 14}, {0x00FFFFFFu, 0, 12},  {0x0D000000u, 13, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(crw::Cmp1Bits(c.packed), c.bits) << std::hex << c.packed;
        EXPECT_EQ(crw::ClampSourceBits(crw::Cmp1Bits(c.packed)), c.clamped) << std::hex << c.packed;
    }
}

// Which trees LibRaw's parser may see: the generator's camera-like files,
// not the hostile ones.
TEST(Cr3Mosaic, OnlyNestedTreesGoToLibRaw) {
    const std::pair<const char*, bool> cases[] = {
        {"normal.cr3", true},        {"eos_rp_4032.cr3", true},        {"stco_track.cr3", true},
        {"no_thumbnail.cr3", true},  {"overlapping_boxes.cr3", false}, {"deep_nesting.cr3", false},
        {"cut_in_table.cr3", false}, {"size64_beyond.cr3", false},     {"size64_wrap.cr3", false},
        {"size64_zero.cr3", false},
    };
    for (const auto& [name, nested] : cases) {
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(cr3test::File(name))) << name;
        CCR3Container tree;
        tree.SetFile(&file);
        ASSERT_EQ(tree.Analyze(), 1);
        EXPECT_EQ(crw::NestedTree(tree, file.Size()), nested) << name;
    }
    CCR3Container empty;
    EXPECT_FALSE(crw::NestedTree(empty, 0));
}

class ProgressLog : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        codes.push_back(int(code));
        values.push_back(code == lumivex::PROGRESS_POS ? int(arg) : -1);
        return 0;
    }
    std::vector<int> codes, values;
};

// The generator's files and a DNG the converter stand-in hands over.
class Cr3Read : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = lumivex::test::MakeTempDir("cr3dev");
        const std::string cmd = std::string(LUMIVEX_PYTHON) + " " + CANON_GENERATOR + " '" + made_.string() + "' && " +
                                LUMIVEX_PYTHON + " " + DNG_GENERATOR + " '" + (made_ / "dng").string() + "' >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void SetUp() override {
        tmp_ = lumivex::test::MakeTempDir("cr3tmp");
        const char* t = std::getenv("TMPDIR");
        saved_ = t ? std::optional<std::string>(t) : std::nullopt;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        CCrw::Paths p;
        p.properties = [](const std::filesystem::path&) {
            auto m = std::make_unique<CanonPropertyMap>();
            m->SetWords(0x0006, {2021, 6, 15, 22, 30, 5, 0});
            m->SetWords(0x0406, {1, 250});
            m->SetText(0x0002, "Canon EOS RP");
            return m;
        };
        CCrw::SetPaths(p);
    }
    void TearDown() override {
        CCrw::SetPaths({});
        ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath", std::string()));
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // A converter that copies `dng` to its output, or fails.
    std::filesystem::path Converter(const std::string& name, const std::filesystem::path& dng, int exitCode) {
        const auto folder = made_ / "conv folder's";
        std::filesystem::create_directories(folder);
        const auto path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n[ $# -eq 2 ] || exit 3\ncp '" << dng.string() << "' \"$2\"\nexit "
                            << exitCode << "\n";
        ::chmod(path.c_str(), 0700);
        return path;
    }
    static std::filesystem::path made_;
    std::filesystem::path tmp_;
    std::optional<std::string> saved_;
};
std::filesystem::path Cr3Read::made_;

TEST_F(Cr3Read, WithoutAConverterAFileLibRawCannotDecodeAnswers25) {
    const auto vm = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    CImage image;
    CCrw::ReadArgs a{vm, &image, made_ / "rgb.cr3", 0, RawReadType::RAW, nullptr, {}, nullptr};
    EXPECT_EQ(CCrw::ReadDNGConverter_CR3(a), 25);
    {
        // It is the decode that fails: the tree itself would go to LibRaw.
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(a.path));
        CCR3Container tree;
        tree.SetFile(&file);
        ASSERT_EQ(tree.Analyze(), 1);
        EXPECT_TRUE(crw::NestedTree(tree, file.Size()));
    }
    CImage read;
    EXPECT_EQ(CCrw::Read(vm, &read, made_ / "rgb.cr3", 0, RawReadType::RAW, nullptr, {}, nullptr), 25);
    EXPECT_FALSE(read.HistoryNode() && read.HistoryNode()->name() == "open_canon");
    a.path = made_ / "missing.cr3";
    EXPECT_EQ(CCrw::ReadDNGConverter_CR3(a), 3);
    a.image = nullptr;
    EXPECT_EQ(CCrw::ReadDNGConverter_CR3(a), 3);
}

TEST_F(Cr3Read, AFailingConverterAnswers27AndLeavesNothing) {
    const auto vm = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath",
                                 Converter("failing one", made_ / "dng" / "cfa_rggb.dng", 1).string()));
    CImage image;
    EXPECT_EQ(CCrw::Read(vm, &image, made_ / "rgb.cr3", 0, RawReadType::RAW, nullptr, {}, nullptr), 27);
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
    // A DNG the converter made that does not read keeps the DNG reader's
    // code and is removed as well.
    ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath",
                                 Converter("truncating one", made_ / "dng" / "truncated.dng", 0).string()));
    CImage other;
    EXPECT_NE(CCrw::Read(vm, &other, made_ / "rgb.cr3", 0, RawReadType::RAW, nullptr, {}, nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}

TEST_F(Cr3Read, TheConvertersMosaicWithTheCanonCardsAndTheChipSize) {
    const auto vm = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    CImage chip;
    ASSERT_EQ(CCrw::ReadHeader(&chip, made_ / "rgb.cr3", {}, nullptr, 0), 0);
    ASSERT_GT(chip.GetOrgWidth(), 0);
    struct Case {
        const char* dng;
        CFAPattern pattern;
    };
    const Case cases[] = {{"cfa_rggb.dng", CFAPattern::RGGB}, {"cfa_gbrg.dng", CFAPattern::GBRG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dng);
        ASSERT_TRUE(CRegistry::Write("IO", "DngConverterPath",
                                     Converter(std::string("copy ") + c.dng, made_ / "dng" / c.dng, 0).string()));
        CImage image;
        ASSERT_EQ(CCrw::Read(vm, &image, made_ / "rgb.cr3", 0, RawReadType::RAW, nullptr, {}, nullptr), 0);
        EXPECT_EQ(image.GetWidth(), 64);
        EXPECT_EQ(image.GetHeight(), 48);
        EXPECT_EQ(image.GetPlanes(), 1);
        // The fixture's samples are 100 + x + 10 y.
        EXPECT_EQ(image.GetPixel(5, 7, 0), 100.0 + 5 + 70);
        EXPECT_EQ(image.GetHeader()->GetCFAPattern().value_or(CFAPattern::NONE), c.pattern);
        EXPECT_TRUE(image.IsBayerImage());
        EXPECT_EQ(image.GetSourceType(), SourceTypeInt12);
        ASSERT_EQ(image.GetLevelMax().size(), 1u);
        EXPECT_EQ(image.GetLevelMin()[0], 0.0);
        EXPECT_EQ(image.GetLevelMax()[0], 4095.0);
        // The camera's cards replaced the DNG's: the required cards from the
        // properties, none of the temporary file.
        EXPECT_GE(image.GetHeader()->Find("EXPTIME"), 0);
        EXPECT_EQ(image.GetHeader()->GetCameraModel(), "Canon EOS RP");
        EXPECT_EQ(image.GetOrgFileName(), made_ / "rgb.cr3");
        EXPECT_EQ(image.GetOrgFileFormat(), "Canon CR3");
        EXPECT_EQ(image.GetOrgWidth(), chip.GetOrgWidth());
        EXPECT_EQ(image.GetOrgHeight(), chip.GetOrgHeight());
        ASSERT_NE(image.HistoryNode(), nullptr);
        EXPECT_EQ(image.HistoryNode()->name(), "open_canon");
        EXPECT_TRUE(std::filesystem::is_empty(tmp_));
    }
    // A Bayer dark frame is subtracted once, by this path and not by the
    // DNG reader; the development runs on the converter's mosaic too.
    CImage dark(vm, DataTypeReal32, 64, 48, 1, 1.0, 0.0, true);
    ASSERT_TRUE(dark.Fill(-1, 10.0));
    dark.AllocLevel();
    dark.GetHeader()->SetCFAPattern(CFAPattern::GBRG);
    dark.SetBayerImage(true);
    CImage subtracted;
    ASSERT_EQ(CCrw::Read(vm, &subtracted, made_ / "rgb.cr3", 0, RawReadType::RAW, &dark, {}, nullptr), 0);
    EXPECT_EQ(subtracted.GetPixel(5, 7, 0), 100.0 + 5 + 70 - 10);
    // The reading's progress: begin, 65 before the conversion, 100 after
    // it, the DNG reader's own sequence inside, one end.
    ProgressLog log;
    CImage developed;
    ASSERT_EQ(CCrw::Read(vm, &developed, made_ / "rgb.cr3", 0, RawReadType::COLOR, nullptr, log.handle(), nullptr), 0);
    ASSERT_GE(log.codes.size(), 4u);
    EXPECT_EQ(log.codes[0], lumivex::PROGRESS_BEGIN);
    EXPECT_EQ(log.values[1], 65);
    EXPECT_EQ(log.values[2], 100);
    EXPECT_EQ(std::count(log.codes.begin(), log.codes.end(), lumivex::PROGRESS_BEGIN),
              std::count(log.codes.begin(), log.codes.end(), lumivex::PROGRESS_END));
    EXPECT_EQ(developed.GetPlanes(), 3);
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}

// The general decoder's path reads any file LibRaw decodes; a DNG of 12-bit
// samples stands in for a camera's CR2.
TEST_F(Cr3Read, TheGeneralDecodersPathWritesTheCardsAndDevelops) {
    const auto vm = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    const auto dng = made_ / "dng" / "cfa_grbg.dng";
    CImage mosaic;
    CCrw::ReadArgs a{vm, &mosaic, dng, 0, RawReadType::RAW, nullptr, {}, nullptr};
    ASSERT_EQ(CCrw::ReadDC_CRWCR2(a), 0);
    EXPECT_EQ(mosaic.GetPlanes(), 1);
    EXPECT_EQ(mosaic.GetPixel(5, 7, 0), 100.0 + 5 + 70);
    ASSERT_EQ(mosaic.GetLevelMax().size(), 1u);
    EXPECT_EQ(mosaic.GetLevelMax()[0], 4095.0);
    EXPECT_FALSE(mosaic.IsDevelopmentImage());
    EXPECT_FALSE(mosaic.IsSaveableFile());
    EXPECT_TRUE(mosaic.IsBayerImage());
    EXPECT_EQ(mosaic.GetOrgFileFormat(), "Canon DNG");
    EXPECT_GE(mosaic.GetHeader()->Find("EXPTIME"), 0);
    EXPECT_EQ(mosaic.GetHeader()->GetCameraModel(), "Canon EOS RP");

    CImage developed;
    a.image = &developed;
    a.rawType = RawReadType::COLOR;
    ASSERT_EQ(CCrw::ReadDC_CRWCR2(a), 0);
    EXPECT_EQ(developed.GetPlanes(), 3);
    EXPECT_EQ(developed.GetWidth(), 64);

    // Cards that cannot be read end the read with their code.
    CCrw::Paths none;
    none.properties = [](const std::filesystem::path&) { return std::unique_ptr<CanonPropertyMap>(); };
    CCrw::SetPaths(none);
    CImage failed;
    a.image = &failed;
    EXPECT_EQ(CCrw::ReadDC_CRWCR2(a), 4);
}

// LibRaw reads a CR3 tree by its content under any path: one whose parser
// never ends (ctest's timeout guards that) is refused before it.
TEST_F(Cr3Read, TheGeneralDecodersPathHandsLibRawNoTreeItCannotWalk) {
    const auto vm = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    CImage mosaic;
    CCrw::ReadArgs a{vm, &mosaic, cr3test::File("size64_zero.cr3"), 0, RawReadType::RAW, nullptr, {}, nullptr};
    EXPECT_EQ(CCrw::ReadDC_CRWCR2(a), 25);
    EXPECT_TRUE(mosaic.IsEmpty());
}

// The 32-bit reading helper's exchange, the front's peer program playing it.
TEST(Canon32BitHelper, ArgumentsAndExitCodesThroughTheFrontsExchange) {
    const auto dir = lumivex::test::MakeTempDir("crwhelper");
    const auto log = dir / "args.txt";
    ::setenv("LUMIVEX_PEER_LOG", log.c_str(), 1);
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", std::string(RAW_HELPER_PEER)));
    const auto vm = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    const std::string file = "/photos/night sky/IMG \"0001\".CR2";
    CImage image;
    CCrw::ReadArgs a{vm, &image, file, 1, RawReadType::GRAY, nullptr, {}, "読み込み 中"};
    ASSERT_EQ(CCrw::Read_CRWCR2_Use32BitSDK(a), 0);
    EXPECT_GT(image.GetWidth(), 0);
    std::ifstream in(log);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    ASSERT_GE(args.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 10),
              (std::vector<std::string>{"16", "3", file, "1", "1", "0", "0", "0", "読み込み 中"}));
    struct Row {
        const char* exit;
        int read;
    };
    for (const Row& row : {Row{"26", 26}, Row{"27", 27}, Row{"5", 4}, Row{"3", 4}, Row{"1", 4}}) {
        ::setenv("LUMIVEX_PEER_EXIT", row.exit, 1);
        CImage failed;
        a.image = &failed;
        EXPECT_EQ(CCrw::Read_CRWCR2_Use32BitSDK(a), row.read) << row.exit;
    }
    ::unsetenv("LUMIVEX_PEER_EXIT");
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", (dir / "QoxDll" / "qoxior").string()));
    EXPECT_EQ(CCrw::Read_CRWCR2_Use32BitSDK(a), 24);
    EXPECT_TRUE(CSharedMem::GetRequestId().empty());
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", std::string()));
    ::unsetenv("LUMIVEX_PEER_LOG");
}

}  // namespace
