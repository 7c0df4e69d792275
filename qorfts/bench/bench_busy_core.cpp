// Saving and opening a 9500 x 6300 float FITS image on a quiet machine and
// with another process busy on one core, in the same run, with cfitsio's
// save (then fsync) beside them as the peer:
//
//   save/quiet, save/busy     CFits::Write: new file, payload digest of the
//                             history, fsync, rename
//   open/quiet, open/busy     CFits::Read: pixels, levels and the
//                             "open_fits" step, whose file digest is taken
//                             afresh each time (the file's time changes
//                             before each open)
//   cfitsio/quiet, .../busy   fits_create_img + fits_write_img, then fsync
//
// The busy process is a child that spins on one core while the run beside
// it lasts. After the run the program prints each busy time over its quiet
// time; an operation that waits on every thread of a team (or on spinning
// threads) shows there as a ratio well above 1. LUMIVEX_BENCH_SIZE (WxH)
// makes a smaller image for iterating. The files live in a private folder
// under TMPDIR; settings come from a private, empty store.
#include "qorfts/Fits.h"

#include "BenchSupport.h"
#include "ThreadWaits.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int g_width = 9500, g_height = 6300;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-busy-core-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

struct Sample {
    std::unique_ptr<CImage> image;
    std::vector<float> pixels;  // the same values in one buffer, for cfitsio
    fs::path path;
};

Sample& Shared() {
    static Sample s = [] {
        Sample r;
        r.image = std::make_unique<CImage>(Manager(), DataTypeReal32, g_width, g_height, 1, 1.0, 0.0, true);
        r.pixels.resize(std::size_t(g_width) * std::size_t(g_height));
        std::mt19937 rng(7);
        for (int y = 0; y < g_height; ++y) {
            float* line = reinterpret_cast<float*>(r.image->GetVmImage()->GetImageAdr(0, y, 0, false, false));
            for (int x = 0; x < g_width; ++x) {
                line[x] = float(rng() % 100000) * 0.25f;
                r.pixels[std::size_t(y) * std::size_t(g_width) + std::size_t(x)] = line[x];
            }
        }
        r.image->SetDefaultLevel();
        r.path = Folder() / "sample.fits";
        if (CFits::Write(r.image.get(), r.path, 0) != FitsResult::kOk) std::abort();
        return r;
    }();
    return s;
}

// Runs `body` once per iteration, beside a busy core when `busy`, and
// records the mean time under `name`.
template <class F>
void Run(benchmark::State& state, const std::string& name, bool busy, F body) {
    Shared();
    std::unique_ptr<lumivex::bench::BusyCore> other;
    if (busy) {
        other = std::make_unique<lumivex::bench::BusyCore>();
        if (!other->Running()) {
            state.SkipWithError("no busy process");
            return;
        }
    }
    lumivex::bench::TimeMean(state, name + (busy ? "/busy" : "/quiet"), [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

bool Save() { return CFits::Write(Shared().image.get(), Folder() / "out.fits", 0) == FitsResult::kOk; }

bool Open() {
    // A new last-write time: the digest cache no longer holds the file.
    static auto stamp = fs::last_write_time(Shared().path);
    stamp += std::chrono::seconds(1);
    fs::last_write_time(Shared().path, stamp);
    CImage image;
    return CFits::Read(Manager(), &image, Shared().path, 1, 0, nullptr, CFits::Method::AUTO, 0) == FitsResult::kOk;
}

bool Cfitsio() {
    const std::string out = "!" + (Folder() / "cfitsio.fits").string();
    fitsfile* f = nullptr;
    int status = 0;
    long axes[2] = {g_width, g_height};
    fits_create_file(&f, out.c_str(), &status);
    fits_create_img(f, FLOAT_IMG, 2, axes, &status);
    fits_write_img(f, TFLOAT, 1, long(Shared().pixels.size()), Shared().pixels.data(), &status);
    fits_close_file(f, &status);
    if (status != 0) return false;
    const int fd = ::open((Folder() / "cfitsio.fits").c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
}

void BM_Save(benchmark::State& state) { Run(state, "save", state.range(0) != 0, Save); }
void BM_Open(benchmark::State& state) { Run(state, "open", state.range(0) != 0, Open); }
void BM_Cfitsio(benchmark::State& state) { Run(state, "cfitsio", state.range(0) != 0, Cfitsio); }

// Quiet and busy runs alternate, so that a change of the machine's load
// during the run touches both.
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Cfitsio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The OpenMP threads wait as in the program (a policy in the
    // environment is kept).
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (!std::getenv("LUMIVEX_SETTINGS_USER")) {
        setenv("LUMIVEX_SETTINGS_USER", (Folder() / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (Folder() / "machine.reg").c_str(), 1);
    }
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_width, &g_height);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d x %d float, busy time over quiet time (the later run of each)\n", g_width, g_height);
    const auto& t = lumivex::bench::Times();
    for (const char* row : {"save", "open", "cfitsio"}) {
        const auto quiet = t.find(std::string(row) + "/quiet"), busy = t.find(std::string(row) + "/busy");
        if (quiet != t.end() && busy != t.end() && quiet->second > 0)
            std::printf("%-8s quiet %8.1f ms  busy %8.1f ms  busy/quiet %5.2f\n", row, quiet->second, busy->second,
                        busy->second / quiet->second);
    }
    if (t.count("save/quiet") && t.count("cfitsio/quiet") && t.at("cfitsio/quiet") > 0)
        std::printf("save over cfitsio + fsync: quiet %.2f  busy %.2f\n", t.at("save/quiet") / t.at("cfitsio/quiet"),
                    t.count("save/busy") && t.count("cfitsio/busy") ? t.at("save/busy") / t.at("cfitsio/busy") : 0.0);
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
