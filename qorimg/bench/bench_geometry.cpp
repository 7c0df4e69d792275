// qorimg's translation, copy and paste kernels on a 6000 x 4000 float plane,
// both builds called directly in the same run, against OpenCV: the
// fractional translations against cv::warpAffine with a translation matrix
// (INTER_LINEAR, INTER_CUBIC, INTER_LANCZOS4), the whole-pixel shift, copy
// and paste against cv::Mat::copyTo of the same rectangle. After the run the
// program prints each kernel's time over its peer's and the AVX build's over
// the SSE4.1 build's.
// Both sides use 8 threads unless HL_NUM_THREADS says otherwise.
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

#include "copy_float.h"
#include "paste_float.h"
#include "translate_floatshift_bicubic_float.h"
#include "translate_floatshift_bilinear_float.h"
#include "translate_floatshift_lanczos3_float.h"
#include "translate_intshift_float.h"

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using namespace lumivex::kernels;
using B = halide_buffer_t*;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// The types after each pipeline name are its parameters in call order: input plane, scalars,
// output plane. Call() below picks between the _avx and _sse41 function of a name with ?:, which
// needs the same signature for both.
LUMIVEX_DECLARE_BUILDS(copy_float, B, B)
LUMIVEX_DECLARE_BUILDS(paste_float, B, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, B)
LUMIVEX_DECLARE_BUILDS(translate_intshift_float, B, int32_t, int32_t, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_bilinear_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_bicubic_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(translate_floatshift_lanczos3_float, B, float, float, float, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// Neither shift is a whole number, so there is interpolation to do in both axes. RunWarp builds
// its matrix from the same two constants, which keeps both sides on the same movement.
constexpr float kShiftX = 2.3f, kShiftY = -1.7f;
// The pasted rectangle: 5000 x 3000 pixels from (500, 400) of the input to
// (400, 600) of the output.
constexpr int kRectW = 5000, kRectH = 3000;

// in must stay declared before out, because out takes its length from in.size(). Both hold
// 24,000,000 floats, and the fixed seed gives the same input in each run.
struct Data {
    std::vector<float> in, out;
    Data() : in(size_t(kWidth) * kHeight), out(in.size()) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(0.0f, 65535.0f);
        for (float& v : in) v = value(rng);
    }
};

// Built on the first call, then shared by the benchmarks of this program: in is their common
// source, and out is overwritten by whichever one is running.
Data& Shared() {
    static Data d;
    return d;
}

// Call it after the timing loop, when state.iterations() is final. The 8 is 4 bytes read plus 4
// written per float pixel, so a whole plane counts 192,000,000 bytes per iteration.
void Processed(benchmark::State& state, int64_t pixels) {
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * 8);
}

enum class Kernel { Bilinear, Bicubic, Lanczos3, IntShift, Copy, Paste };
enum Build { kAvx, kSse41 };

// Returns the pipeline's own result, which for Halide is 0 on success. The -1 after the switch is
// reached just for a value outside the enumerators.
int Call(Kernel k, Build b, B in, B out) {
    const bool avx = b == kAvx;
    switch (k) {
        case Kernel::Bilinear:
            return (avx ? translate_floatshift_bilinear_float_avx : translate_floatshift_bilinear_float_sse41)(
                in, kShiftX, kShiftY, 0.0f, out);
        case Kernel::Bicubic:
            return (avx ? translate_floatshift_bicubic_float_avx : translate_floatshift_bicubic_float_sse41)(
                in, kShiftX, kShiftY, 0.0f, out);
        case Kernel::Lanczos3:
            return (avx ? translate_floatshift_lanczos3_float_avx : translate_floatshift_lanczos3_float_sse41)(
                in, kShiftX, kShiftY, 0.0f, out);
        // Moves content by +3 columns and -2 rows. RunCopyTo repeats these numbers in its
        // rectangles, so change both places together.
        case Kernel::IntShift:
            return (avx ? translate_intshift_float_avx : translate_intshift_float_sse41)(in, 3, -2, 0.0f, out);
        case Kernel::Copy: return (avx ? copy_float_avx : copy_float_sse41)(in, out);
        case Kernel::Paste:
            // Output columns 400 to 5400 and rows 600 to 3600, upper ends exclusive, then the
            // input corner (500, 400). The input side ends at column 5500 and row 3400, so both
            // rectangles lie inside the plane.
            return (avx ? paste_float_avx : paste_float_sse41)(in, 400, 400 + kRectW, 600, 600 + kRectH, 500, 400, out);
    }
    return -1;
}

void RunKernel(benchmark::State& state, Kernel k, Build b) {
    // Comes before Shared(), so a skipped AVX run does not build the planes.
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    // These buffers wrap the vectors without owning them. Halide takes the width first, whereas
    // the cv::Mat constructors below take rows first.
    Halide::Runtime::Buffer<float> in(d.in.data(), kWidth, kHeight), out(d.out.data(), kWidth, kHeight);
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b, in.raw_buffer(), out.raw_buffer()); });
    Processed(state, k == Kernel::Paste ? int64_t{kRectW} * kRectH : int64_t{kWidth} * kHeight);
}

void RunWarp(benchmark::State& state, int interpolation) {
    Data& d = Shared();
    // Both Mats are headers over the shared vectors. dst already has the size and type warpAffine
    // asks for, so OpenCV writes into d.out instead of allocating.
    const cv::Mat src(kHeight, kWidth, CV_32F, d.in.data());
    cv::Mat dst(kHeight, kWidth, CV_32F, d.out.data());
    // A forward matrix: without WARP_INVERSE_MAP, warpAffine inverts it, so output pixel (10, 10)
    // is sampled from the input at (7.7, 11.7).
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, kShiftX, 0, 1, kShiftY);
    for (auto _ : state) {
        cv::warpAffine(src, dst, m, dst.size(), interpolation, cv::BORDER_CONSTANT, cv::Scalar(0));
        benchmark::ClobberMemory();
    }
    Processed(state, int64_t{kWidth} * kHeight);
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

// The same rectangle as the kernel moves: the whole plane for copy and the
// whole-pixel shift (its covered area is all but three columns and two
// rows), the pasted rectangle for paste.
void RunCopyTo(benchmark::State& state, Kernel k) {
    Data& d = Shared();
    const cv::Mat src(kHeight, kWidth, CV_32F, d.in.data());
    cv::Mat dst(kHeight, kWidth, CV_32F, d.out.data());
    cv::Rect from(0, 0, kWidth, kHeight), to = from;
    // Both rectangles are 5997 x 3998. Input pixel (0, 2) lands on output (3, 0), the same +3, -2
    // movement that Call() asks of the kernel.
    if (k == Kernel::IntShift)
        from = cv::Rect(0, 2, kWidth - 3, kHeight - 2), to = cv::Rect(3, 0, kWidth - 3, kHeight - 2);
    if (k == Kernel::Paste) from = cv::Rect(500, 400, kRectW, kRectH), to = cv::Rect(400, 600, kRectW, kRectH);
    for (auto _ : state) {
        // dst(to) is a temporary header, so from and to must have equal sizes. With different
        // sizes copyTo would give that temporary new memory and leave d.out unwritten.
        src(from).copyTo(dst(to));
        benchmark::ClobberMemory();
    }
    // Counts the pixels really moved: 23,976,006 for the whole-pixel shift and 15,000,000 for
    // paste.
    Processed(state, int64_t(from.area()));
}

void BM_Bilinear_Avx(benchmark::State& s) { RunKernel(s, Kernel::Bilinear, kAvx); }
void BM_Bilinear_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Bilinear, kSse41); }
void BM_Bilinear_OpenCv(benchmark::State& s) { RunWarp(s, cv::INTER_LINEAR); }
void BM_Bicubic_Avx(benchmark::State& s) { RunKernel(s, Kernel::Bicubic, kAvx); }
void BM_Bicubic_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Bicubic, kSse41); }
void BM_Bicubic_OpenCv(benchmark::State& s) { RunWarp(s, cv::INTER_CUBIC); }
void BM_Lanczos3_Avx(benchmark::State& s) { RunKernel(s, Kernel::Lanczos3, kAvx); }
void BM_Lanczos3_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Lanczos3, kSse41); }
// INTER_LANCZOS4 weighs an 8 x 8 neighbourhood in OpenCV.
void BM_Lanczos3_OpenCv(benchmark::State& s) { RunWarp(s, cv::INTER_LANCZOS4); }
void BM_IntShift_Avx(benchmark::State& s) { RunKernel(s, Kernel::IntShift, kAvx); }
void BM_IntShift_Sse41(benchmark::State& s) { RunKernel(s, Kernel::IntShift, kSse41); }
void BM_IntShift_OpenCv(benchmark::State& s) { RunCopyTo(s, Kernel::IntShift); }
void BM_Copy_Avx(benchmark::State& s) { RunKernel(s, Kernel::Copy, kAvx); }
void BM_Copy_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Copy, kSse41); }
void BM_Copy_OpenCv(benchmark::State& s) { RunCopyTo(s, Kernel::Copy); }
void BM_Paste_Avx(benchmark::State& s) { RunKernel(s, Kernel::Paste, kAvx); }
void BM_Paste_Sse41(benchmark::State& s) { RunKernel(s, Kernel::Paste, kSse41); }
void BM_Paste_OpenCv(benchmark::State& s) { RunCopyTo(s, Kernel::Paste); }

}  // namespace

// The name given here is the middle part of the BM_ functions above, and main() lists the same
// names for PrintRatios. A new kernel needs its three functions, a line here and an entry there.
#define LUMIVEX_TRIO(name) LUMIVEX_BENCH_BUILDS_AND_PEER(name, OpenCv)
LUMIVEX_TRIO(Bilinear)
LUMIVEX_TRIO(Bicubic)
LUMIVEX_TRIO(Lanczos3)
LUMIVEX_TRIO(IntShift)
LUMIVEX_TRIO(Copy)
LUMIVEX_TRIO(Paste)

int main(int argc, char** argv) {
    // Set before the run, so that the OpenCV peers are timed with this thread count; RunWarp shows
    // the count in its label.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    // The reporter collects the results during this call, so PrintRatios has to come after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv",
                                {"Bilinear", "Bicubic", "Lanczos3", "IntShift", "Copy", "Paste"}, 2);
    benchmark::Shutdown();
    return 0;
}
