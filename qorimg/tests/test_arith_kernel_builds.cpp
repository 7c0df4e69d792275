// Both builds of each float-plane kernel, called directly by their compiled
// names, against each other; and what the dispatchers ask the runtime. This
// program links the kernels' archives with a runtime of its own, not qorimg.
#include "KernelTestSupport.h"

#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "add_scalar_float.h"
#include "average256_floor_zero_float.h"
#include "average_float.h"
#include "average_gray256_floor_zero_float.h"
#include "bright_float.h"
#include "cut_out_of_zero_level_float.h"
#include "dark_float.h"
#include "dark_zero_round_float.h"
#include "fill_area_float.h"
#include "flat_float.h"
#include "flat_with_gamma_float.h"
#include "invert_float.h"
#include "mask_add_float.h"
#include "mul_scalar_float.h"
#include "sub0_float.h"
#include "sub0_scalar_float.h"
#include "sub_scalar_float.h"
#include "threshold_eq_float.h"
#include "threshold_geq_float.h"
#include "threshold_gt_float.h"
#include "threshold_leq_float.h"
#include "threshold_lt_float.h"
#include "threshold_neq_float.h"

#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;
using B = halide_buffer_t*;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// Each line gives a pipeline's parameter types in call order, the output buffer last. B2 forms the
// names with the suffixes _avx and _sse41, so a kernel needs its line here before the tests below
// can call its builds directly.
LUMIVEX_DECLARE_BUILDS(add_scalar_float, B, float, B)
LUMIVEX_DECLARE_BUILDS(sub_scalar_float, B, float, B)
LUMIVEX_DECLARE_BUILDS(mul_scalar_float, B, float, B)
LUMIVEX_DECLARE_BUILDS(sub0_scalar_float, B, float, B)
LUMIVEX_DECLARE_BUILDS(sub0_float, B, B, B)
LUMIVEX_DECLARE_BUILDS(bright_float, B, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(cut_out_of_zero_level_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(invert_float, B, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(mask_add_float, B, B, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(threshold_lt_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(threshold_leq_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(threshold_gt_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(threshold_geq_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(threshold_eq_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(threshold_neq_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(dark_float, B, B)
LUMIVEX_DECLARE_BUILDS(dark_zero_round_float, B, B)
LUMIVEX_DECLARE_BUILDS(flat_float, B, float, B)
LUMIVEX_DECLARE_BUILDS(flat_with_gamma_float, B, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(fill_area_float, float, int32_t, int32_t, int32_t, int32_t, B)
LUMIVEX_DECLARE_BUILDS(average_float, B, int32_t, int32_t, int32_t, int32_t, B)
LUMIVEX_DECLARE_BUILDS(average256_floor_zero_float, B, float, float, int32_t, int32_t, int32_t, int32_t, B)
LUMIVEX_DECLARE_BUILDS(average_gray256_floor_zero_float, B, B, B, double, double, double, double, double, double,
                       int32_t, int32_t, int32_t, int32_t, B)

namespace {

using lumivex::test::kNaN;
using lumivex::test::OutputCanvas;
using lumivex::test::Plane;
using lumivex::test::PlaneView;
using lumivex::test::RandomPlane;
using lumivex::test::ScalarResult;

// Also the second index of the got arrays below, so the two values must stay 0 and 1.
constexpr int kAvx = 0, kSse41 = 1;

// The AVX build is called directly, without a dispatcher to check the processor first, so running
// it where AVX is absent would end the program with an illegal instruction. It counts as runnable
// only if SSE4.1 is reported as well.
bool Runnable(int build) {
    return build == kAvx ? __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1")
                         : __builtin_cpu_supports("sse4.1") != 0;
}

// Chooses the build's function: B2(name)(args...).
#define B2(pipeline) (build == kAvx ? pipeline##_avx : pipeline##_sse41)

// A call of one build on input planes p (all of one shape) and output o.
using BuildCall = std::function<int(int build, const std::vector<B>& p, B o)>;

// One row of the comparison table. planes is the number of random input planes made for the call,
// 0 for fill_area_float. inPlace marks kernels that read their output, which must therefore start
// with known samples.
struct Kernel {
    const char* name;
    int planes;
    bool inPlace;
    BuildCall call;
};

// The parameter names are part of the contract: B2 reads a variable called build, and the table's
// expressions use p and o. The cast to void covers fill_area_float, which takes no input plane.
#define LUMIVEX_BUILD_CALL(expr)                  \
    [](int build, const std::vector<B>& p, B o) { \
        (void)p;                                  \
        return expr;                              \
    }

// The "zero range" rows repeat a call with a level range of 0, so that case is compared as well as
// the ordinary one. Thresholds 500 and 0 and the level minimum 100 are also special samples of the
// input planes, so that exact equality occurs; threshold_geq_float gets a NaN threshold instead.
// The averaging kernels are not listed, because their builds agree only within rounding.
const Kernel kKernels[] = {
    {"add_scalar_float", 1, false, LUMIVEX_BUILD_CALL(B2(add_scalar_float)(p[0], 1.5f, o))},
    {"sub_scalar_float", 1, false, LUMIVEX_BUILD_CALL(B2(sub_scalar_float)(p[0], 1.5f, o))},
    {"mul_scalar_float", 1, false, LUMIVEX_BUILD_CALL(B2(mul_scalar_float)(p[0], -0.37f, o))},
    {"sub0_scalar_float", 1, false, LUMIVEX_BUILD_CALL(B2(sub0_scalar_float)(p[0], 10.0f, o))},
    {"sub0_float", 2, false, LUMIVEX_BUILD_CALL(B2(sub0_float)(p[0], p[1], o))},
    {"bright_float", 1, false, LUMIVEX_BUILD_CALL(B2(bright_float)(p[0], 100, 900, 127.5f, 20, 64, o))},
    {"bright_float zero range", 1, false, LUMIVEX_BUILD_CALL(B2(bright_float)(p[0], 100, 0, 127.5f, 20, 64, o))},
    {"cut_out_of_zero_level_float", 1, false,
     LUMIVEX_BUILD_CALL(B2(cut_out_of_zero_level_float)(p[0], 100, 800, 1000, o))},
    {"cut_out_of_zero_level_float zero range", 1, false,
     LUMIVEX_BUILD_CALL(B2(cut_out_of_zero_level_float)(p[0], 100, 0, 1000, o))},
    {"invert_float", 1, false, LUMIVEX_BUILD_CALL(B2(invert_float)(p[0], 100, 800, 0, 65535, o))},
    {"invert_float zero range", 1, false, LUMIVEX_BUILD_CALL(B2(invert_float)(p[0], 100, 0, 0, 65535, o))},
    {"mask_add_float", 3, false, LUMIVEX_BUILD_CALL(B2(mask_add_float)(p[0], p[1], p[2], 200, 600, o))},
    {"mask_add_float zero range", 3, false, LUMIVEX_BUILD_CALL(B2(mask_add_float)(p[0], p[1], p[2], 200, 0, o))},
    {"threshold_lt_float", 1, false, LUMIVEX_BUILD_CALL(B2(threshold_lt_float)(p[0], 500, -1, o))},
    {"threshold_leq_float", 1, false, LUMIVEX_BUILD_CALL(B2(threshold_leq_float)(p[0], 500, -1, o))},
    {"threshold_gt_float", 1, false, LUMIVEX_BUILD_CALL(B2(threshold_gt_float)(p[0], 500, -1, o))},
    {"threshold_geq_float", 1, false, LUMIVEX_BUILD_CALL(B2(threshold_geq_float)(p[0], kNaN, -1, o))},
    {"threshold_eq_float", 1, false, LUMIVEX_BUILD_CALL(B2(threshold_eq_float)(p[0], 0, -1, o))},
    {"threshold_neq_float", 1, false, LUMIVEX_BUILD_CALL(B2(threshold_neq_float)(p[0], 0, -1, o))},
    {"dark_float", 1, true, LUMIVEX_BUILD_CALL(B2(dark_float)(p[0], o))},
    {"dark_zero_round_float", 1, true, LUMIVEX_BUILD_CALL(B2(dark_zero_round_float)(p[0], o))},
    {"flat_float", 1, true, LUMIVEX_BUILD_CALL(B2(flat_float)(p[0], 1000, o))},
    {"flat_with_gamma_float", 1, true,
     LUMIVEX_BUILD_CALL(B2(flat_with_gamma_float)(p[0], 1200, 400, 2.2f, 0.05f, 900, o))},
    {"fill_area_float", 0, true, LUMIVEX_BUILD_CALL(B2(fill_area_float)(-7, 3, 30, 1, 2, o))},
};

// The output region, with its minimum at x0, y0. Inputs always start at 0, 0 and reach to the
// region's far corner: {5, 3, 1000, 64} gives inputs of 1005 x 67 and an output of columns 5 to
// 1004 and rows 3 to 66.
struct Shape {
    int x0, y0, width, height;
};
// Widths lie below, at and just beside powers of two, so that full vectors as well as leftover
// samples occur. The last two shapes have a minimum other than 0, which tests addressing by
// coordinate.
const Shape kShapes[] = {{0, 0, 1, 1},   {0, 0, 7, 5},     {0, 0, 33, 3},    {0, 0, 63, 32},
                         {0, 0, 64, 32}, {0, 0, 1000, 70}, {5, 3, 1000, 64}, {30, 2, 3, 1}};

// The two builds compute the same bits for every elementwise kernel (no
// regrouping, no approximation that depends on the vector width).
void IgnoreError(void*, const char*) {}

TEST(KernelBuilds, ElementwiseBuildsAgreeBitForBit) {
    if (!Runnable(kAvx)) GTEST_SKIP() << "no AVX on this processor";
    // With a handler that returns, a refused call comes back with its error code. The
    // fill_area_float cases below that expect halide_error_code_access_out_of_bounds depend on
    // this.
    halide_set_error_handler(&IgnoreError);  // the runtime's own handler aborts
    for (const Kernel& k : kKernels) {
        for (const Shape& s : kShapes) {
            SCOPED_TRACE(testing::Message()
                         << k.name << " " << s.width << "x" << s.height << "+" << s.x0 << "+" << s.y0);
            // Inputs must cover every coordinate of the output region, so their size includes the
            // offset.
            const int w = s.x0 + s.width, h = s.y0 + s.height;
            std::vector<Plane> planes;
            // The planes are made once per shape, outside the loop over builds, so both builds
            // read identical samples. Adding i to the seed gives each input of one call different
            // content.
            for (int i = 0; i < k.planes; ++i)
                planes.push_back(RandomPlane(w, h, uint32_t(i + w * h), -100, 1200, {100, 500, 0}));
            // Starting content for the in-place kernels. Both builds get a fresh canvas from this
            // same plane, so the second does not work on the first one's result.
            const Plane image = RandomPlane(w, h, 99, -100, 1200, {});
            std::vector<float> got[2];
            for (int build : {kAvx, kSse41}) {
                // buffers holds raw pointers into the views, so the views must live until the call
                // has returned. Holding them by unique_ptr keeps their addresses fixed while the
                // vector grows.
                std::vector<std::unique_ptr<PlaneView>> views;
                std::vector<B> buffers;
                for (Plane& p : planes) {
                    views.push_back(std::make_unique<PlaneView>(p.at(0, 0), 0, 0, w, h, w));
                    buffers.push_back(views.back()->get());
                }
                OutputCanvas out(s.x0, s.y0, s.width, s.height, k.inPlace ? &image : nullptr);
                const int rc = k.call(build, buffers, out.buffer());
                // The call fills columns 3 to 29 of row 1. A region starting at 0, 0 therefore has
                // to be at least 30 wide and 2 high: 33x3 runs, 7x5 is refused, and 1000x64+5+3 is
                // refused because it starts to the right of column 3.
                if (std::string(k.name) == "fill_area_float" &&
                    (s.width < 30 || s.height < 2 || s.x0 > 3 || s.y0 > 1)) {
                    EXPECT_EQ(rc, halide_error_code_access_out_of_bounds);  // the rectangle leaves the output
                    // Both builds take this path for the same shapes, so both entries of got stay
                    // empty and the comparison after the loop has no samples to look at.
                    continue;
                }
                ASSERT_EQ(rc, 0) << (build == kAvx ? "avx" : "sse41");
                // Equal regions alone would not reveal a vector store that runs past the edge of
                // the output.
                EXPECT_TRUE(out.MarginIntact());
                got[build] = out.Region();
            }
            // An empty string means that no sample differs.
            EXPECT_EQ(lumivex::test::FirstDifference(got[kAvx], got[kSse41], s.width), "");
        }
    }
}

// The means of the two builds agree to the rounding of their sums.
TEST(KernelBuilds, AverageBuildsAgree) {
    if (!Runnable(kAvx)) GTEST_SKIP() << "no AVX on this processor";
    const int w = 1030, h = 72;
    // The planes with levels contain NaN, which those kernels count as 0. The plane for
    // average_float has none, since one NaN would make its mean NaN and no tolerance could then
    // hold.
    Plane r = RandomPlane(w, h, 1, 0, 1000, {kNaN}, true), g = RandomPlane(w, h, 2, 0, 1000, {kNaN}, true),
          b = RandomPlane(w, h, 3, 0, 1000, {kNaN}, true), plain = RandomPlane(w, h, 4, 0, 1000, {}, true);
    PlaneView rv(r.at(0, 0), 0, 0, w, h, w), gv(g.at(0, 0), 0, 0, w, h, w), bv(b.at(0, 0), 0, 0, w, h, w),
        pv(plain.at(0, 0), 0, 0, w, h, w);
    // Ends are exclusive: {7, 8, 2, 3} is the single pixel at column 7, row 2, and {4, 4, 0, h}
    // has no columns. Only the first element names the tuple type; the others convert to it.
    for (const auto& [sx, ex, sy, ey] : {std::tuple{0, w, 0, h}, {3, 1000, 5, 70}, {7, 8, 2, 3}, {4, 4, 0, h}}) {
        SCOPED_TRACE(testing::Message() << sx << ".." << ex << " x " << sy << ".." << ey);
        // First index the kernel, second the build.
        double got[3][2];
        for (int build : {kAvx, kSse41}) {
            ScalarResult a(-1), a256(-1), gray(-1);
            ASSERT_EQ(B2(average_float)(pv.get(), sx, ex, sy, ey, a.get()), 0);
            ASSERT_EQ(B2(average256_floor_zero_float)(rv.get(), 100, 800, sx, ex, sy, ey, a256.get()), 0);
            ASSERT_EQ(B2(average_gray256_floor_zero_float)(rv.get(), gv.get(), bv.get(), 100, 800, 50, 900, 0, 1000, sx,
                                                           ex, sy, ey, gray.get()),
                      0);
            got[0][build] = a.value();
            got[1][build] = a256.value();
            got[2][build] = gray.value();
        }
        // The tolerance is relative: means near 500 may differ by about 5e-10. For the empty
        // rectangle both means are 0 and so is the tolerance, which still passes because the bound
        // is inclusive.
        for (auto& m : got) EXPECT_NEAR(m[kAvx], m[kSse41], 1e-12 * std::fabs(m[kAvx]));
    }
}

// The argument lists that callers and tools read from the metadata.
TEST(KernelBuilds, MetadataNamesTheArguments) {
    // Names are listed in call order and compared by position, so reordering a pipeline's
    // parameters fails here just as renaming one does.
    const struct {
        const halide_filter_metadata_t* md;
        std::vector<std::string> arguments;
    } cases[] = {
        {add_scalar_float_metadata(), {"lhs", "rhs", "output"}},
        {sub0_float_metadata(), {"lhs", "rhs", "output"}},
        {average_gray256_floor_zero_float_metadata(),
         {"red", "green", "blue", "fRedLevelMin", "fRedLevelRange", "fGreenLevelMin", "fGreenLevelRange",
          "fBlueLevelMin", "fBlueLevelRange", "start_x", "end_x", "start_y", "end_y", "average"}},
        {bright_float_metadata(), {"input", "fLevelMin", "fLevelRange", "fAverage", "fBright", "fContrast", "output"}},
        {flat_with_gamma_float_metadata(), {"flat", "fFlatMax", "fFlatGm0", "fGamma", "fOffset", "fAverage", "output"}},
        {fill_area_float_metadata(), {"value", "nStartX", "nEndX", "nStartY", "nEndY", "output"}},
        {mask_add_float_metadata(), {"imageA", "imageB", "mask", "fMaskLevelMin", "fMaskLevelRange", "output"}},
        {threshold_neq_float_metadata(), {"input", "threshold", "value", "output"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.md->name);
        // Has to stop the test on a mismatch, because the loop below would otherwise read past the
        // end of a shorter metadata array.
        ASSERT_EQ(c.md->num_arguments, int(c.arguments.size()));
        for (size_t i = 0; i < c.arguments.size(); ++i) EXPECT_EQ(std::string(c.md->arguments[i].name), c.arguments[i]);
    }
}

// Filled by RecordRequest, one entry for each question a dispatcher asks. It is global because the
// runtime's hook is a plain function pointer with no room for a context.
std::vector<std::vector<uint64_t>> g_requests;

// Copies the feature words, since the array belongs to the dispatcher. Answering 0 sends the
// dispatchers to their SSE4.1 builds, so this test needs no AVX.
int RecordRequest(int count, const uint64_t* features) {
    g_requests.emplace_back(features, features + count);
    return 0;  // as on a processor without AVX
}

// Every dispatcher, the dark ones included, asks the runtime once for the
// features of its AVX build's target and then keeps its choice.
TEST(KernelBuilds, DispatchersAskTheRuntimeForTheAvxTargetOnce) {
    // Must be installed before the first call of the three dispatchers below, because each keeps
    // its first choice. The other tests call the _avx and _sse41 functions by name, which leaves
    // the dispatchers undecided until here; a new test that called one of these three by its plain
    // name earlier would lower the number of requests.
    halide_set_custom_can_use_target_features(&RecordRequest);
    Plane p = RandomPlane(64, 8, 1, 0, 1, {});
    std::vector<float> out(p.samples.size());
    PlaneView in(p.at(0, 0), 0, 0, 64, 8, 64), o(out.data(), 0, 0, 64, 8, 64);
    // Nine calls through three dispatchers. Repeating them shows that the answer is kept: a
    // dispatcher that asked every time would leave nine requests instead of three.
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(add_scalar_float(in.get(), 1, o.get()), 0);
        ASSERT_EQ(dark_float(in.get(), o.get()), 0);
        ASSERT_EQ(dark_zero_round_float(in.get(), o.get()), 0);
    }
    // Puts back the runtime's own check for later code. The three dispatchers used above have
    // already made their choice and do not ask again.
    halide_set_custom_can_use_target_features(&halide_default_can_use_target_features);
    ASSERT_EQ(g_requests.size(), 3u);
    // One bit per feature, rounded up to whole 64-bit words: 64 features need one word, 65 need
    // two. The comparison below includes the length, so a request with a different number of words
    // fails too.
    std::vector<uint64_t> want((halide_target_feature_end + 63) / 64, 0);
    // (C++ names, the target feature of pipelines declared in a namespace.)
    for (int f : {halide_target_feature_sse41, halide_target_feature_avx, halide_target_feature_strict_float,
                  halide_target_feature_c_plus_plus_mangling, halide_target_feature_no_runtime})
        want[size_t(f / 64)] |= uint64_t{1} << (f % 64);
    // Equality is exact in both directions, so a flag added to or dropped from the target of the
    // AVX builds has to be changed in the list above as well. That includes flags such as
    // strict_float and no_runtime, which describe how the code was generated and not what the
    // processor can do.
    for (const auto& r : g_requests) EXPECT_EQ(r, want);
}

}  // namespace
