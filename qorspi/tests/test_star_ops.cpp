// The star operations by name: each executor against its class called
// directly with the converted arguments (bit for bit), the star-sharpening
// radius and size index, the repair of the partial rectangle, the star
// separation's methods, and the refusals with the destination untouched.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"
#include "small/SmallExecutors.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

using Special = CImgFilterSpecial;
using Removal = CImgStarRemoval;
using Method = CImgStarRemoval::StarSeparationMethod;
namespace spi = lumivex::spi;

// A faint sky with a few stars of some pixels' width.
std::unique_ptr<CZylImage> StarField(int planes, std::uint32_t seed) {
    const auto noise = Noise(32, 24, planes, seed, 0, 1000);
    auto image = MakeImage(
        32, 24, planes,
        [&](int x, int y, int p) { return 200.0f + 0.05f * noise->GetPixelGrayRaw(x, y, p) + float(x); }, 0.0f,
        1000.0f);
    for (const auto [sx, sy] : {std::pair{8, 7}, {20, 15}, {25, 6}})
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                for (int p = 0; p < planes; ++p)
                    image->SetPixelGrayRaw(sx + dx, sy + dy, dx == 0 && dy == 0 ? 950.0f : 700.0f, p);
    return image;
}

// The size index as the sharpening defines it: (size - 0.1) / 0.9 of 0.6
// of the last rank, within 0 .. the last rank.
double Index(double size, double radius) {
    const double top = Special::GetStarSharpFilterNum(radius) - 1;
    return std::min(std::max((size - 0.1) / 0.9 * 0.6 * top, 0.0), top);
}

struct Case {
    std::string op;
    Params params;
    std::function<void(CZylImage& dst, CZylImage* src)> direct;
    int planes = 3;
};

TEST(StarOps, ExecutorsEqualTheirClasses) {
    const std::vector<double> three = {1.5, 2.5, 40.0};
    const std::vector<Case> cases = {
        // A radius above 20 becomes 20, one below 1 becomes 1.
        {"star_sharp", Params().set("radius", 35.0).set("size", 0.6).set("threshold", 50.0).set("leave_center", true),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {20, 20, 20}, i = Index(0.6, 20), k[3] = {i, i, i}, t[3] = {0.5, 0.5, 0.5};
             lumivex::LentImage<Special>(d)->StarSharpFilter(r, k, t, 1, s, nullptr, 0);
         }},
        {"star_sharp", Params().set("radius", 0.5).set("size", 1.0).set("threshold", 20.0).set("leave_center", false),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {1, 1, 1}, i = Index(1.0, 1), k[3] = {i, i, i}, t[3] = {0.2, 0.2, 0.2};
             lumivex::LentImage<Special>(d)->StarSharpFilter(r, k, t, 0, s, nullptr, 0);
         }},
        {"star_sharp",
         Params()
             .set("radius", three)
             .set("size", std::vector<double>{0.1, 1.0, 9.0})
             .set("threshold", std::vector<double>{10.0, 20.0, 30.0})
             .set("leave_center", true),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {1.5, 2.5, 20}, k[3] = {0.0, Index(1.0, 2.5), Index(9.0, 20)}, t[3] = {0.1, 0.2, 0.3};
             lumivex::LentImage<Special>(d)->StarSharpFilter(r, k, t, 1, s, nullptr, 0);
         }},
        {"star_enhance", Params().set("radius", 2.0).set("weight", 1.5).set("threshold", 50.0),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {2, 2, 2}, w[3] = {1.5, 1.5, 1.5}, t[3] = {0.5, 0.5, 0.5};
             lumivex::LentImage<Special>(d)->StarEnhanceFilter2(r, w, t, 0, s, nullptr, 0);
         }},
        {"star_enhance",
         Params()
             .set("radius", std::vector<double>{1.0, 2.0, 3.0})
             .set("weight", std::vector<double>{0.5, 1.0, 2.0})
             .set("threshold", std::vector<double>{5.0, 10.0, 50.0}),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {1, 2, 3}, w[3] = {0.5, 1, 2}, t[3] = {0.05, 0.1, 0.5};
             lumivex::LentImage<Special>(d)->StarEnhanceFilter2(r, w, t, 0, s, nullptr, 0);
         }},
        {"star_removal",
         Params()
             .set("edge_detection", 1)
             .set("brightness_threshold", 50)
             .set("mask_size", 2)
             .set("mask_threshold", 30)
             .set("inpaint_radius", 3.0),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Removal>(d)->RemoveStars(1, 50, 2, 30, 3.0, 0, 0, s, nullptr, 0);
         }},
    };
    for (const auto& c : cases) {
        const auto src = StarField(c.planes, 61);
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        EXPECT_EQ(Registry().execute_unary(c.op, a.get(), s.get(), c.params, nullptr), R::Success) << c.op;
        c.direct(*b, s.get());
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        EXPECT_NE(Difference(*a, *src), "") << c.op << " changed nothing";
    }
}

TEST(StarOps, SharpeningRadiusAndSizeIndex) {
    const int n = Special::GetStarSharpFilterNum(3.0);
    ASSERT_GT(n, 1);
    const std::vector<std::pair<double, double>> radii = {{35, 20}, {20, 20}, {0.5, 1}, {-3, 1}, {4.5, 4.5}};
    for (const auto& [given, used] : radii) EXPECT_EQ(spi::star_sharp_radius(given), used) << given;
    struct Size {
        double size, radius, index;
    };
    const std::vector<Size> sizes = {
        {0.1, 3.0, 0.0},                                // the smallest size is the lowest rank
        {1.0, 3.0, (1.0 - 0.1) / 0.9 * 0.6 * (n - 1)},  // the whole size is 0.6 of the last rank
        {50.0, 3.0, double(n - 1)},                     // never beyond the last rank
        {-2.0, 3.0, 0.0},                               // nor below the first
    };
    for (const auto& s : sizes) EXPECT_DOUBLE_EQ(spi::star_sharp_size_index(s.size, s.radius), s.index) << s.size;
    // A window of a single element has only rank 0.
    for (double r : {0.0, 0.1, 0.4})
        if (Special::GetStarSharpFilterNum(r) == 1) EXPECT_EQ(spi::star_sharp_size_index(5.0, r), 0.0) << r;
}

// On a single plane only element 0 of the radius and the size is mapped;
// the three thresholds are all divided.
TEST(StarOps, SharpeningOfOnePlaneMapsItsElement) {
    const auto src = StarField(1, 62);
    auto a = Copy(*src), b = Copy(*src);
    ASSERT_EQ(Registry().execute_unary("star_sharp", a.get(), src.get(),
                                       Params()
                                           .set("radius", std::vector<double>{30.0, 0.0, 0.0})
                                           .set("size", std::vector<double>{0.7, 0.0, 0.0})
                                           .set("threshold", std::vector<double>{40.0, 0.0, 0.0})
                                           .set("leave_center", false),
                                       nullptr),
              R::Success);
    const double r[3] = {20, 0, 0}, k[3] = {Index(0.7, 20), 0, 0}, t[3] = {0.4, 0, 0};
    lumivex::LentImage<Special>(*b)->StarSharpFilter(r, k, t, 0, src.get(), nullptr, 0);
    EXPECT_EQ(Difference(*a, *b), "");
}

// The repair covers the context's partial rectangle; without one there is
// no area and nothing is done.
TEST(StarOps, InpaintRepairsThePartialRectangle) {
    const auto src = StarField(3, 63);
    const Params params = Params().set("radius", 2.0).set("blur_radius", 1.5).set("blur_weight", 0.5);
    const CRect part(6, 5, 11, 10);
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&part);
    auto a = Copy(*src), b = Copy(*src);
    ASSERT_EQ(spi::execute_inpaint(a.get(), src.get(), params, &ctx), R::Success);
    lumivex::LentImage<Removal>(*b)->RemoveDusts(2.0, 1.5, 0.5, 1, src.get(), &ctx, 0);
    EXPECT_EQ(Difference(*a, *b), "");
    EXPECT_NE(Difference(*a, *src), "");
    auto dst = Copy(*src);
    const auto before = dst->HistoryNode();
    EXPECT_EQ(Registry().execute_unary("inpaint", dst.get(), src.get(), params, nullptr), R::MissingParameter);
    EXPECT_EQ(Difference(*dst, *src), "");
    EXPECT_EQ(dst->HistoryNode(), before);
}

TEST(StarOps, SeparationByEitherMethod) {
    const auto image = StarField(3, 64);
    const auto removed = MakeImage(
        32, 24, 3, [&](int x, int y, int p) { return std::min(image->GetPixelGrayRaw(x, y, p), 400.0f); }, 0.0f,
        1000.0f);
    for (const auto& [name, method] : {std::pair{"SUBTRACT", Method::SUBTRACT}, {"UNSCREEN", Method::UNSCREEN}}) {
        // The registry hands the executor a destination of the first source's
        // shape; the direct call gets a copy of it.
        CZylImage a;
        const auto b = Copy(*image);
        ASSERT_EQ(Registry().execute_binary("star_separation", &a, image.get(), removed.get(),
                                            Params().set("method", Enum("StarSeparationMethod", name)), nullptr),
                  R::Success)
            << name;
        lumivex::LentImage<Removal>(*b)->CreateStars(method, image.get(), removed.get(), nullptr, 0);
        EXPECT_EQ(Difference(a, *b), "") << name;
        EXPECT_NE(Difference(a, *image), "") << name;
        EXPECT_EQ(a.HistoryNode()->name(), "star_separation");
    }
    CZylImage out;
    EXPECT_EQ(spi::execute_star_separation(&out, image.get(), removed.get(),
                                           Params().set("method", Enum("EdgeFilterType", "LAPLACIAN1")), nullptr),
              R::InvalidParameters);
    EXPECT_EQ(spi::execute_star_separation(&out, image.get(), removed.get(), Params().set("method", 1), nullptr),
              R::InvalidParameters);
    EXPECT_EQ(out.GetPlanes(), 0);
}

// Lists of another length than three answer 3 with nothing done.
TEST(StarOps, ShortListsAreRefused) {
    const std::vector<double> two = {1.0, 2.0}, three = {1.0, 2.0, 3.0};
    const std::vector<std::pair<std::string, Params>> cases = {
        {"star_enhance", Params().set("radius", two).set("weight", two).set("threshold", two)},
        {"star_enhance", Params().set("radius", three).set("weight", three).set("threshold", two)},
        {"star_sharp",
         Params().set("radius", three).set("size", two).set("threshold", three).set("leave_center", true)},
    };
    const auto src = StarField(3, 65);
    for (const auto& [op, params] : cases) {
        auto dst = Copy(*src);
        const auto before = dst->HistoryNode();
        EXPECT_EQ(Registry().execute_unary(op, dst.get(), src.get(), params, nullptr), R::InvalidParameters) << op;
        EXPECT_EQ(Difference(*dst, *src), "") << op;
        EXPECT_EQ(dst->HistoryNode(), before) << op;
    }
}

}  // namespace
}  // namespace spitest

namespace spitest {
namespace {

// The mask of a colour source is made from its grey version, that of a grey
// source from a copy; the percent threshold is a fraction.
TEST(StarryMask, IsTheMaskOfTheGreyImage) {
    for (int planes : {3, 1}) {
        const auto src = StarField(planes, 66);
        // The luminance of the planes' display values, on the scale 0 .. 255.
        const auto display = [&](int x, int y, int p) {
            return float((double(src->GetPixelGrayRaw(x, y, p)) - src->GetLevelMin(p)) / src->GetLevelRange(p) * 255.0);
        };
        const auto grey =
            planes == 1
                ? Copy(*src)
                : MakeImage(
                      32, 24, 1,
                      [&](int x, int y, int) {
                          return float(0.299 * display(x, y, 0) + 0.587 * display(x, y, 1) + 0.114 * display(x, y, 2));
                      },
                      0.0, 255.0);
        auto expected = grey->CloneWithoutImage();
        ASSERT_TRUE(expected);
        lumivex::LentImage<CImgFilterSpecial>(*expected)->StaryMask(2.0, 1.5, 0.5, 0, grey.get(), nullptr, 0);
        CZylImage mask;
        ASSERT_EQ(Registry().execute_unary("starry_mask", &mask, src.get(),
                                           Params().set("radius", 2.0).set("multiplier", 1.5).set("threshold", 50.0),
                                           nullptr),
                  R::Success);
        EXPECT_EQ(mask.GetPlanes(), 1);
        EXPECT_EQ(Difference(mask, *expected), "") << planes;
        EXPECT_EQ(mask.HistoryNode()->name(), "starry_mask");
    }
}

}  // namespace
}  // namespace spitest
