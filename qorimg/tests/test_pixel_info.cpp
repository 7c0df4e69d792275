// Region statistics against numpy (float64 moments, np.sort for the median
// and the sky slice) on every pixel store, with clamped, one-pixel and empty
// rectangles.
#include "ChildProcess.h"
#include "LevelsTestSupport.h"
#include "qorimg/ImgPixelInfo.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace {

using levelstest::Policy;

// Prints, per case line "left top right bottom upper lower sky", the five
// statistics of each of three planes (0 for absent planes or an empty cut).
const char* kOracle = R"(
import sys, numpy as np
w, h, planes = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
img = np.fromfile(sys.argv[1], dtype=np.float32).reshape(planes, h, w).astype(np.float64)
for line in sys.argv[5:]:
    l, t, r, b, up, lo, sky = line.split()
    l, t, r, b = [min(max(int(v), 0), n) for v, n in ((l, w), (t, h), (r, w), (b, h))]
    out = []
    for p in range(3):
        if p >= planes or r <= l or b <= t:
            out += [0.0] * 5
            continue
        v = np.sort(img[p, t:b, l:r].ravel())
        n = len(v)
        if sky == '1':
            up, lo = float(up), float(lo)
            first = min(n // 2, max(0, int(n * (1 - lo) * 0.5)))
            last = min(max(int((1 + up) * n * 0.5), n // 2 + 1), n - 1)
            v = v[first:last + 1]
        out += [v.max(), v.min(), v.mean(), v.std(), v[len(v) // 2]]
    print(' '.join(repr(float(x)) for x in out))
)";

struct Case {
    const char* name;
    CRect rect;
    bool sky;
    double upper, lower;
};

TEST(PixelInfo, StatisticsMatchNumpyOnEveryStore) {
    const int w = 37, h = 23;
    const Case cases[] = {
        {"whole", {0, 0, w, h}, false, 0, 0},
        {"partial", {3, 5, 20, 17}, false, 0, 0},
        {"clamped", {-10, -4, 100, 9}, false, 0, 0},
        {"one pixel", {7, 8, 8, 9}, false, 0, 0},
        {"empty", {9, 9, 9, 20}, false, 0, 0},
        {"reversed", {20, 3, 5, 10}, false, 0, 0},
        {"sky darker half", {2, 1, 30, 22}, true, 0.0, 1.0},
        {"sky trimmed", {0, 0, w, h}, true, 0.9, 0.9},
        {"sky out of range", {0, 0, w, h}, true, 5.0, -3.0},
        {"sky one pixel", {4, 4, 5, 5}, true, 0.0, 1.0},
        {"sky two pixels", {4, 4, 6, 5}, true, 0.0, 1.0},
    };
    for (const int planes : {1, 3}) {
        std::vector<float> values = zyltest::RandomPlane(std::size_t(w) * h * planes, 17u + planes, -20.f, 500.f);
        // Ties, so that the median's index matters.
        for (std::size_t i = 0; i < values.size(); i += 5) values[i] = 42.0f;
        levelstest::Oracle files;
        std::vector<std::string> argv{
            LUMIVEX_PYTHON,        "-c", kOracle, files.File(values), std::to_string(w), std::to_string(h),
            std::to_string(planes)};
        for (const Case& c : cases) {
            std::ostringstream line;
            line.imbue(std::locale::classic());
            line << c.rect.left << ' ' << c.rect.top << ' ' << c.rect.right << ' ' << c.rect.bottom << ' '
                 << levelstest::Num(c.upper) << ' ' << levelstest::Num(c.lower) << ' ' << (c.sky ? 1 : 0);
            argv.push_back(line.str());
        }
        const auto run = lumivex::test::RunChild(argv);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::istringstream expected(run.out);
        expected.imbue(std::locale::classic());  // numpy prints with a point
        for (const Case& c : cases) {
            double want[15];
            for (double& x : want) ASSERT_TRUE(expected >> x) << c.name;
            for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                auto image = levelstest::MakeImage<CImgPixelInfo>(policy, w, h, planes, values);
                double got[5][3];
                for (auto& a : got) std::fill(a, a + 3, -1.0);  // every entry must be written
                if (c.sky)
                    image->CalcSky(c.rect, c.upper, c.lower, got[0], got[1], got[2], got[3], got[4]);
                else
                    image->Calc(c.rect, got[0], got[1], got[2], got[3], got[4]);
                for (int p = 0; p < 3; ++p)
                    for (int s = 0; s < 5; ++s)
                        EXPECT_NEAR(got[s][p], want[p * 5 + s], 1e-9 * (1 + std::fabs(want[p * 5 + s])))
                            << c.name << ", " << planes << " planes, " << levelstest::PolicyName(policy) << ", plane "
                            << p << ", statistic " << s;
            }
        }
    }
}

TEST(PixelInfo, WindowAboutAPointAndUnreadableImages) {
    std::vector<float> values(25);
    for (int i = 0; i < 25; ++i) values[std::size_t(i)] = float(i);
    auto image = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 5, 5, 1, values);
    double mx[3], mn[3], mean[3], sd[3], med[3];
    // Side 3 about (0, 0) clips to the 2 x 2 corner 0, 1, 5, 6.
    image->Calc(CPoint{0, 0}, 3, mx, mn, mean, sd, med);
    EXPECT_EQ(mx[0], 6.0);
    EXPECT_EQ(mn[0], 0.0);
    EXPECT_EQ(mean[0], 3.0);
    EXPECT_EQ(med[0], 5.0);
    image->Calc(CPoint{2, 2}, 1, mx, mn, mean, sd, nullptr);
    EXPECT_EQ(mx[0], 12.0);
    EXPECT_EQ(sd[0], 0.0);
    EXPECT_EQ(mx[1], 0.0);

    // NaN pixels sort last and never make the order undefined.
    values[3] = std::nanf("");
    image = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 5, 5, 1, values);
    image->Calc(CRect{0, 0, 5, 1}, mx, mn, mean, sd, med);
    EXPECT_EQ(med[0], 2.0);

    const CZylImage empty;
    std::fill(mx, mx + 3, 7.0);
    CImgPixelInfo::Calc(empty, CRect{0, 0, 5, 5}, mx, mn, mean, sd, med);
    EXPECT_EQ(mx[0], 0.0);
    CImgPixelInfo::CalcSky(empty, CRect{0, 0, 5, 5}, 0.0, 1.0, mx, mn, mean, sd, nullptr);
    EXPECT_EQ(mean[0], 0.0);
}

}  // namespace
