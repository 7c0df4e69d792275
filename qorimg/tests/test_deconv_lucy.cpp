// The Richardson-Lucy operation and its core: the Gaussian point-spread
// function against numpy, one step of the core against a float64 numpy
// model with the same circular convolutions (frame placement included),
// star fields restored with their flux and compared with scikit-image's
// richardson_lucy, cancels in every stage and failed allocations leaving
// image and history unchanged, the history node, partial rectangles and the
// refused arguments; both cores give the same values for any number of
// workers.
#include "ChildProcess.h"
#include "DeconvTestSupport.h"
#include "qorimg/DeconvolutionCore.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgSupport.h"

#include "qorcim/ImageParameters.h"
#include "qorcim/Progress.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace dc = lumivex::deconv;

namespace {

// Writes the elements as they lie in memory, with no header, so the reader must know type and
// count. The temporary stream closes at the end of the statement, which completes the file before
// the oracle is started.
template <class T>
void WriteRaw(const std::filesystem::path& p, const std::vector<T>& v) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(T)));
}

// The vector starts as zeros, so whatever a short or absent file does not supply stays zero and
// shows up in the comparison that follows.
template <class T>
std::vector<T> ReadRaw(const std::filesystem::path& p, std::size_t n) {
    std::vector<T> v(n);
    std::ifstream(p, std::ios::binary).read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(T)));
    return v;
}

// Numbers for the oracle's command line in the "C" locale whatever the
// test's own.
std::string Num(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    // 17 significant digits are enough for any double to be read back as the same value, so the
    // oracle calculates with exactly the test's parameters.
    s.precision(17);
    s << v;
    return s.str();
}

// Puts the interpreter and the script in front of the caller's arguments, whose first one selects
// the calculation. The list is taken by value, so the insertion does not reach the caller. Callers
// check exit_code before they read any result file.
lumivex::test::ChildResult Oracle(std::vector<std::string> args) {
    args.insert(args.begin(), {LUMIVEX_PYTHON, LUMIVEX_DECONV_ORACLE});
    return lumivex::test::RunChild(args);
}

// MakeGauss hands over an array that the caller must release with delete[], which the unique_ptr
// does once the W * H values are copied.
std::vector<float> Gauss(double sigma, int W, int H) {
    std::unique_ptr<float[]> g(CImgMem::MakeGauss(sigma, W, H));
    return std::vector<float>(g.get(), g.get() + std::size_t(W) * H);
}

// The kernel size passed to MemDeconvolvePlane; the Lucy core is given 64 x 64 ones.
std::vector<float> Kernel63(double sigma) { return Gauss(sigma, 63, 63); }

// Two managers with different allocation policies, so the same operation can be run over different
// pixel storage. GoogleTest builds a new fixture for each test, so neither manager carries state
// from one test to the next.
class DeconvLucy : public ::testing::Test {
protected:
    std::shared_ptr<CVmManager> manager = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);
    std::shared_ptr<CVmManager> lines = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 64);
};

}  // namespace

// The sizes cover even, odd and non-square kernels, and the widths run from well under a pixel to
// one that is nearly flat across the frame.
TEST_F(DeconvLucy, GaussianMatchesNumpyAndPeaksAtTheCentre) {
    struct Row {
        double sigma;
        int W, H;
    };
    for (const Row r : {Row{1.5, 64, 64}, Row{0.6, 64, 64}, Row{40.0, 64, 64}, Row{2.2, 63, 63}, Row{1.0, 17, 9}}) {
        SCOPED_TRACE(std::to_string(r.sigma) + " " + std::to_string(r.W) + "x" + std::to_string(r.H));
        const auto dir = lumivex::test::MakeTempDir("gauss");
        const auto out = dir / "g.raw";
        const auto res = Oracle({"gauss", Num(r.sigma), std::to_string(r.W), std::to_string(r.H), out});
        ASSERT_EQ(res.exit_code, 0) << res.out;
        const auto want = ReadRaw<double>(out, std::size_t(r.W) * r.H);
        const auto got = Gauss(r.sigma, r.W, r.H);
        double sum = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The bound is relative, so the faint tails are checked as strictly as the peak. The
            // small absolute term is needed where the reference has sunk to zero or close to it,
            // since a relative bound alone would then demand equality.
            ASSERT_NEAR(got[i], want[i], 1e-6 * want[i] + 1e-12) << i;
            sum += got[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        if (r.W == 64) {
            // An even side has no middle element; the peak is expected at row 32, column 32, which
            // is index 2080. max_element returns the first of equal maxima, so a tie with an
            // earlier element would fail.
            const auto at = std::size_t(std::max_element(got.begin(), got.end()) - got.begin());
            EXPECT_EQ(at, std::size_t(32 * 64 + 32));
        }
    }
    // A zero width must still return an array that can be released, not null.
    std::unique_ptr<float[]> none(CImgMem::MakeGauss(1.0, 0, 5));
    EXPECT_NE(none, nullptr);
}

TEST_F(DeconvLucy, OneStepMatchesTheFloat64ModelInEveryFramePlacement) {
    // Under 64 the block is centred in a 64-frame; from 64 on the frame is
    // the image and the convolution wraps around its edges (the bright star
    // at the left edge reaches the right edge).
    struct Row {
        int W, H;
        double adu, noise;
    };
    // 50 x 50 is smaller than the frame, 64 x 64 fills it exactly, 80 x 70 exceeds it, and 37 x 90
    // has one side below the limit and one above. The 80 x 70 row also runs with zero noise.
    for (const Row r : {Row{50, 50, 1.0, 3.0}, Row{64, 64, 2.0, 5.0}, Row{80, 70, 1.5, 0.0}, Row{37, 90, 1.0, 2.0}}) {
        SCOPED_TRACE(std::to_string(r.W) + "x" + std::to_string(r.H));
        auto plane = zyltest::RandomPlane(std::size_t(r.W) * r.H, unsigned(r.W + r.H), 50.0f, 400.0f);
        // Column 0 of the middle row, so that the circular neighbour of the star is the last
        // column of the same row.
        plane[std::size_t(r.H / 2) * r.W] = 60000.0f;
        plane[5] = -1000.0f;  // rejected: below five noise sigmas
        const auto psf = Gauss(1.7, 64, 64);
        const auto dir = lumivex::test::MakeTempDir("lucy1");
        // The oracle takes its inputs from this directory and leaves model.raw there. The inputs
        // are floats, but the model is read back as doubles.
        WriteRaw(dir / "plane.raw", plane);
        WriteRaw(dir / "psf.raw", psf);
        const auto res =
            Oracle({"lucy1", dir.string(), std::to_string(r.W), std::to_string(r.H), Num(r.adu), Num(r.noise)});
        ASSERT_EQ(res.exit_code, 0) << res.out;
        const auto want = ReadRaw<double>(dir / "model.raw", plane.size());
        auto got = plane;
        // One iteration, overwriting got in place; a result of 0 means the plane was completed.
        ASSERT_EQ(dc::LucyDeconvolvePlane(got.data(), r.W, r.H, psf.data(), 1, r.adu, r.noise, 1.0, 5.0, nullptr, 0),
                  0);
        double worst = 0, scale = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            worst = std::max(worst, std::fabs(got[i] - want[i]));
            scale = std::max(scale, std::fabs(want[i]));
        }
        // The allowance is a fraction of the model's largest magnitude, so faint pixels are held
        // to the same absolute error as the star.
        EXPECT_LT(worst, 2e-4 * scale);
        if (r.W >= 64) {
            // The star on the left edge spreads into the right edge.
            const std::size_t right = std::size_t(r.H / 2) * r.W + std::size_t(r.W - 1);
            // Compares the last column with the middle of the same row, far from the star in both
            // directions. Only light carried round the edge can lift it this far above the
            // background.
            EXPECT_GT(got[right], 1.5 * want[std::size_t(r.H / 2) * r.W + std::size_t(r.W / 2)]);
        }
    }
}

// Compares three errors against the known truth: of the blurred field, of the restored image, and
// of the peer's restoration.
TEST_F(DeconvLucy, StarFieldsComeOutSharperWithTheirFluxLikeScikitImage) {
    struct Row {
        int W, H, iterations;
        double sigma, adu, ron;
    };
    for (const Row r : {Row{128, 128, 15, 1.5, 4.0, 10.0}, Row{96, 80, 10, 2.0, 2.0, 5.0}}) {
        SCOPED_TRACE(std::to_string(r.W) + "x" + std::to_string(r.H));
        const auto field = deconvtest::MakeStarField(r.W, r.H, 25, 100.0, r.sigma, r.adu, r.ron, unsigned(r.W));
        auto im = deconvtest::MakeImage<CImgLucy>(manager, field.blurred, r.W, r.H, 1);
        ASSERT_EQ(im->Do(r.sigma, r.adu, r.ron, r.iterations, nullptr, 0), 1);
        const auto got = zyltest::Read(*im);
        // The same border is given to Rms here and to the oracle, so that both errors are measured
        // over the same area.
        const int margin = 12;
        const double before = deconvtest::Rms(field.blurred, field.truth, r.W, r.H, margin);
        const double ours = deconvtest::Rms(got, field.truth, r.W, r.H, margin);
        // A lower error alone could come from smoothing the noise, so the total flux and the
        // height of the brightest pixel are checked as well.
        EXPECT_LT(ours, 0.8 * before);
        const double fluxIn = std::accumulate(field.blurred.begin(), field.blurred.end(), 0.0);
        const double fluxOut = std::accumulate(got.begin(), got.end(), 0.0);
        EXPECT_NEAR(fluxOut / fluxIn, 1.0, 0.01);
        EXPECT_GT(*std::max_element(got.begin(), got.end()),
                  1.3 * *std::max_element(field.blurred.begin(), field.blurred.end()));
        // scikit-image with the same PSF (odd-sized, centred) and count.
        const int K = 31;
        std::vector<float> psf = Gauss(r.sigma, K, K);
        {
            // Centre the odd kernel on element (15, 15).
            std::vector<float> c(std::size_t(K) * K);
            double s = 0;
            // The inner assignment stores the rounded float, and that stored value is added to s,
            // so the division below normalises what is really in the array. Before it the centre
            // holds 1, and with sigma 2 a direct neighbour holds exp(-1/8), about 0.88.
            for (int y = 0; y < K; ++y)
                for (int x = 0; x < K; ++x)
                    s += c[std::size_t(y) * K + x] =
                        float(std::exp(-((x - 15) * (x - 15) + (y - 15) * (y - 15)) / (2 * r.sigma * r.sigma)));
            for (auto& v : c) v = float(v / s);
            psf = c;
        }
        const auto dir = lumivex::test::MakeTempDir("lucy-peer");
        WriteRaw(dir / "blurred.raw", field.blurred);
        WriteRaw(dir / "truth.raw", field.truth);
        WriteRaw(dir / "psf.raw", psf);
        // The raw file carries no dimensions, so the side length is written beside it as text.
        std::ofstream(dir / "psf.txt") << K << "\n";
        const auto res = Oracle({"skimage", dir.string(), std::to_string(r.W), std::to_string(r.H),
                                 std::to_string(r.iterations), std::to_string(margin)});
        ASSERT_EQ(res.exit_code, 0) << res.out;
        std::istringstream in(res.out);
        in.imbue(std::locale::classic());
        // A reply that does not start with a number leaves peer at 0. The last comparison then
        // asks for an error below 0 and fails, so an unreadable answer cannot pass.
        double peer = 0;
        in >> peer;
        EXPECT_LT(peer, before);
        // The peer's error may be exceeded by up to a quarter; equal pixels are not expected from
        // two separate implementations.
        EXPECT_LT(ours, 1.25 * peer) << "ours " << ours << " scikit-image " << peer << " blurred " << before;
    }
}

// A complete run is recorded first, and its posts are then used as the points at which later runs
// are cancelled.
TEST_F(DeconvLucy, CancelInEveryStageAndFailedMemoryLeaveImageAndHistory) {
    const int W = 70, H = 66, P = 3;
    const auto v = zyltest::RandomPlane(std::size_t(W) * H * P, 4, 100.0f, 900.0f);
    // A full run records the stages: set-up with plane numbers, then per
    // iteration the ratio's transforms, the step and the chi-square.
    deconvtest::RecordingSink full;
    {
        auto im = deconvtest::MakeImage<CImgLucy>(manager, v, W, H, P);
        full.Attach(*im);
        ASSERT_EQ(im->Do(1.5, 1.0, 3.0, 2, nullptr, 1), 1);
        full.Flush();
    }
    ASSERT_FALSE(full.captions.empty());
    // With two iterations each plane has three captions: one for the set-up and one per iteration.
    // Index 3 is therefore the set-up of plane 2, and index 4 its first iteration.
    EXPECT_EQ(full.captions[0], "ルーシー＆リチャードソン法(ESC：キャンセル) - 準備中 プレーン 1");
    EXPECT_EQ(full.captions[1], "ルーシー＆リチャードソン法(ESC：キャンセル) - 処理中 プレーン 1 (1回目)");
    EXPECT_EQ(full.captions[2], "ルーシー＆リチャードソン法(ESC：キャンセル) - 処理中 プレーン 1 (2回目)");
    EXPECT_EQ(full.captions[3], "ルーシー＆リチャードソン法(ESC：キャンセル) - 準備中 プレーン 2");
    // Percentages never go back within a stage.
    for (std::size_t i = 1; i < full.posts.size(); ++i)
        if (full.posts[i].first == full.posts[i - 1].first) {
            EXPECT_GE(full.posts[i].second, full.posts[i - 1].second);
        }
    // One post in each stage: set-up (its own steps and each transform),
    // the ratio, the step's transforms, the chi-square, and a later plane.
    std::vector<int> picks;
    // Finds the first post under a caption whose percentage lies in the range. Ranges are used
    // because the exact percentages posted inside a stage are not fixed here. A missing post is
    // reported without ending the test, and the remaining picks are still tried.
    auto first = [&](int caption, int lo, int hi) {
        for (std::size_t i = 0; i < full.posts.size(); ++i)
            if (full.posts[i].first == caption && full.posts[i].second >= lo && full.posts[i].second <= hi) {
                picks.push_back(int(i));
                return;
            }
        ADD_FAILURE() << "no post " << caption << " " << lo << ".." << hi;
    };
    // The ranges under one caption do not overlap, so each call picks a different post. An index
    // from the full run is valid in the later ones because image and arguments are the same.
    first(0, 5, 5);
    first(0, 11, 24);
    first(0, 31, 44);
    first(0, 46, 59);
    first(0, 61, 74);
    first(0, 76, 89);
    first(1, 0, 0);
    first(1, 1, 19);
    first(1, 21, 39);
    first(1, 41, 64);
    first(1, 66, 89);
    first(2, 91, 99);
    first(4, 50, 60);
    for (const int at : picks) {
        SCOPED_TRACE("cancel after post " + std::to_string(at));
        auto im = deconvtest::MakeImage<CImgLucy>(manager, v, W, H, P);
        const auto node = im->HistoryNode();
        deconvtest::RecordingSink sink;
        sink.cancelAt = at;
        sink.Attach(*im);
        deconvtest::MessageLog log;
        // The escape state is not part of the image, so it is cleared before and after each run; a
        // cancel left over from one pass would otherwise stop the next at once.
        lumivex::EscapeMonitor::clear();
        EXPECT_EQ(im->Do(1.5, 1.0, 3.0, 2, nullptr, 1), 0);
        lumivex::EscapeMonitor::clear();
        // Confirms that the run really reached the chosen post, so that the checks below are about
        // a cancel there and not some other refusal.
        EXPECT_TRUE(sink.cancelled);
        // All three planes are compared. The last pick cancels during plane 2, when plane 1 has
        // already been calculated, so finished planes may not reach the image before the whole run
        // succeeds.
        EXPECT_EQ(zyltest::Read(*im), v);
        EXPECT_EQ(im->HistoryNode(), node);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].first, lumivex::img::LoadString(6149));
        EXPECT_EQ(log.messages[0].second, 64);
    }
    // Each of the core's allocations failing in turn: the memory message.
    for (int n = 1; n <= 13; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto im = deconvtest::MakeImage<CImgLucy>(manager, v, W, H, P);
        const auto node = im->HistoryNode();
        deconvtest::MessageLog log;
        // Makes the nth allocation fail. If the run needed fewer than n, it would finish and
        // return 1, so the loop also checks that 13 are reached.
        dc::FailCoreAllocationAfter(n);
        EXPECT_EQ(im->Do(1.5, 1.0, 3.0, 2, nullptr, 0), 0);
        // Zero switches the failure off again; left armed, it could strike in a later run.
        dc::FailCoreAllocationAfter(0);
        EXPECT_EQ(zyltest::Read(*im), v);
        EXPECT_EQ(im->HistoryNode(), node);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].first, lumivex::img::LoadString(6148));
        EXPECT_EQ(log.messages[0].second, 0);
    }
}

TEST_F(DeconvLucy, HistoryRectanglesAndRefusals) {
    const int W = 90, H = 72;
    const auto v = zyltest::RandomPlane(std::size_t(W) * H * 2, 21, 100.0f, 900.0f);
    // The same input goes through both allocation policies, and the node and the pixels must come
    // out the same.
    for (const auto& mgr : {manager, lines}) {
        auto im = deconvtest::MakeImage<CImgLucy>(mgr, v, W, H, 2);
        ASSERT_EQ(im->Do(1.2, 1.5, 4.0, 3, nullptr, 0), 1);
        const auto node = im->HistoryNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->name(), "deconvolution_lucy");
        lumivex::ImageParameters want;
        want.set("radius", 1.2);
        want.set("adu", 1.5);
        want.set("noise", 4.0);
        want.set("iteration", 3);
        // The whole parameter set is compared, so an additional entry would fail just as a missing
        // one would.
        EXPECT_EQ(node->params(), want);
        // Each plane by itself through the core gives the same values.
        const auto got = zyltest::Read(*im);
        const auto psf = Gauss(1.2, 64, 64);
        // Planes lie one after another, W * H = 6480 floats apart, and each is restored
        // separately. A direct call of the core on a copy must match exactly, which shows that no
        // values pass between planes.
        for (int p = 0; p < 2; ++p) {
            std::vector<float> plane(v.begin() + std::ptrdiff_t(p) * W * H, v.begin() + std::ptrdiff_t(p + 1) * W * H);
            ASSERT_EQ(dc::LucyDeconvolvePlane(plane.data(), W, H, psf.data(), 3, 1.5, 4.0, 1.0, 5.0, nullptr, 0), 0);
            EXPECT_TRUE(std::equal(plane.begin(), plane.end(), got.begin() + std::ptrdiff_t(p) * W * H)) << p;
        }
    }
    // A partial rectangle is a separate image; only its pixels change. One
    // that reaches outside is clipped; the image's own size is the whole.
    struct Rect {
        CRect rect;
        int left, top, right, bottom;
    };
    // Right and bottom are exclusive. The second rectangle, 40 to 200 by 30 to 100, is cut to 40
    // to 90 by 30 to 72, so 50 x 42 pixels remain.
    for (const Rect r : {Rect{CRect{10, 8, 60, 50}, 10, 8, 60, 50}, Rect{CRect{40, 30, 200, 100}, 40, 30, W, H},
                         Rect{CRect{0, 0, W, H}, 0, 0, W, H}}) {
        auto im = deconvtest::MakeImage<CImgLucy>(lines, v, W, H, 2);
        auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&r.rect);
        ASSERT_EQ(im->Do(1.2, 1.0, 3.0, 2, &ctx, 0), 1);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const auto psf = Gauss(1.2, 64, 64);
        const auto got = zyltest::Read(*im);
        for (int p = 0; p < 2; ++p) {
            // The expected area is cut out and restored by itself, so pixels outside the rectangle
            // have no influence on those inside, even at its border. In the first rectangle the
            // top left pixel of the second plane comes from (72 + 8) * 90 + 10 = 7210.
            std::vector<float> area(std::size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    area[std::size_t(y) * w + x] = v[(std::size_t(p) * H + y + r.top) * W + x + r.left];
            ASSERT_EQ(dc::LucyDeconvolvePlane(area.data(), w, h, psf.data(), 2, 1.0, 3.0, 1.0, 5.0, nullptr, 0), 0);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::size_t i = (std::size_t(p) * H + y) * W + x;
                    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    ASSERT_EQ(got[i], inside ? area[std::size_t(y - r.top) * w + x - r.left] : v[i])
                        << p << " " << x << "," << y;
                }
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Bad {
        double radius, adu, noise;
        int iteration;
    };
    // Radius and adu must be positive and the iteration count at least 1. NaN has rows of its own
    // because every ordered comparison with it is false, so a test such as radius <= 0 would let
    // it through.
    for (const Bad b : {Bad{0.0, 1, 1, 5}, Bad{-1.0, 1, 1, 5}, Bad{1.0, 0.0, 1, 5}, Bad{1.0, -2.0, 1, 5},
                        Bad{1.0, 1, 1, 0}, Bad{1.0, 1, 1, -3}, Bad{nan, 1, 1, 5}, Bad{1.0, nan, 1, 5},
                        Bad{1.0, 1, nan, 5}, Bad{inf, 1, 1, 5}, Bad{1.0, 1, inf, 5}}) {
        auto im = deconvtest::MakeImage<CImgLucy>(manager, v, W, H, 2);
        const auto node = im->HistoryNode();
        deconvtest::MessageLog log;
        EXPECT_EQ(im->Do(b.radius, b.adu, b.noise, b.iteration, nullptr, 0), 0)
            << b.radius << " " << b.adu << " " << b.noise << " " << b.iteration;
        EXPECT_EQ(im->HistoryNode(), node);
        EXPECT_EQ(zyltest::Read(*im), v);
        // Refused arguments are silent, unlike a cancel or a failed allocation, which each leave
        // one message.
        EXPECT_TRUE(log.messages.empty());
    }
    {
        CImgLucy empty;
        deconvtest::MessageLog log;
        EXPECT_EQ(empty.Do(1.0, 1.0, 1.0, 3, nullptr, 0), 0);
        EXPECT_TRUE(log.messages.empty());
        auto im = deconvtest::MakeImage<CImgLucy>(manager, v, W, H, 2);
        // Starts beyond both sides of the 90 x 72 image, so clipping leaves nothing to process and
        // the call returns 0.
        const CRect outside{200, 200, 300, 300};
        auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&outside);
        EXPECT_EQ(im->Do(1.0, 1.0, 1.0, 3, &ctx, 0), 0);
        EXPECT_EQ(zyltest::Read(*im), v);
    }
    // Every pixel rejected: the plane keeps its values.
    const std::vector<float> low(std::size_t(W) * H, -5000.0f);
    auto im = deconvtest::MakeImage<CImgLucy>(manager, low, W, H, 1);
    // With noise 10 the rejection limit is -50, far above -5000. The run still counts as
    // successful and returns 1, though no pixel changes.
    EXPECT_EQ(im->Do(1.0, 1.0, 10.0, 3, nullptr, 0), 1);
    EXPECT_EQ(zyltest::Read(*im), low);
}

TEST_F(DeconvLucy, ResultsDoNotDependOnTheNumberOfWorkers) {
    // Large enough for every loop to run in parallel.
    const int W = 300, H = 260;
    const auto v = zyltest::RandomPlane(std::size_t(W) * H, 41, 100.0f, 900.0f);
    const auto psf = Gauss(1.4, 64, 64);
    const auto kernel = Kernel63(1.4);
    // The thread count applies to the whole process and is put back after the loop. The checks
    // inside the loop are EXPECT, not ASSERT, since an ASSERT would leave the test before that
    // happens.
    const int saved = omp_get_max_threads();
    std::vector<std::vector<float>> lucy, mem;
    // One thread gives the serial result, and 3 does not divide the 260 rows evenly, so the shares
    // differ in size. The last count is at least 2, even on a machine with a single processor.
    for (const int threads : {1, 3, std::max(saved, 2)}) {
        omp_set_num_threads(threads);
        auto a = v;
        EXPECT_EQ(dc::LucyDeconvolvePlane(a.data(), W, H, psf.data(), 3, 1.0, 3.0, 1.0, 5.0, nullptr, 0), 0);
        lucy.push_back(a);
        // The data pointer is not const, so each round gets a fresh copy; the restored plane is
        // written to r.
        auto d = v;
        std::vector<float> r(v.size());
        const int st = dc::MemDeconvolvePlane(d.data(), r.data(), W, H, kernel.data(), 9.0, 3, nullptr, 0);
        EXPECT_TRUE(st == 0 || st == 5) << st;
        mem.push_back(r);
    }
    omp_set_num_threads(saved);
    // Floating-point addition depends on grouping, so these exact comparisons hold only if no sum
    // is split according to the number of threads.
    EXPECT_EQ(lucy[0], lucy[1]);
    EXPECT_EQ(lucy[0], lucy[2]);
    EXPECT_EQ(mem[0], mem[1]);
    EXPECT_EQ(mem[0], mem[2]);
}
