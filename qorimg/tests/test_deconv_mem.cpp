// The maximum-entropy operation and its core: the padding geometry (a
// padded plane equals the same data laid on the grid by hand), the
// positivity floor, restored star fields sharper than their input, the
// status decoding, refused noise and flux without the memory text, planes
// under 64 padded, concurrent runs equal to runs one after the other,
// cancels and failed memory, the history node and partial rectangles.
#include "DeconvTestSupport.h"
#include "qorimg/DeconvolutionCore.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgSupport.h"

#include "qorcim/ImageParameters.h"
#include "qorcim/Progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace dc = lumivex::deconv;

namespace {

// Copies the 63 x 63 values out before the array is freed on return, so callers hold a plain
// vector. The core tests below take this kernel directly, while CImgMem::Do gets the radius
// itself; equal values make the two comparable.
std::vector<float> Kernel(double sigma) {
    std::unique_ptr<float[]> g(CImgMem::MakeGauss(sigma, 63, 63));
    return std::vector<float>(g.get(), g.get() + 63 * 63);
}

// The share of a star's light (above the mean of the ring 7 to 9 pixels
// out) that lies within 2 pixels of its peak.
double Concentration(const std::vector<float>& v, int W, int cx, int cy) {
    // There are no bounds checks: the loops read up to 9 pixels on each side of the peak, so
    // callers must pass a centre at least that far from every edge.
    double ring = 0, inner = 0, all = 0;
    int n = 0;
    for (int y = cy - 9; y <= cy + 9; ++y)
        for (int x = cx - 9; x <= cx + 9; ++x) {
            const int r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Squared distances stand in for the radii: 49 is 7 x 7 and 81 is 9 x 9. The point 7
            // columns to the side always falls in the ring, so n is never 0 at the division.
            if (r2 >= 49 && r2 <= 81) {
                ring += v[std::size_t(y) * W + x];
                ++n;
            }
        }
    ring /= n;
    for (int y = cy - 6; y <= cy + 6; ++y)
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const int r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Subtracting the ring mean removes a constant background: raising every pixel by the
            // same amount raises the ring equally, and the share stays as it was.
            const double f = double(v[std::size_t(y) * W + x]) - ring;
            // The inner disc (radius 2) is part of the outer one (radius 6), so for a star
            // standing above its background a larger quotient means a narrower star. Scaling the
            // whole plane does not change it.
            if (r2 <= 36) all += f;
            if (r2 <= 4) inner += f;
        }
    return inner / all;
}

class DeconvMem : public ::testing::Test {
protected:
    // The tests share this manager, also between threads. The second one, with another allocation
    // policy, serves the partial rectangle test, so that write-back also runs over differently
    // divided storage.
    std::shared_ptr<CVmManager> manager = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);
    std::shared_ptr<CVmManager> lines = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 64);
};

}  // namespace

TEST_F(DeconvMem, PaddedPlanesEqualTheirGridLaidOutByHand) {
    // 300 x 200 lies in 512 x 256 at column 106, row 28; planes under 64
    // get a side of 64; 256 x 256 needs no padding.
    struct Row {
        // nx and ny are the padded sides, ox and oy the place of the data's first pixel. The data
        // is centred: (512 - 300) / 2 = 106 and (256 - 200) / 2 = 28.
        int W, H, nx, ny, ox, oy;
    };
    const auto k = Kernel(1.3);
    for (const Row r : {Row{300, 200, 512, 256, 106, 28}, Row{50, 40, 64, 64, 7, 12}, Row{20, 130, 64, 256, 22, 63},
                        Row{256, 256, 256, 256, 0, 0}}) {
        SCOPED_TRACE(std::to_string(r.W) + "x" + std::to_string(r.H));
        EXPECT_EQ(dc::MemGridSide(r.W), r.nx);
        EXPECT_EQ(dc::MemGridSide(r.H), r.ny);
        const auto v = zyltest::RandomPlane(std::size_t(r.W) * r.H, unsigned(r.W), 50.0f, 500.0f);
        // The core takes its input through a writable pointer, so it gets a copy; v must stay
        // intact for building the grid below.
        auto data = v;
        std::vector<float> result(v.size());
        const int st = dc::MemDeconvolvePlane(data.data(), result.data(), r.W, r.H, k.data(), 25.0, 3, nullptr, 0);
        // 0 and 5 both decode as success, see the status test. Three iterations may end with
        // either one, but the grid run has to end with the same one.
        EXPECT_TRUE(st == 0 || st == 5) << st;
        std::vector<float> grid(std::size_t(r.nx) * r.ny, 0.0f), out(grid.size());
        for (int y = 0; y < r.H; ++y)
            for (int x = 0; x < r.W; ++x) grid[std::size_t(y + r.oy) * r.nx + x + r.ox] = v[std::size_t(y) * r.W + x];
        // The sides are already full grid sides, so nothing more is padded and the core works on
        // exactly the layout built here. That allows comparing with exact equality instead of a
        // tolerance.
        EXPECT_EQ(dc::MemDeconvolvePlane(grid.data(), out.data(), r.nx, r.ny, k.data(), 25.0, 3, nullptr, 0), st);
        for (int y = 0; y < r.H; ++y)
            for (int x = 0; x < r.W; ++x)
                ASSERT_EQ(result[std::size_t(y) * r.W + x], out[std::size_t(y + r.oy) * r.nx + x + r.ox])
                    << x << "," << y;
        // The floor: never below 1e-10 / P, P = N / sum of the data.
        const double sum = std::accumulate(v.begin(), v.end(), 0.0);
        // N counts the padded grid, not the data: 300 x 200 gives N = 131072. With a data sum of
        // 16.5 million P would be about 0.0079 and the floor about 1.3e-8. The zeros of the
        // padding add nothing to the sum, so summing v is enough.
        const double P = double(r.nx) * r.ny / sum;
        // This runs over the whole grid, padding included. The factor 0.999 leaves room for float
        // rounding in the core's own floor.
        for (const float x : out) ASSERT_GE(x, float(float(1e-10) / P) * 0.999f);
    }
}

TEST_F(DeconvMem, StarFieldComesOutSharperWithItsFlux) {
    const int W = 128, H = 128;
    const double sigma = 1.6;
    const auto field = deconvtest::MakeStarField(W, H, 20, 100.0, sigma, 4.0, 10.0, 77);
    auto im = deconvtest::MakeImage<CImgMem>(manager, field.blurred, W, H, 1);
    // The radius is the same sigma the field was blurred with, so the kernel matches the blur that
    // is to be undone.
    ASSERT_EQ(im->Do(sigma, 3.0, 10, nullptr, 0), 1);
    const auto got = zyltest::Read(*im);
    const int margin = 12;
    EXPECT_LT(deconvtest::Rms(got, field.truth, W, H, margin),
              deconvtest::Rms(field.blurred, field.truth, W, H, margin));
    const double fluxIn = std::accumulate(field.blurred.begin(), field.blurred.end(), 0.0);
    const double fluxOut = std::accumulate(got.begin(), got.end(), 0.0);
    // Flux has to survive within 2 percent. Together with the peak check at the end this shows
    // that light was gathered into the stars and not just scaled up.
    EXPECT_NEAR(fluxOut / fluxIn, 1.0, 0.02);
    // The brightest star is narrower than in the input.
    std::size_t at = std::size_t(10) * W + 10;
    // The search keeps 10 pixels off the edges because Concentration reads 9 pixels around the
    // peak; with x at most 117 it reads up to column 126 of 128.
    for (int y = 10; y < H - 10; ++y)
        for (int x = 10; x < W - 10; ++x)
            if (field.blurred[std::size_t(y) * W + x] > field.blurred[at]) at = std::size_t(y) * W + x;
    // The position comes from the blurred field and is used for both planes, so the same star is
    // measured before and after.
    const int cx = int(at % W), cy = int(at / W);
    EXPECT_GT(Concentration(got, W, cx, cy), 1.15 * Concentration(field.blurred, W, cx, cy));
    EXPECT_GT(got[at], 1.3f * field.blurred[at]);
}

TEST_F(DeconvMem, StatusDigitsDecodeAsTheMessagesTheyShow) {
    struct Row {
        int status, want;
    };
    // Digits 0, 5, 6 and 9 are harmless, 1, 2, 3, 4 and 7 give 1, and 8 gives 2. With several
    // digits the rightmost one that is not harmless decides: 87 gives 1, 78 gives 2, and 85 stays
    // 2 because the 5 changes nothing. The sign does not matter.
    for (const Row r : {Row{0, 0},  Row{5, 0},  Row{6, 0},  Row{9, 0},   Row{1, 1},    Row{2, 1},  Row{3, 1},
                        Row{4, 1},  Row{7, 1},  Row{8, 2},  Row{10, 1},  Row{50, 0},   Row{59, 0}, Row{85, 2},
                        Row{58, 2}, Row{87, 1}, Row{78, 2}, Row{905, 0}, Row{3008, 2}, Row{-8, 2}}) {
        EXPECT_EQ(CImgMem::DecodeStatus(r.status), r.want) << r.status;
    }
}

TEST_F(DeconvMem, RefusalsNeedNoMemoryText) {
    const int W = 80, H = 70;
    const auto v = zyltest::RandomPlane(std::size_t(W) * H, 3, 50.0f, 500.0f);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Bad {
        double radius, noise;
    };
    // Each row spoils one value and keeps the other valid, so each check is met by itself. NaN
    // needs its own rows, since it compares false with everything and passes a plain "less than or
    // equal to 0" test.
    for (const Bad b : {Bad{1.0, 0.0}, Bad{1.0, -1.0}, Bad{0.0, 1.0}, Bad{-2.0, 1.0}, Bad{nan, 1.0}, Bad{1.0, nan},
                        Bad{inf, 1.0}, Bad{1.0, inf}}) {
        auto im = deconvtest::MakeImage<CImgMem>(manager, v, W, H, 1);
        const auto node = im->HistoryNode();
        deconvtest::MessageLog log;
        EXPECT_EQ(im->Do(b.radius, b.noise, 5, nullptr, 0), 0) << b.radius << " " << b.noise;
        EXPECT_EQ(zyltest::Read(*im), v);
        EXPECT_EQ(im->HistoryNode(), node);
        EXPECT_TRUE(log.messages.empty());
    }
    // A plane without positive flux (the second): nothing changes, no text.
    std::vector<float> two = v;
    two.resize(v.size() * 2, 0.0f);
    // The plane starts at the even index 5600, so it holds 2800 pixels of 1 and 2800 of -3: the
    // sum is -5600 although half the pixels are positive. The sum decides, not the single values.
    for (std::size_t i = v.size(); i < two.size(); ++i) two[i] = i % 2 ? -3.0f : 1.0f;
    auto im = deconvtest::MakeImage<CImgMem>(manager, two, W, H, 2);
    deconvtest::MessageLog log;
    EXPECT_EQ(im->Do(1.0, 2.0, 5, nullptr, 0), 0);
    // The first plane is valid and could be restored, yet it must come back unchanged too: a
    // refusal in a later plane discards the whole operation.
    EXPECT_EQ(zyltest::Read(*im), two);
    EXPECT_TRUE(log.messages.empty());
    // The core itself refuses a variance of 0 and such a plane with 1.
    const auto k = Kernel(1.0);
    std::vector<float> flat(64 * 64, 0.0f), out(64 * 64);
    EXPECT_EQ(dc::MemDeconvolvePlane(flat.data(), out.data(), 64, 64, k.data(), 1.0, 3, nullptr, 0), 1);
    auto d = v;
    // The first 4096 of the 5600 values are read as a 64 x 64 plane of positive flux, so the
    // variance of 0 is the one reason left for the refusal.
    EXPECT_EQ(dc::MemDeconvolvePlane(d.data(), out.data(), 64, 64, k.data(), 0.0, 3, nullptr, 0), 1);
    // An image that was never given any planes is refused as well.
    CImgMem empty;
    EXPECT_EQ(empty.Do(1.0, 1.0, 3, nullptr, 0), 0);
}

TEST_F(DeconvMem, ConcurrentRunsEqualRunsOneAfterTheOther) {
    const int W = 150, H = 100;
    const auto a = zyltest::RandomPlane(std::size_t(W) * H, 31, 50.0f, 800.0f);
    const auto b = zyltest::RandomPlane(std::size_t(W) * H, 32, 10.0f, 300.0f);
    auto run = [&](const std::vector<float>& v, double radius) {
        auto im = deconvtest::MakeImage<CImgMem>(manager, v, W, H, 1);
        EXPECT_EQ(im->Do(radius, 4.0, 4, nullptr, 0), 1);
        return zyltest::Read(*im);
    };
    // The reference results are made before any thread starts. Data and radius both differ, so a
    // kernel or work buffer shared between the two runs would show up as a difference.
    const auto sa = run(a, 1.2), sb = run(b, 2.0);
    std::vector<float> ca, cb;
    // Each thread writes its own vector, and both are joined before the vectors are read.
    std::thread t1([&] { ca = run(a, 1.2); });
    std::thread t2([&] { cb = run(b, 2.0); });
    t1.join();
    t2.join();
    EXPECT_EQ(ca, sa);
    EXPECT_EQ(cb, sb);
}

TEST_F(DeconvMem, CancelMemoryHistoryAndRectangles) {
    const int W = 70, H = 66, P = 3;
    const auto v = zyltest::RandomPlane(std::size_t(W) * H * P, 9, 100.0f, 900.0f);
    deconvtest::RecordingSink full;
    {
        auto im = deconvtest::MakeImage<CImgMem>(manager, v, W, H, P);
        full.Attach(*im);
        // The uncancelled run serves as a map: its captions and posts tell which step each post
        // number belongs to, and the cancel points below are taken from it.
        ASSERT_EQ(im->Do(1.5, 5.0, 2, nullptr, 1), 1);
        full.Flush();
    }
    // Has to stop the test here, as the next lines index the first four captions.
    ASSERT_GE(full.captions.size(), 4u);
    // The captions read "preparing", twice "preprocessing", then "processing" with the iteration
    // number. Planes and iterations are counted from 1, and the ESC hint is missing from the first
    // caption.
    EXPECT_EQ(full.captions[0], "最大エントロピー法 - 準備中 プレーン 1");
    EXPECT_EQ(full.captions[1], "最大エントロピー法(ESC：キャンセル) - 前処理中 プレーン 1");
    EXPECT_EQ(full.captions[2], "最大エントロピー法(ESC：キャンセル) - 前処理中 プレーン 1");
    EXPECT_EQ(full.captions[3], "最大エントロピー法(ESC：キャンセル) - 処理中 プレーン 1 (1回目)");
    // Cancels early in the set-up, inside its operator calls, in the first
    // iteration, and in the second plane.
    std::vector<int> picks = {0, 3, 8, 20};
    // A post stores the index of its caption. The first post whose caption names plane 2 is
    // searched instead of fixed, and 2 more posts lead further into that plane.
    for (std::size_t i = 0; i < full.posts.size(); ++i)
        if (full.captions[std::size_t(full.posts[i].first)].find("プレーン 2") != std::string::npos) {
            picks.push_back(int(i) + 2);
            break;
        }
    for (const int at : picks) {
        SCOPED_TRACE("cancel after post " + std::to_string(at));
        // A number beyond the posts of the full run would never be reached, and the operation
        // would simply finish.
        ASSERT_LT(std::size_t(at), full.posts.size());
        auto im = deconvtest::MakeImage<CImgMem>(manager, v, W, H, P);
        const auto node = im->HistoryNode();
        deconvtest::RecordingSink sink;
        sink.cancelAt = at;
        sink.Attach(*im);
        deconvtest::MessageLog log;
        // The monitor is reached through static calls and so is shared by all runs. Clearing it on
        // both sides keeps an escape of one pick from cancelling the next.
        lumivex::EscapeMonitor::clear();
        EXPECT_EQ(im->Do(1.5, 5.0, 2, nullptr, 1), 0);
        lumivex::EscapeMonitor::clear();
        // This holds for the pick in plane 2 as well: plane 1 is finished by then, but its result
        // must not reach the image before all planes have succeeded.
        EXPECT_EQ(zyltest::Read(*im), v);
        EXPECT_EQ(im->HistoryNode(), node);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].first, lumivex::img::LoadString(6149));
        EXPECT_EQ(log.messages[0].second, 64);
    }
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto im = deconvtest::MakeImage<CImgMem>(manager, v, W, H, P);
        deconvtest::MessageLog log;
        dc::FailCoreAllocationAfter(n);
        EXPECT_EQ(im->Do(1.5, 5.0, 2, nullptr, 0), 0);
        // Disarmed before the first assertion that can leave the test, so a failure here does not
        // carry over into later allocations.
        dc::FailCoreAllocationAfter(0);
        EXPECT_EQ(zyltest::Read(*im), v);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].first, lumivex::img::LoadString(6148));
        EXPECT_EQ(log.messages[0].second, 0);
    }
    // History, and a partial rectangle deconvolved as an image of its own.
    const CRect rect{5, 6, 65, 50};
    auto im = deconvtest::MakeImage<CImgMem>(lines, v, W, H, P);
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
    ASSERT_EQ(im->Do(1.5, 5.0, 2, &ctx, 0), 1);
    const auto node = im->HistoryNode();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name(), "deconvolution_mem");
    lumivex::ImageParameters want;
    want.set("radius", 1.5);
    want.set("noise", 5.0);
    want.set("iteration", 2);
    // The node holds exactly these three values, as passed to Do; the rectangle is not among them.
    EXPECT_EQ(node->params(), want);
    const auto got = zyltest::Read(*im);
    const auto k = Kernel(1.5);
    const int w = 60, h = 44;
    for (int p = 0; p < P; ++p) {
        std::vector<float> area(std::size_t(w) * h), res(area.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) area[std::size_t(y) * w + x] = v[(std::size_t(p) * H + y + 6) * W + x + 5];
        // The core takes the variance where Do takes the noise: 5.0 squared is 25.0. The area is
        // cut out first, so pixels outside the rectangle have no influence on the result.
        const int st = dc::MemDeconvolvePlane(area.data(), res.data(), w, h, k.data(), 25.0, 2, nullptr, 0);
        ASSERT_TRUE(st == 0 || st == 5);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = (std::size_t(p) * H + y) * W + x;
                const bool inside = x >= 5 && x < 65 && y >= 6 && y < 50;
                ASSERT_EQ(got[i], inside ? res[std::size_t(y - 6) * w + x - 5] : v[i]) << p << " " << x << "," << y;
            }
    }
}

TEST_F(DeconvMem, TinyAndThinImagesBothWays) {
    // Both operations pad such planes into a 64-frame of their own and give
    // finite values back.
    struct Size {
        int W, H;
    };
    // Besides single pixels and lines, the sizes lie on both sides of 64: 63 falls just short, 65
    // and 70 go beyond it.
    for (const Size s : {Size{1, 1}, Size{3, 1}, Size{1, 70}, Size{65, 2}, Size{63, 64}}) {
        SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H));
        const auto v = zyltest::RandomPlane(std::size_t(s.W) * s.H, unsigned(s.W * 7 + s.H), 100.0f, 300.0f);
        auto mem = deconvtest::MakeImage<CImgMem>(manager, v, s.W, s.H, 1);
        ASSERT_EQ(mem->Do(1.0, 5.0, 3, nullptr, 0), 1);
        // The maximum-entropy result must also be positive, because of its floor; for the Lucy
        // result below just being finite is asked.
        for (const float x : zyltest::Read(*mem)) ASSERT_TRUE(std::isfinite(x) && x > 0.0f) << x;
        auto lucy = deconvtest::MakeImage<CImgLucy>(manager, v, s.W, s.H, 1);
        ASSERT_EQ(lucy->Do(1.0, 1.0, 5.0, 3, nullptr, 0), 1);
        for (const float x : zyltest::Read(*lucy)) ASSERT_TRUE(std::isfinite(x)) << x;
    }
}
