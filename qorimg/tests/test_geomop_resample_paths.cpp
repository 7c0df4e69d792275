// The resolution change and the rotation by any angle against the
// interpolator sampling one output pixel at a time (the rule both
// operations follow), bit for bit, on both kinds of pixel store, grey and
// colour, odd and one-pixel sizes, with zeros of both signs, an infinity and
// cancelling values in the source; stored digests of the nearest, bilinear
// and bicubic results keep the interpolator itself from drifting. Lanczos,
// whose weights the interpolator divides by their sum: a flat plane stays
// flat, and the samples match a float64 numpy model of the normalised
// weights.
#include "GeomopTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

using namespace geomtest;

namespace {

template <class Op>
std::unique_ptr<Op> Like(const CZylImage& src) {
    auto op = std::make_unique<Op>();
    static_cast<CZylImage&>(*op) = src;
    return op;
}

// +-2^50 every third pixel, with the sign turning each time, along row h/2
// and column w/2: half-way between pixels the outer taps of a cubic cancel
// and what is left is the rounding of the other products, which depends on
// the order of the sums.
float Cancelling(int m) { return m % 3 ? 0.0f : ((m / 3) % 2 ? -1125899906842624.0f : 1125899906842624.0f); }

// A random image with a run of +0, a run of -0, one infinity and the
// cancelling row and column, so that the order of the sums shows in the
// signs of zeros, in where NaN appears and in the low bits of the results.
std::unique_ptr<CZylImage> Source(const StoreKind& kind, int w, int h, int planes, std::uint32_t seed,
                                  bool special = true) {
    auto image = zyltest::MakeImage(Manager(kind), w, h, planes, seed);
    if (special && w * h >= 40) {
        for (int p = 0; p < planes; ++p) {
            for (int x = 0; x < w / 2; ++x) image->SetPixelGrayRaw(x, h / 3, 0.0f, p);
            for (int x = w / 2; x < w; ++x) image->SetPixelGrayRaw(x, h / 3, -0.0f, p);
            image->SetPixelGrayRaw(w - 2, h - 2, std::numeric_limits<float>::infinity(), p);
            for (int x = 0; x < w; ++x)
                if (Cancelling(x) != 0.0f) image->SetPixelGrayRaw(x, h / 2, Cancelling(x), p);
            for (int y = 0; y < h; ++y)
                if (Cancelling(y) != 0.0f) image->SetPixelGrayRaw(w / 2, y, Cancelling(y), p);
        }
    }
    return image;
}

std::vector<float> All(const CZylImage& image) {
    std::vector<float> v;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        const auto plane = Plane(image, p);
        v.insert(v.end(), plane.begin(), plane.end());
    }
    return v;
}

std::uint64_t Digest(const std::vector<float>& v) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint32_t b : zyltest::Bits(v)) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// The resolution change one pixel at a time: column j of row i is Do at
// (float(j) x rx, float(i) x ry), the products in single precision.
std::vector<float> ResolutionOracle(CZylImage& src, int width, int height, CInterp::Method method) {
    const float rx = float(src.GetWidth()) / float(width), ry = float(src.GetHeight()) / float(height);
    std::vector<float> out;
    for (int p = 0; p < src.GetPlanes(); ++p) {
        CInterp interp(method, &src, p);
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j) out.push_back(interp.Do(double(float(j) * rx), double(float(i) * ry), p));
    }
    return out;
}

// The rotation one output row at a time through the interpolator's rotation
// fetch about the source's integer middle.
std::vector<float> RotationOracle(CZylImage& src, double degrees, const double* outside, int dw, int dh,
                                  CInterp::Method method) {
    const double rad = degrees * 3.141592653589793 / 180.0, s = std::sin(rad), c = std::cos(rad);
    const double dx = (dw - src.GetWidth()) * 0.5, dy = (dh - src.GetHeight()) * 0.5;
    const CfPoint saved = src.GetStdCtr();
    src.SetDefaultCenter();
    const int planes = src.GetPlanes();
    std::vector<float> out(std::size_t(dw) * dh * planes);
    for (int p = 0; p < planes; ++p) {
        CInterp interp(method);
        interp.SetBParam(CInterp::SHIFT_ROTATE, &src, -dx, -dx + dw, 0, float(outside[p]), planes == 3 ? p : 0, s, c,
                         1.0, 1);
        for (int i = 0; i < dh; ++i) interp.GetBLine(i - dy, out.data() + (std::size_t(p) * dh + i) * dw);
    }
    src.SetStdCtr(saved);
    return out;
}

struct Shape {
    int w, h, planes;
};
const Shape kShapes[] = {{37, 23, 1}, {29, 17, 3}, {1, 9, 1}, {13, 1, 1}, {64, 40, 1}};

const CInterp::Method kMethods[] = {CInterp::NEAREST,  CInterp::BILINEAR, CInterp::BICUBIC,
                                    CInterp::LANCZOS2, CInterp::LANCZOS3, CInterp::NONE};

bool Pinned(CInterp::Method m) { return m == CInterp::NEAREST || m == CInterp::BILINEAR || m == CInterp::BICUBIC; }

// Digests of the interpolator's results, by case name (nearest, bilinear,
// bicubic); the same on both stores.
const std::map<std::string, std::uint64_t>& Digests() {
    static const std::map<std::string, std::uint64_t> digests = {
#include "geomop_resample_digests.inc"
    };
    return digests;
}

void CheckDigest(const std::string& name, const std::vector<float>& got) {
    const auto it = Digests().find(name);
    if (it == Digests().end()) {
        ADD_FAILURE() << "no digest: {\"" << name << "\", " << Digest(got) << "ull},";
        return;
    }
    EXPECT_EQ(Digest(got), it->second) << name;
}

std::string Name(const char* op, const Shape& s, const std::string& rest, int m) {
    return std::string(op) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) + "x" + std::to_string(s.planes) +
           " " + rest + " m" + std::to_string(m);
}

class GeomopResamplePaths : public ::testing::TestWithParam<Shape> {};

}  // namespace

TEST_P(GeomopResamplePaths, ResolutionChangeEqualsPixelByPixelSampling) {
    RegisterGeometryEnums();
    const Shape shape = GetParam();
    const std::pair<int, int> targets[] = {{std::max(1, shape.w / 2), std::max(1, shape.h / 2)},
                                           {shape.w * 3 / 2, shape.h * 3 / 2},
                                           {shape.w + 5, std::max(1, shape.h - 3)},
                                           {1, 1},
                                           {shape.w, shape.h},
                                           {2 * shape.w + 1, 3},
                                           {2 * shape.w, 2 * shape.h}};
    for (const auto& kind : kStores) {
        auto src = Source(kind, shape.w, shape.h, shape.planes, 71);
        for (const auto& [w, h] : targets)
            for (const CInterp::Method m : kMethods) {
                const std::string name = Name("resolution", shape, std::to_string(w) + "x" + std::to_string(h), int(m));
                auto op = Like<CImgResolution>(*src);
                ASSERT_EQ(op->DoChange(src.get(), w, h, m, 0), 1) << name;
                ASSERT_EQ(op->GetWidth(), w);
                ASSERT_EQ(op->GetHeight(), h);
                const auto got = All(*op);
                EXPECT_EQ(FirstDifference(got, ResolutionOracle(*src, w, h, m)), "") << kind.name << " " << name;
                if (Pinned(m)) CheckDigest(name, got);
            }
    }
}

TEST_P(GeomopResamplePaths, RotationEqualsRowByRowSampling) {
    RegisterGeometryEnums();
    const Shape shape = GetParam();
    struct Turn {
        double degrees;
        int expand;
    } turns[] = {{30.0, 0}, {30.0, 1}, {-47.5, 1}, {123.0, 0}, {200.0, 1}};
    for (const auto& kind : kStores)
        for (const bool sameOutside : {true, false}) {
            if (!sameOutside && shape.planes != 3) continue;
            auto src = Source(kind, shape.w, shape.h, shape.planes, 72);
            const double outside[3] = {-123.25, sameOutside ? -123.25 : 7.5, sameOutside ? -123.25 : 1e6};
            for (const auto& t : turns)
                for (const CInterp::Method m : kMethods) {
                    if (m == CInterp::NONE) continue;
                    const std::string name =
                        Name("rotate", shape,
                             Num(t.degrees) + (t.expand ? " expand" : "") + (sameOutside ? "" : " outsides"), int(m));
                    auto op = Like<CImgRotate>(*src);
                    ASSERT_EQ(op->Do(t.degrees, outside, src.get(), t.expand, m, 0), 1) << name;
                    const auto got = All(*op);
                    EXPECT_EQ(FirstDifference(
                                  got, RotationOracle(*src, t.degrees, outside, op->GetWidth(), op->GetHeight(), m)),
                              "")
                        << kind.name << " " << name;
                    EXPECT_EQ(src->GetStdCtr().fx, -1.0) << name;
                    if (Pinned(m)) CheckDigest(name, got);
                }
        }
}

// Planes wider than a few hundred pixels are turned in column tiles; the
// tiles meet without a seam and give the row-by-row bits, also where the
// widened canvas starts half a pixel off (odd growth) and with a partial
// last tile.
TEST(GeomopRotationTiles, WidePlanesEqualRowByRowSampling) {
    RegisterGeometryEnums();
    const Shape shapes[] = {{517, 37, 1}, {300, 21, 3}};
    for (const Shape& shape : shapes) {
        auto src = Source(kStores[1], shape.w, shape.h, shape.planes, 73);
        const double outside[3] = {-5.5, -5.5, -5.5};
        for (const auto& [degrees, expand] : {std::pair{30.0, 0}, std::pair{-47.5, 1}, std::pair{3.0, 1}})
            for (const CInterp::Method m : {CInterp::BILINEAR, CInterp::BICUBIC, CInterp::LANCZOS3, CInterp::NEAREST}) {
                auto op = Like<CImgRotate>(*src);
                ASSERT_EQ(op->Do(degrees, outside, src.get(), expand, m, 0), 1);
                const std::string name = std::to_string(shape.w) + "x" + std::to_string(shape.h) + " " + Num(degrees) +
                                         (expand ? " expand" : "") + " m" + std::to_string(int(m)) + " canvas " +
                                         std::to_string(op->GetWidth()) + "x" + std::to_string(op->GetHeight());
                EXPECT_EQ(FirstDifference(All(*op),
                                          RotationOracle(*src, degrees, outside, op->GetWidth(), op->GetHeight(), m)),
                          "")
                    << name;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GeomopResamplePaths, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& p) {
                             return std::to_string(p.param.w) + "x" + std::to_string(p.param.h) + "x" +
                                    std::to_string(p.param.planes);
                         });

// A flat plane stays flat through both Lanczos orders, whatever the scale or
// the turn, to one unit in the last place (the weights of each axis are
// divided by their sum; unnormalised, Lanczos-2 brightens by up to 3.8 % and
// Lanczos-3 darkens by up to 1.1 %).
TEST(GeomopLanczos, FlatPlanesStayFlatThroughScalesAndTurns) {
    RegisterGeometryEnums();
    const float level = 1234.5f;
    const float ulp = std::nextafter(level, 2e4f) - level;
    for (const auto& kind : kStores) {
        auto flat = std::make_unique<CZylImage>(Manager(kind), DataTypeReal32, 41, 29, 1, 1.0, 0.0, 1);
        ASSERT_TRUE(flat->Fill(0, level));
        for (const CInterp::Method m : {CInterp::LANCZOS2, CInterp::LANCZOS3}) {
            const auto check = [&](const CZylImage& img, const std::string& what, bool turned) {
                const auto v = Plane(img, 0);
                int bad = 0;
                for (std::size_t i = 0; i < v.size() && bad < 3; ++i) {
                    if (turned && v[i] == -1.0f) continue;  // outside
                    if (!(std::fabs(v[i] - level) <= ulp)) ++bad, ADD_FAILURE() << what << " at " << i << ": " << v[i];
                }
            };
            for (const auto& [w, h] : {std::pair{20, 14}, std::pair{61, 43}, std::pair{29, 20}, std::pair{95, 67}}) {
                auto op = Like<CImgResolution>(*flat);
                ASSERT_EQ(op->DoChange(flat.get(), w, h, m, 0), 1);
                check(*op,
                      std::string(kind.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " m" +
                          std::to_string(int(m)),
                      false);
            }
            for (const double degrees : {30.0, 17.25, -101.0}) {
                auto op = Like<CImgRotate>(*flat);
                const double outside[1] = {-1.0};
                ASSERT_EQ(op->Do(degrees, outside, flat.get(), 1, m, 0), 1);
                check(*op, std::string(kind.name) + " turn " + Num(degrees) + " m" + std::to_string(int(m)), true);
            }
        }
    }
}

// The Lanczos samples of both operations against the float64 numpy model of
// the normalised weights, at the positions the operations sample: the
// resolution change's (float(j) x rx, float(i) x ry) and the turned points
// of the rotation about the integer middle.
TEST(GeomopLanczos, SamplesMatchTheNormalisedNumpyModel) {
    RegisterGeometryEnums();
    const int w = 23, h = 17;
    auto src = zyltest::MakeImage(Manager(kStores[1]), w, h, 1, 81);
    const auto plane = Plane(*src, 0);
    const auto dir = lumivex::test::MakeTempDir("geomop-lanczos");
    for (const CInterp::Method m : {CInterp::LANCZOS2, CInterp::LANCZOS3}) {
        // Enlarged by 31/23 and 25/17: fractions of every kind.
        const int w2 = 31, h2 = 25;
        auto res = Like<CImgResolution>(*src);
        ASSERT_EQ(res->DoChange(src.get(), w2, h2, m, 0), 1);
        const float rx = float(w) / float(w2), ry = float(h) / float(h2);
        std::vector<double> pts;
        for (int i = 0; i < h2; ++i)
            for (int j = 0; j < w2; ++j) pts.push_back(double(float(j) * rx)), pts.push_back(double(float(i) * ry));
        WriteFile(dir / "res.f64", pts.data(), pts.size() * sizeof(double));
        const auto want = Oracle("interp", plane, h, w, {std::to_string(int(m)), (dir / "res.f64").string()});
        const auto got = Plane(*res, 0);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_NEAR(got[k], want[k], 2e-6 * std::max(1.0f, std::fabs(want[k]))) << "resolution m" << m << " " << k;

        // Turned by 30 degrees about (w / 2, h / 2), canvas unchanged.
        const double degrees = 30.0, r = degrees * 3.141592653589793 / 180.0, s = std::sin(r), c = std::cos(r);
        auto rot = Like<CImgRotate>(*src);
        const double outside[1] = {-5.0};
        ASSERT_EQ(rot->Do(degrees, outside, src.get(), 0, m, 0), 1);
        const double cx = w / 2, cy = h / 2;
        std::vector<double> turned;
        std::vector<std::size_t> at;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double sx = cx + c * (x - cx) - s * (cy - y), sy = cy - s * (x - cx) - c * (cy - y);
                if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
                    turned.push_back(sx), turned.push_back(sy), at.push_back(std::size_t(y) * w + x);
            }
        ASSERT_GT(at.size(), std::size_t(w * h / 2));
        WriteFile(dir / "rot.f64", turned.data(), turned.size() * sizeof(double));
        const auto wantTurned = Oracle("interp", plane, h, w, {std::to_string(int(m)), (dir / "rot.f64").string()});
        const auto gotTurned = Plane(*rot, 0);
        ASSERT_EQ(wantTurned.size(), at.size());
        for (std::size_t k = 0; k < at.size(); ++k)
            ASSERT_NEAR(gotTurned[at[k]], wantTurned[k], 2e-6 * std::max(1.0f, std::fabs(wantTurned[k])))
                << "rotation m" << m << " " << k;
    }
}
