// The focus measure of both paths against numpy models of their blurs (the
// pipeline's separable blur with mirrored edges, the row convolution's
// edge rules), the settings as a table of stored values.
#include "ChildProcess.h"
#include "LevelsTestSupport.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgEvaluateFocus.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <random>
#include <sstream>

namespace {

using levelstest::Policy;
using lumivex::CRegistry;

// argv: file w h planes, then per case "narrowTaps wideTaps x0 y0 x1 y1";
// prints the pipeline's and the row path's measures.
const char* kModel = R"(
import sys, numpy as np
w, h, planes = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
img = np.fromfile(sys.argv[1], dtype=np.float32).reshape(planes, h, w).astype(np.float64)
def blur(a, taps, mode_rows, mode_cols, rows_first):
    r = len(taps) // 2
    def rows(a):
        p = np.pad(a, ((r, r), (0, 0)), mode=mode_rows)
        return sum(t * p[i:i + a.shape[0], :] for i, t in enumerate(taps))
    def cols(a):
        p = np.pad(a, ((0, 0), (r, r)), mode=mode_cols)
        return sum(t * p[:, i:i + a.shape[1]] for i, t in enumerate(taps))
    return cols(rows(a)) if rows_first else rows(cols(a))
def pad_rows_b(a, r):
    # Rows above mirror without repeating row 0, rows below repeat the last.
    hh = a.shape[0]
    idx = []
    for y in range(-r, hh + r):
        m = abs(y) % (2 * hh) if y >= 0 else -((-y) % (2 * hh))
        if m < 0: m = -m
        if m >= hh: m = 2 * hh - m - 1
        idx.append(m)
    return a[idx, :]
def blur_b(a, taps):
    r = len(taps) // 2
    p = np.pad(a, ((0, 0), (r, r)), mode='edge')
    hpass = sum(t * p[:, i:i + a.shape[1]] for i, t in enumerate(taps))
    q = pad_rows_b(hpass, r)
    return sum(t * q[i:i + a.shape[0], :] for i, t in enumerate(taps))
for line in sys.argv[5:]:
    n, wd, x0, y0, x1, y1 = line.split()
    n = [float(v) for v in n.split(',')]; wd = [float(v) for v in wd.split(',')]
    x0, y0, x1, y1 = int(x0), int(y0), int(x1), int(y1)
    if x1 <= x0 or y1 <= y0:
        print(0.0, 0.0); continue
    a = b = 0.0
    for p in range(planes):
        fa = blur(img[p], n, 'reflect', 'reflect', True) - blur(img[p], wd, 'reflect', 'reflect', True)
        a += np.abs(fa[y0:y1, x0:x1]).mean() / planes
        fb = blur_b(img[p], n) - blur_b(img[p], wd)
        b += np.abs(fb[y0:y1, x0:x1]).mean() / planes
    print(repr(a), repr(b))
)";

// Joins the weights with commas and no spaces. The model splits a case at white space first and
// each tap list at commas afterwards, so a blank inside the list would shift the fields that
// follow. No comma goes in front of the first weight, since float('') raises an error in Python.
std::string Taps(float sigma) {
    std::string s;
    for (const float t : MakeGaussianKernel1D(sigma).weights) s += (s.empty() ? "" : ",") + levelstest::Num(t);
    return s;
}

// Values go out plane by plane, then row by row, which is the order the model's reshape(planes, h,
// w) expects. The plane number shifts the sine, so planes differ and a mix-up between them shows
// in the result. The generator starts from the same seed on each call, so equal arguments give
// equal scenes within a run.
std::vector<float> Scene(int w, int h, int planes) {
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.f, 4.f);
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.push_back(float(300.0 + 80.0 * std::sin(0.3 * x + p) * std::cos(0.17 * y) +
                                  (((x / 6) + (y / 5)) % 2 ? 60.0 : 0.0)) +
                            noise(rng));
    return v;
}

// The settings live in the registry and outlast a test. Clearing the key before and after keeps
// one test's stored sigmas out of the next, and lets a test that writes none run on the defaults.
class Focus : public ::testing::Test {
protected:
    void SetUp() override { (void)CRegistry::RemoveRegKey("Eval"); }
    void TearDown() override { (void)CRegistry::RemoveRegKey("Eval"); }
};

// The expected value is the mean absolute difference of a narrow and a wide blur inside a margin,
// averaged over the planes. One child process per plane count works out all rows, so the order of
// the cases in argv must be the order in which the results are read back.
TEST_F(Focus, BothPathsAgainstTheModels) {
    const int w = 120, h = 90;
    struct Row {
        const char* name;
        const char* min;  // stored values, null: none
        const char* max;
        bool hasRect;
        CRect rect;
        // The wide sigma is also the width in pixels of the margin that the measure leaves out.
        int sn, sw;  // the sigmas the settings give
    } const rows[] = {
        {"whole, defaults", nullptr, nullptr, false, {}, 1, 10},
        {"rectangle inside", nullptr, nullptr, true, {30, 25, 95, 70}, 1, 10},
        {"rectangle at the edge", nullptr, nullptr, true, {-5, 0, 60, 200}, 1, 10},
        {"narrower than twice the margin", nullptr, nullptr, true, {40, 20, 60, 80}, 1, 10},
        {"other sigmas", "2", "6", false, {}, 2, 6},
        {"zero min takes 1", "0", "4", false, {}, 1, 4},
        {"negative max takes 10", "3", "-1", false, {}, 3, 10},
        {"equal sigmas", "3", "3", false, {}, 3, 3},
    };
    for (const int planes : {1, 3}) {
        const std::vector<float> values = Scene(w, h, planes);
        levelstest::Oracle files;
        std::vector<std::string> argv{
            LUMIVEX_PYTHON,        "-c", kModel, files.File(values), std::to_string(w), std::to_string(h),
            std::to_string(planes)};
        for (const Row& r : rows) {
            // The margin comes off the frame and off the rectangle, and the tighter bound wins.
            // With sigma 10 the rectangle {-5, 0, 60, 200} gives x from max(10, 5) = 10 to
            // min(110, 50) = 50 and y from 10 to min(80, 190) = 80. The rectangle {40, 20, 60, 80}
            // gives x from 50 to 50, an empty area, for which the model prints two zeros.
            int x0 = r.sw, y0 = r.sw, x1 = w - r.sw, y1 = h - r.sw;
            if (r.hasRect) {
                x0 = std::max(r.sw, r.rect.left + r.sw), y0 = std::max(r.sw, r.rect.top + r.sw);
                x1 = std::min(w - r.sw, r.rect.right - r.sw), y1 = std::min(h - r.sw, r.rect.bottom - r.sw);
            }
            // The whole case is a single argument with six fields, which the model's loop over
            // sys.argv[5:] takes apart.
            argv.push_back(Taps(float(r.sn)) + " " + Taps(float(r.sw)) + " " + std::to_string(x0) + " " +
                           std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1));
        }
        const auto run = lumivex::test::RunChild(argv);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::istringstream want(run.out);
        // The model prints a decimal point, so the parse must not depend on the global locale.
        want.imbue(std::locale::classic());
        for (const Row& r : rows) {
            double a = 0, b = 0;
            ASSERT_TRUE(want >> a >> b) << r.name;
            (void)CRegistry::RemoveRegKey("Eval");
            // The key has just been removed, so a row with null here really runs without a stored
            // value instead of inheriting the previous row's.
            if (r.min) ASSERT_EQ(CRegistry::Write("Eval", "Min", std::string(r.min)), 1);
            if (r.max) ASSERT_EQ(CRegistry::Write("Eval", "Max", std::string(r.max)), 1);
            // The table is const, so the calls get the address of a copy.
            CRect rect = r.rect;
            auto whole = levelstest::MakeImage<CImgEvaluateFocus>(Policy::PerPlane, w, h, planes, values);
            auto blocks = levelstest::MakeImage<CImgEvaluateFocus>(Policy::FixedSize, w, h, planes, values);
            const double pathA = whole->Do(r.hasRect ? &rect : nullptr, 0);
            const double pathB = blocks->Do(r.hasRect ? &rect : nullptr, 0);
            const double rowsOnWhole = CImgEvaluateFocus::DoRows(*whole, r.hasRect ? &rect : nullptr, 0);
            const std::string what = std::string(r.name) + ", " + std::to_string(planes) + " planes";
            // The tolerance is relative for large measures and absolute near zero: 2.1e-4 at 20,
            // 1e-5 at 0.
            EXPECT_NEAR(pathA, a, 1e-5 * (1 + a)) << what;
            EXPECT_NEAR(pathB, b, 1e-5 * (1 + b)) << what;
            EXPECT_EQ(rowsOnWhole, pathB) << what;  // the layout does not change the row path
            // The inner rectangle shrinks to x 40 to 85 and y 35 to 60, which leaves 30 rows below
            // it in the 90-row frame. The edge rules, where the two models differ, then have no
            // say. With equal sigmas the blurs cancel whatever the edges do.
            if (std::string(r.name) == "rectangle inside" || std::string(r.name) == "equal sigmas")
                EXPECT_NEAR(pathA, pathB, 1e-4 * (1 + a)) << what;  // no blur reaches an edge
            if (std::string(r.name) == "equal sigmas" || std::string(r.name).starts_with("narrower"))
                EXPECT_EQ(pathA, 0.0) << what;
        }
    }
}

TEST_F(Focus, FlatTinyAndSharperFrames) {
    // The margin of 10 still leaves 40 by 30 pixels here, so the zero comes from the blurs
    // agreeing and not from an empty area.
    auto flat = levelstest::MakeImage<CImgEvaluateFocus>(Policy::PerPlane, 60, 50, 1, std::vector<float>(3000, 42.f));
    EXPECT_EQ(flat->Do(0), 0.0);
    auto tiny = levelstest::MakeImage<CImgEvaluateFocus>(Policy::FixedSize, 20, 20, 1, Scene(20, 20, 1));
    EXPECT_EQ(tiny->Do(0), 0.0);  // nothing inside the margin
    // A frame blurred once more rates lower.
    const std::vector<float> sharp = Scene(100, 80, 1);
    std::vector<float> soft(sharp.size());
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            // A 3 by 3 mean over the neighbours that exist: nine inside, six along a side, four in
            // a corner. Dividing by the count keeps the border from darkening, and reading from
            // the untouched frame keeps averaged pixels out of later sums.
            double s = 0;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < 100 && y + dy >= 0 && y + dy < 80)
                        s += sharp[std::size_t((y + dy) * 100 + x + dx)], ++n;
            soft[std::size_t(y * 100 + x)] = float(s / n);
        }
    auto a = levelstest::MakeImage<CImgEvaluateFocus>(Policy::PerPlane, 100, 80, 1, sharp);
    auto b = levelstest::MakeImage<CImgEvaluateFocus>(Policy::PerPlane, 100, 80, 1, soft);
    EXPECT_GT(a->Do(0), b->Do(0));
}

}  // namespace
