// qorimg's noise-reduction and measurement kernels, both builds called
// directly in the same run, against OpenCV: the hot and cool pixel noise cut
// against cv::medianBlur (ksize 3, a square median, for scale), the focus
// score (sigma 1 and 10) against two cv::GaussianBlur, cv::absdiff and
// cv::mean, non-local means on 2048 x 2048 in the grey (search 3, patch 10)
// and Lab (search 10, patch 3) configurations against
// cv::fastNlMeansDenoising on 8-bit data (for information: a different
// weighting), the centroid against cv::moments and the real parts of a
// spectrum against cv::extractChannel. Planes are 6000 x 4000 float32
// unless stated. After the run the program prints each kernel's time over
// its peer's and the AVX build's over the SSE4.1 build's.
// Both sides use 8 threads unless HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <random>
#include <string>
#include <vector>

#include "centroid256_float.h"
#include "evaluate_focus_float.h"
#include "get_fft_real_float.h"
#include "nl_means_denoising_float.h"
#include "noisecut_3x3_hotcool_float.h"

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;
using I = int32_t;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// The types after each pipeline are its arguments in order. Call uses the resulting functions with
// _avx and _sse41 appended and passes its arguments in just this order, so both places must change
// together.
LUMIVEX_DECLARE_BUILDS(noisecut_3x3_hotcool_float, B, double, double, B)
LUMIVEX_DECLARE_BUILDS(evaluate_focus_float, B, I, B, I, B, I, I, I, I, B)
LUMIVEX_DECLARE_BUILDS(nl_means_denoising_float, B, I, I, float, B)
LUMIVEX_DECLARE_BUILDS(centroid256_float, B, float, float, double, I, I, I, I, B, B)
LUMIVEX_DECLARE_BUILDS(get_fft_real_float, B, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kNlmSize = 2048;

// A sky: noise around 1000 with stars of up to 60000.
std::vector<float> Sky(int w, int h, uint32_t seed) {
    std::vector<float> v(size_t(w) * h);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(1000.0f, 30.0f);
    // About one pixel in 500 is a star. Its value is 60000 times a random thousandth, so 250 gives
    // 15000 and the largest is 59940; a star can also be darker than the background.
    for (float& s : v) s = rng() % 500 == 0 ? 60000.0f * float(rng() % 1000) / 1000.0f : noise(rng);
    return v;
}

// Members are initialised in the order they are declared, and the output planes take their size
// from the inputs, so each input must stand before its output. The spectrum is twice as wide
// because real and imaginary parts alternate.
struct Data {
    std::vector<float> in = Sky(kWidth, kHeight, 1), out = std::vector<float>(in.size());
    std::vector<float> spectrum = Sky(2 * kWidth, kHeight, 2);
    std::vector<float> nlm = Sky(kNlmSize, kNlmSize, 3), nlmOut = std::vector<float>(nlm.size());
};

Data& Shared() {
    static Data d;
    return d;
}

// The caller's Gaussian taps: radius max(1, trunc(2.8 sigma + 1)),
// normalised in float32.
std::vector<float> Gaussian(int sigma) {
    // Sigma 1 gives radius 3 and 7 taps, sigma 10 gives radius 29 and 59 taps. RunOpenCv writes
    // these two sizes out as constants, so a change here must be repeated there.
    const int R = std::max(1, int(2.8 * sigma + 1.0));
    std::vector<float> t(size_t(2 * R + 1));
    double sum = 0;
    for (int j = -R; j <= R; ++j) sum += std::exp(-double(j * j) / (2.0 * sigma * sigma));
    // The taps are first divided by the double sum and rounded to float. Rounding can move their
    // total away from 1, so the float total is collected in the same order and divided out once
    // more.
    float fs = 0;
    for (int j = -R; j <= R; ++j)
        fs += t[size_t(j + R)] = float(std::exp(-double(j * j) / (2.0 * sigma * sigma)) / sum);
    for (float& v : t) v /= fs;
    return t;
}

enum Build { kAvx, kSse41 };
// LUMIVEX_TRIO pastes these names into the benchmark names, and main lists them again as strings
// for the ratios.
enum class Kernel { HotCool, Focus, NlmGrey, NlmLab, Centroid, FftReal };

// Runs one kernel once on the shared data and returns the kernel's own result code, which is 0 on
// success in Halide. The buffers only wrap existing memory, so setting them up costs next to
// nothing inside the timing.
int Call(Kernel k, Build b) {
    const bool avx = b == kAvx;
    Data& d = Shared();
    Halide::Runtime::Buffer<float> in(d.in.data(), kWidth, kHeight), out(d.out.data(), kWidth, kHeight);
    switch (k) {
        case Kernel::HotCool:
            return (avx ? noisecut_3x3_hotcool_float_avx : noisecut_3x3_hotcool_float_sse41)(in, 0.5, 0.5, out);
        case Kernel::Focus: {
            // The taps are static, so only the first call computes them.
            static std::vector<float> fine = Gaussian(1), coarse = Gaussian(10);
            Halide::Runtime::Buffer<float> f(fine.data(), int(fine.size())), c(coarse.data(), int(coarse.size()));
            Halide::Runtime::Buffer<double> result = Halide::Runtime::Buffer<double>::make_scalar();
            return (avx ? evaluate_focus_float_avx : evaluate_focus_float_sse41)(
                in, int(fine.size() / 2), f, int(coarse.size() / 2), c, 10, kWidth - 10, 10, kHeight - 10, result);
        }
        case Kernel::NlmGrey:
        case Kernel::NlmLab: {
            Halide::Runtime::Buffer<float> src(d.nlm.data(), kNlmSize, kNlmSize);
            Halide::Runtime::Buffer<float> dst(d.nlmOut.data(), kNlmSize, kNlmSize);
            const bool grey = k == Kernel::NlmGrey;
            return (avx ? nl_means_denoising_float_avx : nl_means_denoising_float_sse41)(src, grey ? 3 : 10,
                                                                                         grey ? 10 : 3, 60.0f, dst);
        }
        case Kernel::Centroid: {
            Halide::Runtime::Buffer<double> cx = Halide::Runtime::Buffer<double>::make_scalar();
            Halide::Runtime::Buffer<double> cy = Halide::Runtime::Buffer<double>::make_scalar();
            return (avx ? centroid256_float_avx : centroid256_float_sse41)(in, 0.0f, 65535.0f, 4.0, 0, kWidth, 0,
                                                                           kHeight, cx, cy);
        }
        case Kernel::FftReal: {
            // Each entry is minimum, extent and stride, counted in floats. Part c of pixel x, y
            // lies at c + 2x + 12000y, so the imaginary part of pixel 3, 2 is element 24007.
            halide_dimension_t dims[3] = {{0, 2, 1}, {0, kWidth, 2}, {0, kHeight, 2 * kWidth}};
            Halide::Runtime::Buffer<float> spec(d.spectrum.data(), 3, dims);
            return (avx ? get_fft_real_float_avx : get_fft_real_float_sse41)(spec, out);
        }
    }
    return -1;
}

// The AVX build is skipped on a processor without AVX before any of its code runs. Shared is
// called ahead of the timing so that creating the random planes is not charged to the first pass.
void RunKernel(benchmark::State& state, Kernel k, Build b) {
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b); });
}

void RunOpenCv(benchmark::State& state, Kernel k) {
    Data& d = Shared();
    const cv::Mat src(kHeight, kWidth, CV_32F, d.in.data());
    cv::Mat dst(kHeight, kWidth, CV_32F, d.out.data());
    cv::Mat fine, coarse, diff, grey8, grey8Out;
    if (k == Kernel::NlmGrey || k == Kernel::NlmLab) {
        // fastNlMeansDenoising gets 8-bit data here. The factor maps 60000 to 255 and the
        // background of 1000 to about 4. It runs once, before the loop, and is not timed.
        cv::Mat(kNlmSize, kNlmSize, CV_32F, d.nlm.data()).convertTo(grey8, CV_8U, 255.0 / 60000.0);
    }
    const cv::Mat spectrum(kHeight, kWidth, CV_32FC2, d.spectrum.data());
    const cv::Rect focusRect(10, 10, kWidth - 20, kHeight - 20);
    for (auto _ : state) {
        switch (k) {
            case Kernel::HotCool: cv::medianBlur(src, dst, 3); break;
            case Kernel::Focus: {
                cv::GaussianBlur(src, fine, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REFLECT_101);
                // With a margin of 10 and a radius of 29 this blur still reads beyond the image
                // edge, so the border mode influences the mean.
                cv::GaussianBlur(src, coarse, cv::Size(59, 59), 10.0, 10.0, cv::BORDER_REFLECT_101);
                cv::absdiff(fine(focusRect), coarse(focusRect), diff);
                benchmark::DoNotOptimize(cv::mean(diff));
                break;
            }
            // OpenCV takes full window widths, first the patch and then the search. Patch 10 and
            // search 3 become 2 x 10 + 1 = 21 and 2 x 3 + 1 = 7; the Lab case below swaps the two.
            case Kernel::NlmGrey: cv::fastNlMeansDenoising(grey8, grey8Out, 10.0f, 21, 7); break;
            case Kernel::NlmLab: cv::fastNlMeansDenoising(grey8, grey8Out, 10.0f, 7, 21); break;
            case Kernel::Centroid: benchmark::DoNotOptimize(cv::moments(src)); break;
            case Kernel::FftReal: cv::extractChannel(spectrum, dst, 0); break;
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

}  // namespace

// Defines and registers the two kernel builds and the OpenCV peer for one kernel. The suffix after
// the last underscore tells them apart, and main passes "OpenCv" in the same spelling to
// PrintRatios.
#define LUMIVEX_TRIO(name, iterations)                                                                  \
    void BM_##name##_Avx(benchmark::State& s) { RunKernel(s, Kernel::name, kAvx); }                     \
    void BM_##name##_Sse41(benchmark::State& s) { RunKernel(s, Kernel::name, kSse41); }                 \
    void BM_##name##_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::name); }                        \
    BENCHMARK(BM_##name##_Avx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);   \
    BENCHMARK(BM_##name##_Sse41)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations); \
    BENCHMARK(BM_##name##_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
LUMIVEX_TRIO(HotCool, 10)
LUMIVEX_TRIO(Focus, 5)
LUMIVEX_TRIO(NlmGrey, 1)
LUMIVEX_TRIO(NlmLab, 1)
LUMIVEX_TRIO(Centroid, 10)
LUMIVEX_TRIO(FftReal, 10)

int main(int argc, char** argv) {
    // OpenCV gets the thread count before any benchmark runs, so that both sides work with the
    // same number.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    // The reporter takes part in the run itself because PrintRatios needs the collected times
    // afterwards.
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv",
                                {"HotCool", "Focus", "NlmGrey", "NlmLab", "Centroid", "FftReal"}, 2);
    benchmark::Shutdown();
    return 0;
}
