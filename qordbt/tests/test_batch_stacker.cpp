/*
 * Runs the stacker on five small frames and compares its pixels with images that a Python script
 * computes separately. The fixture has the script write everything into a temporary directory,
 * loads the frames into one image set and reads the expected images through a second one, so they
 * never join the stack. Other tests look at what surrounds the pixels: history entries, time
 * cards, display levels and the effect of an abort. The last test wants equal bits, not a
 * tolerance, so it compares with a plain version built here on the median and sigma class.
 */
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchPreview.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/BatchStacker.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorimg/ZylImage.h"
#include "qorsys/QorSys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

using namespace lumivex::bt;

constexpr int kFrames = 5, kWidth = 24, kHeight = 25;

class StackerTest : public ::testing::Test {
protected:
    void SetUp() override { Write(false); }
    // Runs the script, takes the time span from its output and refills the set. A test may call it
    // again to replace the frames that SetUp made with ones whose last frame has no exposure.
    void Write(bool lastWithoutExposure) {
        std::vector<std::string> args{LUMIVEX_PYTHON,
                                      LUMIVEX_SOURCE_DIR "/qordbt/tests/stack_oracle.py",
                                      dir.string(),
                                      std::to_string(kFrames),
                                      std::to_string(kWidth),
                                      std::to_string(kHeight),
                                      "1.5"};
        if (lastWithoutExposure) args.push_back("NOEXP");
        const auto r = lumivex::test::RunChild(args);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::istringstream in(r.out);
        // Takes the first output line that starts with two numbers as the start and end times and
        // skips lines that do not parse. The classic locale keeps the decimal point readable
        // whatever the global locale is.
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            fields.imbue(std::locale::classic());
            if (fields >> startJd >> endJd) break;
        }
        // Without clearing, a second Write would add its five frames to the five already in the
        // set.
        set.ClearImage();
        for (int i = 0; i < kFrames; ++i) set.AddFile((dir / ("frame" + std::to_string(i) + ".fts")).string());
        set.SetRefIdx(0);
    }
    double startJd = 0, endJd = 0;
    // Appends the file to the oracle set and fetches the last entry, which is the one just added.
    // Callers assert the pointer before they use it.
    std::shared_ptr<CZylImage> Expected(const char* name) {
        oracle.AddFile((dir / name).string());
        return oracle.GetImage(oracle.GetSize() - 1, 0, nullptr, nullptr, 1);
    }
    // The result image, shaped like the reference.
    std::unique_ptr<CZylImage> Result() {
        auto result = std::make_unique<CZylImage>();
        EXPECT_TRUE(result->Create(*set.GetImage(0, 0, nullptr, nullptr, 1)));
        return result;
    }
    std::filesystem::path dir = lumivex::test::MakeTempDir("stacker");
    // Declared ahead of the two sets, since members are initialised in this order and both sets
    // take the manager in their initialisers.
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    CImageSet oracle{manager};
    BatchRunState state;
};

double Worst(const CZylImage& a, const CZylImage& b) {
    double worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, std::abs(double(a.GetPixelGrayRaw(x, y, 0)) - double(b.GetPixelGrayRaw(x, y, 0))));
    return worst;
}

// The three display modes against numpy, the frames unmoved.
TEST_F(StackerTest, PreviewModesMatchNumpy) {
    // Expected picture where a frame is compared with itself: the difference focused on reference
    // frame 0 is zero at each pixel. It also serves the unchecked frame at the end.
    auto zero = Result();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) zero->SetPixelGrayRaw(x, y, 0.0f, 0);
    auto frame2 = Expected("frame2.fts");
    auto mean = Expected("mean.fts");
    auto absdiff = Expected("absdiff.fts");
    ASSERT_TRUE(frame2 && mean && absdiff);
    BatchPreview preview(set);
    auto picture = Result();
    // With no frame focused, index -1, Compute returns 0. An unchecked frame is different: it
    // returns 1 and gives a blank picture.
    EXPECT_EQ(preview.Compute(*picture, kPreviewSource, -1, 2, CInterp::NEAREST), 0);
    const struct {
        int mode, focused;
        const CZylImage* expected;
        const char* what;
    } cases[] = {
        {kPreviewSource, 2, frame2.get(), "the focused frame"},
        {kPreviewAverage, 2, mean.get(), "the average"},
        {kPreviewDifference, 2, absdiff.get(), "the difference"},
        {kPreviewDifference, 0, zero.get(), "the difference focused on the reference"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(preview.Compute(*picture, c.mode, c.focused, 2, CInterp::NEAREST), 1) << c.what;
        EXPECT_LT(Worst(*picture, *c.expected), 2e-3) << c.what;
    }
    set.GetAt(2).bUsed = 0;  // an unchecked focused frame shows nothing
    ASSERT_EQ(preview.Compute(*picture, kPreviewSource, 2, 2, CInterp::NEAREST), 1);
    EXPECT_EQ(Worst(*picture, *zero), 0.0);
    EXPECT_EQ(BatchPreview::Title(kPreviewDifference, "x"), "位置合わせプレビュー：[差の絶対値]");
    EXPECT_EQ(BatchPreview::Title(kPreviewSource, "frame2.fts"), "位置合わせプレビュー：[frame2.fts]");
}

TEST_F(StackerTest, MethodsMatchNumpyAndAstropy) {
    struct Case {
        int method;
        const char* expected;
        const char* operation;
    } cases[] = {
        {kStackAdd, "sum.fts", "additive_stack"},
        {kStackAverage, "mean.fts", "average_stack"},
        {kStackMedian, "median.fts", "median_stack"},
        {kStackSigma, "sigma.fts", "sigma_clipping"},
    };
    for (const Case& c : cases) {
        BatchStackOptions options;
        options.method = c.method;
        options.interpolation = CInterp::NEAREST;
        options.rowsPerPass = 10;  // passes 0-10, 10-20, 20-24
        auto result = Result();
        ASSERT_TRUE(state.Begin(kRunComposit));
        ASSERT_EQ(BatchStacker(set, state).ImageProc(*result, options), 1) << c.operation;
        state.End(kRunComposit);
        auto expected = Expected(c.expected);
        ASSERT_TRUE(expected);
        double worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(worst, std::abs(double(result->GetPixelGrayRaw(x, y, 0)) -
                                                 double(expected->GetPixelGrayRaw(x, y, 0))));
        EXPECT_LT(worst, 2e-3) << c.operation;

        const auto head = result->HistoryNode();
        ASSERT_TRUE(head && head->isStackProcessingNode()) << c.operation;
        EXPECT_EQ(head->name(), c.operation);
        EXPECT_EQ(head->params().size(), 0u);
        EXPECT_EQ(head->asStackProcessingNode()->entries().size(), std::size_t(kFrames));

        // The time cards centre on the span of the frames (to the second).
        double mid = 0, exposure = 0;
        ASSERT_TRUE(result->GetHeader()->GetMidDateTime(&mid));
        ASSERT_TRUE(result->GetHeader()->GetExposureTime(&exposure));
        EXPECT_NEAR(mid, (startJd + endJd) / 2, 1.0 / 86400) << c.operation;
        // Adding sums the exposures, 5 x 30 = 150 seconds, while the other three methods keep the
        // 30 of a single frame.
        EXPECT_EQ(exposure, c.method == kStackAdd ? 30.0 * kFrames : 30.0) << c.operation;
    }
}

TEST_F(StackerTest, NoTimeCardsWhenAFrameLacksItsExposureAndLevelsOfAdd) {
    Write(true);
    CZylImage result(manager, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
    ASSERT_EQ(BatchStacker(set, state).ImageProc(result, BatchStackOptions{}), 1);
    double exposure = 0;
    // Passes both when the result has no header and when its header lacks an exposure; the &&
    // keeps GetExposureTime from being called on a null header.
    EXPECT_FALSE(result.GetHeader() && result.GetHeader()->GetExposureTime(&exposure));

    CZylImage reference(manager, DataTypeReal32, 4, 4, 1, 1.0, 0.0, 1);
    ASSERT_TRUE(reference.SetLevel(0, 10, 200));
    CZylImage colour(manager, DataTypeReal32, 4, 4, 3, 1.0, 0.0, 1);
    // Adding three frames scales the display range by three, 10 to 30 and 200 to 600, and the
    // one-plane reference supplies the range for each colour plane.
    BatchStacker::SetResultLevels(colour, reference, kStackAdd, 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(colour.GetLevelMin(p), 30.0);
        EXPECT_EQ(colour.GetLevelMax(p), 600.0);
    }
    // A median stays in the range of its inputs, so the reference's 200 is taken unscaled and
    // replaces the 600 set above.
    BatchStacker::SetResultLevels(colour, reference, kStackMedian, 3);
    EXPECT_EQ(colour.GetLevelMax(2), 200.0);
}

TEST_F(StackerTest, SourceParametersAndAbort) {
    // Frame 3 is left out, so the entries are frames 0, 1, 2 and 4, and entry 2 is the turned
    // frame. Shifts are expected in each entry, also when zero, but a rotation only where it is
    // not zero.
    set.SetUsed(3, 0);
    set.GetAt(2).dRot = 0.5;
    set.GetAt(1).dX = -0.0;
    struct Case {
        int alignMethod;
        bool centre;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        BatchStackOptions options;
        options.method = kStackAverage;
        options.alignMethod = c.alignMethod;
        auto result = Result();
        ASSERT_EQ(BatchStacker(set, state).ImageProc(*result, options), 1);
        const auto& entries = result->HistoryNode()->asStackProcessingNode()->entries();
        ASSERT_EQ(entries.size(), std::size_t(kFrames - 1));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto& p = entries[k].params;
            EXPECT_TRUE(p.contains("x") && p.contains("y"));
            EXPECT_EQ(p.contains("rotate"), k == 2) << k;
            EXPECT_EQ(p.contains("cx"), c.centre);
            EXPECT_EQ(p.contains("cy"), c.centre);
            ASSERT_TRUE(entries[k].source && entries[k].source->isOpenImageNode());
        }
    }
    // An abort between frames leaves the history as it was.
    for (int method : {kStackAverage, kStackMedian}) {
        auto result = Result();
        const auto before = result->HistoryNode();
        int pumped = 0;
        // Pressing the button of the running kind asks the run to stop. The second pump call does
        // so, after which ImageProc must return 0 and leave the history node it started with. The
        // counter is local to the loop pass, so each method gets its own pump.
        state.SetEventPump([&] {
            if (++pumped == 2) state.Press(kRunComposit);
        });
        ASSERT_TRUE(state.Begin(kRunComposit));
        BatchStackOptions options;
        options.method = method;
        EXPECT_EQ(BatchStacker(set, state).ImageProc(*result, options), 0);
        state.End(kRunComposit);
        EXPECT_EQ(result->HistoryNode(), before);
    }
}

// The plain form of the sorting stacks: every frame stored by itself, band
// by band, and for the sigma rule each frame's mean and deviation summed row
// by row on one thread.
std::unique_ptr<CZylImage> PlainSortStack(CImageSet& set, const CZylImage& shape, bool sigma,
                                          const BatchStackOptions& options) {
    auto result = std::make_unique<CZylImage>();
    if (!result->Create(shape)) return nullptr;
    const auto normal = [](const CZylImage& f) {
        SNormalizeItem n;
        const double count = double(f.GetWidth()) * f.GetHeight();
        for (int p = 0; p < std::min(f.GetPlanes(), 3); ++p) {
            double sum = 0, squares = 0;
            for (int y = 0; y < f.GetHeight(); ++y) {
                const float* row = f.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
                // Floating-point sums depend on the order of addition. Each row is summed by
                // itself and then added to the total; one running sum could differ in the last
                // bits and break the bitwise comparison.
                double rowSum = 0, rowSquares = 0;
                for (int x = 0; x < f.GetWidth(); ++x) rowSum += double(row[x]), rowSquares += double(row[x]) * row[x];
                sum += rowSum;
                squares += rowSquares;
            }
            n.location[p] = sum / count;
            // Rounding can push the variance of a nearly flat plane slightly below zero, and sqrt
            // would then give NaN.
            n.scale[p] = std::sqrt(std::max(squares / count - n.location[p] * n.location[p], 0.0));
        }
        return n;
    };
    std::vector<int> frames;
    for (int i = 0; i < set.GetSize(); ++i)
        if (set.IsUsed(i)) frames.push_back(i);
    CImgMedianComposit stack(result.get(), sigma ? 1 : 0);
    if (sigma) {
        for (int i : frames) {
            const SNormalizeItem n = normal(*set.GetImage(i, 0, nullptr, nullptr, 1));
            stack.AddNormalizeParam(n.location, n.scale);
        }
        const SNormalizeItem r = normal(*set.GetImage(set.GetRefIdx(), 0, nullptr, nullptr, 1));
        stack.SetRefNormalizeParam(r.location, r.scale);
    }
    if (!stack.AllocateStoreBuffer(result.get(), int(frames.size()), options.rowsPerPass)) return nullptr;
    const int height = result->GetHeight();
    for (int s = 0; s < height; s += options.rowsPerPass) {
        // With 25 rows and 7 per pass the bands are 0-7, 7-14, 14-21 and 21-24: the last end is
        // capped at the final row index because 21 + 7 runs past the image.
        const int e = s + options.rowsPerPass < height ? s + options.rowsPerPass : height - 1;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const SImageSetItem& item = set.GetAt(frames[k]);
            // The buffer slot is k, the position among the used frames, not the index in the set,
            // as the buffer was allocated for the used frames only.
            if (!stack.Store(int(k), set.GetImage(frames[k], 0, nullptr, nullptr, 1).get(), s, e, item.dX, item.dY,
                             item.dRot, options.alignMethod != 1, 0, nullptr, options.interpolation))
                return nullptr;
        }
        if (sigma)
            stack.SigmaCalc(options.sigma, s, e);
        else
            stack.MedianCalc(s, e);
    }
    return result;
}

// The dialog's median and sigma stacks give the plain form's bits, frames
// placed by whole pixels (copied together), by fractions and turned, one
// thread or several.
TEST_F(StackerTest, SortingStacksGiveThePlainFormsBits) {
    set.GetAt(1).dX = 2, set.GetAt(1).dY = -1;
    set.GetAt(2).dX = -3;
    set.GetAt(3).dX = 0.5, set.GetAt(3).dY = 1.25;
    set.GetAt(4).dRot = 0.7;
    // The thread limit outlives the test, so it is saved here and put back at the end.
    const int threads = CParallel::GetMaxThreads();
    for (const int method : {kStackMedian, kStackSigma})
        for (const int team : {1, 3}) {
            CParallel::SetMaxThreads(team);
            BatchStackOptions options;
            options.method = method;
            options.interpolation = CInterp::BILINEAR;
            options.rowsPerPass = 7;
            auto result = Result();
            ASSERT_TRUE(state.Begin(kRunComposit));
            ASSERT_EQ(BatchStacker(set, state).ImageProc(*result, options), 1);
            state.End(kRunComposit);
            const auto plain = PlainSortStack(set, *result, method == kStackSigma, options);
            ASSERT_TRUE(plain);
            int differing = 0;
            // Counts rows whose bytes differ. Comparing bytes is stricter than comparing floats:
            // 0.0 and -0.0 are equal as values but not as bits.
            for (int y = 0; y < kHeight; ++y)
                differing +=
                    std::memcmp(result->GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr),
                                plain->GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr), sizeof(float) * kWidth) != 0;
            EXPECT_EQ(differing, 0) << method << " " << team;
        }
    CParallel::SetMaxThreads(threads);
}

}  // namespace
