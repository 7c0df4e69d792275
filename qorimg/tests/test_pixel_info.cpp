// Region statistics against numpy (float64 moments, np.sort for the median
// and the sky slice) on every pixel store, with clamped, one-pixel and empty
// rectangles.
#include "ChildProcess.h"
#include "LevelsTestSupport.h"
#include "StarTestSupport.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/Psf.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <locale>
#include <tuple>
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
            last = min(max(int(n * (1 + up) * 0.5), n // 2 + 1), n - 1)
            v = v[first:last + 1]
        out += [v.max(), v.min(), v.mean(), v.std(), v[len(v) // 2]]
    print(' '.join(repr(float(x)) for x in out))
)";

// One rectangle to measure. Right and bottom lie outside it, so {7, 8, 8, 9} is the single pixel
// (7, 8). The fractions upper and lower count only when sky is true; otherwise they still go to
// the script, which ignores them.
struct Case {
    const char* name;
    CRect rect;
    bool sky;
    double upper, lower;
};

// The script gets the whole table at once and answers with one line per case in the same order.
// Each line is then held against images built under both policies, so a difference between stores
// shows up under the policy's name.
TEST(PixelInfo, StatisticsMatchNumpyOnEveryStore) {
    const int w = 37, h = 23;
    // The sky slice by numbers, for n sorted pixels: "sky trimmed" has n = 851 and keeps indices
    // 42 .. 808. "sky out of range" pushes both ends past the data, and the clamps leave 425 ..
    // 850. With one pixel the last index falls back to n - 1 = 0, and with two pixels both are
    // kept.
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
        // The range reaches below zero, so a maximum or minimum that wrongly started from 0 could
        // not hide behind positive data.
        std::vector<float> values = zyltest::RandomPlane(std::size_t(w) * h * planes, 17u + planes, -20.f, 500.f);
        // Ties, so that the median's index matters.
        for (std::size_t i = 0; i < values.size(); i += 5) values[i] = 42.0f;
        levelstest::Oracle files;
        // With -c, Python puts "-c" itself in sys.argv[0]; the file is therefore sys.argv[1], the
        // sizes are 2 to 4 and the case lines start at 5. Inserting an argument here shifts all
        // the indices in the script.
        std::vector<std::string> argv{
            LUMIVEX_PYTHON,        "-c", kOracle, files.File(values), std::to_string(w), std::to_string(h),
            std::to_string(planes)};
        for (const Case& c : cases) {
            std::ostringstream line;
            // A new stream takes the global locale, which may group digits; int() in the script
            // would reject a number with separators.
            line.imbue(std::locale::classic());
            // The order must match the unpacking in the script: left, top, right, bottom, upper,
            // lower, sky. The script splits at blanks, so no field may be empty.
            line << c.rect.left << ' ' << c.rect.top << ' ' << c.rect.right << ' ' << c.rect.bottom << ' '
                 << levelstest::Num(c.upper) << ' ' << levelstest::Num(c.lower) << ' ' << (c.sky ? 1 : 0);
            argv.push_back(line.str());
        }
        const auto run = lumivex::test::RunChild(argv);
        // Stops before the parsing, since after a failed script the missing numbers would only be
        // reported as a puzzling read error.
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::istringstream expected(run.out);
        expected.imbue(std::locale::classic());  // numpy prints with a point
        for (const Case& c : cases) {
            // Three planes of five values, in the order maximum, minimum, mean, standard
            // deviation, median. The mean of plane 1 is want[1 * 5 + 2] = want[7].
            double want[15];
            // Read once per case and outside the policy loop, because reading moves the stream on
            // to the next case. The script prints with repr, whose digits give back the same
            // double.
            for (double& x : want) ASSERT_TRUE(expected >> x) << c.name;
            for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                auto image = levelstest::MakeImage<CImgPixelInfo>(policy, w, h, planes, values);
                // Indexed by statistic first and plane second, the other way round from want,
                // because each output argument is an array over the planes.
                double got[5][3];
                for (auto& a : got) std::fill(a, a + 3, -1.0);  // every entry must be written
                if (c.sky)
                    image->CalcSky(c.rect, c.upper, c.lower, got[0], got[1], got[2], got[3], got[4]);
                else
                    image->Calc(c.rect, got[0], got[1], got[2], got[3], got[4]);
                // All three planes are compared even for a one-plane image: the script gives 0 for
                // the absent ones, so an entry left at -1 fails. The tolerance is absolute near
                // zero and relative for large values: 1e-9 for 0, about 5e-7 for 500.
                for (int p = 0; p < 3; ++p)
                    for (int s = 0; s < 5; ++s)
                        EXPECT_NEAR(got[s][p], want[p * 5 + s], 1e-9 * (1 + std::fabs(want[p * 5 + s])))
                            << c.name << ", " << planes << " planes, " << levelstest::PolicyName(policy) << ", plane "
                            << p << ", statistic " << s;
            }
        }
    }
}

// Small images with results worked out by hand: the square about a point, the optional median
// pointer, NaN input and an image without pixels.
TEST(PixelInfo, WindowAboutAPointAndUnreadableImages) {
    std::vector<float> values(25);
    // Pixel (x, y) holds 5 * y + x, so an expected value also tells which pixel it came from.
    for (int i = 0; i < 25; ++i) values[std::size_t(i)] = float(i);
    auto image = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 5, 5, 1, values);
    double mx[3], mn[3], mean[3], sd[3], med[3];
    // Side 3 about (0, 0) clips to the 2 x 2 corner 0, 1, 5, 6.
    image->Calc(CPoint{0, 0}, 3, mx, mn, mean, sd, med);
    EXPECT_EQ(mx[0], 6.0);
    EXPECT_EQ(mn[0], 0.0);
    EXPECT_EQ(mean[0], 3.0);
    // Four sorted values 0, 1, 5, 6 have no middle one; index 4 / 2 = 2 takes the upper, 5, and
    // not the average 3.
    EXPECT_EQ(med[0], 5.0);
    // Side 1 is the pixel itself, 5 * 2 + 2 = 12, with no spread. A null median pointer must be
    // accepted, and the planes the image lacks must read 0.
    image->Calc(CPoint{2, 2}, 1, mx, mn, mean, sd, nullptr);
    EXPECT_EQ(mx[0], 12.0);
    EXPECT_EQ(sd[0], 0.0);
    EXPECT_EQ(mx[1], 0.0);

    // NaN pixels sort last and never make the order undefined.
    values[3] = std::nanf("");
    image = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 5, 5, 1, values);
    // The top row is 0, 1, 2, NaN, 4 and sorts to 0, 1, 2, 4, NaN, so index 5 / 2 = 2 holds 2.
    // Only the median is checked here.
    image->Calc(CRect{0, 0, 5, 1}, mx, mn, mean, sd, med);
    EXPECT_EQ(med[0], 2.0);

    const CZylImage empty;
    // Filled with a value that cannot be the answer, so the 0 below proves that the call wrote to
    // the array.
    std::fill(mx, mx + 3, 7.0);
    CImgPixelInfo::Calc(empty, CRect{0, 0, 5, 5}, mx, mn, mean, sd, med);
    EXPECT_EQ(mx[0], 0.0);
    CImgPixelInfo::CalcSky(empty, CRect{0, 0, 5, 5}, 0.0, 1.0, mx, mn, mean, sd, nullptr);
    EXPECT_EQ(mean[0], 0.0);
}

// Per case line "mode a b c d up lo": mode "dark" (rectangle a b c d, the
// darker half), "disc" (centre a b, radius c, trimmed slice) or "star" (the
// same and the equivalent diameter); prints six numbers per plane.
const char* kRegionOracle = R"(
import sys, numpy as np
w, h, planes = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
img = np.fromfile(sys.argv[1], dtype=np.float32).reshape(planes, h, w).astype(np.float64)
def stats(v):
    return [v.max(), v.min(), v.mean(), v.std(), v[len(v) // 2]]
for line in sys.argv[5:]:
    mode, a, b, c, d, up, lo = line.split()
    a, b, c, d, up, lo = int(a), int(b), int(c), int(d), float(up), float(lo)
    out = []
    for p in range(3):
        res = [0.0] * 6
        if p < planes:
            if mode == 'dark':
                l, t, r, bt = [min(max(v, 0), n) for v, n in ((a, w), (b, h), (c, w), (d, h))]
                if c - a == 1 and d - b == 1:
                    if 0 <= a < w and 0 <= b < h:
                        x = img[p, b, a]; res = [x, x, x, 0.0, x, 0.0]
                elif r > l and bt > t:
                    v = np.sort(img[p, t:bt, l:r].ravel())
                    if len(v) // 2 > 0:
                        half = v[:len(v) // 2]
                        res = [half.max(), half.min(), half.mean(), half.std(), half[len(half) // 2], 0.0]
            else:
                yy, xx = np.mgrid[0:h, 0:w]
                inside = (xx >= a - c) & (xx < a + c) & (yy >= b - c) & (yy < b + c) & \
                         ((yy - b) ** 2 + (xx - a) ** 2 < c * c)
                v = np.sort(img[p][inside])
                n = len(v)
                if n:
                    first = min(n // 2, max(0, int(n * (1 - lo) * 0.5)))
                    last = min(max(int(n * (1 + up) * 0.5), n // 2 + 1), n - 1)
                    s = v[first:last + 1]
                    res = stats(s) + [0.0]
                    if mode == 'star':
                        level = (s[len(s) // 2] + v.max()) * 0.5
                        res[5] = 2 * np.sqrt(np.count_nonzero(v > level) / 3.141592653589793)
        out += res
    print(' '.join(repr(float(x)) for x in out))
)";

TEST(PixelInfo, DarkerHalfDiscsAndStarsMatchNumpy) {
    const int w = 41, h = 29;
    // The meaning of a to d depends on mode: the rectangle's edges for "dark"; centre a, b and
    // radius c for the others, where d is unused. The one-pixel rule looks at the rectangle before
    // clipping: {9, 4, 10, 5} gives that pixel's value, while {40, 28, 45, 33}, clipped to one
    // pixel, has an empty darker half (1 / 2 = 0) and gives zeros.
    struct Row {
        const char* name;
        const char* mode;
        int a, b, c, d;
        double upper, lower;
    } const rows[] = {
        {"dark whole", "dark", 0, 0, w, h, 0, 0},
        {"dark partial", "dark", 5, 3, 30, 20, 0, 0},
        {"dark clipped", "dark", -7, 20, 12, 60, 0, 0},
        {"dark one pixel", "dark", 9, 4, 10, 5, 0, 0},
        {"dark one pixel outside", "dark", -1, 4, 0, 5, 0, 0},
        {"dark clipped to one pixel", "dark", 40, 28, 45, 33, 0, 0},
        {"dark outside", "dark", 50, 0, 60, 10, 0, 0},
        {"disc", "disc", 20, 14, 6, 0, 0.9, 0.9},
        {"disc all", "disc", 20, 14, 6, 0, 1, 1},
        {"disc darker", "disc", 12, 10, 5, 0, 0, 1},
        {"disc radius 1", "disc", 3, 3, 1, 0, 1, 1},
        {"disc at the corner", "disc", 0, 0, 7, 0, 0.5, 0.7},
        {"disc outside", "disc", -20, -20, 5, 0, 1, 1},
        {"star", "star", 20, 14, 8, 0, 0.9, 0.9},
        {"star trimmed", "star", 20, 14, 8, 0, 0, 1},
        {"star at the edge", "star", 40, 5, 6, 0, 1, 1},
    };
    for (const int planes : {1, 3}) {
        // The background stays below 50, so the star of height 900 added further down at (20, 14)
        // dominates. Its exponent r * r / 8 means a sigma of 2 pixels, and the disc and star rows
        // centred on it depend on that position.
        std::vector<float> values = zyltest::RandomPlane(std::size_t(w) * h * planes, 3u + planes, 0.f, 50.f);
        for (std::size_t i = 0; i < values.size(); i += 7) values[i] = 21.0f;  // ties
        // A star, so that the equivalent diameter counts a real disc.
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    values[std::size_t((p * h + y) * w + x)] +=
                        float(900.0 * std::exp(-((x - 20) * (x - 20) + (y - 14) * (y - 14)) / 8.0));
        levelstest::Oracle files;
        std::vector<std::string> argv{
            LUMIVEX_PYTHON,        "-c", kRegionOracle, files.File(values), std::to_string(w), std::to_string(h),
            std::to_string(planes)};
        for (const Row& r : rows)
            argv.push_back(std::string(r.mode) + " " + std::to_string(r.a) + " " + std::to_string(r.b) + " " +
                           std::to_string(r.c) + " " + std::to_string(r.d) + " " + levelstest::Num(r.upper) + " " +
                           levelstest::Num(r.lower));
        const auto run = lumivex::test::RunChild(argv);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::istringstream expected(run.out);
        expected.imbue(std::locale::classic());
        for (const Row& r : rows) {
            // Six values per plane here; the sixth is the equivalent diameter, 2 * sqrt(count /
            // pi) over the pixels brighter than halfway between the slice's median and the disc's
            // maximum. Sixteen such pixels give about 4.51. It is 0 in the other modes.
            double want[18];
            for (double& x : want) ASSERT_TRUE(expected >> x) << r.name;
            for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                auto image = levelstest::MakeImage<CImgPixelInfo>(policy, w, h, planes, values);
                // Entries 0 to 4 are the statistics and 5 is the diameter, as in want. Entry 6
                // takes an output the script does not compute; note that CalcStar is given got[6]
                // before got[5].
                double got[7][3];
                for (auto& a : got) std::fill(a, a + 3, -1.0);  // every entry must be written
                const std::string mode = r.mode;
                if (mode == "dark")
                    image->CalcSky(CRect{r.a, r.b, r.c, r.d}, got[0], got[1], got[2], got[3], got[4]);
                else if (mode == "disc")
                    image->CalcSky(r.a, r.b, r.c, r.upper, r.lower, got[0], got[1], got[2], got[3], got[4]);
                else
                    image->CalcStar(r.a, r.b, r.c, r.upper, r.lower, got[0], got[1], got[2], got[3], got[4], got[6],
                                    got[5]);
                for (int p = 0; p < 3; ++p) {
                    // In the other modes nothing is passed for entry 5, which stays at -1 while
                    // want holds 0, so comparing it would fail.
                    const int n = mode == "star" ? 6 : 5;
                    for (int s = 0; s < n; ++s)
                        EXPECT_NEAR(got[s][p], want[p * 6 + s], 1e-9 * (1 + std::fabs(want[p * 6 + s])))
                            << r.name << ", " << planes << " planes, " << levelstest::PolicyName(policy) << ", plane "
                            << p << ", statistic " << s;
                    if (mode == "star") EXPECT_EQ(got[6][p], 0.0) << r.name;
                }
            }
        }
    }
}

// Fixed numbers that need no Python and pin down the index rules and the divisor of the deviation.
TEST(PixelInfo, WorkedExamples) {
    // 2 x 2 of 1, 2, 3, 4 and the values 1 .. 10.
    auto square = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 2, 2, 1, {1, 2, 3, 4});
    double mx[3], mn[3], mean[3], sd[3], med[3];
    square->Calc(CRect{0, 0, 2, 2}, mx, mn, mean, sd, med);
    EXPECT_EQ(mx[0], 4.0);
    EXPECT_EQ(mn[0], 1.0);
    EXPECT_EQ(mean[0], 2.5);
    // The squared distances from 2.5 add up to 5, and 5 / 4 = 1.25: the divisor is n, not n - 1.
    EXPECT_DOUBLE_EQ(sd[0], std::sqrt(1.25));
    EXPECT_EQ(med[0], 3.0);
    auto ten = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 10, 1, 1, {7, 1, 9, 3, 10, 2, 8, 4, 6, 5});
    // Without fractions the slice is exactly the lower n / 2 values, here 1 .. 5. Their squared
    // distances from 3 add up to 10, hence the deviation sqrt(10 / 5).
    ten->CalcSky(CRect{0, 0, 10, 1}, mx, mn, mean, sd, med);
    EXPECT_EQ(mx[0], 5.0);
    EXPECT_EQ(mn[0], 1.0);
    EXPECT_EQ(mean[0], 3.0);
    EXPECT_DOUBLE_EQ(sd[0], std::sqrt(2.0));
    EXPECT_EQ(med[0], 3.0);
    // Fractions 0 and 1 are not the same as the call without them: the end index is at least n / 2
    // + 1 = 6 and is included, so seven values remain.
    ten->CalcSky(CRect{0, 0, 10, 1}, 0.0, 1.0, mx, mn, mean, sd, med);  // indices 0 .. 6
    EXPECT_EQ(mx[0], 7.0);
    EXPECT_EQ(mn[0], 1.0);
    ten->CalcSky(CRect{0, 0, 10, 1}, 0.9, 0.9, mx, mn, mean, sd, med);  // indices 0 .. 9
    EXPECT_EQ(mn[0], 1.0);
    EXPECT_EQ(mx[0], 10.0);
    // Over 100 values 1 - 0.9 lies below 0.1: the slice starts at index 4.
    std::vector<float> hundred(100);
    // Each value equals its sorted index, so minimum and maximum show the slice's two ends
    // directly.
    for (int i = 0; i < 100; ++i) hundred[std::size_t(i)] = float(i);
    auto h100 = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 100, 1, 1, hundred);
    h100->CalcSky(CRect{0, 0, 100, 1}, 0.9, 0.9, mx, mn, mean, sd, med);
    EXPECT_EQ(mn[0], 4.0);
    EXPECT_EQ(mx[0], 95.0);
    // The square about a point: size 5 and 4 both cover 5 x 5, size 1 the pixel.
    std::vector<float> ramp(81);
    // Pixel (x, y) holds 9 * y + x. Size 5 about (4, 4) runs from (2, 2) = 20 to (6, 6) = 60, and
    // size 4 reaches equally far because 4 / 2 and 5 / 2 are both 2.
    for (int i = 0; i < 81; ++i) ramp[std::size_t(i)] = float(i);
    auto grid = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 9, 9, 1, ramp);
    for (const auto& [size, low, high] : {std::tuple{5, 20.0, 60.0}, {4, 20.0, 60.0}, {1, 40.0, 40.0}}) {
        grid->Calc(CPoint{4, 4}, size, mx, mn, mean, sd, nullptr);
        EXPECT_EQ(mn[0], low) << size;
        EXPECT_EQ(mx[0], high) << size;
    }
}

// Settings stored under "Psf" could change the width measurement, so the key is removed before
// anything is measured.
TEST(PixelInfo, FwhmOfTheStarNearAPoint) {
    (void)lumivex::CRegistry::RemoveRegKey("Psf");
    levelstest::Oracle files;
    const auto f =
        startest::MakeField(files, 120, 90, 1, 3, 1.0, 50.0,
                            {{40, 30, 1000, 2.0, 2.0, 0}, {52, 30, 300, 1.5, 1.5, 0}, {90, 60, 800, 3, 3, 0}});
    auto image = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, f.w, f.h, 1, f.values);
    struct Row {
        const char* name;
        int x, y;
        // Index into the list of stars given to MakeField and, in the same order, into f.fits.
        int star;  // -1: none
    } const rows[] = {
        {"on the star", 40, 30, 0},
        // The brightest pixel of the square is the first star's, not the
        // nearer faint one's.
        {"beside a fainter star", 47, 30, 0},
        {"wide star", 93, 57, 2},
        {"empty sky", 15, 75, -1},
    };
    for (const Row& r : rows) {
        double fwhm = -1;
        image->CalcFWHM(r.x, r.y, &fwhm);
        if (r.star < 0) {
            // No star: the climb ends on noise, whose walks either fail or
            // give a width of a pixel or two, far below any star here.
            EXPECT_LT(fwhm, 2.5) << r.name;
            // Must come before the fit is looked up: -1 converted to std::size_t would index far
            // outside f.fits.
            continue;
        }
        // The expected width comes from the fit to the noisy field, not from the nominal sigma:
        // the mean of both axes times the factor from sigma to FWHM. A sigma of 2 gives about
        // 4.71, with 0.28 allowed either way.
        const double want = PSF::kToFwhm * 0.5 * (f.fits[std::size_t(r.star)].sx + f.fits[std::size_t(r.star)].sy);
        EXPECT_NEAR(fwhm, want, 0.06 * want) << r.name;
    }
    // A flat square has no brighter pixel than its corner.
    auto flat = levelstest::MakeImage<CImgPixelInfo>(Policy::PerPlane, 40, 40, 1, std::vector<float>(1600, 3.0f));
    // Starts at -1 so that the expected 0 has to be written by the call.
    double fwhm = -1;
    flat->CalcFWHM(20, 20, &fwhm);
    EXPECT_EQ(fwhm, 0.0);
}

}  // namespace
