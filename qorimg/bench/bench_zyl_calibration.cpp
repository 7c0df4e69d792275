// The processing image's one-pass dark and flat calibration on three
// 6000 x 4000 float planes (one-block and block-wise stores), its 5000-bin
// histogram and its 65535-bin trimmed range, against the numpy and ccdproc
// peers that bench_zyl_calibration_peers.py times on the same sizes in the
// same run; the ratios are printed at the end.
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorimg/ZylImage.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::bench::Times;

// One float image takes 6000 x 4000 x 3 x 4 = 288,000,000 bytes, so the four images of one store
// need about 1.15 GB. The printed ratios only hold while the peer script uses the same sizes.
constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3;

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    return lumivex::test::MakeFixedMemoryManager(policy, 8000);  // MB: nothing swaps
}

// Uniform noise from a fixed seed: both stores get identical pixels, and a rerun measures the same
// data.
std::unique_ptr<CZylImage> Filled(const std::shared_ptr<CVmManager>& m, float lo, float hi, unsigned seed) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, kWidth, kHeight, kPlanes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < kHeight; ++y) {
            // The address is fetched again for each row, because in a block-wise store the next
            // row may lie in another block.
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < kWidth; ++x) line[x] = d(rng);
        }
    for (int p = 0; p < kPlanes; ++p) image->SetLevel(p, 0.0, 65535.0);
    return image;
}

// The inputs and the target of one store. The manager is declared first, so it exists before the
// images are built and outlives them on destruction.
struct Frames {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> light, dark, flat, out;
    float fmin[3], fmax[3], fmean[3];
    explicit Frames(CVmManager::AllocationPolicy policy) : manager(Manager(policy)) {
        light = Filled(manager, 1000.f, 60000.f, 1);
        dark = Filled(manager, 0.f, 800.f, 2);
        flat = Filled(manager, 20000.f, 40000.f, 3);
        // The target is written once during setup, so the first timed call does not also pay for
        // touching fresh memory.
        out = Filled(manager, 0.f, 1.f, 4);
        // This pass has to come before the three getters below. DarkFlat later receives the flat's
        // figures ready-made, so computing them is not part of the timed work.
        flat->CalcMinMax();
        for (int p = 0; p < 3; ++p)
            fmin[p] = flat->GetMinPixel(p), fmax[p] = flat->GetMaxPixel(p), fmean[p] = flat->GetAvrGrayRaw(p);
    }
};

// Each store is built on the first request for it and kept until exit. The benchmarks call this
// before their loops, which keeps the slow filling out of the timings.
Frames& FramesFor(int whole) {
    if (whole) {
        static Frames f(CVmManager::AllocationPolicy::PerPlane);
        return f;
    }
    static Frames f(CVmManager::AllocationPolicy::FixedSize);
    return f;
}

// Turns the summed seconds into milliseconds per iteration: 0.5 s over 5 iterations is stored as
// 100. A second run under the same name replaces the first, and main looks the value up by exactly
// this string.
void Record(benchmark::State& state, const std::string& name, double seconds) {
    Times()[name] = seconds * 1e3 / double(state.iterations());
}

void BM_DarkFlat(benchmark::State& state) {
    Frames& f = FramesFor(int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        // The call is timed by hand as well as by the framework, because main needs the figure
        // itself to form the ratios.
        const auto t0 = std::chrono::steady_clock::now();
        f.out->DarkFlat(f.light.get(), f.dark.get(), 1, f.flat.get(), f.fmin, f.fmax, f.fmean, 0.0f, 0.0, nullptr, 0);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Record(state, state.range(0) ? "DarkFlat one block" : "DarkFlat block-wise", total);
}

void BM_Histogram5000(benchmark::State& state) {
    Frames& f = FramesFor(1);
    std::vector<int> bins(5000);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.light->GetHistogram(bins.data(), 5000, 0.0, 65535.0, 0, 0, 1, 0, nullptr, 0, 0));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Record(state, "GetHistogram 5000", total);
}

void BM_Trimmed65535(benchmark::State& state) {
    Frames& f = FramesFor(1);
    double total = 0;
    for (auto _ : state) {
        double lo, hi;
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.light->CalcMinMaxTrimmed(lo, hi, 0.01, 0));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Record(state, "CalcMinMaxTrimmed 65535", total);
}

// Argument 1 selects the one-block store and 0 the block-wise one. The fixed count makes each
// recorded time the mean of five calls.
BENCHMARK(BM_DarkFlat)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Histogram5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Trimmed65535)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

// The benchmarks must run first, since they fill the table that the ratios read; the peers are
// timed after them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_CALIB_PEERS);
    const auto& t = Times();
    auto ratio = [&](const char* ours, const char* peer) {
        const auto a = t.find(ours);
        const auto b = peers.find(peer);
        // A benchmark left out by a command-line filter, or a peer that gave no time, drops its
        // line instead of failing the run.
        if (a == t.end() || b == peers.end()) return;
        // The ratio is our time over the peer's, so 50 ms against 100 ms prints 0.50 and values
        // below 1 mean we are faster.
        std::fputs(lumivex::text::format_c("%-26s %9.1f ms   %-22s %9.1f ms   ratio %.2f\n", ours, a->second, peer,
                                           b->second, a->second / b->second)
                       .c_str(),
                   stdout);
    };
    ratio("DarkFlat one block", "numpy_darkflat");
    ratio("DarkFlat one block", "ccdproc_darkflat");
    ratio("DarkFlat block-wise", "numpy_darkflat");
    ratio("GetHistogram 5000", "np_histogram_5000");
    ratio("CalcMinMaxTrimmed 65535", "np_histogram_65535");
    benchmark::Shutdown();
    return 0;
}
