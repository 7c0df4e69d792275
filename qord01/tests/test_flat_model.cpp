// The flattening dialog's model: the kind rules, the reduction and replay
// ratios, the coefficients scaled back to the source image (checked by evaluating the
// reduced surface at scaled positions), the corner minimum, the history
// parameters and their read-back for the six operations, the script line,
// its display text and read-back, the bounds of point lists, and the six
// correction calls through a recording corrector; the window-less host's
// replay against the operation called directly and its parameter files
// read back by configparser and written by it.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "platform/CLocaleText.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcst/Services.h"
#include "qord01/FlatModel.h"
#include "qord01/ReplayDialogs.h"
#include "qorimg/ImgFlat.h"

#include "qorcim/ImageParameterValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::FlatChannel;
using lumivex::dlg::FlatCorrector;
using lumivex::dlg::FlatModel;

// Degree and power of x for each polynomial term; the power of y is the difference. Term 4 is
// degree 2 with x¹, so xy, and term 7 is degree 3 with x², so x²y. The first ten entries serve the
// cubic, all fifteen the quartic.
constexpr int kDegree[15] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4};
constexpr int kXPow[15] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0, 4, 3, 2, 1, 0};

// The stride picks one colour plane out of an array laid out as [term][plane]: start at the
// plane's first entry and step by 3. At the origin std::pow(0, 0) is 1, so the constant term still
// counts.
double Poly(const double* k, int terms, double x, double y, int stride = 1) {
    double s = 0.0;
    for (int t = 0; t < terms; ++t) s += k[t * stride] * std::pow(x, kXPow[t]) * std::pow(y, kDegree[t] - kXPow[t]);
    return s;
}

// Records which correction ran and with what.
struct Recorder : FlatCorrector {
    std::string call;
    // Stays -1 until a correction has run, which no real mode in these tests uses.
    int mode = -1;
    std::vector<double> numbers;
    std::vector<CPoint> points;
    // Appends and never clears, so a recorder that is to be checked number by number may see only
    // one call. Each method keeps its arrays in parameter order, which puts the two sets of floors
    // last.
    void Keep(const double* a, int n = 3) { numbers.insert(numbers.end(), a, a + n); }
    void DoParabolic(CZylImage*, const CPoint c[3], const double k[3], const double l[3], const double sf[3],
                     const double src[3], int m, lumivex::ImageProcExecuteContext*, int) override {
        call = "DoParabolic", mode = m, points.assign(c, c + 3);
        Keep(k), Keep(l), Keep(sf), Keep(src);
    }
    void DoFlat(CZylImage*, const CPoint f[3], const CPoint s[3], const double k[3], const double l[3],
                const double sf[3], const double src[3], int m, lumivex::ImageProcExecuteContext*, int) override {
        // The three points of f come first, one per plane, then the three of s, so index 2 is the
        // third plane's point in f.
        call = "DoFlat", mode = m, points.assign(f, f + 3), points.insert(points.end(), s, s + 3);
        Keep(k), Keep(l), Keep(sf), Keep(src);
    }
    void DoParabolicPoint(CZylImage*, const double A[3], const double B[3], const double C[3], const double D[3],
                          const double sf[3], const double src[3], int m, lumivex::ImageProcExecuteContext*,
                          int) override {
        call = "DoParabolicPoint", mode = m;
        Keep(A), Keep(B), Keep(C), Keep(D), Keep(sf), Keep(src);
    }
    void DoFlatPoint(CZylImage*, const double a[3], const double b[3], const double c[3], const double sf[3],
                     const double src[3], int m, lumivex::ImageProcExecuteContext*, int) override {
        call = "DoFlatPoint", mode = m;
        Keep(a), Keep(b), Keep(c), Keep(sf), Keep(src);
    }
    void DoCubicPoint(CZylImage*, const double k[10][3], const double sf[3], const double src[3], int m,
                      lumivex::ImageProcExecuteContext*, int) override {
        // The rows lie one after another in memory, so the address of the first element reaches
        // all 30 values, three planes per term.
        call = "DoCubicPoint", mode = m, Keep(&k[0][0], 30), Keep(sf), Keep(src);
    }
    void DoQuarticPoint(CZylImage*, const double k[15][3], const double sf[3], const double src[3], int m,
                        lumivex::ImageProcExecuteContext*, int) override {
        call = "DoQuarticPoint", mode = m, Keep(&k[0][0], 45), Keep(sf), Keep(src);
    }
};

// The points (3, 1), (13, 8), (23, 15) and so on lie on one line. That does no harm here, as the
// tests set the coefficients by hand and use the points for their number and for comparing lists.
std::vector<CPoint> Points(int n) {
    std::vector<CPoint> v;
    for (int i = 0; i < n; ++i) v.push_back({10 * i + 3, 7 * i + 1});
    return v;
}

// The reduced size is held between 64 and 16384. A limit of 1024 on 4096 gives 0.25, a limit of
// zero or less counts as 64, and an image already below the limit keeps ratio 1 and is not
// enlarged.
TEST(FlatModel, RatiosClampAndReplay) {
    struct Case {
        int w, h, maxSize;
        double ratio;
    } cases[] = {{4096, 2048, 1024, 0.25},
                 {800, 600, 1024, 1.0},
                 {4096, 2048, 0, 64.0 / 4096},
                 {4096, 2048, -5, 64.0 / 4096},
                 {40000, 100, 1 << 30, 16384.0 / 40000}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(FlatModel::ReductionRatio(c.w, c.h, c.maxSize), c.ratio) << c.w;
    // Recorded on 4096 wide (reduced by 0.25), replayed on 2048 wide: the
    // reduced image is the same, so the ratio to the target is 0.5.
    EXPECT_DOUBLE_EQ(FlatModel::ReplayRatio(4096, 2048, 2048, 1024), 0.5);
    // With equal sizes the replay ratio is the plain reduction, 1024 / 4096.
    EXPECT_DOUBLE_EQ(FlatModel::ReplayRatio(4096, 2048, 4096, 2048), 0.25);
    // Without a recorded size the target's own reduction is used, 1024 / 2048.
    EXPECT_DOUBLE_EQ(FlatModel::ReplayRatio(0, 0, 2048, 1024), 0.5);
}

TEST(FlatModel, KindRules) {
    struct Case {
        int method, func, calc;
        bool point;
    } cases[] = {{FlatModel::kLightPollution, FlatModel::kPlanar, 0, false},
                 {FlatModel::kCustom, FlatModel::kCubic, 0, true},
                 {FlatModel::kVignetting, FlatModel::kParabolic, 1, false}};
    // One model runs through all rows, so SelectMethod has to overwrite the surface and operation
    // left by the row before.
    FlatModel m;
    for (const auto& c : cases) {
        // The custom row turns point mode on, so the flag is cleared first to keep it from leaking
        // into the vignetting row.
        m.point = false;
        m.SelectMethod(c.method);
        EXPECT_EQ(m.func, c.func) << c.method;
        EXPECT_EQ(m.calc, c.calc) << c.method;
        EXPECT_EQ(m.point, c.point) << c.method;
    }
    // Four is one past the last surface, and such a number asks for no points.
    EXPECT_EQ(FlatModel::MinPoints(4), 0);
}

TEST(FlatModel, ScaledCoefficientsMatchTheReducedSurface) {
    // The worked example: ratio 0.25 on 4096 x 2048.
    FlatModel m;
    m.point = true, m.func = FlatModel::kPlanar, m.ratio = 0.25;
    m.channels[0].pointCoef = {0.4, 0.2, 100, 0};
    m.channels[0].points = Points(3);
    m.Prepare(4096, 2048, false, false);
    // A slope is multiplied by the ratio once, 0.4 · 0.25 = 0.1, and the constant not at all.
    // Different planes are read on purpose: in RGB mode all three are filled from channel 0.
    EXPECT_DOUBLE_EQ(m.paramA[2], 0.1);
    EXPECT_DOUBLE_EQ(m.paramB[1], 0.05);
    EXPECT_DOUBLE_EQ(m.paramC[0], 100);
    // The curvature belongs to a squared position, so it takes the ratio twice: 0.0016 · 0.0625 =
    // 0.0001.
    m.func = FlatModel::kParabolic, m.channels[0].pointCoef = {0.0016, 0, 0, 0};
    m.Prepare(4096, 2048, false, false);
    EXPECT_NEAR(m.paramA[0], 0.0001, 1e-18);

    // Every surface: f_source(x, y) = f_reduced(x r, y r).
    const double kCoef[15] = {120,  0.3,   -0.2, 1e-3,  -2e-3, 5e-4, 1e-6, -2e-6,
                              3e-6, -1e-6, 1e-9, -2e-9, 3e-9,  1e-9, -1e-9};
    for (double r : {0.25, 0.6}) {
        for (int func = 0; func < 4; ++func) {
            FlatModel f;
            f.point = true, f.func = func, f.ratio = r;
            // Fifteen points are enough for the quartic, and so for the other surfaces too.
            f.channels[0].points = Points(15);
            for (int t = 0; t < 15; ++t) f.channels[0].polyCoef[std::size_t(t)] = kCoef[t];
            // The paraboloid reads this as curvature, x slope, y slope, constant. The plane reads
            // the first three as x slope, y slope, constant, so the same numbers play other parts
            // in the two expected formulas below.
            f.channels[0].pointCoef = {kCoef[3], kCoef[1], kCoef[2], kCoef[0]};
            f.Prepare(3000, 2000, false, false);
            // The origin isolates the constant term, the far corner makes the high powers weigh
            // most, and the third point is off the diagonal so that swapped x and y would show.
            for (const auto [x, y] : {std::pair{0.0, 0.0}, {2999.0, 1999.0}, {1234.0, 77.0}}) {
                const double xr = x * r, yr = y * r;
                double want = 0, got = 0;
                if (func == 0) {
                    want = kCoef[3] * xr + kCoef[1] * yr + kCoef[2];
                    got = f.paramA[0] * x + f.paramB[0] * y + f.paramC[0];
                } else if (func == 1) {
                    want = kCoef[3] * (xr * xr + yr * yr) + kCoef[1] * xr + kCoef[2] * yr + kCoef[0];
                    got = f.paramA[0] * (x * x + y * y) + f.paramB[0] * x + f.paramC[0] * y + f.paramD[0];
                } else {
                    const int terms = func == 2 ? 10 : 15;
                    want = Poly(kCoef, terms, xr, yr);
                    // Starts at plane 1 and steps by three. A term of degree d must have been
                    // scaled by r to the power d, so at r = 0.6 an x⁴ coefficient shrinks to
                    // 0.1296 of its value.
                    got = Poly(&f.poly[0][1], terms, x, y, 3);
                }
                // The tolerance is relative for large values and absolute below 1, so a result
                // near zero doesn't ask for impossible precision.
                EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << func << " r=" << r;
            }
        }
    }
}

TEST(FlatModel, SurfaceMinimumOverTheCorners) {
    FlatModel m;
    m.point = true, m.func = FlatModel::kPlanar;
    m.channels[0].pointCoef = {-0.5, 0.25, 10, 0};
    m.channels[0].points = Points(3);
    m.Prepare(100, 40, false, false);
    // The corners use the full width and height: -0.5 · 100 + 10 = -40. Taking x = 99 would give
    // -39.5.
    EXPECT_DOUBLE_EQ(m.surfaceMin[0], -40.0);  // (100, 0)
    m.func = FlatModel::kParabolic, m.channels[0].pointCoef = {-0.01, 0, 0, 5};
    m.channels[0].points = Points(4);
    m.Prepare(100, 40, false, false);
    // The far corner is lowest because the curvature is negative: 5 - 0.01 · 11600 = -111.
    EXPECT_DOUBLE_EQ(m.surfaceMin[1], 5 - 0.01 * (100 * 100 + 40 * 40));
    // A positive curvature is expected to give a floor of 0, not the value 5 that the surface has
    // at the corner (0, 0).
    m.channels[0].pointCoef = {0.01, 0, 0, 5};
    m.Prepare(100, 40, false, false);
    EXPECT_EQ(m.surfaceMin[0], 0.0);
    // Graph paraboloid about its centre; a vertical plane line.
    FlatModel g;
    g.func = FlatModel::kParabolic;
    // In graph mode the paraboloid takes its curvature and level from the first two factors and
    // its centre from handle 0. The corner furthest from (30, 10) is (100, 40), giving 50 - 0.001
    // · 5800 = 44.2.
    g.channels[0].graphFactor = {-0.001, 50, 0, 0};
    g.channels[0].handles[0] = {30, 10};
    g.Prepare(100, 40, false, false);
    EXPECT_DOUBLE_EQ(g.surfaceMin[0], 50 - 0.001 * (70 * 70 + 30 * 30));
    g.func = FlatModel::kPlanar;
    // The plane takes its slope and level from the last two factors and its direction from handle
    // 4 towards handle 5. Here that is straight up, so the surface falls as y grows and reaches 7
    // - 40 = -33 at the bottom edge.
    g.channels[0].graphFactor = {0, 0, 2, 7};
    g.channels[0].handles[4] = {20, 30}, g.channels[0].handles[5] = {20, 10};
    g.Prepare(100, 40, false, false);
    EXPECT_DOUBLE_EQ(g.surfaceMin[0], 7 + 2 * -(40 - 20));  // sin -1: lowest at y = 40
}

TEST(FlatModel, HistoryParametersAndDivisionPresence) {
    // A point-mode plane records "division" only when it divides, and a point-mode paraboloid only
    // when it doesn't, so a missing entry stands for a different operation in each. The other four
    // operations record it in both modes.
    struct Case {
        bool point;
        int func, calc;
        const char* op;
        int division;  // -1 absent
    } cases[] = {
        {true, 0, 0, "planar_flattening", -1},        {true, 0, 1, "planar_flattening", 1},
        {true, 1, 1, "parabolic_flattening", -1},     {true, 1, 0, "parabolic_flattening", 0},
        {true, 2, 0, "cubic_flattening", 0},          {true, 3, 1, "quartic_flattening", 1},
        {false, 0, 0, "simple_planar_flattening", 0}, {false, 1, 1, "simple_parabolic_flattening", 1},
    };
    for (const auto& c : cases) {
        // The replay flag must not change which parameters are recorded, so each row runs both
        // ways.
        for (bool replay : {false, true}) {
            FlatModel m;
            m.point = c.point, m.func = c.func, m.calc = c.calc;
            m.channels[0].points = Points(15);
            m.channels[0].handles[0] = {5, 6}, m.channels[0].handles[4] = {1, 2}, m.channels[0].handles[5] = {9, 2};
            m.Prepare(200, 100, false, replay);
            EXPECT_STREQ(FlatModel::Operation(c.point, c.func), c.op);
            // A missing entry is mapped to -1 to keep it apart from a stored false.
            EXPECT_EQ(m.params.contains("division") ? int(m.params.get("division").get_bool()) : -1, c.division)
                << c.op << " replay " << replay;
            if (c.point) EXPECT_EQ(m.params.get("points").as_int32_array().size(), 30u);
            // Reopening the step gives back the kind, surface and operation.
            FlatModel back;
            ASSERT_TRUE(back.SetImageParameters(c.op, m.params, false));
            EXPECT_EQ(back.func, c.func);
            // For the rows without the entry, the operation has to be recovered from the
            // operation's name alone.
            EXPECT_EQ(back.calc, c.calc) << c.op;
            EXPECT_EQ(back.point, c.point);
            if (c.point) {
                EXPECT_EQ(back.channels[0].points, m.channels[0].points);
            } else if (c.func == 1) {
                EXPECT_EQ(back.channels[0].handles[0], (CPoint{5, 6}));
            } else {
                EXPECT_EQ(back.channels[0].handles[4], (CPoint{1, 2}));
                EXPECT_EQ(back.channels[0].handles[5], (CPoint{9, 2}));
            }
        }
    }
    // Both refusals matter: a foreign operation is turned down even with usable points, and a
    // known one is turned down when its parameters are absent.
    FlatModel none;
    EXPECT_FALSE(
        none.SetImageParameters("sharpen", ImageParameters().set("points", std::vector<std::int32_t>{1, 2}), false));
    EXPECT_FALSE(none.SetImageParameters("planar_flattening", ImageParameters(), false));
}

TEST(FlatModel, PerChannelHistoryAndBounds) {
    FlatModel m;
    m.point = true, m.func = FlatModel::kPlanar, m.channel = 1;
    // Channel 0 is the combined RGB setting, and 1, 2 and 3 are R, G and B. Green gets one point
    // and blue none, both too few for a plane.
    m.channels[1].points = Points(3);
    m.channels[2].points = Points(1);
    m.channels[1].pointCoef = {1, 2, 3, 0};
    m.Prepare(50, 50, true, false);
    EXPECT_TRUE(m.fitValid);  // R alone has enough
    // All three lists are written, even the empty one for blue, and the combined key is left out.
    for (const char* k : {"points_r", "points_g", "points_b"}) EXPECT_TRUE(m.params.contains(k)) << k;
    EXPECT_FALSE(m.params.contains("points"));
    FlatModel back;
    ASSERT_TRUE(back.SetImageParameters("planar_flattening", m.params, true));
    EXPECT_EQ(back.channel, 1);
    EXPECT_EQ(back.channels[2].points, Points(1));

    std::vector<std::int32_t> many;
    // Makes 301 numbers, which is 150 pairs and one left over. The odd number must not cause a
    // refusal, and the list is cut to 100 points.
    for (int i = 0; i < 2 * 150 + 1; ++i) many.push_back(i);
    FlatModel bounded;
    ASSERT_TRUE(bounded.SetImageParameters("cubic_flattening", ImageParameters().set("points", many), false));
    EXPECT_EQ(bounded.channels[0].points.size(), 100u);
}

TEST(FlatModel, TooFewPointsRunsNothing) {
    FlatModel m;
    m.point = true, m.func = FlatModel::kParabolic;
    m.channels[0].points = Points(2);
    m.Prepare(100, 100, false, false);
    Recorder r;
    // A paraboloid needs four points. Prepare works out fitValid, and Apply must then return 0
    // without reaching the corrector.
    EXPECT_FALSE(m.fitValid);
    EXPECT_EQ(m.Apply(r, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(r.call.empty());
    m.channels[0].points = Points(4);
    // The points were changed by hand, so Prepare has to run again before Apply can see them as
    // enough. The recorder can be used again because the first Apply called nothing.
    m.Prepare(100, 100, false, false);
    EXPECT_EQ(m.Apply(r, nullptr, nullptr, 1), 1);
    EXPECT_EQ(r.call, "DoParabolicPoint");
}

TEST(FlatModel, TheSixCorrectionCalls) {
    // The number counts follow from the argument lists: four arrays of three make 12, five make
    // 15, six make 18. The polynomials pass 30 or 45 coefficients plus two sets of three floors,
    // hence 36 and 51.
    struct Case {
        bool point;
        int func;
        const char* call;
        std::size_t numbers;
    } cases[] = {{false, 0, "DoFlat", 12},          {false, 1, "DoParabolic", 12}, {true, 0, "DoFlatPoint", 15},
                 {true, 1, "DoParabolicPoint", 18}, {true, 2, "DoCubicPoint", 36}, {true, 3, "DoQuarticPoint", 51}};
    for (const auto& c : cases) {
        FlatModel m;
        m.point = c.point, m.func = c.func, m.calc = 1, m.channel = 1, m.ratio = 0.5;
        // All values depend on the channel number k, so a plane that took another channel's
        // setting would give a different number.
        for (int k = 1; k <= 3; ++k) {
            m.channels[std::size_t(k)].points = Points(15);
            m.channels[std::size_t(k)].pointCoef = {double(k), 0, 0, 0};
            m.channels[std::size_t(k)].polyCoef.fill(double(k));
            // The first pair serves the graph paraboloid and the second the graph plane. Both
            // start with k, so one check on the first array covers both.
            m.channels[std::size_t(k)].graphFactor = {double(k), 10.0 * k, double(k), 10.0 * k};
            m.channels[std::size_t(k)].handles = {CPoint{k, k}, {k, 0}, {k, 9}, {k, k}, {0, k}, {9, k}};
        }
        // A distinct minimum per plane, with 102 for the last, shows both the order of the floors
        // and that they arrive unscaled.
        for (int p = 0; p < 3; ++p) m.imageMin[p] = 100 + p;
        m.Prepare(20, 20, true, false);
        Recorder r;
        ASSERT_EQ(m.Apply(r, nullptr, nullptr, 1), 1);
        EXPECT_EQ(r.call, c.call);
        EXPECT_EQ(r.mode, 1);
        ASSERT_EQ(r.numbers.size(), c.numbers);
        // The source floors come last, one per plane.
        EXPECT_EQ(r.numbers.back(), 102);
        // Planes keep their own channel's coefficient (the first array).
        const double scale = c.point ? (c.func == 0 ? 0.5 : c.func == 1 ? 0.25 : 1.0) : (c.func == 0 ? 0.5 : 0.25);
        // Index 2 is the third plane of the first array, where channel 3 put 3. The scale depends
        // on what leads that array: a slope takes 0.5, a curvature 0.25, and the constant term of
        // a polynomial stays as it is. The graph paraboloid thus gives 0.75.
        EXPECT_DOUBLE_EQ(r.numbers[2], 3 * scale) << c.call;
        // The plane's first point is handle 4, whose x is 0 in each channel, and the paraboloid's
        // is handle 0, whose x is the channel number.
        if (!c.point) EXPECT_EQ(r.points[2].x, c.func == 0 ? 0 : 3);
    }
    // Graph mode has no cubic. fitValid is true all the same, so a caller has to look at the
    // result of Apply to learn that nothing was done.
    FlatModel graphCubic;
    graphCubic.func = FlatModel::kCubic;
    graphCubic.Prepare(10, 10, false, false);
    Recorder r;
    EXPECT_TRUE(graphCubic.fitValid);
    EXPECT_EQ(graphCubic.Apply(r, nullptr, nullptr, 1), 0);
}

TEST(FlatModel, ScriptLineAndDisplay) {
    FlatModel m;
    // The method sets its own surface and operation, so choices that differ from its defaults must
    // be made after this call.
    m.SelectMethod(FlatModel::kLightPollution);
    m.point = true;
    m.channels[0].points = {{10, 20}, {30, 40}, {2999, 1999}};
    m.channels[0].pointCoef = {0.5, -0.25, 1000, 0};
    // No Prepare is needed for the line. It carries the coefficients as they stand for the reduced
    // image, together with the source size, from which a replay can work out its own ratio.
    const std::string line = m.ScriptLine(3000, 2000, false);
    EXPECT_EQ(line,
              "SwFlat Method=LightPollution Width=3000 Height=2000 PointRGB=10,20,30,40,2999,1999 ParamA_RGB=0.5 "
              "ParamB_RGB=-0.25 ParamC_RGB=1000");
    EXPECT_EQ(FlatModel::ScriptToCmd("SwFlat Method=Vignetting GraphDir=Horz ParamC_RGB=3 PointR=None"),
              "周辺減光/カブリ補正 補正の種類=周辺減光 グラフの方向=水平 係数C(RGB)=3 ポイント座標(R)=なし");
    // With no method in the line the text starts with the custom heading. The word Cubic and the
    // name ParamC00_ pass through untranslated, while the channel letter still goes into brackets.
    EXPECT_EQ(FlatModel::ScriptToCmd("Surface=Cubic ParamC00_G=1"), "カスタム設定:面=Cubic ParamC00_(G)=1");
}

TEST(FlatModel, ScriptReadBack) {
    // Each plane has its own upper limit, so the middle levels are 500, 1000 and 2000 and a check
    // can tell which plane's range was used.
    const double lo[3] = {0, 0, 0}, hi[3] = {1000, 2000, 4000};
    // The first row shows that keys and values are matched without regard to case. An unknown
    // method leaves the defaults, vignetting by a paraboloid with division, and an unknown surface
    // leaves the paraboloid. The colour row with an RGB key stays on channel 0, as the key suffix
    // decides the channel, not the image alone.
    struct Case {
        const char* line;
        bool colour;
        int method, func, calc, channel;
        bool point;
    } cases[] = {
        {"SwFlat method=custom surface=quartic operator=div PointRGB=1,2", false, 2, 3, 1, 0, true},
        {"SwFlat Method=LightPollution CenterRGB=1,1", true, 1, 0, 0, 0, false},
        {"SwFlat Method=Vignetting PointR=1,2 PointG=None PointB=None", true, 0, 1, 1, 1, true},
        {"SwFlat Method=Other", false, 0, 1, 1, 0, false},
        {"SwFlat Method=Custom Surface=Odd", false, 2, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        FlatModel m;
        m.SetScriptParam(c.line, 100, 100, c.colour, lo, hi);
        EXPECT_EQ(m.method, c.method) << c.line;
        EXPECT_EQ(m.func, c.func) << c.line;
        EXPECT_EQ(m.calc, c.calc) << c.line;
        EXPECT_EQ(m.channel, c.channel) << c.line;
        EXPECT_EQ(m.point, c.point) << c.line;
    }
    // Rescaled from 2000 x 1000 to 1000 x 500; a missing level is the middle.
    FlatModel m;
    m.SetScriptParam(
        "SwFlat Method=Vignetting Width=2000 Height=1000 CenterRGB=1000,500 LeftRGB=101,7 "
        "RightRGB=1901,500 ParamA_RGB=-0.001",
        1000, 500, false, lo, hi);
    EXPECT_EQ(m.channels[0].handles[0], (CPoint{500, 250}));
    // Halving 101 and 7 gives 50.5 and 3.5, and the fractions are cut off, not rounded up.
    EXPECT_EQ(m.channels[0].handles[1], (CPoint{50, 3}));
    EXPECT_DOUBLE_EQ(m.channels[0].graphFactor[0], -0.001);
    EXPECT_DOUBLE_EQ(m.channels[0].graphFactor[1], 500);
    // A recorded width of 0 can't be divided by, so the positions are taken as written.
    FlatModel zero;
    zero.SetScriptParam("SwFlat Width=0 Height=1000 CenterRGB=1000,500", 1000, 500, false, lo, hi);
    EXPECT_EQ(zero.channels[0].handles[0], (CPoint{1000, 500}));
    // A rescale past int's range stops at its end.
    FlatModel huge;
    // The second number is already outside int's range before it is multiplied by 500, so both the
    // reading and the scaling have to cope with it.
    huge.SetScriptParam("SwFlat Width=1 Height=1 CenterRGB=2000000000,-99999999999", 1000, 500, false, lo, hi);
    EXPECT_EQ(huge.channels[0].handles[0], (CPoint{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}));
    // An out-of-range graph level is the middle too; a point-mode level is kept.
    FlatModel out;
    out.SetScriptParam("SwFlat Method=Vignetting CenterR=1,1 ParamC_G=99999", 10, 10, true, lo, hi);
    // Channel 2 is green, whose range ends at 2000, so the middle is 1000.
    EXPECT_DOUBLE_EQ(out.channels[2].graphFactor[1], 1000);
}

TEST(FlatModel, ReplayOnTheRecordingImageUsesTheRecordedPoints) {
    // Recorded on 4096 x 2048 (reduced 0.25) in graph mode.
    FlatModel rec;
    rec.func = FlatModel::kParabolic, rec.ratio = 0.25;
    // The default handles come first and the centre is moved afterwards; the other way round the
    // moved centre would be lost.
    rec.channels[0].handles = FlatModel::DefaultHandles(4096, 2048);
    rec.channels[0].handles[0] = {3000, 500};
    rec.channels[0].graphFactor = {-0.0016, 800, 0, 0};
    rec.Prepare(4096, 2048, false, false);
    const std::string line = rec.ScriptLine(4096, 2048, false);

    const double lo[3] = {0, 0, 0}, hi[3] = {1000, 1000, 1000};
    FlatModel play;
    play.SetScriptParam(line, 4096, 2048, false, lo, hi);
    // The order matters: SetScriptParam fills in the recorded size, the ratio is derived from it,
    // and Prepare scales the coefficients by that ratio.
    play.ratio = FlatModel::ReplayRatio(play.recordedWidth, play.recordedHeight, 4096, 2048);
    play.Prepare(4096, 2048, false, true);
    EXPECT_EQ(play.flatCenter[0], (CPoint{3000, 500}));
    EXPECT_DOUBLE_EQ(play.paramA[0], rec.paramA[0]);
    EXPECT_DOUBLE_EQ(play.surfaceMin[0], rec.surfaceMin[0]);
    // Replaying must record the same history as the first run, or the step would change each time
    // it is repeated.
    EXPECT_EQ(play.params, rec.params);
    // On half the size the centre halves and the curvature is four times.
    FlatModel half;
    half.SetScriptParam(line, 2048, 1024, false, lo, hi);
    half.ratio = FlatModel::ReplayRatio(half.recordedWidth, half.recordedHeight, 2048, 1024);
    half.Prepare(2048, 1024, false, true);
    EXPECT_EQ(half.flatCenter[0], (CPoint{1500, 250}));
    // At half size the ratio is 0.5 instead of 0.25, so the curvature is -0.0016 · 0.25 = -0.0004
    // against -0.0001 on the recording image.
    EXPECT_DOUBLE_EQ(half.paramA[0], 4 * rec.paramA[0]);
}

TEST(FlatHost, ReplayEqualsTheOperationAndRecordsTheStep) {
    const int w = 64, h = 48;
    // A slope with a small repeating ripple, so that neighbouring pixels differ and a shifted or
    // skipped pixel would show. The lowest value is 500 at the origin.
    std::vector<float> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back(float(500 + 2 * x + y + (x * 7 + y * 3) % 5));
    auto image = helpertest::MakeImage(w, h, 1, v);
    // Copied before anything runs, because the replay changes image in place and the direct call
    // needs the untouched pixels to read from.
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    CImgFlat expected;
    ASSERT_TRUE(expected.Create(*image));
    // The image is only 64 wide and so is not reduced. The ratio is 1 and the script's
    // coefficients can go to the operation unscaled.
    const double a[3] = {0.5, 0.5, 0.5}, b[3] = {0.25, 0.25, 0.25}, c[3] = {100, 100, 100};
    const double floor[3] = {100, 100, 100};  // the corner (0, 0)
    const double lowest = *std::min_element(v.begin(), v.end());
    const double sourceFloor[3] = {lowest, lowest, lowest};
    // Mode 0 is what the light pollution method selects, so the direct call uses the same
    // operation as the replay.
    expected.DoFlatPoint(source.get(), a, b, c, floor, sourceFloor, 0, nullptr, 0);

    const auto* row = lumivex::dlg::FindReplayDialog("swflat");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->changesPixels);
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // The parameter text leaves out the SwFlat name, which GetScript puts in front again below.
    std::string params =
        " Method=LightPollution Width=64 Height=48 PointRGB=1,1,60,1,30,40 ParamA_RGB=0.5 ParamB_RGB=0.25 "
        "ParamC_RGB=100";
    // The three calls follow the order of a script run: prepare, run with the parameters, finish.
    // The history is looked at only after the last one.
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    // Pixels must be equal exactly, as both sides should have done the same arithmetic.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(image->GetPixel(x, y, 0), expected.GetPixel(x, y, 0)) << x << ',' << y;
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "planar_flattening");
    EXPECT_EQ(head->params().get("points").get_int32_array(), (std::vector<std::int32_t>{1, 1, 60, 1, 30, 40}));
    // Subtraction is the plane's default, so the history doesn't mention it.
    EXPECT_FALSE(head->params().contains("division"));
    EXPECT_EQ(host->SetCmd(), 1);
    // Written from the host's state after the run, the line must match the one that was replayed,
    // so running it again gives the same step.
    EXPECT_EQ(host->GetScript(),
              "SwFlat Method=LightPollution Width=64 Height=48 PointRGB=1,1,60,1,30,40 "
              "ParamA_RGB=0.5 ParamB_RGB=0.25 ParamC_RGB=100");
}

std::map<std::string, std::string> ReadWithConfigparser(const std::filesystem::path& file) {
    const auto out = file.parent_path() / "read.txt";
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/flat_param_oracle.py", "read", file.string(), out.string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::map<std::string, std::string> values;
    std::ifstream in(out);
    // The script's output is read as groups of three words. A value that is empty or has a space
    // in it would shift all groups after it.
    for (std::string section, key, value; in >> section >> key >> value;) values[section + "." + key] = value;
    return values;
}

TEST(FlatHost, ParameterFilesBothWays) {
    const auto dir = lumivex::test::MakeTempDir("flat-params");
    auto image = helpertest::MakeImage(200, 100, 1, {});
    lumivex::dlg::FlatHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // This is a reference to the host's own model, so the edits below are what SaveParamFile
    // writes.
    FlatModel& m = host.Model();
    m.method = FlatModel::kLightPollution, m.func = FlatModel::kPlanar, m.calc = 0, m.point = true;
    // Two points are too few for a plane, yet saving must work: a file can hold an unfinished
    // selection.
    m.channels[0].points = {{10, 20}, {30, 40}};
    m.channels[2].handles[4] = {-3, 7};
    m.channels[3].graphFactor = {0.5, 600, -0.125, 700};
    const auto file = dir / "flat1.txt";
    ASSERT_EQ(host.SaveParamFile(file.string()), 1);
    // The values are looked up with at(), so a key missing from the file fails the test with an
    // exception, not by comparing with an empty string.
    const auto v = ReadWithConfigparser(file);
    EXPECT_EQ(v.at("General.FileId"), "Flat");
    EXPECT_EQ(v.at("General.FileVersion"), "6.0");
    EXPECT_EQ(v.at("General.Method"), "1");
    EXPECT_EQ(v.at("General.Point"), "yes");
    // The list starts with its number of points, followed by the x, y pairs.
    EXPECT_EQ(v.at("ThumbnailRGB.PointArray"), "2,10,20,30,40");
    EXPECT_EQ(v.at("ThumbnailG.PointLeftLinear"), "-3,7");
    // Compared as a number, so the way the file writes it, such as trailing zeros, doesn't matter.
    EXPECT_EQ(lumivex::text::strtod_c(v.at("GraphB.LinearA").c_str()), -0.125);
    // Factor 1 is stored as C and factor 2 as LinearA; different values in all four places would
    // reveal a mix-up.
    EXPECT_EQ(lumivex::text::strtod_c(v.at("GraphB.C").c_str()), 600);

    // Written by configparser: a 5.0 file, a short list, an overlong one.
    for (const char* version : {"5.0", "6.0", "7.0"}) {
        const auto other = dir / (std::string("py") + version + ".txt");
        ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/flat_param_oracle.py",
                                           "write", other.string(), version})
                      .exit_code,
                  0);
        // A new reader for each version starts from default settings, so nothing loaded from the
        // previous file can make a check pass.
        lumivex::dlg::FlatHost reader;
        reader.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::vector<std::string> shown;
        // The handler refers to the local vector, so it is removed right after the load, before
        // the vector goes out of scope at the end of the pass.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            shown.push_back(text);
            return 1;
        });
        const int loaded = reader.LoadParamFile(other.string());
        lumivex::SetMessageHandler({});
        if (std::string(version) == "7.0") {
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(shown.size(), 1u);
            // A refused version shows one message and leaves the model at its starting method.
            EXPECT_EQ(reader.Model().method, FlatModel::kVignetting);
            continue;
        }
        ASSERT_EQ(loaded, 1) << version;
        const FlatModel& r = reader.Model();
        EXPECT_EQ(r.method, FlatModel::kCustom);
        EXPECT_EQ(r.func, FlatModel::kQuartic);
        EXPECT_TRUE(r.point);
        EXPECT_EQ(r.channels[0].handles[0], (CPoint{12, 34}));
        EXPECT_EQ(r.channels[0].handles[1], (CPoint{10, 50}));  // the image's default
        EXPECT_EQ(r.channels[0].points, (std::vector<CPoint>{{5, 6}, {7, 8}, {0, 0}}));
        EXPECT_EQ(r.channels[1].points.size(), 100u);
        // The list is cut from the end: index 99 is the last kept point, and its values show that
        // the first hundred survived in order.
        EXPECT_EQ(r.channels[1].points[99], (CPoint{198, 199}));
        EXPECT_EQ(r.channels[2].points, (std::vector<CPoint>(4, CPoint{0, 0})));
        // Exact comparison works because -0.25 and 812.5 have exact binary forms.
        EXPECT_EQ(r.channels[0].graphFactor, (std::array<double, 4>{-0.25, 0, 0, 812.5}));
    }
}

}  // namespace
