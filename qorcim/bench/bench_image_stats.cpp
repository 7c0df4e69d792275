// The image object's statistics and its float to unsigned 16-bit conversion
// on a 10000 x 10000 float plane held in one block (allocation policy 1, so
// the typed kernels run), against OpenCV on a copy of the same pixels:
//   GetMinMaxRaw        - cv::minMaxLoc
//   GetAverageRaw       - cv::mean
//   GetMinMaxAvrRaw     - cv::minMaxLoc + cv::mean
//   GetStdDevRaw        - cv::meanStdDev
//   HistogramRaw bounds - cv::calcHist, 256 bins over [0, 65536)
//   ChangeBits Raw      - Mat::convertTo(CV_16U)
// OpenCV's convertTo rounds where ChangeBits truncates, and ChangeBits also
// measures the data (minimum, maximum, mean) to choose its shift and makes a
// new store each time: compare speed only. The minimum/maximum and the
// conversions run at one thread (/1) and at all threads (/0) of both libraries;
// every other row at all threads (/0), set by the row itself, since the rows
// run in any order and a count left by the row before would hold otherwise.
// bench_image_stats_numpy.py times numpy on the same values (same generator
// and seed).
//
// The program points the settings store and the swap folder at a private
// temporary folder before anything reads them, so it never touches the
// user's settings; the folder is removed at exit.
#include "qorreg/Config.h"
#include "qorcim/Image.h"
#include "qorcim/KernelRuntime.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 10000, kHeight = 10000, kBins = 256;
constexpr double kLower = 0.0, kUpper = 65536.0;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// splitmix64 over the pixel index scaled onto [0, 65535], so that the
// conversion to unsigned 16-bit needs no shift and clamps nothing.
// bench_image_stats_numpy.py computes the same sequence.
float PixelValue(std::uint64_t i) {
    std::uint64_t z = i * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<float>(static_cast<double>(z >> 32) * (65535.0 / 4294967296.0));
}

std::atomic<int> g_kernel_failures{0};

// The thread count of a run: the benchmark's argument, 0 for all of the
// machine's, set in both libraries (OpenCV runs on TBB in Debian, where
// OPENCV_FOR_THREADS_NUM does nothing: cv::setNumThreads reaches it).
void UseThreads(benchmark::State& state) {
    const int threads = int(state.range(0));
    lumivex::CimKernelRuntime().SetThreadCount(threads);
    cv::setNumThreads(threads > 0 ? threads : -1);
    state.counters["threads"] = threads > 0 ? threads : double(std::thread::hardware_concurrency());
}

void CountKernelFailure(void*, const char*) { ++g_kernel_failures; }

// One image and an OpenCV copy of its pixels, made on first use (about
// 800 MB together).
struct Data {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CImage> image;
    cv::Mat mat;

    Data() {
        const auto store = lumivex::Config::DefaultConfig();
        // A memory limit that holds the image, its converted copy and spare
        // blocks without swapping.
        store->set("VMManager", "MemoryRatio", std::int32_t{0});
        store->set("VMManager", "MinMemorySize", std::int32_t{3072});
        store->set("VMManager", "MaxDiskSize", std::int32_t{64});
        manager = CVmManager::Create();
        manager->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        image = std::make_unique<CImage>(manager, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, false);
        mat.create(kHeight, kWidth, CV_32F);
        CVmImage& vm = *image->GetVmImage();
        for (int y = 0; y < kHeight; ++y) {
            float* row = mat.ptr<float>(y);
            for (int x = 0; x < kWidth; ++x) row[x] = PixelValue(std::uint64_t(y) * kWidth + std::uint64_t(x));
        }
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(vm.GetImageAdr(0, y, 0, false, false), mat.ptr<float>(y), std::size_t(kWidth) * 4);
    }
};

std::unique_ptr<Data> g_data;

Data& Shared() {
    if (!g_data) g_data = std::make_unique<Data>();
    return *g_data;
}

void Processed(benchmark::State& state, int bytesPerPixel) {
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * kPixels * bytesPerPixel);
}

// The values measured, to compare the three libraries' inputs by eye.
std::string Summary(double lo, double hi, double mean) {
    char text[96];
    std::snprintf(text, sizeof text, "min %.6f max %.6f mean %.6f", lo, hi, mean);
    return text;
}

// Fails the run when a kernel refused a call (the image would then have
// been measured line by line, which is not what this program times).
bool KernelsRan(benchmark::State& state, int before) {
    if (g_kernel_failures.load() == before) return true;
    state.SkipWithError("a kernel call failed");
    return false;
}

// Times one statistic of the shared image, four bytes a pixel.
template <typename Measure>
void TimeImageStatistic(benchmark::State& state, Measure measure) {
    const CImage& img = *Shared().image;
    const int failures = g_kernel_failures.load();
    for (auto _ : state) benchmark::DoNotOptimize(measure(img));
    if (KernelsRan(state, failures)) Processed(state, 4);
}

void BM_MinMax_Image(benchmark::State& state) {
    UseThreads(state);
    TimeImageStatistic(state, [](const CImage& img) { return img.GetMinMaxRaw(0); });
}

void BM_MinMax_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    for (auto _ : state) {
        double lo = 0, hi = 0;
        cv::minMaxLoc(m, &lo, &hi);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    Processed(state, 4);
}

void BM_Mean_Image(benchmark::State& state) {
    UseThreads(state);
    TimeImageStatistic(state, [](const CImage& img) { return img.GetAverageRaw(0); });
}

void BM_Mean_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    for (auto _ : state) benchmark::DoNotOptimize(cv::mean(m)[0]);
    Processed(state, 4);
}

void BM_MinMaxMean_Image(benchmark::State& state) {
    UseThreads(state);
    TimeImageStatistic(state, [](const CImage& img) { return img.GetMinMaxAvrRaw(0); });
    const auto [lo, hi, mean] = Shared().image->GetMinMaxAvrRaw(0);
    state.SetLabel(Summary(lo, hi, mean));
}

void BM_MinMaxMean_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    for (auto _ : state) {
        double lo = 0, hi = 0;
        cv::minMaxLoc(m, &lo, &hi);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        benchmark::DoNotOptimize(cv::mean(m)[0]);
    }
    Processed(state, 4);
    double lo = 0, hi = 0;
    cv::minMaxLoc(m, &lo, &hi);
    state.SetLabel(Summary(lo, hi, cv::mean(m)[0]));
}

void BM_MeanStdDev_Image(benchmark::State& state) {
    UseThreads(state);
    TimeImageStatistic(state, [](const CImage& img) { return img.GetStdDevRaw(0); });
}

void BM_MeanStdDev_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    for (auto _ : state) {
        cv::Scalar mean, dev;
        cv::meanStdDev(m, mean, dev);
        benchmark::DoNotOptimize(dev[0]);
    }
    Processed(state, 4);
}

void BM_Histogram_Image(benchmark::State& state) {
    UseThreads(state);
    TimeImageStatistic(state, [](const CImage& img) { return img.HistogramRaw(0, kLower, kUpper, kBins); });
}

// Bounds from the data: one minimum/maximum pass before the counting.
void BM_HistogramAutoRange_Image(benchmark::State& state) {
    UseThreads(state);
    TimeImageStatistic(state, [](const CImage& img) { return img.HistogramRaw(0, kBins); });
}

void BM_Histogram_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    const int channels[] = {0};
    const int sizes[] = {kBins};
    const float range[] = {float(kLower), float(kUpper)};
    const float* ranges[] = {range};
    for (auto _ : state) {
        cv::Mat hist;
        cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
        benchmark::DoNotOptimize(hist.data);
    }
    Processed(state, 4);
}

void BM_ToUint16_Image(benchmark::State& state) {
    UseThreads(state);
    CImage& src = *Shared().image;
    const int failures = g_kernel_failures.load();
    double bzero = 0.0;
    for (auto _ : state) {
        CImage out;
        if (!out.ChangeBits(&src, DataTypeInt16, false, ImageChangeBitsLevel::Raw)) {
            state.SkipWithError("ChangeBits failed");
            return;
        }
        benchmark::DoNotOptimize(out.GetVmImage());
        bzero = out.GetBzero();
    }
    if (KernelsRan(state, failures)) Processed(state, 6);
    // 0 when the values fit the type unshifted, as they should here.
    state.SetLabel("bzero " + std::to_string(bzero));
}

// Into a destination allocated once (no page faults after the first run).
void BM_ToUint16_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    cv::Mat out(kHeight, kWidth, CV_16U);
    for (auto _ : state) {
        m.convertTo(out, CV_16U);
        benchmark::ClobberMemory();
    }
    Processed(state, 6);
}

// Into a new destination each time, as ChangeBits makes a new store.
void BM_ToUint16NewDestination_OpenCv(benchmark::State& state) {
    UseThreads(state);
    const cv::Mat& m = Shared().mat;
    for (auto _ : state) {
        cv::Mat out;
        m.convertTo(out, CV_16U);
        benchmark::DoNotOptimize(out.data);
    }
    Processed(state, 6);
}

}  // namespace

BENCHMARK(BM_MinMax_Image)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinMax_OpenCv)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mean_Image)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mean_OpenCv)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinMaxMean_Image)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinMaxMean_OpenCv)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeanStdDev_Image)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeanStdDev_OpenCv)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram_Image)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistogramAutoRange_Image)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram_OpenCv)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToUint16_Image)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToUint16_OpenCv)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToUint16NewDestination_OpenCv)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // A private settings store and swap folder, in place before the first
    // settings read.
    std::string pattern = (fs::temp_directory_path() / "lumivex-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "cache");
    ::setenv("LUMIVEX_SETTINGS_USER", (root / "user.txt").c_str(), 1);
    ::setenv("LUMIVEX_SETTINGS_MACHINE", (root / "machine.txt").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    lumivex::SetKernelErrorHandler(&CountKernelFailure);

    int rc = 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        rc = 1;
    } else {
        benchmark::AddCustomContext("opencv_threads", std::to_string(cv::getNumThreads()));
        benchmark::AddCustomContext("kernel_build",
                                    lumivex::CurrentKernelBuild() == lumivex::KernelBuild::Avx ? "avx" : "sse41");
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // The image and its manager go before their folder does.
    g_data.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
