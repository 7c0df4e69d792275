// The geometric operations on a 6000 x 4000 one-plane float image with the
// plane in one block, against OpenCV on the same plane in the same run:
// bilinear rotation against warpAffine(INTER_LINEAR), halving and doubling
// against resize(INTER_LINEAR), crop against an ROI copyTo, flips against
// cv::flip and the horizontal roll against two ROI copies. Each pair is
// named <case>/ours and <case>/opencv; the ratio is ours / opencv.
#include "qorimg/ImgGeometry.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// One manager serves the images of this program. The PerPlane policy is set before Source()
// creates its image, which relies on a plane being one contiguous block.
std::shared_ptr<CVmManager> Manager() {
    static const std::shared_ptr<CVmManager> m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->memory_ratio = 0;
        c->min_memory_size = 6000;  // MB: nothing swaps
        c->avail_phys_memory = false;
        auto mgr = CVmManager::Create(std::move(c));
        mgr->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        return mgr;
    }();
    return m;
}

// Filled once from a fixed seed. A Mat allocated by size like this has no gaps between rows, which
// lets Source() read it as one run of 24,000,000 floats from row 0.
const cv::Mat& Plane() {
    static const cv::Mat plane = [] {
        cv::Mat m(kHeight, kWidth, CV_32F);
        cv::RNG rng(1);
        rng.fill(m, cv::RNG::UNIFORM, 0.0, 65535.0);
        return m;
    }();
    return plane;
}

// Holds the same pixels as Plane(), so both sides of a pair work on equal data. The first call
// comes from the paused part of RunOurs, which keeps the filling out of the timings.
CZylImage& Source() {
    static const std::unique_ptr<CZylImage> image = [] {
        auto img = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
        // The handle must outlive the copy below, as the address is obtained in lock mode through
        // it.
        CVmImage::AutoReleaseHandle pin = img->ScopedHandle();
        float* base = img->GetImageAdr(0, 0, 0, CZylImage::ModeLock, pin);
        // Writes the whole plane from the address of its first line, which is valid just because
        // the plane is in one block.
        std::copy(Plane().ptr<float>(0), Plane().ptr<float>(0) + std::size_t(kWidth) * kHeight, base);
        img->SetLevel(0, 0.0, 65535.0);
        return img;
    }();
    return *image;
}

template <class Op, class F>
void RunOurs(benchmark::State& state, F run) {
    for (auto _ : state) {
        // Each iteration gets a fresh op, so no result of the previous one is carried over. Its
        // setup is off the clock, but its destructor runs at the end of the loop body, with the
        // clock on.
        state.PauseTiming();
        Op op;
        // The cast selects the assignment of the CZylImage base, so the image part of op is set
        // and the rest stays as constructed.
        static_cast<CZylImage&>(op) = Source();
        state.ResumeTiming();
        run(op);
        benchmark::ClobberMemory();
    }
    // Counted on the source size, 4 bytes read and 4 written per pixel, whatever the size of the
    // result: halving and doubling report by the same 192,000,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 8);
}

void Rotate_ours(benchmark::State& s) {
    // One outside value for the one plane, equal to the border value 0.0 of the peer.
    const double outside[1] = {0.0};
    RunOurs<CImgRotate>(s, [&](CImgRotate& op) { op.Do(30.0, outside, &Source(), 0, CInterp::BILINEAR, 0); });
}
void Rotate_opencv(benchmark::State& s) {
    cv::Mat out;
    // OpenCV takes positive angles as counter-clockwise, so -30 turns clockwise about (3000,
    // 2000). The output keeps the source size, which cuts the turned corners off.
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kWidth / 2, kHeight / 2), -30.0, 1.0);
    for (auto _ : s) cv::warpAffine(Plane(), out, m, Plane().size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0.0);
}
void Halve_ours(benchmark::State& s) {
    RunOurs<CImgResolution>(
        s, [](CImgResolution& op) { op.DoChange(&Source(), kWidth / 2, kHeight / 2, CInterp::BILINEAR, 0); });
}
void Halve_opencv(benchmark::State& s) {
    // The first iteration allocates out; later ones find the size and type unchanged and reuse it.
    cv::Mat out;
    for (auto _ : s) cv::resize(Plane(), out, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_LINEAR);
}
void Double_ours(benchmark::State& s) {
    RunOurs<CImgResolution>(
        s, [](CImgResolution& op) { op.DoChange(&Source(), kWidth * 2, kHeight * 2, CInterp::BILINEAR, 0); });
}
void Double_opencv(benchmark::State& s) {
    cv::Mat out;
    for (auto _ : s) cv::resize(Plane(), out, cv::Size(kWidth * 2, kHeight * 2), 0, 0, cv::INTER_LINEAR);
}
// The peer derives its ROI from this rectangle, so a change here reaches both sides. Its height is
// 3500 - 500 = 3000 rows.
const CRect kCrop{1000, 500, 5000, 3500};
void Crop_ours(benchmark::State& s) {
    RunOurs<CImgCrop>(s, [](CImgCrop& op) { op.Do(kCrop, &Source(), 0); });
}
void Crop_opencv(benchmark::State& s) {
    cv::Mat out;
    for (auto _ : s) Plane()(cv::Rect(kCrop.left, kCrop.top, kCrop.Width(), kCrop.bottom - kCrop.top)).copyTo(out);
}
void FlipUpDown_ours(benchmark::State& s) {
    RunOurs<CImgFlip>(s, [](CImgFlip& op) { op.Do(CImgFlip::UPDOWN, &Source(), 0); });
}
void FlipUpDown_opencv(benchmark::State& s) {
    cv::Mat out(Plane().size(), CV_32F);
    // Flip code 0 reverses the order of the rows, so row 0 goes to row 3999; the 1 in
    // Mirror_opencv reverses the columns.
    for (auto _ : s) cv::flip(Plane(), out, 0);
}
void Mirror_ours(benchmark::State& s) {
    RunOurs<CImgFlip>(s, [](CImgFlip& op) { op.Do(CImgFlip::MIRROR, &Source(), 0); });
}
void Mirror_opencv(benchmark::State& s) {
    cv::Mat out(Plane().size(), CV_32F);
    for (auto _ : s) cv::flip(Plane(), out, 1);
}
void Roll_ours(benchmark::State& s) {
    RunOurs<CImgScroll>(s, [](CImgScroll& op) { op.Do(1234, 1, &Source(), 0); });
}
void Roll_opencv(benchmark::State& s) {
    // Allocated up front, because the copies below write through ROI headers of out and need its
    // memory to exist.
    cv::Mat out(Plane().size(), CV_32F);
    const int k = 1234;
    for (auto _ : s) {
        // Columns 0 to 4765 move right by 1234, then the last 1234 columns wrap round to the left
        // edge. The widths 4766 and 1234 add up to the full 6000.
        Plane()(cv::Rect(0, 0, kWidth - k, kHeight)).copyTo(out(cv::Rect(k, 0, kWidth - k, kHeight)));
        Plane()(cv::Rect(kWidth - k, 0, k, kHeight)).copyTo(out(cv::Rect(0, 0, k, kHeight)));
    }
}

}  // namespace

// UseRealTime reports by wall clock, since CPU time of the calling thread would miss work done in
// other threads. Registering the two of a pair together also runs them one after the other.
BENCHMARK(Rotate_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotate_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Halve_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Halve_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Double_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Double_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Crop_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Crop_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FlipUpDown_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FlipUpDown_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mirror_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mirror_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Roll_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Roll_opencv)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
