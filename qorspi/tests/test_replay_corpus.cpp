// The replay corpus (see ReplayCorpus.h): every row run, saved, opened
// again and its head step regenerated, bit for bit; and every registered
// operation covered by a row.
#include "ReplayCorpus.h"
#include "SpiTestSupport.h"

#include "qorios/ImageReaders.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

namespace spitest {
namespace {

using lumivex::ImageProcExecResult;
using lumivex::ImageProcSpecificationManager;

std::vector<CorpusRow> AllRows() {
    auto rows = CatalogueCorpusRows();
    for (auto& row : AdjustCorpusRows()) rows.push_back(std::move(row));
    for (auto& row : CalibrationCorpusRows()) rows.push_back(std::move(row));
    for (auto& row : FinishCorpusRows()) rows.push_back(std::move(row));
    return rows;
}

// Exactly the same floats (NaN payloads included) and the same levels. The
// file's level cards are rounded to their text, so a file read back is
// compared by its pixels alone.
void ExpectSameImage(const CZylImage& expected, const CZylImage& actual, const std::string& what, bool levels = true) {
    ASSERT_EQ(expected.GetWidth(), actual.GetWidth()) << what;
    ASSERT_EQ(expected.GetHeight(), actual.GetHeight()) << what;
    ASSERT_EQ(expected.GetPlanes(), actual.GetPlanes()) << what;
    const auto a = Pixels(expected), b = Pixels(actual);
    ASSERT_EQ(a.size(), b.size()) << what;
    std::size_t differ = 0, first = a.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            if (first == a.size()) first = i;
            ++differ;
        }
    EXPECT_EQ(differ, 0u) << what << ": first differing sample " << first << " of " << a.size()
                          << (first < a.size()
                                  ? " (" + std::to_string(a[first]) + " vs " + std::to_string(b[first]) + ")"
                                  : std::string());
    for (int p = 0; levels && p < expected.GetPlanes(); ++p) {
        EXPECT_EQ(expected.GetLevelMin(p), actual.GetLevelMin(p)) << what << ": level minimum of plane " << p;
        EXPECT_EQ(expected.GetLevelMax(p), actual.GetLevelMax(p)) << what << ": level maximum of plane " << p;
    }
}

ImageProcExecResult RunRow(const CorpusRow& row, CZylImage& result, std::vector<std::unique_ptr<CZylImage>>& sources) {
    auto& registry = ImageProcSpecificationManager::Instance();
    const auto params = row.params();
    const auto& op = row.operation;
    if (registry.is_open_image(op))
        return registry.execute_open_image(op, &result, Fixture(row.sources.at(0)), params, nullptr);
    if (registry.is_generate_image(op)) return registry.execute_generate_image(op, &result, params, nullptr);
    for (const auto& name : row.sources) {
        auto image = std::make_unique<CZylImage>();
        const auto opened = registry.execute_open_image("open_fits", image.get(), Fixture(name), {}, nullptr);
        if (opened != ImageProcExecResult::Success) return opened;
        sources.push_back(std::move(image));
    }
    if (row.in_place) {
        if (!result.CopyImage(*sources.at(0), CZylImage::ProgressTarget{}, nullptr))
            return ImageProcExecResult::MemoryError;
        if (registry.is_unary(op)) return registry.execute_unary(op, &result, params, nullptr);
        return registry.execute_binary(op, &result, sources.at(1).get(), params, nullptr);
    }
    if (registry.is_unary(op)) return registry.execute_unary(op, &result, sources.at(0).get(), params, nullptr);
    if (registry.is_binary(op))
        return registry.execute_binary(op, &result, sources.at(0).get(), sources.at(1).get(), params, nullptr);
    return registry.execute_ternary(op, &result, sources.at(0).get(), sources.at(1).get(), sources.at(2).get(), params,
                                    nullptr);
}

class ReplayCorpus : public ::testing::TestWithParam<CorpusRow> {
protected:
    void SetUp() override { EnsureCatalogue(); }
};

TEST_P(ReplayCorpus, ReplaysBitForBit) {
    const CorpusRow& row = GetParam();
    auto& registry = ImageProcSpecificationManager::Instance();
    ASSERT_TRUE(registry.is_defined(row.operation)) << row.operation << " is not registered";
    // The policy stays the row's until the replay is done.
    struct PolicyScope {
        CVmManager::AllocationPolicy kept;
        explicit PolicyScope(const std::optional<CVmManager::AllocationPolicy>& policy)
            : kept(Manager()->GetAllocationPolicy()) {
            if (policy) Manager()->SetAllocationPolicy(*policy);
        }
        ~PolicyScope() { Manager()->SetAllocationPolicy(kept); }
    } policy(row.policy);

    CZylImage result;
    std::vector<std::unique_ptr<CZylImage>> sources;
    ASSERT_EQ(RunRow(row, result, sources), ImageProcExecResult::Success) << row.operation;
    const auto head = result.HistoryNode();
    ASSERT_TRUE(head);
    if (row.records_step) EXPECT_EQ(head->name(), row.operation);

    const auto dir = lumivex::test::MakeTempDir("corpus");
    const auto saved = dir / (row.operation + ".fits");
    ASSERT_EQ(registry.execute_save_image("save_fits", &result, saved), ImageProcExecResult::Success);

    // A FITS save writes the rows in the order they were read in (a
    // bottom-up open's stay bottom-up in the file): they are read back so.
    lumivex::ImageParameters readBack;
    if (result.GetHeader()->GetFitsRowsBottomUp().value_or(false)) readBack.set("bottom_up", true);
    CZylImage back;
    ASSERT_EQ(registry.execute_open_image("open_fits", &back, saved, readBack, nullptr), ImageProcExecResult::Success);
    ExpectSameImage(result, back, row.operation + " saved and opened", false);
    const auto node = back.HistoryNode();
    ASSERT_TRUE(node);
    ASSERT_EQ(node->name(), head->name()) << "the history read back ends elsewhere";
    // Regenerated from the steps, not from the file the history was read
    // from.
    node->set_snapshot(nullptr);
    const auto replay = lumivex::generate(node, nullptr);
    ASSERT_TRUE(replay) << row.operation << " did not regenerate";
    ExpectSameImage(result, *replay, row.operation + " replayed");

    const auto check = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qorfts/tests/check_saved_history.py").string(),
         "--with-history", saved.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

std::string RowName(const ::testing::TestParamInfo<CorpusRow>& info) {
    return info.param.operation + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplayCorpus, ::testing::ValuesIn(AllRows()), RowName);

// Every processing row again, on a one-plane and a three-plane image in
// place of its grey or colour sources: a run that answers success has
// written its destination. An out-of-place destination starts as the
// source's shape holding a value no operation makes, and none of its pixels
// may keep it; an in-place run starts from the image and is not looked at.
struct PlaneRun {
    CorpusRow row;
    int planes;
};

void PrintTo(const PlaneRun& run, std::ostream* os) { *os << run.row.operation << " on " << run.planes; }

// Operations whose success leaves pixels of the destination as they were,
// by design, on images of the given plane count.
const std::map<std::pair<std::string, int>, std::string>& LeftAsTheyWere() {
    static const std::map<std::pair<std::string, int>, std::string> reasons = {
        {{"hue_adjustment", 1}, "a grey destination is left as it was, and the step is still committed"},
    };
    return reasons;
}

class WrittenOnSuccess : public ::testing::TestWithParam<PlaneRun> {
protected:
    void SetUp() override { EnsureCatalogue(); }
};

constexpr float kUnwritten = -7777.25f;

TEST_P(WrittenOnSuccess, EveryPixelOfTheDestination) {
    const PlaneRun& run = GetParam();
    auto& registry = ImageProcSpecificationManager::Instance();
    const auto& op = run.row.operation;
    const std::string what = op + " on " + std::to_string(run.planes) + " plane(s)";
    // Opens and generators have no source to stand in for.
    if (registry.is_open_image(op) || registry.is_generate_image(op) || run.row.sources.empty()) return;
    const std::string like = run.planes == 1 ? "gray.fits" : "color.fits";
    std::vector<std::unique_ptr<CZylImage>> sources;
    for (const auto& name : run.row.sources) {
        auto image = std::make_unique<CZylImage>();
        const std::string used = name == "gray.fits" || name == "color.fits" ? like : name;
        ASSERT_EQ(registry.execute_open_image("open_fits", image.get(), Fixture(used), {}, nullptr),
                  ImageProcExecResult::Success)
            << used;
        sources.push_back(std::move(image));
    }
    const auto params = run.row.params();
    CZylImage dst;
    ASSERT_TRUE(dst.CopyImage(*sources.at(0), CZylImage::ProgressTarget{}, nullptr));
    ImageProcExecResult result;
    if (run.row.in_place) {
        result = registry.is_unary(op) ? registry.execute_unary(op, &dst, params, nullptr)
                                       : registry.execute_binary(op, &dst, sources.at(1).get(), params, nullptr);
        if (result == ImageProcExecResult::Success) EXPECT_TRUE(dst.HistoryNode()) << what;
        return;
    }
    for (int p = 0; p < dst.GetPlanes(); ++p)
        for (int y = 0; y < dst.GetHeight(); ++y)
            for (int x = 0; x < dst.GetWidth(); ++x) dst.SetPixelGrayRaw(x, y, kUnwritten, p);
    if (registry.is_unary(op))
        result = registry.execute_unary(op, &dst, sources.at(0).get(), params, nullptr);
    else if (registry.is_binary(op))
        result = registry.execute_binary(op, &dst, sources.at(0).get(), sources.at(1).get(), params, nullptr);
    else
        result = registry.execute_ternary(op, &dst, sources.at(0).get(), sources.at(1).get(), sources.at(2).get(),
                                          params, nullptr);
    if (result != ImageProcExecResult::Success || LeftAsTheyWere().count({op, run.planes})) return;
    const auto pixels = Pixels(dst);
    const auto kept = std::count(pixels.begin(), pixels.end(), kUnwritten);
    EXPECT_FALSE(pixels.empty()) << what << ": success with an empty destination";
    EXPECT_EQ(kept, 0) << what << ": success leaves " << kept << " of " << pixels.size() << " pixels unwritten";
}

std::vector<PlaneRun> PlaneRuns() {
    std::vector<PlaneRun> runs;
    for (auto& row : AllRows())
        for (int planes : {1, 3}) runs.push_back({row, planes});
    return runs;
}

std::string PlaneRunName(const ::testing::TestParamInfo<PlaneRun>& info) {
    return info.param.row.operation + "_" + std::to_string(info.param.planes) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, WrittenOnSuccess, ::testing::ValuesIn(PlaneRuns()), PlaneRunName);

bool ReaderRegistered(const std::string& name);

TEST(ReplayCorpusCoverage, EveryRegisteredOperationHasARow) {
    EnsureCatalogue();
    std::set<std::string> covered;
    for (const auto& row : AllRows()) covered.insert(row.operation);
    auto& registry = ImageProcSpecificationManager::Instance();
    std::vector<std::string> missing, pending;
    const auto note = [&](const std::string& name) {
        if (covered.count(name) || name == "Image") return;
        // Its step holds the image in memory by design.
        if (name == "from_clipboard") return;
        // Its area is the run's partial rectangle, which the rows do not
        // give (its replay from the step it records is tested by itself).
        if (name == "inpaint") return;
        missing.push_back(name);
    };
    const auto open = [&](const std::string& name) {
        if (!covered.count(name) && !ReaderRegistered(name)) {
            pending.push_back(name);
            return;
        }
        note(name);
    };
    registry.walk_open_image([&](const std::string& name, const auto&, const auto&) { open(name); });
    registry.walk_unary([&](const std::string& name, const auto&, const auto&) { note(name); });
    registry.walk_binary([&](const std::string& name, const auto&, const auto&) { note(name); });
    registry.walk_ternary([&](const std::string& name, const auto&, const auto&) { note(name); });
    for (const char* name : {"from_twain", "from_clipboard"})
        if (registry.is_defined(name)) open(name);
    std::string list;
    for (const auto& name : pending) list += " " + name;
    if (!pending.empty()) std::cout << "opens whose reader has not registered:" << list << "\n";
    std::string absent;
    for (const auto& name : missing) absent += " " + name;
    EXPECT_TRUE(missing.empty()) << "registered without a corpus row:" << absent;
}

const std::map<std::string, int>& OpenReaderTypes() {
    namespace T = ImageFileType;
    static const std::map<std::string, int> types = {
        {"open_mutoh", T::kMutohMtf},
        {"open_sbig", T::kSbig},
        {"open_canon", T::kCrw},
        {"open_jpeg", T::kJpeg},
        {"open_bmp", T::kBmp},
        {"open_nikon", T::kNef},
        {"open_fujifilm", T::kRaf},
        {"open_olympus", T::kOrf},
        {"open_pentax", T::kPef},
        {"open_minolta", T::kMrw},
        {"open_sony", T::kArw},
        {"open_dng", T::kDng},
        {"open_gif", T::kGif},
        {"open_photocd", T::kPhotoCd},
        {"open_raw", T::kByteImage},
        {"open_bitran", T::kBitran},
        {"from_twain", T::kTwain},
        // The movies the corpus names are not at hand: their frames never read.
        {"movie_frame", -1},
    };
    return types;
}

// Whether the reader behind an operation has registered.
bool ReaderRegistered(const std::string& name) {
    const auto type = OpenReaderTypes().find(name);
    if (type == OpenReaderTypes().end()) return true;
    if (type->second < 0) return false;
    if (type->second == ImageFileType::kBitran) return bool(lumivex::ImageReaders::GetBitranFunctions().read);
    return bool(lumivex::ImageReaders::Get(type->second).read);
}

}  // namespace
}  // namespace spitest
