// qorimg's colour-filter-array noise cut
// (noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float) on a
// 6000 x 4000 mosaic, both builds called directly in the same run, against a
// plain single-threaded loop of the same rule. After the run the program
// prints each build's time over the loop's and the AVX build's over the
// SSE4.1 build's. The kernel uses 8 threads unless HL_NUM_THREADS says
// otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;
using F = float;

// The builds, from qorimg's table of both builds.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...) LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)

// The argument list must match the order in which Call passes its values, since this one
// declaration serves both the _avx and the _sse41 function.
LUMIVEX_DECLARE_BUILDS(noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float, B, bool, F, bool, F, B)

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// The kernels and the plain loop take the same two thresholds.
constexpr float kHot = 0.3f, kCool = 0.3f;

// mosaic is declared before cut because cut takes its size from it. The fixed seed gives the same
// picture in each run.
struct Data {
    std::vector<float> mosaic, cut;
    Data() : mosaic(size_t(kWidth) * kHeight), cut(mosaic.size()) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> base(95.0f, 105.0f);
        for (float& v : mosaic) {
            v = base(rng);
            // One draw decides both outliers: about 1 sample in 200 becomes hot (100 to 500) and 1
            // in 200 cool (100 to 20).
            const uint32_t r = rng() % 200;
            if (r == 0) v *= 5.0f;
            if (r == 1) v *= 0.2f;
        }
    }
};

Data& Shared() {
    static Data d;
    return d;
}

enum Build { kAvx, kSse41 };

// The Halide buffers wrap the vectors without copying, so the kernel writes straight into d.cut.
int Call(Build b, Data& d) {
    Halide::Runtime::Buffer<float> in(d.mosaic.data(), kWidth, kHeight), o(d.cut.data(), kWidth, kHeight);
    return (b == kAvx
                ? noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float_avx
                : noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float_sse41)(in, true, kHot, true, kCool, o);
}

void RunKernel(benchmark::State& state, Build b) {
    // Tested before Shared(), so a skipped run does not build the mosaic.
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    Data& d = Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(b, d); });
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The rule written as a plain loop: one thread, every coordinate mirrored.
int Mirror(int v, int n) {
    // With n = 1 the period would be 0 and the remainder undefined.
    if (n == 1) return 0;
    // Reflects about the edge sample without repeating it. For n = 4000 the period is 7998: -2
    // becomes 7996 and then 2, and 4001 becomes 3997. Odd stays odd and even stays even, so a
    // mirrored sample keeps its filter colour.
    const int period = 2 * (n - 1);
    int m = v % period;
    if (m < 0) m += period;
    return m >= n ? period - m : m;
}

void NoiseCutLoop(const float* in, float* out, int w, int h) {
    auto at = [&](int x, int y) { return in[size_t(Mirror(y, h)) * size_t(w) + size_t(Mirror(x, w))]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float c = at(x, y);
            float s[4];
            // In an RGGB mosaic an even x + y is red or blue, whose nearest equals lie two steps
            // away along the axes; green has equals on the diagonals.
            if ((x + y) % 2 == 0) {
                s[0] = at(x + 2, y), s[1] = at(x, y + 2), s[2] = at(x - 2, y), s[3] = at(x, y - 2);
            } else {
                s[0] = at(x - 1, y + 1), s[1] = at(x + 1, y + 1), s[2] = at(x + 1, y - 1), s[3] = at(x - 1, y - 1);
            }
            float lo = s[0], hi = s[0];
            for (int k = 1; k < 4; ++k) {
                lo = lo < s[k] ? lo : s[k];
                hi = hi > s[k] ? hi : s[k];
            }
            // Sums the ring of 8 samples at distance 1 and the ring of 16 at distance 2; the
            // factors 0.125 and 0.0625 below turn them into means. The centre is in neither, so an
            // outlier does not raise its own slope.
            float inner = 0.0f, outer = 0.0f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int d = std::max(std::abs(dx), std::abs(dy));
                    if (d == 1) inner += at(x + dx, y + dy);
                    if (d == 2) outer += at(x + dx, y + dy);
                }
            const float slope = std::fabs((inner * 0.125f) / (outer * 0.0625f) - 1.0f);
            const float sum = slope + kHot;
            // For c = 500 and hi = 104 the ratio is 0.208, which is 0.792 from 1 and passes 0.3.
            // The slope may reach about 0.7; a NaN from 0/0 rings still lets the cut through.
            const bool hot =
                hi < c && std::fabs(double(hi / c) - 1.0) > double(kHot) && (std::isnan(sum) || sum <= 1.0f);
            // Here a steep slope is required, so a dark sample in flat surroundings stays as it
            // is.
            const bool cool = lo > c && std::fabs(double(lo / c) - 1.0) > double(kCool) && slope > kCool;
            out[size_t(y) * size_t(w) + size_t(x)] = cool ? lo : hot ? hi : c;
        }
    }
}

void RunLoop(benchmark::State& state) {
    Data& d = Shared();
    for (auto _ : state) {
        NoiseCutLoop(d.mosaic.data(), d.cut.data(), kWidth, kHeight);
        // Makes the compiler treat the output as used, so the loop is not dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.SetLabel("1 thread");
}

void BM_NoiseCut_Avx(benchmark::State& s) { RunKernel(s, kAvx); }
void BM_NoiseCut_Sse41(benchmark::State& s) { RunKernel(s, kSse41); }
void BM_NoiseCut_Peer(benchmark::State& s) { RunLoop(s); }

}  // namespace

LUMIVEX_BENCH_BUILDS_AND_PEER(NoiseCut, Peer)

int main(int argc, char** argv) {
    lumivex::bench::KernelThreads();
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lumivex::bench::PrintRatios(reporter, "Peer", "peer", {"NoiseCut"}, 3);
    benchmark::Shutdown();
    return 0;
}
