// qorimg's statistics and tone kernels on 6000 x 4000 float planes, both
// builds called directly in the same run, against OpenCV: the 65535-bin
// histogram (no dither) against cv::calcHist, the minimum and maximum
// against cv::minMaxLoc, the stretch against cv::Mat::convertTo with scale
// and offset, the bitmap conversion against three convertTo to 8 bits and
// cv::merge; the 4096-entry tone curve has no OpenCV peer for float tables
// (bench_tone_numpy.py times numpy's histogram and take on the same data).
// After the run the program prints each kernel's time over its peer's, the
// AVX build's over the SSE4.1 build's, and the minimum and maximum in ns per
// pixel. Both sides use 8 threads unless HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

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
using I = int32_t;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// The types follow the order in which Call passes its arguments. Each line provides the kernel
// under two names, with the endings _avx and _sse41, and both share this one signature.
LUMIVEX_DECLARE_BUILDS(histogram_antialias_float, B, I, I, I, I, double, double, I, B)
LUMIVEX_DECLARE_BUILDS(getminmax_float, B, B, B)
LUMIVEX_DECLARE_BUILDS(tone_curve_gray_float, B, float, float, B, B)
LUMIVEX_DECLARE_BUILDS(stretch_float, B, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(todib32_float, B, B, B, double, double, double, double, double, double, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kBins = 65535, kTable = 4096;
constexpr float kTop = 30000.0f;  // values in [0, kTop): s = 65535 / 30000, no dither

// r has to stay the first member: members are initialised in the order of their declaration, and
// g, b, out and dib take their sizes from r.size(). dib holds 4 bytes a pixel, 96,000,000 in all.
struct Data {
    std::vector<float> r, g, b, out, table;
    std::vector<int32_t> hist;
    std::vector<uint8_t> dib;
    Data()
        : r(size_t(kWidth) * kHeight),
          g(r.size()),
          b(r.size()),
          out(r.size()),
          table(kTable),
          hist(kBins),
          dib(r.size() * 4) {
        // The fixed seed gives the same planes in every run of one build. One generator fills r, g
        // and b in turn, so a change of that order changes the data.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, kTop);
        for (auto* p : {&r, &g, &b})
            for (float& v : *p) v = value(rng);
        // A straight line from 0 at entry 0 to 0.9 at entry 4095; entry 2048 is 2048 / 4095 * 0.9,
        // about 0.450.
        for (int i = 0; i < kTable; ++i) table[size_t(i)] = float(i) / float(kTable - 1) * 0.9f;
    }
};

// Built at the first call, which both runners make ahead of their timed loops, so filling the
// planes is not measured. Kernels and OpenCV then read the same input.
Data& Shared() {
    static Data d;
    return d;
}

enum class Kernel { Histogram, MinMax, ToneCurve, Stretch, Todib };
enum Build { kAvx, kSse41 };

// Runs one build of one kernel once and returns its status, 0 for success as Halide pipelines
// report it. Results go into d's own vectors, so each call overwrites the one before.
int Call(Kernel k, Build build, Data& d) {
    const bool avx = build == kAvx;
    // These wrap the vectors without copying or owning them. The first dimension is x with stride
    // 1, the second y with stride kWidth, so a plane lies row by row.
    Halide::Runtime::Buffer<float> r(d.r.data(), kWidth, kHeight), g(d.g.data(), kWidth, kHeight),
        b(d.b.data(), kWidth, kHeight), out(d.out.data(), kWidth, kHeight), table(d.table.data(), kTable);
    switch (k) {
        case Kernel::Histogram: {
            Halide::Runtime::Buffer<int32_t> h(d.hist.data(), kBins);
            return (avx ? histogram_antialias_float_avx : histogram_antialias_float_sse41)(
                r.raw_buffer(), 0, 0, kWidth, kHeight, 0.0, double(kTop), kBins, h.raw_buffer());
        }
        case Kernel::MinMax: {
            auto lo = Halide::Runtime::Buffer<float>::make_scalar(), hi = Halide::Runtime::Buffer<float>::make_scalar();
            return (avx ? getminmax_float_avx : getminmax_float_sse41)(r.raw_buffer(), lo.raw_buffer(),
                                                                       hi.raw_buffer());
        }
        case Kernel::ToneCurve:
            return (avx ? tone_curve_gray_float_avx : tone_curve_gray_float_sse41)(
                r.raw_buffer(), 0.0f, kTop, table.raw_buffer(), out.raw_buffer());
        case Kernel::Stretch:
            return (avx ? stretch_float_avx : stretch_float_sse41)(r.raw_buffer(), 1000.0f, 1.5f, 20.0f, 900.0f,
                                                                   out.raw_buffer());
        case Kernel::Todib: {
            // Each entry is minimum, extent and stride. Channels are interleaved: channel c of
            // pixel (x, y) lies at byte c + 4 * x + 24000 * y, so channel 2 of pixel (1, 1) is
            // byte 24006.
            halide_dimension_t dims[3] = {{0, 4, 1}, {0, kWidth, 4}, {0, kHeight, 4 * kWidth}};
            Halide::Runtime::Buffer<uint8_t> dib(d.dib.data(), 3, dims);
            return (avx ? todib32_float_avx : todib32_float_sse41)(r.raw_buffer(), g.raw_buffer(), b.raw_buffer(), 0.0,
                                                                   double(kTop), 100.0, 20000.0, 0.0, 25000.0,
                                                                   dib.raw_buffer());
        }
    }
    // Reached only by a value without a case; being nonzero, it counts as a failed call.
    return -1;
}

// The AVX check comes first, so that a skipped run neither fills the planes nor enters the AVX
// code.
void RunKernel(benchmark::State& state, Kernel k, Build b) {
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b, d); });
    // Widened to 64 bits before multiplying: at 24,000,000 pixels a pass, 90 iterations already
    // exceed a 32-bit int.
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void RunOpenCv(benchmark::State& state, Kernel k) {
    Data& d = Shared();
    // cv::Mat takes rows before columns, the reverse of the Halide buffers in Call; the memory is
    // the same and is not copied.
    const cv::Mat r(kHeight, kWidth, CV_32F, d.r.data()), g(kHeight, kWidth, CV_32F, d.g.data()),
        b(kHeight, kWidth, CV_32F, d.b.data());
    // out already has the size and type that convertTo asks for, so the stretch writes into d.out.
    // The empty matrices are allocated in the first iteration and reused afterwards.
    cv::Mat out(kHeight, kWidth, CV_32F, d.out.data()), hist, r8, g8, b8, bgr;
    const int channels[] = {0}, sizes[] = {kBins};
    const float range[] = {0.0f, kTop};
    const float* ranges[] = {range};
    for (auto _ : state) {
        switch (k) {
            case Kernel::Histogram:
                // The last two flags ask for even bins and no accumulation, so hist starts from
                // zero in each iteration.
                cv::calcHist(&r, 1, channels, cv::Mat(), hist, 1, sizes, ranges, true, false);
                break;
            case Kernel::MinMax: {
                double lo = 0, hi = 0;
                cv::minMaxLoc(r, &lo, &hi);
                benchmark::DoNotOptimize(lo);
                break;
            }
            // (v - 1000) * 1.5 + 20 + 900 folded into one scale and one offset, -580: a value of
            // 2000 gives 2420 either way.
            case Kernel::Stretch: r.convertTo(out, CV_32F, 1.5, (20.0 + 900.0) - 1000.0 * 1.5); break;
            case Kernel::Todib: {
                b.convertTo(b8, CV_8U, 255.0 / 25000.0, 0.0);
                // The offset is -1.275, so 100 maps to 0 and 20100 to 255; convertTo saturates
                // what lies outside.
                g.convertTo(g8, CV_8U, 255.0 / 20000.0, -100.0 * 255.0 / 20000.0);
                r.convertTo(r8, CV_8U, 255.0 / kTop, 0.0);
                const cv::Mat planes[] = {b8, g8, r8};
                cv::merge(planes, 3, bgr);
                break;
            }
            // Keeps the switch complete; the tone curve is registered without an OpenCV run.
            case Kernel::ToneCurve: break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

// The registration macros below get only the middle part of these names, so a new function must
// keep the pattern BM_, kernel, build or peer.
void BM_Histogram_Avx(benchmark::State& s) { RunKernel(s, Kernel::Histogram, kAvx); }
void BM_Histogram_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Histogram, kSse41); }
void BM_Histogram_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Histogram); }
void BM_MinMax_Avx(benchmark::State& s) { RunKernel(s, Kernel::MinMax, kAvx); }
void BM_MinMax_Sse41(benchmark::State& s) { RunKernel(s, Kernel::MinMax, kSse41); }
void BM_MinMax_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::MinMax); }
void BM_ToneCurve_Avx(benchmark::State& s) { RunKernel(s, Kernel::ToneCurve, kAvx); }
void BM_ToneCurve_Sse41(benchmark::State& s) { RunKernel(s, Kernel::ToneCurve, kSse41); }
void BM_Stretch_Avx(benchmark::State& s) { RunKernel(s, Kernel::Stretch, kAvx); }
void BM_Stretch_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Stretch, kSse41); }
void BM_Stretch_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Stretch); }
void BM_Todib_Avx(benchmark::State& s) { RunKernel(s, Kernel::Todib, kAvx); }
void BM_Todib_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Todib, kSse41); }
void BM_Todib_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Todib); }

}  // namespace

#define LUMIVEX_PAIR(name) LUMIVEX_BENCH_BUILDS(name)
#define LUMIVEX_TRIO(name) LUMIVEX_BENCH_BUILDS_AND_PEER(name, OpenCv)
LUMIVEX_TRIO(Histogram)
LUMIVEX_TRIO(MinMax)
LUMIVEX_PAIR(ToneCurve)
LUMIVEX_TRIO(Stretch)
LUMIVEX_TRIO(Todib)

int main(int argc, char** argv) {
    // Set ahead of the run, as RunOpenCv reads the count back for its label.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    // Collects the times during the run and must outlive it, since the ratios and the line per
    // pixel are read from it afterwards.
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char* name, const char* build) { return reporter.Time(name, build); };
    // The tone curve has no peer: its row still shows AVX over SSE4.1.
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv", {"Histogram", "MinMax", "ToneCurve", "Stretch", "Todib"},
                                2, true);
    const double pixels = double(kWidth) * kHeight;
    // Times are in milliseconds, hence the factor 1e6: 12 ms over 24,000,000 pixels is 0.5 ns per
    // pixel.
    std::printf("\nminimum and maximum: avx %.3f ns/pixel, sse41 %.3f ns/pixel, minMaxLoc %.3f ns/pixel\n",
                t("MinMax", "Avx") * 1e6 / pixels, t("MinMax", "Sse41") * 1e6 / pixels,
                t("MinMax", "OpenCv") * 1e6 / pixels);
    benchmark::Shutdown();
    return 0;
}
