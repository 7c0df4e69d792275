// The illumination surfaces against a float64 numpy model (surface_oracle.py)
// of all six forms in both modes, with floors and partial rectangles, and the
// cases worked by hand.
#include "LevelsTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFlat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#ifndef LUMIVEX_SURFACE_ORACLE
// Keeps the file compiling when the build passes no path for the model script, which the first
// test gives to the Python interpreter.
#define LUMIVEX_SURFACE_ORACLE ""
#endif

namespace {

using namespace levelstest;
using zyltest::Read;

// Three values are one parameter for planes 0, 1 and 2, the order in which the model reads them.
std::string Three(const double v[3]) { return Num(v[0]) + "," + Num(v[1]) + "," + Num(v[2]); }

// Pairs a call with its description for the model. run takes the destination, the source, the
// surface floors, the source floors, the mode and a context that is null for the whole image.
struct Form {
    std::string name;
    std::string args;  // the model's per-plane arguments
    std::function<void(CImgFlat&, CZylImage*, const double*, const double*, int, lumivex::ImageProcExecuteContext*)>
        run;
};

// Each form's parameters appear twice, as arrays for the call and as text for the model, and must
// be changed together where the text is written out by hand.
std::vector<Form> Forms() {
    std::vector<Form> forms;
    // Static, because the lambdas use these arrays without capturing them and run after this
    // function has returned. One centre lies inside the 53 x 41 image, one to its left and one to
    // its right; the third coefficient of 0 makes a constant surface.
    static const CPoint centre[3] = {{30, 20}, {-5, 40}, {70, 0}};
    static const double k[3] = {0.02, -0.015, 0.0}, level[3] = {500, 800, 300};
    forms.push_back({"parabolic", "cx=30,-5,70 cy=20,40,0 k=" + Three(k) + " level=" + Three(level),
                     [](CImgFlat& d, CZylImage* s, const double* sf, const double* mf, int mode, auto* c) {
                         d.DoParabolic(s, centre, k, level, sf, mf, mode, c, 0);
                     }});
    // The three planes cover a horizontal pair, a slanted pair and two equal points, which have no
    // direction of their own.
    static const CPoint first[3] = {{10, 20}, {3, 0}, {10, 20}}, second[3] = {{30, 20}, {0, 4}, {10, 20}};
    static const double kr[3] = {1.5, -2.0, 0.75};
    forms.push_back({"flat", "x1=10,3,10 y1=20,0,20 x2=30,0,10 y2=20,4,20 k=" + Three(kr) + " level=" + Three(level),
                     [](CImgFlat& d, CZylImage* s, const double* sf, const double* mf, int mode, auto* c) {
                         d.DoFlat(s, first, second, kr, level, sf, mf, mode, c, 0);
                     }});
    // A multiplies x² + y², B is the slope in x and C the slope in y; with A = 0 the third plane
    // is a plain ramp.
    static const double A[3] = {0.01, -0.02, 0.0}, B[3] = {-0.8, 1.2, 0.5}, C[3] = {-0.4, 0.9, -0.3},
                        D[3] = {900, 400, 200};
    forms.push_back({"parabolic_point", "A=" + Three(A) + " B=" + Three(B) + " C=" + Three(C) + " D=" + Three(D),
                     [](CImgFlat& d, CZylImage* s, const double* sf, const double* mf, int mode, auto* c) {
                         d.DoParabolicPoint(s, A, B, C, D, sf, mf, mode, c, 0);
                     }});
    static const double a[3] = {2.0, -1.5, 0.25}, b[3] = {-3.0, 0.5, 1.0}, cc[3] = {700, 900, 100};
    forms.push_back({"flat_point", "a=" + Three(a) + " b=" + Three(b) + " c=" + Three(cc),
                     [](CImgFlat& d, CZylImage* s, const double* sf, const double* mf, int mode, auto* c) {
                         d.DoFlatPoint(s, a, b, cc, sf, mf, mode, c, 0);
                     }});
    static double cubic[10][3], quartic[15][3];
    std::string cargs, qargs;
    for (int j = 0; j < 15; ++j)
        for (int p = 0; p < 3; ++p) {
            // Coefficients come in groups of 1, 2, 3, 4 and 5, one group per degree. Dividing by
            // 40 to the power of the degree keeps high-degree terms as small as low ones at
            // coordinates near 40, so none swamps the others.
            const double scale = std::pow(40.0, -(j < 1 ? 0 : j < 3 ? 1 : j < 6 ? 2 : j < 10 ? 3 : 4));
            // The constant is 600, 700 or 800 by plane. The others lie between -150 and 150 before
            // scaling: j = 1, p = 0 gives (7 - 5) * 30 = 60, divided by 40 that is 1.5.
            const double v = (j == 0 ? 600.0 + 100 * p : ((j * 7 + p * 3) % 11 - 5) * 30.0) * scale;
            // The cubic form uses the first ten coefficients of the quartic one, so both share
            // their terms up to degree 3.
            if (j < 10) cubic[j][p] = v;
            quartic[j][p] = v;
        }
    for (int j = 0; j < 15; ++j) {
        if (j < 10) cargs += " k" + std::to_string(j) + "=" + Three(cubic[j]);
        qargs += " k" + std::to_string(j) + "=" + Three(quartic[j]);
    }
    // Each coefficient was appended with a space in front; substr(1) drops the first one.
    forms.push_back({"cubic", cargs.substr(1),
                     [](CImgFlat& d, CZylImage* s, const double* sf, const double* mf, int mode, auto* c) {
                         d.DoCubicPoint(s, cubic, sf, mf, mode, c, 0);
                     }});
    forms.push_back({"quartic", qargs.substr(1),
                     [](CImgFlat& d, CZylImage* s, const double* sf, const double* mf, int mode, auto* c) {
                         d.DoQuarticPoint(s, quartic, sf, mf, mode, c, 0);
                     }});
    return forms;
}

}  // namespace

// Every form, both modes, one and three planes, the whole image and a
// partial rectangle (whose pixels keep whole-image coordinates; the rest of
// the destination keeps its values), floors that decide u either way.
TEST(IlluminationSurface, MatchesTheNumpyModel) {
    const int w = 53, h = 41;
    const auto dir = lumivex::test::MakeTempDir("surface");
    std::string cases;
    struct Run {
        std::string what;
        std::vector<float> got;
        CRect rect;
        int planes;
    };
    std::vector<Run> runs;
    // Right and bottom are exclusive, so the partial rectangle is 33 x 28 pixels.
    const CRect rects[] = {{0, 0, w, h}, {7, 5, 40, 33}};
    // The first triple holds the surface floors, the second the source floors. In the second set
    // the smaller floor is the source's in planes 0 and 2 and the surface's in plane 1.
    const double floors[][2][3] = {{{0, 0, 0}, {0, 0, 0}}, {{150, -20, 300}, {100, 50, -400}}};
    int id = 0;
    for (const Form& f : Forms())
        for (int mode = 0; mode < 2; ++mode)
            for (int planes : {1, 3})
                for (const CRect& rect : rects)
                    for (const auto& fl : floors) {
                        const auto pixels = zyltest::RandomPlane(std::size_t(w) * h * planes, 40 + id, 0, 1000);
                        auto src = MakeImage(Policy::FixedSize, w, h, planes, pixels);
                        // The destination starts at -7, a value outside the source's 0 to 1000, so
                        // pixels that were never written can be recognised afterwards.
                        auto dst = MakeImage<CImgFlat>(Policy::WholeImage, w, h, planes,
                                                       std::vector<float>(std::size_t(w) * h * planes, -7.f));
                        // A local copy, since the context is made from a pointer to a non-const
                        // rectangle; it has to stay alive until run returns.
                        CRect r = rect;
                        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&r);
                        // A left edge of 0 identifies the whole-image rectangle, so a further
                        // partial rectangle must not start at column 0.
                        const bool part = rect.left != 0;
                        f.run(*dst, src.get(), fl[0], fl[1], mode, part ? &context : nullptr);
                        const auto in = dir / ("in" + std::to_string(id) + ".bin");
                        std::ofstream(in, std::ios::binary)
                            .write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * 4));
                        cases += "surface " + (dir / ("out" + std::to_string(id) + ".bin")).string() +
                                 " in=" + in.string() + " w=" + std::to_string(w) + " h=" + std::to_string(h) +
                                 " planes=" + std::to_string(planes) + " mode=" + std::to_string(mode) +
                                 " rect=" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                                 std::to_string(rect.right) + "," + std::to_string(rect.bottom) + " form=" + f.name +
                                 " sf=" + Three(fl[0]) + " mf=" + Three(fl[1]) + " " + f.args + "\n";
                        runs.push_back({f.name + " mode " + std::to_string(mode) + " planes " + std::to_string(planes) +
                                            (part ? " part" : " whole") + (fl[0][0] != 0 ? " floors" : ""),
                                        Read(*dst), rect, planes});
                        // Advances together with runs, so a case's id equals its position there;
                        // the reading loop below finds the output files by that position.
                        ++id;
                    }
    // The temporary stream closes here, which completes the list before the model opens it.
    std::ofstream(dir / "cases.txt") << cases;
    ASSERT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SURFACE_ORACLE, (dir / "cases.txt").string()}).exit_code,
              0);
    for (std::size_t c = 0; c < runs.size(); ++c) {
        const Run& r = runs[c];
        const auto want = ReadValues<float>(dir / ("out" + std::to_string(c) + ".bin"));
        const int rw = r.rect.right - r.rect.left, rh = r.rect.bottom - r.rect.top;
        ASSERT_EQ(want.size(), std::size_t(rw) * rh * r.planes) << r.what;
        double worst = 0.0;
        int outside = 0;
        for (int p = 0; p < r.planes; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float g = r.got[(std::size_t(p) * h + y) * w + x];
                    if (x < r.rect.left || x >= r.rect.right || y < r.rect.top || y >= r.rect.bottom) {
                        // Counts pixels outside the rectangle that no longer hold the fill value;
                        // exact comparison is right because they must not be touched at all.
                        outside += g != -7.f;
                        continue;
                    }
                    // The model writes just the rectangle, plane after plane, so coordinates are
                    // taken relative to its corner. For the partial one, image pixel (7, 5) is
                    // entry 0 and plane 1 starts at 28 * 33 = 924.
                    const float m = want[(std::size_t(p) * rh + (y - r.rect.top)) * rw + (x - r.rect.left)];
                    // The added 1 makes the error absolute for results near zero and relative for
                    // large ones, without a division by zero.
                    worst = std::max(worst, std::abs(double(g) - double(m)) / (1.0 + std::abs(double(m))));
                }
        EXPECT_LE(worst, 1e-6) << r.what;
        EXPECT_EQ(outside, 0) << r.what;
    }
}

// The worked cases: zero surfaces change nothing; mode 0 keeps R; the
// offset from the floors; the ramp's direction and midpoint; the vertex.
TEST(IlluminationSurface, WorkedCases) {
    // Wide and high enough to contain the vertex at (100, 50) used in the last case.
    const int w = 120, h = 60;
    const double zero[3] = {0, 0, 0};
    auto src = MakeImage(Policy::PerPlane, w, h, 1, zyltest::RandomPlane(std::size_t(w) * h, 3, 0, 1000));
    for (int mode = 0; mode < 2; ++mode) {
        CImgFlat d;
        ASSERT_TRUE(d.Create(*src));
        const CPoint c[3] = {{5, 5}, {5, 5}, {5, 5}};
        const double level[3] = {300, 300, 300};
        // With coefficient 0 the surface equals its level of 300 everywhere, so neither mode has
        // anything to correct.
        d.DoParabolic(src.get(), c, zero, level, zero, zero, mode, nullptr, 0);
        const auto a = Read(d), b = Read(*src);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-3) << mode;
    }
    // Mode 1 with surface floor 150 and source floor 100 on a downward
    // paraboloid: u = -100; at S = 300, m = 250 and R = 400 the pixel
    // becomes 325. A surface equal to R keeps the pixel.
    {
        auto one = MakeImage(Policy::PerPlane, 1, 1, 1, {250.f});
        const double sf[3] = {150, 150, 150}, mf[3] = {100, 100, 100};
        CImgFlat d;
        ASSERT_TRUE(d.Create(*one));
        // The centre is one pixel to the right of the single pixel, so the squared distance is 1
        // and the coefficient counts once.
        const CPoint at[3] = {{1, 0}, {1, 0}, {1, 0}};
        const double coef[3] = {-100, -100, -100}, level[3] = {400, 400, 400};
        d.DoParabolic(one.get(), at, coef, level, sf, mf, 1, nullptr, 0);  // S(0, 0) = 400 - 100
        // The numbers fit once u = -100 is added to each: (250 - 100) * (400 - 100) / (300 - 100)
        // = 225, and taking the offset back gives 325.
        EXPECT_FLOAT_EQ(d.GetPixelGrayRaw(0, 0, 0), 325.f);
        double k[15][3] = {};
        // With just the constant term set the surface is 400 everywhere and equals R. The result
        // is again computed from the source, so the 325 left in d plays no part.
        for (int p = 0; p < 3; ++p) k[0][p] = 400;
        d.DoQuarticPoint(one.get(), k, sf, mf, 1, nullptr, 0);
        EXPECT_FLOAT_EQ(d.GetPixelGrayRaw(0, 0, 0), 250.f);
    }
    // The ramp: (10, 20) to (30, 20) puts (25, 7) at t = 5; (10, 20) to
    // (10, 40) gives t = y - 30; equal points t = -(y - 20); (3, 0) to (0, 4)
    // runs along (-0.6, 0.8) from (1, 2). Coefficient 1, level 0, mode 0 on
    // a zero image give -t.
    struct Ramp {
        CPoint a, b;
        int x, y;
        double t;
    };
    // The midpoint is in whole pixels, rounded toward zero. In the last row (-3 + 0) / 2 becomes
    // -1, so t = 4 + 1 = 5, where the exact midpoint of -1.5 would give 5.5. The fourth row works
    // out to -6 + 4 = -2.
    const Ramp ramps[] = {{{10, 20}, {30, 20}, 25, 7, 5.0},
                          {{10, 20}, {10, 40}, 3, 50, 20.0},
                          {{10, 20}, {10, 20}, 3, 50, -30.0},
                          {{3, 0}, {0, 4}, 11, 7, (11 - 1) * -0.6 + (7 - 2) * 0.8},
                          {{-3, 1}, {0, 1}, 4, 0, 4 - (-1)}};
    // On a zero source the mode 0 result is the negated ramp alone.
    auto zeroImage = MakeImage(Policy::PerPlane, w, h, 1, std::vector<float>(std::size_t(w) * h, 0.f));
    for (const Ramp& r : ramps) {
        CImgFlat d;
        ASSERT_TRUE(d.Create(*zeroImage));
        // The call takes one point per plane for three planes, so all three are filled although
        // the image has one.
        const CPoint p1[3] = {r.a, r.a, r.a}, p2[3] = {r.b, r.b, r.b};
        const double one[3] = {1, 1, 1};
        d.DoFlat(zeroImage.get(), p1, p2, one, zero, zero, zero, 0, nullptr, 0);
        EXPECT_NEAR(d.GetPixelGrayRaw(r.x, r.y, 0), -r.t, 1e-4)
            << r.a.x << "," << r.a.y << " " << r.b.x << "," << r.b.y;
    }
    // The vertex of A = 1, B = -200, C = -100, D = 0 lies at (100, 50) with
    // R = -12500: there the surface equals R and mode 0 keeps the source.
    {
        CImgFlat d;
        ASSERT_TRUE(d.Create(*src));
        const double A[3] = {1, 1, 1}, B[3] = {-200, -200, -200}, C[3] = {-100, -100, -100};
        d.DoParabolicPoint(src.get(), A, B, C, zero, zero, zero, 0, nullptr, 0);
        EXPECT_NEAR(d.GetPixelGrayRaw(100, 50, 0), src->GetPixelGrayRaw(100, 50, 0), 1e-3);
        // One pixel beside the vertex the paraboloid is A * 1² = 1 above R, and mode 0 subtracts
        // that difference from the source.
        EXPECT_NEAR(d.GetPixelGrayRaw(101, 50, 0), src->GetPixelGrayRaw(101, 50, 0) - 1.0, 1e-3);
    }
}
