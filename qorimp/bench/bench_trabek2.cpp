// A hinted solve of a 6000 x 4000 synthetic field (reduced to 3000 x 2000
// at the default 4096) against astrometry.net's solve-field on the same
// image with the same hint, scale bounds and Tycho-2 index files, and star
// detection alone against image2xy and astap_cli -extract, in the same run.
// The field and the catalogue are those of the solver tests (built with
// qorimp_test). ASTAP's own solver needs a star database no Debian package
// ships, so it is not timed.
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "TestSupport.h"
#include "qorimg/ZylImage.h"
#include "qorimp/Trabek2ImageLocator.h"
#include "qorimp/Trabek2Matching.h"
#include "qorimp/Trabek2MatchingOption.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = STAR_FIXTURES;

// The field as 16-bit samples, row after row, with the hint that both solvers receive. scale is in
// arcseconds per pixel, the unit SolveField passes on.
struct Field {
    int width = 0, height = 0;
    double hintRa = 0, hintDec = 0, fieldW = 0, fieldH = 0, scale = 0;
    std::vector<std::uint16_t> pixels;
    fs::path fits;
};

// Holds the FITS file, the solver configuration and the peers' output. The process id keeps
// parallel runs apart, and main deletes the folder at the end.
const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("bench_trabek2-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A plain 16-bit FITS file of the field for the peers (BZERO 32768 makes
// the values unsigned; rows as stored, the first row first).
void WriteFits(const Field& f, const fs::path& path) {
    const std::string header = lumivex::test::FitsHeader(
        {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
         lumivex::test::FitsIntCard("NAXIS1", f.width), lumivex::test::FitsIntCard("NAXIS2", f.height),
         "BZERO   =                32768", "BSCALE  =                    1"});
    std::ofstream out(path, std::ios::binary);
    out << header;
    std::string data(f.pixels.size() * 2, '\0');
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
        // Stores value - 32768 as a signed 16-bit number, which BZERO undoes on reading: 40000 is
        // stored as 7232, and 0 as -32768, the bytes 80 00.
        const std::uint16_t v = static_cast<std::uint16_t>(f.pixels[i] - 32768);
        // FITS data is big-endian, so the high byte goes first whatever the machine's own order.
        data[2 * i] = static_cast<char>(v >> 8);
        data[2 * i + 1] = static_cast<char>(v & 0xff);
    }
    // FITS data fills whole blocks of 2880 bytes: 6000 x 4000 samples take 48000000 bytes and are
    // padded to 48000960.
    data.resize((data.size() + 2879) / 2880 * 2880, '\0');
    out << data;
}

// Prepares all shared input once: the samples, the FITS copy for the peers and the configuration
// for solve-field. Later calls return the same object, so the benchmarks call it before they start
// timing.
Field& Large() {
    static Field f = [] {
        Field r;
        std::ifstream t(kFixtures / "field-large.txt");
        // Numbers in the text file use a decimal point; the classic locale keeps a different
        // global locale from misreading them.
        t.imbue(std::locale::classic());
        // The text file is read by position. ra and dec are read only to get past them to the
        // scale, and pa is not used.
        double ra, dec, pa;
        t >> r.width >> r.height >> r.hintRa >> r.hintDec >> r.fieldW >> r.fieldH >> ra >> dec >> r.scale >> pa;
        r.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
        std::ifstream raw(kFixtures / "field-large.raw", std::ios::binary);
        raw.read(reinterpret_cast<char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size() * 2));
        r.fits = Folder() / "large.fits";
        WriteFits(r, r.fits);
        std::ofstream cfg(Folder() / "astrometry.cfg");
        // autoindex makes the engine take up the index files it finds in the added directory, so
        // none has to be named here.
        cfg << "add_path /usr/share/astrometry\nautoindex\n";
        return r;
    }();
    return f;
}

// One manager for all images of the run. Its allocation policy is set before any image is created
// from it.
std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = Folder().string();
        auto mm = CVmManager::Create(std::move(c));
        mm->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        return mm;
    }();
    return m;
}

// Builds the image from the samples in each round, so that filling it counts in the measured time,
// unlike the loading of the field. Returns false if the image is refused, the solver does not
// start or no match is found.
bool OurSolve() {
    const Field& f = Large();
    // Declared before the solver, so it is destroyed after it and outlives any use the solver
    // makes of the pointer passed to SetImage.
    CZylImage image(Manager(), DataTypeReal32, f.width, f.height, 1, 1.0, 0.0, 1);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            image.SetPixelGrayRaw(x, y, f.pixels[static_cast<std::size_t>(y) * f.width + x], 0);
    CTrabek2Matching m;
    m.Create();
    CTrabek2MatchingOption o;
    // The residual limit and the distortion flag passed on below come from the field size given
    // here, so this call has to precede SetCalcParam.
    o.InitOption(f.fieldW, f.fieldH);
    m.SetCalcParam(4096, 1024, 1.0, 0, 0, 0, o.GetMaxResidual(), o.IsDistortion(), 2, 1.0);
    m.SetImageParam(f.hintRa, f.hintDec, f.fieldW, f.fieldH);
    if (!m.SetImage(&image, 0, {})) return false;
    m.SetCatalogStar(0, (kFixtures / "catalog.txt").string(), 0);
    if (!m.Start({})) return false;
    // The solve runs in its own thread; the match state is read only after it has ended.
    m.WaitForThread();
    return m.IsMatched() != 0;
}

// Gives the peer the same hint and judges it by the marker file large.solved, named after
// large.fits, not by the exit status.
bool SolveField() {
    const Field& f = Large();
    char ra[32], dec[32], radius[32], lo[32], hi[32];
    std::snprintf(ra, sizeof ra, "%.6f", f.hintRa);
    std::snprintf(dec, sizeof dec, "%.6f", f.hintDec);
    // The search radius is the longer side of the field.
    std::snprintf(radius, sizeof radius, "%.6f", std::max(f.fieldW, f.fieldH));
    // The bounds lie 20 percent below and 25 percent above the known scale: 2.0 arcseconds per
    // pixel gives 1.6 to 2.5.
    std::snprintf(lo, sizeof lo, "%.4f", f.scale * 0.8);
    std::snprintf(hi, sizeof hi, "%.4f", f.scale * 1.25);
    const auto r = lumivex::test::RunChild({"/usr/bin/solve-field",
                                            "--config",
                                            (Folder() / "astrometry.cfg").string(),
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
                                            radius,
                                            "--scale-units",
                                            "arcsecperpix",
                                            "--scale-low",
                                            lo,
                                            "--scale-high",
                                            hi,
                                            "--cpulimit",
                                            "300",
                                            f.fits.string()});
    return fs::exists(Folder() / "sf" / "large.solved");
}

void BM_SolveOurs(benchmark::State& state) {
    Large();
    lumivex::bench::TimeMean(state, "solve/ours", [&] {
        if (!OurSolve()) state.SkipWithError("no match");
    });
}

void BM_SolveSolveField(benchmark::State& state) {
    // Loads the field and writes the FITS file and the configuration before the clock starts.
    Large();
    lumivex::bench::TimeMean(state, "solve/solve-field", [&] {
        // A marker left by an earlier round would hide a failure, so the output folder goes first.
        fs::remove_all(Folder() / "sf");
        if (!SolveField()) state.SkipWithError("solve-field failed");
    });
}

// Times detection alone, without matching. The locator is one shared instance, so each round sets
// the image again; it gets a pointer to the samples of the static field, which stay in place for
// the whole run.
void BM_DetectOurs(benchmark::State& state) {
    const Field& f = Large();
    Trabek2ImageLocator& locator = Trabek2ImageLocator::Instance();
    lumivex::bench::TimeMean(state, "detect/ours", [&] {
        locator.setImage(f.width, f.height, f.pixels.data(), 0.0, 1.0);
        locator.clearStop();
        if (locator.operateStarDetection() != Trabek2_OK) state.SkipWithError("no stars");
    });
}

void BM_DetectImage2xy(benchmark::State& state) {
    const Field& f = Large();
    lumivex::bench::TimeMean(state, "detect/image2xy", [&] {
        const fs::path out = Folder() / "large.xy.fits";
        // The old list is removed so that its presence afterwards shows that this round wrote it.
        // The exit status is not looked at.
        fs::remove(out);
        (void)lumivex::test::RunChild({"/usr/bin/image2xy", "-O", "-o", out.string(), f.fits.string()});
        if (!fs::exists(out)) state.SkipWithError("image2xy failed");
    });
}

void BM_DetectAstap(benchmark::State& state) {
    const Field& f = Large();
    // The tool is optional. Without it no time is recorded, and main prints this ratio as 0.000.
    if (!fs::exists("/usr/bin/astap_cli")) {
        state.SkipWithError("astap_cli not installed");
        return;
    }
    // Only the run time counts here; neither the exit status nor the output is checked.
    lumivex::bench::TimeMean(state, "detect/astap", [&] {
        (void)lumivex::test::RunChild({"/usr/bin/astap_cli", "-f", f.fits.string(), "-extract", "5"});
    });
}

// Real time is measured since solver threads and child processes do the work, and the count is
// fixed at three because each round is long.
#define SOLVE_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
SOLVE_BENCH(BM_SolveOurs);
SOLVE_BENCH(BM_SolveSolveField);
SOLVE_BENCH(BM_DetectOurs);
SOLVE_BENCH(BM_DetectImage2xy);
SOLVE_BENCH(BM_DetectAstap);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& t = lumivex::bench::Times();
    // Divides the mean time of a by that of b: 1.5 against 3.0 gives 0.500, twice as fast. A
    // missing entry or a zero divisor gives 0.0, so a filtered or skipped benchmark does not break
    // the report.
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\nratios (ours / peer, below 1 is faster):\n");
    std::printf("  solve  / solve-field  %.3f\n", ratio("solve/ours", "solve/solve-field"));
    std::printf("  detect / image2xy     %.3f\n", ratio("detect/ours", "detect/image2xy"));
    std::printf("  detect / astap        %.3f\n", ratio("detect/ours", "detect/astap"));
    std::printf("  ASTAP solve: not run (no star database installed)\n");
    std::error_code ec;
    // Runs after all benchmarks, since they share the folder. A failure to delete is ignored and
    // does not change the exit code.
    fs::remove_all(Folder(), ec);
    return 0;
}
