// The composite run with star alignment: Composit averaging 20 float FITS
// frames of 6000 x 4000 (LUMIVEX_BENCH_FRAMES and LUMIVEX_BENCH_SIZE=WxH
// give other figures) of one star field, shifted copies and shifted and
// turned copies, against siril-cli registering and stacking the same files
// in the same run, at the same thread count (our OpenMP team and kernel
// pool, Siril's setcpu). The ratios are printed after the run.
//
// Both sides start from the files and end with the result file written:
// ours reads every frame twice (alignment, then stacking), Siril writes its
// registered sequence before it stacks. Siril has no plain average without
// rejection; its sum stack is the one-pass peer of our average. For the
// turned copies Siril registers with its similarity transform, for the
// shifted ones with its shift transform.
#include "qorbtc/ImgRawDevComposit.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "qorcim/VmManager.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int g_frames = 20, g_w = 6000, g_h = 4000;

struct Star {
    double x, y, amp;
};

// Frame k of a set: the field turned by angle (degrees) about the middle
// and moved by (dx, dy), on a sky of 1000 with noise.
bool WriteFrame(const std::shared_ptr<CVmManager>& m, const std::vector<Star>& stars, double dx, double dy,
                double angle, unsigned seed, const fs::path& path) {
    CZylImage image(m, DataTypeReal32, g_w, g_h, 1, 1.0, 0.0, 0);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 10.0f);
    const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a), cx = g_w * 0.5, cy = g_h * 0.5;
    std::vector<float> row(std::size_t(g_w));
    for (int y = 0; y < g_h; ++y) {
        float* line = image.GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        for (int x = 0; x < g_w; ++x) line[x] = 1000.0f + noise(rng);
    }
    for (const Star& st : stars) {
        const double px = cx + c * (st.x - cx) - s * (st.y - cy) + dx, py = cy + s * (st.x - cx) + c * (st.y - cy) + dy;
        const int x0 = int(px), y0 = int(py);
        for (int y = y0 - 6; y <= y0 + 6; ++y) {
            if (y < 0 || y >= g_h) continue;
            float* line = image.GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
            for (int x = x0 - 6; x <= x0 + 6; ++x)
                if (x >= 0 && x < g_w)
                    line[x] += float(st.amp * std::exp(-((x - px) * (x - px) + (y - py) * (y - py)) / (2 * 1.6 * 1.6)));
        }
    }
    (void)image.SetLevel(0, 0.0, 65535.0);  // fresh planes always take a level
    return CZylImageIO::WriteImageFileBpp(&image, path.string(), DataTypeReal32) != 0;
}

struct Set {
    fs::path dir;
    bool ok = false;
};

const fs::path& Root() {
    static const fs::path root = fs::temp_directory_path() / ("bench_composite_align_" + std::to_string(::getpid()));
    return root;
}

std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        auto r = CVmManager::Create(std::move(config));
        r->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        return r;
    }();
    return m;
}

// The frames "f_00001.fit" ... of one set, shifted and (turn) turned.
Set& GetSet(bool turn) {
    static Set sets[2];
    Set& s = sets[turn ? 1 : 0];
    if (!s.dir.empty()) return s;
    s.dir = Root() / (turn ? "turned" : "shifted");
    fs::create_directories(s.dir);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ux(0, g_w), uy(0, g_h), amp(500, 20000), shift(-25, 25), turnBy(-1.5, 1.5);
    std::vector<Star> stars(std::size_t(g_w) * g_h / 20000);
    for (Star& st : stars) st = {ux(rng), uy(rng), amp(rng)};
    s.ok = true;
    for (int k = 0; k < g_frames && s.ok; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%05d.fit", k + 1);
        const double dx = k ? shift(rng) : 0.0, dy = k ? shift(rng) : 0.0, a = k && turn ? turnBy(rng) : 0.0;
        s.ok = WriteFrame(Manager(), stars, dx, dy, a, unsigned(100 + k), s.dir / name);
    }
    return s;
}

// With alignOnly the run stops after CalcPositionAlign: the share of the
// alignment in the whole run.
void RunOurs(benchmark::State& state, bool turn, const char* row, bool alignOnly = false) {
    Set& s = GetSet(turn);
    if (!s.ok) {
        state.SkipWithError("frames could not be written");
        return;
    }
    lumivex::bench::TimeMean(state, row, [&] {
        CImgRawDevComposit composit(Manager());
        std::vector<std::array<double, 4>> pos(std::size_t(g_frames), {0, 0, 0, 1});
        for (int k = 0; k < g_frames; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "f_%05d.fit", k + 1);
            CImgRawDevCompositImgInfo in;
            in.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
            in.strPath = (s.dir / name).string();
            in.pPosX = &pos[k][0];
            in.pPosY = &pos[k][1];
            in.pPosRotate = &pos[k][2];
            in.pPosScale = &pos[k][3];
            if (composit.AddForInImage(&in) < 0) state.SkipWithError("input refused");
        }
        CImgRawDevCompositImgInfo out;
        out.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
        out.strPath = (s.dir / "ours.fits").string();
        out.bOverWrite = 1;
        out.writeParam.m_bShowDialog = 0;
        out.writeParam.m_bQuiet = 1;
        out.param.nMethod = RAWDEVCOMPOSIT_METHOD_AVERAGE;
        out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_STAR;
        out.param.bCalcRotate = turn ? 1 : 0;
        out.param.nPosInterpolation = 1;
        if (composit.AddForOutImage(&out) < 0) state.SkipWithError("output refused");
        std::int64_t remaining = 0;
        if (alignOnly) {
            lumivex::Rect rect{};
            if (composit.CalcPositionAlign(RAWDEVCOMPOSIT_POSALIGN_STAR, turn ? 1 : 0, 0, 2, "", &remaining, &rect) !=
                    RAWDEVRESULT_OK ||
                remaining != 0)
                state.SkipWithError("CalcPositionAlign failed");
        } else if (composit.Composit(&remaining) != RAWDEVRESULT_OK) {
            state.SkipWithError("Composit failed");
        }
    });
}

void RunSiril(benchmark::State& state, bool turn, const char* row) {
    Set& s = GetSet(turn);
    if (!s.ok || !fs::exists("/usr/bin/siril-cli")) {
        state.SkipWithError("siril-cli or its frames are missing");
        return;
    }
    const fs::path script = s.dir / "run.ssf";
    std::ofstream(script) << "requires 1.0.0\nsetext fit\nsetcpu " << lumivex::bench::KernelThreads()
                          << "\nlink s_\nregister s_ -transf=" << (turn ? "similarity" : "shift")
                          << "\nstack r_s_ sum -out=siril\n";
    lumivex::bench::TimeMean(state, row, [&] {
        for (const auto& e : fs::directory_iterator(s.dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("s_", 0) == 0 || name.rfind("r_s_", 0) == 0 || name.rfind("siril", 0) == 0 ||
                e.path().extension() == ".seq")
                fs::remove(e.path());
        }
        const auto r = lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", s.dir.string(), "-s", script.string()});
        if (r.exit_code != 0 || !fs::exists(s.dir / "siril.fit")) state.SkipWithError("siril-cli failed");
    });
}

// A row that failed is left out of the ratios.
void Forget(benchmark::State& state, const char* row) {
    if (state.error_occurred()) lumivex::bench::Times().erase(row);
}

void BM_Composit_Shift(benchmark::State& state) {
    RunOurs(state, false, "shift");
    Forget(state, "shift");
}
void BM_Siril_Shift(benchmark::State& state) {
    RunSiril(state, false, "siril shift");
    Forget(state, "siril shift");
}
void BM_Align_Shift(benchmark::State& state) {
    RunOurs(state, false, "align shift", true);
    Forget(state, "align shift");
}
void BM_Align_ShiftRotate(benchmark::State& state) {
    RunOurs(state, true, "align shift+rotate", true);
    Forget(state, "align shift+rotate");
}
void BM_Composit_ShiftRotate(benchmark::State& state) {
    RunOurs(state, true, "shift+rotate");
    Forget(state, "shift+rotate");
}
void BM_Siril_ShiftRotate(benchmark::State& state) {
    RunSiril(state, true, "siril shift+rotate");
    Forget(state, "siril shift+rotate");
}

}  // namespace

BENCHMARK(BM_Composit_Shift)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Siril_Shift)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Align_Shift)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Composit_ShiftRotate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Siril_ShiftRotate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Align_ShiftRotate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    if (const char* n = std::getenv("LUMIVEX_BENCH_FRAMES")) g_frames = std::max(2, std::atoi(n));
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_w, &g_h);
    // Our OpenMP team and the Halide pool at Siril's thread count.
    CParallel::SetMaxThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    std::printf("\n%d frames of %d x %d, %d threads\n%-14s %12s %12s %8s %12s\n", g_frames, g_w, g_h,
                lumivex::bench::KernelThreads(), "row", "ours ms", "siril ms", "ratio", "align share");
    auto get = [&](const std::string& key) { return t.count(key) ? t[key] : 0.0; };
    for (const char* row : {"shift", "shift+rotate"}) {
        const double ours = get(row), peer = get(std::string("siril ") + row), align = get(std::string("align ") + row);
        std::printf("%-14s %12.0f %12.0f %8.2f %12.2f\n", row, ours, peer, peer > 0 ? ours / peer : 0.0,
                    ours > 0 ? align / ours : 0.0);
    }
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
