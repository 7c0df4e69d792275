// The display kernels on three 6000 x 4000 float planes (one for the grey
// member), both builds called directly in the same run, against OpenCV:
// - image_buffer_32bit_gamma_float and image_buffer_32bit_float against
//   OpenCV's three steps: cv::Mat::convertTo to 8 bits per plane, cv::LUT
//   with the gamma table, cv::merge into blue, green, red pixels;
// - image_buffer_gray_32bit_float against convertTo and cv::cvtColor
//   (GRAY2BGR).
// After the run the program prints each kernel's time over its peer's and
// the AVX build's over the SSE4.1 build's. Kernels and OpenCV use 8 threads
// unless HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;
using F = float;

// Gives each pipeline two C functions, such as image_buffer_32bit_float_avx and
// image_buffer_32bit_float_sse41, and binds each to the label of its build. Both builds can then
// be linked into one program and called without a dispatcher.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...)                                       \
    extern "C" int pipeline##_avx(__VA_ARGS__)                                      \
        LUMIVEX_BUILD_LABEL(#pipeline "-" LUMIVEX_HALIDE_TARGET_AVX "-no_runtime"); \
    extern "C" int pipeline##_sse41(__VA_ARGS__)                                    \
        LUMIVEX_BUILD_LABEL(#pipeline "-" LUMIVEX_HALIDE_TARGET_SSE41 "-no_runtime");

// The parameter lists must agree with the kernels by hand: extern "C" names carry no types, so the
// linker would accept a wrong list.
LUMIVEX_DECLARE_BUILDS(image_buffer_32bit_gamma_float, B, B, B, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_32bit_float, B, B, B, F, F, F, F, F, F, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_32bit_float, B, F, F, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// The level window runs from 1000 to 51000; these ends map to 0 and 255.
constexpr float kLevelMin = 1000.0f, kLevelRange = 50000.0f, kGamma = 2.2f;

// The fixed seed gives each run the same pixels. A plane holds 24,000,000 floats and bgr
// 72,000,000 bytes, shared as output by the kernels and OpenCV.
struct Data {
    std::vector<float> planes[3];
    std::vector<uint8_t> bgr;
    Data() : bgr(size_t(kWidth) * kHeight * 3) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, 65535.0f);
        for (auto& p : planes) {
            p.resize(size_t(kWidth) * kHeight);
            for (float& v : p) v = value(rng);
        }
    }
};

// Built on first use. The callers fetch it before their timed loop, so filling the planes is not
// measured.
Data& Shared() {
    static Data d;
    return d;
}

enum class Kernel { Gamma, Levels, Grey };
enum Build { kAvx, kSse41 };

// Returns the kernel's own result, which is 0 on success by Halide's convention.
int Call(Kernel k, Build b, Data& d) {
    const bool avx = b == kAvx;
    // These wrap the vectors' memory without copying, so the cost per call stays tiny beside the
    // kernel's work.
    Halide::Runtime::Buffer<float> r(d.planes[0].data(), kWidth, kHeight), g(d.planes[1].data(), kWidth, kHeight),
        bl(d.planes[2].data(), kWidth, kHeight);
    // Each entry is minimum, extent and stride, ordered channel, x, y. Channels lie side by side,
    // pixels 3 bytes apart and rows 18000 apart, so pixel x=2, y=1 starts at byte 18006. out
    // points to this local array, which is enough because the kernel is done before Call returns.
    halide_dimension_t dims[3] = {{0, 3, 1}, {0, kWidth, 3}, {0, kHeight, kWidth * 3}};
    halide_buffer_t out{};
    out.host = d.bgr.data();
    out.type = halide_type_t(halide_type_uint, 8);
    out.dimensions = 3;
    out.dim = dims;
    const F lm = kLevelMin, lr = kLevelRange;
    switch (k) {
        case Kernel::Gamma:
            // Three pairs of minimum and range come first, one per plane, then the gamma and one
            // group of three numbers per plane.
            return (avx ? image_buffer_32bit_gamma_float_avx : image_buffer_32bit_gamma_float_sse41)(
                r, g, bl, lm, lr, lm, lr, lm, lr, kGamma, 1.0f, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f,
                &out);
        case Kernel::Levels:
            return (avx ? image_buffer_32bit_float_avx : image_buffer_32bit_float_sse41)(r, g, bl, lm, lr, lm, lr, lm,
                                                                                         lr, &out);
        case Kernel::Grey:
            return (avx ? image_buffer_gray_32bit_float_avx : image_buffer_gray_32bit_float_sse41)(r, lm, lr, &out);
    }
    return -1;
}

void RunKernel(benchmark::State& state, Kernel k, Build b) {
    // Must come before the first call: AVX instructions stop the program on a processor without
    // them.
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b, d); });
    // Items are pixels, not plane samples, so grey and colour rates can be compared.
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// OpenCV: per plane convertTo (the level step), LUT (the gamma table) for
// the colour members, then merge or cvtColor into three-byte pixels.
void RunOpenCv(benchmark::State& state, Kernel k) {
    Data& d = Shared();
    // convertTo computes value * scale + shift, here 0.0051 and -5.1: 1000 gives 0, 26000 gives
    // 127.5 and 51000 gives 255. Values outside the window saturate at 0 or 255.
    const double scale = 255.0 / kLevelRange, shift = -kLevelMin * scale;
    cv::Mat lut(1, 256, CV_8U);
    // Filled once, outside the timed loop. Entry 128 becomes 56: (128/255)^2.2 * 255 is about
    // 55.98, and the added 0.5 rounds it.
    for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = uint8_t(std::pow(i / 255.0, double(kGamma)) * 255.0 + 0.5);
    // A header over the shared output. Size and type match what cvtColor and merge produce, so
    // they write there instead of allocating.
    cv::Mat dst(kHeight, kWidth, CV_8UC3, d.bgr.data());
    // Declared outside the loop so that the buffers allocated in the first pass are reused by
    // later ones.
    std::vector<cv::Mat> bytes(3), mapped(3);
    for (auto _ : state) {
        if (k == Kernel::Grey) {
            cv::Mat(kHeight, kWidth, CV_32F, d.planes[0].data()).convertTo(bytes[0], CV_8U, scale, shift);
            cv::cvtColor(bytes[0], dst, cv::COLOR_GRAY2BGR);
        } else {
            for (int c = 0; c < 3; ++c) {
                // Plane 0 is red, as in Call, so the planes are taken in the order 2, 1, 0 and
                // merge produces blue, green, red.
                cv::Mat(kHeight, kWidth, CV_32F, d.planes[2 - c].data())
                    .convertTo(bytes[size_t(c)], CV_8U, scale, shift);
                cv::LUT(bytes[size_t(c)], lut, mapped[size_t(c)]);
            }
            cv::merge(mapped, dst);
        }
        // Makes the compiler treat the written pixels as used, so the work is not removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

void BM_Gamma32_Avx(benchmark::State& s) { RunKernel(s, Kernel::Gamma, kAvx); }
void BM_Gamma32_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Gamma, kSse41); }
void BM_Gamma32_Peer(benchmark::State& s) { RunOpenCv(s, Kernel::Gamma); }
void BM_Levels32_Avx(benchmark::State& s) { RunKernel(s, Kernel::Levels, kAvx); }
void BM_Levels32_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Levels, kSse41); }
void BM_Levels32_Peer(benchmark::State& s) { RunOpenCv(s, Kernel::Levels); }
void BM_Grey32_Avx(benchmark::State& s) { RunKernel(s, Kernel::Grey, kAvx); }
void BM_Grey32_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Grey, kSse41); }
void BM_Grey32_Peer(benchmark::State& s) { RunOpenCv(s, Kernel::Grey); }

}  // namespace

// The name and the suffix Peer together have to match the BM_ functions above, and the same words
// are passed to PrintRatios in main.
#define LUMIVEX_TRIO(name) LUMIVEX_BENCH_BUILDS_AND_PEER(name, Peer)
LUMIVEX_TRIO(Gamma32)
LUMIVEX_TRIO(Levels32)
LUMIVEX_TRIO(Grey32)

int main(int argc, char** argv) {
    // Gives OpenCV the kernels' thread count before anything is timed; otherwise the ratios would
    // compare different numbers of threads.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, since the ratios come from the times the reporter collected.
    lumivex::bench::PrintRatios(reporter, "Peer", "peer", {"Gamma32", "Levels32", "Grey32"}, 3);
    benchmark::Shutdown();
    return 0;
}
