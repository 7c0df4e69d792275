// The tone-curve control's model: tables against scipy's natural spline and
// the line's closed form, curves from outside checked before any table is
// built, the settings value read back with Python, and the mouse rules.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "platform/CLocaleText.h"
#include "qorcve/CurveInterpolation.h"
#include "qorcve/ToneCurveModel.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <random>
#include <vector>

namespace {

using lumivex::CRegistry;
using lumivex::dlg::ToneCurveModel;
constexpr int N = ToneCurveModel::kNumberOfData;
constexpr int P = ToneCurveModel::kMaxPoints;
constexpr int S = ToneCurveModel::kSizeOfToneCurve;
const char* const kOracle = LUMIVEX_SOURCE_DIR "/qorcve/tests/curve_oracle.py";

std::vector<float> Curve(const std::vector<std::pair<float, float>>& points) {
    std::vector<float> c(S, 0.0f);
    c[N] = float(points.size());
    for (std::size_t k = 0; k < points.size() && k < std::size_t(P); ++k) {
        c[N + 1 + k] = points[k].first;
        c[N + 1 + P + k] = points[k].second;
    }
    return c;
}

std::vector<float> Identity() {
    std::vector<float> c(S);
    ToneCurveModel().InitializeToneCurve(c.data());
    return c;
}

std::vector<float> Get(const ToneCurveModel& m) {
    std::vector<float> c(S);
    m.GetToneCurve(c.data());
    return c;
}

std::vector<float> ReadFloats(const std::filesystem::path& p, std::size_t count) {
    std::vector<float> v(count);
    std::ifstream f(p, std::ios::binary);
    f.read(reinterpret_cast<char*>(v.data()), std::streamsize(count * sizeof(float)));
    EXPECT_TRUE(f.good()) << p;
    return v;
}

// Point sets in ascending X, one line each for the oracle.
std::vector<float> Oracle(const char* mode, const std::vector<std::vector<std::pair<float, float>>>& sets) {
    const auto dir = lumivex::test::MakeTempDir("curve");
    {
        std::ofstream in(dir / "in.txt");
        in.imbue(std::locale::classic());
        for (const auto& s : sets) {
            in << N;
            for (const auto& [x, y] : s) in << ' ' << lumivex::text::format_c("%.9g %.9g", x, y);
            in << '\n';
        }
    }
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, kOracle, mode, (dir / "in.txt").string(), (dir / "out.bin").string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return ReadFloats(dir / "out.bin", sets.size() * N);
}

std::vector<float> Table(const std::vector<std::pair<float, float>>& s) {
    std::vector<float> x, y;
    for (const auto& [a, b] : s) x.push_back(a), y.push_back(b);
    return lumivex::dlg::InterpolateCurve(N, x, y);
}

TEST(CurveInterpolation, SplineAgreesWithScipy) {
    std::mt19937 rng(93);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<std::vector<std::pair<float, float>>> sets;
    for (int m : {3, 4, 5, 8, 13, 33, 64}) {
        // Jittered even spacing: gaps of at least a fifth of the mean, far
        // above the table step; the ends inside the square for odd sizes, so
        // that the flat ends show; Y anywhere, so that overshoots are clamped.
        const float lo = m % 2 ? 0.05f * u(rng) : 0.0f, hi = m % 2 ? 1.0f - 0.05f * u(rng) : 1.0f;
        std::vector<float> x(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) x[std::size_t(i)] = lo + (hi - lo) * (float(i) + 0.8f * u(rng)) / float(m);
        x.front() = lo;
        x.back() = hi;
        std::vector<std::pair<float, float>> s;
        for (float v : x) s.emplace_back(v, u(rng));
        sets.push_back(s);
    }
    const auto want = Oracle("spline", sets);
    for (std::size_t c = 0; c < sets.size(); ++c) {
        const auto got = Table(sets[c]);
        int bad = 0;
        for (int i = 0; i < N && bad < 5; ++i)
            if (std::fabs(got[std::size_t(i)] - want[c * N + std::size_t(i)]) > 2e-5f) {
                ADD_FAILURE() << sets[c].size() << " points, entry " << i << ": " << got[std::size_t(i)]
                              << " != " << want[c * N + std::size_t(i)];
                ++bad;
            }
    }
}

TEST(CurveInterpolation, LineAndEdges) {
    const std::vector<std::vector<std::pair<float, float>>> lines = {
        {{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0.25f, 0.2f}, {0.75f, 0.8f}}, {{0.1f, 0.9f}, {0.6f, 0.3f}}};
    const auto want = Oracle("line", lines);
    for (std::size_t c = 0; c < lines.size(); ++c) {
        const auto got = Table(lines[c]);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + std::ptrdiff_t(c * N))) << "line " << c;
    }
    // The identity stops one step short of 1.
    const auto id = Table(lines[0]);
    EXPECT_FLOAT_EQ(id[N - 1], 32637.0f / 32638.0f);
    EXPECT_LT(id[N - 1], 1.0f);
    const auto inner = Table(lines[1]);
    EXPECT_EQ(inner[0], 0.2f);
    EXPECT_EQ(inner[8158], 0.2f);
    EXPECT_EQ(inner[N - 1], inner[24477]);
    EXPECT_LT(inner[24477], 0.8f);

    // Three collinear points are the line through them.
    const auto three = Table({{0.1f, 0.2f}, {0.4f, 0.5f}, {0.8f, 0.9f}});
    const int d = lumivex::dlg::FootIndex(N, 0.1f), g = lumivex::dlg::ShoulderIndex(N, 0.8f);
    for (int i = d; i <= g; i += 97) {
        const float x = 0.1f + float(i - d) * (0.7f / float(g - d));
        EXPECT_NEAR(three[std::size_t(i)], x + 0.1f, 2e-6f) << i;
    }
    // Points within one table step: the foot's sample only, no fault.
    const auto close = Table({{0.5f, 0.3f}, {0.500001f, 0.4f}, {0.500002f, 0.6f}});
    EXPECT_TRUE(std::all_of(close.begin(), close.end(), [](float v) { return v == 0.3f; }));
    // Gaps too small for single precision give finite values all the same.
    const auto tiny = Table({{0.0f, 0.0f}, {2.3e-41f, 0.5f}, {3.7e-39f, 0.2f}, {1.0f, 1.0f}});
    EXPECT_TRUE(std::all_of(tiny.begin(), tiny.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }));
    EXPECT_TRUE(lumivex::dlg::InterpolateCurve(0, {}, {}).empty());
}

TEST(ToneCurveModel, CurvesFromOutsideAreChecked) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> curve;
    };
    auto count = [&](float c) {
        auto v = Curve({{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
        v[N] = c;
        return v;
    };
    std::vector<std::pair<float, float>> many;
    for (int i = 0; i < 65; ++i) many.emplace_back(float(i) / 64.0f, 0.5f);
    const std::vector<Case> cases = {
        {"count 0", count(0.0f)},
        {"count 1", count(1.0f)},
        {"count 65", count(65.0f)},
        {"count NaN", count(nan)},
        {"count huge", count(1e30f)},
        {"count not whole", count(2.5f)},
        {"count infinite", count(INFINITY)},
        {"65 points",
         [&] {
             auto v = Curve(many);
             v[N] = 65.0f;
             return v;
         }()},
        {"equal X", Curve({{0.0f, 0.0f}, {0.5f, 0.2f}, {0.5f, 0.9f}, {1.0f, 1.0f}})},
        {"first X at 1", Curve({{1.0f, 0.3f}, {1.0f, 0.6f}})},
        {"X beyond 1", Curve({{0.2f, 0.3f}, {1.5f, 0.6f}})},
        {"X negative", Curve({{-0.1f, 0.3f}, {0.5f, 0.6f}})},
        {"X NaN", Curve({{nan, 0.3f}, {0.5f, 0.6f}})},
        {"Y above 1", Curve({{0.0f, 0.3f}, {0.5f, 1.2f}})},
        {"Y NaN", Curve({{0.0f, nan}, {0.5f, 0.6f}})},
    };
    // The identity curve: the two ends, the table built from them.
    ToneCurveModel ends;
    ends.SetToneCurve(Identity().data());
    const auto identity = Get(ends);
    EXPECT_EQ(identity[N], 2.0f);
    for (const auto& c : cases) {
        ToneCurveModel model;
        model.SetToneCurve(Curve({{0.2f, 0.7f}, {0.6f, 0.1f}}).data());
        model.SetToneCurve(c.curve.data());
        EXPECT_EQ(Get(model), identity) << c.what;
        EXPECT_FALSE(ToneCurveModel::UsableCurve(c.curve.data())) << c.what;
    }
    // A usable curve in any order is sorted; the table comes from the
    // points, not from the array's own table.
    auto shuffled = Curve({{0.75f, 0.8f}, {0.25f, 0.2f}});
    std::fill(shuffled.begin(), shuffled.begin() + N, 0.9f);
    ToneCurveModel model;
    model.SetToneCurve(shuffled.data());
    const auto out = Get(model);
    EXPECT_EQ(out[N + 1], 0.25f);
    EXPECT_EQ(out[N + 1 + P + 1], 0.8f);
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_EQ(model.GetFootIndex(), 8159);
    EXPECT_EQ(model.GetShoulderIndex(), 24477);
}

TEST(ToneCurveModel, SettingsValue) {
    const auto curve = Curve({{0.0f, 0.1f}, {0.3f, 0.6f}, {1.0f, 0.9f}});
    ToneCurveModel model;
    model.SetToneCurve(curve.data());
    const auto written = Get(model);
    ASSERT_TRUE(ToneCurveModel::WriteToneCurve("Dialog\\CurveTest", "Curve", written.data()));
    std::string version;
    (void)CRegistry::Read("ToneCurve", "Version", "", version);
    EXPECT_EQ(version, "1");
    // Python reads the stored bytes as 32767 little-endian floats.
    const auto dir = lumivex::test::MakeTempDir("curve-value");
    const char* reg = std::getenv("LUMIVEX_SETTINGS_USER");
    ASSERT_NE(reg, nullptr);
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, kOracle, "value", reg, "Dialog\\CurveTest", "Curve", (dir / "v.bin").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(ReadFloats(dir / "v.bin", S), written);
    std::vector<float> back(S, 5.0f);
    ToneCurveModel::ReadToneCurve("Dialog\\CurveTest", "Curve", back.data());
    EXPECT_EQ(back, written);

    // Values that are not exactly one usable curve read as the identity.
    const auto identity = Identity();
    std::vector<unsigned char> bytes(std::size_t(ToneCurveModel::kValueBytes) + 4, 0);
    std::memcpy(bytes.data(), written.data(), std::size_t(ToneCurveModel::kValueBytes));
    auto bad = Curve({{0.0f, 0.0f}, {0.5f, 0.5f}, {0.5f, 0.7f}});
    struct Case {
        const char* what;
        const void* data;
        int size;
    };
    const std::vector<Case> cases = {
        {"short", bytes.data(), 400},
        {"one byte short", bytes.data(), ToneCurveModel::kValueBytes - 1},
        {"long", bytes.data(), ToneCurveModel::kValueBytes + 4},
        {"equal X", bad.data(), ToneCurveModel::kValueBytes},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(CRegistry::Write("Dialog\\CurveTest", "Bad", c.data, c.size)) << c.what;
        std::vector<float> out(S, 5.0f);
        ToneCurveModel::ReadToneCurve("Dialog\\CurveTest", "Bad", out.data());
        EXPECT_EQ(out, identity) << c.what;
    }
    std::vector<float> missing(S, 5.0f);
    ToneCurveModel::ReadToneCurve("Dialog\\CurveTest", "Missing", missing.data());
    EXPECT_EQ(missing, identity);
    // Another version ignores even a good value.
    ASSERT_TRUE(CRegistry::Write("ToneCurve", "Version", std::string("2")));
    std::vector<float> other(S, 5.0f);
    ToneCurveModel::ReadToneCurve("Dialog\\CurveTest", "Curve", other.data());
    EXPECT_EQ(other, identity);
    ASSERT_TRUE(CRegistry::Write("ToneCurve", "Version", std::string("1")));
}

TEST(ToneCurveModel, ArraysClickPointsAndMarker) {
    ToneCurveModel model;
    const auto fresh = Get(model);
    EXPECT_EQ(fresh, Identity());
    EXPECT_EQ(fresh[N - 1], 1.0f);
    EXPECT_EQ(model.GetFootIndex(), 0);
    EXPECT_EQ(model.GetShoulderIndex(), N - 1);

    // ModifyToneCurve keeps the points and moves their Y onto the table.
    std::vector<float> half(S, 0.5f);
    model.ModifyToneCurve(half.data(), false);
    auto out = Get(model);
    EXPECT_EQ(out[N + 1 + P], 0.5f);
    EXPECT_EQ(out[N + 1 + P + 1], 0.5f);
    model.ModifyToneCurve(half.data(), true);
    out = Get(model);
    EXPECT_EQ(out[N + 1 + P + 1], 1.0f);
    EXPECT_EQ(out[N / 3], 0.5f);

    int changed = 0;
    model.SetChangedHandler([&] { ++changed; });
    model.SetClickPoint(0.5f);
    EXPECT_EQ(model.PointCount(), 3);
    EXPECT_EQ(model.PointX(1), 0.5f);
    EXPECT_EQ(model.PointY(1), 0.5f);
    EXPECT_EQ(changed, 1);
    model.SetClickPoint(1.5f);
    model.SetClickPoint(-0.1f);
    EXPECT_EQ(model.PointCount(), 3);
    EXPECT_EQ(changed, 1);
    for (int i = 0; i < 70; ++i) model.SetClickPoint(float(i + 1) / 80.0f);
    EXPECT_EQ(model.PointCount(), P);
    for (int i = 1; i < P; ++i) EXPECT_LT(model.PointX(i - 1), model.PointX(i));

    model.DrawPixelInfo(1.0f);
    ASSERT_TRUE(model.Marker());
    model.DrawPixelInfo(1.5f);
    EXPECT_FALSE(model.Marker());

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
        // On the line: a point is added and dragged; each step and the
        // release report.
        {"add and drag", {{'L', 100, 100, 3, 0}, {'M', 100, 60, 3, 1}, {'U', 100, 60, 3, 2}}},
        // Away from the curve: nothing, not even at the release.
        {"far from the curve", {{'L', 20, 20, 2, 0}, {'M', 30, 30, 2, 0}, {'U', 30, 30, 2, 0}}},
        // Within the curve's hit square but off its pixels: the nearest
        // sample takes the point; the release reports.
        {"near the curve", {{'L', 100, 104, 3, 0}, {'U', 100, 104, 3, 1}}},
        // The ends stay, an inner point goes.
        {"right clicks",
         {{'L', 100, 100, 3, 0},
          {'U', 100, 100, 3, 1},
          {'R', 0, 198, 3, 1},
          {'R', 199, 1, 3, 1},
          {'R', 100, 100, 2, 2}}},
        // A dragged point stops 5 pixels before its neighbour (at x 200).
        {"neighbour stop", {{'L', 100, 100, 3, 0}, {'M', 196, 50, 3, 0}, {'M', 195, 50, 3, 1}, {'U', 195, 50, 3, 2}}},
        // Moves on the client's edge are ignored; an end point drags.
        {"drag an end", {{'L', 0, 198, 2, 0}, {'M', 0, 150, 2, 0}, {'M', 2, 150, 2, 1}, {'U', 2, 150, 2, 2}}},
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
    // No 65th point by the mouse.
    for (int i = 0; i < 70; ++i) model.SetClickPoint(float(i + 1) / 80.0f);
    ASSERT_EQ(model.PointCount(), P);
    EXPECT_FALSE(model.LeftPress(20, 200 - int(model.Table()[N / 10] * 200), W, H));
    EXPECT_EQ(model.PointCount(), P);
}

}  // namespace
