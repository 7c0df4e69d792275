// The least-squares shift search against a numpy model that scores every
// shift the same way (float differences, double sums, bilinear samples at
// the same positions) and walks the same grids by repeated addition.
#include "ChildProcess.h"
#include "LevelsTestSupport.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImgMatching.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <locale>
#include <sstream>

namespace {

using levelstest::Policy;

// argv: then per case "fileA wA hA pA colourA fileB wB hB pB colourB cmd ..."
// with cmd "ratio", "whole dx dy", "frac dx dy" or "do x y window refine";
// prints the result numbers of each case on one line.
const char* kModel = R"(
import sys, numpy as np
f32 = np.float32
def load(f, w, h, p):
    return np.fromfile(f, dtype=f32).reshape(int(p), int(h), int(w))
def ratio(a, ca, b, cb):
    r = [0.0, 0.0, 0.0]
    for p in range(3 if (ca and cb) else 1):
        ma, mb = f32(a[p].astype(np.float64).mean()), f32(b[p].astype(np.float64).mean())
        with np.errstate(all='ignore'):
            q = f32(ma / mb)
        r[p] = 1.0 if mb == 0 or not np.isfinite(q) else float(q)
    return r
BIG, BIGF = 3.402823466e38, 3.4028234663852886e38
def whole(a, b, dx, dy, r):
    rh, rw = a.shape[1:]; oh, ow = b.shape[1:]
    x0, x1 = max(dx, 0), min(dx + ow, rw); y0, y1 = max(dy, 0), min(dy + oh, rh)
    if x0 >= rw or x1 - 1 < 0 or y0 >= rh or y1 - 1 < 0: return BIG
    pm = min(a.shape[0], b.shape[0]); s = 0.0
    for p in range(pm):
        d = a[p, y0:y1, x0:x1] - f32(r[p]) * b[p, y0 - dy:y1 - dy, x0 - dx:x1 - dx]
        s += float(np.sum((d * d).astype(np.float64)))
    return s / ((y1 - y0) * (x1 - x0) * pm)
def axis(v, n):
    if v < n - 1: return int(v), v
    return (0 if n < 2 else n - 2), float(n - 1)
def row(b, xs, sy):
    h, w = b.shape
    iy, sy = axis(sy, h)
    inside = xs < w - 1
    ix = np.where(inside, np.trunc(xs), 0 if w < 2 else w - 2).astype(np.int64)
    sx = np.where(inside, xs, float(w - 1))
    i1 = np.where(ix + 1 < w, ix + 1, ix); j1 = iy + 1 if iy + 1 < h else iy
    fx, fy = sx - ix, sy - iy
    a_, b_ = b[iy, ix].astype(np.float64), b[iy, i1].astype(np.float64)
    c_, e_ = b[j1, ix].astype(np.float64), b[j1, i1].astype(np.float64)
    v = ((1 - fy) * (1 - fx) * a_ + (fy - fy * fx) * c_ + (fx - fy * fx) * b_ + fy * fx * e_).astype(f32)
    return np.where((sx == ix) & (sy == iy), b[iy, ix], v)
def frac(a, b, dx, dy, r):
    rh, rw = a.shape[1:]; oh, ow = b.shape[1:]
    x0, x1 = max(int(np.ceil(dx)), 0), min(int(np.floor(dx)) + ow, rw) - 1
    y0, y1 = max(int(np.ceil(dy)), 0), min(int(np.floor(dy)) + oh, rh) - 1
    if x0 >= rw or x1 < 0 or y0 >= rh or y1 < 0 or x1 < x0 or y1 < y0: return BIGF
    pm = min(a.shape[0], b.shape[0]); s = 0.0
    for p in range(pm):
        k = f32(r[p])
        for y in range(y0, y1 + 1):
            v = row(b[p], np.arange(x0, x1 + 1, dtype=np.float64) - dx, y - dy)
            d = a[p, y, x0:x1 + 1] - v * k
            s += float(np.sum((d * d).astype(np.float64)))
    return s / ((y1 - y0 + 1) * (x1 - x0 + 1) * pm)
def do(a, b, r, x, y, window, refine):
    h = window // 2; best = BIG; found = None
    for yy in range(int(y - h), int(y + h) + 1, 2):
        for xx in range(int(x - h), int(x + h) + 1, 2):
            s = whole(a, b, xx, yy, r)
            if s < best: best, found = s, (xx, yy)
    if found is None: return [0, x, y, 0]
    cx, cy = found
    for yy in range(cy - 1, cy + 2):
        for xx in range(cx - 1, cx + 2):
            if (xx, yy) == (cx, cy): continue
            s = whole(a, b, xx, yy, r)
            if s < best: best, found = s, (xx, yy)
    if not refine: return [1, found[0], found[1], best]
    fx, fy = float(found[0]), float(found[1])
    for half, step in ((0.6, 0.3), (0.19999999999999998, 0.1)):
        ox, oy = fx, fy
        yy = oy - half
        while yy <= oy + half:
            xx = ox - half
            while xx <= ox + half:
                if not (xx == ox and yy == oy):
                    s = frac(a, b, xx, yy, r)
                    if s < best: best, fx, fy = s, xx, yy
                xx += step
            yy += step
    return [1, fx, fy, best]
for line in sys.argv[1:]:
    t = line.split()
    a = load(*t[0:4]); ca = t[4] == '1'; b = load(*t[5:9]); cb = t[9] == '1'
    r = ratio(a, ca, b, cb); cmd = t[10]; n = [float.fromhex(v) for v in t[11:]]
    if cmd == 'ratio': out = r
    elif cmd == 'whole': out = [whole(a, b, int(n[0]), int(n[1]), r)]
    elif cmd == 'frac': out = [frac(a, b, n[0], n[1], r)]
    else: out = do(a, b, r, n[0], n[1], int(n[2]), int(n[3]))
    print(' '.join(float(v).hex() for v in out))
)";

// Hexadecimal form carries every bit of the double, so the model searches from exactly the same
// start: 0.5 becomes 0x1p-1. The classic locale keeps the point a point, which Python's
// float.fromhex needs whatever the global locale is.
std::string Hex(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << std::hexfloat << v;
    return s.str();
}

// A smooth field with a little texture, so that every shift scores apart.
std::vector<float> Field(int w, int h, int planes, double phase, double gain = 1.0) {
    // Values are stored plane after plane, row by row. Gain multiplies the offset of 200 along
    // with the waves, so two fields that differ only in gain have means in that same proportion,
    // which is what the ratio has to cancel. At gain 1 the first plane stays between 115 and 285.
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.push_back(float(gain * (200.0 + 60.0 * (p + 1) * std::sin(0.31 * x + phase + p) * std::cos(0.23 * y) +
                                          25.0 * std::sin(0.11 * x * y / (p + 1.0)))));
    return v;
}

// The field moved cyclically by (sx, sy): out(x, y) = in(x - sx, y - sy).
std::vector<float> Roll(const std::vector<float>& in, int w, int h, int planes, int sx, int sy) {
    // C++ keeps the sign of the dividend in a remainder, hence the second addition and modulo: for
    // x 0, sx 2 and w 36, -2 % 36 is -2, and adding 36 gives column 34. The wrapped columns do no
    // harm to a score at the true shift, since the overlap starts at column 2 and leaves columns 0
    // and 1 out.
    std::vector<float> out(in.size());
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[std::size_t((p * h + y) * w + x)] =
                    in[std::size_t((p * h + ((y - sy) % h + h) % h) * w + ((x - sx) % w + w) % w)];
    return out;
}

// The vector must hold w * h * planes samples, plane after plane. Exactly three planes count as
// colour when the image is handed to the model.
struct Img {
    int w, h, planes;
    std::vector<float> values;
};

// The number of args depends on cmd: none for "ratio", the shift for "whole" and "frac", and start
// x, start y, window and refine for "do". Run and the model read them by position.
struct Case {
    const char* name;
    Img a, b;
    std::string cmd;  // "ratio", "whole", "frac" or "do"
    std::vector<double> args;
};

// Model and Run give the same list of numbers for a case, so the test can compare them index by
// index without knowing the command.
class Matching : public ::testing::Test {
protected:
    // One Python process handles all the cases, each passed as a single argument that the script
    // splits at blanks; a file path with a blank in it would therefore shift every later field.
    // The samples travel as raw 32-bit floats through files, so both sides start from identical
    // values.
    std::vector<std::vector<double>> Model(const std::vector<Case>& cases) {
        levelstest::Oracle files;
        std::vector<std::string> argv{LUMIVEX_PYTHON, "-c", kModel};
        for (const Case& c : cases) {
            std::string line;
            for (const Img* i : {&c.a, &c.b})
                line += files.File(i->values) + " " + std::to_string(i->w) + " " + std::to_string(i->h) + " " +
                        std::to_string(i->planes) + " " + (i->planes == 3 ? "1 " : "0 ");
            line += c.cmd;
            for (double v : c.args) line += " " + Hex(v);
            argv.push_back(line);
        }
        const auto run = lumivex::test::RunChild(argv);
        EXPECT_EQ(run.exit_code, 0) << run.out;
        std::vector<std::vector<double>> out;
        std::istringstream lines(run.out);
        std::string line;
        // The script prints one line per case in the order of its arguments, so the line number is
        // the case number.
        while (std::getline(lines, line)) {
            std::vector<double> v;
            std::istringstream words(line);
            std::string word;
            while (words >> word) v.push_back(lumivex::text::strtod_c(word.c_str()));  // hex, any locale
            out.push_back(v);
        }
        // A fatal assertion cannot be used in a function that returns a value. The resize keeps
        // the caller's indexing valid if the child stopped early: the missing cases become empty
        // lists and fail on their size.
        EXPECT_EQ(out.size(), cases.size()) << run.out;
        out.resize(cases.size());
        return out;
    }

    static std::unique_ptr<CImgMatching> Make(const Img& i, Policy policy = Policy::PerPlane) {
        return levelstest::MakeImage<CImgMatching>(policy, i.w, i.h, i.planes, i.values);
    }

    static std::vector<double> Run(const Case& c, Policy policy) {
        auto a = Make(c.a, policy);
        auto b = Make(c.b, policy);
        double ratio[3];
        // The ratio comes first because both forms of CalcValue need it: it scales the second
        // image to the brightness of the first before the difference is taken.
        CImgMatching::CalcRatio(*a, *b, ratio);
        if (c.cmd == "ratio") return {ratio[0], ratio[1], ratio[2]};
        // The casts choose the overload. Two ints give the whole-pixel score, while the doubles on
        // the next line give the bilinear one.
        if (c.cmd == "whole") return {a->CalcValue(b.get(), int(c.args[0]), int(c.args[1]), ratio)};
        if (c.cmd == "frac") return {a->CalcValue(b.get(), c.args[0], c.args[1], ratio)};
        double x = c.args[0], y = c.args[1];
        // x and y are both input and output: the start of the search on entry, the best shift on
        // return.
        const int found = a->Do(b.get(), &x, &y, int(c.args[2]), int(c.args[3]), 0);
        double score = 0.0;
        // Do hands back a position but no score, so the score is worked out again at that
        // position. A whole position from an unrefined search uses the integer overload and
        // anything else the fractional one. At a whole shift the model's bilinear samples fall on
        // pixels and return them unchanged, so both forms agree. Without a match the score stays
        // 0, as in the model.
        if (found)
            score = x == std::trunc(x) && y == std::trunc(y) && !c.args[3]
                        ? a->CalcValue(b.get(), int(x), int(y), ratio)
                        : a->CalcValue(b.get(), x, y, ratio);
        return {double(found), x, y, score};
    }
};

TEST_F(Matching, SearchesAndScoresAgreeWithTheModel) {
    const int w = 36, h = 28;
    const Img ref{w, h, 1, Field(w, h, 1, 0.0)};
    // The first image is the moved one, so the expected answer is the roll itself, (2, 0).
    const Img rolled2{w, h, 1, Roll(ref.values, w, h, 1, 2, 0)};
    const Img moved{w, h, 1, Roll(ref.values, w, h, 1, -3, 4)};
    // This one is passed as the second image, so the answer has the opposite sign: rolled by (1,
    // -1), it is found at (-1, 1).
    const Img bright{w, h, 1, Roll(Field(w, h, 1, 0.0, 2.0), w, h, 1, 1, -1)};
    const Img colour{w, h, 3, Field(w, h, 3, 0.5)};
    const Img colourMoved{w, h, 3, Roll(Field(w, h, 3, 0.5, 1.5), w, h, 3, 3, 2)};
    const Img small{9, 7, 1, Field(9, 7, 1, 1.0)};
    // A second image with a mean of zero would make the ratio a division by zero; the model
    // answers 1 for it.
    const Img zero{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
    // image(x, y) = other(x - dx, y - dy) for the expected shift.
    const std::vector<Case> cases = {
        {"itself", ref, ref, "do", {0, 0, 10, 0}},
        {"itself refined", ref, ref, "do", {0, 0, 10, 1}},
        {"rolled two columns", rolled2, ref, "do", {0, 0, 10, 0}},
        {"moved", moved, ref, "do", {0, 0, 12, 1}},
        {"coarse grid 3 5 7", moved, ref, "do", {5, 5, 4, 0}},
        {"fractional start", moved, ref, "do", {-2.7, 3.6, 6, 1}},
        {"twice as bright", ref, bright, "do", {0, 0, 8, 1}},
        {"colour", colourMoved, colour, "do", {0, 0, 10, 1}},
        {"smaller second image", ref, small, "do", {10, 8, 12, 1}},
        {"no overlap", ref, ref, "do", {200, 0, 10, 1}},
        {"second mean zero", ref, zero, "ratio", {}},
        {"colour ratios", colourMoved, colour, "ratio", {}},
        {"mixed planes ratio", colour, ref, "ratio", {}},
        {"whole inside", moved, ref, "whole", {-3, 4}},
        {"whole off", moved, ref, "whole", {5, -7}},
        {"whole one column", ref, ref, "whole", {35, 0}},
        {"whole none", ref, ref, "whole", {36, 0}},
        {"whole none left", ref, ref, "whole", {-36, 0}},
        {"frac", moved, ref, "frac", {-2.7, 3.4}},
        {"frac last column", ref, ref, "frac", {-0.5, 0.25}},
        {"frac negative", ref, ref, "frac", {-30.3, -20.9}},
        {"frac colour", colourMoved, colour, "frac", {2.9, 2.1}},
        {"frac none", ref, ref, "frac", {35.5, 0}},
        {"frac none left", ref, ref, "frac", {-35.5, 0}},
    };
    // Some cases rest on exact numbers. A start of 5 with window 4 tries 3, 5 and 7, then the
    // neighbours of the best. A start of -2.7 with window 6 truncates its ends, -5.7 and 0.3,
    // towards zero and tries -5, -3 and -1. A whole shift of 35 on a width of 36 leaves one column
    // to compare, and 36 leaves none, which gives the no-overlap value.
    const auto want = Model(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The expected numbers are computed once, since the way an image is stored must not
        // influence the search.
        for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            const auto got = Run(c, policy);
            ASSERT_EQ(got.size(), want[i].size()) << c.name;
            // The tolerance is relative with a floor: a shift of 0 may be off by 1e-9, while a
            // score in the thousands or the huge no-overlap value gets a proportionally wider
            // margin.
            for (std::size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(got[k], want[i][k], 1e-9 * (1.0 + std::fabs(want[i][k])))
                    << c.name << ", " << levelstest::PolicyName(policy) << ", value " << k;
        }
    }
}

TEST_F(Matching, KnownShiftsAndNoOverlap) {
    const int w = 36, h = 28;
    const Img ref{w, h, 1, Field(w, h, 1, 0.0)};
    // The wanted shifts are written down by hand, so this test also holds the direction of the
    // shift without the Python model.
    struct Known {
        const char* name;
        Img image;
        double x, y;
        int window, refine, found;
        double wantX, wantY;
    } const known[] = {
        {"itself", ref, 0, 0, 10, 1, 1, 0, 0},
        {"rolled", {w, h, 1, Roll(ref.values, w, h, 1, 2, 0)}, 0, 0, 10, 0, 1, 2, 0},
        {"twice as bright", {w, h, 1, Roll(Field(w, h, 1, 0.0, 0.5), w, h, 1, -1, 3)}, 0, 0, 8, 0, 1, -1, 3},
        {"out of reach", ref, -500.5, 7.25, 10, 1, 0, -500.5, 7.25},
    };
    // The last entry starts so far outside that nothing overlaps. Do must then return 0 and leave
    // x and y as they were, fraction included.
    for (const Known& k : known) {
        // The second image is the reference; the image was moved from it.
        auto image = Make(k.image);
        auto other = Make(ref);
        double x = k.x, y = k.y;
        // This is the form that takes the first image as an argument, where the other tests call
        // Do on the image itself.
        EXPECT_EQ(CImgMatching::Do(*image, other.get(), &x, &y, k.window, k.refine, 0), k.found) << k.name;
        EXPECT_NEAR(x, k.wantX, 1e-12) << k.name;
        EXPECT_NEAR(y, k.wantY, 1e-12) << k.name;
        double ratio[3];
        CImgMatching::CalcRatio(*image, *other, ratio);
        // Rolling only reorders the pixels, so the mean keeps its value and the ratio equals the
        // gain, 0.5 for the entry called twice as bright. At the true shift the scaled difference
        // then vanishes. An entry without a match has no overlap to score and is skipped.
        if (k.found) EXPECT_NEAR(image->CalcValue(other.get(), int(k.wantX), int(k.wantY), ratio), 0.0, 1e-6) << k.name;
    }
    // A shift of 40 is beyond the width of 36. The temporary images and the array all live until
    // the end of the full expression, so the pointers passed here remain valid during the call.
    EXPECT_EQ(CImgMatching::CalcValue(*Make(ref), Make(ref).get(), 40, 0, std::array<double, 3>{1, 0, 0}.data()),
              CImgMatching::kNoOverlap);
}

// The model treats every count other than three as one plane for its ratios, so the two-plane case
// is checked here against fixed values. The second image is twice the first, which gives 0.5 for
// both planes.
TEST_F(Matching, ATwoPlaneCubeReadsOnlyItsPlanes) {
    const int w = 40, h = 30;
    const Img a{w, h, 2, Field(w, h, 2, 0.2)};
    Img b = a;
    for (float& v : b.values) v *= 2.0f;
    // Starting from -1 shows that the third entry is really written: it must come back as 0.
    double ratio[3] = {-1, -1, -1};
    CImgMatching::CalcRatio(*Make(a), *Make(b), ratio);
    EXPECT_NEAR(ratio[0], 0.5, 1e-6);
    EXPECT_NEAR(ratio[1], 0.5, 1e-6);
    EXPECT_EQ(ratio[2], 0.0);
}

TEST_F(Matching, ThreadCountDoesNotShow) {
    // 97 rows do not divide evenly among 15 threads, so the threads get unequal shares.
    const int w = 301, h = 97;
    const Img a{w, h, 3, Field(w, h, 3, 0.2)};
    const Img b{w, h, 3, Roll(Field(w, h, 3, 0.2, 1.7), w, h, 3, 4, -5)};
    auto image = Make(a);
    auto other = Make(b);
    double ratio[3];
    CImgMatching::CalcRatio(*image, *other, ratio);
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    // (-3, 2) is deliberately not the true shift: the differences are nonzero there, and the sum
    // is sensitive to the order in which its terms are added.
    const double one = image->CalcValue(other.get(), -3, 2, ratio);
    double x1 = 0, y1 = 0;
    ASSERT_EQ(image->Do(other.get(), &x1, &y1, 12, 0, 0), 1);
    omp_set_num_threads(15);
    const double many = image->CalcValue(other.get(), -3, 2, ratio);
    double x2 = 0, y2 = 0;
    ASSERT_EQ(image->Do(other.get(), &x2, &y2, 12, 0, 0), 1);
    omp_set_num_threads(before);
    // Floating-point addition is not associative, so equality to the last bit holds only if the
    // partial sums are combined in a way that does not depend on the number of threads.
    EXPECT_EQ(one, many);  // bit for bit
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    // The second image is the first rolled by (4, -5), so it is found at (-4, 5). In the model the
    // coarse grid from 0 with window 12 visits the even shifts from -6 to 6, and the odd 5 is
    // reached only through the pass over the neighbours.
    EXPECT_EQ(x1, -4.0);
    EXPECT_EQ(y1, 5.0);
}

}  // namespace
