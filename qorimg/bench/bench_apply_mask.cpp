// ApplyMask through a window mask over a 6000 x 4000 three-plane float
// image, whole image and a partial rectangle, on the kernel path (planes in
// one block), the SSE line path and the serial line path, against the same
// blend as OpenCV subtract/multiply/add in the same run; at the end the
// numpy float32 expression (bench_apply_mask_numpy.py) is timed once and
// the ratios are printed.
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include "qorcim/VmManager.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3;

class BlendImage : public CZylImage {
public:
    using CZylImage::ApplyMask_Do0;
    using CZylImage::ApplyMask_Do0_x;
    using CZylImage::CZylImage;
};

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    return lumivex::test::MakeFixedMemoryManager(policy, 8000);  // MB: nothing swaps
}

std::shared_ptr<BlendImage> Image(const std::shared_ptr<CVmManager>& m, int planes, float lo, float hi, int seed) {
    auto image = std::make_shared<BlendImage>(m, DataTypeReal32, kWidth, kHeight, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < kHeight; ++y) {
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < kWidth; ++x) line[x] = d(rng);
        }
    return image;
}

struct Data {
    explicit Data(CVmManager::AllocationPolicy policy) : m(Manager(policy)) {
        p = Image(m, kPlanes, 0, 1000, 1);
        s = Image(m, kPlanes, 0, 1000, 2);
        mask = Image(m, 1, -0.2f, 1.2f, 3);
        mask->SetLevel(0, 0.0, 1.0);
        window.SetMask(nullptr, mask);
    }
    std::shared_ptr<CVmManager> m;
    std::shared_ptr<BlendImage> p, s, mask;
    CImageMask window;
    CImageSelection none;
};

Data& Whole() {
    static Data d(CVmManager::AllocationPolicy::PerPlane);
    return d;
}
Data& Lines() {
    static Data d(CVmManager::AllocationPolicy::FixedSize);
    return d;
}

const CRect kPartial{1000, 500, 5000, 3500};
// arg 0: whole image, 1: partial rectangle.
void BM_ApplyMaskKernel(benchmark::State& state) {
    Data& d = Whole();
    const CRect* rect = state.range(0) ? &kPartial : nullptr;
    for (auto _ : state) d.p->ApplyMask(rect, &d.none, d.s.get(), &d.window, 0, 0);
}

void BM_ApplyMaskSSE(benchmark::State& state) {
    Data& d = Lines();
    const CRect r = state.range(0) ? kPartial : CRect{0, 0, kWidth, kHeight};
    for (auto _ : state) d.p->ApplyMask_Do0_x(d.s.get(), d.mask.get(), r.left, r.right, r.top, r.bottom, 0);
}

void BM_ApplyMaskSerial(benchmark::State& state) {
    Data& d = Lines();
    const CRect r = state.range(0) ? kPartial : CRect{0, 0, kWidth, kHeight};
    for (auto _ : state) d.p->ApplyMask_Do0(d.s.get(), d.mask.get(), r.left, r.right, r.top, r.bottom, 0);
}

// The same blend with OpenCV: w = clip(m, 0, 1), out = s + w (p - s).
void BM_ApplyMaskOpenCV(benchmark::State& state) {
    const cv::Rect r = state.range(0) ? cv::Rect(kPartial.left, kPartial.top, kPartial.Width(), kPartial.Height())
                                      : cv::Rect(0, 0, kWidth, kHeight);
    std::vector<cv::Mat> p(kPlanes), s(kPlanes);
    for (int i = 0; i < kPlanes; ++i) {
        p[i] = cv::Mat(kHeight, kWidth, CV_32F);
        s[i] = cv::Mat(kHeight, kWidth, CV_32F);
        cv::randu(p[i], 0, 1000);
        cv::randu(s[i], 0, 1000);
    }
    cv::Mat m(kHeight, kWidth, CV_32F);
    cv::randu(m, -0.2, 1.2);
    cv::Mat w, diff;
    for (auto _ : state) {
        cv::min(cv::max(m(r), 0.0), 1.0, w);
        for (int i = 0; i < kPlanes; ++i) {
            cv::subtract(p[i](r), s[i](r), diff);
            cv::multiply(diff, w, diff);
            cv::Mat out = p[i](r);
            cv::add(s[i](r), diff, out);
        }
    }
}

}  // namespace

BENCHMARK(BM_ApplyMaskKernel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyMaskSSE)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyMaskSerial)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyMaskOpenCV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // numpy's float32 expression on the same sizes, in the same run.
    std::fputs(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_APPLY_MASK_NUMPY}).out.c_str(), stdout);
    return 0;
}
