// The pixel-mapping analysis of 50 float FITS frames of 6000 x 4000 read
// through a target list (each band of 200 lines of every frame), against
// numpy sorting the same bands along the frames (bench_pixel_map_numpy.py,
// reading included on both sides), single-threaded on both sides. The
// frames are read as the analysis dialog reads them, without automatic
// levels; the same analysis over ordinary reads is timed beside it.
//
// Printed after the run: both times, the ratio, the peak resident memory of
// this process and of numpy, and the sizes of the band buffer, the records
// and one frame.
//
// LUMIVEX_BENCH_PIXMAP_WIDTH / _HEIGHT / _FRAMES give other sizes (quick runs),
// _ROUNDS the number of rounds (3).
#include "qordbt/PixelMapAnalysis.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"
#include "qorthm/ListTarget.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
const int kRounds = Size("LUMIVEX_BENCH_PIXMAP_ROUNDS", 3);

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

// One analysis, the frames read with the automatic levels of an ordinary
// read (levels 1) or, as the analysis dialog reads them, without (0);
// milliseconds, or a negative value when it failed.
double Analysis(const fs::path& dir, int levels) {
    CParallel::SetMaxThreads(1);  // numpy's sort runs on one thread
    CListTargetModel list(Manager());
    list.m_bShowErrors = 0;
    list.m_bAutoLevel = levels;
    for (int j = N - 1; j >= 0; --j) list.AddFile((dir / ("f" + std::to_string(j) + ".fit")).string());
    const auto t0 = std::chrono::steady_clock::now();
    lumivex::bt::PixelMapAnalysis analysis;
    if (analysis.Analyse(N, [&](int row) { return list.GetImage(row, 1); }) !=
        lumivex::bt::PixelMapAnalysis::Outcome::Done)
        return -1;
    benchmark::DoNotOptimize(analysis.Records().data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Numpy(const fs::path& dir) {
    double ms = -1;
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/bench/bench_pixel_map_numpy.py", dir.string(), std::to_string(N)},
        {"OMP_NUM_THREADS=1", "OPENBLAS_NUM_THREADS=1"});
    std::istringstream in(r.out);
    double peak = 0;
    if (r.exit_code != 0 || !(in >> ms >> peak)) return -1;
    if (numpyPeakKib == 0 || peak < numpyPeakKib) numpyPeakKib = peak;
    return ms;
}

// The three sides in turn, round after round, so that a change of the
// machine's load reaches all of them; the best time of each side is kept.
void BM_Rounds(benchmark::State& state) {
    const fs::path dir = Dir();
    if (dir.empty()) {
        state.SkipWithError("frames could not be written");
        return;
    }
    auto& t = lumivex::bench::Times();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // numpy first: a child's peak starts from this process's size
            // when it is made, which the analyses raise.
            const double numpy = Numpy(dir);
            const double times[3] = {Analysis(dir, 0), Analysis(dir, 1), numpy};
            const char* names[3] = {"analysis", "with levels", "numpy"};
            for (int i = 0; i < 3; ++i) {
                if (times[i] < 0) {
                    state.SkipWithError(i == 2 ? "numpy failed" : "analysis failed");
                    return;
                }
                if (!t.count(names[i]) || times[i] < t[names[i]]) t[names[i]] = times[i];
            }
        }
    }
}

BENCHMARK(BM_Rounds)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long before = PeakKib(RUSAGE_SELF);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    std::printf("\n%d frames of %d x %d, one thread, best of %d rounds\n", N, W, H, kRounds);
    if (t.count("analysis") && t.count("numpy") && t["numpy"] > 0)
        std::printf("analysis %9.0f ms   numpy %9.0f ms   ours / numpy = %.2f\n", t["analysis"], t["numpy"],
                    t["analysis"] / t["numpy"]);
    if (t.count("with levels") && t.count("numpy") && t["numpy"] > 0)
        std::printf("read with levels %9.0f ms   ours / numpy = %.2f\n", t["with levels"],
                    t["with levels"] / t["numpy"]);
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
