// Digital development, star sharpening, star enhancement and edge detection
// on a 6000 x 4000 float plane (another size by LUMIVEX_BENCH_SIZE=WxH),
// against OpenCV in the same run:
// - DigitalDvlpOnly by its pipeline (whole-image memory) and by its loop
//   (block-wise memory), DigitalDvlp2 by its loop, against the same
//   development built from cv::GaussianBlur, cv::divide and cv::addWeighted;
// - StarEnhanceFilter2 against cv::GaussianBlur, cv::filter2D (the 3 x 3
//   high-pass), cv::threshold, cv::GaussianBlur and cv::addWeighted;
// - LaplacianFilter against cv::filter2D with the absolute value and the
//   offset;
// - StaryMask by its pipeline and by its line rings against
//   cv::GaussianBlur, cv::filter2D, cv::threshold and cv::GaussianBlur;
// - StarSharpFilter radius 3 (a sort of 29 values per pixel) for scale
//   against cv::medianBlur 5 x 5; bench_filter_special_peers.py times
//   scipy.ndimage.rank_filter over the same disc;
// - RemoveStars (whose steps are OpenCV's) against no peer here:
//   bench_filter_special_peers.py times the same OpenCV steps in Python;
// - the rotational gradient (serial) and unsharp mask against cv::remap of
//   the two turned positions (bench_filter_special_peers.py times
//   scipy.ndimage.map_coordinates for scale).
// The preparation (DigitalDvlp1) is outside the timing. After the run the
// program prints each row's time over its peer's. All threads unless
// LUMIVEX_BENCH_THREADS gives a count, which both sides then use.
#include "ThreadWaits.h"
#include "qorcim/VmManager.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgRotational.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/KernelRuntime.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The environment is read once, at the first call, so planes made later keep the same width.
// std::atoi stops at the first character that is not a digit: 3000x2000 gives 3000 here. Text that
// does not start with a number gives 0, which is raised to 8.
int Width() {
    static const int w = [] {
        const char* s = std::getenv("LUMIVEX_BENCH_SIZE");
        return s ? std::max(8, std::atoi(s)) : 6000;
    }();
    return w;
}
int Height() {
    static const int h = [] {
        const char* s = std::getenv("LUMIVEX_BENCH_SIZE");
        // The height starts behind the first lower-case x, so 3000x2000 gives 2000. A value
        // without an x, such as 3000, sets the width alone and leaves the height at 4000.
        const char* x = s ? std::strchr(s, 'x') : nullptr;
        return x ? std::max(8, std::atoi(x + 1)) : 4000;
    }();
    return h;
}

using Policy = CVmManager::AllocationPolicy;

// Keeps one manager per policy until the program ends, so that benchmarks with the same policy
// share a store. The map has no lock; calls must come from one thread.
std::shared_ptr<CVmManager> Manager(Policy policy) {
    static std::map<int, std::shared_ptr<CVmManager>> managers;
    // For a new policy operator[] inserts a null pointer, which the test below sees. kept refers
    // to the map's own element, so assigning to it later is what stores the manager.
    auto& kept = managers[int(policy)];
    if (kept) return kept;
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = std::filesystem::temp_directory_path().string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    kept = m;
    return m;
}

// A sky near 1000 with a star every 400 pixels.
std::vector<float>& Sky() {
    // The fixed seed gives the same plane on each run of one build at one size. pick yields 0 once
    // in 400 draws on average and lifts that pixel from about 1000 to about 4000.
    static std::vector<float> v = [] {
        std::vector<float> s(std::size_t(Width()) * Height());
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(1000.0f, 30.0f);
        std::uniform_int_distribution<int> pick(0, 399);
        for (float& x : s) x = noise(rng) + (pick(rng) == 0 ? 3000.0f : 0.0f);
        return s;
    }();
    return v;
}

// Gives an image the same pixels as the OpenCV peers read. The level 0 to 4000 set at the end is
// the range behind the 4000 in the peers' scale and thresholds, so both must change together.
template <class Image>
std::unique_ptr<Image> Make(Policy policy) {
    auto image = std::make_unique<Image>(Manager(policy), DataTypeReal32, Width(), Height(), 1, 1.0, 0.0, 1);
    for (int y = 0; y < Height(); ++y) {
        // Rows are fetched one at a time because a block-wise store need not hold the image as one
        // run. The returned pointer has to cover Width() floats.
        float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        std::copy(Sky().begin() + std::ptrdiff_t(y) * Width(), Sky().begin() + std::ptrdiff_t(y + 1) * Width(), row);
    }
    (void)image->SetLevel(0, 0.0, 4000.0);
    return image;
}

// Used on both sides: DigitalDvlp1 receives it through kEdges, and the OpenCV development takes it
// as the Gaussian's sigma and for the kernel size.
constexpr double kEdge = 4.0;
const double kEdges[3] = {kEdge, kEdge, kEdge}, kGammas[3] = {1, 1, 1};
const int kChannels[3] = {0, 1, 2};

// The development's source and prepared destination of one store.
struct Develop {
    std::unique_ptr<CZylImage> src;
    std::unique_ptr<CImgFilterSpecial> dst;
    // DigitalDvlp1 receives these and the timed calls take them back, so they belong to this src
    // and dst and must not be mixed with those of the other policy.
    float min[3], range[3], A = 0, mul[3];
};
// A std::map leaves its elements in place, so a returned reference stays valid when the other
// policy is added. BM_DevelopOnly_Pipeline and BM_Develop2_Loop work on the same whole-image pair.
Develop& Prepared(Policy policy) {
    static std::map<int, Develop> all;
    Develop& d = all[int(policy)];
    // The library may call a benchmark function several times while it looks for an iteration
    // count. An empty src marks a pair not yet prepared, which keeps the preparation to the first
    // call.
    if (!d.src) {
        d.src = Make<CZylImage>(policy);
        d.dst = Make<CImgFilterSpecial>(policy);
        d.dst->DigitalDvlp1(2000.0, 0, kEdges, 1.0, kGammas, 1, d.src.get(), d.min, d.range, d.A, d.mul, 0);
    }
    return d;
}

// The matrix shares Sky()'s memory and copies nothing. A benchmark must therefore write its
// results to other matrices, or it would change the input of those that follow.
cv::Mat Plane() { return cv::Mat(Height(), Width(), CV_32F, Sky().data()); }

// The call is the same as in BM_DevelopOnly_Loop; the store's policy makes the difference.
// ClobberMemory makes the compiler assume that memory is read, so the writes of an iteration are
// not dropped.
void BM_DevelopOnly_Pipeline(benchmark::State& s) {
    Develop& d = Prepared(Policy::WholeImage);
    for (auto _ : s) {
        d.dst->DigitalDvlpOnly(1, d.src.get(), 0.7, kChannels, d.min, d.range, d.A, d.mul, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
void BM_DevelopOnly_Loop(benchmark::State& s) {
    Develop& d = Prepared(Policy::FixedSize);
    for (auto _ : s) {
        d.dst->DigitalDvlpOnly(1, d.src.get(), 0.7, kChannels, d.min, d.range, d.A, d.mul, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
void BM_Develop2_Loop(benchmark::State& s) {
    Develop& d = Prepared(Policy::WholeImage);
    for (auto _ : s) {
        d.dst->DigitalDvlp2(1, kGammas, d.src.get(), kChannels, d.min, d.range, d.A, d.mul, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
// X / (B + A) M blended with the source, on the display scale.
void BM_Develop_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(), blur, num, den, dev, out;
    const double scale = 255.0 / 4000.0, A = 60.0, M = 120.0;
    // cv::GaussianBlur needs an odd side, which 2 nR + 1 always is. Taking nR from CFilterMatrix
    // ties the peer's kernel size to the library's own rule.
    const int side = 2 * CFilterMatrix::GetGaussian_nR(kEdge) + 1;
    for (auto _ : s) {
        cv::GaussianBlur(src, blur, cv::Size(side, side), kEdge, kEdge, cv::BORDER_REFLECT_101);
        // For a flat 1000 the denominator is 1000 * 0.06375 + 60 = 123.75 and the numerator 7650.
        // Their quotient 61.82, divided by the scale, is 969.7 in image units, and the blend gives
        // 0.7 * 969.7 + 0.3 * 1000 = 978.8.
        blur.convertTo(den, CV_32F, scale, A);
        src.convertTo(num, CV_32F, scale * M);
        cv::divide(num, den, dev, 1.0 / scale);
        cv::addWeighted(dev, 0.7, src, 0.3, 0.0, out);
        benchmark::ClobberMemory();
    }
}

// Runs f on a destination and a source of the given policy. Each lambda has a type of its own, so
// each caller gets its own static map and shares no images with another benchmark. The images stay
// allocated until the program ends.
template <class Image, class F>
void Op(benchmark::State& s, Policy policy, F f) {
    static std::map<int, std::pair<std::unique_ptr<CZylImage>, std::unique_ptr<Image>>> all;
    auto& i = all[int(policy)];
    // Both images are made before the timed loop, and only at the first call for this policy.
    if (!i.first) i.first = Make<CZylImage>(policy), i.second = Make<Image>(policy);
    for (auto _ : s) {
        f(*i.second, i.first.get());
        benchmark::ClobberMemory();
    }
}

void BM_StarEnhance_Whole(benchmark::State& s) {
    // The radius 2, the weight 1.5 and the limit 0.02 return in BM_StarEnhance_OpenCV as the
    // second sigma, the weight of b2 and the threshold. Change them in both places and in the
    // block-wise row.
    const double r[3] = {2, 2, 2}, w[3] = {1.5, 1.5, 1.5}, t[3] = {0.02, 0.02, 0.02};
    Op<CImgFilterSpecial>(s, Policy::WholeImage, [&](CImgFilterSpecial& d, CZylImage* src) {
        d.StarEnhanceFilter2(r, w, t, 0, src, nullptr, 0);
    });
}
void BM_StarEnhance_Block(benchmark::State& s) {
    const double r[3] = {2, 2, 2}, w[3] = {1.5, 1.5, 1.5}, t[3] = {0.02, 0.02, 0.02};
    Op<CImgFilterSpecial>(s, Policy::FixedSize, [&](CImgFilterSpecial& d, CZylImage* src) {
        d.StarEnhanceFilter2(r, w, t, 0, src, nullptr, 0);
    });
}
void BM_StarEnhance_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(), b1, hp, cut, b2, out;
    // The weights sum to 0, so a flat sky gives 0, while a lone pixel 100 above its neighbours
    // gives 800. The const_cast is possible because cv::filter2D only reads its kernel.
    const float hpk[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    const cv::Mat k(3, 3, CV_32F, const_cast<float*>(hpk));
    const int side = 2 * CFilterMatrix::GetGaussian_nR(2.0) + 1;
    for (auto _ : s) {
        cv::GaussianBlur(src, b1, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REFLECT_101);
        cv::filter2D(b1, hp, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // Pixels next to a bright one respond with negative values. Without the absolute value the
        // threshold would set them to 0.
        hp = cv::abs(hp);
        // The limit is 0.02 * 4000 * 256 / 255 = 80.31. THRESH_TOZERO keeps what lies above it
        // unchanged, so 81 stays 81 and 80 becomes 0; the maximum value 0 is not used in this
        // mode.
        cv::threshold(hp, cut, 0.02 * 4000 * 256 / 255, 0, cv::THRESH_TOZERO);
        cv::GaussianBlur(cut, b2, cv::Size(side, side), 2.0, 2.0, cv::BORDER_REFLECT_101);
        cv::addWeighted(src, 1.0, b2, 1.5, 0.0, out);
        benchmark::ClobberMemory();
    }
}

void BM_Laplacian_Whole(benchmark::State& s) {
    Op<CImgFilter>(s, Policy::WholeImage, [](CImgFilter& d, CZylImage* src) {
        d.LaplacianFilter(EdgeFilterType::LAPLACIAN2, src, nullptr, 0);
    });
}
void BM_Laplacian_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(), conv, out;
    const float lk[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    const cv::Mat k(3, 3, CV_32F, const_cast<float*>(lk));
    for (auto _ : s) {
        cv::filter2D(src, conv, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // Adding 0.0 changes no value; it stands for the filter's offset.
        out = cv::abs(conv) + 0.0;
        benchmark::ClobberMemory();
    }
}

void BM_StarSharp3_Whole(benchmark::State& s) {
    const double r[3] = {3, 3, 3}, n[3] = {14, 14, 14}, t[3] = {0.05, 0.05, 0.05};
    Op<CImgFilterSpecial>(s, Policy::WholeImage, [&](CImgFilterSpecial& d, CZylImage* src) {
        d.StarSharpFilter(r, n, t, 1, src, nullptr, 0);
    });
}
// The 5 x 5 window orders 25 values per pixel against 29 in the disc. The results differ, so only
// the cost can be compared.
void BM_Median5_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(), out;
    for (auto _ : s) {
        cv::medianBlur(src, out, 5);
        benchmark::ClobberMemory();
    }
}

void BM_StaryMask_Pipeline(benchmark::State& s) {
    Op<CImgFilterSpecial>(s, Policy::WholeImage, [](CImgFilterSpecial& d, CZylImage* src) {
        d.StaryMask(2.0, 3.0, 0.02, 0, src, nullptr, 0);
    });
}
void BM_StaryMask_Rings(benchmark::State& s) {
    Op<CImgFilterSpecial>(s, Policy::FixedSize, [](CImgFilterSpecial& d, CZylImage* src) {
        d.StaryMask(2.0, 3.0, 0.02, 0, src, nullptr, 0);
    });
}
void BM_StaryMask_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(), c, b1, hp, cut, b2, out;
    const float hpk[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    const cv::Mat k(3, 3, CV_32F, const_cast<float*>(hpk));
    const int side = 2 * CFilterMatrix::GetGaussian_nR(2.0) + 1;
    for (auto _ : s) {
        // Clips to the level range before the blur, which the enhancement's peer does not do: a
        // pixel of 4060 enters as 4000.
        cv::min(cv::max(src, 0.0), 4000.0, c);
        cv::GaussianBlur(c, b1, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REFLECT_101);
        cv::filter2D(b1, hp, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        hp = cv::abs(hp);
        cv::threshold(hp, cut, 0.02 * 4000 * 256 / 255, 0, cv::THRESH_TOZERO);
        cv::GaussianBlur(cut, b2, cv::Size(side, side), 2.0, 2.0, cv::BORDER_REFLECT_101);
        // The factor 3.0 matches the second argument of the StaryMask calls.
        b2.convertTo(out, CV_32F, 3.0, 0.0);
        benchmark::ClobberMemory();
    }
}

// No entry in main's ratio table names this benchmark, so its time appears in the console report
// alone.
void BM_RemoveStars(benchmark::State& s) {
    Op<CImgStarRemoval>(s, Policy::WholeImage, [](CImgStarRemoval& d, CZylImage* src) {
        d.RemoveStars(30, 60, 2, 100, 3.0, 0, 0, src, nullptr);
    });
}

void BM_RotGradient(benchmark::State& s) {
    const double cx = Width() / 2.0, cy = Height() / 2.0;
    Op<CImgRttnGrdnt>(s, Policy::WholeImage, [&](CImgRttnGrdnt& d, CZylImage* src) {
        d.Do(5.0, 1.1, cx, cy, 10.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, src, nullptr, 0);
    });
}
// main divides this time by that of BM_RotGradient_OpenCV, the same peer as for the gradient.
void BM_RotUnsharp(benchmark::State& s) {
    const double cx = Width() / 2.0, cy = Height() / 2.0;
    Op<CImgRUsm>(s, Policy::WholeImage, [&](CImgRUsm& d, CZylImage* src) {
        d.Do(0.5, 1.1, 2, 0, cx, cy, 10.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, src, nullptr, 0);
    });
}
// The two turned positions of every pixel sampled by cv::remap (the maps
// made once) and combined as the gradient does.
void BM_RotGradient_OpenCV(benchmark::State& s) {
    const int w = Width(), h = Height();
    const double cx = w / 2.0, cy = h / 2.0, a = 5.0 * 3.141592653589793 / 180.0;
    cv::Mat mx1(h, w, CV_32F), my1(h, w, CV_32F), mx2(h, w, CV_32F), my2(h, w, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // atan2 takes dx first, so t is measured from the y axis, and sin gives x back and cos
            // gives y. With a = 0 the maps would return (x, y). At the centre d is 0 and both maps
            // stay there.
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy), t = std::atan2(dx, dy);
            // A pixel 100 to the right of the centre has t = 90 degrees; turned by 5 degrees it
            // samples at about (cx + 99.6, cy - 8.7).
            mx1.at<float>(y, x) = float(cx + d * std::sin(t + a)),
                             my1.at<float>(y, x) = float(cy + d * std::cos(t + a));
            mx2.at<float>(y, x) = float(cx + d * std::sin(t - a)),
                             my2.at<float>(y, x) = float(cy + d * std::cos(t - a));
        }
    cv::Mat src = Plane(), A, D, out;
    for (auto _ : s) {
        cv::remap(src, A, mx1, my1, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        cv::remap(src, D, mx2, my2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        // The weights 3.1 - 1 - 1 leave 1.1, which the division removes, so a flat area keeps its
        // value: (3100 - 1000 - 1000) / 1.1 = 1000.
        out = (3.1 * src - A - D) / 1.1;
        benchmark::ClobberMemory();
    }
}

// Passes the runs on to the console report and keeps their real times by name for the table that
// main prints. Runs that ended in an error are left out, and a repeated name keeps its last time.
class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The library appends options such as /real_time to a benchmark's name. Matching up to the
    // slash keeps BM_RotGradient from picking up BM_RotGradient_OpenCV. The result is 0 for a
    // benchmark that did not run.
    double Time(const std::string& name) const {
        for (const auto& [k, v] : times)
            if (k.rfind(name + "/", 0) == 0 || k == name) return v;
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace

// Real time is needed because the work is spread over threads, which the main thread's CPU time
// would not count. The common unit lets main divide two times directly.
#define LUMIVEX_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)
// Each row next to its peer, so that the load of the machine moves both.
LUMIVEX_BENCH(BM_DevelopOnly_Pipeline);
LUMIVEX_BENCH(BM_Develop_OpenCV);
LUMIVEX_BENCH(BM_DevelopOnly_Loop);
LUMIVEX_BENCH(BM_Develop2_Loop);
LUMIVEX_BENCH(BM_StarEnhance_Whole);
LUMIVEX_BENCH(BM_StarEnhance_OpenCV);
LUMIVEX_BENCH(BM_StarEnhance_Block);
LUMIVEX_BENCH(BM_Laplacian_Whole);
LUMIVEX_BENCH(BM_Laplacian_OpenCV);
LUMIVEX_BENCH(BM_StarSharp3_Whole);
LUMIVEX_BENCH(BM_Median5_OpenCV);
LUMIVEX_BENCH(BM_StaryMask_Pipeline);
LUMIVEX_BENCH(BM_StaryMask_OpenCV);
LUMIVEX_BENCH(BM_StaryMask_Rings);
LUMIVEX_BENCH(BM_RemoveStars);
LUMIVEX_BENCH(BM_RotGradient);
LUMIVEX_BENCH(BM_RotGradient_OpenCV);
LUMIVEX_BENCH(BM_RotUnsharp);

int main(int argc, char** argv) {
    // Comes first because a restart begins main again, and anything done before it would be done
    // twice.
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (const char* t = std::getenv("LUMIVEX_BENCH_THREADS")) {
        // Text that is not a number, 0 and negative values all become one thread. OpenCV,
        // CParallel and the kernel runtime are set separately, so all three need the count.
        const int n = std::max(1, std::atoi(t));
        cv::setNumThreads(n);
        CParallel::SetMaxThreads(n);
        (void)lumivex::ImgKernelRuntime().SetThreadCount(n);
        std::printf("threads %d\n", n);
    }
    benchmark::Initialize(&argc, argv);
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char *row, *peer;
    } ratios[] = {
        {"BM_DevelopOnly_Pipeline", "BM_Develop_OpenCV"},  {"BM_DevelopOnly_Loop", "BM_Develop_OpenCV"},
        {"BM_Develop2_Loop", "BM_Develop_OpenCV"},         {"BM_StarEnhance_Whole", "BM_StarEnhance_OpenCV"},
        {"BM_StarEnhance_Block", "BM_StarEnhance_OpenCV"}, {"BM_Laplacian_Whole", "BM_Laplacian_OpenCV"},
        {"BM_StarSharp3_Whole", "BM_Median5_OpenCV"},      {"BM_StaryMask_Pipeline", "BM_StaryMask_OpenCV"},
        {"BM_StaryMask_Rings", "BM_StaryMask_OpenCV"},     {"BM_RotGradient", "BM_RotGradient_OpenCV"},
        {"BM_RotUnsharp", "BM_RotGradient_OpenCV"},
    };
    std::printf("\n%-32s %-30s %10s\n", "run", "peer", "time/peer");
    for (const auto& r : ratios) {
        const double a = reporter.Time(r.row), b = reporter.Time(r.peer);
        // A pair is printed only if both sides ran, so a benchmark filter on the command line
        // shortens the table. A ratio below 1 means that the library is faster: 50 ms against 100
        // ms prints 0.500.
        if (a > 0 && b > 0) std::printf("%-32s %-30s %10.3f\n", r.row, r.peer, a / b);
    }
    benchmark::Shutdown();
    return 0;
}
