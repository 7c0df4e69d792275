// The four tables of a tone curve by name (five-point curves, 65536
// entries) built by build_curve_table, against scipy's natural CubicSpline
// built and evaluated at the same positions (bench_tone_curve_tables_peers.py
// in the same run). Ours and the peer alternate, twice each; the ratio table
// gives the best of each side and the load of the machine.
#include "PeerTimes.h"

#include "qorspi/ToneCurveTable.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::vector<double>> kCurves = {
    {0.0, 0.0, 0.2, 0.35, 0.45, 0.5, 0.7, 0.8, 1.0, 1.0},
    {0.0, 0.0, 0.25, 0.3, 0.5, 0.55, 0.75, 0.85, 1.0, 1.0},
    {0.05, 0.1, 0.3, 0.4, 0.45, 0.3, 0.6, 0.8, 0.9, 0.95},
    {0.0, 0.0, 0.1, 0.2, 0.4, 0.4, 0.8, 0.7, 1.0, 1.0},
};

double g_best_ms = 1e30;

// One build of the four tables; its time in milliseconds.
double FourTables() {
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& c : kCurves) {
        auto table = lumivex::spi::build_curve_table(65536, c);
        benchmark::DoNotOptimize(table.data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FourTables(benchmark::State& state) {
    for (auto _ : state) g_best_ms = std::min(g_best_ms, FourTables());
}
BENCHMARK(BM_FourTables)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Ours, the peer, ours again, the peer again.
    benchmark::RunSpecifiedBenchmarks();
    double peer = 1e30;
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            for (int i = 0; i < 200; ++i) g_best_ms = std::min(g_best_ms, FourTables());
        const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_TONE_CURVE_PEERS);
        const auto p = peers.find("scipy_cubic_spline_tables");
        if (p != peers.end()) peer = std::min(peer, p->second);
    }
    std::fputs(
        lumivex::text::format_c("build_curve_table x4 %9.4f ms   scipy CubicSpline x4 %9.4f ms   peer/ours %.1f   "
                                "load %s\n",
                                g_best_ms, peer, peer / g_best_ms, Load().c_str())
            .c_str(),
        stdout);
    benchmark::Shutdown();
    return 0;
}
