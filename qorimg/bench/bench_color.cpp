// qorimg's colour kernels on three 6000 x 4000 float planes, both builds
// called directly in the same run, against OpenCV: the Lab planes against
// cv::cvtColor(COLOR_RGB2Lab) on CV_32FC3 after cv::merge (another formula,
// for scale), the colour matrix against cv::merge and cv::transform with the
// 3 x 3 matrix, the CMY planes against cv::add / cv::subtract /
// cv::addWeighted chains, the LRGB composite against three cv::warpAffine
// (INTER_LINEAR) and cv::cvtColor(COLOR_Lab2RGB). After the run the program
// prints each kernel's time over its peer's, the AVX build's over the SSE4.1
// build's, and the CMY planes' bandwidth. Both sides use 8 threads unless
// HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;
using D = double;
using F = float;

// Call picks between two names per pipeline, such as tolab_float_avx and tolab_float_sse41, so the
// macro has to declare both. The list gives the parameter types in call order: B a Halide buffer
// pointer, D a double, F a float.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

LUMIVEX_DECLARE_BUILDS(tolab_float, B, B, B, bool, B, B, B)
LUMIVEX_DECLARE_BUILDS(color_correct_float, B, B, B, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D,
                       B, B, B)
LUMIVEX_DECLARE_BUILDS(cmy2rgb_red_float, B, B, B, B)
LUMIVEX_DECLARE_BUILDS(cmy2rgb_green_float, B, B, B, B)
LUMIVEX_DECLARE_BUILDS(cmy2rgb_blue_float, B, B, B, B)
LUMIVEX_DECLARE_BUILDS(lrgb_composit_float, B, B, B, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, B, B,
                       B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Seven planes of 24 million floats, 96 MB each and 672 MB in all. r must stay the first member:
// the others are sized from r.size(), and members are initialised in order of declaration. The
// vectors zero o0 to o2, so the output memory has been written before a timing starts.
struct Data {
    std::vector<float> r, g, b, l, o0, o1, o2;  // l: r as a lightness in [0, 100)
    Data()
        : r(size_t(kWidth) * kHeight), g(r.size()), b(r.size()), l(r.size()), o0(r.size()), o1(r.size()), o2(r.size()) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (auto* p : {&r, &g, &b})
            for (float& v : *p) v = value(rng);
        // Turns 0.25 into 25, since OpenCV's Lab conversion takes L from 0 to 100 on float data.
        for (size_t i = 0; i < r.size(); ++i) l[i] = r[i] * 100.0f;
    }
};

// Built at the first call, then shared by the kernels and OpenCV, so both sides read the same
// inputs. The cases overwrite o0 to o2 in turn; nothing may rely on what an earlier benchmark left
// there.
Data& Shared() {
    static Data d;
    return d;
}

enum class Kernel { Lab, Matrix, Cmy, Lrgb };
enum Build { kAvx, kSse41 };

// Runs one case once in the given build and returns the pipeline's code, which is 0 for success in
// Halide.
int Call(Kernel k, Build build, Data& d) {
    const bool avx = build == kAvx;
    // These wrap the vectors' memory without a copy, with x as the dense dimension, and convert to
    // halide_buffer_t* where a pipeline takes them. The vectors in d keep ownership of the pixels.
    Halide::Runtime::Buffer<float> r(d.r.data(), kWidth, kHeight), g(d.g.data(), kWidth, kHeight),
        b(d.b.data(), kWidth, kHeight), l(d.l.data(), kWidth, kHeight), o0(d.o0.data(), kWidth, kHeight),
        o1(d.o1.data(), kWidth, kHeight), o2(d.o2.data(), kWidth, kHeight);
    switch (k) {
        case Kernel::Lab: return (avx ? tolab_float_avx : tolab_float_sse41)(r, g, b, true, o0, o1, o2);
        // The first nine numbers are the values of m in RunOpenCv, in the same order; a change
        // here needs the same change there.
        case Kernel::Matrix:
            return (avx ? color_correct_float_avx : color_correct_float_sse41)(r, g, b, 1.2, -0.1, -0.1, 0.05, 0.9,
                                                                               0.05, -0.2, 0.3, 0.9, 0.7, 0, 1, 0, 1, 0,
                                                                               1, 0, 1, 0, 1, 0, 1, o0, o1, o2);
        case Kernel::Cmy: {
            // CMY takes three pipelines, one per output plane. The first code other than 0 ends
            // the chain and is returned, so a later success cannot hide it.
            int e = (avx ? cmy2rgb_red_float_avx : cmy2rgb_red_float_sse41)(r, g, b, o0);
            if (e == 0) e = (avx ? cmy2rgb_green_float_avx : cmy2rgb_green_float_sse41)(r, g, b, o1);
            if (e == 0) e = (avx ? cmy2rgb_blue_float_avx : cmy2rgb_blue_float_sse41)(r, g, b, o2);
            return e;
        }
        case Kernel::Lrgb:
            // L in [0, 100), a and b in [0, 1): a light rotation and shift.
            return (avx ? lrgb_composit_float_avx : lrgb_composit_float_sse41)(
                l, g, b, 1.25f, -0.5f, 3000, 2000, 0.9998477f, 0.0174524f, -2.5f, 1.5f, 3000, 2000, 0.9999f, -0.01f,
                1.01f, 0, 0, 1, 0, 1, 0, 1, o0, o1, o2);
    }
    return -1;
}

void RunKernel(benchmark::State& state, Kernel k, Build b) {
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b, d); });
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The merge is timed with the operation because the inputs are separate planes while cvtColor and
// transform want interleaved channels. Lab, Matrix and Lrgb leave their result interleaved in
// out3; no split back into planes is timed.
void RunOpenCv(benchmark::State& state, Kernel k) {
    Data& d = Shared();
    const cv::Mat r(kHeight, kWidth, CV_32F, d.r.data()), g(kHeight, kWidth, CV_32F, d.g.data()),
        b(kHeight, kWidth, CV_32F, d.b.data()), l(kHeight, kWidth, CV_32F, d.l.data());
    // o0 to o2 are headers on the shared outputs; their size and type already match, so OpenCV
    // writes into that memory. rgb, out3 and t start empty, are allocated in the first iteration
    // that needs them and are reused after it.
    cv::Mat o0(kHeight, kWidth, CV_32F, d.o0.data()), o1(kHeight, kWidth, CV_32F, d.o1.data()),
        o2(kHeight, kWidth, CV_32F, d.o2.data()), rgb, out3, t;
    const cv::Mat m = (cv::Mat_<float>(3, 3) << 1.2f, -0.1f, -0.1f, 0.05f, 0.9f, 0.05f, -0.2f, 0.3f, 0.9f);
    // A rotation by one degree (cosine 0.9998477, sine 0.0174524) with a shift of 1.25 and -0.5
    // pixels. warpAffine takes it as source to destination and inverts it itself.
    const cv::Mat warp = (cv::Mat_<double>(2, 3) << 0.9998477, -0.0174524, 1.25, 0.0174524, 0.9998477, -0.5);
    for (auto _ : state) {
        switch (k) {
            case Kernel::Lab: {
                const cv::Mat planes[] = {r, g, b};
                cv::merge(planes, 3, rgb);
                cv::cvtColor(rgb, out3, cv::COLOR_RGB2Lab);
                break;
            }
            case Kernel::Matrix: {
                const cv::Mat planes[] = {r, g, b};
                cv::merge(planes, 3, rgb);
                cv::transform(rgb, out3, m);
                break;
            }
            // The order matters: o0 = g + b - r feeds both later results, 2b - o0 = r + b - g and
            // 2g - o0 = r + g - b. With r 0.2, g 0.5 and b 0.7 the planes get 1.0, 0.4 and 0.0.
            case Kernel::Cmy:
                cv::add(g, b, t);
                cv::subtract(t, r, o0);
                cv::addWeighted(b, 2.0, o0, -1.0, 0.0, o1);
                cv::addWeighted(g, 2.0, o0, -1.0, 0.0, o2);
                break;
            case Kernel::Lrgb: {
                cv::warpAffine(l, o0, warp, l.size(), cv::INTER_LINEAR);
                cv::warpAffine(g, o1, warp, r.size(), cv::INTER_LINEAR);
                cv::warpAffine(b, o2, warp, r.size(), cv::INTER_LINEAR);
                const cv::Mat planes[] = {o0, o1, o2};
                cv::merge(planes, 3, rgb);
                cv::cvtColor(rgb, out3, cv::COLOR_Lab2RGB);
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

void BM_Lab_Avx(benchmark::State& s) { RunKernel(s, Kernel::Lab, kAvx); }
void BM_Lab_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Lab, kSse41); }
void BM_Lab_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Lab); }
void BM_Matrix_Avx(benchmark::State& s) { RunKernel(s, Kernel::Matrix, kAvx); }
void BM_Matrix_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Matrix, kSse41); }
void BM_Matrix_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Matrix); }
void BM_Cmy_Avx(benchmark::State& s) { RunKernel(s, Kernel::Cmy, kAvx); }
void BM_Cmy_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Cmy, kSse41); }
void BM_Cmy_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Cmy); }
void BM_Lrgb_Avx(benchmark::State& s) { RunKernel(s, Kernel::Lrgb, kAvx); }
void BM_Lrgb_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Lrgb, kSse41); }
void BM_Lrgb_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Lrgb); }

}  // namespace

#define LUMIVEX_TRIO(name) LUMIVEX_BENCH_BUILDS_AND_PEER(name, OpenCv)
LUMIVEX_TRIO(Lab)
LUMIVEX_TRIO(Matrix)
LUMIVEX_TRIO(Cmy)
LUMIVEX_TRIO(Lrgb)

int main(int argc, char** argv) {
    // Gives OpenCV the kernels' thread count before a benchmark runs; with different counts the
    // ratios would compare cores, not code.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv", {"Lab", "Matrix", "Cmy", "Lrgb"}, 2);
    // The three CMY planes read three planes each and write one.
    const double bytes = 3.0 * 4.0 * 4.0 * double(kWidth) * kHeight;
    // Three pipelines of four planes at 4 bytes make 48 bytes a pixel, 1.152 GB a pass, so 20 ms
    // would print 57.6 GB/s. The OpenCV chain touches twelve planes too (four calls, each reading
    // two and writing one), so the same byte count serves it.
    for (const char* build : {"Avx", "Sse41", "OpenCv"}) {
        const double ms = reporter.Time("Cmy", build);
        if (ms > 0) std::printf("CMY planes, %s: %.1f GB/s\n", build, bytes / (ms * 1e-3) / 1e9);
    }
    benchmark::Shutdown();
    return 0;
}
