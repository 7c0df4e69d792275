// Rebuilding a tone-curve table of 32638 entries from 64 points, the cost
// of every drag step, against scipy's natural CubicSpline built and
// evaluated on the same inputs (bench_tone_curve_peers.py, run in the same
// process); the ratio is printed at the end.
#include "BenchSupport.h"
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorcve/CurveInterpolation.h"
#include "qorcve/ToneCurveModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::dlg::ToneCurveModel;

void BM_ToneTable(benchmark::State& state) {
    std::mt19937 rng(93);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> x(64), y(64);
    for (auto& v : x) v = u(rng);
    std::sort(x.begin(), x.end());
    x.front() = 0.0f;
    x.back() = 1.0f;
    for (auto& v : y) v = u(rng);
    std::vector<float> table(ToneCurveModel::kNumberOfData);
    lumivex::bench::TimeMean(state, "RecomputeCurve", [&] {
        lumivex::dlg::RecomputeCurve(x, y, 64, table);
        benchmark::DoNotOptimize(table.data());
    });
}
BENCHMARK(BM_ToneTable)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_TONE_CURVE_PEERS);
    const auto& t = lumivex::bench::Times();
    const auto ours = t.find("RecomputeCurve");
    const auto peer = peers.find("scipy_cubic_spline");
    if (ours != t.end() && peer != peers.end() && ours->second > 0)
        std::fputs(lumivex::text::format_c("RecomputeCurve %.4f ms   scipy CubicSpline %.4f ms   peer/ours %.2f\n",
                                           ours->second, peer->second, peer->second / ours->second)
                       .c_str(),
                   stdout);
    benchmark::Shutdown();
    return 0;
}
