// The multi-band wavelet and the colour shift by name, in one run:
//   wavelet/catalogue     execute_unary("multiband_wavelet"), Daubechies4 with
//                         five depths, on a 4096 x 4096 float plane
//   peer                  PyWavelets' wavedec2(level=5) + waverec2 of the
//                         same plane (bench_wavelet_color_shift_peers.py, in
//                         the same run)
//   color_shift/catalogue execute_unary("color_shift") on 6000 x 4000 x 3
//   color_shift/copies    the three linear plane copies it makes
//   color_shift/composite one CImgRgbCmpst::Do of the same planes with the
//                         same shifts (what rgb_composite runs)
// The table after the runs gives the ratios. The goals: PyWavelets' speed,
// and a colour shift no slower than its composite plus the copies.
// LUMIVEX_BENCH_WAVELET_SIZE, LUMIVEX_BENCH_SHIFT_WIDTH and _HEIGHT give
// smaller images.
#include "PeerTimes.h"

#include "qorspi/Catalogue.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/VmManager.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using R = lumivex::ImageProcExecResult;

// The lower bound of 64 applies only to a value from the environment; atoi turns text that is no
// number into 0, which also ends up as 64.
int Size(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(64, std::atoi(v)) : fallback;
}
const int kWaveletSize = Size("LUMIVEX_BENCH_WAVELET_SIZE", 4096);
const int kShiftWidth = Size("LUMIVEX_BENCH_SHIFT_WIDTH", 6000);
const int kShiftHeight = Size("LUMIVEX_BENCH_SHIFT_HEIGHT", 4000);
// The angle is in degrees, and the two shifts are signed lengths along it. Their opposite signs
// move red and blue in opposite directions, while the middle plane stays in place.
constexpr double kUpAngle = 30.0, kRed = 1.5, kBlue = -1.25;

// One manager serves the images that MakeImage and PlaneCopy build, created on first use and kept
// until the program ends.
const std::shared_ptr<CVmManager>& Manager() {
    static const auto manager = [] {
        auto m = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        SetupSpec(m);
        return m;
    }();
    return manager;
}

// The sky the peer script builds too: a smooth gradient with a fine ripple.
float Sky(int x, int y, int p) {
    // Sky(0, 0, 0) is 1000 and Sky(0, 0, 2) is 1200. At the default sizes the largest value is
    // about 1625, well below the upper level of 4000 that MakeImage sets. A change here must be
    // made in the peer script too, or the two sides transform different data.
    return float(1000 + 100 * p + 0.05 * x + 0.03 * y + 5 * std::sin(0.37 * x + 0.11 * y));
}

// The caller owns the image. Its rows are written through a handle that lives for one iteration,
// so no row pointer is kept beyond it.
std::unique_ptr<CZylImage> MakeImage(int w, int h, int planes) {
    auto im = std::make_unique<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1,
                                          CZylImage::ProgressTarget{}, nullptr);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle handle = im->ScopedHandle();
            float* row = im->GetImageAdr(0, y, p, CZylImage::ModeLock, handle);
            for (int x = 0; x < w; ++x) row[x] = Sky(x, y, p);
        }
        im->SetLevel(p, 0, 4000);
    }
    return im;
}

// Plane p as a one-plane image, copied row by row as the operation does.
std::unique_ptr<CZylImage> PlaneCopy(CZylImage& src, int p) {
    const int w = src.GetWidth(), h = src.GetHeight();
    auto out = std::make_unique<CZylImage>(Manager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    // The row passes through this buffer, so the source and destination addresses, both fetched
    // with a null handle, are not needed at the same time.
    std::vector<float> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::memcpy(line.data(), src.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr), line.size() * sizeof(float));
        std::memcpy(out->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr), line.data(), line.size() * sizeof(float));
    }
    (void)out->SetLevel(0, src.GetLevelMin(p), src.GetLevelMax(p));
    return out;
}

std::map<std::string, double> g_best;

// The clock is read before the map is touched, so the bookkeeping does not count in the time. The
// smallest time per name is kept.
void Note(const std::string& name, std::chrono::steady_clock::time_point t0) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    auto [it, fresh] = g_best.emplace(name, ms);
    if (!fresh) it->second = std::min(it->second, ms);
}

void BM_Wavelet(benchmark::State& state) {
    // The source is static, so it is built once and outside the timed loop even if the library
    // calls this function again.
    static const auto source = MakeImage(kWaveletSize, kWaveletSize, 1);
    lumivex::ImageParameters params;
    params.set("type", lumivex::ImageParameterValue::from_enum_name("lumivex.WaveletType.Daubechies4"));
    const int depths[5] = {150, 120, 100, 80, 60};
    // This sets depth1 to 150, depth2 to 120 and so on down to depth5 with 60.
    for (int k = 0; k < 5; ++k) params.set("depth" + std::to_string(k + 1), depths[k]);
    params.set("delete_lowest", false);
    for (auto _ : state) {
        // Each iteration starts from an empty destination, so the time includes what the operation
        // spends on creating it. The image is destroyed after Note has run, so its release counts
        // in the library's own time but not in g_best.
        CZylImage out;
        const auto t0 = std::chrono::steady_clock::now();
        if (lumivex::execute_unary("multiband_wavelet", &out, source.get(), params, nullptr) != R::Success)
            state.SkipWithError("multiband_wavelet failed");
        Note("wavelet/catalogue", t0);
    }
}

// The shift, the copies and the composite all take this one source, which keeps their times
// comparable in the ratios main prints.
std::unique_ptr<CZylImage>& ShiftSource() {
    static auto source = MakeImage(kShiftWidth, kShiftHeight, 3);
    return source;
}

void BM_ColorShift(benchmark::State& state) {
    auto& source = ShiftSource();
    lumivex::ImageParameters params;
    params.set("up_angle", kUpAngle).set("red", kRed).set("blue", kBlue);
    for (auto _ : state) {
        CZylImage out;
        const auto t0 = std::chrono::steady_clock::now();
        if (lumivex::execute_unary("color_shift", &out, source.get(), params, nullptr) != R::Success)
            state.SkipWithError("color_shift failed");
        Note("color_shift/catalogue", t0);
    }
}

void BM_PlaneCopies(benchmark::State& state) {
    auto& source = ShiftSource();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Each copy is a temporary destroyed at the end of its statement, so this time holds the
        // allocation, the copying and the release of three planes.
        for (int p = 0; p < 3; ++p) benchmark::DoNotOptimize(PlaneCopy(*source, p));
        Note("color_shift/copies", t0);
    }
}

void BM_Composite(benchmark::State& state) {
    auto& source = ShiftSource();
    // The planes are copied before the loop, so the composite is timed without them. main adds the
    // time of BM_PlaneCopies when it compares the sum with color_shift.
    std::unique_ptr<CZylImage> planes[3] = {PlaneCopy(*source, 0), PlaneCopy(*source, 1), PlaneCopy(*source, 2)};
    // The shifts color_shift derives: up is the direction up + 270.
    const double theta = lumivex::degmal(kUpAngle + 270.0) * 3.141592653589793 / 180.0;
    // With 30 + 270 = 300 degrees, the cosine is 0.5 and the sine about -0.866. Red moves by
    // (0.75, -1.299) and blue, with its negative length, by (-0.625, 1.083); the middle plane gets
    // (0, 0).
    const double x[3] = {kRed * std::cos(theta), 0.0, kBlue * std::cos(theta)};
    const double y[3] = {kRed * std::sin(theta), 0.0, kBlue * std::sin(theta)};
    for (auto _ : state) {
        CImgRgbCmpst out;
        const auto t0 = std::chrono::steady_clock::now();
        // The destination the registry makes, then the composite.
        if (!out.Create(*source)) state.SkipWithError("no memory");
        // The array is handed over through a non-const pointer; declared inside the loop, it
        // starts as three ones in each iteration.
        int enable[3] = {1, 1, 1};
        out.Do(planes[0].get(), x[0], y[0], 0.0, planes[1].get(), x[1], y[1], 0.0, planes[2].get(), x[2], y[2], 0.0, 1,
               CInterp::BICUBIC, nullptr, enable, 0, "");
        Note("color_shift/composite", t0);
    }
}

// These names equal the keys the functions give to Note, but main looks up the keys. Renaming a
// benchmark here alone changes the library's report and not the table.
BENCHMARK(BM_Wavelet)->Name("wavelet/catalogue")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ColorShift)->Name("color_shift/catalogue")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlaneCopies)->Name("color_shift/copies")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Composite)->Name("color_shift/composite")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// A run that was filtered out gives 0, which main takes as "not measured". The lookup uses find,
// so asking for a name adds no entry.
double Best(const char* name) {
    const auto it = g_best.find(name);
    return it == g_best.end() ? 0.0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Only the wavelet has a peer, so only its size is exported, after the clamping in Size and
    // before PeerTimes runs.
    setenv("LUMIVEX_BENCH_WAVELET_SIZE", std::to_string(kWaveletSize).c_str(), 1);
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_WAVELET_PEERS);
    const double wavelet = Best("wavelet/catalogue");
    // The test for a time above 0 also protects the division in the ratio.
    if (const auto peer = peers.find("pywt_wavedec2_waverec2"); peer != peers.end() && wavelet > 0)
        std::fputs(lumivex::text::format_c("wavelet     ours %9.3f ms   pywt %9.3f ms   peer/ours %.2f   load %s\n",
                                           wavelet, peer->second, peer->second / wavelet, Load().c_str())
                       .c_str(),
                   stdout);
    const double shift = Best("color_shift/catalogue"), copies = Best("color_shift/copies"),
                 composite = Best("color_shift/composite");
    // With a shift of 100 ms, a composite of 80 ms and copies of 30 ms, the ratios are 1.10 and
    // 0.80; the goal is met when the first is at least 1. If the copies were not run they count as
    // 0 and both ratios are equal.
    if (shift > 0 && composite > 0)
        std::fputs(lumivex::text::format_c("color_shift ours %9.3f ms   composite %9.3f ms + copies %9.3f ms   "
                                           "(composite+copies)/ours %.2f   composite/ours %.2f   load %s\n",
                                           shift, composite, copies, (composite + copies) / shift, composite / shift,
                                           Load().c_str())
                       .c_str(),
                   stdout);
    benchmark::Shutdown();
    return 0;
}
