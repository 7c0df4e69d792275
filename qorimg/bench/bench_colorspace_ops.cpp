// The colour-space conversions, the exact-rank equalisation and the unsharp
// mask as a user runs them (the public operations on a processing image of
// whole-plane blocks), each against its OpenCV peer in the same run, at one
// thread and at every processor:
// - RGB -> Lab: CZylImage::MakeLabPlane against cv::cvtColor(COLOR_RGB2Lab)
//   on CV_32FC3 already interleaved (another Lab, the same work per pixel);
// - Lab -> RGB: CImgLabColorEnhance with every factor 1 against
//   cv::cvtColor(COLOR_Lab2RGB) on CV_32FC3;
// - the equalisation of one float plane (exact ranks) against
//   cv::equalizeHist on the same plane quantised to 8 bits;
// - the unsharp mask of sigma 3 against cv::GaussianBlur + cv::addWeighted.
// Beside each time a result check: the conversions against CColor on a
// sample of pixels (float precision: about 1e-6 of the values' scale), the equalisation against equalizeHist in
// 8-bit steps and the unsharp mask against OpenCV away from the borders
// (the two differ in their edge rules). Each of ours runs once more at every
// processor with another process busy on one core beside it. The table after
// the run gives each time over the peer's and the busy time over the quiet
// one. LUMIVEX_BENCH_COLORSPACE_WIDTH / _HEIGHT shrink the planes for quick
// runs.
#include "ThreadWaits.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ZylColor.h"
#include "qorsys/QorSys.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

int Size(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}
const int kWidth = Size("LUMIVEX_BENCH_COLORSPACE_WIDTH", 6000);
const int kHeight = Size("LUMIVEX_BENCH_COLORSPACE_HEIGHT", 4000);

int AllThreads() { return std::max(1, CParallel::GetNumProcs()); }

void UseThreads(int threads) {
    CParallel::SetMaxThreads(threads);
    cv::setNumThreads(threads);
}

std::shared_ptr<CVmManager> Manager() {
    static const auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 12000);
    return m;
}

// Planes of uniform values in [lo[p], hi[p]) and their OpenCV copies.
struct Data {
    std::unique_ptr<CZylImage> rgb, lab, grey;
    cv::Mat rgbCv, labCv, greyCv, grey8;
    Data() {
        std::mt19937 rng(7);
        auto fill = [&](int planes, const float* lo, const float* hi) {
            auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, planes, 1.0, 0.0, 1);
            for (int p = 0; p < planes; ++p) {
                std::uniform_real_distribution<float> d(lo[p], hi[p]);
                for (int y = 0; y < kHeight; ++y) {
                    float* row = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
                    for (int x = 0; x < kWidth; ++x) row[x] = d(rng);
                }
                (void)image->SetLevel(p, lo[p], hi[p]);
            }
            return image;
        };
        const float rgbLo[3] = {0, 0, 0}, rgbHi[3] = {1000, 1000, 1000};
        const float labLo[3] = {0, -60, -60}, labHi[3] = {100, 60, 60};
        rgb = fill(3, rgbLo, rgbHi);
        lab = fill(3, labLo, labHi);
        grey = fill(1, rgbLo, rgbHi);
        auto interleave = [&](const CZylImage& image, float scale) {
            cv::Mat m(kHeight, kWidth, CV_32FC3);
            for (int y = 0; y < kHeight; ++y) {
                float* o = m.ptr<float>(y);
                for (int p = 0; p < 3; ++p) {
                    const float* row = image.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
                    for (int x = 0; x < kWidth; ++x) o[3 * x + p] = row[x] * scale;
                }
            }
            return m;
        };
        rgbCv = interleave(*rgb, 0.001f);  // cvtColor's float RGB is on 0..1
        labCv = interleave(*lab, 1.0f);
        greyCv.create(kHeight, kWidth, CV_32F);
        for (int y = 0; y < kHeight; ++y) {
            const float* row = grey->GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
            std::copy(row, row + kWidth, greyCv.ptr<float>(y));
        }
        greyCv.convertTo(grey8, CV_8U, 0.255);
    }
};

Data& Shared() {
    static Data d;
    return d;
}

// Largest differences found by the runs, printed beside the ratios.
std::map<std::string, double>& Checks() {
    static std::map<std::string, double> checks;
    return checks;
}

float Pixel(CZylImage& image, int x, int y, int p) {
    return image.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr)[x];
}

// Against CColor at every 97th pixel: MakeLabPlane's scale (levels to
// 0..255, clamped) and rounding to float.
double CheckLab(CZylImage& src, CZylImage& out) {
    double worst = 0;
    for (long long i = 0; i < (long long)kWidth * kHeight; i += 97) {
        const int x = int(i % kWidth), y = int(i / kWidth);
        double rgb[3];
        for (int p = 0; p < 3; ++p) {
            const float s = (Pixel(src, x, y, p) - float(src.GetLevelMin(p))) * 255.0f / float(src.GetLevelRange(p));
            rgb[p] = std::clamp(double(s), 0.0, 5000.0) / 255.0;
        }
        CColor c;
        c.RgbToLab(rgb[0], rgb[1], rgb[2]);
        const double want[3] = {c.GetL(), c.Geta(), c.Getb()};
        for (int p = 0; p < 3; ++p) worst = std::max(worst, std::fabs(double(Pixel(out, x, y, p)) - float(want[p])));
    }
    return worst;
}

double CheckLabToRgb(CZylImage& src, CZylImage& out) {
    double worst = 0;
    for (long long i = 0; i < (long long)kWidth * kHeight; i += 97) {
        const int x = int(i % kWidth), y = int(i / kWidth);
        CColor c;
        c.LabToRgb(Pixel(src, x, y, 0), Pixel(src, x, y, 1), Pixel(src, x, y, 2));
        const double v[3] = {c.GetR(), c.GetG(), c.GetB()};
        for (int p = 0; p < 3; ++p) {
            const float want = float(double(float(v[p] * 255.0)) / 255.0 * out.GetLevelRange(p) + out.GetLevelMin(p));
            worst = std::max(worst, std::fabs(double(Pixel(out, x, y, p)) - want));
        }
    }
    return worst;
}

std::string Name(const char* row, const benchmark::State& state) {
    return std::string(row) + "/" + std::to_string(state.range(0));
}

void BM_RgbToLab_Ours(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    Data& d = Shared();
    std::shared_ptr<CZylImage> out;
    for (auto _ : state) {
        out.reset();
        out = d.rgb->MakeLabPlane();
        benchmark::ClobberMemory();
    }
    Checks()[Name("RgbToLab", state)] = out ? CheckLab(*d.rgb, *out) : -1.0;
}
void BM_RgbToLab_OpenCv(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(Shared().rgbCv, out, cv::COLOR_RGB2Lab);
        benchmark::ClobberMemory();
    }
}

void BM_LabToRgb_Ours(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    Data& d = Shared();
    static CImgLabColorEnhance dst = [] {
        CImgLabColorEnhance image;
        static_cast<CZylImage&>(image) = *Shared().rgb;
        return image;
    }();
    for (auto _ : state) {
        dst.Do(d.lab.get(), 1.0, 1.0, 1.0, 1.0, nullptr, 0);
        benchmark::ClobberMemory();
    }
    Checks()[Name("LabToRgb", state)] = CheckLabToRgb(*d.lab, dst);
}
void BM_LabToRgb_OpenCv(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(Shared().labCv, out, cv::COLOR_Lab2RGB);
        benchmark::ClobberMemory();
    }
}

void BM_HstEql_Ours(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    Data& d = Shared();
    static CImgHstEql dst = [] {
        CImgHstEql image;
        static_cast<CZylImage&>(image) = *Shared().grey;
        return image;
    }();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dst.Do(d.grey.get(), false));
        benchmark::ClobberMemory();
    }
    // Ranks over N on 0..255 against equalizeHist of the 8-bit plane: the
    // two agree to the 8-bit quantisation of the source.
    cv::Mat peer;
    cv::equalizeHist(d.grey8, peer);
    double worst = 0;
    const double lo = d.grey->GetLevelMin(0), range = d.grey->GetLevelRange(0);
    for (int y = 0; y < kHeight; y += 7) {
        const float* row = dst.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, std::fabs((row[x] - lo) / range * 255.0 - peer.at<std::uint8_t>(y, x)));
    }
    Checks()[Name("HstEql", state)] = worst;
}
void BM_HstEql_OpenCv(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    cv::Mat out;
    for (auto _ : state) {
        cv::equalizeHist(Shared().grey8, out);
        benchmark::ClobberMemory();
    }
}

// The Gaussian's half width as the program's matrix makes it for sigma 3.
int UnsharpRadius() { return CFilterMatrix::GetGaussian_nR(3.0); }

void BM_Unsharp_Ours(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    Data& d = Shared();
    static CImgFilterSharp dst = [] {
        CImgFilterSharp image;
        static_cast<CZylImage&>(image) = *Shared().grey;
        return image;
    }();
    for (auto _ : state) {
        dst.ClearFilterProc();
        dst.UnSharpMask(3.0, 1.0, 0, 0, 0, 0, 255, 0, 0, 0, d.grey.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
    cv::Mat blur, peer;
    cv::GaussianBlur(Shared().greyCv, blur, cv::Size(2 * UnsharpRadius() + 1, 2 * UnsharpRadius() + 1), 3.0, 3.0,
                     cv::BORDER_REFLECT_101);
    cv::addWeighted(Shared().greyCv, 2.0, blur, -1.0, 0.0, peer);
    double worst = 0;
    const int m = 2 * UnsharpRadius();
    for (int y = m; y < kHeight - m; y += 3) {
        const float* row = dst.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
        for (int x = m; x < kWidth - m; ++x) worst = std::max(worst, double(std::fabs(row[x] - peer.at<float>(y, x))));
    }
    Checks()[Name("Unsharp", state)] = worst;
}
void BM_Unsharp_OpenCv(benchmark::State& state) {
    UseThreads(int(state.range(0)));
    cv::Mat blur, out;
    for (auto _ : state) {
        cv::GaussianBlur(Shared().greyCv, blur, cv::Size(2 * UnsharpRadius() + 1, 2 * UnsharpRadius() + 1), 3.0, 3.0,
                         cv::BORDER_REFLECT_101);
        cv::addWeighted(Shared().greyCv, 2.0, blur, -1.0, 0.0, out);
        benchmark::ClobberMemory();
    }
}

// Runs `ours` with a process spinning on one core while it lasts.
template <void (*ours)(benchmark::State&)>
void BesideBusyCore(benchmark::State& state) {
    const lumivex::bench::BusyCore busy;
    if (!busy.Running()) {
        state.SkipWithError("no busy process");
        return;
    }
    ours(state);
}

// Ours and the peer alternate, at one thread and then at every processor;
// ours beside a busy core follows at every processor.
void Threads(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(AllThreads()); }

#define COLORSPACE_PAIR(name, iterations)                                                                              \
    BENCHMARK(BM_##name##_Ours)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations); \
    BENCHMARK(BM_##name##_OpenCv)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();                       \
    BENCHMARK(BesideBusyCore<BM_##name##_Ours>)                                                                        \
        ->Name("BM_" #name "_OursBusy")                                                                                \
        ->Arg(AllThreads())                                                                                            \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime()                                                                                                \
        ->Iterations(iterations);
COLORSPACE_PAIR(RgbToLab, 3)
COLORSPACE_PAIR(LabToRgb, 3)
COLORSPACE_PAIR(HstEql, 2)
COLORSPACE_PAIR(Unsharp, 3)

}  // namespace

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    benchmark::Initialize(&argc, argv);
    (void)Shared();  // the planes are made before any run is timed
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.times)
            if (key.rfind(name, 0) == 0) return value;
        return 0.0;
    };
    std::printf("\n%-10s %8s %12s %12s %10s %14s %11s  %s\n", "row", "threads", "ours ms", "peer ms", "ours/peer",
                "max |diff|", "busy/quiet", "checked against");
    const struct {
        const char* row;
        const char* against;
    } rows[] = {{"RgbToLab", "CColor (L 0..100)"},
                {"LabToRgb", "CColor (levels 0..1000)"},
                {"HstEql", "equalizeHist, 8-bit steps"},
                {"Unsharp", "OpenCV, interior"}};
    for (const auto& r : rows)
        for (int threads : {1, AllThreads()}) {
            const auto key = [&](const char* side) {
                std::string k = "BM_";
                k.append(r.row).append(side).append("/").append(std::to_string(threads)).append("/");
                return k;
            };
            const double o = time(key("_Ours")), p = time(key("_OpenCv")), busy = time(key("_OursBusy"));
            const auto c = Checks().find(std::string(r.row) + "/" + std::to_string(threads));
            std::printf("%-10s %8d %12.1f %12.1f %10.2f %14.4g %11.2f  %s\n", r.row, threads, o, p, p > 0 ? o / p : 0.0,
                        c == Checks().end() ? 0.0 : c->second, threads > 1 && o > 0 ? busy / o : 0.0, r.against);
        }
    benchmark::Shutdown();
    return 0;
}
