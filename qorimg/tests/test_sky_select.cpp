// The sky selection against a numpy model of its grids, block statistics
// (plane means, the noise about each block's fitted plane), upper-middle
// medians and first qualifying block, on a 1000 x 1000 and a 4096-wide
// frame; and on star fields, with and without a gradient, the choice lies
// in the sky.
#include "ChildProcess.h"
#include "LevelsTestSupport.h"
#include "qorimg/ImgSkySelect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <random>
#include <sstream>

namespace {

using levelstest::Policy;

// Prints "D M" (or "none"), then for block sizes 128, 64, 32, 16 the number
// of blocks and the first qualifying rectangle (or -1 -1 -1 -1), then the
// automatic choice.
const char* kModel = R"(
import sys, numpy as np
w, h, planes = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
img = np.fromfile(sys.argv[1], dtype=np.float32).reshape(planes, h, w).astype(np.float64)
w8, h8 = w // 8, h // 8
area = (w8, h8, w - w8, h - h8)
ex = (w // 2 - w8, h // 2 - h8, w // 2 + w8, h // 2 + h8)
A = {}
for a in (8, 16, 32, 64, 128):
    yy, xx = np.mgrid[0:a, 0:a]
    A[a] = np.stack([np.ones(a * a), xx.ravel(), yy.ravel()], axis=1)
def blocks(a, k):
    out = []
    pitch = a * k
    y = area[1]
    while y + pitch < area[3]:
        x = area[0]
        while x + pitch < area[2]:
            if not (ex[0] <= x < ex[2] and ex[1] <= y < ex[3]):
                b = img[:, y:y + a, x:x + a].reshape(planes, -1)
                # The noise about each plane's best-fitting plane.
                fit = np.linalg.lstsq(A[a], b.T, rcond=None)[0]
                resid = ((b.T - A[a] @ fit) ** 2).sum(axis=0)
                out.append((x, y, b.mean(axis=1).mean(), np.sqrt(resid / (a * a - 3)).mean()))
            x += pitch
        y += pitch
    return out
m = max(w, h) // 2048
stats = blocks(8, 2 if m == 0 else 2 * m)
if not stats:
    print('none'); sys.exit()
D = sorted(s[3] for s in stats)[len(stats) // 2]
M = sorted(s[2] for s in stats)[len(stats) // 2]
print(repr(D), repr(M), len(stats))
choice = None
for a in (128, 64, 32, 16):
    bl = blocks(a, max(1, max(w, h) // 2048))
    hit = next(((x, y, x + a, y + a) for x, y, mean, sd in bl if mean <= M and sd <= D), (-1, -1, -1, -1))
    print(len(bl), *hit)
    if choice is None and hit[0] >= 0: choice = hit
print(*(choice or (-1, -1, -1, -1)))
)";

// A sky with a gradient, noise whose strength varies, a bright centre and
// a few stars.
std::vector<float> Sky(int w, int h, int planes, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.f, 1.f);
    std::vector<float> v(std::size_t(w) * h * planes);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double cx = x - w / 2.0, cy = y - h / 2.0;
                double f =
                    200.0 + 30.0 * p + 0.05 * x + 0.08 * y + 400.0 * std::exp(-(cx * cx + cy * cy) / (0.02 * w * w));
                f += (3.0 + 4.0 * std::sin(0.004 * x + 0.006 * y + p)) * noise(rng);
                if ((x * 7 + y * 13) % 997 == 0) f += 2000.0;  // stars
                v[std::size_t((p * h + y) * w + x)] = float(f);
            }
    return v;
}

TEST(SkySelect, GridsMediansAndChoiceMatchTheModel) {
    struct Row {
        const char* name;
        int w, h, planes;
    } const rows[] = {
        {"1000 square", 1000, 1000, 1},
        {"1000 square colour", 1000, 1000, 3},
        {"4096 wide", 4096, 700, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<float> values = Sky(r.w, r.h, r.planes, unsigned(r.w + r.planes));
        levelstest::Oracle files;
        const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kModel, files.File(values), std::to_string(r.w),
                                                  std::to_string(r.h), std::to_string(r.planes)});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::istringstream want(run.out);
        want.imbue(std::locale::classic());
        double D = 0, M = 0;
        int statBlocks = 0;
        ASSERT_TRUE(want >> D >> M >> statBlocks) << run.out;

        auto image = levelstest::MakeImage<CImgSkySelect>(Policy::PerPlane, r.w, r.h, r.planes, values);
        const int W = r.w, H = r.h, w8 = W / 8, h8 = H / 8;
        CRect area{w8, h8, W - w8, H - h8}, exclude{W / 2 - w8, H / 2 - h8, W / 2 + w8, H / 2 + h8};
        double d = -1, m = -1;
        ASSERT_EQ(image->CalcStddevMedian(8, &area, &exclude, &d, &m, 0), 1);
        EXPECT_NEAR(d, D, 1e-9 * std::fabs(D));
        EXPECT_NEAR(m, M, 1e-9 * std::fabs(M));
        const unsigned statStep = std::max(W, H) / 2048 == 0 ? 2u : 2u * unsigned(std::max(W, H) / 2048);
        std::vector<CSelectRegionItem> items;
        EXPECT_EQ(CImgSkySelect::PrepareRegion(8, &area, &exclude, statStep, items), statBlocks);
        bool chosen = false;
        CRect first{-1, -1, -1, -1};
        for (const int size : {128, 64, 32, 16}) {
            int count = 0;
            CRect hit{-1, -1, -1, -1};
            ASSERT_TRUE(want >> count >> hit.left >> hit.top >> hit.right >> hit.bottom);
            const unsigned step = unsigned(std::max(1, std::max(W, H) / 2048));
            EXPECT_EQ(CImgSkySelect::PrepareRegion(size, &area, &exclude, step, items), count) << size;
            CRect got{-1, -1, -1, -1};
            EXPECT_EQ(image->Do(size, &area, &exclude, d, m, &got, 0), hit.left >= 0 ? 1 : 0) << size;
            EXPECT_EQ(got, hit) << size;
            if (!chosen && hit.left >= 0) chosen = true, first = hit;
        }
        CRect autoWant{};
        ASSERT_TRUE(want >> autoWant.left >> autoWant.top >> autoWant.right >> autoWant.bottom);
        CRect got{-7, -7, -7, -7};
        EXPECT_EQ(image->AutoSelect(&got, 0), chosen ? 1 : 0);
        EXPECT_EQ(got, (chosen ? autoWant : CRect{-7, -7, -7, -7}));
        EXPECT_EQ(first, autoWant);
    }
}

TEST(SkySelect, GridPlacementAndEmptyFrames) {
    // The 1000 x 1000 layout: 128-pixel corners at 125, 253, 381, 509, 637;
    // the four corners at 381 or 509 on both axes lie in the centre.
    const CRect area{125, 125, 875, 875}, exclude{375, 375, 625, 625};
    std::vector<CSelectRegionItem> items;
    ASSERT_EQ(CImgSkySelect::PrepareRegion(128, &area, &exclude, 1, items), 21);
    for (const CSelectRegionItem& item : items) {
        EXPECT_EQ((item.m_Point.x - 125) % 128, 0);
        EXPECT_FALSE((item.m_Point.x == 381 || item.m_Point.x == 509) &&
                     (item.m_Point.y == 381 || item.m_Point.y == 509));
        EXPECT_EQ(item.m_Size, (CSize{128, 128}));
    }
    EXPECT_EQ(CImgSkySelect::PrepareRegion(128, &area, nullptr, 1, items), 25);
    // A 4096-wide frame: statistics every fourth 8-pixel block, the search
    // every second block.
    const CRect wide{512, 87, 3584, 613};
    EXPECT_EQ(CImgSkySelect::PrepareRegion(8, &wide, nullptr, 4, items), int(((3072 - 1) / 32) * ((526 - 1) / 32)));
    EXPECT_EQ(items[1].m_Point.x - items[0].m_Point.x, 32);

    // Too small for one 8 x 8 block on its grid: no medians, no choice.
    auto tiny = levelstest::MakeImage<CImgSkySelect>(Policy::PerPlane, 20, 20, 1, std::vector<float>(400, 5.0f));
    CRect rect{1, 2, 3, 4};
    EXPECT_EQ(tiny->AutoSelect(&rect, 0), 0);
    EXPECT_EQ(rect, (CRect{1, 2, 3, 4}));
    double d = -1, m = -1;
    EXPECT_EQ(tiny->CalcStddevMedian(8, nullptr, nullptr, &d, &m, 0), 1);  // the whole image has room
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(m, 5.0);
    // A flat frame: every block equals the medians and the first qualifies.
    auto flat = levelstest::MakeImage<CImgSkySelect>(Policy::PerPlane, 400, 300, 1, std::vector<float>(120000, 9.0f));
    ASSERT_EQ(flat->AutoSelect(&rect, 0), 1);
    EXPECT_EQ(rect, (CRect{50, 37, 178, 165}));
}

// A colour star field as a composite of three frames shows it: a sky
// (with or without a strong gradient), 333 Gaussian stars and noise of 5
// in each frame.
struct Star {
    double x, y, amplitude, sigma;
};

std::vector<float> StarField(int w, int h, double gradient, unsigned seed, std::vector<Star>& stars) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    stars.clear();
    for (int i = 0; i < 333; ++i)
        stars.push_back({u(rng) * w, u(rng) * h, 100.0 + u(rng) * 20000.0, 1.2 + u(rng) * 1.3});
    std::normal_distribution<double> noise(0.0, 5.0);
    std::vector<float> v(std::size_t(w) * h * 3);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v[std::size_t((p * h + y) * w + x)] =
                    float(800.0 + 60.0 * p + gradient * (x + 0.5 * y) / w + noise(rng));
        for (const Star& s : stars) {
            const int r = int(std::ceil(6 * s.sigma));
            for (int y = std::max(0, int(s.y) - r); y <= std::min(h - 1, int(s.y) + r); ++y)
                for (int x = std::max(0, int(s.x) - r); x <= std::min(w - 1, int(s.x) + r); ++x) {
                    const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                    v[std::size_t((p * h + y) * w + x)] += float(s.amplitude * std::exp(-d2 / (2 * s.sigma * s.sigma)));
                }
        }
    }
    return v;
}

TEST(SkySelect, StarFieldsWithAndWithoutGradientGiveSky) {
    constexpr int W = 1600, H = 1200;
    for (const double gradient : {0.0, 1000.0}) {
        SCOPED_TRACE(gradient);
        std::vector<Star> stars;
        const std::vector<float> values = StarField(W, H, gradient, 160, stars);
        auto image = levelstest::MakeImage<CImgSkySelect>(Policy::PerPlane, W, H, 3, values);
        CRect got{};
        ASSERT_EQ(image->AutoSelect(&got, 0), 1);
        // A square of one of the searched sizes, inside the search area
        // (the image without its outer eighths), its corner out of the
        // excluded centre.
        EXPECT_EQ(got.Width(), got.Height());
        EXPECT_TRUE(got.Width() == 128 || got.Width() == 64 || got.Width() == 32 || got.Width() == 16) << got.Width();
        EXPECT_GE(got.left, W / 8);
        EXPECT_GE(got.top, H / 8);
        EXPECT_LE(got.right, W - W / 8);
        EXPECT_LE(got.bottom, H - H / 8);
        EXPECT_FALSE(got.left >= W / 2 - W / 8 && got.left < W / 2 + W / 8 && got.top >= H / 2 - H / 8 &&
                     got.top < H / 2 + H / 8);
        // Sky: no star puts as much as the noise into any pixel of it.
        for (const Star& s : stars) {
            const double dx = std::max({got.left - s.x, 0.0, s.x - (got.right - 1)});
            const double dy = std::max({got.top - s.y, 0.0, s.y - (got.bottom - 1)});
            EXPECT_LT(s.amplitude * std::exp(-(dx * dx + dy * dy) / (2 * s.sigma * s.sigma)), 5.0)
                << "star at " << s.x << ", " << s.y << " in " << got.left << ", " << got.top << ", " << got.right
                << ", " << got.bottom;
        }
    }
}

}  // namespace
