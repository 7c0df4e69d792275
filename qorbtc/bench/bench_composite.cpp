// The stacking methods without alignment on 20 float FITS frames of
// 6000 x 4000 (median and sigma clipping with and without keeping every
// frame in memory, average, lighten) against siril-cli stacking the same
// linked files, in the same run and at the same thread count. The ratios
// and the cost of the sorting methods' fixed band of 100 lines (each frame
// read once per band without keep-all: whole in the first band, then only
// the lines of each band) are printed after the run.
//
// Both sides start from the files and include their reading; Siril's time
// is the wall time of one siril-cli run of one stack command on the
// sequence that `link` made once beforehand; its start-up (a run of an
// empty script) is measured too, and each ratio is also printed against
// Siril's time net of it. HL_NUM_THREADS sets the thread count of both
// sides (1 and all threads: two runs). Sigma
// clipping is not the same rule on both sides: ours normalises every frame
// to the reference (location and scale) and replaces values outside
// median +- 3 sigma by the median in one pass; Siril's "rej s 3 3" with
// additive and scale normalisation iterates its rejection.
//
// The median and sigma stacks, with and without keep-all, run once more
// with another process busy on one core beside them; their busy time over
// the quiet one is printed after the ratios.
//
// LUMIVEX_BENCH_COMPOSITE_WIDTH / _HEIGHT give other frame sizes (quick
// runs). Each row's result is printed as a digest of its float bytes, so
// that a faster build can be compared bit for bit with an older one.
#include "ThreadWaits.h"
#include "qorbtc/ImgRawDevComposit.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorimg/ImgInterpolation.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Ptr = std::shared_ptr<CZylImage>;

namespace {

int Size(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

const int W = Size("LUMIVEX_BENCH_COMPOSITE_WIDTH", 6000), H = Size("LUMIVEX_BENCH_COMPOSITE_HEIGHT", 4000);
constexpr int N = 20;

class Composite : public CImgRawDevComposit {
public:
    using CImgRawDevComposit::CalcComposit;
    using CImgRawDevComposit::CImgRawDevComposit;
    using CImgRawDevComposit::SortComposit;
};

// One block per plane: the layout on which the two-image composite and the
// many-frame stacker take their generated kernels.
std::shared_ptr<CVmManager> Manager() {
    static auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 6144);
    return m;
}

fs::path Dir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("bench_composite_" + std::to_string(::getpid()));
        fs::create_directories(d);
        // A sky with a gradient and noise, different in every frame.
        CZylImage frame(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 0);
        std::uint32_t s = 12345;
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

// FNV-1a over the bytes of every line of every plane.
std::map<std::string, std::uint64_t>& Digests() {
    static std::map<std::string, std::uint64_t> digests;
    return digests;
}

std::uint64_t Digest(const CZylImage& image) {
    std::uint64_t h = 1469598103934665603ull;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            const auto* b =
                reinterpret_cast<const unsigned char*>(image.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr));
            for (std::size_t i = 0; i < std::size_t(image.GetWidth()) * sizeof(float); ++i)
                h = (h ^ b[i]) * 1099511628211ull;
        }
    return h;
}

// With `busy` a process spins on one core while the run lasts, and the run
// is recorded as `name` + " busy".
void Ours(benchmark::State& state, const char* name, std::int32_t method, std::int32_t keepAll, bool busy = false) {
    const fs::path dir = Dir();
    if (dir.empty()) {
        state.SkipWithError("frames could not be written");
        return;
    }
    CParallel::SetMaxThreads(lumivex::bench::KernelThreads());
    std::unique_ptr<lumivex::bench::BusyCore> other;
    if (busy) {
        other = std::make_unique<lumivex::bench::BusyCore>();
        if (!other->Running()) {
            state.SkipWithError("no busy process");
            return;
        }
    }
    const std::string row = std::string(name) + (busy ? " busy" : "");
    Ptr result;
    lumivex::bench::TimeMean(state, row, [&] {
        Composite c(Manager());
        for (int j = 0; j < N; ++j) {
            CImgRawDevCompositImgInfo in;
            in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
            in.strPath = (dir / ("f" + std::to_string(j) + ".fit")).string();
            if (c.AddForInImage(&in) < 0) state.SkipWithError("frame refused");
        }
        Ptr output = std::make_shared<CZylImage>();
        CImgRawDevCompositImgInfo out;
        out.nIO = RAWDEVCOMPOSIT_IMG_IO_POINTER;
        out.pImage = output;
        out.param.nMethod = method;
        out.param.nBrighterAddCount = 1;
        out.param.dAvrSigmaClipping = 3.0;
        out.param.bBufferAllForSortComposit = keepAll;
        out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
        out.param.nPosInterpolation = CInterp::BILINEAR;
        if (c.AddForOutImage(&out) < 0) state.SkipWithError("output refused");
        std::int64_t count = 0;
        const bool sorting = method == RAWDEVCOMPOSIT_METHOD_MEDIAN || method == RAWDEVCOMPOSIT_METHOD_SIGMA;
        const eRAWDEVRESULT r = sorting ? c.SortComposit(output, &count) : c.CalcComposit(output, &count);
        if (r != RAWDEVRESULT_OK) state.SkipWithError("stack failed");
        benchmark::DoNotOptimize(output->GetWidth());
        result = output;
    });
    if (result && !result->IsEmpty()) Digests()[row] = Digest(*result);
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
        if (r.exit_code != 0 || !fs::exists(dir / (std::string(name) + ".fit"))) state.SkipWithError("siril failed");
    });
}

// siril-cli's start-up and exit alone: a script with no command, timed as
// the stacks are, so that their times can be taken net of it.
void BM_SirilStartUp(benchmark::State& state) {
    const fs::path dir = Dir();
    if (dir.empty() || !fs::exists("/usr/bin/siril-cli")) {
        state.SkipWithError("siril-cli or its frames are missing");
        return;
    }
    const fs::path script = dir / "startup.ssf";
    std::ofstream(script) << "requires 1.0.0\nsetcpu " << lumivex::bench::KernelThreads() << "\n";
    lumivex::bench::TimeMean(state, "siril_startup", [&] {
        if (lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", dir.string(), "-s", script.string()}).exit_code != 0)
            state.SkipWithError("siril failed");
    });
}

void BM_MedianKeepAll(benchmark::State& s) { Ours(s, "median keep-all", RAWDEVCOMPOSIT_METHOD_MEDIAN, 1); }
void BM_MedianBands(benchmark::State& s) { Ours(s, "median bands", RAWDEVCOMPOSIT_METHOD_MEDIAN, 0); }
void BM_SigmaKeepAll(benchmark::State& s) { Ours(s, "sigma keep-all", RAWDEVCOMPOSIT_METHOD_SIGMA, 1); }
void BM_SigmaBands(benchmark::State& s) { Ours(s, "sigma bands", RAWDEVCOMPOSIT_METHOD_SIGMA, 0); }
void BM_MedianKeepAllBusy(benchmark::State& s) { Ours(s, "median keep-all", RAWDEVCOMPOSIT_METHOD_MEDIAN, 1, true); }
void BM_MedianBandsBusy(benchmark::State& s) { Ours(s, "median bands", RAWDEVCOMPOSIT_METHOD_MEDIAN, 0, true); }
void BM_SigmaKeepAllBusy(benchmark::State& s) { Ours(s, "sigma keep-all", RAWDEVCOMPOSIT_METHOD_SIGMA, 1, true); }
void BM_SigmaBandsBusy(benchmark::State& s) { Ours(s, "sigma bands", RAWDEVCOMPOSIT_METHOD_SIGMA, 0, true); }
void BM_Average(benchmark::State& s) { Ours(s, "average", RAWDEVCOMPOSIT_METHOD_AVERAGE, 0); }
void BM_Lighten(benchmark::State& s) { Ours(s, "lighten", RAWDEVCOMPOSIT_METHOD_LIGHTEN, 0); }
void BM_SirilMedian(benchmark::State& s) { Siril(s, "siril_median", "stack light_ med -nonorm"); }
void BM_SirilSigma(benchmark::State& s) { Siril(s, "siril_sigma", "stack light_ rej s 3 3 -norm=addscale"); }
void BM_SirilAverage(benchmark::State& s) { Siril(s, "siril_average", "stack light_ rej n -nonorm"); }
void BM_SirilLighten(benchmark::State& s) { Siril(s, "siril_lighten", "stack light_ max"); }

BENCHMARK(BM_SirilStartUp)->Unit(benchmark::kMillisecond)->Iterations(3);
// The first stack of the program also pays for the first use of its
// memory and of the frames' pages: it runs again after its busy run, and the
// later time is the one recorded.
BENCHMARK(BM_MedianKeepAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MedianKeepAllBusy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MedianKeepAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MedianBands)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MedianBandsBusy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilMedian)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SigmaKeepAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SigmaKeepAllBusy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SigmaBands)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SigmaBandsBusy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilSigma)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Average)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilAverage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lighten)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilLighten)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    // Siril's time net of its start-up (at least a tenth of its time is
    // kept, so that a noisy start-up estimate cannot make it vanish).
    const double startup = t.count("siril_startup") ? t["siril_startup"] : 0.0;
    const auto row = [&](const char* ours, const char* peer) {
        if (t.count(ours) && t.count(peer) && t[peer] > 0) {
            const double net = std::max(t[peer] - startup, 0.1 * t[peer]);
            std::printf("%-16s %9.0f ms   Siril %9.0f ms (net %9.0f)   ours / Siril = %.2f   net %.2f\n", ours, t[ours],
                        t[peer], net, t[ours] / t[peer], t[ours] / net);
        }
    };
    std::printf("\n%d frames of %d x %d, %d threads; Siril's start-up %.0f ms\n", N, W, H,
                lumivex::bench::KernelThreads(), startup);
    row("median keep-all", "siril_median");
    row("median bands", "siril_median");
    row("sigma keep-all", "siril_sigma");
    row("sigma bands", "siril_sigma");
    row("average", "siril_average");
    row("lighten", "siril_lighten");
    for (const char* m : {"median", "sigma"}) {
        const std::string bands = std::string(m) + " bands", keep = std::string(m) + " keep-all";
        if (t.count(bands) && t.count(keep) && t[keep] > 0)
            std::printf(
                "%s: the band of 100 lines without keep-all costs %.2f x keep-all (%d reads of each frame, "
                "whole in the first band, then only the band's lines)\n",
                m, t[bands] / t[keep], (H + 99) / 100);
    }
    for (const char* r : {"median keep-all", "median bands", "sigma keep-all", "sigma bands"}) {
        const std::string quiet = r, busy = quiet + " busy";
        if (t.count(quiet) && t.count(busy) && t[quiet] > 0)
            std::printf("%-16s beside a busy core %9.0f ms   busy / quiet = %.2f\n", r, t[busy], t[busy] / t[quiet]);
    }
    for (const auto& [name, digest] : Digests())
        std::printf("result digest %-21s %016llx\n", name.c_str(), static_cast<unsigned long long>(digest));
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("bench_composite_" + std::to_string(::getpid())), ec);
    return 0;
}
