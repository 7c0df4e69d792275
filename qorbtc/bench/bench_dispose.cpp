// The single-frame development of a 6000 x 4000 RGGB float mosaic with a
// master dark and flat and the Bayer development, against the same stages
// called one by one (the engine's own cost) and against siril-cli
// calibrating and debayering the same frame, in the same run. The ratios
// are printed after the run.
//
// Siril works on files: its time is the wall time of one siril-cli run on
// a sequence of two copies of the frame, halved, so it includes the
// program's start-up and its FITS reading and writing; ours starts from
// frames in memory. Siril needs a sequence of at least two frames.
#include "qorbtc/ImgRawDevDispose.h"

#include "ChildProcess.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorios/ZylImageIO.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using Ptr = std::shared_ptr<CZylImage>;

namespace {

// Times the dark, flat and Bayer development of one synthetic frame as a single ImageProc call, as
// the same stages called by hand, as separate stages, and as a siril-cli child process. Get()
// builds the input frames on first use and the rows share them; GetCalibrated() and SirilDir()
// prepare their own inputs from those frames in the same lazy way. Each row calls these before its
// clock starts, so set-up stays out of the timings. A row that succeeds leaves its mean in
// g_seconds under its name, and main reads that map after the run to print the ratios.
constexpr int W = 6000, H = 4000;

// The images belong to the manager created beside them. The flat statistics have three slots each,
// because ImageProc and DarkFlat take them as arrays of three.
struct Frames {
    std::shared_ptr<CVmManager> manager;
    Ptr light, dark, flat;
    float flatMin[3], flatMax[3], flatAvr[3];
};

// Fills a single-plane float image with uniform noise from lo up to hi. The fixed seed gives the
// same pixels on each run, so timings of separate runs compare like with like.
Ptr Make(const std::shared_ptr<CVmManager>& m, unsigned seed, float lo, float hi) {
    auto image = std::make_shared<CZylImage>(m, DataTypeReal32, W, H, 1, 1.0, 0.0, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int y = 0; y < H; ++y) {
        float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        for (int x = 0; x < W; ++x) row[x] = d(rng);
    }
    (void)image->SetLevel(0, 0.0, 65535.0);  // fresh planes always take a level
    return image;
}

Frames& Get() {
    // The lambda runs once, on the first call, whichever row that comes from; a run filtered down
    // to one row still finds its frames.
    static Frames f = [] {
        Frames r;
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        r.manager = CVmManager::Create(std::move(config));
        r.manager->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        r.light = Make(r.manager, 1, 800, 30000);
        // Only the light is marked as a mosaic; the dark and the flat stay plain single-plane
        // images.
        r.light->SetBayerImage(true);
        r.dark = Make(r.manager, 2, 90, 110);
        r.flat = Make(r.manager, 3, 0.8f, 1.2f);
        const auto [lo, hi, avr] = r.flat->GetMinMaxAvrRaw(0);
        // The flat has one plane, so its figures are repeated in all three slots. With values
        // drawn from 0.8 to 1.2 the slots hold about 0.8, 1.2 and 1.0 for minimum, maximum and
        // mean.
        for (int i = 0; i < 3; ++i) r.flatMin[i] = float(lo), r.flatMax[i] = float(hi), r.flatAvr[i] = float(avr);
        return r;
    }();
    return f;
}

// Keyed by row name. A missing key means that the row failed or was filtered out, and main then
// prints nothing for it beside ImageProc.
std::map<std::string, double> g_seconds;  // mean seconds per frame

// Runs f once per iteration, f returning false on failure. Objects local to f are destroyed before
// the second clock reading, so their release counts in the time. A failure returns before the mean
// is stored, so a partly completed row never reaches the ratios.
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

void BM_ImageProc(benchmark::State& state) {
    Frames& f = Get();
    Timed(state, "ImageProc", [&] {
        CImgRawDevDisposeParam p;
        p.pSrcImage = f.light;
        p.pDarkImage = f.dark;
        p.pFlatImage = f.flat;
        // A new, empty destination for each pass, so no pass starts with the image left by the one
        // before.
        p.pDstImage = std::make_shared<CZylImage>();
        p.nCFABayer = 1;
        p.devParam.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
        std::copy(f.flatMin, f.flatMin + 3, p.fFlatMin);
        std::copy(f.flatMax, f.flatMax + 3, p.fFlatMax);
        std::copy(f.flatAvr, f.flatAvr + 3, p.fFlatAvr);
        CImgRawDevDispose dispose;
        return dispose.ImageProc(&p) == RAWDEVRESULT_OK;
    });
}

// The order is fixed by the data: DarkFlat fills the calibrated image, GetSubMinCount measures it
// and fills cfaMin, GetWBGainAuto takes cfaMin to find the gains, and Do takes all three results.
void BM_StagesByHand(benchmark::State& state) {
    Frames& f = Get();
    Timed(state, "StagesByHand", [&] {
        const CRect whole{0, 0, W, H};
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&whole);
        // DarkFlat is handed this object instead of f.light, which the other rows read too. Making
        // it is part of this row's time.
        CZylImage copy(*f.light);
        CImgBayerToRgb calibrated;
        if (!calibrated.Create(*f.light)) return false;
        if (calibrated.DarkFlat(&copy, f.dark.get(), 1, f.flat.get(), f.flatMin, f.flatMax, f.flatAvr, 0.0f, 1.0,
                                &context, 1) != 1)
            return false;
        float cfaMin[4] = {};
        double gains[4] = {1, 1, 1, 1};
        const int subMin = calibrated.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, BayerCFA::RGGB,
                                                     0, 2.6, cfaMin, nullptr);
        if (!calibrated.GetWBGainAuto(BayerCFA::RGGB, cfaMin, gains)) return false;
        tagBayerStruct args;
        args.subtract_min = subMin;
        std::copy(cfaMin, cfaMin + 4, args.cfa_min);
        args.gain_correction = 1;
        args.manufacturer_curve = args.correction_curve = 1;
        args.pre_gamma = 1.78;
        // cfa_min is copied into args, but cfa_gain only refers to the local array, so gains must
        // live until Do has returned.
        args.cfa_gain = gains;
        CImgBayerToRgb developed;
        return developed.Do(args, &calibrated, 0) == 1;
    });
}

// The stages of the by-hand run one at a time, to show which one a peer
// outruns.
struct Calibrated {
    CImgBayerToRgb image;
    float cfaMin[4] = {};
    double gains[4] = {1, 1, 1, 1};
    int subMin = 0;
};

Calibrated& GetCalibrated() {
    // Calibrates once and keeps the result, so the minimum and Bayer rows measure their own stage
    // without the cost of DarkFlat.
    static Calibrated c = [] {
        Frames& f = Get();
        Calibrated r;
        CZylImage copy(*f.light);
        (void)r.image.Create(*f.light);
        (void)r.image.DarkFlat(&copy, f.dark.get(), 1, f.flat.get(), f.flatMin, f.flatMax, f.flatAvr, 0.0f, 1.0,
                               nullptr, 1);
        r.subMin = r.image.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, BayerCFA::RGGB, 0, 2.6,
                                          r.cfaMin, nullptr);
        (void)r.image.GetWBGainAuto(BayerCFA::RGGB, r.cfaMin, r.gains);
        return r;
    }();
    return c;
}

void BM_StageCopy(benchmark::State& state) {
    Frames& f = Get();
    Timed(state, "stage copy", [&] {
        CZylImage copy;
        return copy.CopyImage(*f.light, CImage::ProgressTarget{}, nullptr) == 1;
    });
}

void BM_StageDarkFlat(benchmark::State& state) {
    Frames& f = Get();
    // Both images are prepared before timing and reused by each pass, so this row leaves out the
    // copy and the Create that the by-hand row includes.
    CZylImage copy(*f.light), out;
    (void)out.Create(*f.light);
    Timed(state, "stage dark-flat", [&] {
        return out.DarkFlat(&copy, f.dark.get(), 1, f.flat.get(), f.flatMin, f.flatMax, f.flatAvr, 0.0f, 1.0, nullptr,
                            1) == 1;
    });
}

void BM_StageMinimumAndGains(benchmark::State& state) {
    Calibrated& c = GetCalibrated();
    Timed(state, "stage minimum+gains", [&] {
        // Local arrays, so the cached cfaMin and gains that BM_StageBayer reads are left
        // untouched.
        float cfaMin[4];
        double gains[4];
        (void)c.image.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, BayerCFA::RGGB, 0, 2.6, cfaMin,
                                     nullptr);
        return c.image.GetWBGainAuto(BayerCFA::RGGB, cfaMin, gains) == 1;
    });
}

void BM_StageBayer(benchmark::State& state) {
    Calibrated& c = GetCalibrated();
    Timed(state, "stage bayer", [&] {
        tagBayerStruct args;
        args.subtract_min = c.subMin;
        std::copy(c.cfaMin, c.cfaMin + 4, args.cfa_min);
        args.gain_correction = 1;
        args.manufacturer_curve = args.correction_curve = 1;
        args.pre_gamma = 1.78;
        args.cfa_gain = c.gains;
        CImgBayerToRgb developed;
        return developed.Do(args, &c.image, 0) == 1;
    });
}

// Writes Siril's input once and returns its directory. If a frame cannot be written the result is
// an empty path, which is kept as well, and BM_Siril skips its row.
fs::path SirilDir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("bench_dispose_siril_" + std::to_string(::getpid()));
        fs::create_directories(d / "in");
        Frames& f = Get();
        // The same frames, through our own FITS writer.
        if (!CZylImageIO::WriteImageFileBpp(f.light.get(), (d / "in" / "light1.fit").string(), DataTypeReal32) ||
            !CZylImageIO::WriteImageFileBpp(f.dark.get(), (d / "dark.fit").string(), DataTypeReal32) ||
            !CZylImageIO::WriteImageFileBpp(f.flat.get(), (d / "flat.fit").string(), DataTypeReal32))
            return fs::path();
        fs::copy_file(d / "in" / "light1.fit", d / "in" / "light2.fit");
        // The script changes into "in", hence the "../" before the dark and flat names. The
        // temporary stream closes at the end of this statement, so the script is complete on disk
        // before Siril is started.
        std::ofstream(d / "run.ssf") << "requires 1.0.0\nsetext fit\ncd in\nconvert light\n"
                                        "preprocess light_ -dark=../dark -flat=../flat -cfa -debayer\n";
        return d;
    }();
    return dir;
}

void BM_Siril(benchmark::State& state) {
    const fs::path dir = SirilDir();
    if (dir.empty() || !fs::exists("/usr/bin/siril-cli")) {
        state.SkipWithError("siril-cli or its frames are missing");
        return;
    }
    double total = 0.0;
    std::int64_t n = 0;
    for (auto _ : state) {
        // Clears the previous pass's products before the clock starts. The inputs light1.fit and
        // light2.fit have no underscore after "light" and so survive, while light_00001.fit and
        // pp_light_00002.fit go. Without this, an old result could satisfy the existence check
        // below.
        for (const auto& e : fs::directory_iterator(dir / "in")) {
            const std::string name = e.path().filename().string();
            if (name.rfind("light_", 0) == 0 || name.rfind("pp_", 0) == 0) fs::remove(e.path());
        }
        const auto t0 = std::chrono::steady_clock::now();
        const auto r =
            lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", dir.string(), "-s", (dir / "run.ssf").string()});
        // Two frames per run: 3.0 s of wall time counts as 1.5 s per frame.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 2.0;
        if (r.exit_code != 0 || !fs::exists(dir / "in" / "pp_light_00002.fit")) {
            state.SkipWithError("siril-cli failed");
            return;
        }
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    if (n) g_seconds["Siril"] = total / double(n);
}

// UseManualTime makes the library report the values given to SetIterationTime. The fixed iteration
// counts keep it from choosing its own.
BENCHMARK(BM_ImageProc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StagesByHand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Siril)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StageDarkFlat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StageMinimumAndGains)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StageBayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown option ends the program here, before any frame has been built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Looks before indexing, since operator[] would insert a zero entry for a row that did not
    // run.
    const double ours = g_seconds.count("ImageProc") ? g_seconds["ImageProc"] : 0.0;
    std::printf("\nper frame (ms)   ImageProc %.1f", ours * 1e3);
    // The ratio is ImageProc over the peer, so below 1 means ImageProc was faster: 300 ms against
    // 600 ms prints 0.50.
    for (const char* peer : {"StagesByHand", "Siril"})
        if (g_seconds.count(peer) && ours > 0)
            std::printf("   %s %.1f (ImageProc / %s = %.2f)", peer, g_seconds[peer] * 1e3, peer,
                        ours / g_seconds[peer]);
    std::printf("\n");
    for (const char* stage : {"stage copy", "stage dark-flat", "stage minimum+gains", "stage bayer"})
        if (g_seconds.count(stage)) std::printf("  %s %.1f ms\n", stage, g_seconds[stage] * 1e3);
    std::error_code ec;
    // The path is put together again because calling SirilDir() here would write the whole input
    // set when the Siril row had not run. With ec an absent directory or a failed removal does not
    // throw.
    fs::remove_all(fs::temp_directory_path() / ("bench_dispose_siril_" + std::to_string(::getpid())), ec);
    return 0;
}
