// qorimg's compositing member composit_floatshift_bilinear_add_float on
// 6000 x 4000 float planes, both builds called directly in the same run,
// against OpenCV doing the same work in two passes: cv::warpAffine with the
// translation (INTER_LINEAR, constant border 0) into a scratch plane, then
// cv::add of the base plane. After the run the program prints the kernel's
// time over OpenCV's and the AVX build's over the SSE4.1 build's.
// Both sides use 8 threads unless HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "composit_floatshift_bilinear_add_float.h"

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;

LUMIVEX_KERNEL_BUILDS(composit_floatshift_bilinear_add_float, B, B, float, float, float, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr float kShiftX = 2.3f, kShiftY = -1.7f;

struct Data {
    std::vector<float> a, b, out, scratch;
    Data() : a(size_t(kWidth) * kHeight), b(a.size()), out(a.size()), scratch(a.size()) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, 65535.0f);
        for (float& v : a) v = value(rng);
        for (float& v : b) v = value(rng);
    }
};

Data& Shared() {
    static Data d;
    return d;
}

void Processed(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 12);
}

void RunKernel(benchmark::State& state, bool avx) {
    if (avx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    Halide::Runtime::Buffer<float> a(d.a.data(), kWidth, kHeight), b(d.b.data(), kWidth, kHeight),
        out(d.out.data(), kWidth, kHeight);
    auto* build = avx ? composit_floatshift_bilinear_add_float_avx : composit_floatshift_bilinear_add_float_sse41;
    lumivex::bench::TimeKernel(
        state, [&] { return build(a.raw_buffer(), b.raw_buffer(), kShiftX, kShiftY, 0.0f, out.raw_buffer()); });
    Processed(state);
}

void BM_FloatshiftBilinearAdd_Avx(benchmark::State& s) { RunKernel(s, true); }
void BM_FloatshiftBilinearAdd_Sse41(benchmark::State& s) { RunKernel(s, false); }
void BM_FloatshiftBilinearAdd_OpenCv(benchmark::State& state) {
    Data& d = Shared();
    const cv::Mat a(kHeight, kWidth, CV_32F, d.a.data()), b(kHeight, kWidth, CV_32F, d.b.data());
    cv::Mat out(kHeight, kWidth, CV_32F, d.out.data()), scratch(kHeight, kWidth, CV_32F, d.scratch.data());
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, kShiftX, 0, 1, kShiftY);
    for (auto _ : state) {
        cv::warpAffine(b, scratch, m, scratch.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::add(a, scratch, out);
        benchmark::ClobberMemory();
    }
    Processed(state);
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

}  // namespace

LUMIVEX_BENCH_BUILDS_AND_PEER(FloatshiftBilinearAdd, OpenCv)

int main(int argc, char** argv) {
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv", {"FloatshiftBilinearAdd"}, 2);
    benchmark::Shutdown();
    return 0;
}
