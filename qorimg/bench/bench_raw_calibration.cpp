// The calibration operations of the raw development against their peers in
// the same run: the self flat of a colour image against an OpenCV chain
// (area resize to a tenth, erode with the disc, bilinear resize back,
// division); the quartic and paraboloid illumination surfaces and the dark
// interpolation against numpy float64 expressions and the 256-colour
// palette against Pillow's quantize(256) (bench_raw_calibration_peers.py,
// run after the benchmarks on the same sizes); the honeycomb development
// beside the Bayer development of the same mosaic, for information (the
// honeycomb bands run on one thread). 6000 x 4000 unless
// LUMIVEX_BENCH_SMALL is set (1500 x 1000, for both sides).
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgColorPalette.h"
#include "qorimg/ImgDark.h"
#include "qorimg/ImgFlat.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorimg/ImgSelfFlat.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#ifndef LUMIVEX_PYTHON
// Used only when the build names no interpreter.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::bench::TimeMean;
using lumivex::bench::Times;

// Only the presence of the variable counts: an empty value or 0 also selects the small size.
bool Small() { return std::getenv("LUMIVEX_BENCH_SMALL") != nullptr; }
int Width() { return Small() ? 1500 : 6000; }
int Height() { return Small() ? 1000 : 4000; }

// One manager serves the images of the whole run; it is created on first use.
std::shared_ptr<CVmManager> Manager() {
    static auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 8000);
    return m;
}

// Makes a float image of uniform noise in which equal arguments give equal pixels, so the self
// flat and its OpenCV peer see the same source. With samplesOnly the positions with even x + y are
// 0.
std::unique_ptr<CZylImage> Filled(int planes, float lo, float hi, unsigned seed, bool samplesOnly = false) {
    const int W = Width(), H = Height();
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < H; ++y) {
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            // Zeroed positions draw no random number, so the remaining values are not those that
            // the same seed puts there in a full image.
            for (int x = 0; x < W; ++x) line[x] = samplesOnly && ((x + y) & 1) == 0 ? 0.f : d(rng);
        }
        (void)image->SetLevel(p, 0.0, 65535.0);
    }
    return image;
}

// A header over the image's own pixels: nothing is copied, the image must outlive it, and what
// OpenCV writes lands in the image. No row step is given, so the rows of a plane must follow one
// another without a gap.
cv::Mat PlaneMat(CZylImage& image, int p) {
    return cv::Mat(image.GetHeight(), image.GetWidth(), CV_32F,
                   image.GetImageAdr(0, 0, p, CZylImage::ModeWrite, nullptr));
}

void BM_SelfFlat(benchmark::State& state) {
    auto src = Filled(3, 1000.f, 3000.f, 1);
    TimeMean(state, "self flat", [&] {
        // A new destination for each pass, so its construction and release are part of the time;
        // the source is made once, outside it.
        CImgSelfFlat dst;
        benchmark::DoNotOptimize(dst.Do(0.3, 1.0, src.get(), nullptr));
    });
}

void BM_SelfFlatOpenCv(benchmark::State& state) {
    auto src = Filled(3, 1000.f, 3000.f, 1);
    auto out = Filled(3, 0.f, 1.f, 2);
    // The disc works on the plane shrunk by ten, so its 7 samples span about 70 pixels of the
    // original.
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
    TimeMean(state, "self flat OpenCV", [&] {
        for (int p = 0; p < 3; ++p) {
            const cv::Mat s = PlaneMat(*src, p);
            // Declared inside the loop, so the intermediate planes are allocated anew for each
            // plane and count in the peer's time.
            cv::Mat small, eroded, flat;
            // 6000 x 4000 becomes 600 x 400, and the small size 150 x 100. Eroding after this step
            // is far cheaper than eroding the full plane.
            cv::resize(s, small, cv::Size(s.cols / 10, s.rows / 10), 0, 0, cv::INTER_AREA);
            cv::erode(small, eroded, disc);
            cv::resize(eroded, flat, s.size(), 0, 0, cv::INTER_LINEAR);
            cv::Mat o = PlaneMat(*out, p);
            // Multiplying by the mean of the flat keeps the overall brightness: 2000 over a flat
            // of 1000 with mean 1100 gives 2200. The destination already has the right size and
            // type, so OpenCV writes into out instead of allocating.
            cv::divide(s, flat, o, cv::mean(flat)[0]);
        }
    });
}

void BM_Quartic(benchmark::State& state) {
    auto src = Filled(1, 1000.f, 3000.f, 3);
    CImgFlat dst;
    (void)dst.Create(*src);
    // No coefficient is zero, from 1e-3 for j = 0 down to about 6.7e-5 for j = 14, so no term
    // drops out of the work.
    double k[15][3];
    for (int j = 0; j < 15; ++j)
        for (int p = 0; p < 3; ++p) k[j][p] = 1e-3 / (1 + j);
    const double zero[3] = {0, 0, 0};
    TimeMean(state, "quartic surface", [&] { dst.DoQuarticPoint(src.get(), k, zero, zero, 1, nullptr, 0); });
}

void BM_Parabolic(benchmark::State& state) {
    auto src = Filled(1, 1000.f, 3000.f, 4);
    CImgFlat dst;
    (void)dst.Create(*src);
    // The arrays have three entries, but the image has one plane, so only the first is filled: the
    // centre in the middle of the picture and a level halfway through the 1000 to 3000 noise.
    const CPoint c[3] = {{Width() / 2, Height() / 2}, {0, 0}, {0, 0}};
    const double k[3] = {1e-4, 0, 0}, level[3] = {2000, 0, 0}, zero[3] = {0, 0, 0};
    TimeMean(state, "paraboloid surface", [&] { dst.DoParabolic(src.get(), c, k, level, zero, zero, 0, nullptr, 0); });
}

void BM_DarkInterpolation(benchmark::State& state) {
    auto under = Filled(3, 0.f, 800.f, 5);
    auto over = Filled(3, 0.f, 1600.f, 6);
    TimeMean(state, "dark interpolation", [&] {
        CImgDark d;
        // The contents of under are lent to d by swapping, which avoids a copy in the timed part.
        // The second swap must come before d is destroyed, or the next pass would no longer find
        // them in under.
        d.Swap(under.get());
        benchmark::DoNotOptimize(d.DoInterpolateByScore(over.get(), 20, 10, 30, 0));
        d.Swap(under.get());
    });
}

void BM_Palette(benchmark::State& state) {
    const std::size_t n = std::size_t(Width()) * Height();
    std::vector<std::uint8_t> rgb(3 * n), index(n);
    std::mt19937 rng(7);
    std::normal_distribution<double> d(0.0, 40.0);
    // Each channel has its own noise, with standard deviations of 20, 40 and 60. The clamp comes
    // before the cast because converting an out-of-range double to a byte is undefined.
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = std::uint8_t(std::clamp(128.0 + (c + 1) * 0.5 * d(rng), 0.0, 255.0));
    std::vector<std::int32_t> histogram(kPaletteHistogramBins);
    tagPaletteColor palette[256];
    TimeMean(state, "palette", [&] {
        // The palette step leaves palette indices in the bins, so without this the next pass would
        // count on top of them.
        std::fill(histogram.begin(), histogram.end(), 0);
        int colours = 0;
        // colours is carried through the calls: each takes the running value and returns the new
        // one.
        for (std::size_t i = 0; i < n; ++i)
            colours = AddColorToHistogram15(histogram.data(), colours, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        MakePalette256FromHistogram(histogram.data(), palette);
        // The bin is made of the top five bits of each channel. For (200, 100, 50) these are 25,
        // 12 and 6, giving 25600 + 384 + 6 = 25990. After the palette is made, that bin holds the
        // pixel's index.
        for (std::size_t i = 0; i < n; ++i)
            index[i] = std::uint8_t(histogram[std::size_t(((rgb[3 * i] >> 3) << 10) | ((rgb[3 * i + 1] >> 3) << 5) |
                                                          (rgb[3 * i + 2] >> 3))]);
        benchmark::DoNotOptimize(index.data());
    });
}

void BM_Honeycomb(benchmark::State& state) {
    auto mosaic = Filled(1, 0.f, 4000.f, 8, true);
    TimeMean(state, "honeycomb development", [&] {
        // The copy of the mosaic is timed with the development, here and in the Bayer run alike,
        // so the two times stay comparable.
        CImgHoneyCombToRgb d;
        (void)d.CopyImage(*mosaic, CImage::ProgressTarget{}, nullptr);
        tagHoneyCombStruct a;
        for (auto& m : a.cut_exterior) m = 8;
        benchmark::DoNotOptimize(d.Do(a, 0));
    });
}

void BM_Bayer(benchmark::State& state) {
    // Unlike the honeycomb mosaic, this one has a value at each position.
    auto mosaic = Filled(1, 0.f, 4000.f, 8);
    TimeMean(state, "Bayer development", [&] {
        CImgBayerToRgb d;
        (void)d.CopyImage(*mosaic, CImage::ProgressTarget{}, nullptr);
        tagBayerStruct a;
        benchmark::DoNotOptimize(d.Do(a, 0));
    });
}

// Wall time is measured because work done by other threads would not show in the main thread's CPU
// time. The iteration count is fixed, so the library does not search for one.
BENCHMARK(BM_SelfFlat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SelfFlatOpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Quartic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Parabolic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DarkInterpolation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Palette)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Honeycomb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Bayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Any value counts as set on this side; it becomes 1 before the Python process inherits the
    // environment, so both sides agree on the size.
    if (Small()) setenv("LUMIVEX_BENCH_SMALL", "1", 1);
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_RAW_CALIBRATION_PEERS);
    auto& t = Times();
    // The peers' times join the benchmarks' own in one map, so the lookup below treats both alike.
    for (const auto& [k, v] : peers) t[k] = v;
    auto ratio = [&](const char* ours, const char* peer) {
        const auto a = t.find(ours), b = t.find(peer);
        // A benchmark left out by a filter has no time, and its line is then not printed.
        if (a == t.end() || b == t.end()) return;
        std::fputs(lumivex::text::format_c("%-24s %9.1f ms   %-24s %9.1f ms   ratio %.2f\n", ours, a->second, peer,
                                           b->second, a->second / b->second)
                       .c_str(),
                   stdout);
    };
    // The names must be exactly those given to TimeMean or returned by the peers; a misspelt one
    // makes its line vanish without a message. Below 1 the first of the two is faster.
    ratio("self flat", "self flat OpenCV");
    ratio("quartic surface", "numpy_quartic");
    ratio("paraboloid surface", "numpy_paraboloid");
    ratio("dark interpolation", "numpy_dark_interpolation");
    ratio("palette", "pillow_quantize");
    ratio("honeycomb development", "Bayer development");
    benchmark::Shutdown();
}
