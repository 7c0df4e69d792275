// The median and sigma-clipping stacks of the batch stacking dialog on 20
// aligned float FITS frames of 6000 x 4000 read through the image set's
// cache, against siril-cli stacking the same files ("stack ... med
// -nonorm", "stack ... rej s 3 3 -nonorm": one rejection rule about the
// median on both sides, Siril iterating it) and numpy's median over the
// frames held in memory (bench_stack_numpy.py; reading not timed), in the
// same run and at the same thread count.
//
// Printed after the run: each time, the ratios, the peak resident memory of
// this process and of the peers, and the size of the row buffers one pass
// of the stack holds (frames x rows per pass x width x 4 bytes).
//
// LUMIVEX_BENCH_BATCH_WIDTH / _HEIGHT give other frame sizes (quick runs).
#include "qordbt/BatchRunState.h"
#include "qordbt/BatchStacker.h"
#include "qordbt/ImageSet.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"
#include "qorimg/ZylImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

const int W = Size("LUMIVEX_BENCH_BATCH_WIDTH", 6000), H = Size("LUMIVEX_BENCH_BATCH_HEIGHT", 4000);
constexpr int N = 20;
constexpr int kRowsPerPass = 100;

std::shared_ptr<CVmManager> Manager() {
    static auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 6144);
    return m;
}

fs::path Dir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("bench_batch_stack_" + std::to_string(::getpid()));
        fs::create_directories(d);
        // A sky with a gradient and noise, different in every frame.
        CZylImage frame(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 0);
        std::uint32_t s = 2463534242u;
        for (int j = 0; j < N; ++j) {
            for (int y = 0; y < H; ++y) {
                float* row = frame.GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
                for (int x = 0; x < W; ++x) {
                    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
                    row[x] = 1000.0f + 0.05f * float(x + y) + float(s % 4096) * 0.1f;
                }
            }
            if (!CZylImageIO::WriteImageFileBpp(&frame, (d / ("f" + std::to_string(j) + ".fit")).string(),
                                                DataTypeReal32))
                return fs::path();
        }
        std::ofstream(d / "link.ssf") << "requires 1.0.0\nsetext fit\nlink light\n";
        if (lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", d.string(), "-s", (d / "link.ssf").string()})
                .exit_code != 0)
            return fs::path();
        return d;
    }();
    return dir;
}

long PeakKib(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

void Ours(benchmark::State& state, const char* name, int method) {
    const fs::path dir = Dir();
    if (dir.empty()) {
        state.SkipWithError("frames could not be written");
        return;
    }
    CParallel::SetMaxThreads(lumivex::bench::KernelThreads());
    CImageSet set(Manager());
    for (int j = 0; j < N; ++j) set.AddFile((dir / ("f" + std::to_string(j) + ".fit")).string());
    set.SetRefIdx(0);
    lumivex::bt::BatchStackOptions options;
    options.method = method;
    options.rowsPerPass = kRowsPerPass;
    lumivex::bench::TimeMean(state, name, [&] {
        auto reference = set.GetImage(0, 0, nullptr, nullptr, 1);
        CZylImage result;
        if (!reference || !result.Create(*reference)) {
            state.SkipWithError("no result image");
            return;
        }
        lumivex::bt::BatchRunState run;
        (void)run.Begin(lumivex::bt::kRunComposit);
        if (!lumivex::bt::BatchStacker(set, run).ImageProc(result, options)) state.SkipWithError("stack failed");
        run.End(lumivex::bt::kRunComposit);
        benchmark::DoNotOptimize(result.GetPixelGrayRaw(0, 0, 0));
    });
}

void Siril(benchmark::State& state, const char* name, const char* command) {
    const fs::path dir = Dir();
    if (dir.empty() || !fs::exists("/usr/bin/siril-cli")) {
        state.SkipWithError("siril-cli or its frames are missing");
        return;
    }
    const fs::path script = dir / (std::string(name) + ".ssf");
    std::ofstream(script) << "requires 1.0.0\nsetcpu " << lumivex::bench::KernelThreads() << "\nsetext fit\n"
                          << command << " -out=" << name << "\n";
    lumivex::bench::TimeMean(state, name, [&] {
        const auto r = lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", dir.string(), "-s", script.string()});
        if (r.exit_code != 0) state.SkipWithError("siril failed");
    });
}

double numpyPeakKib = 0;

// numpy's own time of the median (the reading of the files is left out).
void BM_NumpyMedian(benchmark::State& state) {
    const fs::path dir = Dir();
    if (dir.empty()) {
        state.SkipWithError("frames could not be written");
        return;
    }
    double ms = 0;
    for (auto _ : state) {
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/bench/bench_stack_numpy.py", dir.string(), std::to_string(N)});
        std::istringstream in(r.out);
        if (r.exit_code != 0 || !(in >> ms >> numpyPeakKib)) state.SkipWithError("numpy failed");
    }
    lumivex::bench::Times()["numpy_median"] = ms;
}

void BM_Median(benchmark::State& s) { Ours(s, "median", lumivex::bt::kStackMedian); }
void BM_Sigma(benchmark::State& s) { Ours(s, "sigma", lumivex::bt::kStackSigma); }
void BM_SirilMedian(benchmark::State& s) { Siril(s, "siril_median", "stack light_ med -nonorm"); }
void BM_SirilSigma(benchmark::State& s) { Siril(s, "siril_sigma", "stack light_ rej s 3 3 -nonorm"); }

BENCHMARK(BM_Median)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sigma)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilMedian)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilSigma)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NumpyMedian)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long before = PeakKib(RUSAGE_SELF);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    std::printf("\n%d frames of %d x %d, %d threads, %d rows per pass\n", N, W, H, lumivex::bench::KernelThreads(),
                kRowsPerPass);
    const auto row = [&](const char* ours, const char* peer) {
        if (t.count(ours) && t.count(peer) && t[peer] > 0)
            std::printf("%-8s %9.0f ms   %-14s %9.0f ms   ours / peer = %.2f\n", ours, t[ours], peer, t[peer],
                        t[ours] / t[peer]);
    };
    row("median", "siril_median");
    row("sigma", "siril_sigma");
    row("median", "numpy_median");
    std::printf("peak resident memory: ours %ld KiB (%ld at start), peers (largest child) %ld KiB, numpy %.0f KiB\n",
                PeakKib(RUSAGE_SELF), before, PeakKib(RUSAGE_CHILDREN), numpyPeakKib);
    std::printf("row buffers of one pass: %.1f MiB (%d frames x %d rows x %d x 4 bytes)\n",
                double(N) * kRowsPerPass * W * 4 / (1024.0 * 1024.0), N, kRowsPerPass, W);
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("bench_batch_stack_" + std::to_string(::getpid())), ec);
    return 0;
}
