// The browser's model on a folder of FITS frames, in one run:
//
//   <set>/list/ours            CPhotoInfo::EnumFiles (no file content read)
//   <set>/list/readdir         a directory walk with one statx per file
//   <set>/headers/ours/N       CPhotoInfoLoader with N workers, no cache
//   <set>/headers/cfitsio/N    N threads of fits_open_file + the same keys
//   <set>/thumbs/ours/N        thumbnails into a 160 x 120 box, N workers
//   <set>/thumbs/cfitsio_cv/N  fits_read_img to float + cv::resize
//                              (INTER_AREA) to the same fitted size
//
// Sets: "small", LUMIVEX_THM_BENCH_FRAMES frames of 1024 x 1024 (default
// 2000), and "large", LUMIVEX_THM_BENCH_LARGE frames of 6000 x 4000
// (default 100), 16-bit, written by make_frames.py with astropy into a
// private folder under TMPDIR (or LUMIVEX_THM_BENCH_DIR, kept) and read
// from the page cache. N is 1 and the pool (LUMIVEX_THM_BENCH_POOL,
// default 4). The run restarts itself with the program's OpenMP thread waits
// unless a wait policy is set. The ratios ours / peer of the times are
// printed after the run.
#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"

#include "qorcim/VmManager.h"
#include "ThreadWaits.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <opencv2/imgproc.hpp>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Times listing, header reading and thumbnail making through CPhotoInfo against readdir with
// statx, CFITSIO and OpenCV on the same folders. main has Set write the frames and Register tie
// each folder to its benchmarks, and then lets the library run them. Ratios collects the times by
// benchmark name, and main finds each peer by swapping part of the name, so the names in Register
// and main must change together. Root fixes the folder once per process.
constexpr int kBoxW = 160, kBoxH = 120;

// Unset or empty gives def. Other text goes through atoi, so text without a leading number counts
// as 0.
int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

bool keepFolder = false;

fs::path Root() {
    static const fs::path dir = [] {
        if (const char* d = std::getenv("LUMIVEX_THM_BENCH_DIR")) {
            keepFolder = true;
            return fs::path(d);
        }
        std::string tmpl = (fs::temp_directory_path() / "bench-thm-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

fs::path Set(const char* name, int count, int w, int h) {
    const fs::path dir = Root() / name;
    // The marker is written only after the script has exited with 0, so a kept folder whose
    // generation broke off is generated again instead of being measured half full.
    if (fs::exists(dir / "done")) return dir;
    const std::string cmd = std::string(LUMIVEX_PYTHON) + " " + MAKE_FRAMES + " " + dir.string() + " " +
                            std::to_string(count) + " " + std::to_string(w) + " " + std::to_string(h) + " f";
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::FILE* f = std::fopen((dir / "done").c_str(), "w");
    if (f) std::fclose(f);
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".fts") files.push_back(e.path().string());
    return files;
}

void List(CPhotoInfo& info, const fs::path& dir) {
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_bSkipHidden = 1;
    info.m_nThumbWidth = kBoxW;
    info.m_nThumbHeight = kBoxH;
    info.m_strFolder = dir.string();
    info.EnumFiles();
}

// The threads draw indexes from one shared counter, so each index goes to exactly one thread and a
// slow file holds up only its own. Each thread stops on its first index past the end: 4 threads
// over 2000 files leave the counter at 2004. The function passed in must bear concurrent calls.
template <class F>
void OnThreads(int n, std::size_t count, F&& each) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) each(i);
        });
    for (auto& t : threads) t.join();
}

void ListOurs(benchmark::State& state, fs::path dir) {
    CPhotoInfo info(Manager());
    for (auto _ : state) {
        List(info, dir);
        benchmark::DoNotOptimize(info.m_nCount);
    }
    state.SetItemsProcessed(state.iterations() * info.m_nCount);
}

void ListReaddir(benchmark::State& state, fs::path dir) {
    std::size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            struct statx sx {};
            if (statx(AT_FDCWD, e.path().c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 && S_ISREG(sx.stx_mode))
                ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// Each pass lists the folder again and builds a new loader, so it does not start with one that
// already holds results; the time includes both. WaitIdle stands between the requests and
// TakeResults, so that the work is measured and not just the queueing.
void Ours(benchmark::State& state, fs::path dir, CPhotoInfoLoader::Kind kind) {
    const int workers = static_cast<int>(state.range(0));
    CPhotoInfo info(Manager());
    for (auto _ : state) {
        List(info, dir);
        CPhotoInfoLoader loader(workers, 0);
        loader.NewListing(info);
        for (int i = 0; i < info.m_nCount; ++i) loader.Request(info, i, kind);
        loader.WaitIdle();
        loader.TakeResults(info);
    }
    state.SetItemsProcessed(state.iterations() * info.m_nCount);
}

void HeadersCfitsio(benchmark::State& state, fs::path dir) {
    const int threads = static_cast<int>(state.range(0));
    const std::vector<std::string> files = Files(dir);
    for (auto _ : state) {
        OnThreads(threads, files.size(), [&](std::size_t i) {
            fitsfile* f = nullptr;
            int status = 0;
            if (fits_open_file(&f, files[i].c_str(), READONLY, &status)) return;
            char date[FLEN_VALUE], inst[FLEN_VALUE];
            double exptime = 0, temp = 0;
            long naxes[2] = {0, 0};
            int s = 0;
            fits_read_key(f, TSTRING, "DATE-OBS", date, nullptr, &s);
            // CFITSIO calls return at once when handed a status above 0. Clearing s before the
            // next key keeps one missing keyword from turning the later reads into no-ops.
            s = 0;
            fits_read_key(f, TDOUBLE, "EXPTIME", &exptime, nullptr, &s);
            s = 0;
            fits_read_key(f, TDOUBLE, "CCD-TEMP", &temp, nullptr, &s);
            s = 0;
            fits_read_key(f, TSTRING, "INSTRUME", inst, nullptr, &s);
            s = 0;
            int naxis = 0;
            fits_get_img_dim(f, &naxis, &s);
            fits_get_img_size(f, 2, naxes, &s);
            benchmark::DoNotOptimize(exptime + temp + naxes[0]);
            fits_close_file(f, &status);
        });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

void ThumbsCfitsioOpencv(benchmark::State& state, fs::path dir) {
    const int threads = static_cast<int>(state.range(0));
    const std::vector<std::string> files = Files(dir);
    for (auto _ : state) {
        OnThreads(threads, files.size(), [&](std::size_t i) {
            fitsfile* f = nullptr;
            int status = 0;
            if (fits_open_file(&f, files[i].c_str(), READONLY, &status)) return;
            long naxes[2] = {0, 0};
            fits_get_img_size(f, 2, naxes, &status);
            // FITS stores the first axis fastest, so naxes[0] is the width and becomes the
            // columns. A newly created Mat has no gaps between rows, which lets one read of width
            // times height pixels fill it.
            cv::Mat image(static_cast<int>(naxes[1]), static_cast<int>(naxes[0]), CV_32F);
            long first[2] = {1, 1};
            fits_read_pix(f, TFLOAT, first, naxes[0] * naxes[1], nullptr, image.ptr<float>(), nullptr, &status);
            fits_close_file(f, &status);
            // The smaller ratio makes both sides fit in 158 x 118, the box less 2 pixels each way.
            // A 1024 x 1024 frame gets s = 118 / 1024 and becomes 118 x 118; at 6000 x 4000 the
            // width decides and the height is 105. max keeps a very thin image from getting a side
            // of 0.
            const double s = std::min((kBoxW - 2) / double(naxes[0]), (kBoxH - 2) / double(naxes[1]));
            cv::Mat small;
            cv::resize(image, small, cv::Size(std::max(1, int(naxes[0] * s)), std::max(1, int(naxes[1] * s))), 0, 0,
                       cv::INTER_AREA);
            benchmark::DoNotOptimize(small.data);
        });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

// Notes each run's time before the base class prints the usual table. Failed runs are left out,
// and a repeated name keeps its last time. The times can be divided directly because Register
// gives all benchmarks the same unit.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// dir is captured by value because the benchmarks run after Register has returned. Wall-clock time
// is used since worker threads do much of the work, which the main thread's CPU time would miss.
// The listings have no fixed iteration count; the library chooses it.
void Register(const char* set, const fs::path& dir, int pool, int iterations) {
    const std::string s = set;
    auto add = [&](const std::string& name, auto fn) {
        return benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add(s + "/list/ours", [dir](benchmark::State& st) { ListOurs(st, dir); });
    add(s + "/list/readdir", [dir](benchmark::State& st) { ListReaddir(st, dir); });
    for (int n : {1, pool}) {
        // Ours and the peer alternate, so that both see the same load.
        add(s + "/headers/ours/" + std::to_string(n),
            [dir](benchmark::State& st) { Ours(st, dir, CPhotoInfoLoader::Kind::Header); })
            ->Arg(n)
            ->Iterations(iterations);
        add(s + "/headers/cfitsio/" + std::to_string(n), [dir](benchmark::State& st) { HeadersCfitsio(st, dir); })
            ->Arg(n)
            ->Iterations(iterations);
        add(s + "/thumbs/ours/" + std::to_string(n),
            [dir](benchmark::State& st) { Ours(st, dir, CPhotoInfoLoader::Kind::Thumbnail); })
            ->Arg(n)
            ->Iterations(iterations);
        add(s + "/thumbs/cfitsio_cv/" + std::to_string(n),
            [dir](benchmark::State& st) { ThumbsCfitsioOpencv(st, dir); })
            ->Arg(n)
            ->Iterations(iterations);
    }
}

}  // namespace

// The restart comes before any call of Root: a private folder made earlier would be unknown to the
// restarted process, which would make its own and leave the first behind.
int main(int argc, char** argv) {
    // The program's own thread waits (it restarts itself with them).
    lumivex::platform::RestartWithShortThreadWaits(argv);
    // Unless the caller names a user hive, both hives point into the bench folder, so the user's
    // own settings do not affect the run. This must precede the first use of the settings.
    if (!std::getenv("LUMIVEX_SETTINGS_USER")) {
        setenv("LUMIVEX_SETTINGS_USER", (Root() / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (Root() / "machine.reg").c_str(), 1);
    }
    const int pool = EnvInt("LUMIVEX_THM_BENCH_POOL", 4);
    const int small = EnvInt("LUMIVEX_THM_BENCH_FRAMES", 2000);
    const int large = EnvInt("LUMIVEX_THM_BENCH_LARGE", 100);
    // The frames are written here, before the command line is parsed, so a benchmark filter does
    // not save that work; a count of 0 does.
    if (small > 0) Register("small", Set("small", small, 1024, 1024), pool, 2);
    if (large > 0) Register("large", Set("large", large, 6000, 4000), pool, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-34s %10s\n", "ours / peer (time)", "ratio");
    for (const auto& [name, t] : reporter.times) {
        for (const auto& [ours, peer] : {std::pair<std::string, std::string>{"/headers/ours/", "/headers/cfitsio/"},
                                         {"/thumbs/ours/", "/thumbs/cfitsio_cv/"},
                                         {"/list/ours", "/list/readdir"}}) {
            const auto at = name.find(ours);
            if (at == std::string::npos) continue;
            std::string other = name;
            // Only the middle of the name changes: small/headers/ours/1/1 becomes
            // small/headers/cfitsio/1/1, where the second 1 comes from Arg, and whatever the
            // library appends stays equal on both sides. A peer that was filtered out or failed
            // has no entry and gives no row. A ratio of 0.75 means ours took three quarters of the
            // peer's time.
            other.replace(at, ours.size(), peer);
            const auto it = reporter.times.find(other);
            if (it != reporter.times.end() && it->second > 0)
                std::printf("%-34s %10.2f\n", name.c_str(), t / it->second);
        }
    }
    benchmark::Shutdown();
    if (!keepFolder) {
        std::error_code ec;
        fs::remove_all(Root(), ec);
    }
    return 0;
}
