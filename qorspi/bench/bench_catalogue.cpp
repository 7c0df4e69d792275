// The catalogue's runs by name against their peers, in one run:
//   open_fits/catalogue   execute_open_image("open_fits") of a float FITS
//   open_fits/cfitsio     fits_read_img of the same file into a buffer
//   save_fits/catalogue   execute_save_image("save_fits")
//   save_fits/cfitsio     fits_create_img + fits_write_img of a buffer
//   invert/catalogue      execute_unary("invert") into a new destination
//   invert/direct         CImgInvert::Do on a destination shaped like it
// The image is 6000 x 4000 x 3 floats (LUMIVEX_BENCH_SPI_WIDTH and _HEIGHT
// for a smaller one). The table after the runs gives each time over its
// peer's; the goal is cfitsio's speed, and a registry overhead lost in the
// operation's own time.
#include "qorspi/Catalogue.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"

#include "qorcim/VmManager.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lower bound of 16 also catches text that is not a number, which atoi turns into 0. A value
// of 512 stays 512, 8 becomes 16, and an unset variable gives the fallback.
int Size(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(16, std::atoi(v)) : fallback;
}
// Read during static initialisation, before main starts, so the variables must be set in the
// environment that launches the program.
const int kWidth = Size("LUMIVEX_BENCH_SPI_WIDTH", 6000);
const int kHeight = Size("LUMIVEX_BENCH_SPI_HEIGHT", 4000);
constexpr int kPlanes = 3;

// Created on the first call and the same from then on. The process id in the name keeps two runs
// at the same time from sharing files; main removes the folder at the end.
fs::path Folder() {
    static const fs::path folder = [] {
        auto p = fs::temp_directory_path() / ("bench_catalogue_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// One manager for the whole process. The allocation policy is set inside the initialiser, so no
// caller sees the manager without it.
const std::shared_ptr<CVmManager>& Manager() {
    static const auto manager = [] {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        auto m = CVmManager::Create(std::move(config));
        m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        return m;
    }();
    return manager;
}

// The static initialiser makes SetupSpec run once however many benchmarks call this. Each
// benchmark that goes through the catalogue has to reach it before its first operation by name.
void EnsureCatalogue() {
    static const bool done = [] {
        SetupSpec(Manager());
        return true;
    }();
    (void)done;
}

std::vector<float> Pixels() {
    // The cast makes the product a size_t one from the start. The default size gives 72,000,000
    // floats, or 288 MB.
    std::vector<float> v(std::size_t(kWidth) * kHeight * kPlanes);
    // A repeatable pattern without random numbers: the remainder lies between 0 and 65520, so
    // values run from 0 to 16380 in steps of 0.25, which a float holds exactly. Index 0 gives 0,
    // and index 1 gives 49009 * 0.25 = 12252.25.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = float((i * 2654435761u) % 65521) * 0.25f;
    return v;
}

// The FITS file both readers open, written by cfitsio once.
const fs::path& Source() {
    static const fs::path path = [] {
        const auto p = Folder() / "source.fits";
        fitsfile* f = nullptr;
        int status = 0;
        // FITS names the fastest-varying axis first, so the buffer is laid out row by row within a
        // plane and plane after plane.
        long axes[3] = {kWidth, kHeight, kPlanes};
        const auto data = Pixels();
        // The leading exclamation mark tells cfitsio to replace an existing file. The calls share
        // one status and do nothing more once it holds an error, so a single test at the end is
        // enough.
        fits_create_file(&f, ("!" + p.string()).c_str(), &status);
        fits_create_img(f, FLOAT_IMG, 3, axes, &status);
        fits_write_img(f, TFLOAT, 1, long(data.size()), const_cast<float*>(data.data()), &status);
        fits_close_file(f, &status);
        if (status) std::fprintf(stderr, "cfitsio could not write the source: %d\n", status);
        return p;
    }();
    return path;
}

void BM_OpenFitsCatalogue(benchmark::State& state) {
    EnsureCatalogue();
    for (auto _ : state) {
        // Declared inside the loop, so every pass opens into a new image, and its construction and
        // destruction are part of the time.
        CZylImage image;
        if (lumivex::execute_open_image("open_fits", &image, Source(), {}, nullptr) !=
            lumivex::ImageProcExecResult::Success)
            state.SkipWithError("open_fits failed");
        benchmark::DoNotOptimize(image.GetWidth());
    }
}

void BM_OpenFitsCfitsio(benchmark::State& state) {
    // Allocated once outside the loop, so the measured passes cover opening, reading and closing
    // the file but not the allocation.
    std::vector<float> buffer(std::size_t(kWidth) * kHeight * kPlanes);
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0, any = 0;
        fits_open_file(&f, Source().c_str(), READONLY, &status);
        fits_read_img(f, TFLOAT, 1, long(buffer.size()), nullptr, buffer.data(), &any, &status);
        fits_close_file(f, &status);
        if (status) state.SkipWithError("cfitsio failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_SaveFitsCatalogue(benchmark::State& state) {
    EnsureCatalogue();
    CZylImage image;
    // The image is loaded before the loop and stays out of the time. After SkipWithError the
    // function must return by itself, as that call only marks the run as failed.
    if (lumivex::execute_open_image("open_fits", &image, Source(), {}, nullptr) !=
        lumivex::ImageProcExecResult::Success) {
        state.SkipWithError("open_fits failed");
        return;
    }
    // Every pass saves under the same name, so from the second one on the file already exists.
    const auto out = Folder() / "saved.fits";
    for (auto _ : state)
        if (lumivex::execute_save_image("save_fits", &image, out) != lumivex::ImageProcExecResult::Success)
            state.SkipWithError("save_fits failed");
}

void BM_SaveFitsCfitsio(benchmark::State& state) {
    auto data = Pixels();
    const auto out = Folder() / "cfitsio.fits";
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        long axes[3] = {kWidth, kHeight, kPlanes};
        // Without the exclamation mark, creating the file would fail from the second pass on,
        // because the first has left it there.
        fits_create_file(&f, ("!" + out.string()).c_str(), &status);
        fits_create_img(f, FLOAT_IMG, 3, axes, &status);
        fits_write_img(f, TFLOAT, 1, long(data.size()), data.data(), &status);
        fits_close_file(f, &status);
        if (status) state.SkipWithError("cfitsio failed");
    }
}

// Both invert benchmarks share this image, so they work on the same pixels and the file is loaded
// once. The manager's static is complete before this one, so at exit the image is destroyed first.
std::unique_ptr<CZylImage>& InvertSource() {
    static std::unique_ptr<CZylImage> image = [] {
        EnsureCatalogue();
        auto i = std::make_unique<CZylImage>();
        (void)lumivex::execute_open_image("open_fits", i.get(), Source(), {}, nullptr);
        return i;
    }();
    return image;
}

void BM_InvertCatalogue(benchmark::State& state) {
    auto& source = InvertSource();
    for (auto _ : state) {
        // Left empty on purpose of the comparison: shaping it falls within the measured call, just
        // as Create does in the direct run.
        CZylImage destination;
        if (lumivex::execute_unary("invert", &destination, source.get(), {}, nullptr) !=
            lumivex::ImageProcExecResult::Success)
            state.SkipWithError("invert failed");
    }
}

void BM_InvertDirect(benchmark::State& state) {
    auto& source = InvertSource();
    for (auto _ : state) {
        // The same work the registry does before the class: a destination
        // shaped like the source.
        CImgInvert destination;
        if (!destination.Create(*source)) state.SkipWithError("no memory");
        destination.Do(source.get(), nullptr, 0);
    }
}

// Prints the usual console table and also keeps each run's time by name, so that main can work out
// the ratios once all benchmarks are done.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Matches by prefix because the library adds to the registered name: UseRealTime makes
    // "invert/direct" into "invert/direct/real_time". Returns 0 when no such run was recorded,
    // which main takes as a sign to leave out the row.
    double Of(const std::string& prefix) const {
        for (const auto& [k, v] : times)
            if (k.rfind(prefix, 0) == 0) return v;
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace

// The names are part of the logic: main looks up the operation's name followed by "/catalogue" or
// by its peer, so a renamed benchmark drops out of the ratio table. Peers share one unit, which
// therefore cancels out in the ratio.
BENCHMARK(BM_OpenFitsCatalogue)->Name("open_fits/catalogue")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFitsCfitsio)->Name("open_fits/cfitsio")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFitsCatalogue)->Name("save_fits/catalogue")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFitsCfitsio)->Name("save_fits/cfitsio")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvertCatalogue)->Name("invert/catalogue")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvertDirect)->Name("invert/direct")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // A private settings store, so that a benchmark run never reads or
    // changes the user's settings.
    if (!std::getenv("LUMIVEX_SETTINGS_USER")) {
        // Set before any benchmark runs, and so before SetupSpec is called. When the user variable
        // is already set, both variables are left as the caller has them.
        setenv("LUMIVEX_SETTINGS_USER", (Folder() / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (Folder() / "machine.reg").c_str(), 1);
    }
    // Initialize takes the library's own options out of argv, so whatever is left after it is
    // unknown and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %18s\n", "operation", "catalogue/peer");
    for (const auto& [name, peer] : std::vector<std::pair<std::string, std::string>>{
             {"open_fits", "cfitsio"}, {"save_fits", "cfitsio"}, {"invert", "direct"}}) {
        const double ours = reporter.Of(name + "/catalogue"), theirs = reporter.Of(name + "/" + peer);
        // A row needs both times, so a filtered or failed run just leaves its row out. With 30 ms
        // against 24 ms the table shows 1.250; below 1 the catalogue was the faster one.
        if (ours > 0 && theirs > 0) std::printf("%-10s %18.3f\n", name.c_str(), ours / theirs);
    }
    benchmark::Shutdown();
    std::error_code ec;
    // Removes the FITS files and the private settings together. The overload with an error code
    // does not throw on a file-system error, so failed tidying does not change the exit code.
    fs::remove_all(Folder(), ec);
    return 0;
}
