// Display bitmaps, soft binning and the planetary projection against their
// peers in the same run, on a 6000 x 4000 three-plane float image:
// GetDib(24) and ToDIB into 32-bit memory and block-memory bitmaps (kernel
// paths on one-block planes, row paths on block-wise ones) against OpenCV's
// convertTo with scale and offset, merge and flip; GetDib(8) of a colour
// image for information; CImgSoftBinning 2 x 2 and 3 x 3 on both paths
// against OpenCV's area resize and the numpy reshape-sums that
// bench_mapping_peers.py times; the projection of a 2000 x 2000 disc onto
// 4096 x 2048 against cv::remap with precomputed maps. The ratios are
// printed at the end.
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorimg/Dib.h"
#include "qorimg/DrawSurface.h"
#include "qorimg/ImgMapping.h"
#include "qordib/GlobalBlock.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
// Fallback interpreter, used when the build passes no path of its own. main hands it to PeerTimes
// to run the Python peers.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::bench::Times;

constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3;

// The policy decides the memory layout and with it the code path under test: PerPlane keeps a
// plane in one block, FixedSize splits it into blocks.
std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    return lumivex::test::MakeFixedMemoryManager(policy, 12000);  // MB: nothing swaps
}

// The fixed seed gives the same pixels on each call, so both layouts of a size hold equal data.
// Values are whole numbers from 0 to 999, while the levels set below are 50 to 900, 51 to 899 and
// 52 to 898. Some pixels therefore fall outside the levels on both sides, and no two planes share
// one scale.
std::unique_ptr<CZylImage> Filled(const std::shared_ptr<CVmManager>& m, int w, int h, unsigned seed) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, kPlanes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 999);
    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < h; ++y) {
            // The address is asked for again on each row because a block-wise image has no single
            // pointer that covers a whole plane.
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < w; ++x) line[x] = float(d(rng));
        }
    for (int p = 0; p < kPlanes; ++p) (void)image->SetLevel(p, 50.0 + p, 900.0 - p);
    return image;
}

// Stands in for a display when the target bitmaps are created. It reports 32 bits per pixel and
// its Draw succeeds without drawing, so no window system takes part in the timing.
class Screen : public lumivex::DrawSurface {
public:
    int BitCount() const override { return 32; }
    void SelectPalette(const std::vector<PALETTEENTRY>*) override {}
    bool Draw(const CMemoryDIB&, const CRect&, const CRect&, std::uint32_t) override { return true; }
};

// The manager is declared before the image so that the image, destroyed in reverse order, goes
// first while its memory manager is still there.
struct Images {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> image;
};

// Builds each layout at its first request and keeps it for the rest of the run. One set holds 6000
// x 4000 x 3 floats, about 288 MB. Callers fetch it before their timed loop, so the filling is not
// measured.
Images& ImagesFor(bool whole) {
    static Images sets[2];
    Images& s = sets[whole ? 1 : 0];
    if (!s.image) {
        s.manager = Manager(whole ? CVmManager::AllocationPolicy::PerPlane : CVmManager::AllocationPolicy::FixedSize);
        s.image = Filled(s.manager, kWidth, kHeight, 1);
    }
    return s;
}

// Stores the fastest pass under the given name, while the library's own report shows the mean. The
// name is the key that main looks up later: if the two spellings differ, the ratio line silently
// disappears.
template <class F>
void Timed(benchmark::State& state, const std::string& name, F&& f) {
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
    }
    Times()[name] = best;
}

// Argument 1 takes the one-block image, 0 the block-wise one. The bitmap is created and destroyed
// inside the lambda, so its allocation counts in the time.
void BM_GetDib24(benchmark::State& state) {
    Images& i = ImagesFor(state.range(0) != 0);
    Timed(state, state.range(0) ? "GetDib24 kernel" : "GetDib24 rows", [&] {
        auto dib = i.image->GetDib(24);
        benchmark::DoNotOptimize(dib.Size());
    });
}

void BM_GetDib8(benchmark::State& state) {
    Images& i = ImagesFor(true);
    Timed(state, "GetDib8 colour", [&] {
        auto dib = i.image->GetDib(8);
        benchmark::DoNotOptimize(dib.Size());
    });
}

// Unlike GetDib, ToDIB writes into a bitmap made once before the loop, so this measures the
// conversion without the allocation.
void BM_ToDibMemory(benchmark::State& state) {
    Images& i = ImagesFor(state.range(0) != 0);
    Screen screen;
    CMemoryDIB dib;
    if (!dib.Create(&screen, kWidth, kHeight, 0)) state.SkipWithError("no bitmap");
    Timed(state, state.range(0) ? "ToDIB memory kernel" : "ToDIB memory rows", [&] { i.image->ToDIB(&dib, nullptr); });
}

void BM_ToDibVm(benchmark::State& state) {
    Images& i = ImagesFor(state.range(0) != 0);
    Screen screen;
    // The target gets its own manager, apart from the source's. The benchmark argument changes
    // only the layout of the source image.
    CVmDIB dib(Manager(CVmManager::AllocationPolicy::WholeImage));
    if (!dib.Create(&screen, kWidth, kHeight, 0)) state.SkipWithError("no bitmap");
    Timed(state, state.range(0) ? "ToDIB vm kernel" : "ToDIB vm rows", [&] { i.image->ToDIB(&dib, nullptr); });
}

// The peer: each plane to bytes with scale and offset, merged as blue,
// green, red and flipped to bottom-up rows.
void BM_OpenCvBitmap(benchmark::State& state) {
    Images& i = ImagesFor(true);
    std::vector<cv::Mat> planes;
    for (int p = 0; p < kPlanes; ++p)
        planes.emplace_back(kHeight, kWidth, CV_32F, i.image->GetImageAdr(0, 0, p, CZylImage::ModeRead, nullptr));
    std::vector<cv::Mat> bytes(3);
    cv::Mat merged, flipped;
    Timed(state, "cv convertTo+merge+flip", [&] {
        for (int p = 0; p < kPlanes; ++p) {
            // Maps the lower level to 0 and the upper to 255. For plane 0 with levels 50 and 900
            // the scale is 255 / 850 = 0.3 and the offset -50 x 0.3 = -15, so 50 becomes 0 and 900
            // becomes 255. convertTo saturates what lies outside. The index 2 - p puts plane 0
            // last, which gives the blue, green, red order.
            const double scale = 255.0 / i.image->GetLevelRange(p);
            planes[std::size_t(p)].convertTo(bytes[std::size_t(2 - p)], CV_8U, scale, -i.image->GetLevelMin(p) * scale);
        }
        cv::merge(bytes, merged);
        cv::flip(merged, flipped, 0);
        benchmark::DoNotOptimize(flipped.data);
    });
}

// Has its own loop instead of Timed because each pass needs a preparation that must stay out of
// the measurement.
void BM_SoftBinning(benchmark::State& state) {
    const int f = int(state.range(1));
    Images& i = ImagesFor(state.range(0) != 0);
    CImgSoftBinning op;
    const std::string name =
        std::string("SoftBinning ") + (f == 2 ? "2x2" : "3x3") + (state.range(0) ? " kernel" : " rows");
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        // Do works on the image that op itself holds, so op is set from the source again before
        // each pass. The cast selects the assignment of the image base. Both clocks exclude this
        // step: the library's is paused and t0 is taken afterwards.
        static_cast<CZylImage&>(op) = *i.image;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (!op.Do(f, f, 1, 0, i.image.get(), 0)) state.SkipWithError("binning refused");
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    Times()[name] = best;
}

void BM_OpenCvArea(benchmark::State& state) {
    const int f = int(state.range(0));
    Images& i = ImagesFor(true);
    std::vector<cv::Mat> planes;
    for (int p = 0; p < kPlanes; ++p)
        planes.emplace_back(kHeight, kWidth, CV_32F, i.image->GetImageAdr(0, 0, p, CZylImage::ModeRead, nullptr));
    cv::Mat out;
    Timed(state, std::string("cv resize INTER_AREA ") + (f == 2 ? "2x2" : "3x3"), [&] {
        for (int p = 0; p < kPlanes; ++p)
            cv::resize(planes[std::size_t(p)], out, cv::Size(kWidth / f, kHeight / f), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    });
}

// The map is twice as wide as high, so 360 by 180 degrees get the same step of about 0.088 degrees
// per pixel in both directions.
constexpr int kDisc = 2000, kMapW = 4096, kMapH = 2048;

struct Projection {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> disc;
};

// Works like ImagesFor. The pixels are noise over the full square; the disc exists only through
// the centre 1000, 1000 and the radius 950 that the two projection benchmarks use.
Projection& Disc(bool whole) {
    static Projection sets[2];
    Projection& s = sets[whole ? 1 : 0];
    if (!s.disc) {
        s.manager = Manager(whole ? CVmManager::AllocationPolicy::PerPlane : CVmManager::AllocationPolicy::FixedSize);
        s.disc = Filled(s.manager, kDisc, kDisc, 2);
    }
    return s;
}

void BM_Projection(benchmark::State& state) {
    Projection& s = Disc(state.range(0) != 0);
    CImgExpansion op;
    // op starts as a copy of the disc's image settings and is then resized to the map. Both steps
    // come before the timing; the source is passed to Do separately.
    static_cast<CZylImage&>(op) = *s.disc;
    if (!op.ChangeSize(kMapW, kMapH)) state.SkipWithError("no map");
    // Centre, radius, the two angles 20 and 15 and the factor 0.95 appear again in BM_OpenCvRemap.
    // Change both places together, or the two sides no longer compute the same projection.
    Timed(state, state.range(0) ? "Projection one block" : "Projection block-wise",
          [&] { op.Do(s.disc.get(), 1000, 1000, 950, 20, 15, 0.95, 1, nullptr, 0); });
}

// The peer: the same maps precomputed once, then one bilinear remap per
// plane.
void BM_OpenCvRemap(benchmark::State& state) {
    Projection& s = Disc(true);
    cv::Mat mapX(kMapH, kMapW, CV_32F), mapY(kMapH, kMapW, CV_32F);
    double rx[3][3], ry[3][3], m[3][3];
    lumivex::zylacl::RotateX(15, rx);
    lumivex::zylacl::RotateY(20, ry);
    lumivex::zylacl::MulMatrix(rx, ry, m);
    for (int i = 0; i < kMapH; ++i)
        for (int j = 0; j < kMapW; ++j) {
            double d[3], e[3];
            // Column 0 is -180 degrees and column 2048 is 0; row 0 is +90 degrees and row 1024 is
            // 0.
            lumivex::zylacl::AdToDc((j - kMapW * 0.5) / kMapW * 360.0, -(i - kMapH * 0.5) / kMapH * 180.0, d);
            d[2] *= 0.95;
            lumivex::zylacl::RotateDc(d, m, e);
            // A negative first component lies on the far side of the globe. Its coordinates become
            // -1, outside the source, so remap fills in the border value 0. On the near side,
            // components 0 and 0 land on the centre 1000, 1000, and a third component of 1 would
            // land on row 50, since rows count downwards.
            mapX.at<float>(i, j) = e[0] < 0 ? -1.f : float(950 * e[1] + 1000);
            mapY.at<float>(i, j) = e[0] < 0 ? -1.f : float(1000 - 950 * e[2]);
        }
    std::vector<cv::Mat> planes;
    for (int p = 0; p < kPlanes; ++p)
        planes.emplace_back(kDisc, kDisc, CV_32F, s.disc->GetImageAdr(0, 0, p, CZylImage::ModeRead, nullptr));
    cv::Mat out;
    Timed(state, "cv remap", [&] {
        for (int p = 0; p < kPlanes; ++p)
            cv::remap(planes[std::size_t(p)], out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(out.data);
    });
}

// Wall-clock time is used because the work may be spread over several threads, which the calling
// thread's CPU time would not show.
BENCHMARK(BM_GetDib24)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ToDibMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ToDibVm)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenCvBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GetDib8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The first argument is the layout, the second the binning factor: {1, 2} is reported as
// "SoftBinning 2x2 kernel".
BENCHMARK(BM_SoftBinning)
    ->Args({1, 2})
    ->Args({0, 2})
    ->Args({1, 3})
    ->Args({0, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_OpenCvArea)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Projection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenCvRemap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The Python peers start only after the benchmarks here have finished, so the two do not
    // compete for the processor.
    auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_MAPPING_PEERS);
    // Adds this run's times to the same map, because the OpenCV peers were timed here and not in
    // Python. emplace keeps an existing entry, so a Python time wins if a name occurs twice.
    for (const auto& [k, v] : Times()) peers.emplace(k, v);
    const auto& t = Times();
    auto ratio = [&](const char* ours, const char* peer) {
        const auto a = t.find(ours);
        const auto b = peers.find(peer);
        // A benchmark left out by a filter, or a peer without a time, drops its line instead of
        // printing a false ratio.
        if (a == t.end() || b == peers.end()) return;
        // The last figure is the peer's time over ours, so 40 ms against our 20 ms prints 2.00 and
        // larger is better for us.
        std::fputs(lumivex::text::format_c("%-26s %9.1f ms   %-26s %9.1f ms   peer/ours %.2f\n", ours, a->second, peer,
                                           b->second, b->second / a->second)
                       .c_str(),
                   stdout);
    };
    for (const char* ours : {"GetDib24 kernel", "GetDib24 rows", "ToDIB memory kernel", "ToDIB memory rows",
                             "ToDIB vm kernel", "ToDIB vm rows", "GetDib8 colour"})
        ratio(ours, "cv convertTo+merge+flip");
    for (const char* f : {"2x2", "3x3"})
        for (const char* path : {" kernel", " rows"}) {
            // Puts the key together from the same pieces as BM_SoftBinning, including the space
            // before "kernel" and "rows".
            const std::string ours = std::string("SoftBinning ") + f + path;
            ratio(ours.c_str(), (std::string("numpy_reshape_sum_") + f).c_str());
            ratio(ours.c_str(), (std::string("cv resize INTER_AREA ") + f).c_str());
        }
    ratio("Projection one block", "cv remap");
    ratio("Projection block-wise", "cv remap");
    benchmark::Shutdown();
    return 0;
}
