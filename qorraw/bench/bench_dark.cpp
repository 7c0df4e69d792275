// The dark subtraction of the raw readers on a 50 Mpx float mosaic and on
// three 24 Mpx planes, against numpy's np.maximum(a - d, 0) of the same
// shapes (dark_peer.py), run between our rounds, the order turning every
// round. Ratios are our time over numpy's.
//
//   LUMIVEX_BENCH_DARK_SCALE (1.0; 0.25 for a quarter of the pixels),
//   LUMIVEX_BENCH_ROUNDS (3)
#include "qorraw/RawFrame.h"

#include "qorimg/ZylImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

// The name does more than label the output: it is part of the benchmark name, the key into both
// timing maps and the first argument per shape handed to the numpy script.
struct Shape {
    const char* name;
    int planes, width, height;
};

double Scale() {
    const char* v = std::getenv("LUMIVEX_BENCH_DARK_SCALE");
    return v ? lumivex::text::strtod_c(v) : 1.0;
}

std::vector<Shape> Shapes() {
    // The scale applies to the pixel count, so each side gets its square root: 0.25 gives a factor
    // of 0.5 and a mosaic of 4096 by 3072, a quarter of the pixels.
    const double s = std::sqrt(Scale());
    return {{"mosaic_50mpx", 1, int(8192 * s), int(6144 * s)}, {"planes_3x24mpx", 3, int(6000 * s), int(4000 * s)}};
}

// Fills all planes with the same repeating ramp times scale. At x 100, y 50 the ramp is 1350 %
// 1000 = 350, so a scale of 1.0 stores 350 and 0.1 stores about 35. The dark built this way thus
// never exceeds the image built from the same shape.
std::unique_ptr<CZylImage> Plane(const std::shared_ptr<CVmManager>& m, const Shape& s, float scale) {
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, s.width, s.height, s.planes, 1.0, 0.0, 0);
    for (int p = 0; p < s.planes; ++p)
        for (int y = 0; y < s.height; ++y) {
            float* row = img->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < s.width; ++x) row[x] = scale * float((x * 7 + y * 13) % 1000);
        }
    return img;
}

// Milliseconds per iteration, keyed by shape name. The static lives inside the function and is
// returned by reference, so the reporter appends to the same map that main reads at the end.
std::map<std::string, std::vector<double>>& Ours() {
    static std::map<std::string, std::vector<double>> t;
    return t;
}
std::map<std::string, std::vector<double>>& Peers() {
    static std::map<std::string, std::vector<double>> t;
    return t;
}

// One call times all shapes, not just the one main is working on, so the peer's list for a shape
// also grows during the other shape's rounds. The child's output is read as pairs of shape name
// and milliseconds, and reading stops at the first incomplete pair.
void RunPeer() {
    std::vector<std::string> argv{LUMIVEX_PYTHON, DARK_PEER};
    // Height goes before width, the row-major order of a numpy shape.
    for (const Shape& s : Shapes())
        for (const std::string& a :
             {std::string(s.name), std::to_string(s.planes), std::to_string(s.height), std::to_string(s.width)})
            argv.push_back(a);
    std::istringstream lines(lumivex::test::RunChild(argv).out);
    std::string name, ms;
    while (lines >> name >> ms) Peers()[name].push_back(lumivex::text::strtod_c(ms.c_str()));
}

// Takes a copy, so sorting leaves the stored timings in order. With an even count it returns the
// upper of the two middle values: for 1, 2, 3, 4 that is 3. An empty list gives 0, which main uses
// as the sign of no result.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* r = std::getenv("LUMIVEX_BENCH_ROUNDS");
    // Text that is not a number becomes 0 rounds; then nothing is registered or run and the
    // summary prints zeros.
    const int rounds = r ? std::atoi(r) : 3;
    auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::WholeImage, 2048);
    for (const Shape& s : Shapes()) {
        auto image = Plane(m, s, 1.0f), dark = Plane(m, s, 0.1f);
        for (int round = 0; round < rounds; ++round) {
            const std::string name = std::string("BM_ProcDark_") + s.name + "/round:" + std::to_string(round);
            // The lambda holds image and dark by reference, so its benchmark may run only within
            // this pass of the shape loop.
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&, s](benchmark::State& state) {
                                             lumivex::raw::DarkOptions o;
                                             for (auto _ : state) lumivex::raw::ProcDark(image.get(), dark.get(), o);
                                             // Counts samples over all planes, 72 for the full
                                             // three-plane shape. Starting from a double keeps the
                                             // product out of int arithmetic.
                                             state.counters["Mpx"] = double(s.width) * s.height * s.planes / 1e6;
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(5);
        }
        // Our rounds and numpy's alternate: numpy before the odd rounds.
        class Collect : public benchmark::ConsoleReporter {
        public:
            // Recovers the shape name from the full run name:
            // "BM_ProcDark_mosaic_50mpx/round:0/iterations:5/real_time" loses its prefix and
            // everything from "/round" on, leaving "mosaic_50mpx". The base class call keeps the
            // usual console table.
            void ReportRuns(const std::vector<Run>& runs) override {
                for (const Run& run : runs) {
                    std::string n = run.benchmark_name();
                    n = n.substr(std::string("BM_ProcDark_").size());
                    Ours()[n.substr(0, n.find("/round"))].push_back(run.GetAdjustedRealTime());
                }
                ConsoleReporter::ReportRuns(runs);
            }
        } reporter;
        // Round 0 runs ours then numpy, round 1 numpy then ours, so neither side always goes
        // first. The filter's closing slash matches the suffix the library appends for the
        // iteration count and keeps round 1 from also selecting round 10.
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) RunPeer();
            benchmark::RunSpecifiedBenchmarks(
                &reporter, std::string("BM_ProcDark_") + s.name + "/round:" + std::to_string(round) + "/");
            if (!(round % 2)) RunPeer();
        }
        // Drops the lambdas before the image and dark they refer to are destroyed at the end of
        // this pass.
        benchmark::ClearRegisteredBenchmarks();
    }
    benchmark::Shutdown();
    std::printf("\nmedians of %d rounds, ProcDark over numpy np.maximum(a - d, 0)\n", rounds);
    for (const Shape& s : Shapes()) {
        // A ratio below 1 means ours is faster. If the peer delivered no timings its median is 0,
        // and the ratio is printed as 0 instead of dividing by it.
        const double ours = Median(Ours()[s.name]), peer = Median(Peers()[s.name]);
        std::printf("  %-16s ours %8.2f ms  numpy %8.2f ms  ratio %.3f\n", s.name, ours, peer,
                    peer > 0 ? ours / peer : 0.0);
    }
    return 0;
}
