// The colour and tone adjustments on a 6000 x 4000 three-plane float image:
// brightness, inversion, colour balance and the colour matrix (kernel form
// on one-block planes, row form on block-wise ones), posterisation, the
// equalisation of one plane (floats, and 16-bit counts with random and with
// raster-order ties, and a star field against a plain one-thread sort of
// its ranks), false colour and the hue adjustment, against
// OpenCV in the same process (convertTo with scale and offset, transform,
// equalizeHist and applyColorMap on 8-bit data for scale) and the numpy
// peers bench_color_tone_peers.py times in the same run; the ratios are
// printed at the end.
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/LentImage.h"
#include "qorsys/QorSys.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
// A default for builds that do not define the interpreter themselves; main hands it to PeerTimes.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::bench::TimeMean;
using lumivex::bench::Times;

constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3;

// The limit is far above the need: a three-plane image takes 288 MB, and the fullest manager here
// holds two of those and four single planes of 96 MB, 960 MB in all.
std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    return lumivex::test::MakeFixedMemoryManager(policy, 12000);  // MB: nothing swaps
}

// Makes an image of uniform noise from 0 to 1000, the same for the same seed, and sets the level
// of every plane to that range.
std::unique_ptr<CZylImage> Filled(const std::shared_ptr<CVmManager>& m, int planes, unsigned seed) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, kWidth, kHeight, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.f, 1000.f);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < kHeight; ++y) {
            // The address is fetched anew for every row and used for that row alone, because a
            // block-wise plane need not be contiguous from one row to the next.
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < kWidth; ++x) line[x] = d(rng);
        }
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 1000.0);
    return image;
}

// The manager is declared first, so it exists when the two images are filled and is released after
// them. The destination gets noise as well, which means its memory has been written before the
// first timing.
struct Images {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> source, destination;
    explicit Images(CVmManager::AllocationPolicy policy) : manager(Manager(policy)) {
        source = Filled(manager, kPlanes, 1);
        destination = Filled(manager, kPlanes, 2);
    }
};

// The benchmark argument chooses the memory layout: 1 gives one block per plane, for the kernel
// form, and 0 gives fixed-size blocks, for the row form. Each set is a static in its own scope,
// built when first asked for and then shared, so a filtered run makes just the sets it uses.
Images& ImagesFor(int whole) {
    if (whole) {
        static Images i(CVmManager::AllocationPolicy::PerPlane);
        return i;
    }
    static Images i(CVmManager::AllocationPolicy::FixedSize);
    return i;
}

// The leading space is part of the key: main looks the times up as "CImgBright kernel" and
// "CImgBright rows", and a spelling that differs drops the line from the summary.
const char* Form(const benchmark::State& state) { return state.range(0) ? " kernel" : " rows"; }

// Reads source and writes destination, so repeated iterations start from the same pixels instead
// of working on their own result. The other adjustments on these images follow the same scheme.
void BM_Bright(benchmark::State& state) {
    Images& i = ImagesFor(int(state.range(0)));
    const float b[3] = {10, 10, 10}, c[3] = {64, 64, 64};
    TimeMean(state, std::string("CImgBright") + Form(state),
             [&] { lumivex::LentImage<CImgBright>(*i.destination)->Do(b, c, 120.0, i.source.get(), nullptr, 0); });
}

void BM_Invert(benchmark::State& state) {
    Images& i = ImagesFor(int(state.range(0)));
    TimeMean(state, std::string("CImgInvert") + Form(state),
             [&] { lumivex::LentImage<CImgInvert>(*i.destination)->Do(i.source.get(), nullptr, 0); });
}

void BM_ColorBalance(benchmark::State& state) {
    Images& i = ImagesFor(int(state.range(0)));
    TimeMean(state, std::string("CImgColorBalance") + Form(state),
             [&] { lumivex::LentImage<CImgColorBalance>(*i.destination)->Do(1, 2, 3, i.source.get(), nullptr, 0); });
}

void BM_ColorCorrect(benchmark::State& state) {
    Images& i = ImagesFor(int(state.range(0)));
    // The same nine values, in the same order, as the matrix in BM_CvTransform, its peer in the
    // summary; change them together.
    const tagMATRIX m{1.2, -0.1, -0.1, -0.2, 1.3, -0.1, 0.05, -0.25, 1.2};
    TimeMean(state, std::string("CImgColorCorrect") + Form(state), [&] {
        benchmark::DoNotOptimize(lumivex::LentImage<CImgColorCorrect>(*i.destination)
                                     ->Do(&m, 0.6, ToneOffset::NONE, 0.f, 1, i.source.get(), nullptr, 0));
    });
}

// Takes no argument and runs on the one-block planes alone, so its name carries no form.
void BM_ReduceTone(benchmark::State& state) {
    Images& i = ImagesFor(1);
    TimeMean(state, "CImgReduceTone",
             [&] { lumivex::LentImage<CImgReduceTone>(*i.destination)->Do(8, i.source.get(), nullptr, 0); });
}

// Counts of a 16-bit camera held as floats: every value is shared by about
// 370 pixels, so the order among equal values is most of the work.
std::unique_ptr<CZylImage> Counts16(const std::shared_ptr<CVmManager>& m, unsigned seed) {
    // Whole numbers up to 65535 are exact in a float, so equal counts stay exactly equal and the
    // ties are real.
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 65535);
    for (int y = 0; y < kHeight; ++y) {
        float* line = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        for (int x = 0; x < kWidth; ++x) line[x] = float(d(rng));
    }
    (void)image->SetLevel(0, 0.0, 65535.0);
    return image;
}

// A star field as a camera sees it: the sky N(1000, 30) on a gradient of
// 150 across the frame, and 6,000 Gaussian stars of peaks from 300 to
// 59,000 (the brightest saturate there). Almost every pixel falls in the
// few bins of the sky.
std::vector<float> StarValues(unsigned seed) {
    // The gradient term grows from 0 at the top left through 75 at the centre to almost 150 at the
    // bottom right. The sky and then the stars draw from one generator, so changing the order or
    // number of draws changes the whole field for a given seed.
    std::vector<float> v(std::size_t(kWidth) * kHeight);
    std::mt19937 rng(seed);
    std::normal_distribution<float> sky(1000.f, 30.f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            v[std::size_t(y) * kWidth + std::size_t(x)] =
                sky(rng) + 150.f * (float(x) / kWidth + float(y) / kHeight) * 0.5f;
    // Peaks are uniform in their logarithm, which makes faint stars far more common: half of them
    // lie below about 4,900, the geometric mean of 300 and 80,000.
    std::uniform_real_distribution<float> at(0.f, 1.f), logPeak(std::log(300.f), std::log(80000.f)), width(1.0f, 2.5f);
    for (int k = 0; k < 6000; ++k) {
        const float cx = at(rng) * kWidth, cy = at(rng) * kHeight, peak = std::exp(logPeak(rng)), sigma = width(rng);
        // The star is drawn out to four sigma, a radius of 4 pixels for sigma 1.0 and 10 for sigma
        // 2.5. At that distance the profile has fallen to exp(-8), about 0.0003 of the peak, or 27
        // for a peak of 80,000.
        const int r = int(std::ceil(4.f * sigma));
        // Both ranges are cut to the frame, so a star near an edge is drawn in part and no index
        // leaves the plane.
        for (int y = std::max(0, int(cy) - r); y <= std::min(kHeight - 1, int(cy) + r); ++y)
            for (int x = std::max(0, int(cx) - r); x <= std::min(kWidth - 1, int(cx) + r); ++x) {
                const float dx = float(x) - cx, dy = float(y) - cy;
                float& p = v[std::size_t(y) * kWidth + std::size_t(x)];
                // Adds to what is there, so overlapping stars sum up, and clips at 59,000; the
                // clipped cores are a run of equal values that the ranking has to order.
                p = std::min(59000.f, p + peak * std::exp(-(dx * dx + dy * dy) / (2.f * sigma * sigma)));
            }
    }
    return v;
}

// v must hold a full plane of kWidth x kHeight values. It is copied by rows, and the level's upper
// end is the clipping value of StarValues.
std::unique_ptr<CZylImage> StarField(const std::shared_ptr<CVmManager>& m, const std::vector<float>& v) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(v.data() + std::size_t(y) * kWidth, kWidth,
                    image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr));
    (void)image->SetLevel(0, 0.0, 59000.0);
    return image;
}

// BM_HstEql and BM_PlainSortStarField both take their pixels from here, which is what makes their
// times comparable.
const std::vector<float>& Stars() {
    static const std::vector<float> v = StarValues(7);
    return v;
}

// The first argument picks the values (0 uniform, 1 16-bit counts, 2 star field), the second the
// order of ties. The images are statics made before the timing. ImagesFor(1) finishes its own
// static before they are built, so that set is destroyed after them at exit.
void BM_HstEql(benchmark::State& state) {
    static const std::unique_ptr<CZylImage> src = Filled(ImagesFor(1).manager, 1, 5);
    static const std::unique_ptr<CZylImage> counts = Counts16(ImagesFor(1).manager, 5);
    static const std::unique_ptr<CZylImage> dst = Filled(ImagesFor(1).manager, 1, 6);
    const int kind = int(state.range(0));
    const bool raster = state.range(1) != 0;
    // Builds the key main searches for: arguments 1 and 1 give "CImgHstEql one plane 16-bit
    // raster".
    const std::string name = std::string("CImgHstEql one plane") +
                             (kind == 1   ? " 16-bit"
                              : kind == 2 ? " star field"
                                          : "") +
                             (raster ? " raster" : "");
    CZylImage* from = src.get();
    if (kind == 1) from = counts.get();
    // The star field is made on the first run that asks for it, so the other kinds do not pay for
    // its construction.
    if (kind == 2) {
        static const std::unique_ptr<CZylImage> stars = StarField(ImagesFor(1).manager, Stars());
        from = stars.get();
    }
    TimeMean(state, name, [&] { benchmark::DoNotOptimize(lumivex::LentImage<CImgHstEql>(*dst)->Do(from, raster)); });
}

// The same ranks by a plain one-thread sort of the star field: every value
// with its position, sorted, each position then given its rank's value.
void BM_PlainSortStarField(benchmark::State& state) {
    const std::vector<float>& v = Stars();
    // Both work arrays are static, which keeps their allocation (192 MB and 96 MB) out of the
    // timing. A 32-bit position is enough for 24 million pixels.
    static std::vector<std::pair<float, std::uint32_t>> order(v.size());
    static std::vector<float> out(v.size());
    const float lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
    TimeMean(state, "plain sort star field", [&] {
        // The pairs are refilled in every pass, as the sort leaves them ordered and the next pass
        // would otherwise sort sorted data. Pairs compare by value, then by position, so equal
        // values keep raster order.
        for (std::size_t i = 0; i < v.size(); ++i) order[i] = {v[i], std::uint32_t(i)};
        std::sort(order.begin(), order.end());
        // Rank i becomes lo + i x scale. For the values 10, 30, 20, 20 the scale is (30 - 10) / 4
        // = 5 and the result is 10, 25, 15, 20: the lowest rank gets lo and the highest stays one
        // step under hi. The sum is done in double because ranks up to 24 million pass the
        // 16,777,216 below which a float holds every whole number.
        const double scale = double(hi - lo) / double(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) out[order[i].second] = float(double(lo) + double(i) * scale);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_FalseColor(benchmark::State& state) {
    Images& i = ImagesFor(1);
    TimeMean(state, "CImgFalseColor", [&] {
        lumivex::LentImage<CImgFalseColor>(*i.destination)
            ->Do(100, 900, CImgFalseColor::RAINBOW2, 0, i.source.get(), nullptr, 0);
    });
}

void BM_HueAdjust(benchmark::State& state) {
    Images& i = ImagesFor(1);
    TimeMean(state, "CImgHueAdjust",
             [&] { lumivex::LentImage<CImgHueAdjust>(*i.destination)->Do(120, 60, 10, i.source.get(), nullptr, 0); });
}

// OpenCV on the same float data (one matrix per plane, or interleaved).
struct CvData {
    // The outputs start empty; OpenCV allocates them in the first call and reuses them while size
    // and type stay the same.
    cv::Mat planes[3], out, interleaved, interleavedOut, gray8, gray8Out, colour8Out;
    CvData() {
        cv::RNG rng(3);
        for (auto& p : planes) {
            p.create(kHeight, kWidth, CV_32F);
            rng.fill(p, cv::RNG::UNIFORM, 0.f, 1000.f);
        }
        cv::merge(planes, 3, interleaved);
        // Scales 0 to 1000 onto the 8-bit range, so 400 becomes 102. This conversion and the merge
        // above happen once, outside the timings.
        planes[0].convertTo(gray8, CV_8U, 0.255);
    }
};
CvData& Cv() {
    static CvData d;
    return d;
}

void BM_CvConvertTo(benchmark::State& state) {
    CvData& d = Cv();
    TimeMean(state, "cv convertTo", [&] {
        // All three planes go through the one output matrix, each overwriting the last, so the
        // time covers as many pixels as the three-plane adjustments.
        for (auto& p : d.planes) p.convertTo(d.out, CV_32F, 1.25, -30.0);
    });
}

void BM_CvTransform(benchmark::State& state) {
    CvData& d = Cv();
    // Each row adds up to 1, so a grey pixel stays grey: 500, 500, 500 comes out as 500 in every
    // channel.
    const cv::Matx33f m(1.2f, -0.1f, -0.1f, -0.2f, 1.3f, -0.1f, 0.05f, -0.25f, 1.2f);
    TimeMean(state, "cv transform", [&] { cv::transform(d.interleaved, d.interleavedOut, m); });
}

void BM_CvEqualizeHist(benchmark::State& state) {
    CvData& d = Cv();
    TimeMean(state, "cv equalizeHist 8-bit", [&] { cv::equalizeHist(d.gray8, d.gray8Out); });
}

void BM_CvApplyColorMap(benchmark::State& state) {
    CvData& d = Cv();
    TimeMean(state, "cv applyColorMap 8-bit", [&] { cv::applyColorMap(d.gray8, d.colour8Out, cv::COLORMAP_JET); });
}

// Argument 1 runs the kernel form, 0 the row form. Wall time is what counts here, as CPU time of
// the main thread would miss work done on other threads.
BENCHMARK(BM_Bright)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Invert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ColorBalance)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ColorCorrect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReduceTone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Random ties (the default) and ties in raster order (debug mode).
// Uniform values, 16-bit counts and a star field.
BENCHMARK(BM_HstEql)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_PlainSortStarField)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FalseColor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// One iteration, so this figure rests on a single run and varies more than the others.
BENCHMARK(BM_HueAdjust)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CvConvertTo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CvTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CvEqualizeHist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CvApplyColorMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (const char* t = std::getenv("LUMIVEX_BENCH_THREADS")) {
        // Text that is not a number gives 0 from atoi and so ends up as one thread. Without the
        // variable both libraries keep their own defaults.
        const int n = std::max(1, std::atoi(t));
        cv::setNumThreads(n);
        CParallel::SetMaxThreads(n);
        std::printf("threads %d\n", n);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The Python peers are started after the C++ benchmarks have ended, so the two do not compete
    // for the processor.
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_COLORTONE_PEERS);
    const auto& t = Times();
    // Prints one comparison. The peer is looked up among the Python times first and then among
    // this program's own, so one helper serves the numpy, OpenCV and plain sort peers; a name
    // found in both would take the Python time.
    auto ratio = [&](const char* ours, const char* peer) {
        const auto a = t.find(ours);
        auto b = peers.find(peer);
        double peerMs = 0;
        if (b != peers.end()) {
            peerMs = b->second;
        } else if (t.count(peer)) {
            peerMs = t.at(peer);
        }
        // A benchmark that was filtered out or a peer without a time gives no line. Otherwise the
        // ratio is peer over ours: 50 ms against 20 ms prints 2.50, and a value above 1 means ours
        // is faster.
        if (a == t.end() || peerMs <= 0) return;
        std::fputs(lumivex::text::format_c("%-26s %9.1f ms   %-24s %9.1f ms   peer/ours %.2f\n", ours, a->second, peer,
                                           peerMs, peerMs / a->second)
                       .c_str(),
                   stdout);
    };
    // The joined strings are temporaries that live until the call returns, which is long enough
    // because ratio keeps no pointer.
    for (const char* form : {" kernel", " rows"}) {
        ratio((std::string("CImgBright") + form).c_str(), "numpy_bright");
        ratio((std::string("CImgBright") + form).c_str(), "cv convertTo");
        ratio((std::string("CImgInvert") + form).c_str(), "numpy_invert");
        ratio((std::string("CImgInvert") + form).c_str(), "cv convertTo");
        ratio((std::string("CImgColorBalance") + form).c_str(), "numpy_color_balance");
        ratio((std::string("CImgColorBalance") + form).c_str(), "cv convertTo");
        ratio((std::string("CImgColorCorrect") + form).c_str(), "numpy_color_matrix");
        ratio((std::string("CImgColorCorrect") + form).c_str(), "cv transform");
    }
    ratio("CImgReduceTone", "numpy_posterize");
    ratio("CImgHstEql one plane", "numpy_equalize_argsort");
    ratio("CImgHstEql one plane 16-bit", "numpy_equalize_argsort_16bit");
    // Both orders of ties are set against the same numpy time, so this line and the one before it
    // also show what random ties cost over raster order.
    ratio("CImgHstEql one plane 16-bit raster", "numpy_equalize_argsort_16bit");
    ratio("CImgHstEql one plane", "cv equalizeHist 8-bit");
    ratio("CImgHstEql one plane star field", "plain sort star field");
    ratio("CImgFalseColor", "cv applyColorMap 8-bit");
    ratio("CImgHueAdjust", "numpy_hue_model");
    benchmark::Shutdown();
    return 0;
}
