// The correction, Laplacian-edge and rotational filters and the colour shift
// by name: each executor against its class called directly with the
// converted arguments (bit for bit), the refusals, the false-colour
// correction of a single plane, and the colour shift against the composite
// of its planes and as a translation by whole pixels.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"
#include "small/SmallExecutors.h"

#include "qorimg/ImgFilter.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/ImgRotational.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

using Misc = CImgFilterMisc;
namespace spi = lumivex::spi;
using Executor = R (*)(CZylImage*, CZylImage*, const Params&, lumivex::ImageProcExecuteContext*);

struct Case {
    std::string op;
    Params params;
    std::function<void(CZylImage& dst, CZylImage* src)> direct;
    // Through the executor itself: the registry refuses a null value.
    Executor executor = nullptr;
    int planes = 3;
};

TEST(CorrectionOps, ExecutorsEqualTheirClasses) {
    const auto null = lumivex::ImageParameterValue{};
    const std::vector<Case> cases = {
        {"false_color_correction",
         Params().set("r", 255).set("g", 200).set("b", 180).set("threshold", 15.0).set("weight", 0.8),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Misc>(d)->FalseColorCut(255, 200, 180, 0.15, 0.8, s, nullptr, 0);
         }},
        {"guide_error_correction",
         Params().set("radius", 2.0).set("angle", 30.0).set("brighter", 0.0).set("strength", 0.6),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Misc>(d)->GuideErrorCanceller(2.0, 30.0, 1.0, 0.6, s, nullptr, 0);
         }},
        // The registry's default radius 1 with the hot side alone.
        {"defective_pixel_correction", Params().set("hot_threshold", 20.0),
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<Misc>(d)->NoiseCut(1.0, 0, 0.0, 1, 0.2, s, nullptr, 0); }},
        {"defective_pixel_correction", Params().set("radius", 2.0).set("cool_threshold", null),
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<Misc>(d)->NoiseCut(2.0, 1, 0.0, 0, 0.0, s, nullptr, 0); },
         &spi::execute_defective_pixel_correction},
        {"defective_pixel_correction",
         Params().set("cfa", Enum("CFAPattern", "RGGB")).set("cool_threshold", 10.0).set("hot_threshold", 5.0),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Misc>(d)->CFANoiseCut(CFAPattern::RGGB, 1, 0.1, 1, 0.05, s, nullptr, 0);
         },
         nullptr, 1},
        {"edge_detection", Params().set("type", Enum("EdgeFilterType", "LAPLACIAN1")),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgFilter>(d)->LaplacianFilter(EdgeFilterType::LAPLACIAN1, s, nullptr, 0);
         }},
        {"edge_detection", Params().set("type", Enum("EdgeFilterType", "LAPLACIAN3")),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgFilter>(d)->LaplacianFilter(EdgeFilterType::LAPLACIAN3, s, nullptr, 0);
         }},
        // The classes take 3.1 - strength; a half dark pair stays off.
        {"rotational_gradient",
         Params()
             .set("angle", 3.0)
             .set("strength", 1.0)
             .set("center_x", 11.0)
             .set("center_y", 9.0)
             .set("radius", 2.0)
             .set("highlight_threshold", 220.0)
             .set("highlight_buffer", 10.0)
             .set("brighter", 30.0),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgRttnGrdnt>(d)->Do(3.0, 2.1, 11.0, 9.0, 2.0, 0, 0.0, 0.0, 1, 220.0, 10.0, 1, 30.0, 0,
                                                      s, nullptr, 0);
         }},
        {"rotational_unsharp_masking",
         Params()
             .set("angle", 4.0)
             .set("strength", 2.5)
             .set("step", 3)
             .set("lrgb", true)
             .set("center_x", 12.0)
             .set("center_y", 8.0)
             .set("radius", 1.0)
             .set("dark_threshold", 25.0),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgRUsm>(d)->Do(4.0, 3.1 - 2.5, 3, 1, 12.0, 8.0, 1.0, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0,
                                                 0, 0, s, nullptr, 0);
         }},
        {"contour", Params().set("step", 6).set("proc_outside_of_level", true),
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<Misc>(d)->ContourFilter(6, 1, s, nullptr, 0); }},
        {"contour", Params().set("step", 3).set("proc_outside_of_level", false),
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<Misc>(d)->ContourFilter(3, 0, s, nullptr, 0); }},
    };
    for (const auto& c : cases) {
        const auto src = Noise(24, 18, c.planes, 41, 0, 1000);
        // Some isolated hot and cool pixels for the corrections to find.
        for (int p = 0; p < c.planes; ++p) {
            src->SetPixelGrayRaw(7, 6, 60000.0f, p);
            src->SetPixelGrayRaw(15, 11, 0.0f, p);
        }
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        EXPECT_EQ(c.executor ? c.executor(a.get(), s.get(), c.params, nullptr)
                             : Registry().execute_unary(c.op, a.get(), s.get(), c.params, nullptr),
                  R::Success)
            << c.op;
        c.direct(*b, s.get());
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        EXPECT_NE(Difference(*a, *src), "") << c.op << " changed nothing";
    }
}

// Neither threshold answers 3, the pattern-wise form on a colour image 6;
// the destination stays as it was and no step is recorded.
TEST(CorrectionOps, RefusalsLeaveTheDestination) {
    const auto src = Noise(12, 10, 3, 42, 0, 1000);
    const std::vector<std::pair<Params, R>> cases = {
        {Params().set("radius", 1.5), R::InvalidParameters},
        {Params().set("cfa", Enum("CFAPattern", "RGGB")), R::InvalidParameters},
        {Params().set("cfa", Enum("CFAPattern", "GRBG")).set("hot_threshold", 20.0), R::UnsupportedImage},
    };
    for (const auto& [params, expected] : cases) {
        auto dst = Copy(*src);
        const auto before = dst->HistoryNode();
        EXPECT_EQ(Registry().execute_unary("defective_pixel_correction", dst.get(), src.get(), params, nullptr),
                  expected)
            << params.size();
        EXPECT_EQ(Difference(*dst, *src), "");
        EXPECT_EQ(dst->HistoryNode(), before);
    }
}

// A type that is none of the three Laplacians answers 3 with nothing done.
TEST(CorrectionOps, EdgeTypeOutsideItsValuesIsRefused) {
    const auto src = Noise(12, 10, 1, 44, 0, 1000);
    auto dst = Copy(*src);
    const auto before = dst->HistoryNode();
    EXPECT_EQ(spi::execute_edge_detection(dst.get(), src.get(), Params().set("type", 7), nullptr),
              R::InvalidParameters);
    EXPECT_EQ(Difference(*dst, *src), "");
    EXPECT_EQ(dst->HistoryNode(), before);
}

// A single plane has no false colour: the result is the source itself.
TEST(CorrectionOps, FalseColourOfOnePlaneIsTheSource) {
    const auto src = Noise(16, 12, 1, 43, 0, 1000);
    CZylImage out;
    ASSERT_EQ(
        Registry().execute_unary(
            "false_color_correction", &out, src.get(),
            Params().set("r", 255).set("g", 255).set("b", 255).set("threshold", 50.0).set("weight", 1.0), nullptr),
        R::Success);
    EXPECT_EQ(out.GetPlanes(), 1);
    EXPECT_EQ(Pixels(out), Pixels(*src));
}

}  // namespace
}  // namespace spitest

namespace spitest {
namespace {

// A one-plane image of plane p with its levels and the source's centre.
std::unique_ptr<CZylImage> PlaneOf(const CZylImage& src, int p) {
    auto plane = MakeImage(
        src.GetWidth(), src.GetHeight(), 1, [&](int x, int y, int) { return src.GetPixelGrayRaw(x, y, p); },
        src.GetLevelMin(p), src.GetLevelMax(p));
    plane->SetStdCtr(src.GetStdCtr());
    return plane;
}

// Up 0 degrees is the direction 270: red moves by (0, -red), blue by
// (0, -blue), green stays.
TEST(ColorShift, OffsetsAlongTheUpAngle) {
    const auto s = lumivex::spi::color_shift_offsets(0.0, 2.0, -2.0);
    EXPECT_NEAR(s[0][0], 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(s[0][1], -2.0);
    EXPECT_EQ(s[1][0], 0.0);
    EXPECT_EQ(s[1][1], 0.0);
    EXPECT_NEAR(s[2][0], 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(s[2][1], 2.0);
    // 90 degrees up is 360, the same direction as 0: along x.
    const auto t = lumivex::spi::color_shift_offsets(90.0, 1.5, 3.0);
    EXPECT_DOUBLE_EQ(t[0][0], 1.5);
    EXPECT_NEAR(t[2][1], 0.0, 1e-12);
}

// The shift is the composite of the source's three planes with the
// offsets, and the destination keeps the gauge; a grey source is composed
// from three copies of itself.
TEST(ColorShift, EqualsTheCompositeOfItsPlanes) {
    for (int planes : {3, 1}) {
        const auto src = Noise(24, 18, planes, 45, 0, 1000);
        const auto s = lumivex::spi::color_shift_offsets(30.0, 1.5, -1.25);
        CZylImage a;
        ASSERT_EQ(Registry().execute_unary("color_shift", &a, src.get(),
                                           Params().set("up_angle", 30.0).set("red", 1.5).set("blue", -1.25), nullptr),
                  R::Success);
        EXPECT_EQ(a.GetPlanes(), 3);
        const auto r = PlaneOf(*src, 0), g = PlaneOf(*src, planes == 3 ? 1 : 0), b = PlaneOf(*src, planes == 3 ? 2 : 0);
        auto direct = Copy(*src);
        ASSERT_TRUE(direct->ChangePlanes(3));
        int enable[3] = {1, 1, 1};
        lumivex::LentImage<CImgRgbCmpst>(*direct)->Do(r.get(), s[0][0], s[0][1], 0.0, g.get(), s[1][0], s[1][1], 0.0,
                                                      b.get(), s[2][0], s[2][1], 0.0, 1, CInterp::BICUBIC, nullptr,
                                                      enable, 0, "");
        EXPECT_EQ(Pixels(a), Pixels(*direct)) << planes;
        EXPECT_EQ(a.GetColorScrollGaugePA(), 30.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.GetColorScrollGaugePt(i).fx, s[std::size_t(i)][0]) << i;
            EXPECT_EQ(a.GetColorScrollGaugePt(i).fy, s[std::size_t(i)][1]) << i;
        }
    }
}

// Whole-pixel shifts move the planes unchanged: red two columns one way,
// blue two the other, green not at all (interior pixels).
TEST(ColorShift, WholePixelShiftsTranslateThePlanes) {
    const auto src = Noise(24, 18, 3, 46, 0, 1000);
    CZylImage out;
    ASSERT_EQ(Registry().execute_unary("color_shift", &out, src.get(),
                                       Params().set("up_angle", 90.0).set("red", 2.0).set("blue", -2.0), nullptr),
              R::Success);
    const auto moved = [&](int plane, int dx) {
        for (int y = 3; y < 15; ++y)
            for (int x = 4; x < 20; ++x)
                if (out.GetPixelGrayRaw(x, y, plane) != src->GetPixelGrayRaw(x + dx, y, plane)) return false;
        return true;
    };
    EXPECT_TRUE(moved(1, 0));
    const int dx = moved(0, -2) ? -2 : 2;
    EXPECT_TRUE(moved(0, dx));
    EXPECT_TRUE(moved(2, -dx));
}

}  // namespace
}  // namespace spitest
