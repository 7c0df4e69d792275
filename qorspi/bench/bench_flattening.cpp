// The fitted flattenings by name on a 4000 x 3000 x 3 float image with 100
// sample points, in one run:
//   fit/planar, fit/quartic    the sampling (reduced copy, box medians,
//                              luminance) and the fit, with an empty pass
//   pass/planar, pass/quartic  CImgFlat's pixel pass of the fitted surface
//   peer                       numpy and scipy doing the same sampling
//                              (bilinear zoom, box medians, luminance) and
//                              solve (normal equations; lstsq), from
//                              bench_flattening_peers.py in the same run
// The table after the runs gives each fit's time and the peer's over it;
// the goal is a fit faster than numpy's. LUMIVEX_BENCH_FLAT_WIDTH and
// _HEIGHT give a smaller image.
#include "PeerTimes.h"

#include "qorspi/Catalogue.h"
#include "qorspi/Flattening.h"

#include "qorimg/ImgFlat.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "qorcim/ImageParameters.h"
#include "qorcim/VmManager.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace s = lumivex::spi;

// An unset variable gives the fallback as it is. A set one goes through atoi and is raised to at
// least 64, so "10", "0" and a word that is no number all give 64.
int Size(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(64, std::atoi(v)) : fallback;
}
// Both sizes are fixed before main starts, so the setenv calls in main cannot change the image
// that was measured.
const int kWidth = Size("LUMIVEX_BENCH_FLAT_WIDTH", 4000);
const int kHeight = Size("LUMIVEX_BENCH_FLAT_HEIGHT", 3000);

// The manager is built on the first call and then shared, as the function-local static runs its
// initializer once.
const std::shared_ptr<CVmManager>& Manager() {
    static const auto manager = [] {
        auto m = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        SetupSpec(m);
        return m;
    }();
    return manager;
}

// A vignetted sky with a gradient and a little deterministic texture.
CZylImage& Image() {
    // The image is filled once, on the first call. The benchmarks call Image() ahead of their
    // loops, so the fill stays out of their times.
    static const auto image = [] {
        auto im = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, 3, 1.0, 0.0, 1,
                                              CZylImage::ProgressTarget{}, nullptr);
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < kHeight; ++y) {
                // A new handle is made for each row and destroyed at the end of the iteration, so
                // row is used only while its handle lives.
                CVmImage::AutoReleaseHandle h = im->ScopedHandle();
                float* row = im->GetImageAdr(0, y, p, CZylImage::ModeLock, h);
                for (int x = 0; x < kWidth; ++x) {
                    const double dx = x - 0.5 * kWidth, dy = y - 0.5 * kHeight;
                    // At the default size, plane 0 has 1000 + 0.05 * 2000 = 1100 at the centre,
                    // plus a ripple of at most 5. At pixel (0, 0) the falloff is 1e-4 * 6250000 =
                    // 625, which leaves 375. The values stay inside the 0 to 4000 level set below.
                    row[x] = float(1000 + 100 * p - 1e-4 * (dx * dx + dy * dy) + 0.05 * x +
                                   5 * std::sin(0.37 * x + 0.11 * y));
                }
            }
            im->SetLevel(p, 0, 4000);
        }
        return im;
    }();
    return *image;
}

// The result is a flat list x, y, x, y and so on, for a 10 x 10 grid set in by a twentieth of each
// side. For 4000 x 3000, x runs from 200 to 3800 in steps of 400 and y from 150 to 2850 in steps
// of 300.
std::vector<std::int32_t> Points() {
    std::vector<std::int32_t> p;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            p.push_back(kWidth / 20 + i * kWidth / 10), p.push_back(kHeight / 20 + j * kHeight / 10);
    return p;
}

// The fastest time of each run in milliseconds, keyed "fit/..." or "pass/...". main finds its rows
// by these prefixes, so they must match the ones given to Note.
std::map<std::string, double> g_best;

void Note(const std::string& name, double ms) {
    // emplace leaves an existing entry alone and returns it, so a repeated name falls through to
    // the minimum.
    auto [it, fresh] = g_best.emplace(name, ms);
    if (!fresh) it->second = std::min(it->second, ms);
}

double Ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The model "planar" selects the planar fit and any other string the quartic one.
void BM_Fit(benchmark::State& state, const char* model) {
    const auto points = Points();
    CZylImage& image = Image();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A quartic in x and y has 1 + 2 + 3 + 4 + 5 = 15 terms; the planar fit uses the first
        // three places. The array is zeroed anew in each iteration.
        double k[15] = {}, floor = 0;
        const bool ok = std::string(model) == "planar"
                            ? s::fit_planar_surface(&image, points, nullptr, k[0], k[1], k[2], floor, false)
                            : s::fit_quartic_surface(&image, points, nullptr, k);
        if (!ok) state.SkipWithError("the fit failed");
        benchmark::DoNotOptimize(k);
        Note(std::string("fit/") + model, Ms(t0));
    }
}

void BM_Pass(benchmark::State& state, const char* op) {
    CZylImage& image = Image();
    lumivex::ImageParameters params;
    params.set("points", Points()).set("division", false);
    s::FlatSurface surface;
    // The surface is fitted once, outside the timing, and the callback copies it out so that the
    // loop can apply it again and again.
    if (s::flatten(op, &image, params, nullptr, [&](const s::FlatSurface& f) { surface = f; }) !=
        lumivex::ImageProcExecResult::Success) {
        state.SkipWithError("the fit failed");
        return;
    }
    CZylImage dst(image);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The lent image is a temporary that ends with this statement, so lending and giving back
        // both count in the time.
        s::apply_flat_surface(*lumivex::LentImage<CImgFlat>(dst), &image, surface, nullptr);
        Note(std::string("pass/") + op, Ms(t0));
    }
}

BENCHMARK_CAPTURE(BM_Fit, planar, "planar")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Fit, quartic, "quartic")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Pass, planar, "planar_flattening")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Pass, quartic, "quartic_flattening")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The sizes in use are exported, not the ones asked for: a width of 10 became 64 here and is
    // passed on as 64. This has to come before PeerTimes, so that a process started there inherits
    // them.
    setenv("LUMIVEX_BENCH_FLAT_WIDTH", std::to_string(kWidth).c_str(), 1);
    setenv("LUMIVEX_BENCH_FLAT_HEIGHT", std::to_string(kHeight).c_str(), 1);
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_FLATTENING_PEERS);
    for (const char* model : {"planar", "quartic"}) {
        const auto ours = g_best.find(std::string("fit/") + model);
        const auto peer = peers.find(std::string("numpy_fit_") + model);
        // A fit left out by a benchmark filter, or a peer without a time, drops its row instead of
        // failing the run.
        if (ours == g_best.end() || peer == peers.end()) continue;
        // A ratio above 1 means our fit is the faster one: 2 ms against 5 ms prints 2.50.
        std::fputs(lumivex::text::format_c("%-8s fit %9.3f ms   numpy %9.3f ms   peer/ours %.2f   load %s\n", model,
                                           ours->second, peer->second, peer->second / ours->second, Load().c_str())
                       .c_str(),
                   stdout);
    }
    for (const auto& [name, ms] : g_best)
        if (name.rfind("pass/", 0) == 0)
            std::fputs(lumivex::text::format_c("%-28s %9.3f ms\n", name.c_str(), ms).c_str(), stdout);
    benchmark::Shutdown();
    return 0;
}
