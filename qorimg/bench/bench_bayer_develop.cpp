// The Bayer development operation on a 6000 x 4000 RGGB mosaic of 16-bit
// values held as float, to colour and to grey, by the compiled kernels
// (whole-image memory) and by the row-window path (block-wise memory),
// against OpenCV's cvtColor in the same run: bilinear (COLOR_BayerRG2BGR)
// and edge-aware (_EA) on the same mosaic as uint16, VNG on it as uint8
// (VNG takes 8-bit mosaics only). The image copy that every run needs (the
// operation develops in place) is outside the timing. After the run the
// program prints each path's time over OpenCV's bilinear, and the kernel
// path's time beside a process busy on one core over its quiet time (the
// busy run's peer is the quiet run). All threads unless
// LUMIVEX_BENCH_THREADS gives a count, which both sides then use.
#include "ThreadWaits.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/KernelRuntime.h"
#include "qorsys/QorSys.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Images hold their manager weakly: the managers live for the program.
std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    static std::map<int, std::shared_ptr<CVmManager>> managers;
    auto& kept = managers[int(policy)];
    if (kept) return kept;
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = std::filesystem::temp_directory_path().string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    kept = m;
    return m;
}

struct Data {
    cv::Mat mosaic16, mosaic8, out16, out8;
    std::vector<float> values;
    Data() : values(std::size_t(kWidth) * kHeight) {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> v(0, 65535);
        mosaic16.create(kHeight, kWidth, CV_16UC1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int s = v(rng);
            values[i] = float(s);
            mosaic16.at<std::uint16_t>(int(i / kWidth), int(i % kWidth)) = std::uint16_t(s);
        }
        mosaic16.convertTo(mosaic8, CV_8U, 1.0 / 256.0);
    }
};

Data& Shared() {
    static Data d;
    return d;
}

std::unique_ptr<CZylImage> MosaicImage(CVmManager::AllocationPolicy policy) {
    static std::map<int, std::unique_ptr<CZylImage>> images;
    auto& image = images[int(policy)];
    if (!image) {
        image = std::make_unique<CZylImage>(Manager(policy), DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
        const auto& v = Shared().values;
        for (int y = 0; y < kHeight; ++y) {
            float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
            std::copy(v.begin() + std::ptrdiff_t(y) * kWidth, v.begin() + std::ptrdiff_t(y + 1) * kWidth, row);
        }
        (void)image->SetLevel(0, 0.0, 65535.0);  // the plane exists
    }
    return std::make_unique<CZylImage>(*image);
}

void Develop(benchmark::State& state, CVmManager::AllocationPolicy policy, int grey) {
    tagBayerStruct a;
    a.cfa = BayerCFA::RGGB;
    a.brightness = grey;
    for (auto _ : state) {
        state.PauseTiming();
        CImgBayerToRgb op;
        static_cast<CZylImage&>(op) = *MosaicImage(policy);
        state.ResumeTiming();
        if (op.Do(a, 0) != 1) {
            state.SkipWithError("development failed");
            break;
        }
    }
}

void Peer(benchmark::State& state, int code, bool eightBit) {
    Data& d = Shared();
    for (auto _ : state) {
        cv::cvtColor(eightBit ? d.mosaic8 : d.mosaic16, eightBit ? d.out8 : d.out16, code);
        benchmark::ClobberMemory();
    }
}

void BM_Rgb_Kernel(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::WholeImage, 0); }
void BM_Rgb_Kernel_Busy(benchmark::State& s) {
    const lumivex::bench::BusyCore busy;
    if (!busy.Running()) {
        s.SkipWithError("no busy process");
        return;
    }
    Develop(s, CVmManager::AllocationPolicy::WholeImage, 0);
}
void BM_Rgb_RowWindow(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::FixedSize, 0); }
void BM_Grey_Kernel(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::WholeImage, 1); }
void BM_Grey_RowWindow(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::FixedSize, 1); }
void BM_OpenCV_Bilinear16(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2BGR, false); }
void BM_OpenCV_EdgeAware16(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2BGR_EA, false); }
void BM_OpenCV_Vng8(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2BGR_VNG, true); }
void BM_OpenCV_Grey16(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2GRAY, false); }

class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        for (const auto& [k, v] : times)
            if (k.rfind(name + "/", 0) == 0 || k == name) return v;
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace

#define LUMIVEX_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)
LUMIVEX_BENCH(BM_Rgb_Kernel);
LUMIVEX_BENCH(BM_Rgb_Kernel_Busy);
LUMIVEX_BENCH(BM_Rgb_RowWindow);
LUMIVEX_BENCH(BM_Grey_Kernel);
LUMIVEX_BENCH(BM_Grey_RowWindow);
LUMIVEX_BENCH(BM_OpenCV_Bilinear16);
LUMIVEX_BENCH(BM_OpenCV_EdgeAware16);
LUMIVEX_BENCH(BM_OpenCV_Vng8);
LUMIVEX_BENCH(BM_OpenCV_Grey16);

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (const char* t = std::getenv("LUMIVEX_BENCH_THREADS")) {
        const int n = std::max(1, std::atoi(t));
        cv::setNumThreads(n);
        CParallel::SetMaxThreads(n);
        (void)lumivex::ImgKernelRuntime().SetThreadCount(n);
        std::printf("threads %d\n", n);
    }
    benchmark::Initialize(&argc, argv);
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bilinear = reporter.Time("BM_OpenCV_Bilinear16"), grey = reporter.Time("BM_OpenCV_Grey16");
    std::printf("\n%-24s %12s\n", "run", "time/OpenCV");
    for (const char* name : {"BM_Rgb_Kernel", "BM_Rgb_RowWindow", "BM_OpenCV_EdgeAware16", "BM_OpenCV_Vng8"}) {
        const double t = reporter.Time(name);
        if (t > 0 && bilinear > 0) std::printf("%-24s %12.3f  (over bilinear 16-bit)\n", name, t / bilinear);
    }
    const double quiet = reporter.Time("BM_Rgb_Kernel"), busy = reporter.Time("BM_Rgb_Kernel_Busy");
    if (quiet > 0 && busy > 0)
        std::printf("%-24s %12.3f  (busy core over quiet)\n", "BM_Rgb_Kernel_Busy", busy / quiet);
    for (const char* name : {"BM_Grey_Kernel", "BM_Grey_RowWindow"}) {
        const double t = reporter.Time(name);
        if (t > 0 && grey > 0) std::printf("%-24s %12.3f  (over BayerRG2GRAY 16-bit)\n", name, t / grey);
    }
    benchmark::Shutdown();
    return 0;
}
