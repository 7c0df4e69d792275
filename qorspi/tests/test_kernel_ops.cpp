// The rank filter and the custom kernel by name: each executor against its
// class called directly with the converted arguments (bit for bit) over
// both forms, the refusals, an identity kernel, and the ranks against scipy.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

using V = std::vector<double>;
using B = std::vector<bool>;
using I = std::vector<std::int32_t>;
using Misc = CImgFilterMisc;

// The same operation twice: by name with params, and as a direct call on the class with the
// arguments already converted by hand.
struct Case {
    std::string op;
    Params params;
    std::function<void(CZylImage& dst, CZylImage* src)> direct;
};

// The form of custom_filter with a kernel per channel. Each guard is on for one channel only (dark
// for red, highlight for blue, brighter for green), so a mix-up of channels changes the result.
// The refusal test copies this set and spoils one entry at a time.
Params CustomChannels() {
    // A filter holds (2 * radius + 1) squared values: 9 for radius 1 and 1 for radius 0. Only red
    // has a scale; the other two kernels are used as given.
    return Params()
        .set("radius_r", 1)
        .set("filter_r", V{1, 2, 1, 2, 4, 2, 1, 2, 1})
        .set("scale_r", 16.0)
        .set("radius_g", 0)
        .set("filter_g", V{3.0})
        .set("radius_b", 1)
        .set("filter_b", V{0, -1, 0, -1, 5, -1, 0, -1, 0})
        .set("use_dark_threshold", B{true, false, false})
        .set("dark_threshold", V{30, 0, 0})
        .set("dark_buffer", V{10, 0, 0})
        .set("use_highlight_threshold", B{false, false, true})
        .set("highlight_threshold", V{0, 0, 210})
        .set("highlight_buffer", V{0, 0, 15})
        .set("use_brighter", B{false, true, false})
        .set("brighter", V{0, 40, 0});
}

// Covers the scalar and the list form of the rank filter, and the shared and the per-channel form
// of the custom kernel.
TEST(KernelOps, ExecutorsEqualTheirClasses) {
    const auto src = Noise(24, 18, 3, 31, 0, 1000);
    const auto null = lumivex::ImageParameterValue{};
    const std::vector<Case> cases = {
        // Scalar index 1 is rank 0 on every plane.
        {"rank_filter", Params().set("radius", 1.5).set("index", 1),
         [](CZylImage& d, CZylImage* s) {
             // A scalar radius is repeated for the three planes.
             const double r[3] = {1.5, 1.5, 1.5};
             const int k[3] = {0, 0, 0};
             lumivex::LentImage<Misc>(d)->MinMaxFilter(r, k, s, nullptr, 0);
         }},
        {"rank_filter", Params().set("radius", V{1, 2, 3}).set("index", I{2, 5, 9}),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {1, 2, 3};
             // Indexes count from 1 and the class's ranks from 0, so 2, 5, 9 become 1, 4, 8, plane
             // by plane.
             const int k[3] = {1, 4, 8};
             lumivex::LentImage<Misc>(d)->MinMaxFilter(r, k, s, nullptr, 0);
         }},
        // The largest rank of the disc of 2 (13 elements) is its maximum.
        {"rank_filter", Params().set("radius", 2.0).set("index", 13),
         [](CZylImage& d, CZylImage* s) {
             const double r[3] = {2, 2, 2};
             const int k[3] = {12, 12, 12};
             lumivex::LentImage<Misc>(d)->MinMaxFilter(r, k, s, nullptr, 0);
         }},
        // The scale divides the kernel; the guards of a half pair stay off.
        {"custom_filter",
         Params()
             .set("radius", 1)
             .set("filter", V{0, -1, 0, -1, 8, -1, 0, -1, 0})
             .set("scale", 4.0)
             .set("dark_threshold", 20.0)
             .set("highlight_threshold", 200.0)
             .set("highlight_buffer", 10.0)
             .set("brighter", 30.0),
         [](CZylImage& d, CZylImage* s) {
             // Divided by the scale of 4: -1 becomes -0.25 and 8 becomes 2.
             double k[9] = {0, -0.25, 0, -0.25, 2, -0.25, 0, -0.25, 0};
             // The dark threshold came without its buffer, so its flag and both values are 0. The
             // highlight pair is complete and switched on with 200 and 10; brighter needs no
             // partner.
             lumivex::LentImage<Misc>(d)->Custom(1, k, 0, 0.0, 0.0, 1, 200.0, 10.0, 1, 30.0, s, nullptr, 0);
         }},
        {"custom_filter", Params().set("radius", 0).set("filter", V{2.0}).set("scale", 4.0),
         [](CZylImage& d, CZylImage* s) {
             double k[1] = {0.5};
             lumivex::LentImage<Misc>(d)->Custom(0, k, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
        {"custom_filter", Params().set("radius", 1).set("filter", V{1, 1, 1, 1, 1, 1, 1, 1, 1}),
         [](CZylImage& d, CZylImage* s) {
             // Without a scale the kernel isn't normalised: nine ones add up the neighbourhood
             // instead of averaging it.
             double k[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
             lumivex::LentImage<Misc>(d)->Custom(1, k, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
        {"custom_filter", CustomChannels(),
         [](CZylImage& d, CZylImage* s) {
             double kr[9] = {1. / 16, 2. / 16, 1. / 16, 2. / 16, 4. / 16, 2. / 16, 1. / 16, 2. / 16, 1. / 16};
             double kg[1] = {3.0};
             double kb[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
             // The kernels differ in length, so they are passed as one pointer per channel beside
             // the array of radii.
             double* const k[3] = {kr, kg, kb};
             const int radius[3] = {1, 0, 1}, ud[3] = {1, 0, 0}, uh[3] = {0, 0, 1}, ub[3] = {0, 1, 0};
             const double dt[3] = {30, 0, 0}, db[3] = {10, 0, 0}, ht[3] = {0, 0, 210}, hb[3] = {0, 0, 15},
                          br[3] = {0, 40, 0};
             lumivex::LentImage<Misc>(d)->Custom(radius, k, ud, dt, db, uh, ht, hb, ub, br, s, nullptr, 0);
         }},
    };
    for (const auto& c : cases) {
        // Both destinations begin as the source, and s is a separate copy, so src stays the
        // reference for the last check of the loop.
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        EXPECT_EQ(Registry().execute_unary(c.op, a.get(), s.get(), c.params, nullptr), R::Success) << c.op;
        c.direct(*b, s.get());
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        // Two calls that did nothing would leave equal images and pass the comparison above; this
        // rules that out.
        EXPECT_NE(Difference(*a, *src), "") << c.op << " changed nothing";
    }

    // A null brighter, which only a caller of the executor can hand it, is
    // present: the brighten-only step runs with 0.
    auto a = Copy(*src), b = Copy(*src);
    EXPECT_EQ(lumivex::spi::execute_custom_filter(
                  a.get(), src.get(), Params().set("radius", 0).set("filter", V{2.0}).set("brighter", null), nullptr),
              R::Success);
    double k[1] = {2.0};
    lumivex::LentImage<Misc>(*b)->Custom(0, k, 0, 0.0, 0.0, 0, 0.0, 0.0, 1, 0.0, src.get(), nullptr, 0);
    EXPECT_EQ(Difference(*a, *b), "");
}

// Every refusal answers 3 with the destination untouched and no step.
TEST(KernelOps, RefusalsLeaveTheDestination) {
    // The destination is a copy of this image in each case, so comparing with it afterwards is
    // enough to show a write.
    const auto src = Noise(12, 10, 3, 32, 0, 1000);
    // The disc of 2 has 13 elements, so index 14 is out of range in the middle channel alone, and
    // one bad channel refuses the whole call. V(8, 1.0) with parentheses is eight ones, one short
    // of the nine that radius 1 needs; braces would make a list of two values.
    const std::vector<std::pair<std::string, Params>> cases = {
        {"rank_filter", Params().set("radius", V{1, 1, 1}).set("index", I{1, 1})},
        {"rank_filter", Params().set("radius", V{1, 1}).set("index", I{1, 1, 1})},
        {"rank_filter", Params().set("radius", 1.0).set("index", 0)},
        // The disc of 1 has five elements.
        {"rank_filter", Params().set("radius", 1.0).set("index", 6)},
        {"rank_filter", Params().set("radius", V{1, 2, 1}).set("index", I{1, 14, 1})},
        {"custom_filter", Params().set("radius", 1).set("filter", V(8, 1.0))},
        {"custom_filter", Params().set("radius", 1).set("filter", V(10, 1.0))},
        {"custom_filter", Params().set("radius", -1).set("filter", V{})},
        {"custom_filter", Params().set("radius", 0).set("filter", V{1.0}).set("scale", 0.0)},
        {"custom_filter", Params(CustomChannels()).set("filter_b", V(8, 1.0))},
        {"custom_filter", Params(CustomChannels()).set("scale_g", 0.0)},
        {"custom_filter", Params(CustomChannels()).set("highlight_buffer", V{1, 1})},
        {"custom_filter", Params(CustomChannels()).set("use_brighter", B{true, true, true, true})},
    };
    for (const auto& [op, params] : cases) {
        auto dst = Copy(*src);
        // Taken before the call: an unchanged node afterwards means no step was recorded, which
        // the pixels alone wouldn't show.
        const auto before = dst->HistoryNode();
        EXPECT_EQ(Registry().execute_unary(op, dst.get(), src.get(), params, nullptr), R::InvalidParameters)
            << op << " " << params.size();
        EXPECT_EQ(Difference(*dst, *src), "") << op;
        EXPECT_EQ(dst->HistoryNode(), before) << op;
    }
}

// The identity kernel, whatever its radius, gives the source back.
TEST(KernelOps, IdentityKernelReproducesTheSource) {
    const auto src = Noise(16, 12, 3, 33, 0, 1000);
    for (const int radius : {0, 1, 2}) {
        const int side = 2 * radius + 1;
        V kernel(std::size_t(side * side), 0.0);
        // The side is odd, so the size is odd and size / 2 is the exact centre: index 4 of 9 for
        // radius 1. The 3 divided by the scale of 3 gives exactly 1, which is why the pixels can
        // be compared without a tolerance.
        kernel[kernel.size() / 2] = 3.0;
        CZylImage out;
        ASSERT_EQ(
            Registry().execute_unary("custom_filter", &out, src.get(),
                                     Params().set("radius", radius).set("filter", kernel).set("scale", 3.0), nullptr),
            R::Success);
        EXPECT_EQ(Pixels(out), Pixels(*src)) << "radius " << radius;
    }
}

TEST(KernelOps, RanksEqualScipyOnTheInterior) {
    const int w = 20, h = 16;
    const auto src = Noise(w, h, 1, 34, 0, 1000);
    // Used here only to write the source pixels to a file; the model runs in a child process of
    // its own for each rank.
    Oracle files;
    const std::string in = files.File(Pixels(*src));
    struct Rank {
        double radius;
        int index;
    };
    // Indexes count from 1: the first two rows ask for the minimum, and 13 for radius 2 asks for
    // the maximum.
    for (const Rank c : {Rank{1.0, 1}, Rank{2.0, 1}, Rank{1.5, 5}, Rank{2.0, 13}, Rank{3.0, 10}}) {
        CZylImage out;
        ASSERT_EQ(Registry().execute_unary("rank_filter", &out, src.get(),
                                           Params().set("radius", c.radius).set("index", c.index), nullptr),
                  R::Success);
        const auto dir = lumivex::test::MakeTempDir("rank");
        const std::string want = (dir / "want.bin").string();
        // The script takes the rank counted from 0, hence index - 1, and writes its result to the
        // path given last.
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (std::filesystem::path(SPI_TEST_DIR) / "calibration_oracle.py").string(), "rank", in,
             std::to_string(w), std::to_string(h), Num(c.radius), std::to_string(c.index - 1), want});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const auto expected = ReadValues<float>(want);
        // Must hold before the loop below, which indexes the values row by row as y * w + x.
        ASSERT_EQ(expected.size(), std::size_t(w * h));
        // The margin the disc can reach, cut to whole pixels: 1 for a radius of 1.5. Within it the
        // result depends on how each side treats the border, so only pixels whose whole disc lies
        // inside the image are compared; radius 3 leaves 14 x 10 of them.
        const int n = int(c.radius);
        for (int y = n; y < h - n; ++y)
            for (int x = n; x < w - n; ++x)
                EXPECT_EQ(out.GetPixelGrayRaw(x, y, 0), expected[std::size_t(y * w + x)])
                    << "radius " << c.radius << " index " << c.index << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace spitest
