#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchBrighter.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>

namespace {

using namespace lumivex::bt;

constexpr int kFrames = 5, kWidth = 17, kHeight = 13;

class BrighterTest : public ::testing::Test {
protected:
    // Frames and expectations with the frame `unchecked` left out.
    void Write(int unchecked) {
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/brighter_oracle.py",
                                                dir.string(), std::to_string(unchecked)});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::istringstream in(r.out);
        in.imbue(std::locale::classic());
        in >> midJd;
        set.ClearImage();
        while (set.GetSize() > 0) set.DeleteImage(0);
        for (int i = 0; i < kFrames; ++i) set.AddFile((dir / ("frame" + std::to_string(i) + ".fts")).string());
        if (unchecked >= 0) set.SetUsed(unchecked, 0);
    }
    // The base (frame 0) copied into a new result, as the dialog makes it.
    std::unique_ptr<CZylImage> Base() {
        auto base = set.GetImage(0, 0, nullptr, nullptr, 0);
        auto result = std::make_unique<CZylImage>(*base);
        return result;
    }
    double Worst(const CZylImage& got, const char* name) {
        CImageSet oracle(manager);
        oracle.AddFile((dir / name).string());
        const auto expected = oracle.GetImage(0, 0, nullptr, nullptr, 0);
        EXPECT_TRUE(expected);
        if (!expected) return 1e9;
        double worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(
                    worst, std::abs(double(got.GetPixelGrayRaw(x, y, 0)) - double(expected->GetPixelGrayRaw(x, y, 0))));
        return worst;
    }
    std::filesystem::path dir = lumivex::test::MakeTempDir("brighter");
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    BatchRunState state;
    double midJd = 0;
    std::vector<int> order{0, 1, 2, 3, 4};
};

// Lighten, darken and additive lighten against numpy, with every frame
// checked and with one left out; the stack node names every frame added.
TEST_F(BrighterTest, CompositesMatchNumpy) {
    struct Case {
        int method;
        bool add;
        int count;
        const char* expected;
        const char* node;
        int sources;  // with all checked, with frame 2 left out
        int sourcesSkipped;
    } cases[] = {
        {kBrighter, false, 2, "max.fts", "brighter_stack", 4, 3},
        {kDarker, false, 2, "min.fts", "darker_stack", 4, 3},
        {kDarker, true, 2, "min.fts", "darker_stack", 4, 3},  // adding is for lighten only
        {kBrighter, true, 2, "add2.fts", "brighter_stack", 5, 4},
        {kBrighter, true, 3, "add3.fts", "brighter_stack", 4, 3},
    };
    for (int unchecked : {-1, 2}) {
        Write(unchecked);
        for (const Case& c : cases) {
            BrighterOptions o;
            o.method = c.method;
            o.add = c.add;
            o.addCount = c.count;
            auto result = Base();
            BatchBrighterStacker stacker(set, state);
            ASSERT_TRUE(state.Begin(kRunComposit));
            ASSERT_EQ(stacker.Composit(*result, 0, order, o), 1);
            state.End(kRunComposit);
            EXPECT_LT(Worst(*result, c.expected), 1e-3) << c.expected << " " << c.count << " " << unchecked;
            const auto head = result->HistoryNode();
            ASSERT_TRUE(head && head->isStackProcessingNode());
            EXPECT_EQ(head->name(), c.node);
            EXPECT_EQ(head->asStackProcessingNode()->entries().size(),
                      std::size_t(unchecked < 0 ? c.sources : c.sourcesSkipped))
                << c.expected << " " << c.count << " " << unchecked;
            const auto lines = lumivex::history_script_lines(head);
            ASSERT_FALSE(lines.empty());
            std::vector<std::string> argv{LUMIVEX_PYTHON, "-c", "import ast, sys\nfor s in sys.argv[1:]: ast.parse(s)"};
            argv.insert(argv.end(), lines.begin(), lines.end());
            const auto parsed = lumivex::test::RunChild(argv);
            EXPECT_EQ(parsed.exit_code, 0) << parsed.out;
            // The frames' span and exposures (all of them have times).
            double mid = 0;
            ASSERT_TRUE(result->GetHeader()->GetMidDateTime(&mid));
            EXPECT_NEAR(mid, midJd, 1.0 / 86400);
        }
    }
}

// With only the base checked nothing is added and the history stays the
// base's; an abort between frames commits nothing; the additive levels.
TEST_F(BrighterTest, OnlyTheBaseAbortAndLevels) {
    Write(-1);
    for (int i = 1; i < kFrames; ++i) set.SetUsed(i, 0);
    auto result = Base();
    const auto before = result->HistoryNode();
    ASSERT_EQ(BatchBrighterStacker(set, state).Composit(*result, 0, order, BrighterOptions{}), 1);
    EXPECT_EQ(result->HistoryNode(), before);
    EXPECT_EQ(Worst(*result, "frame0.fts"), 0.0);

    for (int i = 1; i < kFrames; ++i) set.SetUsed(i, 1);
    int pumped = 0;
    state.SetEventPump([&] {
        if (++pumped == 3) (void)state.Press(kRunComposit);
    });
    ASSERT_TRUE(state.Begin(kRunComposit));
    auto aborted = Base();
    const auto kept = aborted->HistoryNode();
    EXPECT_EQ(BatchBrighterStacker(set, state).Composit(*aborted, 0, order, BrighterOptions{}), 0);
    state.End(kRunComposit);
    EXPECT_EQ(aborted->HistoryNode(), kept);

    CZylImage levels(manager, DataTypeReal32, 2, 2, 1, 1.0, 0.0, 1);
    ASSERT_TRUE(levels.SetLevel(0, 5, 100));
    CZylImage colour(manager, DataTypeReal32, 2, 2, 3, 1.0, 0.0, 1);
    BatchBrighterStacker::SetAdditiveLevels(colour, levels, 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(colour.GetLevelMin(p), 15.0);
        EXPECT_EQ(colour.GetLevelMax(p), 300.0);
    }
}

// Tracing: a star drifting 2 px right and 1 px down per frame is found
// again in every frame, each search about the point found before; the
// traced points are recorded with the stack.
TEST_F(BrighterTest, TracingFollowsADriftingStar) {
    std::vector<std::unique_ptr<CZylImage>> frames;
    BatchBrighterStacker stacker(set, state);
    stacker.SetTrackedPoints({CfPoint(10, 12)});
    for (int k = 0; k < 5; ++k) {
        auto f = std::make_unique<CZylImage>(manager, DataTypeReal32, 40, 30, 1, 1.0, 0.0, 1);
        const double sx = 10 + 2 * k, sy = 12 + k;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                f->SetPixelGrayRaw(x, y, float(5 + 500 * std::exp(-((x - sx) * (x - sx) + (y - sy) * (y - sy)) / 3.0)),
                                   0);
        ASSERT_TRUE(f->SetLevel(0, 0, 505));  // the centroid weighs on the display scale
        stacker.SetStdPt(*f, 16);
        ASSERT_EQ(stacker.Tracked().size(), 1u);
        EXPECT_NEAR(stacker.Tracked()[0].fx, sx, 0.1) << k;
        EXPECT_NEAR(stacker.Tracked()[0].fy, sy, 0.1) << k;
        EXPECT_NEAR(f->GetStdPt(0).fx, sx, 0.1) << k;
    }
}

}  // namespace
