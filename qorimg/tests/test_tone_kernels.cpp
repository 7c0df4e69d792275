// qorimg's statistics and tone kernels through its exported entries,
// dispatchers and runtime: the shared cases (numpy oracle, with the dither
// seeds of the build the dispatchers chose), OpenCV's calcHist and
// minMaxLoc, and thread counts.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ToneKernelCases.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/ToneKernels.h"

namespace k = lumivex::kernels;

std::vector<lumivex::test::ToneKernels> lumivex::test::ToneKernelSets() {
    ToneKernels t;
    t.build = lumivex::ImgKernelRuntime().CurrentBuild() == lumivex::KernelBuild::Avx ? "avx" : "sse41";
    t.getminmax_float = &k::getminmax_float;
    t.getminmax_brightness_float = &k::getminmax_brightness_float;
    t.histogram[0] = &k::histogram_antialias_float;
    t.histogram[1] = &k::histogram_antialias_inverse_float;
    t.histogram_rgb[0] = &k::histogram_antialias_rgb_float;
    t.histogram_rgb[1] = &k::histogram_antialias_rgb_inverse_float;
    t.histogram_brightness[0] = &k::histogram_antialias_brightness_float;
    t.histogram_brightness[1] = &k::histogram_antialias_brightness_inverse_float;
    t.tone_curve_gray_float = &k::tone_curve_gray_float;
    t.tone_curve_color_float = &k::tone_curve_color_float;
    t.gamma_correct_float = &k::gamma_correct_float;
    t.stretch_float = &k::stretch_float;
    t.todib32_float = &k::todib32_float;
    return {t};
}

namespace {

using lumivex::test::Block;
using lumivex::test::Scalar;
using lumivex::test::Vec;

// The forced run really runs the SSE4.1 build.
TEST(Dispatch, ForcedBuildIsTheOneInUse) {
    const char* forced = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    if (forced && std::string(forced) == "1")
        EXPECT_EQ(lumivex::ImgKernelRuntime().CurrentBuild(), lumivex::KernelBuild::Sse41);
}

// Without dither (s > 1) and with values away from bin edges the plain
// counts are OpenCV's calcHist over [fMin, fMax) and the inverse counts its
// mirror image moved by one bin.
TEST(Histograms, UnditheredCountsMatchCalcHist) {
    const int W = 300, H = 200, nBins = 1000;
    const double fMin = -50.0, fMax = 450.0;  // s = 2
    Block<float> in(0, 0, W, H);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> bin(0, nBins - 1);
    std::uniform_real_distribution<float> frac(0.2f, 0.8f);
    cv::Mat mat(H, W, CV_32F);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float v = float(fMin + (bin(rng) + frac(rng)) * 0.5);
            in.at(x, y) = v;
            mat.at<float>(y, x) = v;
        }
    cv::Mat hist;
    const int channels[] = {0}, sizes[] = {nBins};
    const float range[] = {float(fMin), float(fMax)};
    const float* ranges[] = {range};
    cv::calcHist(&mat, 1, channels, cv::Mat(), hist, 1, sizes, ranges, true, false);
    Vec<int32_t> plain(0, nBins), inverse(0, nBins);
    ASSERT_EQ(k::histogram_antialias_float(in.get(), 0, 0, W, H, fMin, fMax, nBins, plain.get()), 0);
    ASSERT_EQ(k::histogram_antialias_inverse_float(in.get(), 0, 0, W, H, fMin, fMax, nBins, inverse.get()), 0);
    for (int b = 0; b < nBins; ++b) {
        EXPECT_EQ(plain.at(b), int32_t(hist.at<float>(b))) << "bin " << b;
        if (b <= nBins - 3) EXPECT_EQ(inverse.at(nBins - 2 - b), plain.at(b)) << "bin " << b;
    }
    // Plain bins nBins - 2 and nBins - 1 both land in inverse bin 0; the
    // inverse top bin holds only values at or below fMin.
    EXPECT_EQ(inverse.at(0), plain.at(nBins - 2) + plain.at(nBins - 1));
    EXPECT_EQ(inverse.at(nBins - 1), 0);
}

// minMaxLoc on NaN-free planes, row and strip sizes, windows inside rows.
TEST(MinMax, MatchesMinMaxLoc) {
    for (auto [w, h] : {std::pair{63, 40}, std::pair{64, 40}, std::pair{1000, 333}}) {
        Block<float> in(0, 0, w, h);
        tone_cases::FillRandom(in, uint32_t(w + h), -1e6f, 1e6f);
        cv::Mat mat(h, w, CV_32F);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mat.at<float>(y, x) = in.at(x, y);
        double lo = 0, hi = 0;
        cv::minMaxLoc(mat, &lo, &hi);
        Scalar mn, mx;
        ASSERT_EQ(k::getminmax_float(in.get(), mn.get(), mx.get()), 0);
        EXPECT_EQ(double(mn.value), lo);
        EXPECT_EQ(double(mx.value), hi);
    }
}

// One worker and many give the same counts and extremes (the runtime reads
// HL_NUM_THREADS when its pool starts).
TEST(Threads, OneWorkerAndManyAgree) {
    Block<float> a(0, 0, 500, 300), b(0, 0, 500, 300), c(0, 0, 500, 300);
    tone_cases::FillIntegers(a, 1, 0, 300);
    tone_cases::FillIntegers(b, 2, 0, 300);
    tone_cases::FillRandom(c, 3, -10, 310, {tone_cases::kNaN});
    auto runAll = [&] {
        std::vector<std::vector<int32_t>> r;
        Vec<int32_t> h(0, 256), h1(0, 256), h2(0, 256), h3(0, 256), h4(0, 256);
        EXPECT_EQ(k::histogram_antialias_float(a.get(), 3, 4, 490, 290, 0.0, 300.0, 256, h.get()), 0);
        EXPECT_EQ(k::histogram_antialias_rgb_float(a.get(), b.get(), c.get(), 3, 4, 490, 290, 0.0, 300.0, 256, h1.get(),
                                                   h2.get(), h3.get()),
                  0);
        EXPECT_EQ(k::histogram_antialias_brightness_inverse_float(a.get(), b.get(), c.get(), 0, 0, 500, 300, 0, 300, 0,
                                                                  300, 0, 300, 0.0, 255.0, 256, h4.get()),
                  0);
        for (auto* v : {&h, &h1, &h2, &h3, &h4}) r.push_back(v->Region());
        Scalar lo, hi, blo, bhi;
        EXPECT_EQ(k::getminmax_float(c.get(), lo.get(), hi.get()), 0);
        EXPECT_EQ(k::getminmax_brightness_float(a.get(), b.get(), c.get(), 1, 1, 400, 200, blo.get(), bhi.get()), 0);
        r.push_back({std::bit_cast<int32_t>(lo.value), std::bit_cast<int32_t>(hi.value),
                     std::bit_cast<int32_t>(blo.value), std::bit_cast<int32_t>(bhi.value)});
        return r;
    };
    const char* saved = std::getenv("HL_NUM_THREADS");
    const std::string savedValue = saved ? saved : "";
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    setenv("HL_NUM_THREADS", "1", 1);
    const auto one = runAll();
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    setenv("HL_NUM_THREADS", "8", 1);
    const auto many = runAll();
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    if (saved) {
        setenv("HL_NUM_THREADS", savedValue.c_str(), 1);
    } else {
        unsetenv("HL_NUM_THREADS");
    }
    EXPECT_EQ(one, many);
}

}  // namespace
