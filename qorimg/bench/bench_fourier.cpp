// The Fourier planes and operations against FFTW (single precision,
// FFTW_MEASURE, the same thread count as OpenMP's) and OpenCV in one run.
// Each peer's time is a benchmark of its own; the ratio is ours / peer.
#include "qorimg/Fftd.h"
#include "qorimg/ImgFourier.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

std::vector<float> Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

void BM_CFftd_Do_ForwardInverse(benchmark::State& state) {
    const int n = int(state.range(0));
    CFftd f;
    if (!f.Create(n, n)) {
        state.SkipWithError("no memory");
        return;
    }
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    std::copy(v.begin(), v.end(), reinterpret_cast<float*>(f.GetImageAdrA()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.Do(0, 0));
        benchmark::DoNotOptimize(f.Do(1, 0));
    }
}

void BM_Fftwf_Dft2d_ForwardInverse(benchmark::State& state) {
    const int n = int(state.range(0));
    fftwf_init_threads();
    fftwf_plan_with_nthreads(omp_get_max_threads());
    auto* buf = fftwf_alloc_complex(std::size_t(n) * n);
    fftwf_plan fwd = fftwf_plan_dft_2d(n, n, buf, buf, FFTW_BACKWARD, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_2d(n, n, buf, buf, FFTW_FORWARD, FFTW_MEASURE);
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    std::copy(v.begin(), v.end(), reinterpret_cast<float*>(buf));
    for (auto _ : state) {
        fftwf_execute(fwd);
        fftwf_execute(inv);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    fftwf_free(buf);
}

void BM_OpenCv_Dft_ForwardInverse(benchmark::State& state) {
    const int n = int(state.range(0));
    cv::setNumThreads(omp_get_max_threads());
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    cv::Mat m(n, n, CV_32FC2, const_cast<float*>(v.data())), spec, back;
    for (auto _ : state) {
        cv::dft(m, spec);
        cv::dft(spec, back, cv::DFT_INVERSE | cv::DFT_SCALE);
        benchmark::DoNotOptimize(back.data);
    }
}

// One whole-plane store for every image of the run; nothing swaps.
const std::shared_ptr<CVmManager>& Manager() {
    static const std::shared_ptr<CVmManager> m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->memory_ratio = 0;
        c->min_memory_size = 6000;  // MB
        c->avail_phys_memory = false;
        auto mm = CVmManager::Create(std::move(c));
        mm->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        return mm;
    }();
    return m;
}

std::unique_ptr<CImgFourier> StarImage(int W, int H, double sx, double sy) {
    auto im = std::make_unique<CImgFourier>();
    CZylImage shape(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(im.get()) = shape;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> px(0.1 * W, 0.9 * W), py(0.1 * H, 0.9 * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) im->SetPixelGrayRaw(x, y, 10.0f, 0);
    for (int s = 0; s < 200; ++s) {
        const double cx = px(rng) + sx, cy = py(rng) + sy;
        for (int y = std::max(0, int(cy) - 5); y < std::min(H, int(cy) + 6); ++y)
            for (int x = std::max(0, int(cx) - 5); x < std::min(W, int(cx) + 6); ++x)
                im->SetPixelGrayRaw(x, y,
                                    im->GetPixelGrayRaw(x, y, 0) +
                                        float(500 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.5)),
                                    0);
    }
    return im;
}

std::vector<float> Plane(const CZylImage& im) {
    std::vector<float> v(std::size_t(im.GetWidth()) * im.GetHeight());
    for (int y = 0; y < im.GetHeight(); ++y)
        for (int x = 0; x < im.GetWidth(); ++x) v[std::size_t(y) * im.GetWidth() + x] = im.GetPixelGrayRaw(x, y, 0);
    return v;
}

void BM_CImgFourier_ShiftMember(benchmark::State& state) {
    const int n = int(state.range(0));
    auto a = StarImage(n, n, 0, 0), b = StarImage(n, n, 3.3, -2.6);
    double dx = 0, dy = 0, peak = 0;
    int w = 0, h = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(a->CalcShiftByPOC(b.get(), nullptr, 0.0, nullptr, dx, dy, peak, w, h, 0, nullptr));
    state.counters["dx"] = dx;
}

void BM_CImgFourier_ShiftStaticCacheHit(benchmark::State& state) {
    const int n = int(state.range(0));
    auto a = StarImage(n, n, 0, 0), b = StarImage(n, n, 3.3, -2.6);
    double dx = 0, dy = 0, peak = 0;
    int w = 0, h = 0;
    std::unique_ptr<CFftdCache> cache;
    (void)CImgFourier::CalcShiftByPOC(b.get(), a.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CImgFourier::CalcShiftByPOC(b.get(), a.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0));
    state.counters["dx"] = dx;
}

void BM_OpenCv_PhaseCorrelate(benchmark::State& state) {
    const int n = int(state.range(0));
    cv::setNumThreads(omp_get_max_threads());
    auto a = StarImage(n, n, 0, 0), b = StarImage(n, n, 3.3, -2.6);
    const auto va = Plane(*a), vb = Plane(*b);
    cv::Mat ma(n, n, CV_32F, const_cast<float*>(va.data())), mb(n, n, CV_32F, const_cast<float*>(vb.data())), win;
    cv::createHanningWindow(win, ma.size(), CV_32F);
    cv::Point2d shift;
    for (auto _ : state) benchmark::DoNotOptimize(shift = cv::phaseCorrelate(ma, mb, win));
    state.counters["dx"] = shift.x;
}

void BM_CImgFourier_Rotation(benchmark::State& state) {
    const int n = int(state.range(0));
    auto a = StarImage(n, n, 0, 0), b = StarImage(n, n, 1, 1);
    double angle = 0;
    int w = 0, h = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(a->CalcRotByRIPOC(b.get(), nullptr, nullptr, nullptr, angle, w, h, 0));
}

// Amplitude and phase of a 6000 x 4000 plane (an 8192 x 4096 transform).
void BM_CImgFourier_AmpPhase(benchmark::State& state) {
    const int W = 6000, H = 4000;
    auto img = std::make_unique<CImgFourier>();
    CZylImage shape(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(img.get()) = shape;
    CZylImage amp(Manager(), DataTypeReal32, 8192, 4096, 1, 1.0, 0.0, 1), phase(amp);
    for (auto _ : state) benchmark::DoNotOptimize(img->Do(0, 0, 0, nullptr, &amp, &phase, nullptr, 0));
}

void BM_Fftwf_R2c_AmpPhase(benchmark::State& state) {
    const int W = 8192, H = 4096;
    fftwf_init_threads();
    fftwf_plan_with_nthreads(omp_get_max_threads());
    auto* in = fftwf_alloc_real(std::size_t(W) * H);
    auto* out = fftwf_alloc_complex(std::size_t(W / 2 + 1) * H);
    fftwf_plan plan = fftwf_plan_dft_r2c_2d(H, W, in, out, FFTW_MEASURE);
    const auto v = Noise(std::size_t(W) * H, 2);
    std::copy(v.begin(), v.end(), in);
    std::vector<float> amp(std::size_t(W / 2 + 1) * H), ph(amp.size());
    for (auto _ : state) {
        fftwf_execute(plan);
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < (long long)amp.size(); ++i) {
            amp[std::size_t(i)] = std::hypot(out[i][0], out[i][1]);
            ph[std::size_t(i)] = std::atan2(out[i][1], out[i][0]);
        }
        benchmark::DoNotOptimize(amp.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void BM_OpenCv_Dft_CartToPolar(benchmark::State& state) {
    const int W = 8192, H = 4096;
    cv::setNumThreads(omp_get_max_threads());
    const auto v = Noise(std::size_t(W) * H, 2);
    cv::Mat m(H, W, CV_32F, const_cast<float*>(v.data())), spec, mag, ang;
    for (auto _ : state) {
        cv::dft(m, spec, cv::DFT_COMPLEX_OUTPUT);
        cv::Mat parts[2];
        cv::split(spec, parts);
        cv::cartToPolar(parts[0], parts[1], mag, ang);
        benchmark::DoNotOptimize(mag.data);
    }
}

}  // namespace

BENCHMARK(BM_CImgFourier_AmpPhase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_R2c_AmpPhase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_Dft_CartToPolar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CFftd_Do_ForwardInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_Dft2d_ForwardInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_Dft_ForwardInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_ShiftMember)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_ShiftStaticCacheHit)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_PhaseCorrelate)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_Rotation)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
