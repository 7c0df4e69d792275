// qorimg's filter kernels, both builds called directly in the same run,
// against OpenCV on 6000 x 4000 float32 planes: the separable blur (sigma 1,
// 3, 10) against cv::sepFilter2D (CV_32F, BORDER_REFLECT_101) and
// cv::GaussianBlur; the thresholded blur against sepFilter2D plus the
// threshold blend in OpenCV arithmetic; the digital development against
// sepFilter2D plus the curve; the six-band unsharp mask against six
// GaussianBlur and addWeighted; star enhancement and the starry mask against
// GaussianBlur, filter2D (the Laplacian), threshold and GaussianBlur; on a
// 4096 x 4096 spectrum the log-polar resampling against cv::warpPolar with
// WARP_POLAR_LOG (another parametrisation, for scale) and the logarithmic
// tone against cv::log. After the run the program prints each kernel's time
// over its peer's (and over GaussianBlur's for the blurs) and the AVX
// build's over the SSE4.1 build's. Both sides use 8 threads unless
// HL_NUM_THREADS says otherwise.
#include <HalideBuffer.h>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "apply_filter_float.h"
#include "apply_filter_with_threshold_float.h"
#include "digital_developing_simple_float.h"
#include "log_tone_float.h"
#include "star_enhance_float.h"
#include "stary_mask_float.h"
#include "sub_band_unsharp_mask_float.h"
#include "to_log_polar_float.h"

#include "BenchSupport.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;
using I = int32_t;
using F = float;
using D = double;

// The types follow the kernel's C argument order. Call picks between the two functions of each row
// by their suffixes, _avx and _sse41, so a kernel whose arguments change needs its row here
// changed with it.
LUMIVEX_KERNEL_BUILDS(apply_filter_float, B, B, I, B)
LUMIVEX_KERNEL_BUILDS(apply_filter_with_threshold_float, B, B, I, F, F, F, F, B)
LUMIVEX_KERNEL_BUILDS(digital_developing_simple_float, B, B, I, D, D, D, D, D, B)
LUMIVEX_KERNEL_BUILDS(sub_band_unsharp_mask_float, B, B, B, B, B, B, B, F, F, F, F, F, F, I, I, I, I, I, I, F, F, F, F,
                      F, F, bool, F, B)
LUMIVEX_KERNEL_BUILDS(star_enhance_float, B, B, I, B, I, F, F, F, B)
LUMIVEX_KERNEL_BUILDS(stary_mask_float, B, B, I, F, F, F, B, I, F, B)
LUMIVEX_KERNEL_BUILDS(to_log_polar_float, B, F, F, F, F, B)
LUMIVEX_KERNEL_BUILDS(log_tone_float, F, B)

namespace {

using HBuf = Halide::Runtime::Buffer<float>;

constexpr int kWidth = 6000, kHeight = 4000, kSpectrum = 4096;

// A sky: noise around 1000 with stars of up to 60000.
std::vector<float> Sky(int w, int h, uint32_t seed) {
    // The size is widened before the multiplication, so large planes are counted in size_t and not
    // in int.
    std::vector<float> v(size_t(w) * h);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(1000.0f, 30.0f);
    // About one sample in 500 becomes a star. Its level is 60000 times 0 to 999 thousandths, so a
    // draw of 500 gives 30000 and the top is 59940; some stars therefore lie below the noise.
    for (float& s : v) s = rng() % 500 == 0 ? 60000.0f * float(rng() % 1000) / 1000.0f : noise(rng);
    return v;
}

// The caller's Gaussian taps: radius max(1, trunc(2.8 sigma + 1)),
// normalised by their float32 sum.
std::vector<float> Gaussian(double sigma) {
    // Sigma 1 gives int(3.8) = 3 and 7 taps, sigma 3 gives int(9.4) = 9 and 19 taps, sigma 10
    // gives 29 and 59 taps. The count is odd for each sigma, so the callers get the radius back as
    // size() / 2.
    const int R = std::max(1, int(2.8 * sigma + 1.0));
    std::vector<float> t;
    float sum = 0;
    // The sum adds the taps after their rounding to float, so the division below normalises the
    // values actually stored and not the exact exponentials.
    for (int j = -R; j <= R; ++j) sum += t.emplace_back(float(std::exp(-double(j * j) / (2.0 * sigma * sigma))));
    for (float& v : t) v /= sum;
    return t;
}

// Members are initialised in the order of their declaration: in must stay ahead of out, and
// spectrum ahead of polar, because the second takes its size from the first.
struct Data {
    std::vector<float> in = Sky(kWidth, kHeight, 1), out = std::vector<float>(in.size());
    // A spectrum row holds 2 * kSpectrum floats, that is kSpectrum interleaved pairs. Call wraps
    // it as a buffer with an innermost extent of 2, RunOpenCv as a two-channel matrix.
    std::vector<float> spectrum = Sky(2 * kSpectrum, kSpectrum, 2), polar = std::vector<float>(spectrum.size());
    std::vector<float> g1 = Gaussian(1), g3 = Gaussian(3), g10 = Gaussian(10);
    // The six radii come out as 2, 3, 5, 6, 9 and 12.
    std::vector<float> bands[6] = {Gaussian(0.5), Gaussian(1), Gaussian(1.5), Gaussian(2), Gaussian(3), Gaussian(4)};
};

// The planes are built at the first call and then kept to the end of the process. Kernels and
// OpenCV rows read the same input and share the output plane, so a result lasts only until the
// next row writes.
Data& Shared() {
    static Data d;
    return d;
}

enum Build { kAvx, kSse41 };
// The row macros paste these names both into Kernel::name and into the benchmark's name, and main
// lists them again as strings for the ratios. A renamed or added entry has to match in all three
// places.
enum class Kernel {
    Filter1,
    Filter3,
    Filter10,
    Threshold,
    Develop,
    SubBand,
    StarEnhance,
    StaryMask,
    LogPolar,
    LogTone
};

// The blur's thresholds and the development's curve, as the callers form
// them for a plane of levels 0 .. 65535.
constexpr float kDarkMin = 300.0f, kDark = 900.0f, kHigh = 40000.0f, kHighMax = 50000.0f;
// The curve is (src - min) * kMul / (255 * (f - min) / range + kA), mixed with the source by
// kStrength. Where source and blur are both 1000, the divisor is 3.89 + 20, the quotient about
// 5023 and the result 0.2 * 1000 + 0.8 * 5023, about 4218.
constexpr double kLevelMin = 0.0, kLevelRange = 65535.0, kStrength = 0.8, kA = 20.0, kMul = 120.0;

// Any kernel other than Filter1 and Filter3 gets the sigma 10 taps, so this is meant for the three
// blur rows alone. The reference is not const because the buffer wrapper takes a mutable pointer.
std::vector<float>& FilterTaps(Kernel k) {
    Data& d = Shared();
    return k == Kernel::Filter1 ? d.g1 : k == Kernel::Filter3 ? d.g3 : d.g10;
}

// Runs one kernel once in the chosen build and returns the kernel's own status. The buffers are
// views on the shared planes: they copy no pixels and own nothing, so Data has to outlive them.
int Call(Kernel k, Build b) {
    const bool avx = b == kAvx;
    Data& d = Shared();
    // Halide's first extent is the one with stride 1, so the width comes first; OpenCV's matrices
    // below take the rows first.
    HBuf in(d.in.data(), kWidth, kHeight), out(d.out.data(), kWidth, kHeight);
    HBuf g1(d.g1.data(), int(d.g1.size())), g3(d.g3.data(), int(d.g3.size()));
    switch (k) {
        case Kernel::Filter1:
        case Kernel::Filter3:
        case Kernel::Filter10: {
            std::vector<float>& t = FilterTaps(k);
            HBuf w(t.data(), int(t.size()));
            // Both builds have one signature, so the conditional picks a function and the argument
            // list is written once. The radius passed must agree with the taps: 59 taps give 59 /
            // 2 = 29.
            return (avx ? apply_filter_float_avx : apply_filter_float_sse41)(in, w, int(t.size() / 2), out);
        }
        case Kernel::Threshold:
            return (avx ? apply_filter_with_threshold_float_avx : apply_filter_with_threshold_float_sse41)(
                in, g3, int(d.g3.size() / 2), kDark, kDarkMin, kHigh, kHighMax, out);
        case Kernel::Develop:
            return (avx ? digital_developing_simple_float_avx : digital_developing_simple_float_sse41)(
                in, g3, int(d.g3.size() / 2), kLevelMin, kLevelRange, kStrength, kA, kMul, out);
        case Kernel::SubBand: {
            // The kernel receives pointers to the descriptors in this vector, so it must be
            // complete before the call and must not grow during it.
            std::vector<HBuf> w;
            for (std::vector<float>& t : d.bands) w.emplace_back(t.data(), int(t.size()));
            auto r = [&](int i) { return int(d.bands[i].size() / 2); };
            // Besides the four limits the kernel takes the widths of the two ramps, here 900 - 300
            // = 600 and 50000 - 40000 = 10000. They are derived from the same constants so that
            // they can't drift apart from the limits.
            return (avx ? sub_band_unsharp_mask_float_avx : sub_band_unsharp_mask_float_sse41)(
                in, w[0], w[1], w[2], w[3], w[4], w[5], 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, r(0), r(1), r(2), r(3),
                r(4), r(5), kDark, kDarkMin, kDark - kDarkMin, kHigh, kHighMax, kHighMax - kHigh, true, 0.5f, out);
        }
        case Kernel::StarEnhance:
            // The values mirror the OpenCV row: sigma 1 first, the Laplacian cut at 200, sigma 3
            // second, and 0.8 as the share added to the source.
            return (avx ? star_enhance_float_avx : star_enhance_float_sse41)(
                in, g1, int(d.g1.size() / 2), g3, int(d.g3.size() / 2), 0.8f, 200.0f, 0.0f, out);
        case Kernel::StaryMask:
            return (avx ? stary_mask_float_avx : stary_mask_float_sse41)(in, g1, int(d.g1.size() / 2), 0.0f, 65535.0f,
                                                                         200.0f, g3, int(d.g3.size() / 2), 1.5f, out);
        case Kernel::LogPolar: {
            HBuf src(d.spectrum.data(), 2, kSpectrum, kSpectrum), dst(d.polar.data(), 2, kSpectrum, kSpectrum);
            const float rhoStart = std::log(1.0f + 1.0f);
            // The step divides the span from log 2 to log 2047.5 into 4096 parts, about 0.00169
            // each. Index 4095 thus ends one step short of log 2047.5, within the half side of
            // 2048.
            const float dRho = (std::log(float(kSpectrum / 2) - 0.5f) - rhoStart) / float(kSpectrum);
            return (avx ? to_log_polar_float_avx : to_log_polar_float_sse41)(src, rhoStart, dRho, 0.0f,
                                                                             float(M_PI) / kSpectrum, dst);
        }
        case Kernel::LogTone: {
            // This is the one case that passes no separate output buffer; the spectrum is the
            // kernel's only plane.
            HBuf spec(d.spectrum.data(), 2, kSpectrum, kSpectrum);
            return (avx ? log_tone_float_avx : log_tone_float_sse41)(0.0f, spec);
        }
    }
    // Each enumerator returns from its own case, so this is reached only by a value outside the
    // enumeration.
    return -1;
}

void RunKernel(benchmark::State& state, Kernel k, Build b) {
    // The check comes before any AVX code is called; when the helper reports a skip, the row ends
    // here without a timing.
    if (b == kAvx && lumivex::bench::SkipWithoutAvx(state)) return;
    // Builds the input planes outside the timed part, so the first row to run isn't charged for
    // generating them.
    Shared();
    lumivex::bench::TimeKernel(state, [&] { return Call(k, b); });
}

// The threshold rule in OpenCV arithmetic: t kept outside the limits, the
// ramps inside the bands, f between.
void ThresholdBlend(const cv::Mat& t, const cv::Mat& f, cv::Mat& out) {
    // The result is built in layers: the blur everywhere, then the two ramps, then the untouched
    // source. Later copies overwrite earlier ones, so their order decides the outcome.
    cv::Mat diff, r, mixed, keep, dark, high, ramp;
    cv::subtract(f, t, diff);
    out = f.clone();
    cv::compare(t, kDarkMin, keep, cv::CMP_LT);
    cv::bitwise_or(keep, t > kHighMax, keep);
    // This mask also covers t below kDarkMin, where the ramp weight turns negative: t = 150 gives
    // -0.25. Those pixels are put right by the last copy, which restores t.
    cv::compare(t, kDark, dark, cv::CMP_LT);
    cv::compare(t, kHigh, high, cv::CMP_GT);
    cv::subtract(t, kDarkMin, r);
    // The weight rises from 0 at 300 to 1 at 900, so t = 600 gets the midpoint of t and f.
    r *= 1.0 / (kDark - kDarkMin);
    cv::multiply(diff, r, mixed);
    cv::add(t, mixed, mixed);
    mixed.copyTo(out, dark);
    // The mirrored ramp: the weight falls from 1 at 40000 to 0 at 50000, and 45000 again gives one
    // half.
    cv::subtract(kHighMax, t, r);
    r *= 1.0 / (kHighMax - kHigh);
    cv::multiply(diff, r, mixed);
    cv::add(t, mixed, mixed);
    cv::bitwise_and(high, ~dark, ramp);
    mixed.copyTo(out, ramp);
    // Must come last, because it replaces the extrapolated ramp values outside the limits.
    t.copyTo(out, keep);
}

// The stages of star enhancement and the starry mask in OpenCV: Gaussian,
// |Laplacian| cut below the threshold, Gaussian.
void StarStages(const cv::Mat& src, double lastSigma, cv::Mat& f1) {
    // The coefficients add up to zero, so a flat area gives no response and only local contrast
    // passes the threshold.
    static const cv::Mat lap = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    cv::Mat f0, hp;
    cv::GaussianBlur(src, f0, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REFLECT_101);
    cv::filter2D(f0, hp, CV_32F, lap, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    // The absolute value is taken before the cut, so dark dips count like bright peaks.
    // THRESH_TOZERO keeps values above 200 as they are and sets the rest to 0.
    hp = cv::abs(hp);
    cv::threshold(hp, hp, 200.0, 0.0, cv::THRESH_TOZERO);
    // The same radius rule as in Gaussian, so sigma 3 blurs with 19 x 19 as the kernel's g3 does.
    const int R = std::max(1, int(2.8 * lastSigma + 1.0));
    cv::GaussianBlur(hp, f1, cv::Size(2 * R + 1, 2 * R + 1), lastSigma, lastSigma, cv::BORDER_REFLECT_101);
}

// Times the OpenCV counterpart of one kernel. gaussianBlur matters only to the blur rows, where it
// chooses GaussianBlur instead of sepFilter2D.
void RunOpenCv(benchmark::State& state, Kernel k, bool gaussianBlur) {
    Data& d = Shared();
    const cv::Mat src(kHeight, kWidth, CV_32F, d.in.data());
    // The header already has the size and type of the results, so OpenCV writes into the shared
    // output plane instead of allocating another.
    cv::Mat dst(kHeight, kWidth, CV_32F, d.out.data());
    cv::Mat f, tmp, sum;
    // The first plane of the pairs is split off before the loop, because the polar and logarithm
    // rows work on a single channel and the split isn't part of their time.
    const cv::Mat real = [&] {
        cv::Mat planes[2];
        cv::split(cv::Mat(kSpectrum, kSpectrum, CV_32FC2, d.spectrum.data()), planes);
        return planes[0];
    }();
    cv::Mat polar(kSpectrum, kSpectrum, CV_32F);
    for (auto _ : state) {
        switch (k) {
            case Kernel::Filter1:
            case Kernel::Filter3:
            case Kernel::Filter10: {
                const std::vector<float>& t = FilterTaps(k);
                if (gaussianBlur) {
                    const double sigma = k == Kernel::Filter1 ? 1 : k == Kernel::Filter3 ? 3 : 10;
                    cv::GaussianBlur(src, dst, cv::Size(int(t.size()), int(t.size())), sigma, sigma,
                                     cv::BORDER_REFLECT_101);
                } else {
                    // The matrix constructor wants a mutable pointer; the filter only reads the
                    // taps, so the cast changes nothing.
                    const cv::Mat kern(1, int(t.size()), CV_32F, const_cast<float*>(t.data()));
                    cv::sepFilter2D(src, dst, CV_32F, kern, kern, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
                }
                break;
            }
            case Kernel::Threshold: {
                const cv::Mat kern(1, int(d.g3.size()), CV_32F, d.g3.data());
                cv::sepFilter2D(src, f, CV_32F, kern, kern, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
                ThresholdBlend(src, f, tmp);
                break;
            }
            case Kernel::Develop: {
                const cv::Mat kern(1, int(d.g3.size()), CV_32F, d.g3.data());
                cv::sepFilter2D(src, f, CV_32F, kern, kern, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
                cv::Mat den, q;
                // Scale and offset are folded into one conversion: the divisor is 255 * (f - min)
                // / range + kA. The next line forms (src - min) * kMul in the same way.
                f.convertTo(den, CV_32F, 255.0 / kLevelRange, kA - 255.0 * kLevelMin / kLevelRange);
                src.convertTo(q, CV_32F, 255.0 * kMul / 255.0, -kLevelMin * kMul);
                cv::divide(q, den, q);
                cv::addWeighted(src, 1.0 - kStrength, q, kStrength, kStrength * kLevelMin, dst);
                break;
            }
            case Kernel::SubBand: {
                sum = cv::Mat::zeros(kHeight, kWidth, CV_32F);
                for (const std::vector<float>& t : d.bands) {
                    // The blur gets the tap count of the band and a sigma of radius / 2.8, so
                    // radius 9 runs 19 taps with sigma 3.21. The size, not the sigma, sets the
                    // amount of work.
                    const double sigma = double(t.size() / 2);
                    cv::GaussianBlur(src, f, cv::Size(int(t.size()), int(t.size())), sigma / 2.8, sigma / 2.8,
                                     cv::BORDER_REFLECT_101);
                    // 1.5 src - 0.5 f equals src + 0.5 (src - f), an unsharp mask of amount 0.5 as
                    // passed to the kernel; the six results are averaged after the loop.
                    cv::addWeighted(src, 1.5, f, -0.5, 0.0, tmp);
                    sum += tmp;
                }
                sum.convertTo(dst, CV_32F, 1.0 / 6.0);
                break;
            }
            case Kernel::StarEnhance:
                StarStages(src, 3.0, f);
                cv::scaleAdd(f, 0.8, src, dst);
                break;
            case Kernel::StaryMask:
                cv::min(src, 65535.0, tmp);
                cv::max(tmp, 0.0, tmp);
                StarStages(tmp, 3.0, f);
                f.convertTo(dst, CV_32F, 1.5, 0.0);
                break;
            case Kernel::LogPolar:
                cv::warpPolar(real, polar, polar.size(), cv::Point2f(kSpectrum / 2.0f, kSpectrum / 2.0f),
                              kSpectrum / 2.0, cv::INTER_LINEAR + cv::WARP_POLAR_LOG);
                break;
            case Kernel::LogTone:
                cv::add(real, 1.0, tmp);
                cv::log(tmp, tmp);
                break;
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(cv::getNumThreads()) + " threads");
}

}  // namespace

// Defines and registers three rows for one kernel. Wall-clock time is used because the work is
// spread over threads, which the main thread's CPU time would not show. The suffix _OpenCv is what
// main looks for when it forms the ratios.
#define LUMIVEX_FILTER_ROW(name, iterations)                                                            \
    void BM_##name##_Avx(benchmark::State& s) { RunKernel(s, Kernel::name, kAvx); }                     \
    void BM_##name##_Sse41(benchmark::State& s) { RunKernel(s, Kernel::name, kSse41); }                 \
    void BM_##name##_OpenCv(benchmark::State& s) { RunOpenCv(s, Kernel::name, false); }                 \
    BENCHMARK(BM_##name##_Avx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);   \
    BENCHMARK(BM_##name##_Sse41)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations); \
    BENCHMARK(BM_##name##_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
#define LUMIVEX_GAUSSIAN_PEER(name, iterations)                                          \
    void BM_##name##_Gaussian(benchmark::State& s) { RunOpenCv(s, Kernel::name, true); } \
    BENCHMARK(BM_##name##_Gaussian)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);

LUMIVEX_FILTER_ROW(Filter1, 10)
LUMIVEX_GAUSSIAN_PEER(Filter1, 10)
LUMIVEX_FILTER_ROW(Filter3, 10)
LUMIVEX_GAUSSIAN_PEER(Filter3, 10)
LUMIVEX_FILTER_ROW(Filter10, 5)
LUMIVEX_GAUSSIAN_PEER(Filter10, 5)
LUMIVEX_FILTER_ROW(Threshold, 10)
LUMIVEX_FILTER_ROW(Develop, 10)
LUMIVEX_FILTER_ROW(SubBand, 5)
LUMIVEX_FILTER_ROW(StarEnhance, 5)
LUMIVEX_FILTER_ROW(StaryMask, 5)
LUMIVEX_FILTER_ROW(LogPolar, 5)
LUMIVEX_FILTER_ROW(LogTone, 10)

int main(int argc, char** argv) {
    // Set before any row runs, so that OpenCV uses the thread count the helper gives for the
    // kernels.
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratios need all rows finished, so they are printed from what the reporter collected and not
    // while the rows run.
    lumivex::bench::PrintRatios(reporter, "OpenCv", "opencv",
                                {"Filter1", "Filter3", "Filter10", "Threshold", "Develop", "SubBand", "StarEnhance",
                                 "StaryMask", "LogPolar", "LogTone"},
                                2);
    lumivex::bench::PrintRatios(reporter, "Gaussian", "gaussblur", {"Filter1", "Filter3", "Filter10"}, 2);
    benchmark::Shutdown();
    return 0;
}
