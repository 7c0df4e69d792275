// The interpolator, its row fetch and the resolution change against float64
// numpy models, scipy's map_coordinates and OpenCV's remap.
#include "GeomopTestSupport.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

using namespace geomtest;

namespace {

void ExpectClose(const std::vector<float>& got, const std::vector<float>& want, double rel, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int bad = 0;
    for (std::size_t i = 0; i < got.size() && bad < 5; ++i) {
        const double tol = rel * std::max(1.0, std::fabs(double(want[i])));
        if (!(std::fabs(double(got[i]) - double(want[i])) <= tol)) {
            ADD_FAILURE() << what << " at " << i << ": " << got[i] << " vs " << want[i];
            ++bad;
        }
    }
}

// OpenCV's remap with explicit maps of the nearest source pixel of
// (j x W / W', i x H / H') (positions in float32, rounded half up, clamped
// by the replicated border).
std::vector<float> RemapNearest(const std::vector<float>& plane, int w, int h, int w2, int h2) {
    const cv::Mat src(h, w, CV_32FC1, const_cast<float*>(plane.data()));
    cv::Mat mx(h2, w2, CV_32FC1), my(h2, w2, CV_32FC1), out;
    const float rx = float(w) / float(w2), ry = float(h) / float(h2);
    for (int i = 0; i < h2; ++i)
        for (int j = 0; j < w2; ++j) {
            mx.at<float>(i, j) = float(std::floor(double(float(j) * rx) + 0.5));
            my.at<float>(i, j) = float(std::floor(double(float(i) * ry) + 0.5));
        }
    cv::remap(src, out, mx, my, cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return std::vector<float>(out.ptr<float>(0), out.ptr<float>(0) + std::size_t(w2) * h2);
}

}  // namespace

TEST(GeomopInterp, MethodsMatchFloat64ModelsAtWholeHalfAndEdgePositions) {
    const int w = 23, h = 17;
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), w, h, 1, 11);
        const auto plane = Plane(*src, 0);
        std::vector<double> pts = {3,         2,   2.5,    3.5,   0,       0,       w,    3.5,  w,    h,
                                   w + 0.001, 3.5, -0.001, 2,     4.5,     0,       4.49, 0,    -3.2, 5.0,
                                   0.5,       0.5, w - 1,  h - 1, w - 0.5, h - 0.5, 1.25, 15.75};
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> ux(-1.0, w + 1.0), uy(-1.0, h + 1.0);
        for (int i = 0; i < 60; ++i) pts.push_back(ux(rng)), pts.push_back(uy(rng));
        const auto dir = lumivex::test::MakeTempDir("geomop-pts");
        WriteFile(dir / "pts.f64", pts.data(), pts.size() * sizeof(double));
        for (int m = 0; m <= 4; ++m) {
            CInterp interp(CInterp::Method(m), src.get(), 0);
            EXPECT_EQ(interp.HasRowTable(), kind.policy != CVmManager::AllocationPolicy::FixedSize);
            std::vector<float> got;
            for (std::size_t i = 0; i < pts.size(); i += 2) got.push_back(interp.Do(pts[i], pts[i + 1], 0));
            const auto want = Oracle("interp", plane, h, w, {std::to_string(m), (dir / "pts.f64").string()});
            ExpectClose(got, want, 2e-6, std::string(kind.name) + " method " + std::to_string(m));
            // Whole positions give the pixel itself (Lanczos up to its sine terms).
            EXPECT_NEAR(interp.Do(3, 2, 0), plane[2 * w + 3], m >= 2 && m <= 3 ? 1e-3 : 0.0) << m;
        }
        // Refused positions give 0.0; nearest never refuses.
        CInterp bilinear(CInterp::BILINEAR, src.get(), 0);
        EXPECT_EQ(bilinear.Do(w + 0.001, 3.5, 0), 0.0f);
        EXPECT_EQ(bilinear.Do(w, 3.5, 0), bilinear.Do(w - 1, 3.5, 0));
        CInterp nearest(CInterp::NEAREST, src.get(), 0);
        EXPECT_EQ(nearest.Do(-3.2, 5.0, 0), plane[5 * w + 0]);
        EXPECT_EQ(nearest.Do(4.5, 0, 0), plane[5]);
        EXPECT_EQ(nearest.Do(4.49, 0, 0), plane[4]);
        CInterp none(CInterp::NONE, src.get(), 0);
        EXPECT_EQ(none.Do(3.5, 2.5, 0), 0.0f);
    }
}

// A flat plane stays flat to one unit in the last place through the point
// sampler and the row fetch, on both stores, at whole, half and arbitrary
// fractions: each axis's Lanczos weights are divided by their sum
// (unnormalised, half-way between pixels Lanczos-2 gives 1.038 times the
// level and Lanczos-3 0.989 times); Keys' weights sum to 1 by themselves.
TEST(GeomopInterp, FlatPlaneStaysFlatThroughEverySeparableMethod) {
    const float level = 100.0f;
    const float ulp = std::nextafter(level, 1e4f) - level;
    const double points[][2] = {{10.5, 10.5}, {10.5, 3.0}, {0.25, 20.75}, {7.125, 0.5}, {19.9, 13.3}, {3.0, 4.0}};
    for (const auto& kind : kStores) {
        CZylImage flat(Manager(kind), DataTypeReal32, 21, 21, 1, 1.0, 0.0, 1);
        ASSERT_TRUE(flat.Fill(0, level));
        for (const CInterp::Method m : {CInterp::LANCZOS2, CInterp::LANCZOS3, CInterp::BICUBIC}) {
            SCOPED_TRACE(std::string(kind.name) + " method " + std::to_string(int(m)));
            CInterp interp(m, &flat, 0);
            for (const auto& p : points) EXPECT_NEAR(interp.Do(p[0], p[1], 0), level, ulp) << p[0] << ", " << p[1];
            // The row fetch, shifted by a fraction and turned by 17 degrees.
            for (const double turn : {0.0, 17.0}) {
                const double r = turn * 3.141592653589793 / 180.0;
                CInterp rows(m);
                rows.SetBParam(turn == 0.0 ? CInterp::SHIFT_FLOAT : CInterp::SHIFT_ROTATE, &flat, 0.625, 19.625, 0,
                               -1.0f, 0, std::sin(r), std::cos(r), 1.0, 0);
                for (const double y : {10.5, 2.0, 17.375}) {
                    float row[19];
                    rows.GetBLine(y, row);
                    for (int k = 0; k < 19; ++k)
                        if (row[k] != -1.0f) EXPECT_NEAR(row[k], level, ulp) << turn << " row " << y << " at " << k;
                }
            }
        }
    }
}

TEST(GeomopInterp, Names) {
    struct Case {
        const char* name;
        CInterp::Method method;
    } cases[] = {{"bicubic", CInterp::BICUBIC},   {"Nearest", CInterp::NONE}, {"NEARESTNEIGHBOR", CInterp::NEAREST},
                 {"lanczos3", CInterp::LANCZOS3}, {"", CInterp::NONE},        {"Bilinearx", CInterp::NONE}};
    for (const auto& c : cases) EXPECT_EQ(CInterp::GetMethod(c.name), c.method) << c.name;
    EXPECT_EQ(CInterp::GetString(CInterp::NONE), "");
    EXPECT_EQ(CInterp::GetString(CInterp::Method(5)), "");
    EXPECT_EQ(CInterp::GetString(CInterp::LANCZOS2), "ランチョス2(4x4)");
    EXPECT_EQ(CInterp::GetEngString(CInterp::NEAREST), "NearestNeighbor");
}

TEST(GeomopInterp, PixelQueries) {
    auto m = Manager(kStores[0]);
    auto src = zyltest::MakeImage(m, 9, 7, 3, 3);
    CInterp q(CInterp::BILINEAR);
    q.SetBParam(src.get(), 2.5, 0.0, 0.0, 1.0, 1.0, 0, 2, -7.0f);
    int outside = 0;
    double sx = 0, sy = 0;
    EXPECT_EQ(q.GetBPixelGrayRaw(0, 0, &outside, &sx, &sy), -7.0f);
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(sx, -2.5);
    EXPECT_EQ(sy, 0.0);
    // Selector 2 reads plane 2; whole positions read the pixel directly.
    q.SetBParam(src.get(), -2.0, -3.0, 0.0, 1.0, 1.0, 0, 2, -7.0f);
    EXPECT_EQ(q.GetShiftMethod(), CInterp::SHIFT_INT);
    EXPECT_EQ(q.GetBPixelGrayRaw(0, 0, &outside, nullptr, nullptr), src->GetPixelGrayRaw(2, 3, 2));
    EXPECT_EQ(outside, 0);
    // Selector -1 mixes the three planes.
    q.SetBParam(src.get(), -2.0, -3.0, 0.0, 1.0, 1.0, 0, -1, -7.0f);
    const double mix = 0.299 * src->GetPixelGrayRaw(2, 3, 0) + 0.587 * src->GetPixelGrayRaw(2, 3, 1) +
                       0.114 * src->GetPixelGrayRaw(2, 3, 2);
    EXPECT_EQ(q.GetBPixelGrayRaw(0, 0, nullptr, nullptr, nullptr), float(mix));
    // The last column interpolates there and gives its value.
    q.SetBParam(src.get(), -8.0, -1.5, 0.0, 1.0, 1.0, 0, 0, -7.0f);
    EXPECT_EQ(q.GetShiftMethod(), CInterp::SHIFT_FLOAT);
    const float a = src->GetPixelGrayRaw(8, 1, 0), b = src->GetPixelGrayRaw(8, 2, 0);
    EXPECT_FLOAT_EQ(q.GetBPixelGrayRaw(0, 0, nullptr, nullptr, nullptr), float(0.5 * a + 0.5 * b));
}

// The row fetch's layouts: kinds, selectors, normalisation and median flags
// against a model built from single pixel reads.
TEST(GeomopRowFetch, Layouts) {
    for (const auto& kind : kStores) {
        auto m = Manager(kind);
        auto colour = zyltest::MakeImage(m, 5, 4, 3, 21);
        colour->SetLevel(1, 100.0, 600.0);
        auto mono = zyltest::MakeImage(m, 5, 4, 1, 22);
        const float out = -9.0f;
        std::vector<float> p(16, 1e9f), q(16, 1e9f), r(16, 1e9f);

        // Whole-pixel kind, start -3, end 7, row inside, selector -1.
        CInterp in(CInterp::BILINEAR);
        in.SetBParam(CInterp::SHIFT_INT, colour.get(), -3.0, 7.0, 0, out, -1, 0.0, 1.0, 1.0, 0);
        in.GetBLine(2.0, p.data(), q.data(), r.data());
        for (int k = 0; k < 10; ++k) {
            const int c = k - 3;
            const bool inside = c >= 0 && c < 5;
            EXPECT_EQ(p[k], inside ? colour->GetPixelGrayRaw(c, 2, 0) : out) << kind.name << k;
            EXPECT_EQ(q[k], inside ? colour->GetPixelGrayRaw(c, 2, 1) : out) << kind.name << k;
            EXPECT_EQ(r[k], inside ? colour->GetPixelGrayRaw(c, 2, 2) : out) << kind.name << k;
        }
        EXPECT_EQ(p[10], 1e9f);
        // The row at the height: all outside.
        in.GetBLine(4.0, p.data(), q.data(), r.data());
        for (int k = 0; k < 10; ++k) EXPECT_EQ(r[k], out);

        // Whole-pixel, normalised, selector 0: p carries the luminance mix of
        // the normalised samples, q and r stay untouched.
        std::fill(q.begin(), q.end(), 1e9f);
        in.SetBParam(CInterp::SHIFT_INT, colour.get(), 0.0, 5.0, 1, out, 0, 0.0, 1.0, 1.0, 0);
        in.GetBLine(1.0, p.data(), q.data(), r.data());
        for (int c = 0; c < 5; ++c) {
            float s[3];
            for (int i = 0; i < 3; ++i)
                s[i] = (colour->GetPixelGrayRaw(c, 1, i) - float(colour->GetLevelMin(i))) *
                       float(255.0 / colour->GetLevelRange(i));
            EXPECT_EQ(p[c], float(0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2])) << c;
            EXPECT_EQ(q[c], 1e9f);
        }

        // Monochrome, selector -1, normalised fractional kind: three equal
        // outputs on plane 0's level range.
        in.SetBParam(CInterp::SHIFT_FLOAT, mono.get(), -0.5, 3.0, 1, out, -1, 0.0, 1.0, 1.0, 0);
        in.GetBLine(1.25, p.data(), q.data(), r.data());
        EXPECT_EQ(p[0], out);
        CInterp ref(CInterp::BILINEAR, mono.get(), 0);
        for (int k = 1; k < 4; ++k) {
            const double v = ref.Do(k - 0.5, 1.25, 0);
            const float want = float((v - mono->GetLevelMin(0)) / mono->GetLevelRange(0) * 255.0);
            EXPECT_EQ(p[k], want) << k;
            EXPECT_EQ(q[k], want);
            EXPECT_EQ(r[k], want);
        }
        // y beyond height - 1: the whole row is outside.
        in.GetBLine(4 - 0.5, p.data(), q.data(), r.data());
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], out);

        // Rotation kind with sine 0 reproduces the fractional kind except at
        // x = width - 1 + 0.25 (inclusive test at width - 1).
        CInterp fr(CInterp::BILINEAR), ro(CInterp::BILINEAR);
        fr.SetBParam(CInterp::SHIFT_FLOAT, mono.get(), -0.75, 5.25, 0, out, 0, 0.0, 1.0, 1.0, 0);
        ro.SetBParam(CInterp::SHIFT_ROTATE, mono.get(), -0.75, 5.25, 0, out, 0, 0.0, 1.0, 1.0, 0);
        std::vector<float> a(8), b(8);
        fr.GetBLine(2.0, a.data());
        ro.GetBLine(2.0, b.data());
        for (int k = 0; k < 6; ++k) EXPECT_EQ(b[k], k == 5 ? out : a[k]) << k;
        EXPECT_NE(a[5], out);

        // Median forms: P = 3 planes of width values and flags.
        std::vector<float> mv(15);
        std::vector<int> mf(15);
        CInterp med(CInterp::BILINEAR);
        med.SetBParam(CInterp::SHIFT_INT, colour.get(), -2.0, 5 - 3.0, 0, out, 3, 0.0, 1.0, 1.0, 0);
        med.GetBLineMed(-1.0, mv.data(), mf.data());
        for (int k = 0; k < 15; ++k) EXPECT_TRUE(mv[k] == out && mf[k] == 0) << k;
        med.GetBLineMed(3.0, mv.data(), mf.data());
        for (int pl = 0; pl < 3; ++pl)
            for (int k = 0; k < 5; ++k) {
                const int c = k - 2;
                EXPECT_EQ(mf[pl * 5 + k], c >= 0 ? 1 : 0);
                EXPECT_EQ(mv[pl * 5 + k], c >= 0 ? colour->GetPixelGrayRaw(c, 3, pl) : out);
            }
        // Half-open rotation test: sx = width - 0.5 is inside for the median
        // form, outside for GetBLine.
        CInterp mr(CInterp::BILINEAR), gr(CInterp::BILINEAR);
        mr.SetBParam(CInterp::SHIFT_ROTATE, mono.get(), 4.5, 4.5, 0, out, 1, 0.0, 1.0, 1.0, 0);
        gr.SetBParam(CInterp::SHIFT_ROTATE, mono.get(), 4.5, 5.5, 0, out, 0, 0.0, 1.0, 1.0, 0);
        float one = 0;
        int flag = 0;
        mr.GetBLineMed(1.0, &one, &flag);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(one, mono->GetPixelGrayRaw(4, 1, 0));
        gr.GetBLine(1.0, &one);
        EXPECT_EQ(one, out);
    }
}

// A block-stored source has no row table: its row fetch pins the rows of
// each y once and must give the bits of the whole-plane source's fetch and
// of single samples, for every method, at the top and bottom rows, at the
// height itself and beyond it.
TEST(GeomopRowFetch, BlockStoredRowsGiveTheBitsOfTheWholePlane) {
    const int w = 13, h = 9;
    auto blocks = zyltest::MakeImage(Manager(kStores[0]), w, h, 3, 41);
    auto whole = zyltest::MakeImage(Manager(kStores[1]), w, h, 3, 41);
    ASSERT_EQ(zyltest::Read(*blocks), zyltest::Read(*whole));
    const double ys[] = {0.0, 0.4, 3.75, h - 1.0, h - 0.5, double(h), h + 0.25, -0.5};
    for (int m = 0; m <= 4; ++m) {
        const auto method = CInterp::Method(m);
        CInterp fb(method), fw(method);
        fb.SetBParam(CInterp::SHIFT_FLOAT, blocks.get(), -1.75, w + 0.25, 0, -3.0f, 3, 0.0, 1.0, 1.0, 0);
        fw.SetBParam(CInterp::SHIFT_FLOAT, whole.get(), -1.75, w + 0.25, 0, -3.0f, 3, 0.0, 1.0, 1.0, 0);
        const CInterp point(method, blocks.get(), 0);
        const int n = int(std::floor(w + 0.25) - std::floor(-1.75)) + 1;
        for (const double y : ys) {
            SCOPED_TRACE("method " + std::to_string(m) + " y " + std::to_string(y));
            std::vector<float> vb(std::size_t(n) * 3), vw(vb.size());
            std::vector<int> flb(vb.size()), flw(vb.size());
            fb.GetBLineMed(y, vb.data(), flb.data());
            fw.GetBLineMed(y, vw.data(), flw.data());
            EXPECT_EQ(zyltest::Bits(vb), zyltest::Bits(vw));
            EXPECT_EQ(flb, flw);
            for (int k = 0; k < n; ++k)
                if (flb[std::size_t(k)]) EXPECT_EQ(vb[std::size_t(k)], point.Do(-1.75 + k, y, 0)) << k;
        }
    }
}

// Resolution change: the row path of DoChange and CInterp::Do against scipy
// at (j x W / W', i x H / H'); nearest against OpenCV's remap; the own
// bilinear and bicubic against numpy models of their rules.
TEST(GeomopResolution, RowPathsAgainstOracles) {
    RegisterGeometryEnums();
    struct Size {
        int w, h;
    } sizes[] = {{61, 17}, {18, 11}, {37, 23}, {74, 46}};
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), 37, 23, 1, 31);
        const auto plane = Plane(*src, 0);
        for (const auto& s : sizes) {
            const std::string what = std::string(kind.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
            CImgResolution bil;
            static_cast<CZylImage&>(bil) = *src;
            ASSERT_EQ(bil.DoChange(src.get(), s.w, s.h, CInterp::BILINEAR, 0), 1);
            ASSERT_EQ(bil.GetWidth(), s.w);
            ExpectClose(Plane(bil, 0), Oracle("map_coords", plane, 23, 37, {std::to_string(s.w), std::to_string(s.h)}),
                        1e-5, what + " DoChange bilinear");

            CImgResolution nn;
            static_cast<CZylImage&>(nn) = *src;
            ASSERT_EQ(nn.DoChange(src.get(), s.w, s.h, CInterp::NEAREST, 0), 1);
            EXPECT_EQ(FirstDifference(Plane(nn, 0), RemapNearest(plane, 37, 23, s.w, s.h)), "") << what << " nearest";

            CImgResolution own;
            static_cast<CZylImage&>(own) = *src;
            ASSERT_EQ(own.Bilinear(src.get(), s.w, s.h, 0), 1);
            EXPECT_EQ(FirstDifference(Plane(own, 0), Oracle("bilinear_own", plane, 23, 37,
                                                            {std::to_string(s.w), std::to_string(s.h)})),
                      "")
                << what << " Bilinear";

            CImgResolution cub;
            static_cast<CZylImage&>(cub) = *src;
            ASSERT_EQ(cub.Bicubic(src.get(), s.w, s.h, 0), 1);
            EXPECT_EQ(FirstDifference(Plane(cub, 0),
                                      Oracle("bicubic_own", plane, 23, 37, {std::to_string(s.w), std::to_string(s.h)})),
                      "")
                << what << " Bicubic";
        }
    }
}

TEST(GeomopResolution, EdgeCasesAndRefusals) {
    RegisterGeometryEnums();
    for (const auto& kind : kStores) {
        auto src = zyltest::MakeImage(Manager(kind), 10, 10, 1, 41);
        // Doubling with Bilinear: destination column 19 of row 0 continues
        // the line past column 9.
        CImgResolution own;
        static_cast<CZylImage&>(own) = *src;
        ASSERT_EQ(own.Do(src.get(), 20, 20, 0), 1);
        EXPECT_FLOAT_EQ(own.GetPixelGrayRaw(19, 0, 0),
                        1.5f * src->GetPixelGrayRaw(9, 0, 0) - 0.5f * src->GetPixelGrayRaw(8, 0, 0));
        // Halving with Bicubic is a plain subsample.
        CImgResolution half;
        static_cast<CZylImage&>(half) = *src;
        ASSERT_EQ(half.Bicubic(src.get(), 5, 5, 0), 1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(half.GetPixelGrayRaw(x, y, 0), src->GetPixelGrayRaw(2 * x, 2 * y, 0));
        // Method NONE: the size changes and every pixel is 0.0 on both paths.
        CImgResolution none;
        static_cast<CZylImage&>(none) = *src;
        ASSERT_EQ(none.DoChange(src.get(), 7, 3, CInterp::NONE, 0), 1);
        EXPECT_EQ(Plane(none, 0), std::vector<float>(21, 0.0f));
        // Ratio 1 returns the source pixels.
        for (int m = 0; m <= 4; ++m) {
            CImgResolution same;
            static_cast<CZylImage&>(same) = *src;
            ASSERT_EQ(same.DoChange(src.get(), 10, 10, CInterp::Method(m), 0), 1);
            const auto got = Plane(same, 0), want = Plane(*src, 0);
            for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << m;
        }
        // Sizes below 1 are refused with nothing recorded and nothing changed.
        const auto before = Plane(*src, 0);
        for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, -3}}) {
            CImgResolution bad;
            static_cast<CZylImage&>(bad) = *src;
            const auto head = bad.HistoryNode();
            EXPECT_EQ(bad.DoChange(src.get(), w, h, CInterp::BILINEAR, 0), 0);
            EXPECT_EQ(bad.Bilinear(src.get(), w, h, 0), 0);
            EXPECT_EQ(bad.Bicubic(src.get(), w, h, 0), 0);
            EXPECT_EQ(bad.GetWidth(), 10);
            EXPECT_EQ(bad.HistoryNode(), head);
            EXPECT_EQ(Plane(bad, 0), before);
        }
        // A one-pixel-wide source repeats its column.
        auto thin = zyltest::MakeImage(Manager(kind), 1, 6, 1, 42);
        CImgResolution wide;
        static_cast<CZylImage&>(wide) = *thin;
        ASSERT_EQ(wide.Bilinear(thin.get(), 4, 6, 0), 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(wide.GetPixelGrayRaw(x, y, 0), thin->GetPixelGrayRaw(0, y, 0));
    }
}

// The row fetch of every kind, form and selector, with and without
// normalisation, against the numpy model of the oracle script.
TEST(GeomopRowFetch, AgainstNumpyModel) {
    struct Case {
        char form;  // '3' three outputs, '1' one output, 'm' median
        CInterp::ShiftMethod kind;
        double x0, x1;
        int normalize, selector;
        double degrees, y;
        bool colour;
    } cases[] = {
        {'3', CInterp::SHIFT_INT, -3, 7, 0, -1, 0, 2, true},
        {'3', CInterp::SHIFT_INT, -3, 7, 1, 0, 0, 2, true},
        {'3', CInterp::SHIFT_INT, 2, 12, 1, -1, 0, 5, false},
        {'3', CInterp::SHIFT_INT, -3, 7, 0, -1, 0, 7, true},
        {'1', CInterp::SHIFT_INT, -2, 11, 0, 1, 0, 3, true},
        {'1', CInterp::SHIFT_INT, -2, 11, 0, -1, 0, 3, true},
        {'3', CInterp::SHIFT_FLOAT, -0.5, 3, 1, -1, 0, 1.25, false},
        {'3', CInterp::SHIFT_FLOAT, -2.25, 10.75, 1, 0, 0, 2.6, true},
        {'3', CInterp::SHIFT_FLOAT, -2.25, 10.75, 0, -1, 0, 6.5, true},
        {'1', CInterp::SHIFT_FLOAT, -1.5, 8.5, 0, 2, 0, 0.3, true},
        {'3', CInterp::SHIFT_ROTATE, -3.5, 11.5, 1, -1, 20, 2.2, true},
        {'3', CInterp::SHIFT_ROTATE, -3.5, 11.5, 0, 1, 20, 2.2, true},
        {'1', CInterp::SHIFT_ROTATE, -3.5, 11.5, 0, 0, -35, 4.0, false},
        {'1', CInterp::SHIFT_ROTATE, -3.5, 11.5, 0, -1, 20, 2.2, true},
        {'m', CInterp::SHIFT_INT, -2, 6, 0, 3, 0, 3, true},
        {'m', CInterp::SHIFT_INT, -2, 6, 0, 3, 0, -1, true},
        {'m', CInterp::SHIFT_FLOAT, -1.5, 7.5, 0, 3, 0, 4.5, true},
        {'m', CInterp::SHIFT_ROTATE, -2, 10, 0, 3, 15, 3, true},
        {'m', CInterp::SHIFT_ROTATE, -2, 10, 0, 1, -50, 3, false},
    };
    for (const auto& kind : kStores) {
        auto colour = zyltest::MakeImage(Manager(kind), 9, 7, 3, 101);
        colour->SetLevel(1, 100.0, 600.0);
        colour->SetLevel(2, -20.0, 300.0);
        auto mono = zyltest::MakeImage(Manager(kind), 9, 7, 1, 102);
        mono->SetLevel(0, 50.0, 700.0);
        const float outside = -9.5f;
        for (const auto& c : cases) {
            CZylImage* img = c.colour ? colour.get() : mono.get();
            const double rad = c.degrees * 3.141592653589793 / 180.0;
            const double s = c.degrees == 0 ? 0.0 : std::sin(rad), co = c.degrees == 0 ? 1.0 : std::cos(rad);
            CInterp in(CInterp::BILINEAR);
            in.SetBParam(c.kind, img, c.x0, c.x1, c.normalize, outside, c.selector, s, co, 1.0, 0);
            const int n = int(std::floor(c.x1) - std::floor(c.x0));
            std::vector<float> got;
            if (c.form == 'm') {
                const int m = n + 1;
                std::vector<float> values(std::size_t(m) * c.selector, 1e30f);
                std::vector<int> flags(values.size(), 7);
                in.GetBLineMed(c.y, values.data(), flags.data());
                got = values;
                for (int f : flags) got.push_back(float(f));
            } else {
                std::vector<float> p(std::size_t(n), 1e30f), q(p), r(p);
                if (c.form == '3')
                    in.GetBLine(c.y, p.data(), q.data(), r.data());
                else
                    in.GetBLine(c.y, p.data());
                got = p;
                if (c.form == '3') got.insert(got.end(), q.begin(), q.end()), got.insert(got.end(), r.begin(), r.end());
            }
            std::string mins, ranges;
            for (int i = 0; i < 3; ++i) {
                const int pl = c.colour ? i : 0;
                mins += (i ? "," : "") + Num(img->GetLevelMin(pl));
                ranges += (i ? "," : "") + Num(img->GetLevelRange(pl));
            }
            const auto want = Oracle("rowfetch", zyltest::Read(*img), 7, 9,
                                     {std::string(1, c.form), std::to_string(int(c.kind)), Num(c.x0), Num(c.x1),
                                      std::to_string(c.normalize), Num(outside), std::to_string(c.selector), Num(s),
                                      Num(co), Num(c.y), c.colour ? "1" : "0", mins, ranges});
            ExpectClose(got, want, 1e-6,
                        std::string(kind.name) + " form " + c.form + " kind " + std::to_string(int(c.kind)) +
                            " selector " + std::to_string(c.selector) + " y " + Num(c.y));
        }
    }
}
