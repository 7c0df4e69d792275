/*
 * Runs the custom composite on frames with a star in them and compares the outcome with a mean
 * computed by numpy. A Python script writes the frames, the expected mean and the mid-exposure
 * time; the fixture loads the frames into an image set and copies one of them into the result as
 * the base. The run then tracks, aligns and adds the other checked frames and divides by their
 * number. BatchRunState is shared by fixture and run and carries the busy state and the abort
 * request. The tests also cover recorded history, a missing method, abort questions, star tracking
 * and the choice of the base.
 */
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/CustomComposite.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ZylImage.h"
#include "qorspi/Catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>

namespace {

using namespace lumivex::bt;

// These must agree with what custom_oracle.py writes: the count makes the file names frame0 to
// frame3, and the size bounds the pixel loops. The order list in the fixture also has one entry
// per frame.
constexpr int kFrames = 4, kWidth = 48, kHeight = 36;

class CustomCompositeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetupSpec(lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane)); }
    // Writes the frames and fills the set with them. unchecked is the index of the frame to leave
    // out, or -1 for none; the script gets it too, so that its mean and time cover the same
    // frames.
    void Write(int unchecked) {
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/custom_oracle.py",
                                                dir.string(), std::to_string(unchecked)});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::istringstream in(r.out);
        // The numbers use a decimal point whatever the global locale says.
        in.imbue(std::locale::classic());
        int sx = 0, sy = 0;
        in >> sx >> sy >> midJd;
        // The set may still hold the frames of an earlier round, so it is emptied before the new
        // files are added.
        set.ClearImage();
        while (set.GetSize() > 0) set.DeleteImage(0);
        for (int i = 0; i < kFrames; ++i) set.AddFile((dir / ("frame" + std::to_string(i) + ".fts")).string());
        if (unchecked >= 0) set.SetUsed(unchecked, 0);
    }
    // The base copied into the result, its star as its standard point and
    // the point to be tracked.
    std::unique_ptr<CImgComposit> Result(CustomCompositeRun& run, int base) {
        auto frame = set.GetImage(base, 0, nullptr, nullptr, 0);
        auto result = std::make_unique<CImgComposit>();
        // Copies the image part only; the composite's own members stay as constructed.
        static_cast<CZylImage&>(*result) = *frame;
        int x = 0, y = 0;
        (void)result->GetMaxPixel(0, nullptr, x, y);
        result->SetStdPt(0, CfPoint(x, y));
        // Off the star by less than a pixel: with the star at 20, 20.4 is truncated to 20, so the
        // search starts on the star itself.
        run.SetReferencePoints({CfPoint(x + 0.4, y + 0.7)});
        run.refTracking = true;
        return result;
    }
    double Worst(const CZylImage& got) {
        // A set of its own, so the expected mean never joins the frames being composited.
        CImageSet oracle(manager);
        oracle.AddFile((dir / "mean.fts").string());
        const auto expected = oracle.GetImage(0, 0, nullptr, nullptr, 0);
        EXPECT_TRUE(expected);
        // A huge difference makes the caller's limit fail as well, without touching a null image.
        if (!expected) return 1e9;
        double worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(
                    worst, std::abs(double(got.GetPixelGrayRaw(x, y, 0)) - double(expected->GetPixelGrayRaw(x, y, 0))));
        return worst;
    }
    std::filesystem::path dir = lumivex::test::MakeTempDir("custom");
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    BatchRunState state;
    double midJd = 0;
    std::vector<int> order{0, 1, 2, 3};
};

TEST_F(CustomCompositeTest, MethodNamesSortedWithoutRepeats) {
    CustomCompositeRun run(set, state);
    EXPECT_EQ(run.methodIndex, -1);
    run.SetMethodNames({"beta", "alpha", "beta", "Gamma"});
    // The capital comes first because the order goes by character code, not by alphabet. The index
    // moves from -1 to the first name and returns to -1 when the list is emptied.
    EXPECT_EQ(run.MethodNames(), (std::vector<std::string>{"Gamma", "alpha", "beta"}));
    EXPECT_EQ(run.methodIndex, 0);
    run.SetMethodNames({});
    EXPECT_EQ(run.methodIndex, -1);
}

// The mean of the tracked, aligned frames against numpy, the base weighted
// like the others, with every frame checked and with one left out; one
// stack node per frame added, then one division, all parsing as Python;
// the time cards of the checked frames.
TEST_F(CustomCompositeTest, MeanOfAlignedFramesMatchesNumpy) {
    for (int unchecked : {-1, 2}) {
        Write(unchecked);
        CustomCompositeRun run(set, state);
        run.SetMethodNames({"mine"});
        // -1 means no active item, so the first checked frame is taken. That is 0 in both rounds,
        // since the frame left out is 2.
        EXPECT_EQ(run.FindBase(-1, order), 0);
        auto result = Result(run, 0);
        // The run has to lie between Begin and End, or an abort request has no running job to
        // refer to.
        ASSERT_TRUE(state.Begin(kRunComposit));
        ASSERT_EQ(run.ImageProc(*result, 0, order), 1);
        state.End(kRunComposit);
        const int used = unchecked < 0 ? kFrames : kFrames - 1;
        EXPECT_EQ(run.Composited(), used);
        EXPECT_LT(Worst(*result), 1e-3) << unchecked;

        auto node = result->HistoryNode();
        ASSERT_TRUE(node);
        const auto lines = lumivex::history_script_lines(node);
        ASSERT_FALSE(lines.empty());
        int adds = 0;
        for (const auto& l : lines)
            if (l.find("processing.stack(") != std::string::npos && l.find("StackingMethod.ADD") != std::string::npos)
                ++adds;
        // The base is already in the result, so 4 frames need 3 additions; with one left out it is
        // 2. The division below still uses the full count, 4.0 or 3.0.
        EXPECT_EQ(adds, used - 1);
        EXPECT_NE(lines.back().find("arithmetic_calculation("), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("value=" + std::to_string(used) + ".0"), std::string::npos) << lines.back();
        // Each script line is a separate argument and only parsed, not executed, so each must be
        // valid Python by itself.
        std::vector<std::string> argv{LUMIVEX_PYTHON, "-c", "import ast, sys\nfor s in sys.argv[1:]: ast.parse(s)"};
        argv.insert(argv.end(), lines.begin(), lines.end());
        const auto parsed = lumivex::test::RunChild(argv);
        EXPECT_EQ(parsed.exit_code, 0) << parsed.out;

        // Replaying the recorded steps gives the same pixels.
        const auto replayed = lumivex::generate(node, nullptr);
        ASSERT_TRUE(replayed);
        double drift = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                drift = std::max(drift, std::abs(double(replayed->GetPixelGrayRaw(x, y, 0)) -
                                                 double(result->GetPixelGrayRaw(x, y, 0))));
        // Exact, unlike the 1e-3 allowed against numpy: the replay has to repeat the same
        // arithmetic on the same frames.
        EXPECT_EQ(drift, 0.0);

        double mid = 0;
        ASSERT_TRUE(result->GetHeader()->GetMidDateTime(&mid));
        // One second, expressed in days.
        EXPECT_NEAR(mid, midJd, 1.0 / 86400);
    }
}

// No valid method: the run fails at once and records nothing. An abort
// asks once during the run and, answered No, once more after it; Yes
// discards the new document and is not asked again.
TEST_F(CustomCompositeTest, MethodRequiredAndAbortAsks) {
    Write(-1);
    CustomCompositeRun run(set, state);
    auto result = Result(run, 0);
    const auto before = result->HistoryNode();
    // No method name has been set, so methodIndex is still -1. The history node must stay the same
    // object, not just an equal one.
    EXPECT_EQ(run.ImageProc(*result, 0, order), 0);
    EXPECT_EQ(result->HistoryNode(), before);

    run.SetMethodNames({"mine"});
    for (bool yes : {false, true}) {
        int asked = 0, discarded = 0, pumped = 0;
        run.hasNewDocument = true;
        run.askDiscard = [&] {
            ++asked;
            return yes;
        };
        run.discard = [&] { ++discarded; };
        // Presses once, on the second call, so the abort arrives after processing has started. The
        // callbacks capture this round's counters by reference and are therefore set anew in each
        // round.
        state.SetEventPump([&] {
            if (++pumped == 2) (void)state.Press(kRunComposit);
        });
        auto aborted = Result(run, 0);
        ASSERT_TRUE(state.Begin(kRunComposit));
        EXPECT_EQ(run.ImageProc(*aborted, 0, order), 0);
        // After No the new document still exists, so this asks again; after Yes it is gone and the
        // question is skipped. End is not called here, and the state must be idle all the same.
        run.AfterFailure();
        EXPECT_EQ(asked, yes ? 1 : 2);
        EXPECT_EQ(discarded, yes ? 1 : 0);
        EXPECT_EQ(run.hasNewDocument, !yes);
        EXPECT_FALSE(state.IsBusy());
    }
}

// Tracking searches the square of the search size around the truncated
// point; the base is the active item when checked, else the first checked
// one that reads.
TEST_F(CustomCompositeTest, TrackingAndBase) {
    Write(-1);
    CustomCompositeRun run(set, state);
    auto frame = set.GetImage(1, 0, nullptr, nullptr, 0);
    int x = 0, y = 0;
    (void)frame->GetMaxPixel(0, nullptr, x, y);
    // With the star at (20, 10) this is (17.4, 13.9), truncated to (17, 13). Rounding would start
    // from (17, 14) instead.
    run.SetReferencePoints({CfPoint(x - 2.6, y + 3.9)});  // truncated: 3 away
    run.SetStdPt(*frame);
    EXPECT_NEAR(frame->GetStdPt(0).fx, x, 1e-9);
    EXPECT_NEAR(frame->GetStdPt(0).fy, y, 1e-9);
    // The reference point follows the star, so the search in the next frame starts where this one
    // found it.
    EXPECT_NEAR(run.ReferencePoints()[0].fx, x, 1e-9);

    EXPECT_EQ(run.FindBase(2, order), 2);
    set.SetUsed(2, 0);
    set.SetUsed(0, 0);
    // The active item 2 is no longer checked, and 0 is not either, so the first checked one is 1.
    EXPECT_EQ(run.FindBase(2, order), 1);
    // Becomes item 4, which is checked but cannot be read. With the other four unchecked no base
    // remains.
    set.AddFile((dir / "missing.fts").string());
    for (int i = 0; i < kFrames; ++i) set.SetUsed(i, 0);
    EXPECT_EQ(run.FindBase(-1, {0, 1, 2, 3, 4}), -1);
}

}  // namespace
