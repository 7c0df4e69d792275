// Background flattening by name: the sampling against numpy on unscaled
// images, the fits against numpy.linalg.solve and lstsq on the same samples,
// flattened results flat within float rounding, the sampling scale by
// setting, the "10.0" point conversion, the refusals (destination
// untouched), and the given surfaces' floors and arguments as the executors
// hand them to CImgFlat.
#include "AdjustTestSupport.h"
#include "flatten/FlatExecutors.h"
#include "qorspi/Flattening.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFlat.h"
#include "qorimg/LentImage.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace spitest {
namespace {

namespace s = lumivex::spi;
using Points = std::vector<std::int32_t>;
using Surface = s::FlatSurface;

// "MaxSize" of "Dialog\Flat" for one scope, the default again after it.
struct MaxSize {
    // The setting is read by the code under test, not passed to it, so it has to be written before
    // the call. EXPECT is used because the fatal assertions of gtest do not work in a constructor.
    explicit MaxSize(const std::string& text) {
        EXPECT_EQ(lumivex::CRegistry::Write("Dialog\\Flat", "MaxSize", text), 1);
    }
    // Writes the literal default and not the value found at the start, so an inner scope ending
    // inside an outer one would leave 1024 in force.
    ~MaxSize() { (void)lumivex::CRegistry::Write("Dialog\\Flat", "MaxSize", "1024"); }
};

// A smooth background per plane with noise (so that box medians differ
// from centre values).
std::unique_ptr<CZylImage> Sky(int w, int h, int planes, std::uint32_t seed) {
    // The generator is seeded by the caller, so a given size, plane count and seed give the same
    // picture in each run.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    return MakeImage(
        w, h, planes,
        [&](int x, int y, int p) {
            // The bowl's lowest point lies off centre, which keeps the linear terms of a fit away
            // from 0. The offset of 40 per plane makes mixed-up planes visible. On 120 x 90 the
            // highest value before noise is about 822, well inside the range up to 2000.
            const double dx = x - 0.4 * w, dy = y - 0.6 * h;
            return float(500.0 + 40.0 * p + 0.02 * (dx * dx + dy * dy) + 0.7 * x - 0.3 * y) + noise(rng);
        },
        0.0, 2000.0);
}

// Returns nx * ny points as a flat list x, y, x, y. They run from 2 to w - 2 and from 1 to h - 2,
// so the last column and row are avoided. Grid(120, 90, 5, 4) has x at 2, 31, 60, 89, 118 and y at
// 1, 30, 59, 88. nx and ny must be at least 2, or the division is by zero.
Points Grid(int w, int h, int nx, int ny) {
    Points p;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) p.push_back(2 + i * (w - 4) / (nx - 1)), p.push_back(1 + j * (h - 3) / (ny - 1));
    return p;
}

// Flattens the samples to x, y, value for each point, the layout in which they are exchanged with
// the numpy script.
std::vector<double> Triples(const s::FlatSampleSet& set) {
    std::vector<double> t;
    for (std::size_t i = 0; i < set.value.size(); ++i) t.insert(t.end(), {set.x[i], set.y[i], set.value[i]});
    return t;
}

// The surface of the coefficients in their term order at (x, y).
double Evaluate(const std::string& model, const std::vector<double>& k, double x, double y) {
    // The order of the coefficients depends on the model. The paraboloid and the plane keep their
    // constant last, while the cubic and the quartic start with it.
    if (model == "parabolic") return k[0] * (x * x + y * y) + k[1] * x + k[2] * y + k[3];
    if (model == "planar") return k[0] * x + k[1] * y + k[2];
    // The terms go by rising degree, so the ten terms of a cubic are a prefix of the fifteen of a
    // quartic: indices 0 to 2 are linear, 3 to 5 quadratic, 6 to 9 cubic and 10 to 14 quartic.
    const double terms[15] = {1,
                              x,
                              y,
                              x * x,
                              x * y,
                              y * y,
                              x * x * x,
                              x * x * y,
                              x * y * y,
                              y * y * y,
                              x * x * x * x,
                              x * x * x * y,
                              x * x * y * y,
                              x * y * y * y,
                              y * y * y * y};
    double v = 0;
    // The number of coefficients decides the degree, 10 for a cubic and 15 for a quartic. A longer
    // list would read past the table.
    for (std::size_t t = 0; t < k.size(); ++t) v += k[t] * terms[t];
    return v;
}

// Runs the same fitting and checking as an executor, but with a callback that stores the surface
// where the executor would apply it. Tests can so look at the coefficients and floors themselves.
// An empty result means that no surface was handed over.
std::optional<Surface> Recorded(const std::string& op, CZylImage* src, const Params& given,
                                lumivex::ImageProcExecuteContext* ctx = nullptr, R expected = R::Success) {
    std::optional<Surface> got;
    const R r = s::flatten(op, src, Resolved(op, given), ctx, [&](const Surface& f) { got = f; });
    EXPECT_EQ(r, expected) << op;
    // A surface must be handed over exactly when the run succeeds. A callback made before a
    // refusal would fail here even if the returned code were right.
    EXPECT_EQ(got.has_value(), expected == R::Success) << op;
    return got;
}

// ---------------------------------------------------------------------------

TEST(SpiFlatteningSolve, GaussJordanSolvesWithFullPivotingAndRefusesSingularSystems) {
    // A zero diagonal needs the pivot search; the residual is the oracle.
    const double a[3][3] = {{0, 2, 1}, {1, 0, 3}, {4, 1, 0}}, b[3] = {5, -2, 7};
    // The solver works in place: the right-hand side goes in as b and comes back as the solution.
    s::CFlatMatrix m(3, 3), rhs(3, 1);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m.at(r, c) = a[r][c];
        rhs.at(r, 0) = b[r];
    }
    // The matrix is regular (determinant 25) although its diagonal is all zeros, so eliminating
    // without exchanging rows or columns would divide by zero at once. The residual is taken with
    // a and b, which the solver never sees.
    ASSERT_TRUE(m.SolveGaussJordan(rhs, 3));
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(a[r][0] * rhs.at(0, 0) + a[r][1] * rhs.at(1, 0) + a[r][2] * rhs.at(2, 0), b[r], 1e-12);

    // Keeps the sizes of the two matrices apart from n, the number of equations asked for, so that
    // they can disagree.
    struct Refusal {
        const char* what;
        int rows, columns, rhsColumns, n;
        std::function<void(s::CFlatMatrix&)> fill;
    };
    // The pivot case has 5e-11 on its diagonal, which could be solved on paper, so the refusal
    // comes from the limit on small pivots. The last three cases put ones on the diagonal, and
    // what is wrong there is the counts alone.
    const Refusal refusals[] = {
        {"equal rows", 3, 3, 1, 3,
         [](s::CFlatMatrix& mm) {
             // Rows 0 and 1 both become 1, 2, 3 and row 2 becomes 0, 1, 4, so one pivot vanishes
             // during elimination.
             for (int c = 0; c < 3; ++c) mm.at(0, c) = mm.at(1, c) = c + 1.0, mm.at(2, c) = c * c;
         }},
        {"pivots below 1e-10", 2, 2, 1, 2, [](s::CFlatMatrix& mm) { mm.at(0, 0) = mm.at(1, 1) = 5e-11; }},
        {"no equation", 2, 2, 1, 0, [](s::CFlatMatrix& mm) { mm.at(0, 0) = mm.at(1, 1) = 1; }},
        {"more equations than rows", 2, 2, 1, 3, [](s::CFlatMatrix& mm) { mm.at(0, 0) = mm.at(1, 1) = 1; }},
        {"a right-hand side without a column", 2, 2, 0, 2, [](s::CFlatMatrix& mm) { mm.at(0, 0) = mm.at(1, 1) = 1; }},
    };
    for (const auto& c : refusals) {
        // The right-hand side is left as constructed, since a refused system has no solution to
        // compare.
        s::CFlatMatrix m2(c.rows, c.columns), r2(c.rows, c.rhsColumns);
        c.fill(m2);
        EXPECT_FALSE(m2.SolveGaussJordan(r2, c.n)) << c.what;
    }
}

// Checks the positions and values of the samples against an independent numpy version. Each case
// is sampled here and queued for the script with the same image, points and flag; one run then
// answers them all.
TEST(SpiFlatteningSampling, BoxesUpperMediansAndLuminanceAsNumpyHasThem) {
    // The three-plane image exercises the luminance path and the single plane the direct one.
    // Their sizes differ, so the same point list meets the borders at different places.
    const auto colour = Sky(120, 90, 3, 7), mono = Sky(60, 40, 1, 8);
    // Inside, on the edges, beyond them (an empty box, skipped) and a list
    // of 250 pairs, of which 100 count.
    const Points edges = {0, 0, 119, 45, 60, 89, -1, 10, 500, 20, 59, 10, 30, 39, 58, 38};
    // The steps 7 and 11 share no factor with 120 and 90, so x and y together repeat only after
    // 360 points and the 250 pairs are all distinct.
    Points many;
    for (int i = 0; i < 250; ++i) many.push_back((i * 7) % 120), many.push_back((i * 11) % 90);
    // Holds a bare pointer to the image, so colour and mono must outlive the table.
    struct Case {
        CZylImage* image;
        Points points;
        bool compatible;
    };
    const std::vector<Case> cases = {{colour.get(), edges, false},
                                     {colour.get(), edges, true},
                                     {colour.get(), many, false},
                                     {mono.get(), edges, false},
                                     {mono.get(), many, false}};
    Oracle o("flat_oracle.py");
    std::vector<int> ids;
    std::vector<std::vector<double>> got;
    for (const Case& c : cases) {
        // The script has to see the same input as the call below. The scale is fixed at 1.0 there,
        // so the maximum size setting plays no part.
        auto args = o.Image(*c.image);
        args.push_back({"points", o.File(c.points)});
        args.push_back({"compatible", c.compatible ? "1" : "0"});
        // Add only queues the job and returns its number. The answers can be read by that number
        // once Run has succeeded.
        ids.push_back(o.Add("samples", args));
        got.push_back(Triples(s::sample_flattening_points(c.image, c.points, 1.0, c.compatible)));
    }
    ASSERT_TRUE(o.Run());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto want = o.Doubles(ids[i]);
        // The lengths are compared first, which also checks that both sides skip the same points,
        // and it keeps the loop within both lists.
        ASSERT_EQ(got[i].size(), want.size()) << "case " << i;
        for (std::size_t j = 0; j < want.size(); ++j) EXPECT_NEAR(got[i][j], want[j], 1e-9) << "case " << i << " " << j;
    }
    // Eight points go in and seven come out. The one at x = 500 has an empty box, while the one at
    // x = -1 still counts, because its box reaches into the image.
    EXPECT_EQ(got[0].size(), 7u * 3) << "the points beyond the edges are skipped";
    EXPECT_EQ(got[2].size(), 100u * 3);
}

TEST(SpiFlatteningSampling, TheScaleFollowsTheSetting) {
    struct Case {
        int w, h;
        const char* stored;  // null: the default
        bool compatible;
        double scale;
    };
    const Case cases[] = {
        {120, 90, nullptr, false, 1.0},    {120, 90, "60", false, 0.5},         {120, 90, "0", false, 1.0},
        {120, 90, "-3", false, 1.0},       {600, 300, "100", false, 1.0 / 6.0}, {1000, 800, nullptr, false, 1.0},
        {1000, 800, nullptr, true, 0.512}, {1000, 800, "100", true, 0.512},
    };
    for (const Case& c : cases) {
        // Filled only for cases that store a value. It is destroyed at the end of each pass, so
        // the next case with a null finds the default again.
        std::optional<MaxSize> setting;
        if (c.stored) setting.emplace(c.stored);
        // The scale depends on the size alone, so a constant picture is enough.
        const auto image = MakeImage(c.w, c.h, 1, [](int, int, int) { return 1.0f; });
        EXPECT_DOUBLE_EQ(s::flattening_sample_scale(image.get(), c.compatible), c.scale)
            << c.w << "x" << c.h << " " << (c.stored ? c.stored : "default");
    }
    // A null image gives the neutral scale 1 and is not dereferenced.
    EXPECT_EQ(s::flattening_sample_scale(nullptr, false), 1.0);
}

// Each fit against numpy on the samples the fit itself took (at s = 1 and
// on a copy sampled at s = 0.5), compared as surfaces over the image.
TEST(SpiFlatteningFits, CoefficientsAsNumpySolvesTheSameSamples) {
    const auto image = Sky(120, 90, 3, 11);
    // Twenty points, enough for the fifteen unknowns of the quartic and so for each of the other
    // models.
    const Points points = Grid(120, 90, 5, 4);
    Points line;  // collinear: the polynomial fits take the minimum norm
    for (int i = 0; i < 12; ++i) line.push_back(5 + i * 9), line.push_back(0);
    struct Case {
        std::string model;
        Points points;
        const char* stored;
        bool compatible;
    };
    // With "60" stored, the 120 pixel wide image is sampled at 0.5, so these cases also check that
    // the coefficients come back in full-image coordinates.
    const std::vector<Case> cases = {
        {"parabolic", points, nullptr, false}, {"parabolic", points, nullptr, true}, {"parabolic", points, "60", false},
        {"planar", points, nullptr, false},    {"planar", points, "60", false},      {"cubic", points, nullptr, false},
        {"cubic", points, "60", false},        {"quartic", points, nullptr, false},  {"cubic", line, nullptr, false},
    };
    Oracle o("flat_oracle.py");
    std::vector<int> ids;
    std::vector<std::vector<double>> got;
    for (const Case& c : cases) {
        // Has to stay alive through the scale, the sampling and the fit. The fit functions take no
        // scale argument, so they depend on the stored setting being the same as for the samples
        // sent to numpy.
        std::optional<MaxSize> setting;
        if (c.stored) setting.emplace(c.stored);
        const double sc = s::flattening_sample_scale(image.get(), c.compatible);
        const auto samples = s::sample_flattening_points(image.get(), c.points, sc, c.compatible);
        // Sized for the largest model and cut to the real number of coefficients after the fit,
        // since a fit fills only its own.
        std::vector<double> k(15);
        double floor = 0;
        bool ok = false;
        // The paraboloid and the plane return their coefficients and a floor through separate
        // references, while the cubic and the quartic fill an array and report no floor.
        if (c.model == "parabolic")
            ok = s::fit_parabolic_surface(image.get(), c.points, nullptr, k[0], k[1], k[2], k[3], floor, c.compatible);
        else if (c.model == "planar")
            ok = s::fit_planar_surface(image.get(), c.points, nullptr, k[0], k[1], k[2], floor, c.compatible);
        else if (c.model == "cubic")
            ok = s::fit_cubic_surface(image.get(), c.points, nullptr, k.data());
        else
            ok = s::fit_quartic_surface(image.get(), c.points, nullptr, k.data());
        ASSERT_TRUE(ok) << c.model;
        k.resize(c.model == "parabolic" ? 4 : c.model == "planar" ? 3 : c.model == "cubic" ? 10 : 15);
        got.push_back(k);
        // The script gets the samples taken above, not the image, so a difference can only come
        // from the solving. The scale goes along because the samples may be in reduced
        // coordinates.
        std::vector<std::pair<std::string, std::string>> args = {
            {"samples", o.File(Triples(samples))}, {"s", Num(sc)}, {"model", c.model}};
        if (c.model == "cubic" || c.model == "quartic") args.push_back({"terms", std::to_string(k.size())});
        // The polynomial models go to lstsq, which also covers a system without a unique solution,
        // such as the collinear points. The other two are solved as regular systems.
        ids.push_back(o.Add(c.model == "cubic" || c.model == "quartic" ? "lstsq" : "solve", args));
    }
    ASSERT_TRUE(o.Run());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto want = o.Doubles(ids[i]);
        ASSERT_EQ(want.size(), got[i].size());
        // Compares heights and not coefficients, because tiny differences in a high-order
        // coefficient say little by themselves. Steps of 11 and 13 give 9 * 10 = 90 positions
        // across the image.
        for (int y = 0; y < 90; y += 11)
            for (int x = 0; x < 120; x += 13)
                EXPECT_NEAR(Evaluate(cases[i].model, got[i], x, y), Evaluate(cases[i].model, want, x, y), 1e-5)
                    << cases[i].model << " case " << i << " at " << x << "," << y;
    }
    // The collinear points determine nothing across the line: the terms in
    // y stay 0.
    for (int t : {2, 4, 5, 7, 8, 9}) EXPECT_NEAR(got.back()[std::size_t(t)], 0.0, 1e-12) << "term " << t;
}

// Exact surfaces on images below 100 pixels (one-pixel boxes) come out
// flat within float rounding.
TEST(SpiFlatteningFits, FlattenedExactSurfacesAreFlat) {
    // Both sides are below 100, so a sample is one exact pixel and no median over a sloping box
    // can shift it.
    const int w = 90, h = 70;
    struct Case {
        const char* op;
        std::function<double(double, double)> f;
        int nx, ny;
    };
    // Each grid has more points than its model has unknowns: 12 for 4, 6 for 3, 20 for 10 and 30
    // for 15. All the samples lie on the surface, so the extra points do not pull the fit away
    // from it.
    const Case cases[] = {
        {"parabolic_flattening", [](double x, double y) { return 900 - 0.05 * (x * x + y * y) + 2 * x + 3 * y; }, 4, 3},
        {"planar_flattening", [](double x, double y) { return 700 + 1.5 * x - 2.25 * y; }, 3, 2},
        {"cubic_flattening", [](double x, double y) { return 600 + 0.5 * x + 1e-4 * x * x * y - 2e-5 * y * y * y; }, 5,
         4},
        {"quartic_flattening",
         [](double x, double y) { return 800 + 0.3 * y + 1e-6 * x * x * x * x - 2e-6 * x * y * y * y; }, 6, 5},
    };
    for (const Case& c : cases) {
        const auto src = MakeImage(
            w, h, 1, [&](int x, int y, int) { return float(c.f(x, y)); }, 0, 2000);
        CZylImage dst;
        ASSERT_EQ(
            Registry().execute_unary(c.op, &dst, src.get(), Params().set("points", Grid(w, h, c.nx, c.ny)), nullptr),
            R::Success)
            << c.op;
        // Only the spread is tested, not the level that flattening leaves. The plane, for example,
        // spans about 289 before and less than 0.02 after.
        const auto v = Pixels(dst);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_LT(*hi - *lo, 0.02) << c.op;
    }
}

// Puts failing inputs next to close ones that work, so that the limits themselves are pinned:
// three points are too few for a paraboloid but enough for a plane, and four are enough for the
// paraboloid.
TEST(SpiFlatteningRefusals, FailedFitsLeaveTheDestinationAsItWas) {
    const auto src = Sky(90, 70, 3, 21);
    const Points four = {10, 10, 80, 10, 10, 60, 45, 35};
    struct Case {
        const char* what;
        const char* op;
        Params params;
        R expected;
    };
    // The counts sit just below the limits: 3 * 3 = 9 points for the ten terms of a cubic and 7 *
    // 2 = 14 for the fifteen of a quartic. Seven values do not form whole x, y pairs, and one
    // short list among three fails the whole run.
    const std::vector<Case> cases = {
        {"seven values", "parabolic_flattening", Params().set("points", Points{1, 2, 3, 4, 5, 6, 7}), R::Failed},
        {"three points for a paraboloid", "parabolic_flattening", Params().set("points", Points{1, 2, 30, 4, 5, 60}),
         R::Failed},
        {"three points for a plane", "planar_flattening", Params().set("points", Points{1, 2, 30, 4, 5, 60}),
         R::Success},
        {"three collinear points", "planar_flattening", Params().set("points", Points{1, 1, 20, 20, 40, 40}),
         R::Failed},
        // One-pixel boxes: the last column holds none, and three points
        // remain.
        {"a point on the last column", "parabolic_flattening",
         Params().set("points", Points{10, 10, 80, 10, 10, 60, 89, 35}), R::Failed},
        {"four points", "parabolic_flattening", Params().set("points", four), R::Success},
        {"nine points for a cubic", "cubic_flattening", Params().set("points", Grid(90, 70, 3, 3)), R::Failed},
        {"fourteen points for a quartic", "quartic_flattening", Params().set("points", Grid(90, 70, 7, 2)), R::Failed},
        {"a per-colour list too short", "planar_flattening",
         Params().set("points_r", four).set("points_g", Points{1, 2}).set("points_b", four), R::Failed},
    };
    for (const Case& c : cases) {
        // The destination starts with content of its own, unrelated to the source. An empty one
        // could not show whether a failed run had written to it.
        auto dst = Noise(90, 70, 3, 5);
        const auto before = Pixels(*dst);
        EXPECT_EQ(Registry().execute_unary(c.op, dst.get(), src.get(), c.params, nullptr), c.expected) << c.what;
        if (c.expected != R::Success) {
            EXPECT_EQ(Pixels(*dst), before) << c.what;
        }
    }
    // Leaving the points out altogether is a different answer from points that cannot be fitted.
    // The executor is called directly, so this is its own check and not one of the registry.
    auto dst = Noise(90, 70, 3, 5);
    EXPECT_EQ(s::execute_planar_flattening(dst.get(), src.get(), Params().set("division", false), nullptr),
              R::MissingParameter);
}

// Three points that are not on one line fix a plane: an exact plane comes
// out flat, as with ten. Three that fix no plane (on one line, or two of
// them the same) are refused, the destination untouched.
TEST(SpiFlatteningFits, ThreePointsFixAPlaneAndDegenerateOnesAreRefused) {
    const int w = 120, h = 90;
    const auto src = MakeImage(
        w, h, 1, [](int x, int y, int) { return float(640.0 + 1.25 * x - 2.5 * y); }, 0, 2000);
    struct Case {
        const char* what;
        Points points;
        R expected;
    };
    // The slanted line advances by (37, 30) twice, so its points are exactly collinear. The first
    // case moves only the last point, from y = 65 to 31, and that is enough to fix a plane. The
    // last case has four points but only three different ones on a line, so counting the points is
    // not a sufficient test.
    const Case cases[] = {
        {"three points", {10, 5, 47, 35, 84, 31}, R::Success},
        {"ten points", {10, 5, 30, 20, 47, 35, 60, 50, 84, 31, 100, 80, 20, 70, 70, 10, 110, 40, 40, 60}, R::Success},
        {"on a slanted line", {10, 5, 47, 35, 84, 65}, R::Failed},
        {"on a row", {10, 5, 47, 5, 84, 5}, R::Failed},
        {"on a column", {10, 5, 10, 35, 10, 80}, R::Failed},
        {"two the same", {10, 5, 47, 35, 10, 5}, R::Failed},
        {"all the same", {47, 35, 47, 35, 47, 35}, R::Failed},
        {"on a line, one repeated", {10, 5, 47, 35, 47, 35, 84, 65}, R::Failed},
    };
    for (const Case& c : cases) {
        auto dst = Noise(w, h, 1, 7);
        const auto before = Pixels(*dst);
        // An ASSERT, because the checks below choose their branch by the expected result and would
        // mislead if the actual one differed.
        ASSERT_EQ(Registry().execute_unary("planar_flattening", dst.get(), src.get(), Params().set("points", c.points),
                                           nullptr),
                  c.expected)
            << c.what;
        const auto v = Pixels(*dst);
        // A refused case still holds the noise, so it is compared with the earlier pixels and must
        // not reach the flatness check.
        if (c.expected != R::Success) {
            EXPECT_EQ(v, before) << c.what;
            continue;
        }
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_LT(*hi - *lo, 0.02) << c.what;
    }
}

// A step of a "10.0" history stored sampled-image coordinates: replayed on
// an image sampled at half size they count double.
TEST(SpiFlatteningReplay, Version10QuarticPointsAreScaledBack) {
    const auto src = MakeImage(
        2048, 1536, 1, [](int x, int y, int) { return float(1000 + 0.1 * x - 0.05 * y + 3e-5 * x * y); }, 0, 4000);
    // The whole test rests on this factor: the longer side is 2048 and the default limit 1024.
    // With another setting in force, doubling the points would be the wrong conversion, so the
    // test stops here.
    ASSERT_EQ(s::flattening_sample_scale(src.get(), false), 0.5);
    // Laid out for the reduced picture of 1024 x 768, as such a step would have stored them. The
    // last point (1022, 766) becomes (2044, 1532) in the full image.
    const Points stored = Grid(1024, 768, 5, 4);
    Points doubled;
    for (auto v : stored) doubled.push_back(2 * v);
    // The version travels on the parameter set itself and not as an argument, so the runs differ
    // only in what was set there, in the points and in the operation.
    const auto run = [&](const char* op, const Points& points, const std::string& version) {
        Params p;
        p.set("points", points);
        p.set_serialized_version(version);
        auto dst = std::make_unique<CZylImage>();
        EXPECT_EQ(Registry().execute_unary(op, dst.get(), src.get(), p, nullptr), R::Success) << op << " " << version;
        return dst;
    };
    const auto v10 = run("quartic_flattening", stored, "10.0");
    // Old points with their version must give the same pixels as doubled points without
    // conversion.
    EXPECT_EQ(Difference(*v10, *run("quartic_flattening", doubled, "")), "");
    // Any other version, and the cubic fit, take the points as they are.
    const auto v10a = run("quartic_flattening", stored, "10.0a");
    // The version has to match as a whole. "10.0a" only begins with the same characters and gets
    // no conversion.
    EXPECT_EQ(Difference(*v10a, *run("quartic_flattening", stored, "")), "");
    // Shows that the conversion matters on this image. If both sets of points gave the same
    // result, the equalities around it would prove nothing.
    EXPECT_NE(Difference(*v10a, *v10), "");
    EXPECT_EQ(Difference(*run("cubic_flattening", stored, "10.0"), *run("cubic_flattening", stored, "")), "");
}

// ---------------------------------------------------------------------------
// What the executors hand to CImgFlat.

TEST(SpiFlatteningHandOver, FittedSurfacesBySlotWithTheSourceFloors) {
    const auto colour = Sky(90, 70, 3, 31);
    // Three different layouts of 9, 8 and 8 points, so that a list fitted to the wrong plane gives
    // other coefficients.
    const Points a = Grid(90, 70, 3, 3), b = Grid(90, 70, 4, 2), c = Grid(90, 70, 2, 4);
    const auto per = Recorded("parabolic_flattening", colour.get(),
                              Params().set("points_r", a).set("points_g", b).set("points_b", c));
    ASSERT_TRUE(per);
    EXPECT_EQ(per->kind, Surface::Kind::ParabolicPoint);
    // No "division" was given, so this is the value used by default: 1 for the paraboloid, and 0
    // for the plane further down.
    EXPECT_EQ(per->division, 1);
    // Each slot is the fit of its list on its plane alone.
    const Points* lists[3] = {&a, &b, &c};
    for (int p = 0; p < 3; ++p) {
        // Copies one plane into an image of its own, so the reference fit sees exactly what the
        // executor should have used for that slot.
        const auto plane = MakeImage(
            90, 70, 1, [&](int x, int y, int) { return colour->GetPixelGrayRaw(x, y, p); }, 0, 2000);
        double k[4], floor;
        ASSERT_TRUE(s::fit_parabolic_surface(plane.get(), *lists[p], nullptr, k[0], k[1], k[2], k[3], floor, false));
        // Exact equality is right here, because the same routine runs on the same samples. The
        // coefficient index comes first and the plane second.
        for (int t = 0; t < 4; ++t) EXPECT_EQ(per->k[t][p], k[t]) << "plane " << p << " term " << t;
        EXPECT_EQ(per->surfaceFloor[p], floor);
        // The source floor is recomputed by hand as the smallest pixel of the plane. It starts at
        // 1e30, above any value in the picture.
        double lo = 1e30;
        for (float v : Pixels(*plane)) lo = std::min(lo, double(v));
        EXPECT_EQ(per->sourceFloor[p], lo) << "plane " << p;
    }
    // One list: the same coefficients in every slot.
    const auto one = Recorded("planar_flattening", colour.get(), Params().set("points", a));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->kind, Surface::Kind::FlatPoint);
    EXPECT_EQ(one->division, 0);
    // One list means one fit for the whole picture, so planes 1 and 2 must repeat plane 0 exactly.
    for (int p = 1; p < 3; ++p)
        for (int t = 0; t < 3; ++t) EXPECT_EQ(one->k[t][p], one->k[t][0]);
    // A one-plane source is fitted with all three lists, each failing one
    // failing the run.
    const auto mono = Sky(90, 70, 1, 32);
    // The grids hold 12, 15 and 12 points, all above the ten that a cubic needs. In the failing
    // run below, the third list has only nine.
    const auto monoPer = Recorded("cubic_flattening", mono.get(),
                                  Params()
                                      .set("points_r", Grid(90, 70, 4, 3))
                                      .set("points_g", Grid(90, 70, 5, 3))
                                      .set("points_b", Grid(90, 70, 3, 4)));
    ASSERT_TRUE(monoPer);
    // Differing coefficients show that the lists were fitted separately, although there is only
    // one plane to fit them to.
    EXPECT_NE(monoPer->k[1][0], monoPer->k[1][1]);
    (void)Recorded("cubic_flattening", mono.get(),
                   Params().set("points_r", Grid(90, 70, 4, 3)).set("points_g", Grid(90, 70, 5, 3)).set("points_b", a),
                   nullptr, R::Failed);
}

// Surfaces given by numbers need no fit, so the expected floors can be worked out by hand from the
// size of 100 x 80. Lists of a wrong length answer InvalidParameters here, where a fit that cannot
// be made answers Failed.
TEST(SpiFlatteningHandOver, GivenSurfacesTheirFloorsAndChecks) {
    const auto image = Sky(100, 80, 3, 41);
    using V = std::vector<double>;
    // check is null for the refused cases, which have no surface to look at.
    struct Case {
        const char* what;
        const char* op;
        Params params;
        R expected;
        std::function<void(const Surface&)> check;
    };
    // Reaches past the image on all four sides, for the clamping check after the table.
    const CRect beyond{-10, -20, 300, 200};
    // For the downward paraboloid the floor is 500 - 0.01 * (100 * 100 + 80 * 80) = 336, measured
    // from the image origin and not from the centre (40, 30). The vertical gradients give 0 - 7 =
    // -7 going down and -80 - 7 = -87 going up. Two equal points count as going up: -80 - 9 = -89.
    const std::vector<Case> cases = {
        {"an upward paraboloid's floor is 0", "simple_parabolic_flattening",
         Params().set("center", Points{40, 30}).set("coefficient", 0.0).set("constant", 500.0), R::Success,
         [](const Surface& f) {
             // A coefficient of 0 is treated like an upward one: the floor is 0, not the constant
             // of 500.
             EXPECT_EQ(f.kind, Surface::Kind::Parabolic);
             EXPECT_EQ(f.division, 1);
             for (int p = 0; p < 3; ++p) {
                 EXPECT_EQ(f.surfaceFloor[p], 0.0);
                 EXPECT_EQ(f.first[p], (CPoint{40, 30}));
                 EXPECT_EQ(f.k[0][p], 0.0);
                 EXPECT_EQ(f.k[1][p], 500.0);
             }
         }},
        {"a downward one's from the origin's farthest corner", "simple_parabolic_flattening",
         Params().set("center", Points{40, 30}).set("coefficient", -0.01).set("constant", 500.0), R::Success,
         [](const Surface& f) { EXPECT_DOUBLE_EQ(f.surfaceFloor[0], -0.01 * (100 * 100 + 80 * 80) + 500.0); }},
        {"a horizontal gradient", "simple_planar_flattening",
         Params().set("left", Points{10, 5}).set("right", Points{30, 5}).set("coefficient", 2.0).set("constant", 50.0),
         R::Success,
         [](const Surface& f) {
             EXPECT_EQ(f.kind, Surface::Kind::Flat);
             EXPECT_EQ(f.division, 0);
             EXPECT_EQ(f.second[2], (CPoint{30, 5}));
             // The gradient is measured from the midpoint of the two points, (10 + 30) / 2 = 20.
             // The left edge gives 2 * (0 - 20) + 50 = 10 and the right one 210, so the floor is
             // 10.
             EXPECT_DOUBLE_EQ(f.surfaceFloor[1], std::min(2.0 * (0 - 20) + 50, 2.0 * (100 - 20) + 50));
         }},
        {"down the image", "simple_planar_flattening",
         Params().set("left", Points{7, 5}).set("right", Points{7, 50}).set("coefficient", 1.0).set("constant", 0.0),
         R::Success, [](const Surface& f) { EXPECT_DOUBLE_EQ(f.surfaceFloor[0], 0.0 - 7); }},
        {"up the image", "simple_planar_flattening",
         Params().set("left", Points{7, 50}).set("right", Points{7, 5}).set("coefficient", 1.0).set("constant", 0.0),
         R::Success, [](const Surface& f) { EXPECT_DOUBLE_EQ(f.surfaceFloor[0], -80.0 - 7); }},
        {"two equal points", "simple_planar_flattening",
         Params().set("left", Points{9, 9}).set("right", Points{9, 9}).set("coefficient", 1.0).set("constant", 0.0),
         R::Success, [](const Surface& f) { EXPECT_DOUBLE_EQ(f.surfaceFloor[0], -80.0 - 9); }},
        {"per colour", "simple_parabolic_flattening",
         Params()
             .set("center_r", Points{1, 2})
             .set("center_g", Points{3, 4})
             .set("center_b", Points{5, 6})
             .set("coefficient", V{-1, 0, 1})
             .set("constant", V{10, 20, 30})
             .set("division", false),
         R::Success,
         [](const Surface& f) {
             // Each plane keeps its own centre, coefficient and constant. The first floor is
             // -16400 + 10 = -16390, and the second is 0 because its coefficient is 0.
             EXPECT_EQ(f.first[1], (CPoint{3, 4}));
             EXPECT_EQ(f.k[1][2], 30.0);
             EXPECT_DOUBLE_EQ(f.surfaceFloor[0], -1.0 * (100 * 100 + 80 * 80) + 10);
             EXPECT_EQ(f.surfaceFloor[1], 0.0);
             EXPECT_EQ(f.division, 0);
         }},
        {"coefficients of two values before a bad centre", "simple_parabolic_flattening",
         Params()
             .set("center_r", Points{1})
             .set("center_g", Points{3, 4})
             .set("center_b", Points{5, 6})
             .set("coefficient", V{-1, 0})
             .set("constant", V{10, 20, 30}),
         R::InvalidParameters, nullptr},
        {"a centre of three values", "simple_parabolic_flattening",
         Params().set("center", Points{1, 2, 3}).set("coefficient", 1.0).set("constant", 0.0), R::InvalidParameters,
         nullptr},
        {"a right point of one value", "simple_planar_flattening",
         Params().set("left", Points{1, 2}).set("right", Points{3}).set("coefficient", 1.0).set("constant", 0.0),
         R::InvalidParameters, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = Recorded(c.op, image.get(), c.params, nullptr, c.expected);
        // Runs the check only when a surface was recorded; a missing one has already been reported
        // by Recorded.
        if (f && c.check) c.check(*f);
    }
    // The partial rectangle's corners are clamped to the image.
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&beyond);
    const auto f = Recorded(
        "simple_planar_flattening", image.get(),
        Params().set("left", Points{0, 0}).set("right", Points{10, 0}).set("coefficient", -1.0).set("constant", 0.0),
        &ctx);
    ASSERT_TRUE(f);
    // The midpoint is 5, and the right edge is clamped from 300 to 100, so the floor is -95.
    // Without the clamping it would be -295.
    EXPECT_DOUBLE_EQ(f->surfaceFloor[0], -1.0 * (100 - 5));
    // Without any parameter the executor reports a missing one, which differs from the
    // InvalidParameters given for values of a wrong length.
    EXPECT_EQ(s::execute_simple_parabolic_flattening(image.get(), image.get(), Params(), nullptr), R::MissingParameter);
}

TEST(SpiFlatteningHandOver, CornerSumsBeyondThirtyTwoBits) {
    // Only the size is read: an image without pixels of 50000 x 40000.
    CZylImage huge;
    // The squares of the sides add up to 2.5e9 + 1.6e9 = 4.1e9, and the first alone exceeds
    // 2147483647, the largest signed 32-bit value. The sum therefore has to be formed in a wider
    // type.
    huge.SetWidth(50000);
    huge.SetHeight(40000);
    CPoint centre;
    double floor = 0;
    ASSERT_TRUE(s::simple_parabolic_corner_minimum(&huge, {0, 0}, -1.0, 7.0, nullptr, centre, floor));
    // Whole numbers of this size are exact in a double, so the comparison needs no tolerance.
    EXPECT_EQ(floor, -4.1e9 + 7.0);
}

// The division mode reaches CImgFlat with the handed-over floors: the
// executor's result equals CImgFlat called with the recorded surface.
TEST(SpiFlatteningHandOver, TheExecutorRunsTheRecordedSurface) {
    const auto src = Sky(90, 70, 3, 51);
    // Division is asked for explicitly, since a plane uses 0 without it. The run so also covers
    // passing the flag on.
    const Params given = Params().set("points", Grid(90, 70, 4, 3)).set("division", true);
    const auto f = Recorded("planar_flattening", src.get(), given);
    ASSERT_TRUE(f);
    auto direct = Copy(*src);
    // Applies the recorded surface to a copy of the source without any fitting. If the result
    // matches the executor's, the surface captured by Recorded is all that the executor adds to
    // the class call.
    s::apply_flat_surface(*lumivex::LentImage<CImgFlat>(*direct), src.get(), *f, nullptr);
    CZylImage byName;
    // Fits again from the same parameters, this time through the registry and into an empty image,
    // so the two paths share only their inputs.
    ASSERT_EQ(Registry().execute_unary("planar_flattening", &byName, src.get(), given, nullptr), R::Success);
    EXPECT_EQ(Difference(byName, *direct), "");
}

}  // namespace
}  // namespace spitest
