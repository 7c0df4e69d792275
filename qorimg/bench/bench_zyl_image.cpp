// The processing image's Crop, Paste and ToCvMat32F on a 6000 x 4000
// three-plane float image, with each plane in one block and block-wise
// (fixed-size blocks, all in memory), against OpenCV's ROI copyTo and
// convertTo (plus the merge into blue, green, red) on the same planes, in the
// same run. All of them are memory-bound copies.
#include "qorimg/ZylImage.h"

#include "../image/ZylCvMat.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3;
// A region of 4000 x 3000 pixels, a quarter of the half-million-row total aside: 12,000,000 pixels
// per plane that start away from the left edge, so each row copy begins inside a row.
const CRect kCrop{1000, 500, 5000, 3500};

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    return lumivex::test::MakeFixedMemoryManager(policy, 6000);  // MB: nothing swaps
}

// Filled once from a fixed seed. The processing images are copied from these planes and the OpenCV
// runs read them directly, so both sides work on the same values.
std::vector<cv::Mat>& Planes() {
    static std::vector<cv::Mat> planes = [] {
        std::vector<cv::Mat> p(kPlanes);
        cv::RNG rng(1);
        for (auto& m : p) {
            m.create(kHeight, kWidth, CV_32F);
            rng.fill(m, cv::RNG::UNIFORM, 0.0, 65535.0);
        }
        return p;
    }();
    return planes;
}

std::unique_ptr<CZylImage> MakeImage(const std::shared_ptr<CVmManager>& m) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, kWidth, kHeight, kPlanes, 1.0, 0.0, 1);
    for (int p = 0; p < kPlanes; ++p) {
        for (int y = 0; y < kHeight; ++y) {
            // The handle lives for one row, so the row's address must not be used after this
            // iteration.
            CVmImage::AutoReleaseHandle pin = image->ScopedHandle();
            float* row = image->GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
            const float* from = Planes()[p].ptr<float>(y);
            std::copy(from, from + kWidth, row);
        }
        image->SetLevel(p, 0.0, 65535.0);
    }
    return image;
}

// The manager comes first so that it is destroyed after the two images that were made with it.
struct Images {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> a, b;
};

// Both managers are made on the first call, but a store's two images only when that store is first
// asked for. Callers fetch them before their timed loop.
Images& Shared(int policy) {
    static Images one{Manager(CVmManager::AllocationPolicy::PerPlane)};
    static Images blocks{Manager(CVmManager::AllocationPolicy::FixedSize)};
    Images& s = policy ? one : blocks;
    if (!s.a) {
        s.a = MakeImage(s.manager);
        s.b = MakeImage(s.manager);
    }
    return s;
}

// Counts each pixel twice, as one float read and one float written. A crop of 4000 x 3000 x 3
// pixels is thus 288,000,000 bytes per iteration.
void SetBytes(benchmark::State& state, std::int64_t pixels) {
    state.SetBytesProcessed(state.iterations() * pixels * std::int64_t{2 * sizeof(float)});
}

void BM_Crop(benchmark::State& state) {
    Images& s = Shared(int(state.range(0)));
    for (auto _ : state) {
        // The result is allocated and released inside the loop, so the time includes both.
        auto out = s.a->Crop(kCrop);
        benchmark::DoNotOptimize(out.get());
    }
    SetBytes(state, std::int64_t{kCrop.Width()} * kCrop.Height() * kPlanes);
}

void BM_CropOpenCV(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the loop so that allocating the result is counted here too, as it is for
        // Crop.
        std::vector<cv::Mat> out(kPlanes);
        for (int p = 0; p < kPlanes; ++p)
            Planes()[p](cv::Rect(kCrop.left, kCrop.top, kCrop.Width(), kCrop.Height())).copyTo(out[p]);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, std::int64_t{kCrop.Width()} * kCrop.Height() * kPlanes);
}

void BM_Paste(benchmark::State& state) {
    Images& s = Shared(int(state.range(0)));
    for (auto _ : state) s.b->Paste(s.a.get(), &kCrop);
    SetBytes(state, std::int64_t{kCrop.Width()} * kCrop.Height() * kPlanes);
}

void BM_PasteOpenCV(benchmark::State& state) {
    // The targets are cloned once, outside the timing, so that this measures writing into existing
    // memory as Paste does.
    static std::vector<cv::Mat> target = [] {
        std::vector<cv::Mat> t(kPlanes);
        for (int p = 0; p < kPlanes; ++p) t[p] = Planes()[p].clone();
        return t;
    }();
    const cv::Rect roi(kCrop.left, kCrop.top, kCrop.Width(), kCrop.Height());
    for (auto _ : state)
        for (int p = 0; p < kPlanes; ++p) {
            // This header shares the target's pixels. As its size and type already match, copyTo
            // writes into them instead of allocating a new matrix.
            cv::Mat dst = target[p](roi);
            Planes()[p](roi).copyTo(dst);
        }
    SetBytes(state, std::int64_t{kCrop.Width()} * kCrop.Height() * kPlanes);
}

void BM_ToCvMat32F(benchmark::State& state) {
    Images& s = Shared(int(state.range(0)));
    for (auto _ : state) {
        cv::Mat m = lumivex::img::ToCvMat32F(*s.a);
        benchmark::DoNotOptimize(m.data);
    }
    // The OpenCV counterpart passes over the pixels twice, in convertTo and merge, yet is credited
    // with the same bytes, so the two throughputs compare elapsed time.
    SetBytes(state, std::int64_t{kWidth} * kHeight * kPlanes);
}

void BM_ToCvMat32FOpenCV(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<cv::Mat> scaled(kPlanes);
        // The planes are taken in reverse, so plane 0 ends up in channel 2, and 65535 is scaled to
        // 1.0.
        for (int p = 0; p < kPlanes; ++p) Planes()[kPlanes - 1 - p].convertTo(scaled[p], CV_32F, 1.0 / 65535.0, 0.0);
        cv::Mat m;
        cv::merge(scaled, m);
        benchmark::DoNotOptimize(m.data);
    }
    SetBytes(state, std::int64_t{kWidth} * kHeight * kPlanes);
}

}  // namespace

// Argument: 1 one block per plane, 0 fixed-size blocks.
BENCHMARK(BM_Crop)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// The OpenCV runs take no argument, because their planes do not depend on the store's block
// policy.
BENCHMARK(BM_CropOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paste)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PasteOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToCvMat32F)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToCvMat32FOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
