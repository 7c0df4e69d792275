// The batch pixel mapping: every output equals the single-image pixel
// mapping of the same inputs, an image of another size than the map is left
// alone and listed, the map is read once while its name stays the same, and
// the colour-filter choice follows the first image.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchPixelMapping.h"

#include "qorcim/CFAPattern.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;

// The function-local static is built on the first call, and the batch, the reader and the test
// images all share that one manager.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// Loads a file as 32-bit floating point pixels. The check is an EXPECT because a fatal ASSERT
// cannot be used in a function that returns a value; a failed read is therefore reported, and the
// caller still receives the image object.
std::shared_ptr<CZylImage> Read(const std::string& path) {
    auto image = std::make_shared<CZylImage>();
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    EXPECT_EQ(CZylImageIO::ReadFile(Manager(), image.get(), path, &param, DataTypeReal32, &autoLevel, 0, 0), 1);
    return image;
}

// Each test gets a fresh folder of generated frames, a pixel map and a batch already pointed at
// both. The map is named but not read here, so MapReads counts only what the runs do.
class BatchPixelMappingRun : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "frames", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/pixel_map_oracle.py", "mapfile",
                                     P("map.fts"), "8", "6", "0", "9", "20", "47"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "expected");
        batch.Frame().Targets().m_bShowErrors = 0;
        // With this output choice and the folder added below, results go into "out" and the source
        // frames stay as they were. The first test depends on that, since it reads the sources
        // again after the run to build its expected images.
        batch.Frame().m_nOutput = 2;
        batch.Frame().m_folders.Add((dir / "out").string());
        batch.m_strMapFile = P("map.fts");
    }
    std::string P(const char* name) const { return (dir / name).string(); }
    fs::path dir = lumivex::test::MakeTempDir("pxmbatch");
    BatchPixelMapping batch{Manager()};
};

TEST_F(BatchPixelMappingRun, OutputsEqualTheSingleImageMappingAndAnotherSizeIsListed) {
    // The odd-sized image stands between the two good ones, so the output of b.fts also shows that
    // the run goes on after an image it has to leave alone.
    for (const char* n : {"a.fts", "small.fts", "b.fts"}) batch.Frame().Targets().AddFile(P(n));
    dcmtest::Prompter prompter;
    ASSERT_TRUE(batch.Run());
    EXPECT_EQ(batch.MapReads(), 1);
    auto map = Read(P("map.fts"));
    for (const char* n : {"a.fts", "b.fts"}) {
        auto image = Read(P(n));
        // The copy is taken before the mapping, so the filter gets the unmapped pixels as well as
        // the image it changes.
        CZylImage copy(*image, CImage::ProgressPtr{});
        lumivex::LentImage<CImgFilterMisc>(*image)->PixelMapping(map.get(), CFAPattern::NONE, &copy, nullptr, 0);
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), (dir / "expected" / n).string(), 0), 1);
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "equal",
                                     (dir / "out" / n).string(), (dir / "expected" / n).string(), "pixel_mapping"});
        EXPECT_EQ(r.exit_code, 0) << n << ": " << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "out/small.fts"));
    ASSERT_EQ(batch.Results().size(), 1u);
    // The row is taken from the result and checked by file name, not assumed from the order of
    // adding. The summary counts rows from one, so a row of 1 would be printed as 2.
    const int smallRow = batch.Results()[0].row;
    EXPECT_EQ(fs::path(batch.Frame().Targets().GetPathName(smallRow)).filename(), "small.fts");
    EXPECT_EQ(batch.Results()[0].result, BatchPixelMapping::kMapSizeDiffers);
    EXPECT_EQ(batch.Summary(),
              "以下を確認ください。\n\n処理できなかった画像 ： 1 / 3 枚\n\n[" + std::to_string(smallRow + 1) +
                  " ： small.fts]\n\u3000\u30FBピクセルマッピングデータの画像サイズが対象画像と異なります");

    // The map in memory serves while the name is the same in any case; a
    // new name reads the new file, and one that cannot be read ends the run
    // before its first row.
    std::string upper = P("map.fts");
    // Only the last seven characters change, turning map.fts into MAP.FTS while the folder keeps
    // its case. On a case-sensitive file system no such file exists, so a run that succeeds must
    // have used the map in memory. The unsigned char parameter keeps toupper defined for bytes
    // above 127.
    std::transform(upper.end() - 7, upper.end(), upper.end() - 7, [](unsigned char c) { return std::toupper(c); });
    batch.m_strMapFile = upper;
    ASSERT_TRUE(batch.Run());
    EXPECT_EQ(batch.MapReads(), 1);
    // The copy has the same content, so the second read can only come from the changed name.
    fs::copy_file(P("map.fts"), P("map2.fts"));
    batch.m_strMapFile = P("map2.fts");
    ASSERT_TRUE(batch.Run());
    EXPECT_EQ(batch.MapReads(), 2);
    batch.m_strMapFile = P("nomap.fts");
    // The earlier runs left their outputs here. The folder is emptied so that finding it empty
    // afterwards proves the failed run wrote nothing.
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    EXPECT_FALSE(batch.Run());
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(BatchPixelMappingRun, ThePatternAndTheFilterControlsFollowTheImages) {
    auto mosaic = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    mosaic->SetBayerImage(true);
    auto honeycomb = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    honeycomb->SetHoneyCombImage(true);
    auto grey = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    auto colour = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 8, 6, 3, 1.0, 0.0, 1);
    // The first three fields are copied into m_bCFA, m_nCFA and m_nCFAManual. An expected pattern
    // of 0 with flag 0 means no pattern is wanted, while 0 with another flag gives the reason none
    // could be had.
    struct Case {
        int option, choice, manual;
        const CZylImage* image;
        int pattern;
        std::uint64_t flag;
    } cases[] = {
        {0, 1, 12, mosaic.get(), 0, 0},
        {1, 1, 1, mosaic.get(), 1, 0},
        {1, 1, 12, mosaic.get(), 0, BatchPixelMapping::kKindMismatch},
        {1, 1, 3, honeycomb.get(), 0, BatchPixelMapping::kKindMismatch},
        {1, 1, 3, grey.get(), 3, 0},
        {1, 1, 0, grey.get(), 0, BatchPixelMapping::kNoPattern},
        {1, 0, 1, mosaic.get(), 0, BatchPixelMapping::kNoAutoPattern},  // no camera to tell it
        {1, 2, 1, mosaic.get(), 0, BatchPixelMapping::kBadFilterChoice},
    };
    for (const auto& c : cases) {
        batch.m_bCFA = c.option;
        batch.m_nCFA = c.choice;
        batch.m_nCFAManual = c.manual;
        // Reset for every case, so a flag left by the case before cannot satisfy the check.
        std::uint64_t flag = 0;
        EXPECT_EQ(batch.PatternOf(*c.image, flag), c.pattern) << c.manual;
        EXPECT_EQ(flag, c.flag) << c.manual;
    }

    batch.m_bCFA = 1;
    batch.m_nCFA = 0;
    // A three-plane image and no image at all both switch every control off, even with the option
    // set.
    auto e = batch.UpdateFilter(colour.get());
    EXPECT_FALSE(e.option || e.automatic || e.manual || e.pattern);
    e = batch.UpdateFilter(nullptr);
    EXPECT_FALSE(e.option || e.automatic || e.manual || e.pattern);
    e = batch.UpdateFilter(grey.get());  // no pattern to detect: the manual choice
    EXPECT_TRUE(e.option && !e.automatic && e.manual && e.pattern);
    // UpdateFilter changes the batch as well as reporting the controls: the automatic choice 0 set
    // above has become the manual choice 1.
    EXPECT_EQ(batch.m_nCFA, 1);
    batch.m_bCFA = 0;
    e = batch.UpdateFilter(mosaic.get());
    // With the option off only the option itself stays enabled, so the user can still turn it on.
    EXPECT_TRUE(e.option && !e.automatic && !e.manual && !e.pattern);
}

}  // namespace
