// Background smoothing, user kernels, contours and the non-local means,
// each against OpenCV in the same run:
// - Custom 5 x 5 with dark and highlight thresholds on a 6000 x 4000 plane
//   (another size by LUMIVEX_BENCH_SIZE=WxH), whole-plane and block-wise
//   memory, against cv::filter2D with the same band blend in OpenCV
//   arithmetic;
// - BkgSmooth sigma 3 against cv::GaussianBlur (the same 19-tap kernel)
//   with the same limit and blend in OpenCV arithmetic;
// - ContourFilter step 10 (bench_filter_misc_ops_peers.py times its numpy
//   model, for scale);
// - the own grey engine on 512 x 512 (S 7, T 21) against the pipeline
//   engine and cv::fastNlMeansDenoising on 8-bit data (another algorithm,
//   for scale);
// - NlMeansDenoise (grey) and LabDenoise (colour, with its Lab image) on
//   2048 x 2048 (LUMIVEX_BENCH_NLM_SIZE=N) with the pipeline engines.
// After the run the program prints each row's time over its peer's. All
// threads unless LUMIVEX_BENCH_THREADS gives a count, which both sides use.
#include "../filter/NlMeansEngines.h"
#include "ThreadWaits.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/KernelRuntime.h"
#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

// The engines are the library's own; the benchmark reaches them here.
struct ImgFilterMiscEngineAccess {
    // Both wrappers take the window sizes in the order S, T, so the rows can pass the same numbers
    // to either engine.
    static cv::Mat Grey(CImgFilterMisc& m, const cv::Mat& s, float h, int S, int T) {
        return lumivex::img::filter::fastNlMeansDenoising32F(m, s, h, S, T);
    }
    static cv::Mat Pipeline(CImgFilterMisc& m, const cv::Mat& plane, float h, int S, int T) {
        // This engine works on a region given by its origin and size; the arguments here span the
        // full plane.
        return lumivex::img::filter::fastNlMeansDenoising32FHalide(m, plane, 0, 0, plane.cols, plane.rows, h, S, T);
    }
};

namespace {

// An unset variable gives the fallback, but one that is set to text without a leading number gives
// 8, not the fallback. From "3000x2000" atoi reads 3000, which lets Width use the same helper.
int EnvInt(const char* name, int fallback) {
    const char* s = std::getenv(name);
    return s ? std::max(8, std::atoi(s)) : fallback;
}
int Width() {
    static const int w = EnvInt("LUMIVEX_BENCH_SIZE", 6000);
    return w;
}
int Height() {
    // Without an 'x' in the value the height stays at 4000, even if the width was changed.
    static const int h = [] {
        const char* s = std::getenv("LUMIVEX_BENCH_SIZE");
        const char* x = s ? std::strchr(s, 'x') : nullptr;
        return x ? std::max(8, std::atoi(x + 1)) : 4000;
    }();
    return h;
}
int NlmSize() {
    static const int n = EnvInt("LUMIVEX_BENCH_NLM_SIZE", 2048);
    return n;
}

using Policy = CVmManager::AllocationPolicy;

// One manager per policy, created on demand and then shared by the images of that policy. The
// map's new entry is null, which marks it as still to be made.
std::shared_ptr<CVmManager> Manager(Policy policy) {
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

// A sky near 1000 with 0.5 % stars up to 4000.
std::vector<float> Sky(int w, int h, int planes, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(1000.0f, 30.0f);
    std::uniform_int_distribution<int> pick(0, 999);
    std::vector<float> v(std::size_t(w) * h * planes);
    // Five draws of 1000 make a star of 1500 + 2.5 * (0 to 999), so at most 3997.5, just inside
    // the level range of 0..4000 set in Make. The other pixels are noise.
    for (float& x : v) x = pick(rng) < 5 ? 1500.0f + 2.5f * float(pick(rng)) : noise(rng);
    return v;
}

// v holds the planes one after the other, each row by row, and must have w * h * planes values.
// Row addresses are requested singly, so the copy works for either store as long as a row is
// contiguous.
std::unique_ptr<CImgFilterMisc> Make(Policy policy, int w, int h, int planes, const std::vector<float>& v) {
    auto image = std::make_unique<CImgFilterMisc>(Manager(policy), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y) {
            float* row = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            // The offsets are computed in ptrdiff_t from the first factor on, so large images
            // don't overflow int.
            const auto first = v.begin() + std::ptrdiff_t(p) * w * h + std::ptrdiff_t(y) * w;
            std::copy(first, first + w, row);
        }
        (void)image->SetLevel(p, 0.0, 4000.0);
    }
    return image;
}

struct Images {
    std::vector<float> pixels;
    std::unique_ptr<CImgFilterMisc> src, dst;
};
// Makes the images of a policy at the first call and keeps them for its other rows. The
// destination starts with the same pixels as the source and has its size, so the operations write
// into existing memory.
Images& Big(Policy policy) {
    static std::map<int, Images> all;
    Images& i = all[int(policy)];
    if (!i.src) {
        i.pixels = Sky(Width(), Height(), 1, 1);
        i.src = Make(policy, Width(), Height(), 1, i.pixels);
        i.dst = Make(policy, Width(), Height(), 1, i.pixels);
    }
    return i;
}

cv::Mat BigPlane() {
    // Same size and seed as in Big, so OpenCV sees the same pixels as the library. The vector is
    // static because the returned matrix is only a view on it.
    static std::vector<float> v = Sky(Width(), Height(), 1, 1);
    return cv::Mat(Height(), Width(), CV_32F, v.data());
}

// --- Custom 5 x 5 with thresholds ---

std::vector<double> Kernel5() {
    std::vector<double> k(25);
    // The weight is 1 / (1 + d²): 1 in the centre, 0.5 beside it, 1/3 on the diagonal and 1/9 in
    // the corners. The sum is about 6.91, so after the division the centre weighs about 0.145.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) k[std::size_t(j * 5 + i)] = 1.0 / (1.0 + (i - 2) * (i - 2) + (j - 2) * (j - 2));
    double s = 0;
    for (double v : k) s += v;
    for (double& v : k) v /= s;
    return k;
}

// Dark threshold 60 (buffer 5), highlight 90 (buffer 10) on 0..255 of
// 0..4000.
constexpr double kDark = 60, kDarkBuf = 5, kHigh = 90, kHighBuf = 10;

// One body for both stores, so the rows differ in the allocation policy alone. The 1 before each
// pair of limits is passed for the dark and the highlight side alike.
void CustomRun(benchmark::State& s, Policy policy) {
    Images& i = Big(policy);
    std::vector<double> k = Kernel5();
    for (auto _ : s) {
        i.dst->Custom(2, k.data(), 1, kDark, kDarkBuf, 1, kHigh, kHighBuf, 0, 0, i.src.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
}
void BM_Custom5_Whole(benchmark::State& s) { CustomRun(s, Policy::WholeImage); }
void BM_Custom5_Block(benchmark::State& s) { CustomRun(s, Policy::FixedSize); }
void BM_Custom5_OpenCV(benchmark::State& s) {
    const std::vector<double> kd = Kernel5();
    cv::Mat k(5, 5, CV_32F);
    // The double weights are rounded to float here, row by row, as index i maps to row i / 5 and
    // column i % 5.
    for (int i = 0; i < 25; ++i) k.at<float>(i / 5, i % 5) = float(kd[std::size_t(i)]);
    const double raw = 4000.0 / 255.0;
    // On the raw scale the dark buffer runs from about 862.7 to 941.2 and the highlight buffer
    // from about 1411.8 to 1568.6.
    const double dMin = (kDark - kDarkBuf) * raw, dT = kDark * raw, hT = kHigh * raw, hMax = (kHigh + kHighBuf) * raw;
    const double da = 1.0 / (dT - dMin), ha = -1.0 / (hMax - hT);
    cv::Mat src = BigPlane();
    // Allocated before the loop with the final size and type, so that the iterations reuse the
    // memory.
    cv::Mat conv(src.size(), CV_32F), a(src.size(), CV_32F), b(src.size(), CV_32F), out(src.size(), CV_32F);
    for (auto _ : s) {
        cv::filter2D(src, conv, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // The band weight, rising through the dark buffer and falling
        // through the highlight buffer, clamped to 0..1; then the blend.
        src.convertTo(a, CV_32F, da, -dMin * da);
        src.convertTo(b, CV_32F, ha, -hMax * ha);
        // The smaller of the two lines is the one that limits, so one clamp afterwards serves both
        // buffers. It works because the dark band ends below the start of the highlight band.
        cv::min(a, b, a);
        cv::threshold(a, a, 1.0, 1.0, cv::THRESH_TRUNC);
        cv::threshold(a, a, 0.0, 0.0, cv::THRESH_TOZERO);
        // The result is src + weight * (conv - src): the filtered value between the bands, the
        // source outside them.
        cv::subtract(conv, src, b);
        cv::multiply(a, b, b);
        cv::add(src, b, out);
        benchmark::ClobberMemory();
    }
}

// --- Background smoothing sigma 3 ---

constexpr double kLimit = 1100, kBuffer = 4;

// The limit is a raw level while the buffer is given on the 0..255 scale, as the conversion in the
// OpenCV row shows.
void BkgRun(benchmark::State& s, Policy policy) {
    Images& i = Big(policy);
    const double mx[3] = {kLimit, kLimit, kLimit}, buf[3] = {kBuffer, kBuffer, kBuffer}, st[3] = {3, 3, 3};
    for (auto _ : s) {
        i.dst->BkgSmooth(mx, buf, 0, st, 0, i.src.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
}
void BM_BkgSmooth3_Whole(benchmark::State& s) { BkgRun(s, Policy::WholeImage); }
void BM_BkgSmooth3_Block(benchmark::State& s) { BkgRun(s, Policy::FixedSize); }
void BM_BkgSmooth3_OpenCV(benchmark::State& s) {
    // A buffer of 4 is about 62.7 raw, so the blend runs from about 1037.3 up to the limit of
    // 1100.
    const double B = kBuffer / 255.0 * 4000.0, L = kLimit - B;
    cv::Mat src = BigPlane();
    cv::Mat blur(src.size(), CV_32F), a(src.size(), CV_32F), d(src.size(), CV_32F), out(src.size(), CV_32F);
    cv::Mat above(src.size(), CV_8U);
    for (auto _ : s) {
        cv::GaussianBlur(src, blur, cv::Size(19, 19), 3.0, 3.0, cv::BORDER_REFLECT_101);
        // The blurred value is capped at the limit, so light spread from bright stars can't lift
        // the background above it.
        cv::min(blur, kLimit, blur);
        // The weight of the source is 0 at L and 1 at kLimit. A pixel of 1068.6 gets about one
        // half of each; darker ones move towards the plain blur.
        src.convertTo(a, CV_32F, 1.0 / B, -L / B);
        cv::threshold(a, a, 1.0, 1.0, cv::THRESH_TRUNC);
        cv::threshold(a, a, 0.0, 0.0, cv::THRESH_TOZERO);
        cv::subtract(src, blur, d);
        cv::multiply(a, d, d);
        cv::add(blur, d, out);
        // Above the limit the weight is already 1, but adding the difference to the blur can
        // round; the masked copy puts back the source exactly.
        cv::compare(src, kLimit, above, cv::CMP_GT);
        src.copyTo(out, above);
        benchmark::ClobberMemory();
    }
}

// --- Contours ---

void BM_Contour10_Whole(benchmark::State& s) {
    Images& i = Big(Policy::WholeImage);
    for (auto _ : s) {
        i.dst->ContourFilter(10, 0, i.src.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
}

// --- Engines on 512 x 512 ---

cv::Mat Small() {
    // Noise around 0.5 with a fixed generator seed, filled once. Callers get a header on the same
    // pixels, so they must not write to it.
    static cv::Mat m = [] {
        cv::Mat r(512, 512, CV_32F);
        cv::RNG rng(3);
        rng.fill(r, cv::RNG::NORMAL, 0.5, 0.05);
        return r;
    }();
    return m;
}

void BM_NlmOwn512(benchmark::State& s) {
    // A default-made object is enough here, as the pixels go in and come back as matrices.
    // DoNotOptimize keeps the returned result in use.
    CImgFilterMisc engine;
    const cv::Mat src = Small();
    for (auto _ : s) benchmark::DoNotOptimize(ImgFilterMiscEngineAccess::Grey(engine, src, 0.1f, 7, 21));
}
void BM_NlmPipeline512(benchmark::State& s) {
    CImgFilterMisc engine;
    const cv::Mat src = Small();
    for (auto _ : s) benchmark::DoNotOptimize(ImgFilterMiscEngineAccess::Pipeline(engine, src, 0.1f, 7, 21));
}
void BM_NlmOpenCV8U512(benchmark::State& s) {
    cv::Mat u8, out;
    // Scaled from 0..1 to 8 bits before the timing. The strength follows the same scale: 0.1 * 255
    // = 25.5.
    Small().convertTo(u8, CV_8U, 255.0);
    for (auto _ : s) {
        // OpenCV takes the template window before the search window, the reverse of the S, T order
        // above, hence 21 before 7.
        cv::fastNlMeansDenoising(u8, out, 25.5f, 21, 7);
        benchmark::ClobberMemory();
    }
}

// --- The operations on 2048 x 2048 ---

void BM_NlMeansDenoise2048(benchmark::State& s) {
    (void)lumivex::CRegistry::Write("Dialog\\NlMeansDenoise", "Halide", "YES");
    // The size follows the environment variable; the 2048 in the row's name is only the default.
    const int n = NlmSize();
    // Both images are complete before the loop, so generating and copying the pixels isn't timed.
    auto src = Make(Policy::WholeImage, n, n, 1, Sky(n, n, 1, 5));
    auto dst = Make(Policy::WholeImage, n, n, 1, Sky(n, n, 1, 5));
    for (auto _ : s) {
        dst->NlMeansDenoise(0.01, 30, 2, 0, 0, src.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
}
void BM_LabDenoise2048(benchmark::State& s) {
    (void)lumivex::CRegistry::Write("Dialog\\NlMeansDenoise", "Halide", "YES");
    const int n = NlmSize();
    std::vector<float> px = Sky(n, n, 3, 6);
    // Brings the three planes to about 0..1; the brightest star, 3997.5, becomes 0.999.
    for (float& v : px) v /= 4000.0f;
    auto src = Make(Policy::WholeImage, n, n, 3, px);
    // The Lab image and its trimmed range are worked out once before the loop, so the row times
    // the denoising alone.
    auto lab = src->MakeLabPlane2();
    double lo = 0, hi = 100;
    (void)lab->CalcMinMaxTrimmed(lo, hi, 0.001, 0);
    auto dst = Make(Policy::WholeImage, n, n, 3, px);
    for (auto _ : s) {
        dst->LabDenoise(100, 20, lo, hi, src.get(), lab.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
}

// Keeps the real time of each row that ended without an error, for the ratios after the run, and
// leaves the printing to the base class.
class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        // The stored names carry suffixes after a "/", so the name is compared up to there or in
        // full. 0 stands for a row that wasn't run.
        for (const auto& [k, v] : times)
            if (k.rfind(name + "/", 0) == 0 || k == name) return v;
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace

// Real time counts because the work is threaded; at least one second per row steadies the mean.
#define LUMIVEX_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
LUMIVEX_BENCH(BM_Custom5_Whole);
LUMIVEX_BENCH(BM_Custom5_OpenCV);
LUMIVEX_BENCH(BM_Custom5_Block);
LUMIVEX_BENCH(BM_BkgSmooth3_Whole);
LUMIVEX_BENCH(BM_BkgSmooth3_OpenCV);
LUMIVEX_BENCH(BM_BkgSmooth3_Block);
LUMIVEX_BENCH(BM_Contour10_Whole);
LUMIVEX_BENCH(BM_NlmPipeline512);
LUMIVEX_BENCH(BM_NlmOwn512);
LUMIVEX_BENCH(BM_NlmOpenCV8U512);
LUMIVEX_BENCH(BM_NlMeansDenoise2048);
LUMIVEX_BENCH(BM_LabDenoise2048);

int main(int argc, char** argv) {
    // Placed before the thread set-up and before Initialize, which takes its own flags out of
    // argv.
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (const char* t = std::getenv("LUMIVEX_BENCH_THREADS")) {
        const int n = std::max(1, std::atoi(t));
        // All three thread settings get the same n, as the OpenCV rows and the library's rows are
        // only comparable with equal counts.
        cv::setNumThreads(n);
        CParallel::SetMaxThreads(n);
        (void)lumivex::ImgKernelRuntime().SetThreadCount(n);
        std::printf("threads %d\n", n);
    }
    benchmark::Initialize(&argc, argv);
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A row may stand in several pairs: the own grey engine is set against the pipeline engine and
    // against OpenCV. Rows without a pair appear in the normal report only.
    const struct {
        const char *row, *peer;
    } ratios[] = {
        {"BM_Custom5_Whole", "BM_Custom5_OpenCV"},       {"BM_Custom5_Block", "BM_Custom5_OpenCV"},
        {"BM_BkgSmooth3_Whole", "BM_BkgSmooth3_OpenCV"}, {"BM_BkgSmooth3_Block", "BM_BkgSmooth3_OpenCV"},
        {"BM_NlmOwn512", "BM_NlmPipeline512"},           {"BM_NlmOwn512", "BM_NlmOpenCV8U512"},
        {"BM_NlmPipeline512", "BM_NlmOpenCV8U512"},
    };
    std::printf("\n%-24s %-24s %10s\n", "run", "peer", "time/peer");
    for (const auto& r : ratios) {
        const double a = reporter.Time(r.row), b = reporter.Time(r.peer);
        // A time of 0 means that the row is missing, so a run limited to some rows prints just the
        // pairs it has in full.
        if (a > 0 && b > 0) std::printf("%-24s %-24s %10.3f\n", r.row, r.peer, a / b);
    }
    benchmark::Shutdown();
    return 0;
}
