// The planetary projection, the H-alpha adjustment and the self flat by
// name: each executor against its class called directly with the converted
// arguments (bit for bit), the cleared and resized destination of the
// projection, the levels the H-alpha curve starts from, the self flat's cut
// and the refusals with the destination untouched.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ImgSelfFlat.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

namespace spi = lumivex::spi;

// A bright disc on a faint noisy sky.
std::unique_ptr<CZylImage> Planet(int planes) {
    const auto noise = Noise(40, 32, planes, 71, 0, 100);
    return MakeImage(
        40, 32, planes,
        [&](int x, int y, int p) {
            const double r2 = (x - 20.0) * (x - 20.0) + (y - 16.0) * (y - 16.0);
            return noise->GetPixelGrayRaw(x, y, p) + (r2 < 100.0 ? 800.0f - float(r2) * 3.0f : 0.0f);
        },
        0.0f, 1000.0f);
}

Params Projection(int w, int h) {
    return Params()
        .set("width", w)
        .set("height", h)
        .set("center_x", 20.0)
        .set("center_y", 16.0)
        .set("radius", 10.0)
        .set("center_latitude", 20.0)
        .set("roll", 15.0);
}

TEST(ProjectionOps, PlanetaryProjectionClearsAndProjects) {
    const auto src = Planet(3);
    for (const auto& [flattening, ratio] : std::vector<std::pair<double, double>>{{-1.0, 1.0}, {0.1, 0.9}}) {
        Params params = Projection(40, 32);
        if (flattening >= 0) params.set("flattening", flattening);
        // Same size: the destination keeps its memory but is cleared first.
        auto a = Copy(*src), b = Copy(*src);
        ASSERT_EQ(
            spi::execute_planetary_projection(a.get(), src.get(), Resolved("planetary_projection", params), nullptr),
            R::Success);
        ASSERT_TRUE(b->Fill(-1, 0.0));
        lumivex::LentImage<CImgExpansion>(*b)->Do(src.get(), 20.0, 16.0, 10.0, 20.0, 15.0, ratio, 0, nullptr, 0);
        EXPECT_EQ(Difference(*a, *b), "") << flattening;
        EXPECT_EQ(a->GetPixelGrayRaw(0, 0, 1), 0.0f) << "outside the disc";
    }
    // Another size: the projection's own.
    CZylImage out;
    ASSERT_EQ(Registry().execute_unary("planetary_projection", &out, src.get(), Projection(48, 36).set("grid", true),
                                       nullptr),
              R::Success);
    EXPECT_EQ(out.GetWidth(), 48);
    EXPECT_EQ(out.GetHeight(), 36);
    EXPECT_EQ(out.GetPlanes(), 3);
    EXPECT_EQ(out.HistoryNode()->name(), "planetary_projection");
}

TEST(ProjectionOps, HalphaStartsFromTheSourcesLevels) {
    const auto src = Planet(3);
    for (int p = 0; p < 3; ++p) ASSERT_TRUE(src->SetLevel(p, 10.0 * p, 900.0 - 50.0 * p));
    const Params plain = Params().set("threshold", 20.0).set("brightness", 1.5);
    // Without max_mag the destination takes the source's levels plane by
    // plane; with it the levels of the source's extremes.
    for (const bool mag : {false, true}) {
        const Params params = mag ? Params(plain).set("max_mag", 0.8) : plain;
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        for (int p = 0; p < 3; ++p) {
            ASSERT_TRUE(a->SetLevel(p, 0.0, 1000.0));
            ASSERT_TRUE(b->SetLevel(p, 0.0, 1000.0));
        }
        ASSERT_EQ(Registry().execute_unary("halpha_adjustment", a.get(), s.get(), params, nullptr), R::Success);
        {
            lumivex::LentImage<CImgToneCurve> lent(*b);
            auto& curve = *lent;
            if (mag) {
                curve.DoHAlphaLevel(0.8, s.get());
            } else {
                for (int p = 0; p < 3; ++p) {
                    ASSERT_TRUE(curve.SetLevelMin(p, 10.0 * p));
                    ASSERT_TRUE(curve.SetLevelMax(p, 900.0 - 50.0 * p));
                }
            }
            curve.DoHAlpha(0.2, 1.5, s.get(), nullptr, 0);
        }
        EXPECT_EQ(Difference(*a, *b), "") << mag;
        EXPECT_NE(Difference(*a, *src), "") << mag;
    }
}

TEST(ProjectionOps, SelfFlatCutWithinTheDisplaySpan) {
    auto src = Noise(64, 48, 3, 72, 1000, 5000);
    ASSERT_TRUE(src->SetLevel(1, 1500.0, 4000.0));
    // Levels 1000 .. 5000 over the planes: 3000 is halfway, 500 lies an
    // eighth below the span and is taken as its distance.
    EXPECT_DOUBLE_EQ(spi::self_flat_level(*src, 3000.0), 0.5);
    EXPECT_DOUBLE_EQ(spi::self_flat_level(*src, 500.0), 0.125);
    auto a = Copy(*src), b = Copy(*src);
    ASSERT_EQ(Registry().execute_unary("self_flat", a.get(), src.get(),
                                       Params().set("radius", 10.0).set("level_max", 3000.0), nullptr),
              R::Success);
    ASSERT_EQ(lumivex::LentImage<CImgSelfFlat>(*b)->Do(0.1, 0.5, src.get(), nullptr), 1);
    EXPECT_EQ(Difference(*a, *b), "");
    EXPECT_NE(Difference(*a, *src), "");
}

// Each refusal leaves the destination as it was and records no step.
TEST(ProjectionOps, RefusalsLeaveTheDestination) {
    const auto src = Planet(1);
    struct Refusal {
        std::string what, op;
        Params params;
        CZylImage* source;
    };
    const std::vector<Refusal> cases = {
        {"no width", "planetary_projection", Projection(0, 32), src.get()},
        {"a negative height", "planetary_projection", Projection(40, -2), src.get()},
    };
    for (const auto& c : cases) {
        auto dst = Copy(*c.source);
        const auto before = dst->HistoryNode();
        EXPECT_EQ(Registry().execute_unary(c.op, dst.get(), c.source, c.params, nullptr), R::InvalidParameters)
            << c.what;
        EXPECT_EQ(Difference(*dst, *c.source), "") << c.what;
        EXPECT_EQ(dst->HistoryNode(), before) << c.what;
    }
}

}  // namespace
}  // namespace spitest
