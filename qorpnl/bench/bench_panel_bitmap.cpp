// The panel bitmap of a large colour frame fitted into the view, against
// OpenCV: the same three float planes mapped to bytes at the same levels
// and reduced with INTER_AREA to the same size, merged into a 32-bit
// bitmap. The ratio ours / OpenCV is printed after the runs; below 1 ours
// is the faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "ThreadWaits.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/PanelDib.h"

namespace {

constexpr int kW = 6000, kH = 4000, kViewW = 1600, kViewH = 1200;
constexpr double kMin = 100.0, kMax = 3000.0;

struct Frame {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> image;
    std::vector<cv::Mat> planes;
};

Frame& TheFrame() {
    static Frame f = [] {
        Frame out;
        out.manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        out.image = std::make_unique<CZylImage>(out.manager, DataTypeReal32, kW, kH, 3, 1.0, 0.0, 1);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(0.f, 4000.f);
        for (int p = 0; p < 3; ++p) {
            cv::Mat m(kH, kW, CV_32F);
            for (int y = 0; y < kH; ++y) {
                float* row = m.ptr<float>(y);
                for (int x = 0; x < kW; ++x) row[x] = d(rng);
                CVmImage::AutoReleaseHandle pin = out.image->ScopedHandle();
                float* dst = out.image->GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
                std::copy(row, row + kW, dst);
            }
            out.planes.push_back(m);
            out.image->SetLevel(p, kMin, kMax);
        }
        return out;
    }();
    return f;
}

void BM_PanelBitmap_Ours(benchmark::State& state) {
    Frame& f = TheFrame();
    lumivex::bench::TimeMean(state, "ours", [&] {
        lumivex::pnl::CPanelMemoryDIB dib;
        benchmark::DoNotOptimize(lumivex::pnl::MakeViewBitmap(*f.image, kViewW, kViewH, dib));
    });
}

void BM_PanelBitmap_OpenCV(benchmark::State& state) {
    Frame& f = TheFrame();
    const double scale = 255.0 / (kMax - kMin);
    const int tw = kViewW, th = int(kH * (double(kViewW) / kW) + 0.5);
    lumivex::bench::TimeMean(state, "opencv", [&] {
        std::vector<cv::Mat> small(4);
        for (int p = 0; p < 3; ++p) {
            cv::Mat bytes;
            f.planes[std::size_t(p)].convertTo(bytes, CV_8U, scale, -kMin * scale);
            cv::resize(bytes, small[std::size_t(2 - p)], cv::Size(tw, th), 0, 0, cv::INTER_AREA);
        }
        small[3] = cv::Mat::zeros(th, tw, CV_8U);
        cv::Mat bgra;
        cv::merge(small, bgra);
        benchmark::DoNotOptimize(bgra.data);
    });
}

}  // namespace

BENCHMARK(BM_PanelBitmap_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PanelBitmap_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    // Both sides' idle threads sleep soon: a spinning OpenMP team would take
    // the cores from the rendering's thread pool.
    lumivex::platform::RestartWithShortThreadWaits(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto& t = lumivex::bench::Times();
    if (t.count("ours") && t.count("opencv") && t.at("opencv") > 0)
        std::printf("\nours / opencv (time) %.2f\n", t.at("ours") / t.at("opencv"));
    benchmark::Shutdown();
    return 0;
}
