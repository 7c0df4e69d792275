// The level and tone operations on a 6000 x 4000 three-plane float image:
// arithmetic with a constant (kernel form out of place, parallel line form
// in place), the colour tone curve (one lookup on one-block and block-wise
// planes alike), the sampled plane median and the normal
// automatic level per plane with its 5000-bin histograms, against the numpy peers that
// bench_levels_peers.py times on the same sizes in the same run; the ratios
// are printed at the end.
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgLevels.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
// Used just when the build does not define its own interpreter path. main() hands it to PeerTimes.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::bench::TimeMean;
using lumivex::bench::Times;

// One image is 72,000,000 floats, or 288,000,000 bytes. kTable is the number of entries in the
// tone curve.
constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3, kTable = 4096;

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    return lumivex::test::MakeFixedMemoryManager(policy, 8000);  // MB: nothing swaps
}

// Image may be CZylImage or a class derived from it: the object is default-constructed, then its
// base part is assigned. One generator runs on through the planes, so they differ from each other.
template <class Image>
std::unique_ptr<Image> Filled(const std::shared_ptr<CVmManager>& m, unsigned seed) {
    auto image = std::make_unique<Image>();
    static_cast<CZylImage&>(*image) = CZylImage(m, DataTypeReal32, kWidth, kHeight, kPlanes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.f, 1000.f);
    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < kHeight; ++y) {
            // Asking for the address line by line makes this work for both allocation policies, as
            // no line is assumed to follow the previous one in memory.
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < kWidth; ++x) line[x] = d(rng);
        }
    for (int p = 0; p < kPlanes; ++p) (void)image->SetLevel(p, 0.0, 1000.0);
    return image;
}

struct Images {
    // Declared first, so it is constructed before the images that use it and destroyed after them.
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> source;
    std::unique_ptr<CImgCalculation> calc;
    std::unique_ptr<CImgToneCurve> tone;
    std::unique_ptr<CImgAutoLevel> levels;
    explicit Images(CVmManager::AllocationPolicy policy) : manager(Manager(policy)) {
        source = Filled<CZylImage>(manager, 1);
        calc = Filled<CImgCalculation>(manager, 2);
        tone = Filled<CImgToneCurve>(manager, 3);
        levels = Filled<CImgAutoLevel>(manager, 4);
    }
};

// Nonzero gives planes in one block, zero the fixed-size blocks. Each set is built on first use
// and kept until exit, so a filtered run builds just what it needs. The benchmarks call this
// before TimeMean, outside the measured lambda.
Images& ImagesFor(int whole) {
    if (whole) {
        static Images i(CVmManager::AllocationPolicy::PerPlane);
        return i;
    }
    static Images i(CVmManager::AllocationPolicy::FixedSize);
    return i;
}

void BM_CalculationKernel(benchmark::State& state) {
    Images& i = ImagesFor(1);
    // Source and destination are different images, so the product is computed afresh from source
    // and does not grow from one iteration to the next.
    TimeMean(state, "CImgCalculation kernel",
             [&] { i.calc->Do(1.7, CImgCalculation::MUL, 0, i.source.get(), nullptr, 0); });
}

// In place with a width of a multiple of 8: the parallel line form.
void BM_CalculationRows(benchmark::State& state) {
    Images& i = ImagesFor(1);
    // calc is both operand and result. The factor 1.0 keeps its values steady; 1.7 would multiply
    // them by about 14.2 over five iterations.
    TimeMean(state, "CImgCalculation rows",
             [&] { i.calc->Do(1.0, CImgCalculation::MUL, 0, i.calc.get(), nullptr, 0); });
}

// A square-root curve from t[0] = 0 to t[4095] = 1; entry 1024 is about 0.5. Dividing by kTable -
// 1 is what makes the last entry exactly 1.
std::vector<float> Table() {
    std::vector<float> t(kTable);
    for (int k = 0; k < kTable; ++k) t[std::size_t(k)] = std::sqrt(float(k) / float(kTable - 1));
    return t;
}

void BM_ToneCurve(benchmark::State& state) {
    Images& i = ImagesFor(int(state.range(0)));
    static const std::vector<float> t = Table();
    // The four pointers share one table, which is static and so outlives the calls.
    const float* set[4] = {t.data(), t.data(), t.data(), t.data()};
    TimeMean(state, state.range(0) ? "CImgToneCurve one block" : "CImgToneCurve block-wise",
             [&] { i.tone->Do(set, kTable, i.source.get(), nullptr, 0, 0); });
}

void BM_GetMedian(benchmark::State& state) {
    Images& i = ImagesFor(int(state.range(0)));
    TimeMean(state, state.range(0) ? "GetMedian one block" : "GetMedian block-wise", [&] {
        float m = 0;
        i.levels->GetMedian(m, 1, 0, 0, nullptr);
        // Keeps the compiler from treating the median as unused.
        benchmark::DoNotOptimize(m);
    });
}

void BM_DoByNormal(benchmark::State& state) {
    Images& i = ImagesFor(1);
    TimeMean(state, "DoByNormal 5000 bins", [&] { i.levels->DoByNormal(0.0005, 0.9995, 1, nullptr); });
}

// Fixed iteration counts replace the library's own search for a run length, which keeps these long
// cases short.
BENCHMARK(BM_CalculationKernel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CalculationRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ToneCurve)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GetMedian)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DoByNormal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The peers are timed after the benchmarks have finished, so the two do not compete for the
    // processor. Times() is read after the run for its results.
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_LEVELS_PEERS);
    const auto& t = Times();
    // Both names are lookup keys and must match the TimeMean labels and the peer script's names
    // exactly. A missing one, such as a case left out by a filter, drops its line silently. The
    // figure is peer over ours: 50 ms against a peer's 200 ms prints 4.00, so above 1 means ours
    // is faster.
    auto ratio = [&](const char* ours, const char* peer) {
        const auto a = t.find(ours);
        const auto b = peers.find(peer);
        if (a == t.end() || b == peers.end()) return;
        std::fputs(lumivex::text::format_c("%-24s %9.1f ms   %-18s %9.1f ms   peer/ours %.2f\n", ours, a->second, peer,
                                           b->second, b->second / a->second)
                       .c_str(),
                   stdout);
    };
    ratio("CImgCalculation kernel", "numpy_multiply");
    ratio("CImgCalculation kernel", "numpy_expression");
    ratio("CImgCalculation rows", "numpy_multiply");
    // The two layouts are set against the same peer time, so their ratios can be compared
    // directly.
    ratio("CImgToneCurve one block", "numpy_tone_curve");
    ratio("CImgToneCurve block-wise", "numpy_tone_curve");
    ratio("GetMedian one block", "np_median");
    ratio("GetMedian block-wise", "np_median");
    ratio("DoByNormal 5000 bins", "numpy_normal_levels");
    benchmark::Shutdown();
    return 0;
}
