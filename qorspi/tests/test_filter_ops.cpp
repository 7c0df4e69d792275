// The blur and sharpening filters by name: each executor against its class
// called directly (bit for bit) over the overloads and forms, the guards as
// a table, the refusals, and the median against scipy.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

using V = std::vector<double>;
using B = std::vector<bool>;
using Blur = CImgFilterBlur;
using Sharp = CImgFilterSharp;

// One row of a comparison table. The same operation is written twice, once as a name with
// parameters and once as a call on the class, so a wrong flag, default or argument order on either
// side shows up as a pixel difference.
struct Case {
    std::string op;
    Params params;
    // The class call the parameters stand for, on the destination.
    std::function<void(CZylImage& dst, CZylImage* src)> direct;
    // Calls the executor itself: the registry refuses a null value, which
    // only a caller of the executor can hand it.
    bool executor_only = false;
};

// Calls an executor without going through the registry. The map holds just the three operations
// used this way, and at() throws for another name, so a new executor_only case on another filter
// needs its entry here first.
R RunExecutor(const std::string& op, CZylImage* dst, CZylImage* src, const Params& params) {
    namespace spi = lumivex::spi;
    using F = R (*)(CZylImage*, CZylImage*, const Params&, lumivex::ImageProcExecuteContext*);
    // Taking the addresses as the function pointer type F also makes the compiler check that the
    // three executors share one signature.
    const std::map<std::string, F> executors = {{"mean_filter", &spi::execute_mean_filter},
                                                {"median_filter", &spi::execute_median_filter},
                                                {"sharp_filter", &spi::execute_sharp_filter}};
    return executors.at(op)(dst, src, params, nullptr);
}

// Runs every case through the registry and directly on copies of `src`.
void ExpectSameAsClass(const std::vector<Case>& cases, const CZylImage& src) {
    // Each case gets fresh copies, so no result leaks into the next one. The destinations a and b
    // both start as the source picture, and s is handed to both runs as their input.
    for (const auto& c : cases) {
        auto a = Copy(src), b = Copy(src), s = Copy(src);
        EXPECT_EQ(c.executor_only ? RunExecutor(c.op, a.get(), s.get(), c.params)
                                  : Registry().execute_unary(c.op, a.get(), s.get(), c.params, nullptr),
                  R::Success)
            << c.op;
        // An ASSERT inside one of these lambdas returns from the lambda alone, so the two
        // comparisons below still run after a refused class call.
        c.direct(*b, s.get());
        // The images have to match exactly, with no tolerance. Equality alone would also hold if
        // both paths left their copies as they were, which is why the next check wants a change
        // against the source.
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        EXPECT_NE(Difference(*a, src), "") << c.op << " changed nothing";
    }
}

// Parameters in list form, one entry per plane, with values that mostly differ between planes so
// that a swapped plane or argument changes the result. Plane 0 has the dark guard alone (40,
// buffer 10), plane 1 the highlight guard alone (210, buffer 10), and plane 2 has both.
Params BlurLists(bool weight) {
    auto p = Params()
                 .set("radius", V{1.5, 2, 1})
                 .set("use_dark_threshold", B{true, false, true})
                 .set("dark_threshold", V{40, 50, 60})
                 .set("dark_threshold_buffer", V{10, 20, 5})
                 .set("use_highlight_threshold", B{false, true, true})
                 .set("highlight_threshold", V{200, 210, 220})
                 .set("highlight_threshold_buffer", V{5, 10, 15});
    // The median and gaussian calls below take no weight, so their cases leave it out.
    if (weight) p.set("weight", V{0.5, 1, 2});
    return p;
}

// The same numbers as in the parameter lists, as the plain arrays the class overloads take.
// BlurLists and SharpLists both rely on them: a value changed in one place has to change in the
// others, or the comparison fails.
const double kR[3] = {1.5, 2, 1}, kW[3] = {0.5, 1, 2}, kD[3] = {40, 50, 60}, kDB[3] = {10, 20, 5},
             kH[3] = {200, 210, 220}, kHB[3] = {5, 10, 15};
// The on/off lists again, as int flags for the class where the parameters hold bools: {true,
// false, true} becomes {1, 0, 1}.
const int kUD[3] = {1, 0, 1}, kUH[3] = {0, 1, 1};

// Covers the single-value and the list form of the four blurs, then the guard rules. A guard needs
// both its threshold and its buffer. A missing key leaves it off, while a key present with a null
// value counts as given.
TEST(FilterOps, BlursEqualTheirClasses) {
    // Three planes, so that the three entries of the list forms each have a plane to act on.
    const auto src = Noise(24, 18, 3, 21, 0, 1000);
    const auto null = lumivex::ImageParameterValue{};
    const std::vector<Case> cases = {
        {"mean_filter", Params().set("radius", 2.0).set("weight", 0.5),
         [](CZylImage& d, CZylImage* s) {
             // With no guard given, both flags are 0 and the numbers behind them (0 and 0 for
             // dark, 255 and 0 for highlight) are only fillers.
             ASSERT_TRUE(lumivex::LentImage<Blur>(d)->MeanFilter(2.0, 0.5, 0, 0.0, 0.0, 0, 255.0, 0.0, s, nullptr, 0));
         }},
        {"mean_filter", BlurLists(true),
         [](CZylImage& d, CZylImage* s) {
             // Arrays instead of numbers select the per-plane overload. The order is radius,
             // weight, then flag, threshold and buffer for dark, and the same three for highlight.
             ASSERT_TRUE(lumivex::LentImage<Blur>(d)->MeanFilter(kR, kW, kUD, kD, kDB, kUH, kH, kHB, s, nullptr, 0));
         }},
        {"mean_without_edge_filter",
         Params()
             .set("radius", 1.0)
             .set("weight", 1.0)
             .set("highlight_threshold", 180.0)
             .set("highlight_threshold_buffer", 30.0),
         [](CZylImage& d, CZylImage* s) {
             // Threshold 180 and buffer 30 are both present, so the highlight flag becomes 1
             // without any "use_" key. The dark guard, with neither key, stays 0.
             lumivex::LentImage<Blur>(d)->MeanWithoutEdgeFilter(1.0, 1.0, 0, 0.0, 0.0, 1, 180.0, 30.0, s, nullptr, 0);
         }},
        {"mean_without_edge_filter", BlurLists(true),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Blur>(d)->MeanWithoutEdgeFilter(kR, kW, kUD, kD, kDB, kUH, kH, kHB, s, nullptr, 0);
         }},
        {"median_filter", Params().set("radius", 2.5),
         [](CZylImage& d, CZylImage* s) {
             // A radius with a fraction, 2.5, has to reach the class as it is, not rounded by the
             // executor.
             lumivex::LentImage<Blur>(d)->MedianFilter(2.5, 0, 0.0, 0.0, 0, 255.0, 0.0, s, nullptr, 0);
         }},
        {"median_filter", BlurLists(false),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Blur>(d)->MedianFilter(kR, kUD, kD, kDB, kUH, kH, kHB, s, nullptr, 0);
         }},
        {"gaussian_filter", Params().set("radius", 1.5).set("dark_threshold", 60.0),
         [](CZylImage& d, CZylImage* s) {
             (void)lumivex::LentImage<Blur>(d)->GaussianFilter(1.5, 0, 0.0, 0.0, 0, 255.0, 0.0, s, nullptr, 0);
         }},
        {"gaussian_filter", BlurLists(false),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Blur>(d)->GaussianFilter(kR, kUD, kD, kDB, kUH, kH, kHB, s, nullptr, 0);
         }},
        // Guards: a null threshold with its buffer is threshold 0 with that
        // buffer; a threshold without its buffer is no guard.
        {"median_filter", Params().set("radius", 1.0).set("dark_threshold", null).set("dark_threshold_buffer", 40.0),
         [](CZylImage& d, CZylImage* s) {
             // The dark flag is 1 although the threshold is null: the guard is on at 0 with buffer
             // 40.
             lumivex::LentImage<Blur>(d)->MedianFilter(1.0, 1, 0.0, 40.0, 0, 255.0, 0.0, s, nullptr, 0);
         },
         true},
        {"mean_filter",
         Params()
             .set("radius", 1.0)
             .set("weight", 1.0)
             .set("highlight_threshold", 100.0)
             .set("highlight_threshold_buffer", null),
         [](CZylImage& d, CZylImage* s) {
             // The mirror case: threshold 100 with a null buffer is an active guard with buffer 0.
             // The gaussian case after it has no threshold key at all, and there the flag stays 0.
             ASSERT_TRUE(lumivex::LentImage<Blur>(d)->MeanFilter(1.0, 1.0, 0, 0.0, 0.0, 1, 100.0, 0.0, s, nullptr, 0));
         },
         true},
        {"gaussian_filter", Params().set("radius", 1.0).set("highlight_threshold_buffer", 10.0),
         [](CZylImage& d, CZylImage* s) {
             (void)lumivex::LentImage<Blur>(d)->GaussianFilter(1.0, 0, 0.0, 0.0, 0, 255.0, 0.0, s, nullptr, 0);
         }},
    };
    ExpectSameAsClass(cases, *src);
}

// The sharpening counterpart of BlurLists. The buffers are named "dark_buffer" and
// "highlight_buffer" here, and a brighter limit with its own flag is added, switched off for plane
// 1.
Params SharpLists() {
    return Params()
        .set("radius", V{1.5, 2, 1})
        .set("weight", V{0.5, 1, 2})
        .set("use_dark_threshold", B{true, false, true})
        .set("dark_threshold", V{40, 50, 60})
        .set("dark_buffer", V{10, 20, 5})
        .set("use_highlight_threshold", B{false, true, true})
        .set("highlight_threshold", V{200, 210, 220})
        .set("highlight_buffer", V{5, 10, 15})
        .set("use_brighter", B{true, false, true})
        .set("brighter", V{30, 0, 60});
}

// Class-side copies of the "use_brighter" and "brighter" lists, to be kept equal to SharpLists.
const int kUB[3] = {1, 0, 1};
const double kBr[3] = {30, 0, 60};

TEST(FilterOps, SharpeningEqualsItsClass) {
    const auto src = Noise(24, 18, 3, 22, 0, 1000);
    const auto null = lumivex::ImageParameterValue{};
    const std::vector<Case> cases = {
        {"sharp_filter", Params().set("radius", 1.0).set("weight", 0.8),
         [](CZylImage& d, CZylImage* s) {
             // The fillers behind a switched-off highlight guard are 0 here, not 255 as with the
             // blurs.
             lumivex::LentImage<Sharp>(d)->SharpFilter(1.0, 0.8, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
        {"sharp_filter",
         Params()
             .set("radius", 1.0)
             .set("weight", 0.8)
             .set("dark_threshold", null)
             .set("dark_buffer", 10.0)
             .set("highlight_threshold", 200.0)
             .set("highlight_buffer", 5.0)
             .set("brighter", 40.0),
         [](CZylImage& d, CZylImage* s) {
             // The null dark threshold gives a guard at 0 with buffer 10, and highlight is on at
             // 200 with buffer 5. The brighter limit has no partner value, so 40 alone sets its
             // flag to 1.
             lumivex::LentImage<Sharp>(d)->SharpFilter(1.0, 0.8, 1, 0.0, 10.0, 1, 200.0, 5.0, 1, 40.0, s, nullptr, 0);
         },
         true},
        {"sharp_filter", SharpLists(),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Sharp>(d)->SharpFilter(kR, kW, kUD, kD, kDB, kUH, kH, kHB, kUB, kBr, s, nullptr, 0);
         }},
        {"sharp_edge_filter", Params().set("radius", 2.0).set("weight", 1.5).set("dark_threshold", 30.0),
         [](CZylImage& d, CZylImage* s) {
             // The dark threshold of 30 comes without its buffer, so the class is called with that
             // guard off, the same rule as for the blurs.
             lumivex::LentImage<Sharp>(d)->SharpEdgeFilter(2.0, 1.5, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
        {"sharp_edge_filter", SharpLists(),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Sharp>(d)->SharpEdgeFilter(kR, kW, kUD, kD, kDB, kUH, kH, kHB, kUB, kBr, s, nullptr, 0);
         }},
        // The four forms of the unsharp mask in their order.
        {"unsharp_masking", SharpLists(),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Sharp>(d)->UnSharpMask(kR, kW, kUD, kD, kDB, kUH, kH, kHB, kUB, kBr, s, nullptr, 0);
         }},
        {"unsharp_masking",
         Params().set("radius", V{1.5, 2, 1}).set("weight", V{0.5, 1, 2}).set("threshold", V{0, 0.01, 0}),
         [](CZylImage& d, CZylImage* s) {
             // The threshold list selects an overload without guards. Only the middle plane has a
             // threshold above 0, so one that reached the wrong plane would show.
             const double t[3] = {0, 0.01, 0};
             lumivex::LentImage<Sharp>(d)->UnSharpMask(kR, kW, t, s, nullptr, 0);
         }},
        {"unsharp_masking",
         Params().set("radius", 1.5).set("weight", 0.8).set("dark_threshold", 30.0).set("dark_buffer", 10.0),
         [](CZylImage& d, CZylImage* s) {
             // Dark threshold and buffer are both given, which selects the guarded form with that
             // guard on and the other two limits off.
             lumivex::LentImage<Sharp>(d)->UnSharpMask(1.5, 0.8, 1, 30.0, 10.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
        // A lone highlight threshold: the guarded form with its guards off.
        {"unsharp_masking", Params().set("radius", 1.5).set("weight", 0.8).set("highlight_threshold", 200.0),
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<Sharp>(d)->UnSharpMask(1.5, 0.8, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
        {"unsharp_masking", Params().set("radius", 1.5).set("weight", 0.8).set("threshold", 0.02),
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<Sharp>(d)->UnSharpMask(1.5, 0.8, 0.02, s, nullptr, 0); }},
        {"unsharp_masking", Params().set("radius", 1.5).set("weight", 0.8),
         [](CZylImage& d, CZylImage* s) {
             // Without a threshold and without guards the guarded form runs with every flag 0.
             // This is the same class call as for the lone highlight threshold, so that value has
             // no effect.
             lumivex::LentImage<Sharp>(d)->UnSharpMask(1.5, 0.8, 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, s, nullptr, 0);
         }},
    };
    ExpectSameAsClass(cases, *src);
}

// A list of another length answers 3 with the destination untouched and no
// step; the mean's kernel that reaches the image's width fails with 2.
TEST(FilterOps, RefusalsLeaveTheDestination) {
    const auto src = Noise(12, 10, 3, 23, 0, 1000);
    std::vector<std::pair<std::string, Params>> cases;
    // Spoils one list at a time and leaves the other seven at their valid length of three, so a
    // refusal can only come from the key under test.
    for (const char* key : {"radius", "weight", "use_dark_threshold", "dark_threshold", "dark_threshold_buffer",
                            "use_highlight_threshold", "highlight_threshold", "highlight_threshold_buffer"}) {
        auto p = BlurLists(true);
        // rfind with position 0 tests for a prefix. The "use_" keys need a list of bools and the
        // others a list of numbers, so that the length is what is wrong and not the type.
        if (std::string(key).rfind("use_", 0) == 0)
            p.set(key, B{true, true, true, true});
        else
            p.set(key, V{1, 1, 1, 1});
        cases.emplace_back("mean_filter", p);
    }
    // The sharpening lists are made too short, with two entries, where the mean's were too long
    // with four. Ten keys on three operations give 30 cases.
    for (const char* key :
         {"radius", "weight", "use_dark_threshold", "dark_threshold", "dark_buffer", "use_highlight_threshold",
          "highlight_threshold", "highlight_buffer", "use_brighter", "brighter"})
        for (const char* op : {"sharp_filter", "sharp_edge_filter", "unsharp_masking"}) {
            auto p = SharpLists();
            if (std::string(key).rfind("use_", 0) == 0)
                p.set(key, B{true, true});
            else
                p.set(key, V{1, 1});
            cases.emplace_back(op, p);
        }
    // The threshold form of the unsharp mask has its own set of lists, so its length check needs a
    // case of its own: two radii beside three weights and three thresholds.
    cases.emplace_back("unsharp_masking",
                       Params().set("radius", V{1, 1}).set("weight", V{1, 1, 1}).set("threshold", V{0, 0, 0}));
    // An empty list is refused as a wrong length. It is not read as a missing radius.
    cases.emplace_back("median_filter", Params(BlurLists(false)).set("radius", V{}));
    for (const auto& [op, params] : cases) {
        auto dst = Copy(*src);
        // The history node is kept from before the call. Finding the same node afterwards shows
        // that the refusal came before any step was recorded.
        const auto before = dst->HistoryNode();
        EXPECT_EQ(Registry().execute_unary(op, dst.get(), src.get(), params, nullptr), R::InvalidParameters) << op;
        EXPECT_EQ(Difference(*dst, *src), "") << op;
        EXPECT_EQ(dst->HistoryNode(), before) << op;
    }

    // Radius 2 spans 2 * 2 + 1 = 5 pixels, exactly the width of this image. The variant without
    // edges accepts the same radius on the same image.
    const auto narrow = Noise(5, 9, 1, 24);
    CZylImage a, b;
    const auto p = Params().set("radius", 2.0).set("weight", 1.0);
    EXPECT_EQ(Registry().execute_unary("mean_filter", &a, narrow.get(), p, nullptr), R::Failed);
    EXPECT_EQ(Registry().execute_unary("mean_without_edge_filter", &b, narrow.get(), p, nullptr), R::Success);
}

// The only filter test here whose expected values come from outside the library. It leaves out the
// pixels whose window would cross the border, because their result depends on how the border is
// filled.
TEST(FilterOps, MedianEqualsScipyOnTheInterior) {
    const int w = 20, h = 16;
    const auto src = Noise(w, h, 1, 25, 0, 1000);
    // Used here only to write the pixels to a file. The script itself is started directly below,
    // once for each radius.
    Oracle files;
    for (const double radius : {1.0, 2.0, 3.0}) {
        CZylImage out;
        ASSERT_EQ(Registry().execute_unary("median_filter", &out, src.get(), Params().set("radius", radius), nullptr),
                  R::Success);
        const auto dir = lumivex::test::MakeTempDir("median");
        // The child reads the source pixels from "in" and writes its medians to "want", the last
        // of its arguments.
        const std::string in = files.File(Pixels(*src)), want = (dir / "want.bin").string();
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (std::filesystem::path(SPI_TEST_DIR) / "calibration_oracle.py").string(), "median", in,
             std::to_string(w), std::to_string(h), Num(radius), want});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const auto expected = ReadValues<float>(want);
        // Stops the test before the loop indexes a result of the wrong size; 20 * 16 = 320 values
        // are needed.
        ASSERT_EQ(expected.size(), std::size_t(w * h));
        // The radii are whole numbers, so the cast is exact and n is the margin to skip. At radius
        // 3, x runs from 3 to 16 and y from 3 to 12, which makes 140 pixels.
        const int n = int(radius);
        int compared = 0;
        for (int y = n; y < h - n; ++y)
            for (int x = n; x < w - n; ++x, ++compared)
                EXPECT_EQ(out.GetPixelGrayRaw(x, y, 0), expected[std::size_t(y * w + x)])
                    << "radius " << radius << " at " << x << "," << y;
        // Without this, a margin that swallowed the whole image would let the test pass with
        // nothing compared.
        EXPECT_GT(compared, 0);
    }
}

}  // namespace
}  // namespace spitest
