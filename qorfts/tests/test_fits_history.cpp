// What a read makes of the file beyond its pixels: the display levels it
// carries, the "open_fits" step, and the processing history an earlier save
// stored in it.
#include "FitsTestSupport.h"

#include "qorreg/Config.h"
#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/FITSHistoryParser.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/HashGenerator.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/StoredHistory.h"
#include "qorcim/ZylImageProcHistory.h"

#include <functional>

#include <chrono>
#include <set>
#include <sstream>

using namespace fitstest;

namespace {

using Policy = CVmManager::AllocationPolicy;

// Big-endian 16-bit data of `planes` planes of 4 x 3 pixels, values
// base + plane * 100 + index.
std::string Data16(int planes, int base) {
    std::string data;
    for (int p = 0; p < planes; ++p)
        for (int i = 0; i < 12; ++i) {
            const int v = base + p * 100 + i;
            data.push_back(static_cast<char>((v >> 8) & 0xff));
            data.push_back(static_cast<char>(v & 0xff));
        }
    data.resize((data.size() + 2879) / 2880 * 2880, '\0');
    return data;
}

std::vector<std::string> Mandatory(int planes) {
    std::vector<std::string> cards{"SIMPLE  =                    T", "BITPIX  =                   16"};
    if (planes > 1) {
        cards.insert(cards.end(), {"NAXIS   =                    3", "NAXIS1  =                    4",
                                   "NAXIS2  =                    3", "NAXIS3  =                    3"});
    } else {
        cards.insert(cards.end(), {"NAXIS   =                    2", "NAXIS1  =                    4",
                                   "NAXIS2  =                    3"});
    }
    return cards;
}

struct LevelCase {
    const char* name;
    int planes;
    std::vector<std::string> cards;
    bool own;
    std::vector<std::pair<double, double>> levels;  // per plane
};

class ReadLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ReadLevels, ComeFromTheFileOrTheData) {
    const LevelCase& c = GetParam();
    std::vector<std::string> cards = Mandatory(c.planes);
    cards.insert(cards.end(), c.cards.begin(), c.cards.end());
    const fs::path p = lumivex::test::MakeTempDir("fits-levels") / "levels.fits";
    WriteBytes(p, HeaderBytes(cards) + Data16(c.planes, 1000));
    const auto manager = MakeManager(Policy::PerPlane);
    CImage image;
    ASSERT_EQ(CFits::Read(manager, &image, p, 1, 0, nullptr, CFits::Method::AUTO, 0), FitsResult::kOk);
    EXPECT_EQ(image.HasOwnLevel(), c.own);
    ASSERT_EQ(c.levels.size(), static_cast<std::size_t>(image.GetPlanes()));
    for (int i = 0; i < image.GetPlanes(); ++i) {
        EXPECT_EQ(image.GetLevelMin(i), c.levels[i].first) << "plane " << i;
        EXPECT_EQ(image.GetLevelMax(i), c.levels[i].second) << "plane " << i;
    }
}

// The data of plane p run from 1000 + 100 p to 1011 + 100 p.
INSTANTIATE_TEST_SUITE_P(
    Cards, ReadLevels,
    ::testing::Values(
        LevelCase{"DefaultsFromTheData", 3, {}, false, {{1000, 1011}, {1100, 1111}, {1200, 1211}}},
        LevelCase{"BayerSourceRange",
                  1,
                  {"QO-MTYPE= 'Bayer               '", "QO-ORGBP=                   14"},
                  false,
                  {{0, 16383}}},
        LevelCase{
            "StoredLevelsKeptWhenOnePlaneMeetsItsData",
            3,
            {"QO-LMIN1=                    0", "QO-LMAX1=                   10", "QO-LMIN2=                 1105",
             "QO-LMAX2=                 1300", "QO-LMIN3=                    0", "QO-LMAX3=                    5"},
            true,
            {{0, 10}, {1105, 1300}, {0, 5}}},
        LevelCase{
            "StaleLevelsGiveWay",
            3,
            {"QO-LMIN1=                    0", "QO-LMAX1=                   10", "QO-LMIN2=                 5000",
             "QO-LMAX2=                 6000", "QO-LMIN3=                    0", "QO-LMAX3=                    5"},
            false,
            {{1000, 1011}, {1100, 1111}, {1200, 1211}}},
        LevelCase{"BlackAndWhiteCards",
                  3,
                  {"CBLACK  =                 1003", "CWHITE  =                 1150"},
                  true,
                  {{1003, 1150}, {1003, 1150}, {1003, 1150}}},
        LevelCase{"BlackWithoutWhite", 1, {"CBLACK  =                 1003"}, false, {{1000, 1011}}},
        LevelCase{"GammaAloneIsNoStoredLevel", 1, {"QO-LGMM1=                  2.2"}, false, {{1000, 1011}}}),
    [](const auto& param) { return std::string(param.param.name); });

// The steps of a history from its head along first sources: names and
// parameters.
std::vector<std::pair<std::string, lumivex::ImageParameters>> Chain(lumivex::ImageHistoryNode::Ptr node) {
    std::vector<std::pair<std::string, lumivex::ImageParameters>> steps;
    for (; node; node = node->get_depend(0)) steps.emplace_back(node->name(), node->params());
    return steps;
}

// The blocks of a saved file in order: id and statements.
using Blocks = std::vector<std::pair<std::string, std::vector<std::string>>>;
Blocks BlocksOf(const fs::path& p) {
    lumivex::FITSHistoryParser parser(lumivex::FITSHistoryParser::FITS_CARD);
    parser.parse(HeaderCards(p));
    Blocks blocks;
    for (const std::string& id : parser.history_ids()) blocks.emplace_back(id, parser.statements(id));
    return blocks;
}

class FitsHistory : public ::testing::Test {
protected:
    void TearDown() override {
        config->remove("History", "InheritHistory");
        config->remove("History", "OutputFITSHistory");
    }

    // An image with two recorded steps, saved.
    fs::path SaveProcessed(const std::string& name) {
        processed = MakeImage(manager, DataTypeInt16, 16, 12, 1, 42);
        processed->InplaceProcessingScope("noise_reduction", lumivex::ImageParameters().set("strength", 0.5)).commit();
        processed->InplaceProcessingScope("stretch", lumivex::ImageParameters().set("gamma", 2.2).set("linked", true))
            .commit();
        const fs::path p = dir / name;
        EXPECT_EQ(CFits::Write(processed.get(), p, 0), FitsResult::kOk);
        return p;
    }

    std::unique_ptr<CImage> Open(const fs::path& p, int verify) {
        auto image = std::make_unique<CImage>();
        EXPECT_EQ(CFits::Read(manager, image.get(), p, 1, 0, nullptr, CFits::Method::AUTO, verify), FitsResult::kOk);
        return image;
    }

    static int BlockCount(const fs::path& p) {
        int blocks = 0;
        const std::string start = lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY +
                                  lumivex::FITSHistoryGenerator::PREFIX_HEADER_HISTORY_VER;
        for (const std::string& card : HeaderCards(p)) blocks += card.compare(0, start.size(), start) == 0;
        return blocks;
    }

    std::shared_ptr<lumivex::Config> config = lumivex::Config::DefaultConfig();
    std::shared_ptr<CVmManager> manager = MakeManager(Policy::PerPlane);
    fs::path dir = lumivex::test::MakeTempDir("fits-history");
    std::unique_ptr<CImage> processed;
};

TEST_F(FitsHistory, SavedHistoryReopensWhenThePixelsMatch) {
    const fs::path p = SaveProcessed("kept.fits");
    const auto saved = processed->HistoryNode();
    auto image = Open(p, 1);
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->uuid(), saved->uuid());
    EXPECT_EQ(Chain(head), Chain(saved));
    EXPECT_EQ(head->payload_digest(), image->ComputePayloadDigest());
    ASSERT_TRUE(head->snapshot());
    EXPECT_EQ(head->snapshot()->name(), "open_fits") << "the file is the saved result of the head";

    // Saved again, the file holds one block: the one it continues is
    // replaced; and it opens as the same history once more.
    const fs::path again = dir / "again.fits";
    ASSERT_EQ(CFits::Write(image.get(), again, 0), FitsResult::kOk);
    EXPECT_EQ(BlockCount(again), 1);
    auto reopened = Open(again, 1);
    EXPECT_EQ(reopened->HistoryNode()->uuid(), saved->uuid());
    EXPECT_EQ(Chain(reopened->HistoryNode()), Chain(saved));
}

TEST_F(FitsHistory, ChangedPixelsAddAnExternalEdit) {
    const fs::path p = SaveProcessed("edited.fits");
    const auto saved = processed->HistoryNode();
    // Another program changes one pixel and keeps the cards.
    std::string bytes = ReadBytes(p);
    const std::size_t data = bytes.size() - 2880;  // the data fit one block
    bytes[data + 1] = static_cast<char>(bytes[data + 1] ^ 0x01);
    WriteBytes(p, bytes);

    auto checked = Open(p, 1);
    const auto head = checked->HistoryNode();
    EXPECT_EQ(head->name(), "external_edit");
    ASSERT_EQ(head->depend_count(), 1u);
    EXPECT_EQ(Chain(head->get_depend(0)), Chain(saved));
    EXPECT_NE(head->get_depend(0)->uuid(), saved->uuid());
    ASSERT_TRUE(head->snapshot());
    EXPECT_EQ(head->snapshot()->name(), "open_fits");

    // Unchecked, the stored history is taken as it is.
    auto unchecked = Open(p, 0);
    EXPECT_EQ(unchecked->HistoryNode()->uuid(), saved->uuid());
}

TEST_F(FitsHistory, InheritanceOffKeepsTheOpenStep) {
    const fs::path p = SaveProcessed("off.fits");
    config->set("History", "InheritHistory", false);
    auto image = Open(p, 1);
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->isOpenImageNode());
    EXPECT_EQ(head->name(), "open_fits");
    EXPECT_TRUE(head->is_root());
}

// The open hashes the file beside the pixel read (large files on a second
// reading thread as well): the step's digest is the file's SHA-1 all the
// same, for whole-plane and fixed-size blocks, also when the file changed
// since an earlier open of the same path.
TEST_F(FitsHistory, OpenStepDigestIsTheFilesSha1) {
    config->set("History", "InheritHistory", false);
    const fs::path p = dir / "large.fits";
    for (const Policy policy : {Policy::PerPlane, Policy::FixedSize}) {
        for (const std::uint32_t seed : {7u, 8u}) {
            SCOPED_TRACE(testing::Message() << "policy " << int(policy) << " seed " << seed);
            ASSERT_EQ(CFits::Write(MakeImage(manager, DataTypeReal32, 1500, 1600, 1, seed).get(), p, 0), 0);
            const auto sha1sum = lumivex::test::RunChild({"/usr/bin/sha1sum", p.string()});
            ASSERT_EQ(sha1sum.exit_code, 0);
            CImage image;
            ASSERT_EQ(CFits::Read(MakeManager(policy, 262144), &image, p, 1, 0, nullptr, CFits::Method::AUTO, 0), 0);
            const auto head = image.HistoryNode();
            ASSERT_TRUE(head && head->isOpenImageNode());
            EXPECT_EQ(head->asOpenImageNode()->digest(), "sha1:" + sha1sum.out.substr(0, 40));
        }
    }
}

// The open does not hash the file: the step's SHA-1 is taken when the
// history first asks for it, and is that of the file as it was opened. A
// file written again since (another time) gives no digest, and the step
// cannot be verified, rather than the digest of pixels it never showed.
TEST_F(FitsHistory, OpenStepDigestIsTakenWhenAskedFor) {
    config->set("History", "InheritHistory", false);
    const fs::path p = dir / "lazy.fits";
    ASSERT_EQ(CFits::Write(MakeImage(manager, DataTypeReal32, 64, 48, 1, 3).get(), p, 0), 0);
    const auto sha1sum = lumivex::test::RunChild({"/usr/bin/sha1sum", p.string()});
    ASSERT_EQ(sha1sum.exit_code, 0);
    CImage asked, rewritten;
    ASSERT_EQ(CFits::Read(manager, &asked, p, 1, 0, nullptr, CFits::Method::AUTO, 0), 0);
    ASSERT_EQ(CFits::Read(manager, &rewritten, p, 1, 0, nullptr, CFits::Method::AUTO, 0), 0);
    const auto asked_open = asked.HistoryNode()->asOpenImageNode();
    const auto rewritten_open = rewritten.HistoryNode()->asOpenImageNode();
    ASSERT_TRUE(asked_open && rewritten_open);
    EXPECT_EQ(asked_open->digest(), "sha1:" + sha1sum.out.substr(0, 40));
    EXPECT_TRUE(asked_open->validate_path(true));

    ASSERT_EQ(CFits::Write(MakeImage(manager, DataTypeReal32, 64, 48, 1, 4).get(), p, 0), 0);
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(5));
    EXPECT_EQ(rewritten_open->digest(), "");
    EXPECT_FALSE(rewritten_open->validate_path(true));
    EXPECT_FALSE(asked_open->validate_path(true)) << "the recorded digest is checked against the file now";
}

TEST_F(FitsHistory, OpenStepRecordsTheRequest) {
    std::vector<std::string> cards = Mandatory(1);
    cards.push_back("ROWORDER= 'TOP-DOWN'");
    const fs::path p = dir / "request.fits";
    WriteBytes(p, HeaderBytes(cards) + Data16(1, 0));
    CImage image;
    ASSERT_EQ(CFits::Read(manager, &image, p, 0, 1, nullptr, CFits::Method::FORCE_RAW, 0), FitsResult::kOk);
    const auto head = image.HistoryNode();
    ASSERT_TRUE(head && head->isOpenImageNode());
    EXPECT_EQ(head->name(), "open_fits");
    EXPECT_FALSE(head->get_param("signed").get_bool());
    EXPECT_TRUE(head->get_param("bottom_up").get_bool()) << "the request, not the row order used";
    EXPECT_EQ(head->get_param("plane_method").get_enum_value_name(), "FORCE_RAW");
    EXPECT_FALSE(image.IsSigned());
    // The card made the read top-down: line 0 is the file's first row.
    EXPECT_EQ(image.GetPixel(0, 0, 0), 0.0);
}

TEST_F(FitsHistory, UnusableStoredHistoriesAreLeftAside) {
    const std::string header = lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY +
                               lumivex::FITSHistoryGenerator::PREFIX_HEADER_HISTORY_VER +
                               "10.0g id:01a29ad1-f7a7-70cc-8298-64aa7274fe6d";
    const std::string footer = lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY +
                               lumivex::FITSHistoryGenerator::PREFIX_FOOTER_HISTORY +
                               "01a29ad1-f7a7-70cc-8298-64aa7274fe6d";
    const std::vector<std::vector<std::string>> blocks{
        // Statements that are no history script.
        {header, "HISTORY   >>> img1 = ((((", "HISTORY   >>> = lumivex.processing.()", footer},
    };
    for (const auto& block : blocks) {
        std::vector<std::string> cards = Mandatory(1);
        cards.insert(cards.end(), block.begin(), block.end());
        const fs::path p = dir / "odd.fits";
        WriteBytes(p, HeaderBytes(cards) + Data16(1, 0));
        auto image = Open(p, 1);
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "open_fits") << block[1];
    }
}

// A stored history that starts from a file which is gone cannot be re-run,
// but the saved file is its result: the steps are read back and listed, the
// missing file is named, and a save continues the block it was read from.
TEST_F(FitsHistory, HistoryFromAVanishedFileIsListedAndNamesTheFile) {
    const fs::path source = dir / "source.fits";
    WriteBytes(source, HeaderBytes(Mandatory(1)) + Data16(1, 0));
    auto opened = Open(source, 0);
    ASSERT_TRUE(opened->HistoryNode()->isOpenImageNode());
    opened->InplaceProcessingScope("stretch", lumivex::ImageParameters().set("gamma", 1.5)).commit();
    const fs::path derived = dir / "derived.fits";
    ASSERT_EQ(CFits::Write(opened.get(), derived, 0), FitsResult::kOk);

    auto intact = Open(derived, 1);
    EXPECT_EQ(intact->HistoryNode()->uuid(), opened->HistoryNode()->uuid()) << "reproducible while the source exists";
    EXPECT_TRUE(intact->History()->read_notes().empty());
    fs::remove(source);
    auto orphan = Open(derived, 1);
    const auto head = orphan->HistoryNode();
    EXPECT_EQ(head->uuid(), opened->HistoryNode()->uuid());
    EXPECT_EQ(Chain(head), Chain(opened->HistoryNode()));
    ASSERT_TRUE(head->snapshot());
    EXPECT_TRUE(head->is_reproductable(true)) << "shown from the saved file";
    ASSERT_EQ(orphan->History()->read_notes().size(), 1u);
    EXPECT_NE(orphan->History()->read_notes()[0].find(source.string()), std::string::npos)
        << orphan->History()->read_notes()[0];
    EXPECT_NE(orphan->History()->read_notes()[0].find("見つかりません"), std::string::npos);

    // Saved, the file holds the block it continues, once.
    const fs::path resaved = dir / "resaved.fits";
    ASSERT_EQ(CFits::Write(orphan.get(), resaved, 0), 0);
    const Blocks blocks = BlocksOf(resaved);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first, opened->HistoryNode()->uuid());
}

// One saved history of each first step the program records (an opened
// file, a movie frame, a stacking of files, a batch calibration of a light
// by its dark and flat, a generated image, an acquired image, data held only
// in memory), each followed by two steps: opened again, the file lists every
// step, the saved file stands for the last one, and what cannot be run
// again is named with its reason.
TEST_F(FitsHistory, EveryFirstStepReadsBack) {
    const fs::path frame = dir / "frame.fits";
    WriteBytes(frame, HeaderBytes(Mandatory(1)) + Data16(1, 7));
    const fs::path other = dir / "other.fits";
    WriteBytes(other, HeaderBytes(Mandatory(1)) + Data16(1, 9));
    struct Case {
        const char* what;
        std::function<void(CImage&)> first;
        std::size_t steps;  // listed before the two that follow
        const char* note;   // a part of the one note; empty: none
    };
    const auto opened = [&](const fs::path& p) { return Open(p, 0); };
    const Case cases[] = {
        {"an opened FITS", [&](CImage& image) { image.History()->reset(opened(frame)->HistoryNode()); }, 1, ""},
        {"a movie frame",
         [&](CImage& image) {
             image.OpenImageScope("movie_frame", frame, lumivex::ImageParameters().set("frame", 3)).commit();
         },
         1, ""},
        {"a stacking of three files",
         [&](CImage& image) {
             lumivex::StackHistoryCommitter stack(&image, "sigma_clipping", {}, nullptr);
             for (int i = 0; i < 3; ++i) stack.add(frame, lumivex::ImageParameters().set("x", 0.5 * i).set("y", 0.0));
             stack.commit();
         },
         1, "「sigma_clipping」（多数枚コンポジット）は再処理できません"},
        {"a batch calibration",
         [&](CImage& image) {
             auto light = opened(frame), dark = opened(other), flat = opened(other);
             image.History()->reset(light->HistoryNode());
             image.TernaryProcessingScope("dark_flat_calibration", &image, dark.get(), flat.get(), {}).commit();
         },
         2, ""},
        {"a generated image", [&](CImage& image) { image.GenerateImageScope("Image", {}).commit(); }, 1, ""},
        {"an image from the clipboard", [&](CImage& image) { image.GenerateImageScope("from_clipboard", {}).commit(); },
         1, "「from_clipboard」は再処理できません"},
        // Read back, the data is a step that made the image, with no image
        // bound to it.
        {"data held in memory", [&](CImage& image) { image.OnMemoryDataScope("bound_image", {}).commit(); }, 1,
         "「bound_image」は再処理できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = MakeImage(manager, DataTypeInt16, 4, 3, 1, 5);
        c.first(*image);
        image->InplaceProcessingScope("set_level", lumivex::ImageParameters().set("min", 1.0).set("max", 9.0)).commit();
        image->InplaceProcessingScope("tone_curve_adjustment", lumivex::ImageParameters().set("resolution", 256))
            .commit();
        const auto saved = image->HistoryNode();
        const fs::path p = dir / "kind.fits";
        ASSERT_EQ(CFits::Write(image.get(), p, 0), FitsResult::kOk);
        auto reopened = Open(p, 1);
        const auto head = reopened->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->uuid(), saved->uuid());
        EXPECT_EQ(Chain(head), Chain(saved));
        ASSERT_TRUE(head->snapshot());
        EXPECT_TRUE(lumivex::history_paths_equal(head->snapshot()->input_file(), fs::absolute(p)));
        const auto flow = reopened->History()->flow();
        ASSERT_TRUE(flow);
        EXPECT_EQ(flow->size(), c.steps + 2 + 1) << "the steps and the saved file";
        const auto& notes = reopened->History()->read_notes();
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], c.note);
        } else {
            EXPECT_TRUE(notes.empty()) << notes.front();
        }
    }
}

// A statement that cannot be read is named, with why; the steps before it
// are still read back.
TEST_F(FitsHistory, UnreadableStatementsAreNamed) {
    const fs::path p = SaveProcessed("named.fits");
    std::vector<std::string> cards = HeaderCards(p);
    // The last statement before the footer becomes one that is no statement.
    const std::string footer =
        lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY + lumivex::FITSHistoryGenerator::PREFIX_FOOTER_HISTORY;
    std::size_t at = 0;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].compare(0, footer.size(), footer) == 0) at = i;
    ASSERT_GT(at, 0u);
    cards.insert(cards.begin() + std::ptrdiff_t(at), "HISTORY   >>> img9 = lumivex.processing.stretch(nobody)");
    cards.insert(cards.begin() + std::ptrdiff_t(at), "HISTORY   >>> img8 = ((((");
    std::string bytes = ReadBytes(p);
    const std::size_t data = bytes.size() - 2880;
    std::vector<std::string> kept;
    for (const std::string& card : cards)
        if (card.compare(0, 3, "END") != 0) kept.push_back(card);
    WriteBytes(p, HeaderBytes(kept) + bytes.substr(data));
    auto image = Open(p, 0);
    EXPECT_EQ(Chain(image->HistoryNode()), Chain(processed->HistoryNode()));
    const auto& notes = image->History()->read_notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "読み込めない履歴の文：img8 = ((((（文として読み取れません）");
    EXPECT_EQ(
        notes[1],
        "読み込めない履歴の文：img9 = lumivex.processing.stretch(nobody)（処理の元になる画像が履歴にありません）");
}

// Every file a step reads is recorded by its absolute path, whatever folder
// the program was started in; a history of an older program that names its
// file by a relative path finds it beside the saved file first, and names it
// when it is not found.
TEST_F(FitsHistory, FilesAreRecordedAbsoluteAndRelativeOnesFoundBesideTheSavedFile) {
    const fs::path sub = dir / "fix1";
    fs::create_directories(sub);
    const fs::path source = sub / "starfield.fits";
    WriteBytes(source, HeaderBytes(Mandatory(1)) + Data16(1, 3));
    const fs::path started = fs::current_path();
    fs::current_path(dir);
    auto typed = Open("fix1/starfield.fits", 0);
    lumivex::StackHistoryCommitter stack(typed.get(), "average_stack", {}, nullptr);
    stack.add(fs::path("fix1/starfield.fits"), {});
    fs::current_path(started);
    const auto open = typed->HistoryNode()->asOpenImageNode();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->input_file(), source);
    stack.commit();
    const auto entries = typed->HistoryNode()->asStackProcessingNode()->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source->asOpenImageNode()->input_file(), source);

    // An older history: the open step as it was typed.
    auto node = std::make_shared<lumivex::OpenImageNode>("open_fits", fs::path("fix1/starfield.fits"),
                                                         lumivex::ImageParameters{}, nullptr);
    node->set_digest("sha1:" + lumivex::crypto::CachedFileDigestSha1(source));
    auto old = MakeImage(manager, DataTypeInt16, 4, 3, 1, 11);
    old->History()->reset(node);
    old->InplaceProcessingScope("stretch", lumivex::ImageParameters().set("gamma", 1.5)).commit();
    const fs::path saved = dir / "saved.fits";
    ASSERT_EQ(CFits::Write(old.get(), saved, 0), FitsResult::kOk);
    bool relative = false;
    for (const std::string& card : HeaderCards(saved))
        relative = relative || card.find("open_fits(\"fix1/starfield.fits\"") != std::string::npos;
    ASSERT_TRUE(relative) << "the block names the file as typed";

    auto found = Open(saved, 1);
    ASSERT_EQ(found->HistoryNode()->uuid(), old->HistoryNode()->uuid());
    const auto root = found->HistoryNode()->get_depend(0);
    ASSERT_TRUE(root && root->asOpenImageNode());
    EXPECT_EQ(root->asOpenImageNode()->input_file(), source);
    EXPECT_TRUE(found->HistoryNode()->is_reproductable(false));
    EXPECT_TRUE(found->History()->read_notes().empty());

    fs::remove(source);
    auto missing = Open(saved, 1);
    EXPECT_EQ(missing->HistoryNode()->uuid(), old->HistoryNode()->uuid());
    ASSERT_EQ(missing->History()->read_notes().size(), 1u);
    EXPECT_EQ(missing->History()->read_notes()[0], "「open_fits」の画像ファイルが見つかりません：fix1/starfield.fits");
}

// A history that cannot be written as a block (a value of an enumeration
// nobody registered) writes none, and replaces nothing: the block it would
// have continued stays.
enum class UnlistedKind { A };

TEST_F(FitsHistory, UnwritableHistoryLeavesTheStoredBlock) {
    const fs::path p = SaveProcessed("stored.fits");
    const Blocks stored = BlocksOf(p);
    ASSERT_EQ(stored.size(), 1u);
    auto image = Open(p, 1);
    image->InplaceProcessingScope("tone", lumivex::ImageParameters().set("kind", UnlistedKind::A)).commit();
    const fs::path again = dir / "unwritable.fits";
    ASSERT_EQ(CFits::Write(image.get(), again, 0), 0);
    EXPECT_EQ(BlocksOf(again), stored);
}

// A history restored from a block without a snapshot (the file's own open
// step) and continued by a new step: the new block replaces the old one.
TEST_F(FitsHistory, ContinuedHistoryReplacesTheBlockItWasRestoredFrom) {
    const fs::path source = dir / "plain.fits";
    WriteBytes(source, HeaderBytes(Mandatory(1)) + Data16(1, 0));
    auto opened = Open(source, 0);
    const fs::path first = dir / "first.fits";
    ASSERT_EQ(CFits::Write(opened.get(), first, 0), 0);
    const std::string id = opened->HistoryNode()->uuid();

    auto reopened = Open(first, 1);
    ASSERT_EQ(reopened->HistoryNode()->uuid(), id) << "restored from the block";
    reopened->InplaceProcessingScope("stretch", lumivex::ImageParameters().set("gamma", 1.5)).commit();
    const fs::path second = dir / "second.fits";
    ASSERT_EQ(CFits::Write(reopened.get(), second, 0), 0);
    const Blocks blocks = BlocksOf(second);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first, reopened->HistoryNode()->uuid());
    EXPECT_NE(blocks[0].first, id);
}

// A stacking result handed over through a file of a working folder (the
// composite panel's result, read with one "open" step around the FITS read):
// the stored history becomes the image's by the rule of every stored
// history, with the image in hand standing for the result. The stacking step
// and its frames are the history, no step names the working file, a save
// writes one block, and so does a save of the reopened file.
TEST_F(FitsHistory, AStackHandedOverThroughAWorkingFileKeepsItsHistory) {
    const fs::path frame = dir / "frame.fits";
    WriteBytes(frame, HeaderBytes(Mandatory(1)) + Data16(1, 7));
    const fs::path work = dir / "composit";
    fs::create_directories(work);
    const fs::path result = work / "001-C003-sigma.fits";
    {
        auto stacked = MakeImage(manager, DataTypeReal32, 4, 3, 1, 5);
        lumivex::StackHistoryCommitter stack(stacked.get(), "easy_stacking", lumivex::ImageParameters().set("hot", 0.0),
                                             nullptr);
        for (int i = 0; i < 3; ++i) stack.add(frame, lumivex::ImageParameters().set("x", 0.5 * i).set("y", 0.0));
        stack.commit();
        ASSERT_EQ(CFits::Write(stacked.get(), result, 0), FitsResult::kOk);
    }
    auto image = std::make_unique<CImage>();
    {
        lumivex::ImageHistoryCommitter open = image->OpenImageScope("open", result, {});
        ASSERT_EQ(CFits::Read(manager, image.get(), result, 1, 0, nullptr, CFits::Method::AUTO, 0), FitsResult::kOk);
        open.commit();
    }
    ASSERT_EQ(image->HistoryNode()->name(), "open") << "the read alone keeps the opening of the working file";

    lumivex::StoredHistoryRestore how;
    how.result = lumivex::StoredHistoryRestore::Result::ImageInHand;
    ASSERT_TRUE(lumivex::RestoreStoredHistory(*image, how));
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head && head->isStackProcessingNode());
    EXPECT_EQ(head->name(), "easy_stacking");
    EXPECT_EQ(head->asStackProcessingNode()->entries().size(), 3u);
    const auto namesWork = [&](const lumivex::ImageHistoryNode::Ptr& from) {
        bool names = false;
        lumivex::visit_history_nodes(from, [&](const lumivex::ImageHistoryNode::Ptr& node) {
            if (const auto open = node->asOpenImageNode())
                names = names || lumivex::history_paths_equal(open->input_file(), result);
        });
        return names;
    };
    EXPECT_FALSE(namesWork(head));
    const auto& notes = image->History()->read_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "「easy_stacking」（多数枚コンポジット）は再処理できません");

    image->InplaceProcessingScope("set_level", lumivex::ImageParameters().set("min", 1.0).set("max", 9.0)).commit();
    fs::remove_all(work);  // the working folder goes at the end of the run
    const fs::path saved = dir / "edited.fits";
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save == 0 ? "saved" : "saved again");
        ASSERT_EQ(CFits::Write(image.get(), saved, 0), FitsResult::kOk);
        const Blocks blocks = BlocksOf(saved);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].first, image->HistoryNode()->uuid());
        for (const std::string& card : HeaderCards(saved))
            EXPECT_EQ(card.find(work.filename().string()), std::string::npos) << card;
    }

    auto reopened = Open(saved, 1);
    const auto again = reopened->HistoryNode();
    ASSERT_TRUE(again);
    EXPECT_EQ(Chain(again), Chain(image->HistoryNode()));
    ASSERT_TRUE(again->snapshot());
    EXPECT_TRUE(lumivex::history_paths_equal(again->snapshot()->input_file(), fs::absolute(saved)));
    EXPECT_FALSE(namesWork(again));
    const fs::path resaved = dir / "resaved.fits";
    ASSERT_EQ(CFits::Write(reopened.get(), resaved, 0), FitsResult::kOk);
    EXPECT_EQ(BlocksOf(resaved).size(), 1u);
}

// ---------------------------------------------------------------------------
// Open and save, again and again: every BITPIX, one and three planes, a file
// with a history of this program and one with only foreign HISTORY cards.

struct ResaveCase {
    ImageDataType type;
    int planes;
    bool restored;  // the first file carries a history that is restored
};

std::string ResaveName(const ::testing::TestParamInfo<ResaveCase>& info) {
    const ResaveCase& c = info.param;
    const int t = static_cast<int>(c.type);
    return (t < 0 ? "Real" + std::to_string(-t) : "Int" + std::to_string(t)) + "_" + std::to_string(c.planes) +
           (c.planes == 1 ? "Plane" : "Planes") + (c.restored ? "_Restored" : "_Foreign");
}

class Resave : public ::testing::TestWithParam<ResaveCase> {
protected:
    void TearDown() override { config->remove("History", "OutputFITSHistory"); }

    std::shared_ptr<lumivex::Config> config = lumivex::Config::DefaultConfig();
    std::shared_ptr<CVmManager> manager = MakeManager(Policy::PerPlane);
    fs::path dir = lumivex::test::MakeTempDir("fits-resave");
};

TEST_P(Resave, KeepsItsBlocksAndStaysValidFits) {
    const ResaveCase& c = GetParam();
    const std::vector<std::string> foreign{"HISTORY   Captured by QorCapture 3.1, 12 frames",
                                           "HISTORY   dark subtracted in caf\xe9 mode"};
    const std::vector<std::string> foreignWritten{Card(foreign[0]), Card("HISTORY   dark subtracted in caf? mode")};

    // The first file: a converted image, its history written or not.
    auto image = MakeImage(manager, DataTypeReal32, 7, 5, c.planes, 17);
    for (const std::string& card : foreign) image->GetHeader()->Add(card);
    ASSERT_TRUE(image->ChangeBits(DataTypeReal64, true, ImageChangeBitsLevel::Raw));
    ASSERT_TRUE(image->ChangeBits(c.type, true, ImageChangeBitsLevel::MinMax));
    config->set("History", "OutputFITSHistory", c.restored);
    const fs::path source = dir / "source.fits";
    ASSERT_EQ(CFits::Write(image.get(), source, 0), 0);
    config->set("History", "OutputFITSHistory", true);
    ASSERT_EQ(BlocksOf(source).size(), c.restored ? 1u : 0u);

    std::vector<fs::path> saved;
    Blocks first;
    fs::path from = source;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("save " + std::to_string(round));
        CImage opened;
        ASSERT_EQ(CFits::Read(manager, &opened, from, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
        ASSERT_EQ(opened.GetBitsPixel(), c.type);
        if (c.restored) {
            EXPECT_NE(opened.HistoryNode()->name(), "external_edit");
            EXPECT_EQ(opened.HistoryNode()->uuid(), image->HistoryNode()->uuid());
        }
        const fs::path to = dir / ("save" + std::to_string(round) + ".fits");
        ASSERT_EQ(CFits::Write(&opened, to, 0), 0);
        saved.push_back(to);

        const Blocks blocks = BlocksOf(to);
        std::set<std::string> ids;
        for (const auto& block : blocks) ids.insert(block.first);
        EXPECT_EQ(ids.size(), blocks.size()) << "a block is repeated";
        if (round == 1) {
            first = blocks;
            // One history: the one restored, continued, or the opened file.
            EXPECT_EQ(blocks.size(), 1u);
            if (c.restored) EXPECT_EQ(blocks, BlocksOf(source));
        } else {
            EXPECT_EQ(blocks, first) << "the blocks or their statements changed";
        }
        // The foreign cards stay, once each.
        std::vector<std::string> other;
        const std::string own = lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY + ">>> ";
        const std::string cut = lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY + "    ";
        for (const std::string& card : HeaderCards(to))
            if (card.rfind("HISTORY ", 0) == 0 && card.rfind(own, 0) != 0 && card.rfind(cut, 0) != 0)
                other.push_back(card);
        EXPECT_EQ(other, foreignWritten);

        const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", to.string()});
        EXPECT_EQ(verify.exit_code, 0) << verify.out;
        EXPECT_EQ(verify.out.rfind("verification OK", 0), 0u) << verify.out;
        from = to;
    }

    // astropy's verification, and every statement parsed by Python.
    std::vector<std::string> args{Script("check_saved_history.py")};
    for (const fs::path& p : saved) args.push_back(p.string());
    const auto check = RunPython(args);
    EXPECT_EQ(check.exit_code, 0) << check.out;
    std::istringstream lines(check.out);
    std::string line;
    int files = 0;
    while (std::getline(lines, line)) {
        ++files;
        EXPECT_NE(line.find("\t1\t1\t"), std::string::npos) << line;
    }
    EXPECT_EQ(files, 3) << check.out;
}

INSTANTIATE_TEST_SUITE_P(EveryBitpix, Resave,
                         ::testing::Values(ResaveCase{DataTypeInt8, 1, true}, ResaveCase{DataTypeInt8, 1, false},
                                           ResaveCase{DataTypeInt8, 3, true}, ResaveCase{DataTypeInt8, 3, false},
                                           ResaveCase{DataTypeInt16, 1, true}, ResaveCase{DataTypeInt16, 1, false},
                                           ResaveCase{DataTypeInt16, 3, true}, ResaveCase{DataTypeInt16, 3, false},
                                           ResaveCase{DataTypeInt32, 1, true}, ResaveCase{DataTypeInt32, 1, false},
                                           ResaveCase{DataTypeInt32, 3, true}, ResaveCase{DataTypeInt32, 3, false},
                                           ResaveCase{DataTypeReal32, 1, true}, ResaveCase{DataTypeReal32, 1, false},
                                           ResaveCase{DataTypeReal32, 3, true}, ResaveCase{DataTypeReal32, 3, false},
                                           ResaveCase{DataTypeReal64, 1, true}, ResaveCase{DataTypeReal64, 1, false},
                                           ResaveCase{DataTypeReal64, 3, true}, ResaveCase{DataTypeReal64, 3, false}),
                         ResaveName);

}  // namespace

// A save whose pixels cannot be reached fails by an exception after the
// header went out with a stand-in digest: the history the image keeps still
// carries the digest it had, never the stand-in.
TEST_F(FitsHistory, FailedSaveKeepsTheRecordedPayloadDigest) {
    auto own = MakeManager(Policy::PerPlane);
    auto image = MakeImage(own, DataTypeInt16, 16, 12, 1, 7);
    image->InplaceProcessingScope("stretch", lumivex::ImageParameters().set("gamma", 2.2)).commit();
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    const std::string before = head->payload_digest();
    own.reset();  // the store's blocks are gone with their manager
    const fs::path p = dir / "unreachable.fits";
    EXPECT_ANY_THROW(CFits::Write(image.get(), p, 0));
    EXPECT_EQ(image->HistoryNode()->payload_digest(), before);
    EXPECT_FALSE(fs::exists(p));
    for (const auto& entry : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << entry.path();
}
