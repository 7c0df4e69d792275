// qorimg's dark subtraction (dark_float) and flat division (flat_float) on a
// 6000 x 4000 float plane (24 megapixels), against OpenCV's subtract and
// divide on the same planes, in place, in the same run. Each iteration starts
// from the same plane (restored outside the timing), so that repeated
// calibration does not drift into subnormal values.
// Run with LUMIVEX_HALIDE_FORCE_SSE41=1 for the SSE4.1 build. Each runs at one
// thread (/1) and at all threads (/0) of both libraries (both kernels run rows
// in parallel; OpenCV takes cv::setNumThreads).
#include "qorimg/KernelRuntime.h"
#include "qorimg/Kernels.h"

#include <HalideBuffer.h>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr float kAverage = 1.0f;

struct Data {
    std::vector<float> image, dark, flat, work;
    Data() : image(size_t(kWidth) * kHeight), dark(image.size()), flat(image.size()), work(image.size()) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> signal(0.0f, 65535.0f), bias(0.0f, 1000.0f), gain(0.8f, 1.2f);
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = signal(rng);
            dark[i] = bias(rng);
            flat[i] = gain(rng);
        }
    }
};

void UseThreads(benchmark::State& state) {
    const int threads = int(state.range(0));
    lumivex::ImgKernelRuntime().SetThreadCount(threads);
    cv::setNumThreads(threads > 0 ? threads : -1);
    state.counters["threads"] = threads > 0 ? threads : double(std::thread::hardware_concurrency());
}

Data& Shared() {
    static Data d;
    return d;
}

// A whole plane as the processing image hands it over.
using Plane = Halide::Runtime::Buffer<float, 2>;

void Restore(benchmark::State& state, Data& d) {
    state.PauseTiming();
    std::memcpy(d.work.data(), d.image.data(), d.image.size() * sizeof(float));
    state.ResumeTiming();
}

const char* BuildLabel() {
    return lumivex::ImgKernelRuntime().CurrentBuild() == lumivex::KernelBuild::Avx ? "avx" : "sse41";
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * int64_t{3} * kWidth * kHeight * int64_t{sizeof(float)});
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_DarkKernel(benchmark::State& state) {
    UseThreads(state);
    Data& d = Shared();
    Plane dark(d.dark.data(), kWidth, kHeight), out(d.work.data(), kWidth, kHeight);
    for (auto _ : state) {
        Restore(state, d);
        if (lumivex::kernels::dark_float(dark.raw_buffer(), out.raw_buffer()) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
    state.SetLabel(BuildLabel());
}

void BM_DarkOpenCV(benchmark::State& state) {
    UseThreads(state);
    Data& d = Shared();
    cv::Mat dark(kHeight, kWidth, CV_32F, d.dark.data()), out(kHeight, kWidth, CV_32F, d.work.data());
    for (auto _ : state) {
        Restore(state, d);
        cv::subtract(out, dark, out);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_FlatKernel(benchmark::State& state) {
    UseThreads(state);
    Data& d = Shared();
    Plane flat(d.flat.data(), kWidth, kHeight), out(d.work.data(), kWidth, kHeight);
    for (auto _ : state) {
        Restore(state, d);
        if (lumivex::kernels::flat_float(flat.raw_buffer(), kAverage, out.raw_buffer()) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
    state.SetLabel(BuildLabel());
}

// dst = src1 x scale / src2: the kernel's formula where the flat is positive
// (it is everywhere here).
void BM_FlatOpenCV(benchmark::State& state) {
    UseThreads(state);
    Data& d = Shared();
    cv::Mat flat(kHeight, kWidth, CV_32F, d.flat.data()), out(kHeight, kWidth, CV_32F, d.work.data());
    for (auto _ : state) {
        Restore(state, d);
        cv::divide(out, flat, out, double(kAverage));
        benchmark::ClobberMemory();
    }
    Finish(state);
}

}  // namespace

BENCHMARK(BM_DarkKernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DarkOpenCV)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatKernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatOpenCV)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
