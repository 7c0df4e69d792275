// The composite run: its refusals with their lines, one frame copied
// without a history node, several frames stacked into one "easy_stacking"
// node read back from the saved file by astropy, the trimming of aligned
// stacks, and the file removed again when an abort follows the write.
// Every file written passes fitsverify.
#include "qorbtc/ImgRawDevComposit.h"
#include "MotionRate.h"
#include "qordcm/PrcShift.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "platform/CLocaleText.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Ptr = std::shared_ptr<CZylImage>;

// Three small frames, astropy-written, and their float64 mean as a check
// file: f0 starts the series, f1 and f2 follow a minute apart.
const char* kMakeFrames = R"PY(
import sys
import numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(3)
frames = [rng.uniform(100.0, 4000.0, (30, 40)).astype(np.float32) for _ in range(3)]
for k, f in enumerate(frames):
    h = fits.PrimaryHDU(f)
    h.header["DATE-OBS"] = "2026-01-01T20:0%d:00" % k
    h.header["EXPTIME"] = 30.0
    h.writeto("%s/f%d.fits" % (d, k), overwrite=True)
fits.PrimaryHDU(np.mean([f.astype(np.float64) for f in frames], axis=0)).writeto(d + "/mean.fits", overwrite=True)
)PY";

// "same" when the two files hold the same pixels to the relative
// tolerance, else what differs.
const char* kCompare = R"PY(
import sys
import numpy as np
from astropy.io import fits
a = fits.getdata(sys.argv[1]).astype(np.float64)
b = fits.getdata(sys.argv[2]).astype(np.float64)
if a.shape != b.shape:
    print("shapes", a.shape, b.shape)
elif not np.allclose(a, b, rtol=float(sys.argv[3]), atol=0):
    print("max relative difference", np.max(np.abs(a - b) / np.abs(b)))
else:
    print("same")
)PY";

// The pump looks at the disk each time the run calls it and raises the abort flag once watch is
// found. With watch left empty it never aborts a run. It only raises the flag; it does not lower
// it.
struct WatchPump : IRawDevEventPump {
    fs::path watch;
    std::int32_t* flag = nullptr;
    // The abort arrives once the result file exists.
    void Pump() override {
        if (!watch.empty() && fs::exists(watch)) *flag = 1;
    }
};

// A run is prepared by SetUp, then by edits to param_ and added inputs, then by SetOutput, and
// started by Composit. Edits must come before SetOutput, which puts param_ into the output record.
// Tests that need a second run call SetUp again by hand. That replaces the compositor and resets
// the positions but leaves log_ and abort_ as they are, so a raised abort flag belongs in a test's
// last run.
class CompositDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("driver"));
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeFrames, dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 14);
        composit_ = std::make_unique<CImgRawDevComposit>(manager_);
        composit_->SetLog(&log_);
        composit_->SetAbortSettings(&abort_, 1);
        pump_.flag = &abort_;
        composit_->SetEventPump(&pump_);
        // A row is x, y, rotation and scale, here the identity. AddFrames hands out addresses into
        // these rows, so pos_ must not grow between AddFrames and Composit. The four rows are
        // enough for the three frames on disk, f0 to f2.
        pos_.assign(4, {0, 0, 0, 1});
        param_.Init();
        param_.nMethod = RAWDEVCOMPOSIT_METHOD_AVERAGE;
        param_.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
        param_.nPosInterpolation = 0;
    }
    // The motion rate is set through a free function, outside the fixture, so a value left by one
    // test could reach the next one in the same process.
    void TearDown() override { lumivex::test::SetMotionRate(0.0, 0.0); }

    static std::string Path(const std::string& name) { return (*dir_ / name).string(); }

    void AddFrames(int n) {
        for (int k = 0; k < n; ++k) {
            CImgRawDevCompositImgInfo in;
            in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
            in.strPath = Path("f" + std::to_string(k) + ".fits");
            in.pPosX = &pos_[k][0];
            in.pPosY = &pos_[k][1];
            in.pPosRotate = &pos_[k][2];
            in.pPosScale = &pos_[k][3];
            // The returned index equals k only while the compositor holds no earlier input, so
            // call this once per SetUp. A failed assertion leaves just this helper; the calling
            // test goes on.
            ASSERT_EQ(composit_->AddForInImage(&in), k);
        }
    }
    // The output: a file named `name`, or (empty name) an image in memory.
    void SetOutput(const std::string& name) {
        CImgRawDevCompositImgInfo out;
        if (name.empty()) {
            out.nIO = RAWDEVCOMPOSIT_IMG_IO_POINTER;
            out.pImage = image_ = std::make_shared<CZylImage>();
        } else {
            out.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
            out.strPath = Path(name);
            out.bOverWrite = 1;
            // No user to ask: the record's options are the ones written.
            out.writeParam.m_bShowDialog = 0;
            out.writeParam.m_bQuiet = 1;
        }
        out.param = param_;
        ASSERT_EQ(composit_->AddForOutImage(&out), 0);
    }

    std::string Last() const { return log_.GetCount() ? log_.GetLog(log_.GetCount() - 1).strText : ""; }
    bool Logged(const std::string& line) const {
        for (std::int64_t i = 0; i < log_.GetCount(); ++i)
            if (log_.GetLog(i).strText == line) return true;
        return false;
    }
    static void ExpectVerified(const std::string& path) {
        const auto v = lumivex::test::RunChild({FITSVERIFY, "-q", path});
        EXPECT_EQ(v.exit_code, 0) << path << ": " << v.out;
        // A backward search that starts at position 0 can match only there, so the output must
        // begin with these words; text in front of them fails the check even with exit code 0.
        EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << path << ": " << v.out;
    }
    static std::string Compare(const std::string& a, const std::string& b, double rtol) {
        // The exit code needs no check, because a script that fails does not print "same". The 17
        // significant digits carry the tolerance to Python without changing the double.
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kCompare, a, b, lumivex::text::format_c("%.17g", rtol)});
        // Cuts the newline that print adds: in "same\n" the last other character is at index 3, so
        // 4 characters stay. With no output the search gives npos, npos + 1 wraps to 0, and the
        // result is empty.
        return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    }
    static std::string History(const std::string& path) {
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qorbtc/tests/stack_history.py").string(),
             (lumivex::test::SourceRoot() / "qorfts/tests").string(), path, "easy_stacking"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    }

    static fs::path* dir_;
    std::shared_ptr<CVmManager> manager_;
    CImgRawDevLog log_;
    std::int32_t abort_ = 0;
    WatchPump pump_;
    // Declared after log_, abort_ and pump_, whose addresses SetUp gives it, so that it is
    // destroyed before them.
    std::unique_ptr<CImgRawDevComposit> composit_;
    CImgRawDevCompositParam param_;
    std::vector<std::array<double, 4>> pos_;
    Ptr image_;
};
fs::path* CompositDriver::dir_ = nullptr;

TEST_F(CompositDriver, RefusedRunsNameTheirReason) {
    struct Case {
        const char* what;
        int frames;
        bool output;
        void (*set)(CImgRawDevCompositParam&);
        const char* line;
        // The count after the run. Only the case without inputs keeps the starting -5, which shows
        // that the count was not written; the others get the two frames that were added.
        std::int64_t remaining;
    } cases[] = {
        {"no input", 0, true, [](CImgRawDevCompositParam&) {}, "コンポジット：入力画像が１枚もありません", -5},
        {"no output", 2, false, [](CImgRawDevCompositParam&) {}, "コンポジット：出力画像が１枚もありません", 2},
        {"method unset", 2, true, [](CImgRawDevCompositParam& p) { p.nMethod = -1; },
         "コンポジット：コンポジット方法が不正です(-1)", 2},
        {"lighten adds none", 2, true,
         [](CImgRawDevCompositParam& p) {
             p.nMethod = RAWDEVCOMPOSIT_METHOD_LIGHTEN;
             p.nBrighterAddCount = 0;
         },
         "コンポジット：比較明コンポジットで加算する画像数が不正です(0)", 2},
        {"lighten adds more than the frames", 2, true,
         [](CImgRawDevCompositParam& p) {
             p.nMethod = RAWDEVCOMPOSIT_METHOD_LIGHTEN;
             // One above the two frames added. The case before this one takes 0, so the pair tests
             // both ends of the allowed count.
             p.nBrighterAddCount = 3;
         },
         "コンポジット：比較明コンポジットで加算する画像数が不正です(3)", 2},
        {"sigma without threshold", 2, true,
         [](CImgRawDevCompositParam& p) {
             p.nMethod = RAWDEVCOMPOSIT_METHOD_SIGMA;
             p.dAvrSigmaClipping = 0.0;
         },
         "コンポジット：加算平均(σクリッピング)コンポジットでしきい値が不正です(0.000000)", 2},
        {"alignment unset", 2, true, [](CImgRawDevCompositParam& p) { p.nPosAlign = -1; },
         "コンポジット：位置合わせ方法が不正です(-1)", 2},
        {"interpolation unset", 2, true, [](CImgRawDevCompositParam& p) { p.nPosInterpolation = -1; },
         "コンポジット：位置合わせの補間方法が不正です(-1)", 2},
    };
    for (const Case& c : cases) {
        // Without a new compositor for each case the indexes that AddFrames checks would not start
        // at 0 again. This also undoes the previous case's edit to param_.
        SetUp();
        AddFrames(c.frames);
        c.set(param_);
        if (c.output) SetOutput("");
        std::int64_t remaining = -5;
        EXPECT_EQ(composit_->Composit(&remaining), RAWDEVRESULT_ERROR) << c.what;
        EXPECT_EQ(Last(), c.line) << c.what;
        EXPECT_EQ(log_.GetLog(log_.GetCount() - 1).nKind, 1) << c.what;
        EXPECT_EQ(remaining, c.remaining) << c.what;
        if (c.output) EXPECT_TRUE(image_->IsEmpty()) << c.what;
    }
    // An abort seen before anything is read.
    SetUp();
    AddFrames(2);
    SetOutput("");
    // Raised directly and not through the pump, so it is already up at the first check. The call
    // also shows that Composit takes null when the count is not wanted.
    abort_ = 1;
    EXPECT_EQ(composit_->Composit(nullptr), RAWDEVRESULT_ABORT);
    EXPECT_EQ(Last(), "<コンポジット：中断>");
}

TEST_F(CompositDriver, OneFrameIsCopiedWithoutAHistoryNode) {
    // To a file: the frame read as float and written unchanged.
    AddFrames(1);
    SetOutput("one.fits");
    std::int64_t remaining = -1;
    ASSERT_EQ(composit_->Composit(&remaining), RAWDEVRESULT_OK) << Last();
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(Last(), "<コンポジット：完了(1枚をコンポジット)>");
    EXPECT_EQ(Compare(Path("one.fits"), Path("f0.fits"), 0.0), "same");
    EXPECT_EQ(History(Path("one.fits")), "[]");
    ExpectVerified(Path("one.fits"));

    // From memory into an image: a copy, not the caller's object.
    SetUp();
    CImgRawDevCompositImgInfo in;
    in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    in.strPath = Path("f1.fits");
    CRawDevIOImage holder;
    ASSERT_TRUE(composit_->ReadImage(&in, &holder));
    const Ptr frame = holder.Get();
    in.nIO = RAWDEVCOMPOSIT_IMG_IO_POINTER;
    in.pImage = frame;
    ASSERT_EQ(composit_->AddForInImage(&in), 0);
    SetOutput("");
    ASSERT_EQ(composit_->Composit(&remaining), RAWDEVRESULT_OK);
    ASSERT_FALSE(image_->IsEmpty());
    // Both checks are needed: handing back the caller's own image would pass the byte comparison
    // alone.
    EXPECT_NE(image_.get(), frame.get());
    EXPECT_EQ(lumivex::test::InterleavedBytes(*image_), lumivex::test::InterleavedBytes(*frame));

    // An unreadable file.
    SetUp();
    const fs::path gone = *dir_ / "gone.fits";
    fs::copy_file(Path("f0.fits"), gone, fs::copy_options::overwrite_existing);
    in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    in.pImage.reset();
    in.strPath = gone.string();
    ASSERT_EQ(composit_->AddForInImage(&in), 0);
    // The file is deleted only after AddForInImage has accepted it, so the refusal comes from the
    // run and not from adding the input.
    fs::remove(gone);
    SetOutput("");
    EXPECT_EQ(composit_->Composit(&remaining), RAWDEVRESULT_ERROR);
    EXPECT_EQ(Last(), "コンポジット：入力画像が読み込めませんでした(" + gone.string() + ")");
}

TEST_F(CompositDriver, SeveralFramesGiveOneStackingNodeInContextOrder) {
    AddFrames(3);
    CImgRawDevParam dev;
    // The switches alternate between 1 and 0 in the order of the history node, so two neighbouring
    // ones written in each other's place would show. The numbers are exact in binary, which keeps
    // their printed form short and lets the node be compared as text.
    dev.bDarkProtectedMinusCount = 1;
    dev.dFlatGamma = 1.5;
    dev.dFlatOffset = 0.25;
    dev.bFlatDarkProtectedMinusCount = 0;
    dev.dHot = 0.125;
    dev.dCool = 0.0625;
    dev.bCoolImageCorrect = 1;
    dev.bLevelColorAdjust = 0;
    dev.bAutoStretch = 1;
    dev.dASFilter[0] = 0.5, dev.dASFilter[1] = 1.0, dev.dASFilter[2] = 1.5;
    composit_->SetImgRawDevParam(&dev);
    // The sources are named in the context's order, not the frames'.
    for (const char* name : {"f2.fits", "f0.fits", "f1.fits"}) composit_->AddForCtxImage(Path(name), {});
    SetOutput("stack.fits");
    std::int64_t remaining = -1;
    ASSERT_EQ(composit_->Composit(&remaining), RAWDEVRESULT_OK) << Last();
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(Last(), "<コンポジット：完了(3/3枚をコンポジット)>");
    EXPECT_TRUE(Logged(" -コンポジット方法：加算平均"));
    EXPECT_EQ(Compare(Path("stack.fits"), Path("mean.fits"), 1e-5), "same");
    // One object in the list means one node for all three frames. Its sources follow the
    // AddForCtxImage calls, f2, f0, f1, while the frames themselves were added as f0, f1, f2.
    const std::string want =
        R"([{"params": [["protected_minus_count", true], ["flat_gamma", 1.5], ["flat_offset", 0.25], )"
        R"(["flat_protected_minus_count", false], ["hot", 0.125], ["cool", 0.0625], ["cool_correction", true], )"
        R"(["level_color_adjust", false], ["auto_stretch", true], ["auto_stretch_filter", [0.5, 1.0, 1.5]]], )"
        R"("sources": [")" +
        Path("f2.fits") + R"(", ")" + Path("f0.fits") + R"(", ")" + Path("f1.fits") + R"("]}])";
    EXPECT_EQ(History(Path("stack.fits")), want);
    ExpectVerified(Path("stack.fits"));
}

TEST_F(CompositDriver, AlignedStacksAreTrimmedToWhatEveryFrameCovers) {
    // The motion moves frame k by (3 k, -1.2 k) pixels.
    lumivex::test::SetMotionRate(0.05, 0.02);
    param_.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_METCALF;
    AddFrames(3);
    SetOutput("");
    ASSERT_EQ(composit_->Composit(nullptr), RAWDEVRESULT_OK) << Last();
    const Ptr whole = image_;
    const auto keep = manager_;  // the first stack's memory stays

    SetUp();
    param_.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_METCALF;
    param_.bCropping = 1;
    AddFrames(3);
    SetOutput("");
    ASSERT_EQ(composit_->Composit(nullptr), RAWDEVRESULT_OK) << Last();
    // Starts as the full 40 by 30 frame and shrinks to the part common to all frames. Frame 0 has
    // no shift and takes nothing off, so the loop starts at 1.
    lumivex::Rect want{0, 0, 40, 30}, one;
    for (int k = 1; k < 3; ++k) {
        // The frames start 60 seconds apart and 0.05 * 60 = 3, so frame 1 is expected at x = 3 and
        // frame 2 at x = 6. The run has written these values through the pointers that AddFrames
        // gave it.
        EXPECT_NEAR(pos_[k][0], 3.0 * k, 1e-6);
        ASSERT_EQ(CImgRawDevComposit::CalcInnerRect({0, 0, 40, 30}, {0, 0, 40, 30}, pos_[k][0], pos_[k][1], 0, 1, &one),
                  1);
        // The intersection takes the larger left and top and the smaller right and bottom: (3, 0,
        // 40, 28) with (6, 0, 40, 27), for example, gives (6, 0, 40, 27).
        want = {std::max(want.left, one.left), std::max(want.top, one.top), std::min(want.right, one.right),
                std::min(want.bottom, one.bottom)};
    }
    EXPECT_TRUE(Logged(lumivex::text::format_c(" -位置合わせによる余白のトリミング(%d, %d, %d, %d)", want.left,
                                               want.top, want.right, want.bottom)));
    ASSERT_EQ(image_->GetWidth(), want.right - want.left);
    ASSERT_EQ(image_->GetHeight(), want.bottom - want.top);
    // Column 0 of the trimmed stack is column want.left of the whole one. Exact equality shows
    // that trimming leaves the pixel values alone.
    for (int y = want.top; y < want.bottom; ++y)
        for (int x = want.left; x < want.right; ++x)
            ASSERT_EQ(image_->GetPixelGrayRaw(x - want.left, y - want.top, 0), whole->GetPixelGrayRaw(x, y, 0))
                << x << "," << y;
}

TEST_F(CompositDriver, ManualAlignmentWithCroppingKeepsTheWholeStack) {
    // The positions stay at the identity rows of SetUp, so the stack must equal the plain mean.
    // The trimming reports a failure, yet the run ends with OK and writes the untrimmed stack.
    param_.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_MANUAL;
    param_.bCropping = 1;
    AddFrames(3);
    SetOutput("manual.fits");
    ASSERT_EQ(composit_->Composit(nullptr), RAWDEVRESULT_OK) << Last();
    EXPECT_TRUE(Logged(" -位置合わせによる余白のトリミングに失敗しました"));
    EXPECT_EQ(Compare(Path("manual.fits"), Path("mean.fits"), 1e-5), "same");
    ExpectVerified(Path("manual.fits"));
}

TEST_F(CompositDriver, AnAbortAfterTheWriteRemovesTheFile) {
    AddFrames(2);
    SetOutput("aborted.fits");
    // The file must not exist before the run, or the first pump would raise the flag too early. As
    // nothing else raises it here, the abort result also proves that the file was there before it
    // was removed.
    pump_.watch = Path("aborted.fits");
    EXPECT_EQ(composit_->Composit(nullptr), RAWDEVRESULT_ABORT);
    EXPECT_FALSE(fs::exists(Path("aborted.fits")));
    EXPECT_EQ(Last(), "<コンポジット：中断>");
}

}  // namespace
