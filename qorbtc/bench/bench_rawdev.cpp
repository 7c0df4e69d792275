// The whole batch of the engine against its peers, in one run:
//
// - "batch": 20 RGGB light frames of 6000 x 4000 (float FITS) with five
//   darks, flats and flat darks; master dark and flat dark (median), master
//   flat (dark-corrected average), the development of every light frame
//   (calibration and Bayer development) into FITS files, and a median and a
//   sigma-clipped stack without alignment. The peer is siril-cli running
//   the same pipeline in one script (stack of the darks and flat darks,
//   preprocess of the flats and the lights with -dark=, -flat=, -cfa
//   -debayer, the two stacks of the results) at the same thread count.
// - "develop": one light frame's development without calibration, FITS in
//   and FITS out, against LibRaw's dcraw_emu -4 -W -q 0 -r 1 1 1 1 -T on a
//   DNG of the same mosaic written with tifffile.
//
// Both sides read and write files and include their start-up. The frames
// are written once by numpy (with BAYERPAT) before the timed runs. The
// ratios are printed after the run. Both sides use 8 threads unless
// HL_NUM_THREADS says otherwise. LUMIVEX_BENCH_SIZE (WxH) and
// LUMIVEX_BENCH_FRAMES (light frames) make smaller batches for iterating;
// the figures that count use the defaults (a kept folder, LUMIVEX_BENCH_DIR,
// holds frames of the size it was first written with).
#include "qorbtc/ImgRawDev.h"
#include "qorbtc/ImgRawDevComposit.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "qorcim/VmManager.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int g_lights = 20, g_w = 6000, g_h = 4000;
constexpr int kCalib = 5;

const char* kMake = R"PY(
import sys, os, numpy as np
from astropy.io import fits
import tifffile
d, nl, nc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
W, H = int(sys.argv[4]), int(sys.argv[5])
rng = np.random.default_rng(1)
def put(sub, name, lo, hi, bayer):
    os.makedirs(os.path.join(d, sub), exist_ok=True)
    a = rng.uniform(lo, hi, (H, W)).astype(np.float32)
    h = fits.Header()
    if bayer: h['BAYERPAT'] = 'RGGB'
    fits.PrimaryHDU(a, h).writeto(os.path.join(d, sub, name), overwrite=True)
    return a
for i in range(nl): a = put('lights', 'light%02d.fit' % i, 800, 30000, True)
for i in range(nc): put('darks', 'dark%02d.fit' % i, 90, 110, False)
for i in range(nc): put('flats', 'flat%02d.fit' % i, 20000, 24000, False)
for i in range(nc): put('fdarks', 'fdark%02d.fit' % i, 40, 60, False)
os.makedirs(os.path.join(d, 'one'), exist_ok=True)
fits.PrimaryHDU(a, fits.Header([('BAYERPAT', 'RGGB')])).writeto(os.path.join(d, 'one', 'light.fit'), overwrite=True)
tifffile.imwrite(os.path.join(d, 'one', 'light.dng'), np.clip(a, 0, 65535).astype(np.uint16), photometric=32803,
    extratags=[(254, 4, 1, 0, True), (33421, 3, 2, (2, 2), True), (33422, 1, 4, bytes([0, 1, 1, 2]), True),
               (50706, 1, 4, bytes([1, 4, 0, 0]), True), (50708, 2, 0, 'Bench', True),
               (50717, 4, 1, 65535, True)])
)PY";

// LUMIVEX_BENCH_DIR keeps the frames in that folder from one run to the
// next (for profiling); they are written when it holds none.
bool Kept() { return std::getenv("LUMIVEX_BENCH_DIR") != nullptr; }

fs::path Dir() {
    static const fs::path dir = [] {
        const fs::path d = Kept() ? fs::path(std::getenv("LUMIVEX_BENCH_DIR"))
                                  : fs::temp_directory_path() / ("bench_rawdev_" + std::to_string(::getpid()));
        if (Kept() && fs::exists(d / "one" / "light.dng")) return d;
        fs::create_directories(d);
        const auto r = lumivex::test::RunChild({"/usr/bin/python3", "-c", kMake, d.string(), std::to_string(g_lights),
                                                std::to_string(kCalib), std::to_string(g_w), std::to_string(g_h)});
        return r.exit_code == 0 ? d : fs::path();
    }();
    return dir;
}

int Threads() { return lumivex::bench::KernelThreads(); }

std::map<std::string, double> g_seconds;

template <class F>
void Timed(benchmark::State& state, const char* name, F f) {
    double total = 0.0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!f()) {
            state.SkipWithError("failed");
            return;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    if (n) g_seconds[name] = total / double(n);
}

CImgRawDevCompositImgInfo StackTo(const fs::path& path, int method) {
    CImgRawDevCompositImgInfo out;
    out.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    out.strPath = path.string();
    out.bOverWrite = 1;
    out.writeParam.m_bShowDialog = 0;
    out.writeParam.m_bQuiet = 1;
    out.param.nMethod = method;
    out.param.nRefImageNum = 0;
    out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
    out.param.nPosInterpolation = 1;
    out.param.nBrighterAddCount = 1;
    out.param.dAvrSigmaClipping = 3.0;
    out.param.bBufferAllForSortComposit = 1;
    return out;
}

CRawDevImgInfo FileFrame(const fs::path& in) {
    CRawDevImgInfo r;
    r.nInIOType = RAWDEV_IMG_IO_FILE;
    r.strInPath = in.string();
    return r;
}

bool RunBatch(const fs::path& d) {
    const fs::path out = d / "ours";
    fs::remove_all(out);
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    auto manager = CVmManager::Create(std::move(config));
    manager->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
    CImgRawDevLog log;
    CImgRawDev engine(manager);
    engine.SetLog(&log);
    if (!engine.SetParam((out / "appdata").string(), (out / "appdata" / "RawDevTmp").string(), 1, 1)) return false;
    const char* subs[] = {"darks", "flats", "fdarks"};
    const char* stems[] = {"dark", "flat", "fdark"};
    for (int t = 1; t <= 3; ++t)
        for (int i = 0; i < kCalib; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.fit", stems[t - 1], i);
            CRawDevImgInfo r = FileFrame(d / subs[t - 1] / name);
            if (engine.AddImage(t, &r) < 0) return false;
        }
    for (int i = 0; i < g_lights; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "light%02d.fit", i);
        CRawDevImgInfo r = FileFrame(d / "lights" / name);
        r.nOutIOType = RAWDEV_IMG_IO_FILE;
        r.strOutPath = (out / "developed" / name).string();
        r.bOverWrite = 1;
        r.writeParam.m_bShowDialog = 0;
        r.writeParam.m_bQuiet = 1;
        r.devParam.nCFABayer = 1;
        if (engine.AddImage(RAWDEV_IMG_LIGHT, &r) < 0) return false;
    }
    if (engine.DevelopmentAll("", 0, nullptr, nullptr, nullptr) != RAWDEVRESULT_OK) return false;
    for (const int method : {RAWDEVCOMPOSIT_METHOD_MEDIAN, RAWDEVCOMPOSIT_METHOD_SIGMA}) {
        CImgRawDevCompositImgInfo o =
            StackTo(out / (method == RAWDEVCOMPOSIT_METHOD_MEDIAN ? "median.fts" : "sigma.fts"), method);
        if (!engine.AddCompositOutImage(&o) || engine.ContinueComposit(nullptr, nullptr, nullptr) != RAWDEVRESULT_OK)
            return false;
    }
    return true;
}

void BM_Batch(benchmark::State& state) {
    const fs::path d = Dir();
    if (d.empty()) {
        state.SkipWithError("the frames could not be written");
        return;
    }
    Timed(state, "batch", [&] { return RunBatch(d); });
}

void BM_SirilBatch(benchmark::State& state) {
    const fs::path d = Dir();
    if (d.empty() || !fs::exists("/usr/bin/siril-cli")) {
        state.SkipWithError("siril-cli or the frames are missing");
        return;
    }
    std::ofstream(d / "batch.ssf")
        << "requires 1.0.0\nsetcpu " << Threads()
        << "\nsetext fit\n"
           "cd darks\nconvert dark -out=../siril\ncd ../fdarks\nconvert fdark -out=../siril\n"
           "cd ../flats\nconvert flat -out=../siril\ncd ../lights\nconvert light -out=../siril\n"
           "cd ../siril\n"
           "stack dark med -nonorm\nstack fdark med -nonorm\n"
           "preprocess flat -dark=fdark_stacked\nstack pp_flat rej 3 3 -nonorm\n"
           "preprocess light -dark=dark_stacked -flat=pp_flat_stacked -cfa -debayer\n"
           "stack pp_light med -nonorm -out=median\nstack pp_light rej 3 3 -nonorm -out=sigma\n";
    Timed(state, "siril batch", [&] {
        fs::remove_all(d / "siril");
        const auto r =
            lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", d.string(), "-s", (d / "batch.ssf").string()});
        return r.exit_code == 0 && fs::exists(d / "siril" / "sigma.fit");
    });
}

void BM_DevelopOne(benchmark::State& state) {
    const fs::path d = Dir();
    if (d.empty()) {
        state.SkipWithError("the frames could not be written");
        return;
    }
    Timed(state, "develop", [&] {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        auto manager = CVmManager::Create(std::move(config));
        manager->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        CImgRawDev engine(manager);
        const fs::path out = d / "one" / "ours";
        if (!engine.SetParam(out.string(), (out / "RawDevTmp").string(), 1, 1)) return false;
        CRawDevImgInfo r = FileFrame(d / "one" / "light.fit");
        r.nOutIOType = RAWDEV_IMG_IO_FILE;
        r.strOutPath = (out / "light.fts").string();
        r.bOverWrite = 1;
        r.writeParam.m_bShowDialog = 0;
        r.writeParam.m_bQuiet = 1;
        r.devParam.nCFABayer = 1;
        return engine.AddImage(RAWDEV_IMG_LIGHT, &r) == 0 &&
               engine.DevelopmentAll("", 0, nullptr, nullptr, nullptr) == RAWDEVRESULT_OK;
    });
}

void BM_DcrawEmu(benchmark::State& state) {
    const fs::path d = Dir();
    if (d.empty() || !fs::exists("/usr/bin/dcraw_emu")) {
        state.SkipWithError("dcraw_emu (libraw-bin) or the frames are missing");
        return;
    }
    const std::string dng = (d / "one" / "light.dng").string();
    Timed(state, "dcraw_emu", [&] {
        fs::remove(dng + ".tiff");
        const auto r =
            lumivex::test::RunChild({"/usr/bin/dcraw_emu", "-4", "-W", "-q", "0", "-r", "1", "1", "1", "1", "-T", dng});
        return r.exit_code == 0 && fs::exists(dng + ".tiff");
    });
}

BENCHMARK(BM_Batch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SirilBatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DevelopOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DcrawEmu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (const char* n = std::getenv("LUMIVEX_BENCH_FRAMES")) g_lights = std::max(2, std::atoi(n));
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_w, &g_h);
    CParallel::SetMaxThreads(Threads());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nthreads %d, %d light frames of %d x %d\n", Threads(), g_lights, g_w, g_h);
    const std::pair<const char*, const char*> rows[] = {{"batch", "siril batch"}, {"develop", "dcraw_emu"}};
    for (const auto& [ours, peer] : rows)
        if (g_seconds.count(ours) && g_seconds.count(peer))
            std::printf("%-8s %.0f ms   %s %.0f ms   (ours / peer = %.2f)\n", ours, g_seconds[ours] * 1e3, peer,
                        g_seconds[peer] * 1e3, g_seconds[ours] / g_seconds[peer]);
    std::error_code ec;
    if (!Dir().empty() && !Kept()) fs::remove_all(Dir(), ec);
    return 0;
}
