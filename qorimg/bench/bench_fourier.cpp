// The Fourier planes and operations against FFTW (single precision,
// FFTW_MEASURE, the same thread count as OpenMP's) and OpenCV in one run,
// the wavelet engine against pywt (bench_fourier_peers.py, run after the
// benchmarks) and the Wiener filter against the same filter written with
// FFTW's real transforms on one thread (the serial transform's count).
// Each peer's time is a benchmark of its own; the table after the runs
// gives ours / peer. The benchmark starts itself again with the short
// OpenMP waits that the program uses (ThreadWaits.h): under libgomp's
// default the workers that end a pass first go on spinning on cores that a
// worker still busy, or another process, needs.
#include "BenchSupport.h"
#include "PeerTimes.h"
#include "ThreadWaits.h"

#include "platform/CLocaleText.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/ImgWavelet.h"
#include "qorimg/ImgWiener.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
// The interpreter that runs the pywt peers, unless the build defines another.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

// Uniform values from 0 up to 1. The same count and seed give the same values, which is how a
// benchmark and its peers get identical input without sharing a buffer.
std::vector<float> Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Times a forward and an inverse transform as one iteration on the object's own plane. Memory and
// input are prepared before the loop, so neither is in the time.
void BM_CFftd_Do_ForwardInverse(benchmark::State& state) {
    const int n = int(state.range(0));
    CFftd f;
    if (!f.Create(n, n)) {
        state.SkipWithError("no memory");
        return;
    }
    // A complex plane of n x n holds 2 n n floats, real and imaginary parts in turn. The copy
    // relies on GetImageAdrA giving the plane as one run without gaps between rows.
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    std::copy(v.begin(), v.end(), reinterpret_cast<float*>(f.GetImageAdrA()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.Do(0, 0));
        benchmark::DoNotOptimize(f.Do(1, 0));
    }
}

// One direction at a time: the same plane transformed again and again (the
// values grow, which costs a float transform nothing).
void BM_CFftd_Do_Forward(benchmark::State& state) {
    // The size comes from the Arg of the registration, 4096 here, which is 128 MiB of
    // single-precision complex values.
    const int n = int(state.range(0));
    CFftd f;
    if (!f.Create(n, n)) {
        state.SkipWithError("no memory");
        return;
    }
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    std::copy(v.begin(), v.end(), reinterpret_cast<float*>(f.GetImageAdrA()));
    for (auto _ : state) benchmark::DoNotOptimize(f.Do(0, 0));
}

void BM_CFftd_Do_Inverse(benchmark::State& state) {
    const int n = int(state.range(0));
    CFftd f;
    if (!f.Create(n, n)) {
        state.SkipWithError("no memory");
        return;
    }
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    std::copy(v.begin(), v.end(), reinterpret_cast<float*>(f.GetImageAdrA()));
    // The first argument chooses the direction: 1 here, 0 in the forward benchmark.
    for (auto _ : state) benchmark::DoNotOptimize(f.Do(1, 0));
}

// Transforms one buffer in place, like the CFftd benchmarks, with the sign of the exponent given
// by the caller.
void FftwOneDirection(benchmark::State& state, int sign) {
    const int n = int(state.range(0));
    fftwf_init_threads();
    // The count holds for plans made after this call, so it has to come after fftwf_init_threads
    // and before the plan.
    fftwf_plan_with_nthreads(omp_get_max_threads());
    auto* buf = fftwf_alloc_complex(std::size_t(n) * n);
    // FFTW_MEASURE tries out algorithms on the buffer itself and overwrites it. The noise must
    // therefore be copied in after the plan is made. The planning time stays outside the loop.
    fftwf_plan plan = fftwf_plan_dft_2d(n, n, buf, buf, sign, FFTW_MEASURE);
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    std::copy(v.begin(), v.end(), reinterpret_cast<float*>(buf));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    // The plan refers to buf, so it is destroyed before the buffer is freed.
    fftwf_destroy_plan(plan);
    fftwf_free(buf);
}

// FFTW's backward transform is the +2 pi i direction of CFftd's forward one.
void BM_Fftwf_Dft2d_Forward(benchmark::State& state) { FftwOneDirection(state, FFTW_BACKWARD); }
void BM_Fftwf_Dft2d_Inverse(benchmark::State& state) { FftwOneDirection(state, FFTW_FORWARD); }

void BM_OpenCv_Dft_Forward(benchmark::State& state) {
    const int n = int(state.range(0));
    cv::setNumThreads(omp_get_max_threads());
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    // The matrix uses v's memory without a copy, so v must outlive it. The const_cast is possible
    // because cv::dft writes to spec and leaves its input alone; each iteration thus transforms
    // the same values.
    cv::Mat m(n, n, CV_32FC2, const_cast<float*>(v.data())), spec;
    for (auto _ : state) {
        // spec is allocated in the first iteration and reused afterwards, since its size and type
        // stay the same.
        cv::dft(m, spec);
        benchmark::DoNotOptimize(spec.data);
    }
}

void BM_OpenCv_Dft_Inverse(benchmark::State& state) {
    const int n = int(state.range(0));
    cv::setNumThreads(omp_get_max_threads());
    const auto v = Noise(std::size_t(n) * n * 2, 1);
    cv::Mat m(n, n, CV_32FC2, const_cast<float*>(v.data())), back;
    for (auto _ : state) {
        // DFT_SCALE divides by the number of elements, 16777216 for 4096 x 4096; the FFTW peers do
        // no such scaling.
        cv::dft(m, back, cv::DFT_INVERSE | cv::DFT_SCALE);
        benchmark::DoNotOptimize(back.data);
    }
}

void BM_Fftwf_Dft2d_ForwardInverse(benchmark::State& state) {
    const int n = int(state.range(0));
    fftwf_init_threads();
    fftwf_plan_with_nthreads(omp_get_max_threads());
    auto* buf = fftwf_alloc_complex(std::size_t(n) * n);
    // Both plans are made before the copy below, because measuring either of them overwrites the
    // shared buffer.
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
        // With DFT_SCALE the pair returns the input up to rounding. It lands in back, so m stays
        // as it was for the next iteration.
        cv::dft(spec, back, cv::DFT_INVERSE | cv::DFT_SCALE);
        benchmark::DoNotOptimize(back.data);
    }
}

// One whole-plane store for every image of the run; nothing swaps.
const std::shared_ptr<CVmManager>& Manager() {
    static const std::shared_ptr<CVmManager> m = [] {
        // The settings have to be complete before Create, which takes the configuration over by
        // std::move.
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

// Draws 200 stars on a background of 10. The seed is fixed and sx and sy are added after the draw,
// so two calls of one size give the same stars displaced. With (3.3, -2.6) a star at (500, 400)
// moves to (503.3, 397.4).
std::unique_ptr<CImgFourier> StarImage(int W, int H, double sx, double sy) {
    auto im = std::make_unique<CImgFourier>();
    // A new CImgFourier has no size of its own here; assigning shape to its CZylImage part gives
    // it the size, the data type and the manager.
    CZylImage shape(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(im.get()) = shape;
    std::mt19937 rng(7);
    // Centres keep a tenth of the size away from the borders, about 102 pixels at 1024, so a shift
    // of a few pixels loses no star and both images show the same set.
    std::uniform_real_distribution<double> px(0.1 * W, 0.9 * W), py(0.1 * H, 0.9 * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) im->SetPixelGrayRaw(x, y, 10.0f, 0);
    for (int s = 0; s < 200; ++s) {
        const double cx = px(rng) + sx, cy = py(rng) + sy;
        // The star is drawn in a window of 11 x 11 pixels around its centre, cut at the image
        // borders. The divisor 4.5 is twice the square of a sigma of 1.5, so at 5 pixels from the
        // centre the peak of 500 has dropped to about 1.9. Adding to the pixel's present value
        // lets overlapping stars sum up.
        for (int y = std::max(0, int(cy) - 5); y < std::min(H, int(cy) + 6); ++y)
            for (int x = std::max(0, int(cx) - 5); x < std::min(W, int(cx) + 6); ++x)
                im->SetPixelGrayRaw(x, y,
                                    im->GetPixelGrayRaw(x, y, 0) +
                                        float(500 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.5)),
                                    0);
    }
    return im;
}

// Copies the image into one row-major run, the layout that a cv::Mat header over plain memory
// expects.
std::vector<float> Plane(const CZylImage& im) {
    std::vector<float> v(std::size_t(im.GetWidth()) * im.GetHeight());
    for (int y = 0; y < im.GetHeight(); ++y)
        for (int x = 0; x < im.GetWidth(); ++x) v[std::size_t(y) * im.GetWidth() + x] = im.GetPixelGrayRaw(x, y, 0);
    return v;
}

void BM_CImgFourier_ShiftMember(benchmark::State& state) {
    const int n = int(state.range(0));
    // b is a with its stars moved by (3.3, -2.6). The dx counter reported after the loop can be
    // held against 3.3 to see that the timed calls measured a shift at all.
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
    // The cache starts empty. The untimed call below passes it once with the same images and
    // arguments, so the loop does not time the first use.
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
    // The window is made once, outside the timing, and so is the copy of both images into plain
    // memory. cv::phaseCorrelate multiplies by the window in each call.
    cv::createHanningWindow(win, ma.size(), CV_32F);
    cv::Point2d shift;
    for (auto _ : state) benchmark::DoNotOptimize(shift = cv::phaseCorrelate(ma, mb, win));
    state.counters["dx"] = shift.x;
}

// The two images differ by a shift of one pixel in x and y and by no rotation. main prints no
// ratio for this benchmark.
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
    // Both outputs have the size of the transform, not of the image: 8192 and 4096 are the next
    // powers of two above 6000 and 4000. phase is built from amp to get the same shape.
    CZylImage amp(Manager(), DataTypeReal32, 8192, 4096, 1, 1.0, 0.0, 1), phase(amp);
    for (auto _ : state) benchmark::DoNotOptimize(img->Do(0, 0, 0, nullptr, &amp, &phase, nullptr, 0));
}

// The peer of the amplitude and phase benchmark: a real transform, followed by a parallel loop
// over the spectrum.
void BM_Fftwf_R2c_AmpPhase(benchmark::State& state) {
    const int W = 8192, H = 4096;
    fftwf_init_threads();
    fftwf_plan_with_nthreads(omp_get_max_threads());
    auto* in = fftwf_alloc_real(std::size_t(W) * H);
    // The transform of real input is conjugate symmetric, so FFTW stores W / 2 + 1 = 4097 of the
    // 8192 columns; the others follow from these.
    auto* out = fftwf_alloc_complex(std::size_t(W / 2 + 1) * H);
    // FFTW takes the slowest dimension first, rows before columns. Making the plan may overwrite
    // in, which is why the noise is copied afterwards. The transform itself leaves in unchanged,
    // so each iteration sees the same input.
    fftwf_plan plan = fftwf_plan_dft_r2c_2d(H, W, in, out, FFTW_MEASURE);
    const auto v = Noise(std::size_t(W) * H, 2);
    std::copy(v.begin(), v.end(), in);
    std::vector<float> amp(std::size_t(W / 2 + 1) * H), ph(amp.size());
    for (auto _ : state) {
        fftwf_execute(plan);
#pragma omp parallel for schedule(static)
        // The index is signed and cast on use. The elements cost about the same, so the static
        // schedule shares them out evenly.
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
        // DFT_COMPLEX_OUTPUT asks for the full complex spectrum of 8192 columns in place of
        // OpenCV's packed form for real input.
        cv::dft(m, spec, cv::DFT_COMPLEX_OUTPUT);
        cv::Mat parts[2];
        // cv::cartToPolar takes the real and the imaginary parts as separate matrices, so the
        // interleaved spectrum is split first, and that cost belongs to the peer's time. Its
        // angles run from 0 to 2 pi, where atan2 gives -pi to pi.
        cv::split(spec, parts);
        cv::cartToPolar(parts[0], parts[1], mag, ang);
        benchmark::DoNotOptimize(mag.data);
    }
}

// Five levels of a 6000 x 4000 plane: the engine's buffer (6016 x 4000),
// Daubechies 2, decomposed and composed with every weight 1.
constexpr int kWaveletLevels = 5;

// Makes the noise buffer for both wavelet benchmarks, in the size that CalcBufferSize reports for
// the area.
std::unique_ptr<CZylImage> WaveletBuffer() {
    CImgWavelet w;
    const CRect area{0, 0, 6000, 4000};
    CRect buffer{};
    // Five halvings need sides divisible by 32: 6000 is raised to 188 * 32 = 6016, while 4000 =
    // 125 * 32 stays. right and bottom serve below as width and height, which supposes a buffer
    // that starts at 0, 0.
    w.CalcBufferSize(&area, kWaveletLevels, &buffer);
    auto b = std::make_unique<CZylImage>(Manager(), DataTypeReal32, buffer.right, buffer.bottom, 1, 1.0, 0.0, 1);
    const auto v = Noise(std::size_t(buffer.right) * buffer.bottom, 3);
    for (int y = 0; y < buffer.bottom; ++y) {
        float* row = b->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        std::copy_n(v.begin() + std::ptrdiff_t(y) * buffer.right, buffer.right, row);
    }
    (void)b->SetLevel(0, 0.0, 1.0);
    return b;
}

// The buffer is both input and output, so a later iteration decomposes what the one before it
// left. Filling it is not timed.
void BM_CImgWavelet_Decomposition(benchmark::State& state) {
    auto buffer = WaveletBuffer();
    CImgWavelet w;
    w.SetDaubechyParams(CImgWavelet::Daubechies2);
    for (auto _ : state) benchmark::DoNotOptimize(w.DoMultiResSubbandDecomposition(buffer.get(), kWaveletLevels, 0));
}

void BM_CImgWavelet_Composition(benchmark::State& state) {
    auto buffer = WaveletBuffer();
    CImgWavelet w;
    w.SetDaubechyParams(CImgWavelet::Daubechies2);
    // One weight per level, and the same vector is passed three times. Its length must follow
    // kWaveletLevels.
    const std::vector<float> ones(kWaveletLevels, 1.0f);
    (void)w.DoMultiResSubbandDecomposition(buffer.get(), kWaveletLevels, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            w.DoMultiResSubbandComposition(buffer.get(), kWaveletLevels, 1.0f, ones, ones, ones, 0));
}

// The Wiener filter of a 3000 x 2000 image (a 4096 x 2048 transform pair).
constexpr int kWienerW = 3000, kWienerH = 2000;

// Do works on the image itself, so the pixels are put back before each iteration; otherwise the
// second one would filter the result of the first.
void BM_CImgWiener_Do(benchmark::State& state) {
    auto img = std::make_unique<CImgWiener>();
    CZylImage shape(Manager(), DataTypeReal32, kWienerW, kWienerH, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(img.get()) = shape;
    const auto v = Noise(std::size_t(kWienerW) * kWienerH, 4);
    for (auto _ : state) {
        // The refill of 6 million floats is kept out of the time. The peer fills its padded
        // buffers inside its timed loop.
        state.PauseTiming();
        for (int y = 0; y < kWienerH; ++y)
            std::copy_n(v.begin() + std::ptrdiff_t(y) * kWienerW, kWienerW,
                        img->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr));
        (void)img->SetLevel(0, 0.0, 1.0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(img->Do(1.5, 0.01, nullptr, 0));
    }
}

// The same filter with FFTW's real transforms: mirrored padding to 4096 x
// 2048, the PSF's and the image's r2c transforms, G conj(H) / (|H|^2 + K)
// and the c2r transform back, on one thread like the serial transform.
void BM_Fftwf_R2c_Wiener(benchmark::State& state) {
    const int W = 4096, H = 2048, Wc = W / 2 + 1;
    fftwf_init_threads();
    // Holds for the plans made below. The call at the end of the function sets the count back,
    // because it is a setting of the whole library and not of one plan.
    fftwf_plan_with_nthreads(1);
    auto* img = fftwf_alloc_real(std::size_t(W) * H);
    auto* psf = fftwf_alloc_real(std::size_t(W) * H);
    auto* G = fftwf_alloc_complex(std::size_t(Wc) * H);
    auto* P = fftwf_alloc_complex(std::size_t(Wc) * H);
    // The three plans share img and G: the image goes from img to G, the filter changes G, and bi
    // writes the result back to img. The buffers need no values yet, since the loop fills them
    // after the planning.
    fftwf_plan fi = fftwf_plan_dft_r2c_2d(H, W, img, G, FFTW_MEASURE);
    fftwf_plan fp = fftwf_plan_dft_r2c_2d(H, W, psf, P, FFTW_MEASURE);
    fftwf_plan bi = fftwf_plan_dft_c2r_2d(H, W, G, img, FFTW_MEASURE);
    const auto v = Noise(std::size_t(kWienerW) * kWienerH, 4);
    // This is 1.5 / sqrt(2), so that the exponent 0.5 r^2 / s^2 below equals r^2 / 1.5^2 and the
    // Gaussian falls to 1/e at a radius of 1.5 pixels.
    const double s = 1.5 / 1.414213562;
    std::vector<float> out(std::size_t(kWienerW) * kWienerH);
    for (auto _ : state) {
        // The padding is rebuilt in each iteration because the inverse transform has overwritten
        // img.
        for (int y = 0; y < H; ++y) {
            // Rows past the end run back from the last one, which is repeated: 2000 reads 1999 and
            // 2047 reads 1952. This holds as long as H is at most twice kWienerH. Columns do the
            // same, from 3000 reading 2999 to 4095 reading 1904.
            const int sy = y < kWienerH ? y : 2 * kWienerH - 1 - y;
            for (int x = 0; x < W; ++x) {
                const int sx = x < kWienerW ? x : 2 * kWienerW - 1 - x;
                img[std::size_t(y) * W + x] = v[std::size_t(sy) * kWienerW + sx] * 255.0f;
                // The PSF is centred on element (0, 0), with its negative half wrapped to the far
                // end: x = 4095 is dx = -1. A centre in the middle of the plane would shift the
                // filtered image.
                const int dx = x > W / 2 ? x - W : x, dy = y > H / 2 ? y - H : y;
                psf[std::size_t(y) * W + x] =
                    float(1000 * 0.5 / 3.14159 * std::exp(-(dx * dx + dy * dy) * 0.5 / (s * s)));
            }
        }
        fftwf_execute(fp);
        fftwf_execute(fi);
        // K is set relative to the largest |H|^2, so it follows the PSF's scale. Where |H|^2
        // equals that maximum the filter gives 1 / 1.01 of the plain inverse; where it is only
        // 0.01 of the maximum, it gives half.
        float hmax = 0;
        for (std::size_t i = 0; i < std::size_t(Wc) * H; ++i)
            hmax = std::max(hmax, P[i][0] * P[i][0] + P[i][1] * P[i][1]);
        const float K = 0.01f * hmax;
        for (std::size_t i = 0; i < std::size_t(Wc) * H; ++i) {
            // The four parts are read before G is written, because both results need the old real
            // and imaginary values.
            const float pr = P[i][0], pi = P[i][1], gr = G[i][0], gi = G[i][1];
            const float d = pr * pr + pi * pi + K;
            // This is the real part of G conj(H), and the next line gives the imaginary part. The
            // test on d avoids a division of zero by zero when the PSF's spectrum and K are both
            // 0.
            G[i][0] = d > 0 ? (gr * pr + gi * pi) / d : 0.0f;
            G[i][1] = d > 0 ? (gi * pr - gr * pi) / d : 0.0f;
        }
        // A complex to real transform in two dimensions destroys its input. That does no harm, as
        // fi writes G anew in the next iteration.
        fftwf_execute(bi);
        // Only the 3000 x 2000 corner is kept; the mirrored margin is dropped. FFTW does not
        // scale, so a transform and its inverse multiply by W H = 8388608, and the division
        // removes that together with the 255 from the padding loop.
        for (int y = 0; y < kWienerH; ++y)
            for (int x = 0; x < kWienerW; ++x)
                out[std::size_t(y) * kWienerW + x] = img[std::size_t(y) * W + x] / (255.0f * float(W) * float(H));
        benchmark::DoNotOptimize(out.data());
    }
    fftwf_destroy_plan(fi);
    fftwf_destroy_plan(fp);
    fftwf_destroy_plan(bi);
    fftwf_free(img);
    fftwf_free(psf);
    fftwf_free(G);
    fftwf_free(P);
    fftwf_plan_with_nthreads(omp_get_max_threads());
}

}  // namespace

// The Arg becomes part of the name, as in BM_CFftd_Do_Forward/4096, and main looks the times up by
// such names. A size changed here has to be changed there too. Each benchmark stands next to its
// peers, so they run close together.
BENCHMARK(BM_CFftd_Do_Forward)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_Dft2d_Forward)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_Dft_Forward)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CFftd_Do_Inverse)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_Dft2d_Inverse)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_Dft_Inverse)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgWavelet_Decomposition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgWavelet_Composition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgWiener_Do)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_R2c_Wiener)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_AmpPhase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_R2c_AmpPhase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_Dft_CartToPolar)->Unit(benchmark::kMillisecond)->UseRealTime();
// Both sizes are timed, but main's table for the transforms reads the 4096 runs.
BENCHMARK(BM_CFftd_Do_ForwardInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fftwf_Dft2d_ForwardInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_Dft_ForwardInverse)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_ShiftMember)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_ShiftStaticCacheHit)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_PhaseCorrelate)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CImgFourier_Rotation)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the benchmarks first and then prints the ratios from the times that the reporter has
// collected. The restart stands at the top because it begins main again.
int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The time of the first run whose name starts with prefix (any
    // arguments), 0 when it did not run.
    auto time = [&](const std::string& prefix) {
        // The prefixes passed for sized benchmarks include the slash and the size. This keeps
        // BM_CFftd_Do_Forward/4096 from matching the ForwardInverse runs.
        for (const auto& [key, value] : reporter.times)
            if (key.rfind(prefix, 0) == 0) return value;
        return 0.0;
    };
    auto ratio = [](const std::string& ours, double a, const std::string& peer, double b) {
        // A time of 0 marks a benchmark that did not run or a peer without a result, and its row
        // is left out. This also rules out a division by zero.
        if (a <= 0 || b <= 0) return;
        std::fputs(lumivex::text::format_c("%-40s %10.1f ms   %-34s %10.1f ms   ours/peer %.2f\n", ours.c_str(), a,
                                           peer.c_str(), b, a / b)
                       .c_str(),
                   stdout);
    };
    std::printf("\n");
    // These three words complete the names of the benchmarks of all three libraries, so a
    // direction added here needs one benchmark for each of them.
    for (const char* dir : {"Forward", "Inverse", "ForwardInverse"}) {
        const std::string ours = std::string("BM_CFftd_Do_") + dir + "/4096";
        ratio(ours, time(ours), "fftwf_plan_dft_2d", time(std::string("BM_Fftwf_Dft2d_") + dir + "/4096"));
        ratio(ours, time(ours), "cv::dft", time(std::string("BM_OpenCv_Dft_") + dir + "/4096"));
    }
    ratio("CImgFourier::Do amplitude/phase", time("BM_CImgFourier_AmpPhase"), "fftwf r2c + magnitude/phase",
          time("BM_Fftwf_R2c_AmpPhase"));
    ratio("CImgFourier::Do amplitude/phase", time("BM_CImgFourier_AmpPhase"), "cv::dft + cartToPolar",
          time("BM_OpenCv_Dft_CartToPolar"));
    for (const char* n : {"/1024", "/4096"}) {
        ratio(std::string("CalcShiftByPOC member") + n, time(std::string("BM_CImgFourier_ShiftMember") + n),
              "cv::phaseCorrelate (Hanning)", time(std::string("BM_OpenCv_PhaseCorrelate") + n));
        ratio(std::string("CalcShiftByPOC static, cache hit") + n,
              time(std::string("BM_CImgFourier_ShiftStaticCacheHit") + n), "cv::phaseCorrelate (Hanning)",
              time(std::string("BM_OpenCv_PhaseCorrelate") + n));
    }
    ratio("CImgWiener::Do 3000 x 2000", time("BM_CImgWiener_Do"), "fftwf r2c Wiener, 1 thread",
          time("BM_Fftwf_R2c_Wiener"));
    // The Python peers start only now, so they do not compete with the timed benchmarks for the
    // cores.
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_FOURIER_PEERS);
    auto peer = [&](const char* name) {
        const auto it = peers.find(name);
        // A name that the peers did not report counts as 0, which makes ratio skip its row.
        return it == peers.end() ? 0.0 : it->second;
    };
    ratio("wavelet decomposition, 5 levels", time("BM_CImgWavelet_Decomposition"), "pywt.wavedec2 db2",
          peer("pywt_wavedec2"));
    ratio("wavelet composition, 5 levels", time("BM_CImgWavelet_Composition"), "pywt.waverec2 db2",
          peer("pywt_waverec2"));
    benchmark::Shutdown();
    return 0;
}
