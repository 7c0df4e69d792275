// The composite's alignment: positions of synthetic star frames (numpy)
// through the records' pointers, the refusals with their lines, and the
// trimming rectangle against shapely over random placements with its fixed
// edge cases and the rotation helpers it is built from.
#include "qorbtc/ImgRawDevComposit.h"
#include "qorimg/ImgComposit.h"
#include "MotionRate.h"
#include "qordcm/PrcShift.h"
#include "qordcm/PrcStarAlign.h"
#include "qorimg/ImgMapping.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"
#include "platform/CLocaleText.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <memory>
#include <random>
#include <string>
#include <vector>

using lumivex::text::format_c;

namespace {

namespace zy = lumivex::zylacl;

// The argument order is the one the case tables follow: the rectangle that gets trimmed, the
// rectangle that is placed over it, then shift in x and y, turn in degrees and scale of the placed
// one.
int InnerRect(CRect a, CRect b, double x, double y, double r, double s, CRect* out) {
    return CImgRawDevComposit::CalcInnerRect(a, b, x, y, r, s, out);
}
// Takes the point first and then the same placement arguments as InnerRect, so a row of either
// table reads alike. The result is 1 or 0, not a bool.
int PtIn(double px, double py, CRect a, CRect b, double x, double y, double r, double s) {
    return CImgRawDevComposit::PtInRect2(px, py, a, b, x, y, r, s);
}

TEST(CompositAlignMatrix, HelpersTurnClockwiseOnTheScreenForNegativeAngles) {
    double m[3][3], u[3][3], p[3][3];
    zy::UnitMatrix(u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(u[i][j], i == j ? 1.0 : 0.0);
    // y runs down the picture: RotateZ(-90) takes the x axis to +y, the
    // screen's clockwise quarter turn.
    zy::RotateZ(-90.0, m);
    // A unit vector along x makes the turned vector the first column of the rotation, so cosine
    // and sine can be read straight off its two components.
    const double ex[3] = {1, 0, 0};
    double e[3];
    zy::RotateDc(ex, m, e);
    EXPECT_NEAR(e[0], 0.0, 1e-15);
    EXPECT_NEAR(e[1], 1.0, 1e-15);
    // The product turns by the sum; a turn and its inverse give the unit.
    double m2[3][3];
    // -90 and 30 add up to -60, which must take the x axis to (cos 60, sin 60) = (0.5, 0.866). The
    // positive y confirms that the product keeps the sign convention checked above.
    zy::RotateZ(30.0, m2);
    zy::MulMatrix(m, m2, p);
    zy::RotateDc(ex, p, e);
    EXPECT_NEAR(e[0], std::cos(60.0 * M_PI / 180.0), 1e-15);
    EXPECT_NEAR(e[1], std::sin(60.0 * M_PI / 180.0), 1e-15);
    const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    double c[3];
    zy::DcAdd(a, b, c);
    EXPECT_EQ(c[0], 5.0);
    EXPECT_EQ(c[1], 8.0);
    EXPECT_EQ(c[2], 6.0);
    // The points differ by (3, 4, 0), so the distance is exactly 5 and can be compared without a
    // tolerance.
    EXPECT_EQ(zy::DcDist(a, b), 5.0);
}

TEST(CompositAlignInnerRect, EdgeCases) {
    const CRect a{0, 0, 200, 100};
    // A marker no case expects as a computed result. Every output starts from it, so a row that
    // wants it proves that the call returned 0 without writing to the rectangle.
    const CRect keep{7, 7, 9, 9};
    // A result of 0 covers more than bad input: at scale 2 the placed frame covers all of A, and
    // there is nothing to trim. A result of 1 can come with an all-zero rectangle: shifted by 150,
    // B starts right of A's centre at x = 100. The shift by 10 trims all four sides, 11 left and
    // right and 6 above and below, so the rectangle stays centred on A and keeps roughly its 2:1
    // shape (178 by 88).
    struct Case {
        const char* what;
        CRect a, b;
        double x, y, r, s;
        int found;
        CRect want;
    } cases[] = {
        {"identity shrinks A by one pixel", a, a, 0, 0, 0, 1, 1, {1, 1, 199, 99}},
        {"scale 0", a, a, 0, 0, 0, 0, 0, keep},
        {"negative scale", a, a, 0, 0, 0, -1, 0, keep},
        {"empty A", {0, 0, 0, 100}, a, 0, 0, 0, 1, 0, keep},
        {"all-zero B", a, {0, 0, 0, 0}, 0, 0, 0, 1, 0, keep},
        {"inverted B", a, {0, 0, 200, -5}, 0, 0, 0, 1, 0, keep},
        {"shift right by 10", a, a, 10, 0, 0, 1, 1, {11, 6, 189, 94}},
        {"B covers all of A", a, a, 0, 0, 0, 2, 0, keep},
        {"centre uncovered", a, a, 150, 0, 0, 1, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CRect out = keep;
        EXPECT_EQ(InnerRect(c.a, c.b, c.x, c.y, c.r, c.s, &out), c.found) << c.what;
        EXPECT_EQ(out, c.want) << c.what << ": " << out.left << " " << out.top << " " << out.right << " " << out.bottom;
    }
    // The same placement as the first row, which succeeds there, so the 0 here comes from the null
    // output pointer alone.
    EXPECT_EQ(InnerRect(a, a, 0, 0, 0, 1, nullptr), 0);
}

TEST(CompositAlignInnerRect, PointTestFollowsThePlacement) {
    const CRect a{0, 0, 200, 100};
    // Turn and scale act about the frame's centre (100, 50). At scale 0.5 the frame spans x from
    // 50 to 150, which leaves out x = 20. The point (1, 1) lies (-99, -49) from the centre; a turn
    // by 10 degrees takes it past the half width of 100 or the half height of 50, whichever way it
    // goes. The left and top edges belong to the frame, the right edge does not.
    struct Case {
        const char* what;
        double px, py, x, y, r, s;
        int in;
    } cases[] = {
        {"origin, unmoved", 0, 0, 0, 0, 0, 1, 1},
        {"right edge is outside A", 200, 50, 0, 0, 0, 1, 0},
        {"left of a frame moved right", 5, 50, 10, 0, 0, 1, 0},
        {"inside a frame moved right", 15, 50, 10, 0, 0, 1, 1},
        {"inside a frame moved up", 50, 85, 0, -20, 0, 1, 0},
        {"corner cut by a turn", 1, 1, 0, 0, 10, 1, 0},
        {"centre under any turn", 100, 50, 0, 0, 77, 1, 1},
        {"halved frame", 20, 50, 0, 0, 0, 0.5, 0},
        {"scale 0", 100, 50, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PtIn(c.px, c.py, a, a, c.x, c.y, c.r, c.s), c.in) << c.what;
}

TEST(CompositAlignInnerRect, LiesInsideAAndThePlacedReferenceByShapely) {
    // The fixed seed gives the same sequence of generator values on each run, so a failing case
    // can be found again.
    std::mt19937 rng(20261227);
    std::uniform_int_distribution<int> side(40, 500);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto dir = lumivex::test::MakeTempDir("innerrect");
    const auto path = dir / "cases.txt";
    {
        // The stream lives in its own block so that it is flushed and closed before the child
        // process opens the file.
        std::ofstream f(path);
        f.imbue(std::locale::classic());  // the oracle reads C-locale numbers
        // 17 significant digits let a double survive the trip through text unchanged, so the
        // oracle judges the very placement the rectangle was computed for.
        f.precision(17);
        // The remainders mix the kinds of case independently. For n = 9 the sizes are equal, the
        // shift reaches up to 0.9 of the frame, the turn up to 60 degrees and the scale runs from
        // 0.75 to 1.25; for n = 0 the sizes are drawn apart, the shift stays within a quarter, and
        // there is no turn or scaling.
        for (int n = 0; n < 600; ++n) {
            const int aw = side(rng), ah = side(rng);
            // Mostly frames of the reference's size, some of another size.
            const bool same = n % 4 != 0;
            const int bw = same ? aw : side(rng), bh = same ? ah : side(rng);
            // Small moves as in real stacks, and every tenth case far off.
            const double reach = n % 10 == 9 ? 0.9 : 0.25;
            const double x = unit(rng) * reach * aw, y = unit(rng) * reach * ah;
            const double r = n % 7 == 0 ? 0.0 : unit(rng) * (n % 3 == 0 ? 60.0 : 8.0);
            const double s = n % 5 == 0 ? 1.0 : 1.0 + unit(rng) * 0.25;
            // Zeroed first, because a call that finds nothing may leave it untouched and its four
            // numbers are written out all the same.
            CRect out{};
            const int found = InnerRect({0, 0, aw, ah}, {0, 0, bw, bh}, x, y, r, s, &out);
            // One case per line with 13 numbers: both sizes, the placement, the result and the
            // rectangle. The script reads this file, so a change of order or count here has to be
            // made there as well.
            f << aw << ' ' << ah << ' ' << bw << ' ' << bh << ' ' << x << ' ' << y << ' ' << r << ' ' << s << ' '
              << found << ' ' << out.left << ' ' << out.top << ' ' << out.right << ' ' << out.bottom << '\n';
        }
    }
    // The verdict comes back as the exit code; what the script printed is shown with the failure.
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qorbtc/tests/inner_rect_oracle.py").string(), path.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

TEST(CompositAlignInnerRect, AgreesWithTheStackingPlacement) {
    // A frame of ones moved by the two-image composite as the stacking
    // moves an aligned frame: every pixel of the rectangle is covered.
    const int w = 120, h = 80;
    auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 14);
    // Adding the moved ones to the zeros turns the picture into a coverage map: 1 where the frame
    // lies fully, 0 where it does not reach, and values between along an interpolated edge.
    CZylImage ones(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 0), zero(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ones.SetPixelGrayRaw(x, y, 1.0f, 0), zero.SetPixelGrayRaw(x, y, 0.0f, 0);
    // Fractional shifts, whole shifts, turns of both signs and combinations of them, all small
    // enough to leave the centre covered, since the test demands a found rectangle.
    struct Case {
        double x, y, r;
    } cases[] = {{7.5, -4.25, 0}, {-9, 6, 0}, {3, 2, 6}, {-6, 1, -12}, {0, 0, 20}, {4, 10, 15}, {-8, -9, -10}};
    for (const Case& c : cases) {
        // A new target for each case, so no coverage is left over from the placement before.
        CImgComposit moved;
        ASSERT_TRUE(moved.Create(ones));
        moved.Do(&zero, &ones, c.x, c.y, c.r, 0, CImgComposit::ADD, CInterp::BILINEAR, 0);
        CRect rect{};
        ASSERT_EQ(InnerRect({0, 0, w, h}, {0, 0, w, h}, c.x, c.y, c.r, 1, &rect), 1) << c.x << " " << c.y << " " << c.r;
        // A found rectangle may be empty, and the loop below would then count nothing and pass.
        ASSERT_GT(rect.right - rect.left, 0);
        int uncovered = 0;
        // Right and bottom are exclusive, as in the rectangle's own convention. The threshold sits
        // just below 1 to allow for rounding in the interpolation, not for a partly covered edge.
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) uncovered += moved.GetPixelGrayRaw(x, y, 0) < 0.999f;
        EXPECT_EQ(uncovered, 0) << c.x << " " << c.y << " " << c.r;
        // And it reaches the uncovered margin within a few pixels.
        int near = 0;
        // Guards the other direction: a rectangle far too small would pass the coverage check. The
        // window is the rectangle widened by 3 pixels on each side and clamped to the picture, and
        // at least one pixel in it must be less than half covered.
        for (int y = std::max(rect.top - 3, 0); y < std::min(rect.bottom + 3, h); ++y)
            for (int x = std::max(rect.left - 3, 0); x < std::min(rect.right + 3, w); ++x)
                near += moved.GetPixelGrayRaw(x, y, 0) < 0.5f;
        EXPECT_GT(near, 0) << c.x << " " << c.y << " " << c.r;
    }
}

// Star frames of one field, written once for the suite: the reference, two
// shifted frames, a shifted and turned one and a shifted one without a date.
struct Frame {
    // The file name also serves as the key by which the tests add and read the frame.
    const char* name;
    double dx, dy, angle;
    // Carries colons of its own in the colon-separated argument handed to the script, and
    // therefore stands last: the first four colons are the separators.
    const char* date;
};
// The dates are one minute apart, which the motion tests use as 60 s per frame. Tests that compare
// with kFrames[k] rely on adding the frames in this order, so that record k and entry k are the
// same frame.
const Frame kFrames[] = {
    {"ref.fits", 0, 0, 0, "2026-01-01T20:00:00"},
    {"s1.fits", 5.25, -3.75, 0, "2026-01-01T20:01:00"},
    {"s2.fits", -8.5, 6.0, 0, "2026-01-01T20:02:00"},
    {"r1.fits", 2.0, 1.0, 3.0, "2026-01-01T20:03:00"},
    {"nodate.fits", 1.5, 2.5, 0, "none"},
};
// Handed to the script as the frame size and used again for the expected rectangles and margins.
constexpr int kW = 256, kH = 192;

// The frame files are shared by the whole suite, while the composite and the position doubles are
// new for each test. Tests that loop over cases call SetUp again themselves; this does not clear
// log_ or abort_, so they look at the last line or count from a remembered position.
class CompositAlign : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::filesystem::path(lumivex::test::MakeTempDir("align"));
        std::vector<std::string> argv = {
            LUMIVEX_PYTHON,     (lumivex::test::SourceRoot() / "qorbtc/tests/star_frames.py").string(),
            dir_->string(),     std::to_string(kW),
            std::to_string(kH), "7"};
        // The shifts and the angle go out with 17 digits so that the script gets the same doubles
        // the tests later compare with.
        for (const Frame& f : kFrames)
            argv.push_back(format_c("%s:%.17g:%.17g:%.17g:%s", f.name, f.dx, f.dy, f.angle, f.date));
        const auto r = lumivex::test::RunChild(argv);
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void TearDownTestSuite() {
        // Frees the path object; the directory on disk is not removed here.
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
        composit_ = std::make_unique<CImgRawDevComposit>(manager_);
        composit_->SetLog(&log_);
        // The composite is given the address of the flag, so a test can raise it after setup, just
        // before the call it wants stopped.
        composit_->SetAbortSettings(&abort_, 0);
        // 0.5 marks a position nobody has written. The size is fixed at 8 before the records take
        // pointers into the elements; growing the vector later would leave those pointers
        // dangling, so more frames need a larger number here.
        pos_.assign(8, {0.5, 0.5, 0.5, 0.5});
    }
    // The rate is kept outside the fixture and would otherwise carry over into the next test.
    void TearDown() override { lumivex::test::SetMotionRate(0.0, 0.0); }

    static std::string Path(const char* name) { return (*dir_ / name).string(); }

    // Adds the named frames (in order) with position doubles pos_[i], and
    // an output record in memory with reference `ref`.
    void Add(const std::vector<const char*>& names, std::int64_t ref = -1) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            CImgRawDevCompositImgInfo in;
            in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
            in.strPath = Path(names[i]);
            // The record points at the doubles and holds no values itself: the alignment writes
            // its result through these four pointers, and the tests read it from pos_.
            in.pPosX = &pos_[i][0];
            in.pPosY = &pos_[i][1];
            in.pPosRotate = &pos_[i][2];
            in.pPosScale = &pos_[i][3];
            // The index returned is the frame's place in the list, which ties record i to pos_[i]
            // and to the numbers in the log lines.
            ASSERT_EQ(composit_->AddForInImage(&in), std::int64_t(i));
        }
        CImgRawDevCompositImgInfo out;
        out.nIO = RAWDEVCOMPOSIT_IMG_IO_POINTER;
        out.pImage = std::make_shared<CZylImage>();
        // The default -1 names no frame; in the tests that leave it so, frame 0 acts as the
        // reference.
        out.param.nRefImageNum = ref;
        ASSERT_EQ(composit_->AddForOutImage(&out), 0);
    }

    // Starting from an earlier GetCount() leaves out what was logged before that moment.
    std::vector<std::string> Lines(std::int64_t from = 0) const {
        std::vector<std::string> t;
        for (std::int64_t i = from; i < log_.GetCount(); ++i) t.push_back(log_.GetLog(i).strText);
        return t;
    }
    // Compares whole lines, so a caller must give the text with its leading blank and its exact
    // number format.
    bool Logged(const std::string& line) const {
        for (const std::string& t : Lines())
            if (t == line) return true;
        return false;
    }

    // The star tests repeat the composite's measurement and compare to double precision, which
    // needs the same pixels the composite worked on.
    std::shared_ptr<CZylImage> Read(const char* name) {
        // Read as the composite reads its frames.
        CImgRawDevCompositImgInfo info;
        info.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
        info.strPath = Path(name);
        CRawDevIOImage holder;
        EXPECT_TRUE(composit_->ReadImage(&info, &holder)) << name;
        return holder.Get();
    }

    // A pointer because the directory is made when the suite starts and released when it ends, not
    // with any single fixture object.
    static std::filesystem::path* dir_;
    std::shared_ptr<CVmManager> manager_;
    // Declared before composit_, like abort_, and so destroyed after it: the composite holds the
    // address of both.
    CImgRawDevLog log_;
    std::int32_t abort_ = 0;
    std::unique_ptr<CImgRawDevComposit> composit_;
    // One entry per input record: X, Y, turn, scale.
    std::vector<std::array<double, 4>> pos_;
};
std::filesystem::path* CompositAlign::dir_ = nullptr;

TEST_F(CompositAlign, RefusedCallsNameTheirReason) {
    struct Case {
        const char* what;
        int frames;  // 0: no input; -1: inputs but no output record
        eRAWDEVCOMPOSIT_POSALIGN mode;
        std::int64_t ref;
        const char* line;
        // -5 is the value set before the call and means the count was not touched: these refusals
        // come before the frames are counted. 2 means that both inputs were counted as failed.
        std::int64_t failed;
    } cases[] = {
        {"mode none", 2, RAWDEVCOMPOSIT_POSALIGN_NONE, 0, "位置合わせ：位置合わせ方法が「しない」になっています", -5},
        {"mode unset", 2, RAWDEVCOMPOSIT_POSALIGN_UNSET, 0, "位置合わせ：位置合わせ方法が不正です(-1)", -5},
        {"mode out of range", 2, eRAWDEVCOMPOSIT_POSALIGN(7), 0, "位置合わせ：位置合わせ方法が不正です(7)", -5},
        {"manual", 2, RAWDEVCOMPOSIT_POSALIGN_MANUAL, 0,
         "位置合わせ：位置合わせ方法が「マニュアル」になっているため位置合わせ計算は行いません(4)", -5},
        {"no input", 0, RAWDEVCOMPOSIT_POSALIGN_STAR, 0, "位置合わせ：入力画像が１枚もありません", -5},
        {"no output", -1, RAWDEVCOMPOSIT_POSALIGN_STAR, 0, "位置合わせ：出力画像が１枚もありません", 2},
        {"reference index at the count", 2, RAWDEVCOMPOSIT_POSALIGN_STAR, 2, "位置合わせ：基準画像の番号が不正です(2)",
         2},
    };
    for (const Case& c : cases) {
        SetUp();
        // With 0 frames nothing is added, not even an output record. The line expected for that
        // row is the one about the input, so the inputs are checked before the outputs.
        if (c.frames > 0) Add({"ref.fits", "s1.fits"}, c.ref);
        if (c.frames < 0) {
            Add({"ref.fits", "s1.fits"});
            // Add puts in an output record along with the frames, so it has to be taken out again
            // for this row.
            composit_->RemoveAllForOutImage();
        }
        std::int64_t failed = -5;
        lumivex::Rect rect{1, 2, 3, 4};
        // The three numbers after the mode are whether the turn is measured too, whether the
        // frames are binned before measuring, and the binning factor. The star tests below repeat
        // the measurement with the same choices.
        EXPECT_EQ(composit_->CalcPositionAlign(c.mode, 0, 0, 2, "", &failed, &rect), RAWDEVRESULT_ERROR) << c.what;
        const auto lines = Lines();
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines.back(), c.line) << c.what;
        EXPECT_EQ(log_.GetLog(log_.GetCount() - 1).nKind, 1) << c.what;
        EXPECT_EQ(failed, c.failed) << c.what;
        // A refused call leaves the caller's rectangle and the position doubles as they were.
        EXPECT_EQ(rect, (lumivex::Rect{1, 2, 3, 4})) << c.what;
        EXPECT_EQ(pos_[1][0], 0.5) << c.what;
    }
}

TEST_F(CompositAlign, UnreadableReferenceIsRefused) {
    // Reference 2 does not exist yet; the frame added below gets that index. The output record
    // accepts the number, and the range is checked when the alignment runs.
    Add({"ref.fits", "s1.fits"}, 2);
    // The reference file goes away after it was added.
    const auto gone = *dir_ / "gone.fits";
    std::filesystem::copy_file(Path("ref.fits"), gone, std::filesystem::copy_options::overwrite_existing);
    CImgRawDevCompositImgInfo in;
    in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    in.strPath = gone.string();
    ASSERT_EQ(composit_->AddForInImage(&in), 2);
    std::filesystem::remove(gone);
    std::int64_t failed = 0;
    EXPECT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, 0, 0, 2, "", &failed, nullptr),
              RAWDEVRESULT_ERROR);
    EXPECT_EQ(Lines().back(), "位置合わせ：入力画像が読み込めませんでした(2 " + gone.string() + " 0)");
    // Without a reference nothing can be aligned, so all three frames count as failed, the two
    // readable ones included.
    EXPECT_EQ(failed, 3);
}

TEST_F(CompositAlign, OneFrameVisitsOnlyTheReference) {
    Add({"s1.fits"});
    std::int64_t failed = -1;
    lumivex::Rect rect{};
    EXPECT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, 1, 0, 2, "", &failed, &rect), RAWDEVRESULT_OK);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(rect, (lumivex::Rect{0, 0, kW, kH}));
    // The reference gets the identity placement, no shift, no turn and scale 1, in place of the
    // 0.5 markers.
    EXPECT_EQ(pos_[0], (std::array<double, 4>{0, 0, 0, 1}));
    // The reference counts as done in the closing line, yet its flag stays 0; the flag is set for
    // frames that were aligned to it.
    EXPECT_EQ(composit_->GetInImage(0).bComposited, 0);
    const auto lines = Lines();
    EXPECT_EQ(lines.back(), "<位置合わせ：完了(1/1枚)>");
    EXPECT_TRUE(Logged(" -位置合わせによる余白(0, 0, 0, 0)"));
}

TEST_F(CompositAlign, MotionOnlyMovesByTheRateTimesTheTimeBetweenMiddles) {
    lumivex::test::SetMotionRate(0.5, -0.25);
    Add({"ref.fits", "s1.fits", "s2.fits"});
    std::int64_t failed = -1;
    lumivex::Rect rect{};
    // Taken after the frames are added, so that the list compared at the end holds the lines of
    // the alignment call alone.
    const std::int64_t before = log_.GetCount();
    ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_METCALF, 1, 1, 2, "", &failed, &rect),
              RAWDEVRESULT_OK);
    EXPECT_EQ(failed, 0);
    // Frame k starts 60 k s after the reference: the motion term is the
    // rate times -60 k s, X its negative, Y itself. The binning flag scales
    // only measured shifts, and motion alone measures none.
    for (int k = 1; k < 3; ++k) {
        // Julian days in doubles carry the times to some 4e-5 s.
        EXPECT_NEAR(pos_[k][0], 0.5 * 60.0 * k, 1e-4) << k;
        EXPECT_NEAR(pos_[k][1], 0.25 * 60.0 * k, 1e-4) << k;
        EXPECT_EQ(pos_[k][2], 0.0) << k;
        // The turn is written as the negative of a zero, giving -0.0. It equals 0.0 in the check
        // above, but the log prints it as -0.000000, and the expected lines below depend on that.
        EXPECT_TRUE(std::signbit(pos_[k][2])) << k;
        EXPECT_EQ(pos_[k][3], 1.0) << k;
        EXPECT_EQ(composit_->GetInImage(k).bComposited, 1) << k;
    }
    // The rectangle is what both moved frames leave covered.
    lumivex::Rect want{0, 0, kW, kH}, one;
    // Starts from the full frame, which the reference covers, and shrinks it to the intersection:
    // the larger left and top, the smaller right and bottom.
    for (int k = 1; k < 3; ++k) {
        ASSERT_EQ(CImgRawDevComposit::CalcInnerRect({0, 0, kW, kH}, {0, 0, kW, kH}, pos_[k][0], pos_[k][1], 0, 1, &one),
                  1);
        want = {std::max(want.left, one.left), std::max(want.top, one.top), std::min(want.right, one.right),
                std::min(want.bottom, one.bottom)};
    }
    EXPECT_EQ(rect, want);
    // The full sequence in order, so an extra or missing line fails too. Margins are distances
    // from the picture's edges, hence kW - right and kH - bottom.
    const std::vector<std::string> expected = {
        "<位置合わせ：開始>",
        format_c(" -位置(1 : X:%f, Y:%f, R:-0.000000, S:1.000000)", pos_[1][0], pos_[1][1]),
        format_c(" -位置(2 : X:%f, Y:%f, R:-0.000000, S:1.000000)", pos_[2][0], pos_[2][1]),
        format_c(" -位置合わせによる余白(%d, %d, %d, %d)", want.left, want.top, kW - want.right, kH - want.bottom),
        "<位置合わせ：完了(3/3枚)>",
    };
    std::vector<std::string> got;
    for (const std::string& t : Lines(before))
        if (t.rfind(" <", 0) != 0) got.push_back(t);  // the frame reads' own lines aside
    EXPECT_EQ(got, expected);
}

TEST_F(CompositAlign, FramesThatCannotBeAlignedOnlyCountAsFailures) {
    // At a rate of 1 pixel per second the shift in pixels equals the time in seconds.
    lumivex::test::SetMotionRate(1.0, 1.0);
    Add({"ref.fits", "s1.fits", "nodate.fits", "s2.fits"}, 0);
    // A frame without position doubles is left out as well.
    CImgRawDevCompositImgInfo bare;
    bare.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    bare.strPath = Path("s1.fits");
    ASSERT_EQ(composit_->AddForInImage(&bare), 4);
    std::int64_t failed = -1;
    lumivex::Rect rect{};
    ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_METCALF, 0, 0, 2, "", &failed, &rect),
              RAWDEVRESULT_OK);
    // The two are the frame without a date and the one without position doubles. The call still
    // reports success, so a caller has to look at this count to learn that frames were left out.
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(pos_[2], (std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(composit_->GetInImage(2).bComposited, 0);
    EXPECT_EQ(composit_->GetInImage(4).bComposited, 0);
    // s2 starts two minutes after the reference. It is aligned although the frame before it
    // failed, so one failure does not end the run.
    EXPECT_NEAR(pos_[3][0], 120.0, 1e-4);
    // The 3 are the reference, s1 and s2.
    EXPECT_EQ(Lines().back(), "<位置合わせ：失敗(3/5枚)>");
    // With a frame missing, no margins are logged, neither here nor in the star and motion test.
    for (const std::string& t : Lines()) EXPECT_EQ(t.rfind(" -位置合わせによる余白", 0), std::string::npos) << t;
}

TEST_F(CompositAlign, AbortStopsBeforeTheReferenceIsRead) {
    Add({"ref.fits", "s1.fits"});
    abort_ = 1;
    std::int64_t failed = -1;
    EXPECT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, 0, 0, 2, "", &failed, nullptr),
              RAWDEVRESULT_ABORT);
    EXPECT_EQ(Lines().back(), "<位置合わせ：中断>");
    // Stopped before any work was done, so both frames are reported as failed.
    EXPECT_EQ(failed, 2);
}

TEST_F(CompositAlign, ProgressTextsFollowTheCaption) {
    // Collects the progress texts in order and ignores the log messages.
    struct Receiver : CRawDevReceiver {
        std::vector<std::string> texts;
        lumivex::msg::LRESULT OnRawDevLog(std::uint32_t, const std::string&) override { return 0; }
        lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t, std::int32_t kind, const tagImgRawDevProgress& r,
                                               bool) override {
            EXPECT_EQ(kind, RAWDEVPROGRESS_COMPOSIT);
            texts.push_back(r.strText);
            return 0;
        }
    };
    // With two frames the texts come at 0 and 50 percent, one at the start of each frame, and none
    // at 100. A caption loses its closing dots before the percentage is inserted and gets them
    // back at the end, so captions with and without dots end alike.
    struct Case {
        const char* caption;
        std::vector<std::string> texts;
    } cases[] = {
        {"", {"位置合わせ中(0%)...", "位置合わせ中(50%)..."}},
        {"コンポジット準備中...", {"コンポジット準備中(位置合わせ:0%)...", "コンポジット準備中(位置合わせ:50%)..."}},
        {"stack", {"stack(位置合わせ:0%)...", "stack(位置合わせ:50%)..."}},
    };
    for (const Case& c : cases) {
        SetUp();
        Receiver receiver;
        composit_->SetProgressMessage(&receiver, 1136, 1);
        Add({"ref.fits", "s1.fits"});
        // Motion alone needs no star measurement, which is enough here because just the texts
        // matter.
        ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_METCALF, 0, 0, 2, c.caption, nullptr, nullptr),
                  RAWDEVRESULT_OK);
        EXPECT_EQ(receiver.texts, c.texts) << c.caption;
    }
}

// How far a frame, moved by its written alignment the way the stacking
// moves it, lies from the reference: the RMS difference over the middle
// half over the reference's RMS above its sky.
double Misfit(CZylImage& ref, CZylImage& frame, double x, double y, double r) {
    CImgComposit moved;
    CZylImage zero;
    EXPECT_TRUE(moved.Create(ref));
    EXPECT_TRUE(zero.Create(ref));
    moved.Do(&zero, &frame, x, y, r, 0, CImgComposit::ADD, CInterp::BILINEAR, 0);
    double d = 0.0, s = 0.0;
    // x runs from 64 to 191 and y from 48 to 143. The margins that the move leaves uncovered stay
    // outside, and the result speaks of the stars alone.
    for (int yy = kH / 4; yy < 3 * kH / 4; ++yy)
        for (int xx = kW / 4; xx < 3 * kW / 4; ++xx) {
            const double a = moved.GetPixelGrayRaw(xx, yy, 0), b = ref.GetPixelGrayRaw(xx, yy, 0);
            d += (a - b) * (a - b);
            s += (b - 100.0) * (b - 100.0);
        }
    // 0 is a perfect match. A frame of bare sky would give 1, and stars of equal strength lying
    // wholly beside their counterparts about 1.41, the root of 2.
    return std::sqrt(d / s);
}

TEST_F(CompositAlign, StarPositionsAreTheNegatedMeasurementAndStackInRegister) {
    Add({"ref.fits", "s1.fits", "s2.fits", "r1.fits"});
    std::int64_t failed = -1;
    lumivex::Rect rect{};
    ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, 1, 0, 2, "", &failed, &rect), RAWDEVRESULT_OK);
    ASSERT_EQ(failed, 0);
    EXPECT_EQ(Lines().back(), "<位置合わせ：完了(4/4枚)>");
    auto ref = Read("ref.fits");
    CPrcStarAlignContext context(ref.get());
    for (int k = 1; k < 4; ++k) {
        auto frame = Read(kFrames[k].name);
        CPrcStarAlign align;
        // The aligner has to be set up as the composite sets up its own; the comparisons below
        // allow no more than rounding in the last digits.
        align.SetRectSize(0);
        double mx = 0, my = 0, ma = 0;
        ASSERT_TRUE(align.CalcBySinglePOC(frame.get(), context, &mx, &my, &ma)) << k;
        EXPECT_DOUBLE_EQ(pos_[k][0], -mx) << k;
        EXPECT_DOUBLE_EQ(pos_[k][1], -my) << k;
        EXPECT_DOUBLE_EQ(pos_[k][2], -ma) << k;
        EXPECT_EQ(pos_[k][3], 1.0) << k;
        // The written values bring the frame onto the reference; the
        // opposite signs would not.
        EXPECT_LT(Misfit(*ref, *frame, pos_[k][0], pos_[k][1], pos_[k][2]), 0.35) << kFrames[k].name;
        EXPECT_GT(Misfit(*ref, *frame, -pos_[k][0], -pos_[k][1], -pos_[k][2]), 0.7) << kFrames[k].name;
    }
    // The checks above compare two runs of the same measurement and would miss an error common to
    // both. These compare with the shifts and the turn the frames were made with: s1 was moved by
    // (5.25, -3.75), so (-5.25, 3.75) brings it back.
    EXPECT_NEAR(pos_[1][0], -kFrames[1].dx, 0.15);
    EXPECT_NEAR(pos_[1][1], -kFrames[1].dy, 0.15);
    EXPECT_NEAR(pos_[3][2], -kFrames[3].angle, 0.15);
    // The rectangle is what every aligned frame covers.
    lumivex::Rect want{0, 0, kW, kH}, one;
    for (int k = 1; k < 4; ++k) {
        ASSERT_EQ(CImgRawDevComposit::CalcInnerRect({0, 0, kW, kH}, {0, 0, kW, kH}, pos_[k][0], pos_[k][1], pos_[k][2],
                                                    1, &one),
                  1);
        want = {std::max(want.left, one.left), std::max(want.top, one.top), std::min(want.right, one.right),
                std::min(want.bottom, one.bottom)};
    }
    EXPECT_EQ(rect, want);
    EXPECT_TRUE(Logged(
        format_c(" -位置合わせによる余白(%d, %d, %d, %d)", want.left, want.top, kW - want.right, kH - want.bottom)));
}

TEST_F(CompositAlign, BinnedMeasurementIsScaledBackByTheFactor) {
    Add({"ref.fits", "s1.fits"});
    ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, 0, 1, 2, "", nullptr, nullptr),
              RAWDEVRESULT_OK);
    auto ref = Read("ref.fits");
    auto frame = Read("s1.fits");
    CImgSoftBinning refBinned, frameBinned;
    ASSERT_TRUE(refBinned.Create(*ref));
    ASSERT_TRUE(frameBinned.Create(*frame));
    // Two by two pixels become one, matching the factor 2 passed to the alignment.
    ASSERT_EQ(refBinned.Do(2, 2, 0, 1, ref.get(), 0), 1);
    ASSERT_EQ(frameBinned.Do(2, 2, 0, 1, frame.get(), 0), 1);
    CPrcStarAlignContext context(&refBinned);
    CPrcStarAlign align;
    align.SetRectSize(0);
    double mx = 0, my = 0;
    ASSERT_TRUE(align.CalcBySinglePOC(&frameBinned, context, &mx, &my, nullptr));
    // A binned pixel is two pixels wide: the shift of 5.25 measures as about 2.6 in the binned
    // frames and has to be doubled again before it is negated.
    EXPECT_DOUBLE_EQ(pos_[1][0], -2.0 * mx);
    EXPECT_DOUBLE_EQ(pos_[1][1], -2.0 * my);
    EXPECT_EQ(pos_[1][2], 0.0);
    // Wider than the 0.15 for unbinned frames, since scaling back doubles the measuring error as
    // well.
    EXPECT_NEAR(pos_[1][0], -kFrames[1].dx, 0.5);
}

TEST_F(CompositAlign, PreparedAndDirectReferenceGiveTheSamePositions) {
    std::vector<std::vector<std::array<double, 4>>> runs;
    // Runs the same alignment with the setting off and then on, each with a new composite and
    // freshly marked positions.
    for (int cache : {0, 1}) {
        SetUp();
        ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "RefCache", cache, CRegistry::TYPE_INT));
        Add({"ref.fits", "r1.fits"});
        std::int64_t failed = -1;
        ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, 1, 0, 2, "", &failed, nullptr),
                  RAWDEVRESULT_OK);
        ASSERT_EQ(failed, 0);
        runs.push_back(pos_);
    }
    // The setting outlives the test, so it is left at 1 for whatever runs next.
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "RefCache", 1, CRegistry::TYPE_INT));
    // Record 0 is the reference and has nothing measured. Of record 1, X, Y and the turn are
    // compared, within a small tolerance because the two ways may round differently.
    for (int k = 1; k < 2; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(runs[0][k][i], runs[1][k][i], 1e-9) << k << " " << i;
}

TEST_F(CompositAlign, StarAndMotionAddsBothTermsAndFailsAFrameWithoutDate) {
    lumivex::test::SetMotionRate(0.01, 0.02);
    Add({"ref.fits", "s1.fits", "nodate.fits"});
    std::int64_t failed = -1;
    lumivex::Rect rect{};
    ASSERT_EQ(composit_->CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR_METCALF, 0, 0, 2, "", &failed, &rect),
              RAWDEVRESULT_OK);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Lines().back(), "<位置合わせ：失敗(2/3枚)>");
    // The stars of this frame could be measured, but without its date the motion term is missing.
    // The frame fails as a whole and no half result is written.
    EXPECT_EQ(pos_[2][0], 0.5);
    EXPECT_EQ(composit_->GetInImage(1).bComposited, 1);
    // s1 starts 60 s after the reference: motion (-0.6, -1.2) pixels.
    auto ref = Read("ref.fits");
    auto frame = Read("s1.fits");
    CPrcStarAlignContext context(ref.get());
    CPrcStarAlign align;
    align.SetRectSize(0);
    double mx = 0, my = 0;
    ASSERT_TRUE(align.CalcBySinglePOC(frame.get(), context, &mx, &my, nullptr));
    // X takes the motion term negated, Y takes it as it is. With the star shift near (5.25,
    // -3.75), the position comes to about (-4.65, 2.55).
    EXPECT_NEAR(pos_[1][0], -mx + 0.6, 1e-5);
    EXPECT_NEAR(pos_[1][1], -1.2 - my, 1e-5);
    for (const std::string& t : Lines()) EXPECT_EQ(t.rfind(" -位置合わせによる余白", 0), std::string::npos) << t;
}

}  // namespace
