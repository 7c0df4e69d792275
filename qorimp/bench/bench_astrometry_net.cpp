// The astrometry.net solver's whole hinted solve of a 6000 x 4000 float
// star field (its 8-bit job FITS, image2xy, the augment step and
// astrometry-engine) against solve-field alone on the same field as a FITS
// file, with the same hint, scale bounds, index files and CPU limit, in the
// same run. The field is that of the solver tests (built with qorimp_test).
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"
#include "qorimp/AstrometryNetMatching.h"
#include "qorreg/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = STAR_FIXTURES;

// The process id in the name keeps parallel runs apart. The folder is made on first use and
// removed at the end of main.
const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("bench_astrometry_net-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// One manager serves the whole run, with its drive placed in the temporary folder so that main's
// cleanup covers its files too.
std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = Folder().string();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

// An empty fits path means that the file could not be written, which BM_SolveSolveField checks
// before it starts.
struct Field {
    double hintRa = 0, hintDec = 0, fieldW = 0, fieldH = 0;
    std::unique_ptr<CZylImage> image;
    fs::path fits;
};

// Loads the field on the first call and returns the same object afterwards. The benchmarks call it
// before timing starts, so reading the fixture and building the image stay out of the measured
// time.
Field& Large() {
    static Field f = [] {
        Field r;
        std::ifstream t(kFixtures / "field-large.txt");
        // The classic locale makes the decimal points parse the same way whatever the global
        // locale is.
        t.imbue(std::locale::classic());
        int w = 0, h = 0;
        t >> w >> h >> r.hintRa >> r.hintDec >> r.fieldW >> r.fieldH;
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(w) * h);
        std::ifstream raw(kFixtures / "field-large.raw", std::ios::binary);
        // The samples are taken in the machine's own byte order, two bytes each, row after row.
        raw.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 2));
        r.image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) r.image->SetPixelGrayRaw(x, y, pixels[static_cast<std::size_t>(y) * w + x], 0);
        (void)r.image->SetLevel(0, 950.0, 3000.0);
        r.fits = Folder() / "large.fits";
        if (CFits::Write(r.image.get(), r.fits, 0) != 0) r.fits.clear();
        return r;
    }();
    return f;
}

// Each round uses a new solver, so no state carries over from the round before, while the image is
// shared and not rebuilt. Start only launches the work; WaitForThread must return before IsMatched
// says anything about this solve.
bool OurSolve() {
    Field& f = Large();
    CAstrometryNetMatching m;
    m.Create();
    m.SetImageParam(f.hintRa, f.hintDec, f.fieldW, f.fieldH);
    m.SetRetryAngle(5.0, 0.0);
    if (!m.SetImage(f.image.get(), 0, {}) || !m.Start({})) return false;
    m.WaitForThread();
    const bool ok = m.IsMatched() != 0;
    m.Destroy();
    return ok;
}

// Success is judged by the marker file that solve-field leaves, not by its exit status. The marker
// takes its name from the input, so large.fits gives large.solved.
bool SolveField() {
    const Field& f = Large();
    char ra[32], dec[32], lo[32], hi[32];
    std::snprintf(ra, sizeof ra, "%f", f.hintRa);
    std::snprintf(dec, sizeof dec, "%f", f.hintDec);
    // No scale unit is passed, so solve-field reads the bounds as field widths in degrees, its
    // default: a field 2 degrees wide gives 1.0 to 10.0.
    std::snprintf(lo, sizeof lo, "%f", f.fieldW * 0.5);
    std::snprintf(hi, sizeof hi, "%f", f.fieldW * 5.0);
    (void)lumivex::test::RunChild({"/usr/bin/solve-field",
                                   "--overwrite",
                                   "--no-plots",
                                   "--no-verify",
                                   "-D",
                                   (Folder() / "sf").string(),
                                   "--ra",
                                   ra,
                                   "--dec",
                                   dec,
                                   "--radius",
                                   "5.000000",
                                   "--scale-low",
                                   lo,
                                   "--scale-high",
                                   hi,
                                   "--cpulimit",
                                   "10",
                                   "--no-remove-lines",
                                   "--uniformize",
                                   "0",
                                   f.fits.string()});
    return fs::exists(Folder() / "sf" / "large.solved");
}

void BM_SolveOurs(benchmark::State& state) {
    // Forces the load here, ahead of the timed part.
    Large();
    lumivex::bench::TimeMean(state, "solve/ours", [&] {
        if (!OurSolve()) state.SkipWithError("no match");
    });
}

void BM_SolveSolveField(benchmark::State& state) {
    if (Large().fits.empty()) {
        state.SkipWithError("the field could not be written");
        return;
    }
    lumivex::bench::TimeMean(state, "solve/solve-field", [&] {
        // The output of the round before is removed first; a large.solved left there would make a
        // failed solve look like a success. The removal is part of the timed work.
        fs::remove_all(Folder() / "sf");
        if (!SolveField()) state.SkipWithError("solve-field failed");
    });
}

// Wall-clock time is used because the work runs in a solver thread or a child process, which the
// CPU time of the benchmark thread would not show. Three fixed iterations keep the slow solves
// from being repeated until the library is satisfied.
#define SOLVE_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
SOLVE_BENCH(BM_SolveOurs);
SOLVE_BENCH(BM_SolveSolveField);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& t = lumivex::bench::Times();
    const auto x = t.find("solve/ours"), y = t.find("solve/solve-field");
    // A benchmark that was filtered out has no entry, and the ratio is then printed as 0.000,
    // which means no result and not a fast one.
    const double ratio = x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    std::printf("\nratio (ours / peer, below 1 is faster):\n  solve / solve-field  %.3f\n", ratio);
    std::error_code ec;
    // With the error code a failed cleanup does not throw and the exit code stays 0.
    fs::remove_all(Folder(), ec);
    return 0;
}
