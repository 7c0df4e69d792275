// qorimg's rotation, resolution change and bin-sum kernels on a 6000 x 4000
// float plane, both builds called directly in the same run, against OpenCV:
// the bilinear and bicubic rotations by 17.3 degrees about the centre
// against cv::warpAffine (INTER_LINEAR, INTER_CUBIC, the same turn), the
// bilinear resolution change halving and doubling against cv::resize
// (INTER_LINEAR), and the 2 x 2 bin sums against cv::resize (INTER_AREA, a
// mean rather than a sum: for information). After the run the program prints
// each kernel's time over its peer's and the AVX build's over the SSE4.1
// build's.
// Both sides use 8 threads unless HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "binning2f_float.h"
#include "resolution_bilinear_float.h"
#include "rotate_bicubic_float.h"
#include "rotate_bilinear_float.h"

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;
using B = halide_buffer_t*;
using F = float;

// Each line declares the _avx and _sse41 functions of one kernel; the types must follow the order
// in which Call passes the arguments.
LUMIVEX_KERNEL_BUILDS(rotate_bilinear_float, B, F, F, F, F, F, F, F, B)
LUMIVEX_KERNEL_BUILDS(rotate_bicubic_float, B, F, F, F, F, F, F, F, B)
LUMIVEX_KERNEL_BUILDS(resolution_bilinear_float, B, int32_t, int32_t, B)
LUMIVEX_KERNEL_BUILDS(binning2f_float, B, int32_t, int32_t, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kDegrees = 17.3;

// out has four times the input's samples because doubling needs 12000 x 8000 = 96,000,000; the
// other kernels use only its front part. in is declared first because out takes its size from it.
struct Data {
    std::vector<float> in, out;
    Data() : in(size_t(kWidth) * kHeight), out(in.size() * 4) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, 65535.0f);
        for (float& v : in) v = value(rng);
    }
};

// Kernels and OpenCV read the same input and overwrite the same output; no benchmark relies on
// what an earlier one left there.
Data& Shared() {
    static Data d;
    return d;
}

// Rounded to float, as the kernels take them. RunOpenCv builds its matrix from the same rounded
// values, about 0.9548 and 0.2974, so both sides turn by the same angle.
float CosR() { return float(std::cos(kDegrees * M_PI / 180.0)); }
float SinR() { return float(std::sin(kDegrees * M_PI / 180.0)); }

enum class Kernel { RotateBilinear, RotateBicubic, Halve, Double, Bin2x2 };
enum Build { kAvx, kSse41 };

// The output size of each kernel.
cv::Size OutSize(Kernel k) {
    switch (k) {
        case Kernel::Halve:
        case Kernel::Bin2x2: return {kWidth / 2, kHeight / 2};
        case Kernel::Double: return {kWidth * 2, kHeight * 2};
        // The two rotations keep the input size and cut off the corners that turn out of it.
        default: return {kWidth, kHeight};
    }
}

// Hands the kernel's result code to TimeKernel. k and the size of out must belong together: the
// caller shapes out with OutSize(k).
int Call(Kernel k, Build b, B in, B out) {
    const bool avx = b == kAvx;
    const float cx = kWidth * 0.5f, cy = kHeight * 0.5f;
    const cv::Size o = OutSize(k);
    switch (k) {
        case Kernel::RotateBilinear:
            return (avx ? rotate_bilinear_float_avx : rotate_bilinear_float_sse41)(in, 0, 0, cx, cy, CosR(), SinR(),
                                                                                   0.0f, out);
        case Kernel::RotateBicubic:
            return (avx ? rotate_bicubic_float_avx : rotate_bicubic_float_sse41)(in, 0, 0, cx, cy, CosR(), SinR(), 0.0f,
                                                                                 out);
        case Kernel::Halve:
        // Halving and doubling are one kernel; only the requested size differs, 3000 x 2000 or
        // 12000 x 8000.
        case Kernel::Double:
            return (avx ? resolution_bilinear_float_avx : resolution_bilinear_float_sse41)(in, o.width, o.height, out);
        case Kernel::Bin2x2: return (avx ? binning2f_float_avx : binning2f_float_sse41)(in, 2, 2, out);
    }
    // Reached only if k is none of the enumerators.
    return -1;
}

// Counts output pixels, not input pixels: 6 million for a halving and 96 million for a doubling.
// Rates of different kernels are therefore not on the same basis, while a kernel and its peer are.
void Processed(benchmark::State& state, Kernel k) {
    const cv::Size o = OutSize(k);
    state.SetItemsProcessed(state.iterations() * int64_t(o.area()));
}

void RunKernel(benchmark::State& state, Kernel k, Build b) {
    // Leaves before the shared data is touched when the AVX build cannot run.
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    const cv::Size o = OutSize(k);
    // The buffers only wrap the vectors, width first; the cv::Mat headers in RunOpenCv take the
    // height first.
    Halide::Runtime::Buffer<float> in(d.in.data(), kWidth, kHeight), out(d.out.data(), o.width, o.height);
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b, in.raw_buffer(), out.raw_buffer()); });
    Processed(state, k);
}

void RunOpenCv(benchmark::State& state, Kernel k) {
    Data& d = Shared();
    const cv::Mat src(kHeight, kWidth, CV_32F, d.in.data());
    const cv::Size o = OutSize(k);
    // The size and type already match what OpenCV is asked for, so it writes into this memory and
    // the peer pays for no allocation, just as the kernels do not.
    cv::Mat dst(o.height, o.width, CV_32F, d.out.data());
    // The kernels' turn (content from +x towards +y) about the centre, as an
    // inverse map: source = R * (output - centre) + centre.
    const double c = CosR(), s = SinR(), cx = kWidth * 0.5, cy = kHeight * 0.5;
    // The last column keeps the centre in place: for output (3000, 2000) the first row gives 3000c
    // + 2000s + 3000 - 3000c - 2000s = 3000.
    const cv::Mat m = (cv::Mat_<double>(2, 3) << c, s, cx - c * cx - s * cy, -s, c, cy + s * cx - c * cy);
    for (auto _ : state) {
        switch (k) {
            case Kernel::RotateBilinear:
            case Kernel::RotateBicubic:
                // WARP_INVERSE_MAP says that m already leads from output to source. Without it
                // OpenCV would invert m first and turn the picture the other way.
                cv::warpAffine(
                    src, dst, m, o,
                    (k == Kernel::RotateBilinear ? cv::INTER_LINEAR : cv::INTER_CUBIC) | cv::WARP_INVERSE_MAP,
                    cv::BORDER_CONSTANT, cv::Scalar(0));
                break;
            case Kernel::Halve:
            case Kernel::Double: cv::resize(src, dst, o, 0, 0, cv::INTER_LINEAR); break;
            // For the samples 1, 2, 3 and 4 this gives 2.5 where a sum gives 10, so only the times
            // can be compared, not the pixels.
            case Kernel::Bin2x2: cv::resize(src, dst, o, 0, 0, cv::INTER_AREA); break;
        }
        // Keeps the compiler from treating the unread output as dead.
        benchmark::ClobberMemory();
    }
    Processed(state, k);
    // Shows the thread count OpenCV really has, which main sets.
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

void BM_RotBilinear_Avx(benchmark::State& s) { RunKernel(s, Kernel::RotateBilinear, kAvx); }
void BM_RotBilinear_Sse41(benchmark::State& s) { RunKernel(s, Kernel::RotateBilinear, kSse41); }
void BM_RotBilinear_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::RotateBilinear); }
void BM_RotBicubic_Avx(benchmark::State& s) { RunKernel(s, Kernel::RotateBicubic, kAvx); }
void BM_RotBicubic_Sse41(benchmark::State& s) { RunKernel(s, Kernel::RotateBicubic, kSse41); }
void BM_RotBicubic_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::RotateBicubic); }
void BM_ResHalve_Avx(benchmark::State& s) { RunKernel(s, Kernel::Halve, kAvx); }
void BM_ResHalve_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Halve, kSse41); }
void BM_ResHalve_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Halve); }
void BM_ResDouble_Avx(benchmark::State& s) { RunKernel(s, Kernel::Double, kAvx); }
void BM_ResDouble_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Double, kSse41); }
void BM_ResDouble_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Double); }
void BM_Bin2x2_Avx(benchmark::State& s) { RunKernel(s, Kernel::Bin2x2, kAvx); }
void BM_Bin2x2_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Bin2x2, kSse41); }
void BM_Bin2x2_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::Bin2x2); }

}  // namespace

// Fixes the peer's name to OpenCv, the ending of the peer functions above and the name given to
// PrintRatios.
#define LUMIVEX_TRIO(name) LUMIVEX_BENCH_BUILDS_AND_PEER(name, OpenCv)
// A kernel added here also needs its three functions above and its name in the list in main, or
// its ratio is not printed.
LUMIVEX_TRIO(RotBilinear)
LUMIVEX_TRIO(RotBicubic)
LUMIVEX_TRIO(ResHalve)
LUMIVEX_TRIO(ResDouble)
LUMIVEX_TRIO(Bin2x2)

int main(int argc, char** argv) {
    // Gives OpenCV the kernels' thread count before any benchmark runs, so neither side has more
    // threads to work with.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    // Collects the times during the run; PrintRatios reads them afterwards, so it must come after
    // RunSpecifiedBenchmarks.
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv",
                                {"RotBilinear", "RotBicubic", "ResHalve", "ResDouble", "Bin2x2"}, 2);
    benchmark::Shutdown();
    return 0;
}
