// The flat sample-point surface: box medians and fits against numpy on
// random images with points on the borders, the worked colour value, the
// box size, too few points, the bounds of the point list and the fitted
// value in single precision; the profile curve's zoom limits, restored
// factors and handle drags; the layout's restore and resize settling on a
// fake clock.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qord01/FlatLayoutModel.h"
#include "qord01/ProfileCurveModel.h"
#include "qord01/SurfaceGraphModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::dlg::SurfaceGraphModel;

// Number of coefficients for each fitting kind, used as the index. Kinds 2 and 3 are full
// polynomials of degree kind + 1, which have (d + 1)(d + 2) / 2 terms: degree 3 gives 10 and
// degree 4 gives 15.
constexpr int kTerms[4] = {3, 4, 10, 15};

TEST(SurfaceGraphModel, MediansAndFitsAgainstNumpy) {
    std::mt19937 rng(7);
    struct Case {
        int w, h, planes, kind;
        double ratio;
    } cases[] = {{160, 100, 1, 0, 1.0}, {157, 103, 3, 1, 0.5}, {200, 120, 3, 2, 1.0}, {230, 151, 1, 3, 0.75}};
    for (const auto& c : cases) {
        // The seed comes from the generator that also places the points, so adding or reordering
        // cases changes the data of the cases after them.
        std::vector<float> values = helpertest::RandomValues(std::size_t(c.w) * c.h * c.planes, rng());
        // A smooth background under the noise so the fit has something to find.
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    values[(std::size_t(p) * c.h + y) * c.w + x] += float(0.05 * (x - 50) * (x - 50) + 3 * y);
        auto image = helpertest::MakeImage(c.w, c.h, c.planes, values);
        SurfaceGraphModel m;
        m.Init(image, c.ratio);
        m.SetFittingFunc(c.kind);
        // Points are given in the original's pixels, and the held image is ratio times that size:
        // 157 x 103 at 0.5 stands for 314 x 206. The division is cut, so 230 / 0.75 gives 306.
        const int ow = int(c.w / c.ratio), oh = int(c.h / c.ratio);
        std::vector<CPoint> pts = {{0, 0}, {ow - 1, oh - 1}, {0, oh - 1}, {ow - 1, 0}};
        std::uniform_int_distribution<int> px(0, ow - 1), py(0, oh - 1);
        while (pts.size() < 40) pts.push_back({px(rng), py(rng)});
        m.SetPoints(pts, c.ratio);
        m.CalcFitting();
        std::vector<double> x, y, z;
        m.Measure(x, y, z);

        const auto dir = lumivex::test::MakeTempDir("surface-graph");
        {
            // The stream has its own block so that the file is closed and complete before the
            // child process reads it.
            std::ofstream in(dir / "in.txt");
            in.imbue(std::locale::classic());
            // Nine significant digits bring a float back exactly from text; with fewer, the
            // medians could differ by more than EXPECT_DOUBLE_EQ allows.
            in.precision(9);
            in << c.w << ' ' << c.h << ' ' << c.planes << ' ' << m.GetBoxSize() / 2 << ' ' << c.kind << ' ' << x.size()
               << '\n';
            for (float v : values) in << v << '\n';
            for (std::size_t i = 0; i < x.size(); ++i) in << int(x[i]) << ' ' << int(y[i]) << '\n';
        }
        const auto run =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/surface_graph_oracle.py",
                                     (dir / "in.txt").string(), (dir / "out.txt").string()});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::ifstream out(dir / "out.txt");
        out.imbue(std::locale::classic());
        for (std::size_t i = 0; i < z.size(); ++i) {
            double want = 0;
            out >> want;
            EXPECT_DOUBLE_EQ(z[i], want) << "kind " << c.kind << " point " << i;
        }
        double coef[15] = {}, want[15] = {};
        // The answer file holds the box values first and the coefficients after them, so this read
        // relies on the loop above having taken exactly one number per point.
        for (int t = 0; t < kTerms[c.kind]; ++t) out >> want[t];
        m.GetFactor(coef, kTerms[c.kind]);
        // Compare the surfaces at the samples: the high-order coefficients
        // are ill-conditioned, the surface is not.
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double fx = x[i], fy = y[i];
            double s = 0, o = 0;
            int col = 0;
            if (c.kind == 0) {
                s = coef[0] * fx + coef[1] * fy + coef[2], o = want[0] * fx + want[1] * fy + want[2];
            } else if (c.kind == 1) {
                s = coef[0] * (fx * fx + fy * fy) + coef[1] * fx + coef[2] * fy + coef[3];
                o = want[0] * (fx * fx + fy * fy) + want[1] * fx + want[2] * fy + want[3];
            } else {
                // Terms run degree by degree with the power of x falling: 1, x, y, x², xy, y² and
                // so on. col carries on across the outer loop, so xy (d = 2, k = 1) is coefficient
                // 4.
                for (int d = 0; d <= c.kind + 1; ++d)
                    for (int k = 0; k <= d; ++k, ++col) {
                        s += coef[col] * std::pow(fx, d - k) * std::pow(fy, k);
                        o += want[col] * std::pow(fx, d - k) * std::pow(fy, k);
                    }
            }
            EXPECT_NEAR(s, o, 1e-6 * std::max(1.0, std::abs(o))) << "kind " << c.kind;
        }
    }
}

TEST(SurfaceGraphModel, WorkedValuesAndBounds) {
    EXPECT_EQ(SurfaceGraphModel::BoxSize(4000, 3000), 80);
    EXPECT_EQ(SurfaceGraphModel::BoxSize(30, 20), 0);
    // R 100, G 200, B 50 everywhere: 153.
    std::vector<float> v;
    // The planes lie one after another, 60 * 40 = 2400 values each, in the layout MakeImage is
    // given above.
    for (float p : {100.f, 200.f, 50.f}) v.insert(v.end(), 60 * 40, p);
    SurfaceGraphModel m;
    m.Init(helpertest::MakeImage(60, 40, 3, v), 1.0);
    m.SetPoints({{30, 20}}, 1.0);
    std::vector<double> x, y, z;
    m.Measure(x, y, z);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_DOUBLE_EQ(z[0], 0.299 * 100 + 0.587 * 200 + 0.114 * 50);

    // Three points for a paraboloid: no fit, the coefficients become 0.
    m.SetFittingFunc(1);
    // The factors start non-zero and the output array starts at 9, so the zeros below can only
    // come from CalcFitting and GetFactor having written them.
    const double start[4] = {1, 2, 3, 4};
    m.SetFactor(start);
    m.SetPoints({{1, 1}, {5, 5}, {9, 2}}, 1.0);
    EXPECT_FALSE(m.IsFittable());
    m.CalcFitting();
    double c[4] = {9, 9, 9, 9};
    m.GetFactor(c, 4);
    for (double e : c) EXPECT_EQ(e, 0.0);

    std::vector<CPoint> many(150, CPoint{3, 4});
    m.SetPoints(many, 1.0);
    // The entries are not whole points: 150 points go in and 200 entries come back, room for 100
    // pairs of x and y.
    EXPECT_EQ(m.GetPointList().size(), 200u);

    // The paraboloid's x² + y² in integers, the rest in single precision.
    const double k[4] = {0.5, -1, 2, 10};
    m.SetFactor(k);
    // 0.5 * 25 - 3 + 8 + 10 = 27.5, which a float holds exactly, so plain equality is right here.
    EXPECT_EQ(m.Evaluate(3, 4), float(0.5f * 25.f - 3.f + 8.f + 10.f));
}

}  // namespace

namespace {

using lumivex::dlg::ProfileCurveModel;

TEST(ProfileCurveModel, ZoomStaysWithinItsLimits) {
    ProfileCurveModel m;
    m.Init(0, 1000);
    m.ZoomUp();
    EXPECT_DOUBLE_EQ(m.Zoom(), 1 / 1.2);
    // 1.2 to the 41st power is far beyond 10, so the limit is certain to be reached. At zoom 0.1
    // the half width of 500 around the centre 500 shrinks to 50, hence the lower end 450.
    for (int i = 0; i < 40; ++i) m.ZoomUp();
    EXPECT_DOUBLE_EQ(m.Zoom(), 0.1);
    EXPECT_DOUBLE_EQ(m.Range().first, 450);
    for (int i = 0; i < 100; ++i) m.ZoomDown();
    EXPECT_DOUBLE_EQ(m.Zoom(), 50);
    EXPECT_DOUBLE_EQ(m.Range().second, 500 + 50 * 500);
}

TEST(ProfileCurveModel, FactorsHandlesAndFirstPaint) {
    ProfileCurveModel fresh;
    fresh.Init(100, 300);
    // Without restored factors the first paint fills in a level line at the middle of the range,
    // (100 + 300) / 2 = 200, for both coefficient pairs.
    fresh.Paint();
    double f[4];
    fresh.GetFactor(f);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], 200);
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(f[3], 200);

    ProfileCurveModel kept;
    kept.Init(100, 300);
    const double restored[4] = {-0.01, 250, 0.5, 180};
    // Factors set before the first paint must survive it; otherwise restored settings would be
    // replaced by the level line.
    kept.SetFactor(restored);
    kept.Paint();
    double a = 0, c = 0;
    ASSERT_TRUE(kept.GetCurve(a, c));
    EXPECT_EQ(a, -0.01);
    EXPECT_EQ(c, 250);

    // The centre lies at sample 10 with value 250. The parabola's coefficient is the value
    // difference over the squared distance, so sample 60 at 150 gives -100 / 2500 = -0.04. The
    // line's is a slope: left sample 0 at 200 gives 50 / 10 = 5. A handle right above the centre
    // gives 0 instead of dividing by zero.
    struct Case {
        int kind, handle;
        double value, sample, want;  // want: the coefficient after the drag
    } cases[] = {
        {1, ProfileCurveModel::kRight, 150, 60, (150 - 250.0) / (50 * 50)},
        {1, ProfileCurveModel::kLeft, 150, 0, (150 - 250.0) / (10 * 10)},
        {0, ProfileCurveModel::kRight, 200, 30, (200 - 250.0) / 20},
        {0, ProfileCurveModel::kLeft, 200, 0, -(200 - 250.0) / 10},
        {0, ProfileCurveModel::kRight, 200, 10, 0.0},
    };
    for (const auto& k : cases) {
        ProfileCurveModel m;
        m.Init(0, 500);
        m.SetFittingFunc(k.kind);
        m.Drag(k.handle, k.value, k.sample, 10, 250);
        ASSERT_TRUE(m.GetCurve(a, c));
        EXPECT_DOUBLE_EQ(a, k.want) << k.kind << ' ' << k.handle;
        // The curve passes the dragged handle (a zero distance aside).
        m.Drag(ProfileCurveModel::kCentre, 250, 10, 10, 250);
        if (k.want != 0.0) EXPECT_NEAR(m.Value(k.sample, 10), k.value, 1e-9);
    }
    ProfileCurveModel other;
    other.SetFittingFunc(2);
    // Kinds above 1 have no profile curve, and callers must check the result before using a and c.
    EXPECT_FALSE(other.GetCurve(a, c));
}

}  // namespace

namespace {

using lumivex::dlg::FlatLayoutModel;

TEST(FlatLayoutModel, RestoreAndSettling) {
    const FlatLayoutModel::Size own{600, 500}, work{1920, 1040};
    struct Case {
        int w, h, wantW, wantH;
    } cases[] = {
        {800, 700, 800, 700}, {100, 700, 600, 500}, {-1, -1, 600, 500}, {101, 101, 101, 101}, {4000, 3000, 1920, 1040}};
    // Both stored sides must exceed 100 or the pair is dropped for the dialog's own size: 100 x
    // 700 becomes 600 x 500, while 101 x 101 is kept. Larger sizes are cut to the work area side
    // by side.
    for (const auto& c : cases) {
        const auto s = FlatLayoutModel::Restore(c.w, c.h, own, work);
        EXPECT_EQ(s.width, c.wantW) << c.w;
        EXPECT_EQ(s.height, c.wantH) << c.h;
    }
    FlatLayoutModel m;
    EXPECT_FALSE(m.Tick(1000));  // nothing to settle
    EXPECT_TRUE(m.Resized(1000));
    // Resized answers true for the first event of a burst alone, but later ones still push the
    // deadline: 1100 + 150 = 1250. Tick then answers true once.
    EXPECT_FALSE(m.Resized(1100));
    EXPECT_FALSE(m.Tick(1200));  // 100 ms after the last event
    EXPECT_EQ(m.Due(), 1250);
    EXPECT_TRUE(m.Tick(1250));
    EXPECT_FALSE(m.Tick(1300));
    EXPECT_TRUE(m.Resized(2000));  // a new burst tells the views again
}

}  // namespace
