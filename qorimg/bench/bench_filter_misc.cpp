// The defect and noise operations on a 6000 x 4000 float plane (another size
// by LUMIVEX_BENCH_SIZE=WxH), each by its pipeline path (whole-image memory)
// and its general path (block-wise memory) where it has both, against
// OpenCV in the same run:
// - NoiseCut radius 1 against cv::medianBlur 3 x 3 with the compare and
//   select in OpenCV arithmetic (divide, absdiff, compare, copyTo);
// - CFANoiseCut RGGB (OpenCV has no peer; bench_filter_misc_peers.py times
//   Siril's find_cosme_cfa);
// - the radius-5 minimum and maximum against cv::erode and cv::dilate with
//   the 81-pixel disc, the radius-2 median (a sort per pixel) for scale;
// - PixelMapping with 0.1 % defects (numpy's masked median is in the peers
//   script);
// - the guide-error canceller radius 3 against cv::filter2D plus
//   cv::addWeighted;
// - NoiseCutWithBrightness against its formula built from cv::sepFilter2D,
//   cv::filter2D and OpenCV arithmetic.
// The operations write into a destination made once; the copies are outside
// the timing. After the run the program prints each row's time over its
// peer's. All threads unless LUMIVEX_BENCH_THREADS gives a count, which both
// sides then use.
#include "ThreadWaits.h"
#include "qorcim/VmManager.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/KernelRuntime.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// atoi stops at the first character that isn't a digit, so "3000x2000" gives 3000. Text without a
// leading number gives 0, which is raised to 8. The variable is read once, so the size can't
// change during a run.
int Width() {
    static const int w = [] {
        const char* s = std::getenv("LUMIVEX_BENCH_SIZE");
        return s ? std::max(8, std::atoi(s)) : 6000;
    }();
    return w;
}
// Takes the number after the 'x'. A value without an 'x' sets the width alone: "3000" means 3000 x
// 4000.
int Height() {
    static const int h = [] {
        const char* s = std::getenv("LUMIVEX_BENCH_SIZE");
        const char* x = s ? std::strchr(s, 'x') : nullptr;
        return x ? std::max(8, std::atoi(x + 1)) : 4000;
    }();
    return h;
}

using Policy = CVmManager::AllocationPolicy;

// Returns one manager per allocation policy, made at the first request and kept to the end of the
// process, so all images of a policy share a store.
std::shared_ptr<CVmManager> Manager(Policy policy) {
    static std::map<int, std::shared_ptr<CVmManager>> managers;
    // A new key starts as a null pointer, which is how the next line tells that the manager has
    // still to be made.
    auto& kept = managers[int(policy)];
    if (kept) return kept;
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = std::filesystem::temp_directory_path().string();
    auto m = CVmManager::Create(std::move(c));
    // The policy is set before the manager is handed out, so no image can be allocated under
    // another one.
    m->SetAllocationPolicy(policy);
    kept = m;
    return m;
}

// A sky near 1000 with 1 % hot and cool pixels; a defect map of 0.1 %.
struct Data {
    // The sky must be declared first, because the map takes its size from it in the initialiser
    // list.
    std::vector<float> sky, map;
    Data() : sky(std::size_t(Width()) * Height()), map(sky.size(), 0.0f) {
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(1000.0f, 30.0f);
        std::uniform_int_distribution<int> pick(0, 999);
        for (std::size_t i = 0; i < sky.size(); ++i) {
            // Draws 0 to 4 of 1000 triple the pixel, 5 to 9 reduce it to 0.4, so a level of 1000
            // becomes 3000 or 400. The map uses a second draw, so its defects are independent of
            // the hot and cool pixels.
            const int k = pick(rng);
            sky[i] = noise(rng) * (k < 5 ? 3.0f : k < 10 ? 0.4f : 1.0f);
            if (pick(rng) == 0) map[i] = 1.0f;
        }
    }
};

Data& Shared() {
    static Data d;
    return d;
}

// Makes a one-plane image in the store of the policy and fills it from v, which must hold Width()
// * Height() values. Addresses are asked for row by row, so the copy relies only on each row being
// contiguous, not the whole plane.
std::unique_ptr<CZylImage> Make(Policy policy, const std::vector<float>& v) {
    auto image = std::make_unique<CImgFilterMisc>(Manager(policy), DataTypeReal32, Width(), Height(), 1, 1.0, 0.0, 1);
    for (int y = 0; y < Height(); ++y) {
        float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        std::copy(v.begin() + std::ptrdiff_t(y) * Width(), v.begin() + std::ptrdiff_t(y + 1) * Width(), row);
    }
    (void)image->SetLevel(0, 0.0, 4000.0);
    return image;
}

// Source, map and destination of one store, made once.
struct Images {
    std::unique_ptr<CZylImage> src, map;
    std::unique_ptr<CImgFilterMisc> dst;
};
// An empty src marks a store that has no images yet. The map keeps them for later rows, so a
// policy pays for its images once, at the first row that uses it.
Images& Of(Policy policy) {
    static std::map<int, Images> all;
    Images& i = all[int(policy)];
    if (!i.src) {
        i.src = Make(policy, Shared().sky);
        i.map = Make(policy, Shared().map);
        // A real object of the group, holding the made image's contents.
        i.dst = std::make_unique<CImgFilterMisc>();
        // The temporary image lives until the end of this statement, long enough for the exchange;
        // it then goes away with what dst held before.
        i.dst->Swap(Make(policy, Shared().sky).get());
    }
    return i;
}

// Runs one operation per iteration with the destination as the object and the source as an
// argument. The same source is passed each time, so iterations don't build on each other's
// results. The images are fetched before the loop and so stay out of the time.
template <class F>
void Op(benchmark::State& state, Policy policy, F f) {
    Images& i = Of(policy);
    for (auto _ : state) {
        f(*i.dst, i.src.get(), i.map.get());
        benchmark::ClobberMemory();
    }
}

// A view without a copy: v has to outlive the matrix and must not be resized meanwhile.
cv::Mat Plane(std::vector<float>& v) { return cv::Mat(Height(), Width(), CV_32F, v.data()); }

// Sets the pixels with dx² + dy² <= r². For r = 5 the offset (3, 4) is just inside with 25, and
// (4, 4) is outside with 32.
cv::Mat Disc(int r) {
    cv::Mat k(2 * r + 1, 2 * r + 1, CV_8U, cv::Scalar(0));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r) k.at<std::uint8_t>(dy + r, dx + r) = 1;
    return k;
}

// --- NoiseCut ---

void BM_NoiseCut_Pipeline(benchmark::State& s) {
    // The two NoiseCut rows pass identical arguments; the allocation policy alone decides which
    // path they measure.
    Op(s, Policy::WholeImage,
       [](CImgFilterMisc& d, CZylImage* src, CZylImage*) { d.NoiseCut(1.0, 1, 0.3, 1, 0.3, src, nullptr, 0); });
}
void BM_NoiseCut_General(benchmark::State& s) {
    Op(s, Policy::FixedSize,
       [](CImgFilterMisc& d, CZylImage* src, CZylImage*) { d.NoiseCut(1.0, 1, 0.3, 1, 0.3, src, nullptr, 0); });
}
void BM_NoiseCut_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(Shared().sky), med, q, dev, cond, out;
    for (auto _ : s) {
        cv::medianBlur(src, med, 3);
        // The test is on the ratio of median to pixel. A hot pixel of 3000 among 1000 gives 0.33,
        // off by 0.67 and replaced; a cool one of 400 gives 2.5, also replaced; 1050 gives 0.95
        // and stays.
        cv::divide(med, src, q);
        cv::absdiff(q, cv::Scalar(1.0), dev);
        cv::compare(dev, cv::Scalar(0.3), cond, cv::CMP_GT);
        // The source is copied first and the median then laid over it under the mask, so pixels
        // within the limit keep their exact value.
        src.copyTo(out);
        med.copyTo(out, cond);
        benchmark::ClobberMemory();
    }
}

// --- CFANoiseCut ---

void BM_CFANoiseCut_Pipeline(benchmark::State& s) {
    Op(s, Policy::WholeImage, [](CImgFilterMisc& d, CZylImage* src, CZylImage*) {
        d.CFANoiseCut(CFAPattern::RGGB, 1, 0.3, 1, 0.3, src, nullptr, 0);
    });
}
void BM_CFANoiseCut_General(benchmark::State& s) {
    Op(s, Policy::FixedSize, [](CImgFilterMisc& d, CZylImage* src, CZylImage*) {
        d.CFANoiseCut(CFAPattern::RGGB, 1, 0.3, 1, 0.3, src, nullptr, 0);
    });
}

// --- Rank filter ---

template <int Which>
void RankRun(benchmark::State& s, Policy policy, double radius) {
    const double r[3] = {radius, radius, radius};
    const int c = CImgFilterMisc::GetMinMaxFilterNmax(radius);
    // The rank is an index into the c sorted values: -1 picks the last, 0 the first and any other
    // Which the middle. A count of 13 would give 12, 0 and 6.
    const int rank = Which < 0 ? c - 1 : Which == 0 ? 0 : c / 2;
    const int i[3] = {rank, rank, rank};
    Op(s, policy, [&](CImgFilterMisc& d, CZylImage* src, CZylImage*) { d.MinMaxFilter(r, i, src, nullptr, 0); });
}
void BM_Minimum5_Pipeline(benchmark::State& s) { RankRun<0>(s, Policy::WholeImage, 5.0); }
void BM_Maximum5_Pipeline(benchmark::State& s) { RankRun<-1>(s, Policy::WholeImage, 5.0); }
void BM_Minimum5_General(benchmark::State& s) { RankRun<0>(s, Policy::FixedSize, 5.0); }
// Runs on the whole-image store, unlike the other rows ending in _General, which use FixedSize.
void BM_Median2_General(benchmark::State& s) { RankRun<1>(s, Policy::WholeImage, 2.0); }
void BM_Erode5_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(Shared().sky), out, k = Disc(5);
    for (auto _ : s) {
        // The disc acts as a mask, so the minimum is taken over its set pixels and not over the
        // full 11 x 11 square. One iteration matches one pass of the filter.
        cv::erode(src, out, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
}
void BM_Dilate5_OpenCV(benchmark::State& s) {
    cv::Mat src = Plane(Shared().sky), out, k = Disc(5);
    for (auto _ : s) {
        cv::dilate(src, out, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
}

// --- Pixel mapping ---

void BM_PixelMapping_Plain(benchmark::State& s) {
    // The defect map goes in ahead of the source; the pixel mapping rows are the only ones that
    // use the third argument of Op's callback.
    Op(s, Policy::WholeImage,
       [](CImgFilterMisc& d, CZylImage* src, CZylImage* map) { d.PixelMapping(map, src, nullptr, 0); });
}
void BM_PixelMapping_Cfa(benchmark::State& s) {
    // The overload with a colour filter pattern, run on the same map and source as the plain row,
    // so the two times can be compared directly.
    Op(s, Policy::WholeImage, [](CImgFilterMisc& d, CZylImage* src, CZylImage* map) {
        d.PixelMapping(map, CFAPattern::RGGB, src, nullptr, 0);
    });
}

// --- Guide-error canceller ---

void BM_GuideError_Whole(benchmark::State& s) {
    Op(s, Policy::WholeImage, [](CImgFilterMisc& d, CZylImage* src, CZylImage*) {
        d.GuideErrorCanceller(3.0, 30.0, 1.5, 0.7, src, nullptr, 0);
    });
}
void BM_GuideError_Block(benchmark::State& s) {
    Op(s, Policy::FixedSize, [](CImgFilterMisc& d, CZylImage* src, CZylImage*) {
        d.GuideErrorCanceller(3.0, 30.0, 1.5, 0.7, src, nullptr, 0);
    });
}
void BM_GuideError_OpenCV(benchmark::State& s) {
    CFilterMatrix m;
    (void)m.MakeGuideErrorCanceller(3, 3.0, 30.0, 1.5);
    // The coefficients come from the library's own matrix class, with the radius, length, angle
    // and so on of the rows above given once more. k is a view on m's values, so m must stay alive
    // through the loop.
    cv::Mat k(m.GetSide(), m.GetSide(), CV_32F, const_cast<float*>(m.GetValues()));
    cv::Mat src = Plane(Shared().sky), conv, out;
    for (auto _ : s) {
        cv::filter2D(src, conv, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // The strength of 0.7 becomes the weight of the filtered plane and 0.3 that of the source,
        // so the two add up to 1 and a flat area keeps its level.
        cv::addWeighted(src, 0.3, conv, 0.7, 0.0, out);
        benchmark::ClobberMemory();
    }
}

// --- Brightness noise cut ---

void BM_NoiseCutBrightness_Pipeline(benchmark::State& s) {
    Op(s, Policy::WholeImage, [](CImgFilterMisc& d, CZylImage* src, CZylImage*) {
        d.NoiseCutWithBrightness(80.0, 2.0, 0.6, 1, src, nullptr, 0);
    });
}
void BM_NoiseCutBrightness_Block(benchmark::State& s) {
    Op(s, Policy::FixedSize, [](CImgFilterMisc& d, CZylImage* src, CZylImage*) {
        d.NoiseCutWithBrightness(80.0, 2.0, 0.6, 1, src, nullptr, 0);
    });
}
void BM_NoiseCutBrightness_OpenCV(benchmark::State& s) {
    // The same formula: blur by the disc mean's centre row, eight-neighbour
    // Laplacian, both on the 0..255 scale, weights multiplied, blend.
    std::vector<float> row{0.0f, 0.6f, 1.0f, 0.6f, 0.0f};
    // The row adds up to 2.2, so the taps become about 0.27, 0.45 and 0.27 between two zeros and
    // the blur keeps the level.
    float sum = 0;
    for (float v : row) sum += v;
    for (float& v : row) v /= sum;
    std::vector<float> full(9, 0.0f);
    // Index 4 is the centre of the 3 x 3 kernel; 8 against eight times -1 adds up to zero.
    for (int i = 0; i < 9; ++i) full[std::size_t(i)] = i == 4 ? 8.0f : -1.0f;
    const cv::Mat k1(1, 5, CV_32F, row.data()), lap(3, 3, CV_32F, full.data());
    cv::Mat src = Plane(Shared().sky), blur, L, B, Lv, wB, wL, C, out;
    // 4000 is the upper level that Make sets, so a raw 1000 becomes 63.75. D = 175 is the span
    // from the threshold to the top of the scale and turns the excess into 0..1.
    const double scale = 255.0 / 4000.0, T = 80.0, D = 255.0 - T;
    for (auto _ : s) {
        cv::sepFilter2D(src, blur, CV_32F, k1, k1, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::filter2D(src, L, CV_32F, lap, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        blur.convertTo(B, CV_32F, scale);
        L.convertTo(Lv, CV_32F, scale);
        // Below the threshold the excess is clamped to 0, which gives the full weight of 1. A raw
        // blur of 3000 is 191.25 on this scale, an excess of 111.25 and a weight of about 0.36.
        cv::min(cv::max(B - T, 0.0), 255.0 - T, wB);
        // Negative Laplacians are clamped to 0 too, so only pixels brighter than their
        // surroundings lose weight.
        cv::min(cv::max(Lv - T, 0.0), 255.0 - T, wL);
        wB = 1.0 - wB / D;
        wL = 1.0 - wL / D;
        cv::multiply(wB, wL, C);
        // A weight of 1 gives the blur and 0 the source, so bright areas and sharp peaks are left
        // as they were.
        out = src + C.mul(blur - src);
        benchmark::ClobberMemory();
    }
}

// Prints like the console reporter and also keeps the time per row for the table in main. Rows
// that reported an error are left out, so they read as 0 later.
class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The library appends parts such as "/real_time" to the registered name. Matching the name
    // plus "/" accepts them without taking a longer name that merely starts the same way. A row
    // that didn't run, for instance because of a filter, gives 0.
    double Time(const std::string& name) const {
        for (const auto& [k, v] : times)
            if (k.rfind(name + "/", 0) == 0 || k == name) return v;
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace

// Each row repeats until it has at least a second of measured time. Wall-clock time is used
// because the work runs on several threads.
#define LUMIVEX_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
LUMIVEX_BENCH(BM_NoiseCut_Pipeline);
LUMIVEX_BENCH(BM_NoiseCut_OpenCV);
LUMIVEX_BENCH(BM_NoiseCut_General);
LUMIVEX_BENCH(BM_CFANoiseCut_Pipeline);
LUMIVEX_BENCH(BM_CFANoiseCut_General);
LUMIVEX_BENCH(BM_Minimum5_Pipeline);
LUMIVEX_BENCH(BM_Erode5_OpenCV);
LUMIVEX_BENCH(BM_Maximum5_Pipeline);
LUMIVEX_BENCH(BM_Dilate5_OpenCV);
LUMIVEX_BENCH(BM_Minimum5_General);
LUMIVEX_BENCH(BM_Median2_General);
LUMIVEX_BENCH(BM_PixelMapping_Plain);
LUMIVEX_BENCH(BM_PixelMapping_Cfa);
LUMIVEX_BENCH(BM_GuideError_Whole);
LUMIVEX_BENCH(BM_GuideError_OpenCV);
LUMIVEX_BENCH(BM_GuideError_Block);
LUMIVEX_BENCH(BM_NoiseCutBrightness_Pipeline);
LUMIVEX_BENCH(BM_NoiseCutBrightness_OpenCV);
LUMIVEX_BENCH(BM_NoiseCutBrightness_Block);

int main(int argc, char** argv) {
    // Comes first, with argv still complete: Initialize below removes the flags it recognises from
    // it.
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (const char* t = std::getenv("LUMIVEX_BENCH_THREADS")) {
        // The count goes to three separate places: OpenCV, the library's own parallel loops and
        // the kernel runtime. Leaving one out would let the two sides run with different counts.
        // Zero or unreadable text becomes 1.
        const int n = std::max(1, std::atoi(t));
        cv::setNumThreads(n);
        CParallel::SetMaxThreads(n);
        (void)lumivex::ImgKernelRuntime().SetThreadCount(n);
        std::printf("threads %d\n", n);
    }
    benchmark::Initialize(&argc, argv);
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions exactly, since they are looked up as text. The
    // last pair has no OpenCV side and compares the general CFA path with the pipeline one.
    const struct {
        const char *row, *peer;
    } ratios[] = {
        {"BM_NoiseCut_Pipeline", "BM_NoiseCut_OpenCV"},
        {"BM_NoiseCut_General", "BM_NoiseCut_OpenCV"},
        {"BM_Minimum5_Pipeline", "BM_Erode5_OpenCV"},
        {"BM_Maximum5_Pipeline", "BM_Dilate5_OpenCV"},
        {"BM_Minimum5_General", "BM_Erode5_OpenCV"},
        {"BM_GuideError_Whole", "BM_GuideError_OpenCV"},
        {"BM_GuideError_Block", "BM_GuideError_OpenCV"},
        {"BM_NoiseCutBrightness_Pipeline", "BM_NoiseCutBrightness_OpenCV"},
        {"BM_NoiseCutBrightness_Block", "BM_NoiseCutBrightness_OpenCV"},
        {"BM_CFANoiseCut_General", "BM_CFANoiseCut_Pipeline"},
    };
    std::printf("\n%-32s %-30s %10s\n", "run", "peer", "time/peer");
    for (const auto& r : ratios) {
        const double a = reporter.Time(r.row), b = reporter.Time(r.peer);
        // Pairs with a missing side are dropped, which also keeps the division away from zero. A
        // value below 1 means that the row is faster than its peer.
        if (a > 0 && b > 0) std::printf("%-32s %-30s %10.3f\n", r.row, r.peer, a / b);
    }
    benchmark::Shutdown();
    return 0;
}
