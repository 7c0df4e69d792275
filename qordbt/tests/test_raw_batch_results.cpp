// The batches that read camera-raw files undeveloped (the Bayer development
// and the pixel mapping) write each result as FITS, beside its source or in
// the output folder, under the name the check before the run announced:
// the DNG's and the NEF's images cannot be written in their own format.
// The results are read back by astropy; the sources stay as they were.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchPixelMapping.h"
#include "qordbt/BayerBatch.h"

#include "qorcst/MessageBoxModel.h"
#include "qordng/DngLibrary.h"
#include "qorios/ImageReaders.h"
#include "qornef/NefLibrary.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;

std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

constexpr const char* kOracle = LUMIVEX_SOURCE_DIR "/qordbt/tests/raw_batch_oracle.py";

// Every file below `dir`, relative to it.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Answers every question with Yes (OK for a message) and keeps the texts.
BatchFrame::Asker Yes(std::vector<std::string>& texts) {
    return [&texts](const std::string& text, unsigned type) {
        texts.push_back(text);
        return (type & 0xF) == lumivex::MB_OK ? lumivex::IDOK : lumivex::IDYES;
    };
}

class RawBatchResults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lumivex::dng::RegisterDngLibrary();
        lumivex::nef::RegisterNefLibrary();
    }
    static void TearDownTestSuite() { lumivex::ImageReaders::Reset(); }
    void SetUp() override {
        for (const auto& [script, folder] :
             {std::pair{DNG_FIXTURE_SCRIPT, "dng"}, std::pair{NEF_FIXTURE_SCRIPT, "nef"}}) {
            const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, script, (dir / folder).string()});
            ASSERT_EQ(made.exit_code, 0) << made.out;
        }
        // A few marked positions (row-major indices) of the mosaic's size.
        const auto made =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/pixel_map_oracle.py", "mapfile",
                                     map.string(), "64", "48", "70", "1000", "3071"});
        ASSERT_EQ(made.exit_code, 0) << made.out;
    }
    fs::path dir = lumivex::test::MakeTempDir("rawbatch");
    fs::path map = dir / "map.fts";
};

TEST_F(RawBatchResults, EachResultIsFitsUnderTheAnnouncedNameInBothModes) {
    enum class Batch { Bayer, PixelMapping };
    struct Case {
        Batch batch;
        const char* fixture;  // in the generator's folder
        const char* source;   // the name listed
        int mode;
        const char* result;  // relative to the case's folder
    } cases[] = {
        {Batch::Bayer, "dng/cfa_rggb.dng", "b.dng", kOutputFolder, "out/b.fts"},
        {Batch::Bayer, "dng/cfa_rggb.dng", "b.dng", kOutputOverwrite, "b.fts"},
        {Batch::Bayer, "nef/plain.nef", "n.nef", kOutputFolder, "out/n.fts"},
        {Batch::Bayer, "nef/plain.nef", "n.nef", kOutputOverwrite, "n.fts"},
        {Batch::PixelMapping, "dng/cfa_rggb.dng", "b.dng", kOutputFolder, "out/b.fts"},
        {Batch::PixelMapping, "dng/cfa_rggb.dng", "b.dng", kOutputOverwrite, "b.fts"},
        {Batch::PixelMapping, "nef/plain.nef", "n.nef", kOutputFolder, "out/n.fts"},
        {Batch::PixelMapping, "nef/plain.nef", "n.nef", kOutputOverwrite, "n.fts"},
    };
    int number = 0;
    for (const Case& c : cases) {
        const bool bayer = c.batch == Batch::Bayer;
        const std::string row =
            std::string(bayer ? "Bayer " : "pixel mapping ") + c.source + " mode " + std::to_string(c.mode);
        const fs::path folder = dir / ("case" + std::to_string(number++));
        fs::create_directories(folder / "out");
        const fs::path source = folder / c.source;
        fs::copy_file(dir / c.fixture, source);
        const std::string before = lumivex::test::ReadBytes(source.string());

        std::vector<std::string> asked;
        BayerBatch developing(Manager());
        BatchPixelMapping mapping(Manager());
        BatchFrame& frame = bayer ? developing.Frame() : mapping.Frame();
        developing.m_nFilter = 1;
        developing.m_nFilterManual = 1;  // RGGB, the pattern of both fixtures
        mapping.m_strMapFile = map.string();
        frame.Targets().AddFile(source.string());
        frame.m_nOutput = c.mode;
        frame.m_folders.Add((folder / "out").string());
        frame.SetAsker(Yes(asked));
        // The check as OK runs it: "FITSで保存してよろしいですか？" answered Yes.
        ASSERT_TRUE(frame.CheckValue()) << row;
        EXPECT_TRUE(bayer ? developing.Run() : mapping.Run()) << row;

        std::vector<std::string> expected = {c.result, c.source};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listing(folder), expected) << row;
        EXPECT_EQ(lumivex::test::ReadBytes(source.string()), before) << row;
        const std::string result = (folder / c.result).string();
        const auto checked = bayer ? lumivex::test::RunChild({LUMIVEX_PYTHON, kOracle, "developed", result})
                                   : lumivex::test::RunChild({LUMIVEX_PYTHON, kOracle, "mapped", result,
                                                              std::string(c.fixture).substr(0, 3), map.string()});
        EXPECT_EQ(checked.exit_code, 0) << row << ": " << checked.out;
    }
}

}  // namespace
