// The surface fits against numpy.linalg.lstsq on the same design matrices,
// the refusals and worked examples as a table, the message through a
// recording handler, and the reuse of one object across fits.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "noise/fitting/Fitting.h"
#include "qorcst/Services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <locale>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lumivex::dlg;

// Three parallel arrays: sample i is (x[i], y[i], z[i]). The size is taken from x alone, so y and
// z must be just as long.
struct Samples {
    std::vector<double> x, y, z;
    int size() const { return int(x.size()); }
};

// The kind number picks the class here, the term count in kTerms and the formula in Surface, so
// the three must stay in step. A number outside 0 to 2 gives the quartic.
std::unique_ptr<CFitting> MakeKind(int kind) {
    switch (kind) {
        case 0: return std::make_unique<CFittingFlat>();
        case 1: return std::make_unique<CFittingParabolic>();
        case 2: return std::make_unique<CFittingCubic>();
        default: return std::make_unique<CFittingQuartic>();
    }
}

// Coefficients per kind. The plane has a, b and c, and the paraboloid has one shared curvature,
// two slopes and a constant. The full polynomials have 1 + 2 + 3 + 4 = 10 terms up to degree 3,
// and five more for degree 4.
constexpr int kTerms[4] = {3, 4, 10, 15};

// Records the message boxes instead of showing them.
struct MessageRecorder {
    std::vector<std::string> texts;
    MessageRecorder() {
        // The handler holds a pointer to this object, so a recorder must stay where it was built
        // for as long as the handler is set.
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    // Setting an empty handler drops the captured pointer before texts is destroyed.
    ~MessageRecorder() { lumivex::SetMessageHandler({}); }
};

// Hands all cases to one run of the Python script through files and reads back one line of
// coefficients per case, in the same order. Each case is written as a header with kind and point
// count, then one "x y z" line per point.
std::vector<std::vector<double>> Lstsq(const std::vector<std::pair<int, Samples>>& cases) {
    const auto dir = lumivex::test::MakeTempDir("fitting-oracle");
    {
        // The inner block closes in.txt before the child starts. Without it the last buffered
        // lines might not be on disk when the script reads them.
        std::ofstream in(dir / "in.txt");
        // The classic locale keeps the decimal point and leaves out digit grouping, whatever the
        // global locale is.
        in.imbue(std::locale::classic());
        // Seventeen significant digits bring a double back exactly, so both solvers start from the
        // same numbers.
        in.precision(17);
        for (const auto& [kind, s] : cases) {
            in << kind << ' ' << s.size() << '\n';
            for (std::size_t i = 0; i < s.x.size(); ++i) in << s.x[i] << ' ' << s.y[i] << ' ' << s.z[i] << '\n';
        }
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/fitting_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // ASSERT_EQ needs a function returning void, so a failed run is only noted here. The caller's
    // check on the row count then stops the test.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(out, line);) {
        std::istringstream row(line);
        row.imbue(std::locale::classic());
        std::vector<double> v;
        for (double d; row >> d;) v.push_back(d);
        rows.push_back(v);
    }
    return rows;
}

// A smooth vignetting-like surface plus noise over [0, extent)².
Samples RandomSamples(std::mt19937& rng, int n, double extent) {
    std::uniform_real_distribution<double> pos(0, extent), noise(-2, 2);
    Samples s;
    for (int i = 0; i < n; ++i) {
        // The two declarators are evaluated in order, so x takes the first draw and y the second,
        // and a seed gives the same points on each run.
        const double x = pos(rng), y = pos(rng);
        // Positions are taken as fractions of the extent, so the surface has the same shape and
        // height at 100 pixels as at 6000, and only the size of the monomials changes.
        const double u = x / extent - 0.4, v = y / extent - 0.55;
        s.x.push_back(x);
        s.y.push_back(y);
        s.z.push_back(1000 - 300 * (u * u + v * v) + 40 * u - 25 * v + 15 * u * u * u + noise(rng));
    }
    return s;
}

// The fitted surface at the samples, for comparing fits whose coefficients
// are ill-conditioned but whose surfaces are not.
std::vector<double> Surface(int kind, const std::vector<double>& c, const Samples& s) {
    std::vector<double> out;
    for (int i = 0; i < s.size(); ++i) {
        const double x = s.x[i], y = s.y[i];
        double v = 0;
        if (kind == 0) {
            v = c[0] * x + c[1] * y + c[2];
        } else if (kind == 1) {
            v = c[0] * (x * x + y * y) + c[1] * x + c[2] * y + c[3];
        } else {
            // Columns run by degree and, within a degree, from the highest power of x down: 1, x,
            // y, x², xy, y², and so on. Kind 2 stops at degree 3 and kind 3 at degree 4, hence
            // kind + 1. The plane and paraboloid above put the constant last instead.
            std::size_t col = 0;
            for (int d = 0; d <= kind + 1; ++d)
                for (int k = 0; k <= d; ++k) v += c[col++] * std::pow(x, d - k) * std::pow(y, k);
        }
        out.push_back(v);
    }
    return out;
}

std::vector<double> Fit(CFitting& f, int kind, const Samples& s, int* result = nullptr) {
    // The odd fill value makes a coefficient that Solve left unwritten easy to tell from a fitted
    // one. After a refusal the caller gets this vector back.
    std::vector<double> c(std::size_t(kTerms[kind]), -12345.0);
    const int r = f.Solve(s.x.data(), s.y.data(), s.z.data(), s.size(), c.data(), kTerms[kind]);
    if (result) *result = r;
    return c;
}

TEST(SurfaceFitting, AgreesWithLstsq) {
    std::mt19937 rng(11);
    struct Row {
        int kind;
        int points;
        double extent;
        bool compareCoefficients;  // else the fitted surfaces
        // Relative to the largest magnitude. The quartic's x⁴ terms at 6000
        // pixels reach 1e15, so its singular values span beyond double
        // precision there and both decompositions cut some of them: the
        // surfaces agree to about 3e-4 of the sky level.
        double tolerance;
    };
    // The first row of each kind has exactly as many points as terms (3, 4, 10, 15), the smallest
    // set that can be solved. Later rows are overdetermined.
    const Row rows[] = {
        {0, 3, 500, true, 1e-9},     {0, 40, 500, true, 1e-9},   {0, 99, 6000, true, 1e-9}, {1, 4, 500, true, 1e-7},
        {1, 60, 500, true, 1e-7},    {1, 99, 6000, false, 1e-9}, {2, 10, 100, true, 1e-6},  {2, 50, 100, true, 1e-6},
        {2, 100, 6000, false, 1e-7}, {3, 15, 100, true, 1e-5},   {3, 100, 100, true, 1e-6}, {3, 100, 6000, false, 1e-3},
    };
    std::vector<std::pair<int, Samples>> cases;
    // Cases are pushed in the order of rows, so index i names the same entry in both. The cases
    // added after them have no row, which the loop below checks with i < std::size(rows).
    for (const Row& r : rows) cases.push_back({r.kind, RandomSamples(rng, r.points, r.extent)});
    // A rank-deficient set: every point on the line y = x, so the monomials
    // of equal degree coincide; lstsq and the decomposition both give the
    // minimum-norm solution.
    Samples line;
    for (int i = 0; i < 30; ++i) {
        line.x.push_back(0.1 * i);
        line.y.push_back(0.1 * i);
        line.z.push_back(3 + 0.5 * i - 0.02 * i * i);
    }
    cases.push_back({2, line});
    cases.push_back({3, line});
    const auto want = Lstsq(cases);
    // The loop indexes want by case, so a missing line has to stop the test here.
    ASSERT_EQ(want.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int kind = cases[i].first;
        const Samples& s = cases[i].second;
        auto f = MakeKind(kind);
        int result = 0;
        const auto got = Fit(*f, kind, s, &result);
        ASSERT_EQ(result, 1) << "case " << i;
        // The two line cases compare coefficients although many coefficient sets give the same
        // surface there: the minimum-norm one is unique, so both solvers must land on it.
        const bool coefficients = i >= std::size(rows) || rows[i].compareCoefficients;
        const double tol = i < std::size(rows) ? rows[i].tolerance : 1e-8;
        const auto a = coefficients ? got : Surface(kind, got, s);
        const auto b = coefficients ? want[i] : Surface(kind, want[i], s);
        ASSERT_EQ(a.size(), b.size()) << "case " << i;
        double scale = 0, worst = 0;
        // Errors are measured against the largest expected magnitude, not value by value. A
        // coefficient that is nearly zero would otherwise turn rounding noise into a huge relative
        // error.
        for (std::size_t k = 0; k < a.size(); ++k) scale = std::max(scale, std::fabs(b[k]));
        for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::fabs(a[k] - b[k]) / scale);
        EXPECT_LE(worst, tol) << "case " << i << " kind " << kind;
        // Each kind has one row at 6000, so the property names don't collide.
        if (i < std::size(rows) && rows[i].extent == 6000)
            RecordProperty("relative_error_6000px_kind" + std::to_string(kind), std::to_string(worst));
    }
}

TEST(SurfaceFitting, WorkedExamplesAndRefusals) {
    struct Row {
        const char* name;
        int kind;
        Samples s;
        int terms;
        int result;
        std::vector<double> coefficients;  // expected when result is 1
        const char* message;               // nullptr: none
    };
    // A grid of 4 by 3 points, x at -3, 4, 11, 18 and y at 1, 6, 11, lying exactly on 0.25(x² +
    // y²) + 9. The fit must return zero for both slopes.
    Samples parab;
    for (int i = 0; i < 12; ++i) {
        const double x = (i % 4) * 7.0 - 3, y = (i / 4) * 5.0 + 1;
        parab.x.push_back(x), parab.y.push_back(y), parab.z.push_back(0.25 * (x * x + y * y) + 9);
    }
    // With 120 points for 100 terms the set is not short of points, so the refusal must come from
    // the number of terms.
    Samples hundred;
    for (int i = 0; i < 120; ++i) hundred.x.push_back(i), hundred.y.push_back(i % 7), hundred.z.push_back(i);
    // Too few points or no terms are refused silently, while a plane through points on one line
    // reports error 2. The plane row checks by hand: 0.2·10 + 1 = 3, 0.4·10 + 1 = 5, and both
    // together give 7.
    const std::vector<Row> rows = {
        {"plane", 0, {{0, 10, 0, 10}, {0, 0, 10, 10}, {1, 3, 5, 7}}, 3, 1, {0.2, 0.4, 1}, nullptr},
        {"collinear", 0, {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}}, 3, 0, {}, "Fitting error: 2"},
        {"two positions", 0, {{0, 5, 0, 5}, {0, 5, 0, 5}, {1, 2, 3, 4}}, 3, 0, {}, "Fitting error: 2"},
        {"paraboloid", 1, parab, 4, 1, {0.25, 0, 0, 9}, nullptr},
        {"points = terms", 0, {{0, 1, 0}, {0, 0, 1}, {5, 7, 8}}, 3, 1, {2, 3, 5}, nullptr},
        {"points < terms", 0, {{0, 1}, {0, 0}, {5, 7}}, 3, 0, {}, nullptr},
        {"no terms", 0, {{0, 1, 0}, {0, 0, 1}, {5, 7, 8}}, 0, 0, {}, nullptr},
        {"100 equations", 0, hundred, 100, 0, {}, "Fitting error: 1"},
        {"cubic points < terms", 2, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 10, 0, {}, nullptr},
    };
    for (const Row& r : rows) {
        MessageRecorder messages;
        auto f = MakeKind(r.kind);
        // At least one element keeps c.data() from being null in the row with no terms, so that
        // row can't pass merely through the null check.
        std::vector<double> c(std::size_t(std::max(r.terms, 1)), -7.0);
        const int result = f->Solve(r.s.x.data(), r.s.y.data(), r.s.z.data(), r.s.size(), c.data(), r.terms);
        EXPECT_EQ(result, r.result) << r.name;
        if (r.message) {
            ASSERT_EQ(messages.texts.size(), 1u) << r.name;
            EXPECT_EQ(messages.texts[0], r.message) << r.name;
        } else {
            EXPECT_TRUE(messages.texts.empty()) << r.name;
        }
        if (result == 1) {
            for (std::size_t k = 0; k < r.coefficients.size(); ++k)
                EXPECT_NEAR(c[k], r.coefficients[k], 1e-9) << r.name << " coefficient " << k;
        } else {
            // A refused fit must leave the caller's array as it was.
            for (double v : c) EXPECT_EQ(v, -7.0) << r.name << ": coefficients touched";
        }
    }
    // Null arrays.
    MessageRecorder messages;
    CFittingFlat flat;
    const double xs[3] = {0, 1, 0}, ys[3] = {0, 0, 1}, zs[3] = {1, 2, 3};
    double c[3] = {-7, -7, -7};
    // One pointer is null at a time and the rest are valid, so each check is proved separately.
    EXPECT_EQ(flat.Solve(nullptr, ys, zs, 3, c, 3), 0);
    EXPECT_EQ(flat.Solve(xs, nullptr, zs, 3, c, 3), 0);
    EXPECT_EQ(flat.Solve(xs, ys, nullptr, 3, c, 3), 0);
    EXPECT_EQ(flat.Solve(xs, ys, zs, 3, nullptr, 3), 0);
    EXPECT_EQ(c[0], -7.0);
    EXPECT_TRUE(messages.texts.empty());
}

// Ten points for ten terms leave no residual, so the cubic must pass through the noise as well.
// The small extent of 10 keeps the cubes at 1000 or less.
TEST(SurfaceFitting, CubicInterpolatesTenPointsInGeneralPosition) {
    std::mt19937 rng(3);
    Samples s = RandomSamples(rng, 10, 10);
    CFittingCubic cubic;
    int result = 0;
    const auto c = Fit(cubic, 2, s, &result);
    ASSERT_EQ(result, 1);
    const auto back = Surface(2, c, s);
    for (int i = 0; i < s.size(); ++i) EXPECT_NEAR(back[std::size_t(i)], s.z[std::size_t(i)], 1e-6) << i;
}

TEST(SurfaceFitting, OneObjectServesManyFitsAsFreshObjectsDo) {
    std::mt19937 rng(29);
    auto reused = std::array<std::unique_ptr<CFitting>, 4>{MakeKind(0), MakeKind(1), MakeKind(2), MakeKind(3)};
    // Only keeps refusals from showing boxes; the texts are not compared here.
    MessageRecorder messages;
    std::uniform_int_distribution<int> count(0, 40);
    for (int i = 0; i < 1000; ++i) {
        // Neither 9 nor 13 shares a factor with 4, so all four kinds meet both the short sets and
        // the sets with a constant y.
        const int kind = i % 4;
        // Some sets are too small or degenerate, so failed fits sit between
        // good ones.
        Samples s = RandomSamples(rng, count(rng) + (i % 9 == 0 ? 0 : kTerms[kind]), 3000);
        if (i % 13 == 0)
            for (auto& y : s.y) y = 5;
        int a = 0, b = 0;
        const auto got = Fit(*reused[std::size_t(kind)], kind, s, &a);
        auto fresh = MakeKind(kind);
        const auto want = Fit(*fresh, kind, s, &b);
        ASSERT_EQ(a, b) << i;
        // The comparison is exact on purpose: any state left from an earlier fit would show even
        // in the last bit. After a refusal both sides should still hold the fill value from Fit.
        ASSERT_EQ(got, want) << i;
    }
}

}  // namespace
