// Both builds of each noise-reduction and measurement kernel, called
// directly by their compiled names, against each other (every formula runs
// in a fixed order, so they agree bit for bit, sums included), and the
// argument lists of their metadata. This program links the kernels' archives
// with a runtime of its own, not qorimg.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "MeasureTestSupport.h"
#include "centroid256_float.h"
#include "centroid_gray256_float.h"
#include "evaluate_focus_float.h"
#include "get_fft_imaginary_float.h"
#include "get_fft_real_float.h"
#include "nl_means_denoising_float.h"
#include "nl_means_denoising_with_normalize_float.h"
#include "noisecut_3x3_hotcool_float.h"
#include "noisecut_with_brightness_float.h"
#include "peak_float.h"
#include "put_fft_real_float.h"
#include "remin_float.h"

#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;
using B = halide_buffer_t*;
using I = int32_t;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// Each list gives the parameter types of one kernel in call order and has to match the compiled
// signature. The names in the metadata test follow the same order: for this kernel input,
// hotThreshold, coolThreshold and noisecut stand for B, double, double and B.
LUMIVEX_DECLARE_BUILDS(noisecut_3x3_hotcool_float, B, double, double, B)
LUMIVEX_DECLARE_BUILDS(noisecut_with_brightness_float, B, B, I, I, double, double, double, B)
LUMIVEX_DECLARE_BUILDS(nl_means_denoising_float, B, I, I, float, B)
LUMIVEX_DECLARE_BUILDS(nl_means_denoising_with_normalize_float, B, float, float, I, I, float, B)
LUMIVEX_DECLARE_BUILDS(evaluate_focus_float, B, I, B, I, B, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(centroid256_float, B, float, float, double, I, I, I, I, B, B)
LUMIVEX_DECLARE_BUILDS(centroid_gray256_float, B, B, B, double, double, double, double, double, double, double, I, I, I,
                       I, B, B)
LUMIVEX_DECLARE_BUILDS(peak_float, B, I, I, I, I, B, B, B)
LUMIVEX_DECLARE_BUILDS(get_fft_real_float, B, B)
LUMIVEX_DECLARE_BUILDS(get_fft_imaginary_float, B, B)
LUMIVEX_DECLARE_BUILDS(put_fft_real_float, B, B)
LUMIVEX_DECLARE_BUILDS(remin_float, B, B)

namespace {

using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::RandomFloats;
using lumivex::test::Scalar;
using lumivex::test::Taps;

// These values choose the build in B2, which compares against kAvx and takes the SSE4.1 build for
// anything else.
constexpr int kAvx = 0, kSse41 = 1;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Both features are asked for because the comparison runs both builds in one process.
bool AvxRunnable() { return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1"); }

// The macro reads a variable called build from the scope where it is used. The suffix is pasted
// onto the name, so the argument has to be the literal kernel name.
#define B2(pipeline) (build == kAvx ? pipeline##_avx : pipeline##_sse41)

struct Shape {
    int w, h;
};
// Every size path: pixel by pixel, narrower than a vector, short, tiled.
const Shape kShapes[] = {{1, 1}, {3, 20}, {31, 5}, {70, 16}, {150, 70}};

// Twice the pixel count is drawn because the same function also fills the spectrum, which holds
// two values per pixel: 70x16 needs 2240 values there and 1120 for a plain plane, where the second
// half stays unread.
void FillPlane(Block<float>& b, uint32_t seed) {
    std::vector<float> v = RandomFloats(size_t(b.width()) * b.height() * 2, seed, 0.0f, 1000.0f, {kNaN}, 97);
    size_t i = 0;
    b.Fill([&] { return v[i++]; });
}

// Results of one build on one shape, as float bits and doubles.
struct Results {
    // The position in each vector is all that identifies a result. Planes 0 to 3 are the noise
    // filters, 4 and 5 the real and imaginary parts, 6 the spectrum after the write. Numbers come
    // in groups of eight per rectangle, followed by the minimum: number 13 is the peak value of
    // the second rectangle, 8 + 5.
    std::vector<std::vector<float>> planes;
    std::vector<double> numbers;
};

// The seeds depend on the shape and the plane but not on the build, so both builds work on
// identical input. For 3x20 they are 59, 71 and 77.
Results RunAll(int build, const Shape& s) {
    Results r;
    Block<float> in(0, 0, s.w, s.h), g(0, 0, s.w, s.h), b(0, 0, s.w, s.h);
    FillPlane(in, uint32_t(s.w * 13 + s.h));
    FillPlane(g, uint32_t(s.w * 17 + s.h));
    FillPlane(b, uint32_t(s.w * 19 + s.h));
    // Each call gets an output block of its own, covering the whole shape unless a size is given.
    // A Halide kernel returns 0 on success, and the data is copied into the results right after
    // the call.
    auto plane = [&](const std::function<int(B)>& call, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
        Block<float> out(x0, y0, w < 0 ? s.w : w, h < 0 ? s.h : h);
        EXPECT_EQ(call(out.get()), 0);
        r.planes.push_back(out.data());
    };
    plane([&](B out) { return B2(noisecut_3x3_hotcool_float)(in.get(), 0.3, 0.2, out); });
    // The number of taps must be twice the radius plus one: five here for the radius 2 passed with
    // them, and seven in wide for radius 3.
    Taps taps({0.1f, 0.2f, 0.4f, 0.2f, 0.1f});
    plane(
        [&](B out) { return B2(noisecut_with_brightness_float)(in.get(), taps.get(), 2, 0, 120.0, 5.0, 990.0, out); });
    plane([&](B out) { return B2(nl_means_denoising_float)(in.get(), 2, 1, 300.0f, out); });
    // The two radii are swapped compared with the call before, so that a search window larger than
    // the patch and one smaller both get run. The strength 0.3 of a range of 999 is close to the
    // 300 used there.
    plane([&](B out) { return B2(nl_means_denoising_with_normalize_float)(in.get(), 1.0f, 999.0f, 1, 2, 0.3f, out); });
    Taps wide({0.05f, 0.1f, 0.15f, 0.2f, 0.15f, 0.1f, 0.05f});
    // The first rectangle is the whole image. The second reaches past it on the left and right and
    // skips the first row, so on the 1x1 shape it contains no row at all.
    for (const auto& rect : {std::vector<int>{0, s.w, 0, s.h}, std::vector<int>{-2, s.w + 3, 1, s.h}}) {
        Scalar<double> focus(-1.0), cx(-1.0), cy(-1.0), gx(-1.0), gy(-1.0);
        EXPECT_EQ(B2(evaluate_focus_float)(in.get(), 2, taps.get(), 3, wide.get(), rect[0], rect[1], rect[2], rect[3],
                                           focus.get()),
                  0);
        // Only the focus kernel is given the columns as they are. The centroid and peak kernels
        // get them clipped: for a width of 31, -2 and 34 become 0 and 31. The rows need no
        // clipping, since they start at 0 or 1 and end at the height.
        const int sx = std::max(rect[0], 0), ex = std::min(rect[1], s.w);
        EXPECT_EQ(B2(centroid256_float)(in.get(), 0.0f, 1000.0f, 128.0, sx, ex, rect[2], rect[3], cx.get(), cy.get()),
                  0);
        EXPECT_EQ(B2(centroid_gray256_float)(in.get(), g.get(), b.get(), 0.0, 1000.0, 10.0, 900.0, 0.0, 800.0, 100.0,
                                             sx, ex, rect[2], rect[3], gx.get(), gy.get()),
                  0);
        Scalar<float> v(-1.0f);
        Scalar<int32_t> px(-9), py(-9);
        EXPECT_EQ(B2(peak_float)(in.get(), sx, ex, rect[2], rect[3], v.get(), px.get(), py.get()), 0);
        // Float and 32-bit integer values convert to double without loss, so comparing the doubles
        // bit by bit still compares the original results.
        for (double d : {focus.value(), cx.value(), cy.value(), gx.value(), gy.value(), double(v.value()),
                         double(px.value()), double(py.value())})
            r.numbers.push_back(d);
    }
    // Two values per pixel, the real and the imaginary part.
    Block<float> spec(0, 0, s.w, s.h, 2, 2);
    FillPlane(spec, 7);
    plane([&](B out) { return B2(get_fft_real_float)(spec.get(), out); });
    plane([&](B out) { return B2(get_fft_imaginary_float)(spec.get(), out); });
    // This writes into the spectrum itself, so it has to come after both reads above; the minimum
    // below is taken from the changed data.
    EXPECT_EQ(B2(put_fft_real_float)(in.get(), spec.get()), 0);
    r.planes.push_back(spec.data());
    Scalar<float> m(-1.0f);
    EXPECT_EQ(B2(remin_float)(spec.get(), m.get()), 0);
    r.numbers.push_back(m.value());
    return r;
}

TEST(MeasureKernelBuilds, BuildsAgreeBitForBit) {
    // The check comes before any kernel call, because an AVX instruction on a processor without it
    // would end the whole program instead of failing one test.
    if (!AvxRunnable()) GTEST_SKIP() << "no AVX on this processor";
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        const Results avx = RunAll(kAvx, s), sse = RunAll(kSse41, s);
        ASSERT_EQ(avx.planes.size(), sse.planes.size());
        for (size_t i = 0; i < avx.planes.size(); ++i)
            EXPECT_EQ(FirstBlockDifference(avx.planes[i], sse.planes[i]), "") << "plane " << i;
        ASSERT_EQ(avx.numbers.size(), sse.numbers.size());
        for (size_t i = 0; i < avx.numbers.size(); ++i) {
            // Two NaNs count as equal even if their sign or payload bits differ. Everything else
            // is compared by its bits, which also tells 0.0 from -0.0, a difference that == would
            // not show.
            if (std::isnan(avx.numbers[i]) && std::isnan(sse.numbers[i])) continue;
            EXPECT_EQ(std::bit_cast<uint64_t>(avx.numbers[i]), std::bit_cast<uint64_t>(sse.numbers[i]))
                << "number " << i << ": " << avx.numbers[i] << " vs " << sse.numbers[i];
        }
    }
}

// A kernel result made of several values appears as separate arguments with .0, .1 and so on
// appended to its name, in the order the call expects them.
TEST(MeasureKernelBuilds, MetadataNamesTheArguments) {
    const struct {
        const halide_filter_metadata_t* md;
        std::vector<std::string> arguments;
    } cases[] = {
        {noisecut_3x3_hotcool_float_metadata(), {"input", "hotThreshold", "coolThreshold", "noisecut"}},
        {noisecut_with_brightness_float_metadata(),
         {"input", "weight", "nR_blur", "nR_laplacian", "fThreshold", "fMin", "fRange", "noisecut"}},
        {nl_means_denoising_float_metadata(), {"input", "nR_search", "nR_patch", "h", "output"}},
        {nl_means_denoising_with_normalize_float_metadata(),
         {"input", "fMin", "fRange", "nR_search", "nR_patch", "h", "output"}},
        {evaluate_focus_float_metadata(),
         {"input", "nRMin", "min_filter", "nRMax", "max_filter", "start_x", "end_x", "start_y", "end_y", "result"}},
        {centroid256_float_metadata(),
         {"input", "fLevelMin", "fLevelRange", "average", "start_x", "end_x", "start_y", "end_y", "centroid.0",
          "centroid.1"}},
        {centroid_gray256_float_metadata(),
         {"red", "green", "blue", "fRedLevelMin", "fRedLevelRange", "fGreenLevelMin", "fGreenLevelRange",
          "fBlueLevelMin", "fBlueLevelRange", "average", "start_x", "end_x", "start_y", "end_y", "centroid.0",
          "centroid.1"}},
        {peak_float_metadata(), {"input", "nStartX", "nEndX", "nStartY", "nEndY", "peak.0", "peak.1", "peak.2"}},
        {get_fft_real_float_metadata(), {"input", "output"}},
        {get_fft_imaginary_float_metadata(), {"input", "output"}},
        {put_fft_real_float_metadata(), {"input", "output"}},
        {remin_float_metadata(), {"input", "output"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.md->name);
        // The count is a fatal assertion, because the loop below indexes the metadata by the
        // expected list.
        ASSERT_EQ(c.md->num_arguments, int(c.arguments.size()));
        for (size_t i = 0; i < c.arguments.size(); ++i) EXPECT_EQ(std::string(c.md->arguments[i].name), c.arguments[i]);
    }
    // Argument 6 is peak.1, the first coordinate of the peak, an integer unlike the value before
    // it. Argument 8 below is centroid.0, which must be 64 bits wide to fit the double passed for
    // it.
    EXPECT_EQ(peak_float_metadata()->arguments[6].type.code, halide_type_int);
    EXPECT_EQ(centroid256_float_metadata()->arguments[8].type.bits, 64);
    // The third dimension is the one that holds the real and imaginary parts.
    EXPECT_EQ(remin_float_metadata()->arguments[0].dimensions, 3);
}

}  // namespace
