// Both builds of each geometry kernel, called directly by their compiled
// names, against each other, and the argument lists of their metadata. This
// program links the kernels' archives with a runtime of its own, not qorimg.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "GeometryTestSupport.h"
#include "copy_float.h"
#include "crop_float.h"
#include "paste3d_uint8.h"
#include "paste_float.h"
#include "paste_rect_float.h"
#include "paste_uint16.h"
#include "paste_uint32.h"
#include "paste_uint8.h"
#include "paste_with_fill_float.h"
#include "translate_floatshift_bicubic_float.h"
#include "translate_floatshift_bilinear_float.h"
#include "translate_floatshift_lanczos2_float.h"
#include "translate_floatshift_lanczos3_float.h"
#include "translate_floatshift_mask.h"
#include "translate_floatshift_nearest_float.h"
#include "translate_intshift_float.h"
#include "translate_intshift_mask.h"

#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;
using B = halide_buffer_t*;
using I = int32_t;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// The types follow each kernel's C parameters in call order and end with the output buffer. The
// two mask kernels have no input buffer and start with two integers, the width and height.
LUMIVEX_DECLARE_BUILDS(copy_float, B, B)
LUMIVEX_DECLARE_BUILDS(crop_float, B, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste_rect_float, B, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste_float, B, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste_uint32, B, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste_uint16, B, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste_uint8, B, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste3d_uint8, B, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(paste_with_fill_float, B, float, I, I, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(translate_intshift_float, B, I, I, float, B)
LUMIVEX_DECLARE_BUILDS(translate_intshift_mask, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_mask, I, I, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_nearest_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_bilinear_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_bicubic_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_lanczos2_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_lanczos3_float, B, float, float, float, B)

namespace {

using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::RandomFloats;

constexpr int kAvx = 0, kSse41 = 1;

// Both builds run in the same process, so both instruction sets are needed; an unsupported one
// would end the program with an illegal instruction instead of a failed test.
bool AvxRunnable() { return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1"); }

// Picks the build by pasting a suffix: with build == kAvx, B2(crop_float) is crop_float_avx. It
// reads a variable called build from the place of use, so every lambda below has to give its first
// parameter that name.
#define B2(pipeline) (build == kAvx ? pipeline##_avx : pipeline##_sse41)

// x0 and y0 are the minimum coordinates of a block, w and h its extents, so the last shape covers
// x 3 .. 152 and y -2 .. 67.
struct Shape {
    int x0, y0, w, h;
};
// Row and tiled schedules, minimums other than 0.
const Shape kShapes[] = {{0, 0, 1, 1}, {0, 0, 31, 5}, {0, 0, 63, 32}, {0, 0, 64, 32}, {3, -2, 150, 70}};

// Halide's default handler aborts the process. With this one installed a failing kernel returns
// its error code, which RunBuild then reports as a test failure.
void IgnoreError(void*, const char*) {}

template <typename T>
void FillFrom(Block<T>& b, uint32_t seed) {
    // Four values per pixel are enough for the largest channel count used here, 4. NaN and both
    // zeros are among the values because copies and comparisons could treat them differently from
    // ordinary numbers.
    std::vector<float> v = RandomFloats(size_t(b.width()) * b.height() * 4, seed, -1000, 1000,
                                        {std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f});
    size_t i = 0;
    if constexpr (std::is_same_v<T, float>) {
        b.Fill([&] { return v[i++]; });
    } else {
        // Integer samples take the low bits of the float's pattern. Converting the value itself
        // would be undefined for numbers out of range, such as -1000 to uint8. As an example, 1.0f
        // is 0x3F800000 and gives 1065353216 as uint32 but 0 as uint8.
        b.Fill([&] { return T(std::bit_cast<uint32_t>(v[i++])); });
    }
}

// One kernel on one shape with one build: the output block afterwards.
template <typename TIn, typename TOut>
std::vector<TOut> RunBuild(int build, const Shape& s, int channels,
                           const std::function<int(int, B, B, const Shape&)>& call, bool inputAtZero) {
    // The input has the output's size, and its minimums too unless inputAtZero is set. With that
    // flag the last shape reads a plane over 0 .. 149 by 0 .. 69 while it still writes from (3,
    // -2).
    Block<TIn> in(inputAtZero ? 0 : s.x0, inputAtZero ? 0 : s.y0, s.w, s.h, channels, channels);
    // The seed depends on the size alone (150 x 70 gives 4720), so the two builds get identical
    // input and their outputs can be compared.
    FillFrom(in, uint32_t(s.w * 31 + s.h));
    Block<TOut> out(s.x0, s.y0, s.w, s.h, channels, channels);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(call(build, in.get(), out.get(), s), 0);
    return out.data();
}

// Runs each shape through both builds and compares the whole outputs; an empty string from
// FirstBlockDifference means no difference. channels is 0 for the two-dimensional kernels and 4
// for the three-dimensional paste.
template <typename TIn, typename TOut>
void ExpectBuildsAgree(const char* name, int channels, const std::function<int(int, B, B, const Shape&)>& call,
                       bool inputAtZero = false) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << name << " " << s.w << "x" << s.h << "+" << s.x0 << "+" << s.y0);
        const auto avx = RunBuild<TIn, TOut>(kAvx, s, channels, call, inputAtZero);
        const auto sse = RunBuild<TIn, TOut>(kSse41, s, channels, call, inputAtZero);
        EXPECT_EQ(FirstBlockDifference(avx, sse), "");
    }
}

// Copies and comparisons give the same bits in both builds; so do the
// samplers, whose operations and their order do not depend on the vector
// width. (Nearest, bilinear and bicubic read planes from (0, 0).)
TEST(GeometryKernelBuilds, BuildsAgreeBitForBit) {
    // The skip leaves the test body, so it has to come before the first kernel call.
    if (!AvxRunnable()) GTEST_SKIP() << "no AVX on this processor";
    halide_set_error_handler(&IgnoreError);
    using C = std::function<int(int, B, B, const Shape&)>;
    ExpectBuildsAgree<float, float>("copy_float", 0,
                                    C([](int build, B in, B out, const Shape&) { return B2(copy_float)(in, out); }));
    // The input is no larger than the output, so offsets of -3 and 2 ask for coordinates outside
    // it. The kernel still has to return 0, even for the 1 x 1 shape.
    ExpectBuildsAgree<float, float>(
        "crop_float", 0, C([](int build, B in, B out, const Shape&) { return B2(crop_float)(in, -3, 2, out); }));
    ExpectBuildsAgree<float, float>("paste_rect_float", 0, C([](int build, B in, B out, const Shape& s) {
                                        // The rows end one short of the block, so on the 1 x 1
                                        // shape start_y and end_y are both 0.
                                        return B2(paste_rect_float)(in, s.x0, s.x0 + s.w, s.y0, s.y0 + s.h - 1, 1, 1,
                                                                    out);
                                    }));
    // Start and end in x, start and end in y, then the two shifts. The 31 x 5 shape gives {0, 15,
    // 0, 5, 10, 0}, the last one {3, 78, -2, 68, 53, -2}, which puts the edges in the middle of
    // rows. On 1 x 1 the start and end in x coincide.
    const auto window = [](const Shape& s) {
        return std::array<int, 6>{s.x0, s.x0 + s.w / 2, s.y0, s.y0 + s.h, s.x0 + s.w / 3, s.y0};
    };
    ExpectBuildsAgree<float, float>("paste_float", 0, C([&](int build, B in, B out, const Shape& s) {
                                        const auto w = window(s);
                                        return B2(paste_float)(in, w[0], w[1], w[2], w[3], w[4], w[5], out);
                                    }));
    ExpectBuildsAgree<float, float>("paste_with_fill_float", 0, C([&](int build, B in, B out, const Shape& s) {
                                        const auto w = window(s);
                                        return B2(paste_with_fill_float)(in, 2.5f, w[0], w[1], w[2], w[3], w[4], w[5],
                                                                         out);
                                    }));
    ExpectBuildsAgree<uint32_t, uint32_t>("paste_uint32", 0, C([&](int build, B in, B out, const Shape& s) {
                                              const auto w = window(s);
                                              return B2(paste_uint32)(in, w[0], w[1], w[2], w[3], w[4], w[5], out);
                                          }));
    ExpectBuildsAgree<uint16_t, uint16_t>("paste_uint16", 0, C([&](int build, B in, B out, const Shape& s) {
                                              const auto w = window(s);
                                              return B2(paste_uint16)(in, w[0], w[1], w[2], w[3], w[4], w[5], out);
                                          }));
    ExpectBuildsAgree<uint8_t, uint8_t>("paste_uint8", 0, C([&](int build, B in, B out, const Shape& s) {
                                            const auto w = window(s);
                                            return B2(paste_uint8)(in, w[0], w[1], w[2], w[3], w[4], w[5], out);
                                        }));
    // The only call with channels, 4 of them. The window limits x and y only; the argument list
    // has no range for the third dimension.
    ExpectBuildsAgree<uint8_t, uint8_t>("paste3d_uint8", 4, C([&](int build, B in, B out, const Shape& s) {
                                            const auto w = window(s);
                                            return B2(paste3d_uint8)(in, w[0], w[1], w[2], w[3], w[4], w[5], out);
                                        }));
    ExpectBuildsAgree<float, float>("translate_intshift_float", 0, C([](int build, B in, B out, const Shape&) {
                                        return B2(translate_intshift_float)(in, 5, -3, 0.0f, out);
                                    }));
    // The input block is built by RunBuild but not passed on, so its float type has no effect. The
    // width is 4 less than the output's, which is 27 for the 31 wide shape and -3 for the 1 x 1
    // shape; the kernel must return 0 for that too.
    ExpectBuildsAgree<float, int32_t>("translate_intshift_mask", 0, C([](int build, B, B out, const Shape& s) {
                                          return B2(translate_intshift_mask)(s.w - 4, s.h, 5, -3, out);
                                      }));
    ExpectBuildsAgree<float, int32_t>("translate_floatshift_mask", 0, C([](int build, B, B out, const Shape& s) {
                                          return B2(translate_floatshift_mask)(s.w - 4, s.h, 5.5f, -3.25f, out);
                                      }));
    // The shifts 2.5 and -1.5 are exact in float and fall midway between two pixels, so the two
    // builds must also round ties the same way.
    ExpectBuildsAgree<float, float>("nearest", 0, C([](int build, B in, B out, const Shape&) {
                                        return B2(translate_floatshift_nearest_float)(in, 2.5f, -1.5f, 0.0f, out);
                                    }),
                                    true);
    // 2.3 and -1.7 have no exact float value, so the interpolation weights are rounded and a
    // different order of operations could show in the last bits.
    ExpectBuildsAgree<float, float>("bilinear", 0, C([](int build, B in, B out, const Shape&) {
                                        return B2(translate_floatshift_bilinear_float)(in, 2.3f, -1.7f, 0.0f, out);
                                    }),
                                    true);
    ExpectBuildsAgree<float, float>("bicubic", 0, C([](int build, B in, B out, const Shape&) {
                                        return B2(translate_floatshift_bicubic_float)(in, 2.3f, -1.7f, 0.0f, out);
                                    }),
                                    true);
    // Unlike the three samplers above, the Lanczos kernels get an input with the output's own
    // minimums, (3, -2) for the last shape.
    ExpectBuildsAgree<float, float>("lanczos2", 0, C([](int build, B in, B out, const Shape&) {
                                        return B2(translate_floatshift_lanczos2_float)(in, 2.3f, -1.7f, 0.0f, out);
                                    }));
    ExpectBuildsAgree<float, float>("lanczos3", 0, C([](int build, B in, B out, const Shape&) {
                                        return B2(translate_floatshift_lanczos3_float)(in, 2.3f, -1.7f, 0.0f, out);
                                    }));
}

// The argument lists callers and tools read from the metadata.
TEST(GeometryKernelBuilds, MetadataNamesTheArguments) {
    // The order is that of the C parameters. Names are compared as strings, so the spellings here,
    // "composit" included, have to equal those in the kernels' metadata.
    const std::vector<std::string> paste = {"input", "start_x", "end_x",   "start_y",
                                            "end_y", "shift_x", "shift_y", "paste"};
    const std::vector<std::string> translate = {"input", "shift_x", "shift_y", "outside", "composit"};
    const struct {
        const halide_filter_metadata_t* md;
        std::vector<std::string> arguments;
    } cases[] = {
        {copy_float_metadata(), {"input", "output"}},
        {crop_float_metadata(), {"input", "offset_x", "offset_y", "output"}},
        {paste_float_metadata(), paste},
        {paste_uint32_metadata(), paste},
        {paste_uint8_metadata(), paste},
        {paste3d_uint8_metadata(), paste},
        {paste_with_fill_float_metadata(),
         {"input", "fill", "start_x", "end_x", "start_y", "end_y", "shift_x", "shift_y", "paste"}},
        {paste_rect_float_metadata(),
         {"input", "start_x", "end_x", "start_y", "end_y", "shift_x", "shift_y", "output"}},
        {translate_intshift_float_metadata(), {"input", "shift_x", "shift_y", "outside", "output"}},
        {translate_intshift_mask_metadata(), {"width", "height", "shift_x", "shift_y", "output"}},
        {translate_floatshift_mask_metadata(), {"width", "height", "shift_x", "shift_y", "output"}},
        {translate_floatshift_bicubic_float_metadata(), translate},
        {translate_floatshift_lanczos3_float_metadata(), translate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.md->name);
        // A wrong count has to stop the test here, since the loop below would otherwise read past
        // the end of the metadata's argument array.
        ASSERT_EQ(c.md->num_arguments, int(c.arguments.size()));
        for (size_t i = 0; i < c.arguments.size(); ++i) EXPECT_EQ(std::string(c.md->arguments[i].name), c.arguments[i]);
    }
    // The three-dimensional paste: uint8 buffers of three dimensions.
    const halide_filter_metadata_t* md = paste3d_uint8_metadata();
    // Index 0 is the input and index 7 the output; the six integers of the window lie between
    // them.
    EXPECT_EQ(md->arguments[0].dimensions, 3);
    EXPECT_EQ(md->arguments[7].dimensions, 3);
    EXPECT_EQ(md->arguments[0].type.bits, 8);
}

}  // namespace
