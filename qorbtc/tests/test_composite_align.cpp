// The composite's alignment: the trimming rectangle against shapely over
// random placements and its fixed edge cases, and the rotation helpers it
// is built from against the turn the two-image composite gives a frame.
#include "composite/InnerRectGeometry.h"
#include "qorimg/ImgMapping.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

namespace zy = lumivex::zylacl;

int InnerRect(CRect a, CRect b, double x, double y, double r, double s, CRect* out) {
    return lumivex::composite::InnerRectOf(a, b, x, y, r, s, out);
}
int PtIn(double px, double py, CRect a, CRect b, double x, double y, double r, double s) {
    return lumivex::composite::PointInPlacedRect(px, py, a, b, x, y, r, s);
}

TEST(CompositAlignMatrix, HelpersTurnClockwiseOnTheScreenForNegativeAngles) {
    double m[3][3], u[3][3], p[3][3];
    zy::UnitMatrix(u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(u[i][j], i == j ? 1.0 : 0.0);
    // y runs down the picture: RotateZ(-90) takes the x axis to +y, the
    // screen's clockwise quarter turn.
    zy::RotateZ(-90.0, m);
    const double ex[3] = {1, 0, 0};
    double e[3];
    zy::RotateDc(ex, m, e);
    EXPECT_NEAR(e[0], 0.0, 1e-15);
    EXPECT_NEAR(e[1], 1.0, 1e-15);
    // The product turns by the sum; a turn and its inverse give the unit.
    double m2[3][3];
    zy::RotateZ(30.0, m2);
    zy::MulMatrix(m, m2, p);
    zy::RotateDc(ex, p, e);
    EXPECT_NEAR(e[0], std::cos(60.0 * M_PI / 180.0), 1e-15);
    EXPECT_NEAR(e[1], std::sin(60.0 * M_PI / 180.0), 1e-15);
    const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    double c[3];
    zy::DcAdd(a, b, c);
    EXPECT_EQ(c[0], 5.0);
    EXPECT_EQ(c[1], 8.0);
    EXPECT_EQ(c[2], 6.0);
    EXPECT_EQ(zy::DcDist(a, b), 5.0);
}

TEST(CompositAlignInnerRect, EdgeCases) {
    const CRect a{0, 0, 200, 100};
    const CRect keep{7, 7, 9, 9};
    struct Case {
        const char* what;
        CRect a, b;
        double x, y, r, s;
        int found;
        CRect want;
    } cases[] = {
        {"identity shrinks A by one pixel", a, a, 0, 0, 0, 1, 1, {1, 1, 199, 99}},
        {"scale 0", a, a, 0, 0, 0, 0, 0, keep},
        {"negative scale", a, a, 0, 0, 0, -1, 0, keep},
        {"empty A", {0, 0, 0, 100}, a, 0, 0, 0, 1, 0, keep},
        {"all-zero B", a, {0, 0, 0, 0}, 0, 0, 0, 1, 0, keep},
        {"inverted B", a, {0, 0, 200, -5}, 0, 0, 0, 1, 0, keep},
        {"shift right by 10", a, a, 10, 0, 0, 1, 1, {11, 6, 189, 94}},
        {"B covers all of A", a, a, 0, 0, 0, 2, 0, keep},
        {"centre uncovered", a, a, 150, 0, 0, 1, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CRect out = keep;
        EXPECT_EQ(InnerRect(c.a, c.b, c.x, c.y, c.r, c.s, &out), c.found) << c.what;
        EXPECT_EQ(out, c.want) << c.what << ": " << out.left << " " << out.top << " " << out.right << " " << out.bottom;
    }
    EXPECT_EQ(InnerRect(a, a, 0, 0, 0, 1, nullptr), 0);
}

TEST(CompositAlignInnerRect, PointTestFollowsThePlacement) {
    const CRect a{0, 0, 200, 100};
    struct Case {
        const char* what;
        double px, py, x, y, r, s;
        int in;
    } cases[] = {
        {"origin, unmoved", 0, 0, 0, 0, 0, 1, 1},
        {"right edge is outside A", 200, 50, 0, 0, 0, 1, 0},
        {"left of a frame moved right", 5, 50, 10, 0, 0, 1, 0},
        {"inside a frame moved right", 15, 50, 10, 0, 0, 1, 1},
        {"inside a frame moved up", 50, 85, 0, -20, 0, 1, 0},
        {"corner cut by a turn", 1, 1, 0, 0, 10, 1, 0},
        {"centre under any turn", 100, 50, 0, 0, 77, 1, 1},
        {"halved frame", 20, 50, 0, 0, 0, 0.5, 0},
        {"scale 0", 100, 50, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PtIn(c.px, c.py, a, a, c.x, c.y, c.r, c.s), c.in) << c.what;
}

TEST(CompositAlignInnerRect, LiesInsideAAndThePlacedReferenceByShapely) {
    std::mt19937 rng(20261227);
    std::uniform_int_distribution<int> side(40, 500);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto dir = lumivex::test::MakeTempDir("innerrect");
    const auto path = dir / "cases.txt";
    {
        std::ofstream f(path);
        f.precision(17);
        for (int n = 0; n < 600; ++n) {
            const int aw = side(rng), ah = side(rng);
            // Mostly frames of the reference's size, some of another size.
            const bool same = n % 4 != 0;
            const int bw = same ? aw : side(rng), bh = same ? ah : side(rng);
            // Small moves as in real stacks, and every tenth case far off.
            const double reach = n % 10 == 9 ? 0.9 : 0.25;
            const double x = unit(rng) * reach * aw, y = unit(rng) * reach * ah;
            const double r = n % 7 == 0 ? 0.0 : unit(rng) * (n % 3 == 0 ? 60.0 : 8.0);
            const double s = n % 5 == 0 ? 1.0 : 1.0 + unit(rng) * 0.25;
            CRect out{};
            const int found = InnerRect({0, 0, aw, ah}, {0, 0, bw, bh}, x, y, r, s, &out);
            f << aw << ' ' << ah << ' ' << bw << ' ' << bh << ' ' << x << ' ' << y << ' ' << r << ' ' << s << ' '
              << found << ' ' << out.left << ' ' << out.top << ' ' << out.right << ' ' << out.bottom << '\n';
        }
    }
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qorbtc/tests/inner_rect_oracle.py").string(), path.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

}  // namespace
