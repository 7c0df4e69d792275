// qorimg's radius-5 minimum and maximum filters (min_filter_11x11_float,
// max_filter_11x11_float) on a 6000 x 4000 float plane, against OpenCV's
// erosion and dilation with the same disk and the edge repeated.
// Run with LUMIVEX_HALIDE_FORCE_SSE41=1 for the SSE4.1 build. Each runs at one
// thread (/1) and at all threads (/0) of both libraries: OpenCV takes
// cv::setNumThreads (Debian's OpenCV runs on TBB, which
// OPENCV_FOR_THREADS_NUM does not reach).
#include "qorimg/KernelRuntime.h"
#include "qorimg/MinMaxKernels.h"

#include <HalideBuffer.h>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRadius = 5;

// The input must be declared before the output, which takes its size from it.
struct Data {
    std::vector<float> in, out;
    cv::Mat disk;
    Data()
        : in(size_t(kWidth) * kHeight), out(in.size()), disk(2 * kRadius + 1, 2 * kRadius + 1, CV_8U, cv::Scalar(0)) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, 65535.0f);
        for (float& v : in) v = value(rng);
        for (int dy = -kRadius; dy <= kRadius; ++dy)
            for (int dx = -kRadius; dx <= kRadius; ++dx)
                if (dx * dx + dy * dy <= kRadius * kRadius) disk.at<uint8_t>(dy + kRadius, dx + kRadius) = 1;
    }
};

Data& Shared() {
    static Data d;
    return d;
}

// Thread counts are global to both libraries and outlast a benchmark, so each one sets them again.
// For OpenCV 0 would mean running sequentially, so "all threads" is passed as -1, which restores
// its default.
void UseThreads(benchmark::State& state) {
    const int threads = int(state.range(0));
    lumivex::ImgKernelRuntime().SetThreadCount(threads);
    cv::setNumThreads(threads > 0 ? threads : -1);
    state.counters["threads"] = threads > 0 ? threads : double(std::thread::hardware_concurrency());
}

void Processed(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    // Eight bytes per pixel are 4 read and 4 written, so one pass counts as 24 million items and
    // 192 million bytes.
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 8);
}

void RunKernel(benchmark::State& state, lumivex::kernels::MinMaxFilterKernel kernel) {
    UseThreads(state);
    Data& d = Shared();
    Halide::Runtime::Buffer<float> in(d.in.data(), kWidth, kHeight), out(d.out.data(), kWidth, kHeight);
    for (auto _ : state) {
        if (kernel(in.raw_buffer(), out.raw_buffer()) != 0) {
            state.SkipWithError("kernel failed");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::ClobberMemory();
    }
    Processed(state);
    // The label comes from the build the runtime really uses, so the report shows whether the
    // forced SSE4.1 setting took effect.
    state.SetLabel(lumivex::ImgKernelRuntime().CurrentBuild() == lumivex::KernelBuild::Avx ? "avx" : "sse41");
}

void RunOpenCv(benchmark::State& state, bool dilate) {
    UseThreads(state);
    Data& d = Shared();
    const cv::Mat src(kHeight, kWidth, CV_32F, d.in.data());
    // The matrix already has the right size and type, so OpenCV writes into the shared output
    // plane and allocates nothing new in the loop.
    cv::Mat dst(kHeight, kWidth, CV_32F, d.out.data());
    for (auto _ : state) {
        if (dilate) {
            // The anchor -1, -1 means the centre of the disk. The repeated edge must match the
            // kernels' treatment of the border.
            cv::dilate(src, dst, d.disk, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        } else {
            cv::erode(src, dst, d.disk, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        }
        benchmark::ClobberMemory();
    }
    Processed(state);
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

void BM_MinFilter11x11Kernel(benchmark::State& state) { RunKernel(state, &lumivex::kernels::min_filter_11x11_float); }
// Erosion takes the minimum under the disk and dilation the maximum, so each is registered right
// after the filter it is compared with.
void BM_ErodeOpenCv(benchmark::State& state) { RunOpenCv(state, false); }
void BM_MaxFilter11x11Kernel(benchmark::State& state) { RunKernel(state, &lumivex::kernels::max_filter_11x11_float); }
void BM_DilateOpenCv(benchmark::State& state) { RunOpenCv(state, true); }

}  // namespace

// No iteration count is fixed here, so the library chooses one itself from the time a pass takes.
BENCHMARK(BM_MinFilter11x11Kernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ErodeOpenCv)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaxFilter11x11Kernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DilateOpenCv)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
