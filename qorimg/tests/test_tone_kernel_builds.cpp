// Both builds of each statistics and tone kernel, called directly by their
// compiled names (outside qorimg, with a runtime of this program's own),
// each against the numpy oracle with its own dither seeds; and the builds
// against each other where no dither is involved.
#include <HalideRuntime.h>

#include "platform/KernelBuildTable.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToneKernelCases.h"

using B = halide_buffer_t*;
using I = int32_t;
using D = double;
using F = float;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

LUMIVEX_DECLARE_BUILDS(getminmax_float, B, B, B)
LUMIVEX_DECLARE_BUILDS(getminmax_brightness_float, B, B, B, I, I, I, I, B, B)
LUMIVEX_DECLARE_BUILDS(histogram_antialias_float, B, I, I, I, I, D, D, I, B)
LUMIVEX_DECLARE_BUILDS(histogram_antialias_inverse_float, B, I, I, I, I, D, D, I, B)
LUMIVEX_DECLARE_BUILDS(histogram_antialias_rgb_float, B, B, B, I, I, I, I, D, D, I, B, B, B)
LUMIVEX_DECLARE_BUILDS(histogram_antialias_rgb_inverse_float, B, B, B, I, I, I, I, D, D, I, B, B, B)
LUMIVEX_DECLARE_BUILDS(histogram_antialias_brightness_float, B, B, B, I, I, I, I, D, D, D, D, D, D, D, D, I, B)
LUMIVEX_DECLARE_BUILDS(histogram_antialias_brightness_inverse_float, B, B, B, I, I, I, I, D, D, D, D, D, D, D, D, I, B)
LUMIVEX_DECLARE_BUILDS(tone_curve_gray_float, B, F, F, B, B)
LUMIVEX_DECLARE_BUILDS(tone_curve_color_float, B, F, F, B, B, B)
LUMIVEX_DECLARE_BUILDS(gamma_correct_float, F, F, F, B)
LUMIVEX_DECLARE_BUILDS(stretch_float, B, F, F, F, F, B)
LUMIVEX_DECLARE_BUILDS(todib32_float, B, B, B, D, D, D, D, D, D, B)

namespace {
void IgnoreError(void*, const char*) {}
bool AvxRunnable() { return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1"); }
}  // namespace

#define LUMIVEX_SET(s, suffix)                                                            \
    {                                                                                     \
        s.getminmax_float = getminmax_float##suffix;                                      \
        s.getminmax_brightness_float = getminmax_brightness_float##suffix;                \
        s.histogram[0] = histogram_antialias_float##suffix;                               \
        s.histogram[1] = histogram_antialias_inverse_float##suffix;                       \
        s.histogram_rgb[0] = histogram_antialias_rgb_float##suffix;                       \
        s.histogram_rgb[1] = histogram_antialias_rgb_inverse_float##suffix;               \
        s.histogram_brightness[0] = histogram_antialias_brightness_float##suffix;         \
        s.histogram_brightness[1] = histogram_antialias_brightness_inverse_float##suffix; \
        s.tone_curve_gray_float = tone_curve_gray_float##suffix;                          \
        s.tone_curve_color_float = tone_curve_color_float##suffix;                        \
        s.gamma_correct_float = gamma_correct_float##suffix;                              \
        s.stretch_float = stretch_float##suffix;                                          \
        s.todib32_float = todib32_float##suffix;                                          \
    }

std::vector<lumivex::test::ToneKernels> lumivex::test::ToneKernelSets() {
    // Refused calls report through their codes only.
    halide_set_error_handler(&IgnoreError);
    std::vector<ToneKernels> sets;
    if (AvxRunnable()) {
        ToneKernels avx;
        avx.build = "avx";
        LUMIVEX_SET(avx, _avx);
        sets.push_back(avx);
    }
    ToneKernels sse;
    sse.build = "sse41";
    LUMIVEX_SET(sse, _sse41);
    sets.push_back(sse);
    return sets;
}

namespace {

using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::Vec;

// Undithered counts, tone curves, stretch and bitmaps are the same bits in
// both builds; dithered counts differ only by the seeds (covered above).
TEST(ToneKernelBuilds, UnditheredResultsAgree) {
    if (!AvxRunnable()) GTEST_SKIP() << "no AVX on this processor";
    Block<float> in(0, 0, 257, 70);
    tone_cases::FillRandom(in, 9, -10, 1010, {tone_cases::kNaN, tone_cases::kInf});
    Vec<int32_t> ha(-1, 2002), hs(-1, 2002);  // s = 2: no dither
    ASSERT_EQ(histogram_antialias_float_avx(in.get(), 0, 0, 257, 70, 0.0, 1000.0, 2000, ha.get()), 0);
    ASSERT_EQ(histogram_antialias_float_sse41(in.get(), 0, 0, 257, 70, 0.0, 1000.0, 2000, hs.get()), 0);
    EXPECT_EQ(ha.Region(), hs.Region());
    Vec<float> t(0, 64);
    for (int i = 0; i < 64; ++i) t.at(i) = float(i * i) / 3969.0f;
    Block<float> oa(0, 0, 257, 70), os(0, 0, 257, 70);
    ASSERT_EQ(tone_curve_gray_float_avx(in.get(), 0.0f, 1000.0f, t.get(), oa.get()), 0);
    ASSERT_EQ(tone_curve_gray_float_sse41(in.get(), 0.0f, 1000.0f, t.get(), os.get()), 0);
    EXPECT_EQ(FirstBlockDifference(oa.data(), os.data()), "");
}

}  // namespace
