// The pixel-mapping analysis of 50 float FITS frames of 6000 x 4000 read
// through a target list (each band of 200 lines of every frame), against
// numpy sorting the same bands along the frames (bench_pixel_map_numpy.py,
// reading included on both sides), single-threaded on both sides.
//
// Printed after the run: both times, the ratio, the peak resident memory of
// this process and of numpy, and the sizes of the band buffer, the records
// and one frame.
//
// LUMIVEX_BENCH_PIXMAP_WIDTH / _HEIGHT / _FRAMES give other sizes (quick runs).
#include "qordbt/PixelMapAnalysis.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"
#include "qorthm/ListTarget.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int Size(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

const int W = Size("LUMIVEX_BENCH_PIXMAP_WIDTH", 6000), H = Size("LUMIVEX_BENCH_PIXMAP_HEIGHT", 4000);
const int N = Size("LUMIVEX_BENCH_PIXMAP_FRAMES", 50);

std::shared_ptr<CVmManager> Manager() {
    static auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 6144);
    return m;
}

fs::path Dir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("bench_pixel_map_" + std::to_string(::getpid()));
        fs::create_directories(d);
        CZylImage frame(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 0);
        std::uint32_t s = 2463534242u;
        for (int j = 0; j < N; ++j) {
            for (int y = 0; y < H; ++y) {
                float* row = frame.GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
                for (int x = 0; x < W; ++x) {
                    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
                    row[x] = 100.0f + float(s % 1024) * 0.05f;
                }
            }
            if (!CZylImageIO::WriteImageFileBpp(&frame, (d / ("f" + std::to_string(j) + ".fit")).string(),
                                                DataTypeReal32))
                return fs::path();
        }
        return d;
    }();
    return dir;
}

long PeakKib(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

double numpyPeakKib = 0;

void BM_Analysis(benchmark::State& state) {
    const fs::path dir = Dir();
    if (dir.empty()) {
        state.SkipWithError("frames could not be written");
        return;
    }
    CParallel::SetMaxThreads(1);  // numpy's sort runs on one thread
    CListTargetModel list(Manager());
    list.m_bShowErrors = 0;
    for (int j = N - 1; j >= 0; --j) list.AddFile((dir / ("f" + std::to_string(j) + ".fit")).string());
    lumivex::bench::TimeMean(state, "analysis", [&] {
        lumivex::bt::PixelMapAnalysis analysis;
        if (analysis.Analyse(N, [&](int row) { return list.GetImage(row, 1); }) !=
            lumivex::bt::PixelMapAnalysis::Outcome::Done)
            state.SkipWithError("analysis failed");
        benchmark::DoNotOptimize(analysis.Records().data());
    });
}

void BM_Numpy(benchmark::State& state) {
    const fs::path dir = Dir();
    if (dir.empty()) {
        state.SkipWithError("frames could not be written");
        return;
    }
    double ms = 0;
    for (auto _ : state) {
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/bench/bench_pixel_map_numpy.py",
                                     dir.string(), std::to_string(N)},
                                    {"OMP_NUM_THREADS=1", "OPENBLAS_NUM_THREADS=1"});
        std::istringstream in(r.out);
        if (r.exit_code != 0 || !(in >> ms >> numpyPeakKib)) state.SkipWithError("numpy failed");
    }
    lumivex::bench::Times()["numpy"] = ms;
}

BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Numpy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long before = PeakKib(RUSAGE_SELF);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    std::printf("\n%d frames of %d x %d, one thread\n", N, W, H);
    if (t.count("analysis") && t.count("numpy") && t["numpy"] > 0)
        std::printf("analysis %9.0f ms   numpy %9.0f ms   ours / numpy = %.2f\n", t["analysis"], t["numpy"],
                    t["analysis"] / t["numpy"]);
    const double mib = 1024.0 * 1024.0;
    std::printf("peak resident memory: ours %ld KiB (%ld at start), numpy %.0f KiB\n", PeakKib(RUSAGE_SELF), before,
                numpyPeakKib);
    std::printf("band buffer %.1f MiB, records %.1f MiB, one frame %.1f MiB\n",
                double(W) * lumivex::bt::PixelMapAnalysis::kBandHeight * N * 4 / mib,
                double(W) * H * sizeof(lumivex::bt::PixelAnalysisRecord) / mib, double(W) * H * 4 / mib);
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("bench_pixel_map_" + std::to_string(::getpid())), ec);
    return 0;
}
