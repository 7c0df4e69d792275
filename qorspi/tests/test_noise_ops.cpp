// The noise reductions and smoothers by name: each executor against its
// class called directly with the converted arguments (bit for bit), the
// widened scalars, the mask-size factors, the background brightness of the
// noise cut, and the refusals with the destination untouched; the steps
// that measure a histogram (the noise cut's background, the automatic
// levels) give the same result on every run and on both memory layouts.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace spitest {
namespace {

using Misc = CImgFilterMisc;
using Special = CImgFilterSpecial;
namespace spi = lumivex::spi;

lumivex::ImageParameterValue Sizes(const std::string& names) {
    EnsureCatalogue();
    return lumivex::ImageParameterValue::from_enum_names(names);
}

struct Case {
    std::string op;
    Params params;
    std::function<void(CZylImage& dst, CZylImage* src)> direct;
    int planes = 3;
};

TEST(NoiseOps, ExecutorsEqualTheirClasses) {
    const std::vector<Case> cases = {
        {"lab_denoise",
         Params()
             .set("l_blur_radius", 2.0)
             .set("ab_blur_radius", 15.0)
             .set("l_min_trimmed", 0.5)
             .set("l_max_trimmed", 99.5),
         [](CZylImage& d, CZylImage* s) {
             const auto lab = s->MakeLabPlane2();
             lumivex::LentImage<Misc>(d)->LabDenoise(2.0, 15.0, 0.5, 99.5, s, lab.get(), nullptr, 0);
         }},
        {"nl_means_denoise", Params().set("strength", 0.4).set("threshold", 60.0).set("radius", 1.5),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Misc>(d)->NlMeansDenoise(0.4, 60.0, 1.5, 0, 0, s, nullptr, 0);
         }},
        // A scalar is widened to the three planes.
        {"background_smoothing", Params().set("max", 600.0).set("buffer", 10.0).set("strength", 2.0),
         [](CZylImage& d, CZylImage* s) {
             const double m[3] = {600, 600, 600}, b[3] = {10, 10, 10}, st[3] = {2, 2, 2};
             lumivex::LentImage<Misc>(d)->BkgSmooth(m, b, 0, st, 0.0, s, nullptr, 0);
         }},
        {"background_smoothing",
         Params()
             .set("max", std::vector<double>{500, 700, 900})
             .set("buffer", std::vector<double>{5, 10, 20})
             .set("strength", std::vector<double>{1, 2, 3}),
         [](CZylImage& d, CZylImage* s) {
             const double m[3] = {500, 700, 900}, b[3] = {5, 10, 20}, st[3] = {1, 2, 3};
             lumivex::LentImage<Misc>(d)->BkgSmooth(m, b, 0, st, 0.0, s, nullptr, 0);
         }},
        {"background_smoothing",
         Params()
             .set("max", std::vector<double>{800})
             .set("buffer", std::vector<double>{15})
             .set("strength", std::vector<double>{2.5}),
         [](CZylImage& d, CZylImage* s) {
             const double m[3] = {800, 0, 0}, b[3] = {15, 0, 0}, st[3] = {2.5, 0, 0};
             lumivex::LentImage<Misc>(d)->BkgSmooth(m, b, 0, st, 0.0, s, nullptr, 0);
         },
         1},
        // Percent thresholds become fractions; MEDIUM is the factor 1.5.
        {"nebula_smoothing",
         Params().set("radius", 1.5).set("mask_size", Enum("MaskSize", "MEDIUM")).set("threshold", 20.0),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {1.5, 1.5, 1.5}, t[3] = {0.2, 0.2, 0.2}, f[3] = {1.5, 1.5, 1.5};
             lumivex::LentImage<Special>(d)->NebularSmootherFilter(r, t, f, 0, s, nullptr, 0);
         }},
        {"nebula_smoothing",
         Params()
             .set("radius", std::vector<double>{1.0, 2.0, 0.5})
             .set("mask_size", Sizes("[lumivex.MaskSize.NONE, lumivex.MaskSize.SMALL, lumivex.MaskSize.LARGE]"))
             .set("threshold", std::vector<double>{10.0, 30.0, 5.0}),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {1.0, 2.0, 0.5}, t[3] = {0.1, 0.3, 0.05}, f[3] = {0.0, 1.0, 2.0};
             lumivex::LentImage<Special>(d)->NebularSmootherFilter(r, t, f, 0, s, nullptr, 0);
         }},
    };
    for (const auto& c : cases) {
        // A faint rippled sky (levels 0 .. 1000) for the star tests to pass over.
        const auto noise = Noise(24, 18, c.planes, 51, 0, 1000);
        const auto src = MakeImage(
            24, 18, c.planes,
            [&](int x, int y, int p) { return 300.0f + 0.02f * noise->GetPixelGrayRaw(x, y, p) + float(x + y); }, 0.0f,
            1000.0f);
        // A few stars for the smoother to spare.
        for (int p = 0; p < c.planes; ++p)
            src->SetPixelGrayRaw(9, 7, 990.0f, p), src->SetPixelGrayRaw(16, 12, 970.0f, p);
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        EXPECT_EQ(Registry().execute_unary(c.op, a.get(), s.get(), c.params, nullptr), R::Success) << c.op;
        c.direct(*b, s.get());
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        EXPECT_NE(Difference(*a, *src), "") << c.op << " changed nothing";
    }
}

// The background is the histogram mode of plane 0 on the 0..255 display
// scale: levels 100 .. 1100 with a mode of 350 give 63.75.
TEST(NoiseOps, DenoiseCutsAtTheBackgroundBrightness) {
    auto src = Noise(32, 24, 1, 52, 100, 1100);
    // The extremes fix the histogram's bins at 0.2 wide; 350.1 lies in the
    // one whose lower edge is 350.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; x += 2) src->SetPixelGrayRaw(x, y, 350.1f, 0);
    src->SetPixelGrayRaw(1, 0, 100.0f, 0);
    src->SetPixelGrayRaw(3, 0, 1100.0f, 0);
    float mode = 0;
    lumivex::LentImage<CImgAutoLevel>(*src)->GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
    ASSERT_EQ(mode, 350.0f) << "the fixture's mode";
    const Params params = Params().set("radius", 2.0).set("weight", 0.7).set("laplacian_radius", 2);
    auto a = Copy(*src), b = Copy(*src);
    ASSERT_EQ(Registry().execute_unary("denoise", a.get(), src.get(), params, nullptr), R::Success);
    lumivex::LentImage<Misc>(*b)->NoiseCutWithBrightness(63.75, 2.0, 0.7, 2, src.get(), nullptr, 0);
    EXPECT_EQ(Difference(*a, *b), "");
    EXPECT_NE(Difference(*a, *src), "");
}

TEST(NoiseOps, MaskSizeFactors) {
    const std::vector<std::pair<int, double>> cases = {{0, 0.0}, {1, 1.0}, {2, 1.5}, {3, 2.0}, {4, 1.0}, {-1, 1.0}};
    for (const auto& [number, factor] : cases)
        EXPECT_EQ(spi::mask_size_factor(static_cast<MaskSize>(number)), factor) << number;
}

// The partial rectangle of the context reaches the classes that take one.
TEST(NoiseOps, PartialRectangleIsPassed) {
    const auto src = Noise(24, 18, 1, 53, 0, 1000);
    const CRect part(4, 3, 15, 12);
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&part);
    CRect copy = part;
    auto a = Copy(*src), b = Copy(*src);
    ASSERT_EQ(spi::execute_nl_means_denoise(
                  a.get(), src.get(), Params().set("strength", 0.5).set("threshold", 80.0).set("radius", 1.0), &ctx),
              R::Success);
    lumivex::LentImage<Misc>(*b)->NlMeansDenoise(0.5, 80.0, 1.0, 0, 0, src.get(), &copy, 0);
    EXPECT_EQ(Difference(*a, *b), "");
    auto c = Copy(*src), d = Copy(*src);
    ASSERT_EQ(spi::execute_nebula_smoothing(
                  c.get(), src.get(),
                  Params().set("radius", 2.0).set("mask_size", Enum("MaskSize", "SMALL")).set("threshold", 5.0), &ctx),
              R::Success);
    const double r[3] = {2, 2, 2}, t[3] = {0.05, 0.05, 0.05}, f[3] = {1, 1, 1};
    lumivex::LentImage<Special>(*d)->NebularSmootherFilter(r, t, f, 0, src.get(), &part, 0);
    EXPECT_EQ(Difference(*c, *d), "");
}

// Each refusal leaves the destination as it was and records no step.
TEST(NoiseOps, RefusalsLeaveTheDestination) {
    const std::vector<double> three = {1, 2, 3}, two = {1, 2};
    const auto sizes3 = Sizes("[lumivex.MaskSize.NONE, lumivex.MaskSize.SMALL, lumivex.MaskSize.LARGE]");
    const auto sizes2 = Sizes("[lumivex.MaskSize.NONE, lumivex.MaskSize.SMALL]");
    struct Refusal {
        std::string what, op;
        Params params;
        R expected;
    };
    const std::vector<Refusal> cases = {
        {"mask size as a string", "nebula_smoothing",
         Params().set("radius", 1.0).set("mask_size", std::u16string(u"SMALL")).set("threshold", 5.0),
         R::InvalidParameters},
        {"mask size of another type", "nebula_smoothing",
         Params().set("radius", 1.0).set("mask_size", Enum("EdgeFilterType", "LAPLACIAN1")).set("threshold", 5.0),
         R::InvalidParameters},
        {"two mask sizes", "nebula_smoothing",
         Params().set("radius", three).set("mask_size", sizes2).set("threshold", three), R::InvalidParameters},
        {"two radii", "nebula_smoothing", Params().set("radius", two).set("mask_size", sizes3).set("threshold", three),
         R::InvalidParameters},
        {"two thresholds", "nebula_smoothing",
         Params().set("radius", three).set("mask_size", sizes3).set("threshold", two), R::InvalidParameters},
        {"two maxima for three planes", "background_smoothing",
         Params().set("max", two).set("buffer", three).set("strength", three), R::InvalidParameters},
        {"two strengths for three planes", "background_smoothing",
         Params().set("max", three).set("buffer", three).set("strength", two), R::InvalidParameters},
    };
    const auto src = Noise(12, 10, 3, 54, 0, 1000);
    for (const auto& c : cases) {
        auto dst = Copy(*src);
        const auto before = dst->HistoryNode();
        const R got = c.op == "nebula_smoothing"
                          ? spi::execute_nebula_smoothing(dst.get(), src.get(), c.params, nullptr)
                          : Registry().execute_unary(c.op, dst.get(), src.get(), c.params, nullptr);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(Difference(*dst, *src), "") << c.what;
        EXPECT_EQ(dst->HistoryNode(), before) << c.what;
    }
    // A source without pixels has no Lab image.
    CZylImage empty;
    auto dst = Copy(*src);
    EXPECT_EQ(spi::execute_lab_denoise(dst.get(), &empty,
                                       Params()
                                           .set("l_blur_radius", 1.0)
                                           .set("ab_blur_radius", 1.0)
                                           .set("l_min_trimmed", 0.0)
                                           .set("l_max_trimmed", 100.0),
                                       nullptr),
              R::MemoryError);
    EXPECT_EQ(Difference(*dst, *src), "");
}

// A sky between 2000 and 8600 on levels 0 .. 65535 with a few stars: a
// histogram bin of the measured range spans more than a unit, so the bins
// are dithered.
std::unique_ptr<CZylImage> Sky(int planes, std::uint32_t seed) {
    const auto noise = Noise(200, 150, planes, seed, 0, 65535);
    auto sky = MakeImage(
        200, 150, planes,
        [&](int x, int y, int p) {
            const float star = (x % 37 == 5 && y % 23 == 7) ? 30000.0f : 0.0f;
            return 2000.0f + 0.1f * noise->GetPixelGrayRaw(x, y, p) + float(p * 40) + star;
        },
        0.0f, 65535.0f);
    return sky;
}

// The image with its pixels and levels on a store that keeps every plane in
// one block.
std::unique_ptr<CZylImage> OnWholePlanes(const CZylImage& image) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane, 1 << 16);
    const int w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    auto copy = std::make_unique<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1,
                                            CZylImage::ProgressTarget{}, nullptr);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) copy->SetPixelGrayRaw(x, y, image.GetPixelGrayRaw(x, y, p), p);
        copy->SetLevel(p, image.GetLevelMin(p), image.GetLevelMax(p));
    }
    return copy;
}

// Each step runs several times on the block-wise store (the script host's
// default) and must give the same pixels and levels every time; where both
// layouts compute alike, the whole-plane store must give them too. The noise
// cut's own whole-plane pipeline takes another Laplacian, so there the
// background it cuts at is compared instead: the block-wise result equals
// the noise cut at the whole-plane store's background.
TEST(MeasuredSteps, SameResultEveryRunAndOnBothLayouts) {
    struct Step {
        std::string what, op;
        Params params;
        int planes;
        bool inplace;
    };
    const Params denoise = Params().set("radius", 2.0).set("weight", 0.7).set("laplacian_radius", 2);
    const auto level = [](CImgAutoLevel::Method method, bool plane, CImgAutoLevel::LevelColor color) {
        Params p = Params().set("min", 2.0).set("max", 99.0).set("plane", plane).set("method", method);
        if (method == CImgAutoLevel::HISTOGRAM) p.set("level_color", color);
        return p;
    };
    const std::vector<Step> steps = {
        {"noise cut, colour", "denoise", denoise, 3, false},
        {"noise cut, grey", "denoise", denoise, 1, false},
        {"levels by histogram, brightness", "auto_level_adjustment",
         level(CImgAutoLevel::NORMAL, false, CImgAutoLevel::NON), 3, true},
        {"levels by histogram, planes", "auto_level_adjustment", level(CImgAutoLevel::NORMAL, true, CImgAutoLevel::NON),
         3, true},
        {"levels by mode, brightness", "auto_level_adjustment",
         level(CImgAutoLevel::HISTOGRAM, false, CImgAutoLevel::LEVEL_COLOR), 3, true},
        {"levels by mode, planes and colour", "auto_level_adjustment",
         level(CImgAutoLevel::HISTOGRAM, true, CImgAutoLevel::COLOR), 3, true},
        {"levels by mode, grey", "auto_level_adjustment", level(CImgAutoLevel::HISTOGRAM, true, CImgAutoLevel::LEVEL),
         1, true},
    };
    for (const Step& step : steps) {
        const auto src = Sky(step.planes, 61 + std::uint32_t(step.planes));
        const auto run = [&](CZylImage& source) {
            std::unique_ptr<CZylImage> out;
            if (step.inplace) {
                out = Copy(source);
                EXPECT_EQ(lumivex::execute_unary(step.op, out.get(), step.params, nullptr), R::Success) << step.what;
            } else {
                out = source.CloneWithoutImage();
                EXPECT_EQ(Registry().execute_unary(step.op, out.get(), &source, step.params, nullptr), R::Success)
                    << step.what;
            }
            return out;
        };
        const auto first = run(*src);
        for (int again = 1; again < 4; ++again)
            EXPECT_EQ(Difference(*run(*src), *first), "") << step.what << ", run " << again;
        const auto whole = OnWholePlanes(*src);
        if (step.op == "denoise") {
            float mode = 0.0f;
            lumivex::LentImage<CImgAutoLevel>(*whole)->GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
            const double background = (double(mode) - whole->GetLevelMin(0)) / whole->GetLevelRange(0) * 255.0;
            auto cut = Copy(*src);
            lumivex::LentImage<Misc>(*cut)->NoiseCutWithBrightness(float(background), 2.0, 0.7, 2, src.get(), nullptr,
                                                                   0);
            EXPECT_EQ(Difference(*first, *cut), "") << step.what << ": not cut at the whole-plane background";
        } else {
            EXPECT_EQ(Difference(*run(*whole), *first), "") << step.what << ": the layouts differ";
        }
    }
}

}  // namespace
}  // namespace spitest
