// qorimg's Bayer development on a 6000 x 4000 RGGB mosaic and its colour to
// raw grey conversion on three 6000 x 4000 planes, both builds called
// directly in the same run, against OpenCV's cvtColor: the bilinear Bayer
// development of the same pattern (COLOR_BayerBG2BGR, COLOR_BayerBG2GRAY in
// OpenCV's naming) on the same mosaic as uint16 (OpenCV develops only 8- and
// 16-bit mosaics, and by another method), and COLOR_RGB2GRAY on float32
// (the planes interleaved beforehand, outside the timing). After the run the
// program prints each build's time over OpenCV's and the AVX build's over
// the SSE4.1 build's. Both sides use 8 threads unless HL_NUM_THREADS says
// otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

LUMIVEX_DECLARE_BUILDS(bayer_to_rgb_RGGB_float, B, B, B, B)
LUMIVEX_DECLARE_BUILDS(bayer_to_gray_RGGB_float, B, B)
LUMIVEX_DECLARE_BUILDS(tograyraw_float, B, B, B, double, double, double, double, double, double, double, double, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

struct Data {
    std::vector<float> mosaic, red, green, blue, out[3];
    cv::Mat mosaic16, developed16, grey16, bgr, grey;
    Data() : mosaic(kPixels), red(kPixels), green(kPixels), blue(kPixels) {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> v(0, 65535);
        mosaic16.create(kHeight, kWidth, CV_16UC1);
        for (size_t i = 0; i < kPixels; ++i) {
            const int s = v(rng);
            mosaic[i] = float(s);
            mosaic16.at<uint16_t>(int(i / kWidth), int(i % kWidth)) = uint16_t(s);
        }
        for (auto* p : {&red, &green, &blue})
            for (float& s : *p) s = float(v(rng));
        for (auto& o : out) o.resize(kPixels);
        cv::Mat planes[3] = {cv::Mat(kHeight, kWidth, CV_32FC1, blue.data()),
                             cv::Mat(kHeight, kWidth, CV_32FC1, green.data()),
                             cv::Mat(kHeight, kWidth, CV_32FC1, red.data())};
        cv::merge(planes, 3, bgr);
    }
};

Data& Shared() {
    static Data d;
    return d;
}

enum Build { kAvx, kSse41 };

using Plane = Halide::Runtime::Buffer<float>;
Plane View(std::vector<float>& v) { return Plane(v.data(), kWidth, kHeight); }

int CallRgb(Build b, Data& d) {
    Plane in = View(d.mosaic), r = View(d.out[0]), g = View(d.out[1]), bl = View(d.out[2]);
    return (b == kAvx ? bayer_to_rgb_RGGB_float_avx : bayer_to_rgb_RGGB_float_sse41)(in, r, g, bl);
}
int CallGray(Build b, Data& d) {
    Plane in = View(d.mosaic), o = View(d.out[0]);
    return (b == kAvx ? bayer_to_gray_RGGB_float_avx : bayer_to_gray_RGGB_float_sse41)(in, o);
}
int CallToGray(Build b, Data& d) {
    Plane r = View(d.red), g = View(d.green), bl = View(d.blue), o = View(d.out[0]);
    return (b == kAvx ? tograyraw_float_avx : tograyraw_float_sse41)(r, g, bl, 0.0, 65535.0, 0.0, 65535.0, 0.0, 65535.0,
                                                                     0.0, 65535.0, o);
}

template <int (*Call)(Build, Data&)>
void RunKernel(benchmark::State& state, Build b) {
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(b, d); });
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

template <class Peer>
void RunOpenCv(benchmark::State& state, Peer peer) {
    Data& d = Shared();
    for (auto _ : state) {
        peer(d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_BayerRgb_Avx(benchmark::State& s) { RunKernel<CallRgb>(s, kAvx); }
void BM_BayerRgb_Sse41(benchmark::State& s) { RunKernel<CallRgb>(s, kSse41); }
void BM_BayerRgb_OpenCV(benchmark::State& s) {
    RunOpenCv(s, [](Data& d) { cv::cvtColor(d.mosaic16, d.developed16, cv::COLOR_BayerBG2BGR); });
}
void BM_BayerGray_Avx(benchmark::State& s) { RunKernel<CallGray>(s, kAvx); }
void BM_BayerGray_Sse41(benchmark::State& s) { RunKernel<CallGray>(s, kSse41); }
void BM_BayerGray_OpenCV(benchmark::State& s) {
    RunOpenCv(s, [](Data& d) { cv::cvtColor(d.mosaic16, d.grey16, cv::COLOR_BayerBG2GRAY); });
}
void BM_ToGray_Avx(benchmark::State& s) { RunKernel<CallToGray>(s, kAvx); }
void BM_ToGray_Sse41(benchmark::State& s) { RunKernel<CallToGray>(s, kSse41); }
void BM_ToGray_OpenCV(benchmark::State& s) {
    RunOpenCv(s, [](Data& d) { cv::cvtColor(d.bgr, d.grey, cv::COLOR_RGB2GRAY); });
}

}  // namespace

LUMIVEX_BENCH_BUILDS_AND_PEER(BayerRgb, OpenCV)
LUMIVEX_BENCH_BUILDS_AND_PEER(BayerGray, OpenCV)
LUMIVEX_BENCH_BUILDS_AND_PEER(ToGray, OpenCV)

int main(int argc, char** argv) {
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "OpenCV", "opencv", {"BayerRgb", "BayerGray", "ToGray"}, 3);
    benchmark::Shutdown();
    return 0;
}
