// The tone-curve control's model: tables against scipy's natural spline,
// the array layout, the setters' effects and the mouse rules.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "qord01/ScriptText.h"
#include "qord01/ToneCurveModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <random>
#include <vector>

namespace {

using lumivex::dlg::ToneCurveModel;
constexpr int N = ToneCurveModel::kNumberOfData;
constexpr int P = ToneCurveModel::kMaxPoints;
constexpr int S = ToneCurveModel::kSizeOfToneCurve;

std::vector<float> Curve(const std::vector<std::pair<float, float>>& points) {
    std::vector<float> c(S, 0.0f);
    c[N] = float(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        c[N + 1 + k] = points[k].first;
        c[N + 1 + P + k] = points[k].second;
    }
    return c;
}

std::vector<float> ReadFloats(const std::filesystem::path& p, std::size_t count) {
    std::vector<float> v(count);
    std::ifstream f(p, std::ios::binary);
    f.read(reinterpret_cast<char*>(v.data()), std::streamsize(count * sizeof(float)));
    EXPECT_TRUE(f.good()) << p;
    return v;
}

TEST(ToneCurveModel, TablesFollowTheNaturalSpline) {
    const auto dir = lumivex::test::MakeTempDir("tcm-spline");
    std::mt19937 rng(93);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<std::vector<float>> tables;
    std::ofstream in(dir / "in.txt");
    // The oracle reads its numbers in the "C" locale whatever the test runs under.
    in.imbue(std::locale::classic());
    for (int m : {2, 3, 4, 5, 10, 33, 64}) {
        // Sorted distinct X, the ends sometimes inside the square so that
        // both constant ends show; Y anywhere, so that clipping shows.
        std::vector<float> x(static_cast<std::size_t>(m));
        for (auto& v : x) v = u(rng);
        std::sort(x.begin(), x.end());
        if (m % 2) x.front() = 0.0f, x.back() = 1.0f;
        std::vector<std::pair<float, float>> points;
        for (float v : x) points.emplace_back(v, u(rng));
        // The model sorts what it is given.
        std::shuffle(points.begin(), points.end(), rng);
        ToneCurveModel model;
        const auto c = Curve(points);
        model.SetToneCurve(c.data());
        std::vector<float> out(S);
        model.GetToneCurve(out.data());
        tables.emplace_back(out.begin(), out.begin() + N);
        EXPECT_EQ(out[N], float(m));
        std::sort(points.begin(), points.end());
        in << N;
        for (const auto& [px, py] : points)
            in << ' ' << lumivex::dlg::FormatReal("%.9g", px) << ' ' << lumivex::dlg::FormatReal("%.9g", py);
        in << '\n';
    }
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/tone_curve_oracle.py",
                                              "spline", (dir / "in.txt").string(), (dir / "out.bin").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const auto want = ReadFloats(dir / "out.bin", tables.size() * N);
    for (std::size_t c = 0; c < tables.size(); ++c) {
        int bad = 0;
        for (int i = 0; i < N && bad < 5; ++i) {
            const float w = want[c * N + std::size_t(i)], g = tables[c][std::size_t(i)];
            if (std::fabs(w - g) > 4 * std::numeric_limits<float>::epsilon()) {
                ADD_FAILURE() << "case " << c << " entry " << i << ": " << g << " != " << w;
                ++bad;
            }
        }
    }
}

TEST(ToneCurveModel, ArrayLayoutAndSetters) {
    ToneCurveModel model;
    ASSERT_EQ((model.GetSizeOfToneCurve() - model.GetNumberOfData() - 1) / 2, P);
    // A fresh control and an initialised array: the identity and the ends.
    std::vector<float> c(S, 7.0f), fresh(S);
    model.InitializeToneCurve(c.data());
    model.GetToneCurve(fresh.data());
    EXPECT_EQ(c, fresh);
    EXPECT_EQ(c[N], 2.0f);
    EXPECT_EQ(c[N + 2], 1.0f);
    EXPECT_EQ(c[N + 1 + P + 1], 1.0f);
    EXPECT_EQ(c[N + 3], 0.0f);
    EXPECT_EQ(c[N - 1], 1.0f);
    EXPECT_EQ(model.GetFootIndex(), 0);
    EXPECT_EQ(model.GetShoulderIndex(), N - 1);

    // A square-root table with the two ends: ModifyToneCurve shows it with
    // the points kept, SetToneCurve rebuilds the line from the points.
    for (int i = 0; i < N; ++i) c[i] = std::sqrt(float(i) / float(N - 1));
    model.ModifyToneCurve(c.data(), false);
    std::vector<float> out(S);
    model.GetToneCurve(out.data());
    EXPECT_EQ(out[N / 4], c[N / 4]);
    EXPECT_EQ(out[N], 2.0f);
    EXPECT_EQ(out[N + 1 + P + 1], 1.0f);
    model.SetToneCurve(c.data());
    model.GetToneCurve(out.data());
    EXPECT_NEAR(out[N / 4], float(N / 4) / float(N - 1), 1e-6);

    // Three points come back with their count and a table through them.
    const auto three = Curve({{0.0f, 0.1f}, {0.5f, 0.7f}, {1.0f, 0.9f}});
    model.SetToneCurve(three.data());
    model.GetToneCurve(out.data());
    EXPECT_EQ(out[N], 3.0f);
    EXPECT_EQ(out[N + 2], 0.5f);
    EXPECT_EQ(out[N + 1 + P + 1], 0.7f);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_NEAR(out[(N - 1) / 2], 0.7f, 1e-4);
    EXPECT_FLOAT_EQ(out[N - 1], 0.9f);

    // Foot and shoulder cut with their different factors.
    const auto inner = Curve({{0.25f, 0.2f}, {0.75f, 0.8f}});
    model.SetToneCurve(inner.data());
    EXPECT_EQ(model.GetFootIndex(), 8159);
    EXPECT_EQ(model.GetShoulderIndex(), 24477);
    model.GetToneCurve(out.data());
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_EQ(out[N - 1], 0.8f);

    // ModifyToneCurve moves the points' Y onto the new table.
    std::vector<float> half(S, 0.5f);
    std::copy(inner.begin() + N, inner.end(), half.begin() + N);
    model.ModifyToneCurve(half.data(), false);
    model.GetToneCurve(out.data());
    EXPECT_EQ(out[N + 1 + P], 0.5f);
    EXPECT_EQ(out[N + 1], 0.25f);
    model.ModifyToneCurve(half.data(), true);
    model.GetToneCurve(out.data());
    EXPECT_EQ(out[N + 1], 0.0f);
    EXPECT_EQ(out[N + 2], 1.0f);
}

TEST(ToneCurveModel, UnusableArraysGiveFiniteTables) {
    struct Case {
        const char* what;
        std::vector<float> curve;
        float count;
    };
    const float nan = std::nanf("");
    std::vector<Case> cases = {
        {"no points", Curve({}), 2.0f},
        {"one point", Curve({{0.5f, 0.5f}}), 2.0f},
        {"equal X", Curve({{0.0f, 0.0f}, {0.5f, 0.2f}, {0.5f, 0.9f}, {1.0f, 1.0f}}), 4.0f},
        {"NaN and out of range", Curve({{nan, 2.0f}, {0.3f, nan}, {1.5f, -1.0f}}), 3.0f},
        {"first point at 1", Curve({{1.0f, 0.3f}, {1.0f, 0.6f}}), 2.0f},
    };
    auto huge = Curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    huge[N] = 1e9f;
    cases.push_back({"count beyond the slots", huge, float(P)});
    for (const auto& c : cases) {
        ToneCurveModel model;
        model.SetToneCurve(c.curve.data());
        std::vector<float> out(S);
        model.GetToneCurve(out.data());
        EXPECT_EQ(out[N], c.count) << c.what;
        EXPECT_TRUE(std::all_of(out.begin(), out.begin() + N, [](float v) { return v >= 0.0f && v <= 1.0f; }))
            << c.what;
    }
}

TEST(ToneCurveModel, ClickPointsAndMarker) {
    ToneCurveModel model;
    int changed = 0;
    model.SetChangedHandler([&] { ++changed; });
    model.SetClickPoint(0.5f);
    EXPECT_EQ(model.PointCount(), 3);
    EXPECT_EQ(model.PointX(1), 0.5f);
    EXPECT_NEAR(model.PointY(1), 0.5f, 1e-4);
    EXPECT_EQ(changed, 1);
    // Outside the table nothing is added and nothing reported.
    model.SetClickPoint(1.5f);
    model.SetClickPoint(-0.1f);
    EXPECT_EQ(model.PointCount(), 3);
    EXPECT_EQ(changed, 1);
    for (int i = 0; i < 70; ++i) model.SetClickPoint(float(i + 1) / 80.0f);
    EXPECT_EQ(model.PointCount(), P);
    for (int i = 1; i < P; ++i) EXPECT_LT(model.PointX(i - 1), model.PointX(i));

    model.DrawPixelInfo(1.0f);
    ASSERT_TRUE(model.Marker());
    EXPECT_EQ(*model.Marker(), 1.0f);
    model.DrawPixelInfo(1.5f);
    EXPECT_FALSE(model.Marker());
    model.DrawPixelInfo(0.25f);
    model.ErasePixelInfo();
    EXPECT_FALSE(model.Marker());

    // Histogram bars are kept within 0..1.
    std::vector<float> h(1024, 1.5f);
    h[3] = -0.2f;
    model.ModifyHistogram(h.data(), 1);
    EXPECT_EQ(model.Histogram(0)[0], 1.0f);
    EXPECT_EQ(model.Histogram(0)[3], 0.0f);
    EXPECT_EQ(model.HistogramPlane(), 1);
    EXPECT_FALSE(model.HistogramGrey());
}

// A 200 x 200 area: client (x, y) is the value (x / 200, (200 - y) / 200).
TEST(ToneCurveModel, MouseEditing) {
    constexpr int W = 200, H = 200;
    struct Step {
        char what;  // 'L' press, 'M' move, 'U' release, 'R' right click
        int x, y;
        int points;   // after the step
        int changes;  // reported so far
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // On the identity line at the middle: a point is added and dragged.
        {"add and drag", {{'L', 100, 100, 3, 1}, {'M', 100, 60, 3, 2}, {'U', 100, 60, 3, 3}}},
        // Far from the curve: nothing.
        {"far from the curve", {{'L', 20, 20, 2, 0}, {'M', 30, 30, 2, 0}, {'U', 30, 30, 2, 0}}},
        // Within 0.1 but away from the line's pixels: a point on the curve.
        {"near the curve", {{'L', 100, 115, 3, 1}, {'U', 100, 115, 3, 2}}},
        // The ends cannot be removed, an inner point can.
        {"right clicks",
         {{'L', 100, 100, 3, 1},
          {'U', 100, 100, 3, 2},
          {'R', 0, 199, 3, 2},
          {'R', 199, 1, 3, 2},
          {'R', 100, 100, 2, 3}}},
        // A dragged point stops short of its neighbour.
        {"neighbour stop", {{'L', 100, 100, 3, 1}, {'M', 198, 50, 3, 1}, {'M', 150, 50, 3, 2}, {'U', 150, 50, 3, 3}}},
        // An end point drags.
        {"drag an end", {{'L', 0, 199, 2, 0}, {'M', 0, 150, 2, 1}, {'U', 0, 150, 2, 2}}},
    };
    for (const auto& c : cases) {
        ToneCurveModel model;
        int changes = 0;
        model.SetChangedHandler([&] { ++changes; });
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.what) {
                case 'L': (void)model.LeftPress(s.x, s.y, W, H); break;
                case 'M': (void)model.Move(s.x, s.y, W, H); break;
                case 'U': model.LeftRelease(); break;
                default: model.RightPress(); (void)model.RightRelease(s.x, s.y, W, H);
            }
            EXPECT_EQ(model.PointCount(), s.points) << c.name << " step " << i;
            EXPECT_EQ(changes, s.changes) << c.name << " step " << i;
        }
    }
    // The dragged point and the table follow the pointer.
    ToneCurveModel model;
    (void)model.LeftPress(100, 100, W, H);
    (void)model.Move(100, 60, W, H);
    model.LeftRelease();
    EXPECT_EQ(model.PointX(1), 0.5f);
    EXPECT_EQ(model.PointY(1), 0.7f);
    EXPECT_NEAR(model.Table()[(N - 1) / 2], 0.7f, 1e-4);
}

}  // namespace
