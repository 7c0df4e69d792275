// The star alignment of a 6000 x 4000 frame against a prepared reference,
// without rotation, against OpenCV's phaseCorrelate (with its Hanning
// window) on the same two 4096 x 4096 shift windows, in one run. The
// reference form and the rotation case are timed for information, and so is
// the part of the rotation case that refines its angle by the stars: the
// frame's stars found and fitted to the reference's.
#include "BenchSupport.h"
#include "ImageTestSupport.h"
#include "StarRefine.h"

#include "qordcm/PrcStarAlign.h"
#include "qorimg/ZylImage.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000;

// Built on the first call and shared by every rendered image. Data() first gets here while its own
// static is still being built, so the manager is finished earlier and destroyed later than the
// fields.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 6000);
    return manager;
}

// Not lumivex::align::Star: this one describes a star to be drawn, with amp as its peak above the
// background and sig as the Gaussian's standard deviation in pixels.
struct Star {
    double x, y, amp, sig;
};

// The fixed seed gives every image the same field. Stars are scattered up to 600 pixels beyond
// each edge, so that a moved or turned frame still has stars along its borders: 0.8 degrees shifts
// a corner, about 3606 pixels from the centre, by some 50 pixels. The exponents are uniform, so
// amplitudes run from about 50 to 3981 with as many stars per decade.
std::vector<Star> Stars() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(-600, kW + 600), uy(-600, kH + 600), ua(1.7, 3.6), us(1.2, 2.0);
    std::vector<Star> stars(12000);
    for (auto& s : stars) s = {ux(rng), uy(rng), std::pow(10.0, ua(rng)), us(rng)};
    return stars;
}

// The field moved by (dx, dy) and turned by `degrees` about the centre.
std::unique_ptr<CZylImage> Render(const std::vector<Star>& stars, double dx, double dy, double degrees, unsigned seed) {
    std::vector<float> v(std::size_t(kW) * kH, 1000.0f);
    const double t = degrees * M_PI / 180, c = std::cos(t), s = std::sin(t), cx = kW * 0.5, cy = kH * 0.5;
    for (const Star& st : stars) {
        // The turn comes first and the shift is added in the turned frame's axes, whereas
        // RefineByStars adds its shift before turning. For (7.3, -4.6) at 0.8 degrees the same
        // motion is therefore about (7.24, -4.70) in its terms.
        const double x = cx + c * (st.x - cx) - s * (st.y - cy) + dx, y = cy + s * (st.x - cx) + c * (st.y - cy) + dy;
        // At five sigma the Gaussian has fallen to about 4e-6 of its peak, under 0.02 for the
        // brightest star and far below the noise of 8.
        const int r = int(std::ceil(5 * st.sig));
        // The clamped bounds also drop stars wholly outside the frame, as their ranges come out
        // empty.
        for (int j = std::max(int(y) - r, 0); j <= std::min(int(y) + r, kH - 1); ++j)
            for (int i = std::max(int(x) - r, 0); i <= std::min(int(x) + r, kW - 1); ++i)
                v[std::size_t(j) * kW + i] +=
                    float(st.amp * std::exp(-((i - x) * (i - x) + (j - y) * (j - y)) / (2 * st.sig * st.sig)));
    }
    // Each image gets its own seed, so the noise differs between them and only the stars can line
    // up.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 8.0f);
    for (auto& p : v) p += noise(rng);
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
    float lo = v[0], hi = v[0];
    for (int y = 0; y < kH; ++y) {
        float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        for (int x = 0; x < kW; ++x) {
            row[x] = v[std::size_t(y) * kW + x];
            lo = std::min(lo, row[x]);
            hi = std::max(hi, row[x]);
        }
    }
    (void)image->SetLevel(0, lo, hi);  // the levels of an opened frame
    return image;
}

// The context is declared after the reference image it is built from, so it is destroyed before
// it.
struct Fields {
    std::unique_ptr<CZylImage> reference, frame, turned;
    std::unique_ptr<CPrcStarAlignContext> context;
    cv::Mat refWindow, frameWindow, hanning;
};

// Copies the pixels, so the matrix stays valid after the image is gone; Data() relies on this for
// the window of its local context.
cv::Mat ToMat(CZylImage& image) {
    cv::Mat m(image.GetHeight(), image.GetWidth(), CV_32F);
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memcpy(m.ptr<float>(y), image.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr),
                    std::size_t(image.GetWidth()) * sizeof(float));
    return m;
}

// Rendering is slow, so it happens once, on the first call. The benchmarks call this before their
// timed part, which keeps the setup out of the figures.
Fields& Data() {
    static Fields f = [] {
        Fields d;
        const auto stars = Stars();
        d.reference = Render(stars, 0, 0, 0, 1);
        // The known motions are what the x, y and angle counters can be compared with.
        d.frame = Render(stars, 7.3, -4.6, 0, 2);
        d.turned = Render(stars, 7.3, -4.6, 0.8, 3);
        d.context = std::make_unique<CPrcStarAlignContext>(d.reference.get());
        // The same windows the alignment correlates: the prepared reference's
        // and the frame's, made the same way.
        CPrcStarAlignContext own(d.frame.get());
        d.refWindow = ToMat(*d.context->POCImage(kW, kH, 4096, 0));
        d.frameWindow = ToMat(*own.POCImage(kW, kH, 4096, 0));
        cv::createHanningWindow(d.hanning, d.refWindow.size(), CV_32F);
        return d;
    }();
    return f;
}

// The null angle pointer is what sets this run apart from BM_ContextRotation. The first call
// checks that the alignment succeeds and is not timed.
void BM_ContextNoRotation(benchmark::State& state) {
    Fields& d = Data();
    CPrcStarAlign align;
    align.SetRectSize(0);
    double x = 0, y = 0;
    if (!align.CalcBySinglePOC(d.frame.get(), *d.context, &x, &y, nullptr)) state.SkipWithError("alignment failed");
    lumivex::bench::TimeMean(state, "context", [&] {
        benchmark::DoNotOptimize(align.CalcBySinglePOC(d.frame.get(), *d.context, &x, &y, nullptr));
    });
    state.counters["x"] = x;
    state.counters["y"] = y;
}

// Only phaseCorrelate is timed here; the windows and the Hanning weights are already made in
// Data().
void BM_OpenCV(benchmark::State& state) {
    Fields& d = Data();
    cv::Point2d shift;
    lumivex::bench::TimeMean(state, "opencv",
                             [&] { shift = cv::phaseCorrelate(d.refWindow, d.frameWindow, d.hanning); });
    state.counters["x"] = shift.x / 1.024;
    state.counters["y"] = shift.y / 1.024;
}

// Same frame and settings as BM_ContextNoRotation, but the reference goes in as a plain image, so
// the difference in time shows what the prepared context saves.
void BM_ReferenceNoRotation(benchmark::State& state) {
    Fields& d = Data();
    CPrcStarAlign align;
    align.SetRectSize(0);
    double x = 0, y = 0;
    lumivex::bench::TimeMean(state, "reference", [&] {
        benchmark::DoNotOptimize(align.CalcBySinglePOC(d.frame.get(), d.reference.get(), &x, &y, nullptr));
    });
    state.counters["x"] = x;
    state.counters["y"] = y;
}

void BM_ContextRotation(benchmark::State& state) {
    Fields& d = Data();
    CPrcStarAlign align;
    align.SetRectSize(0);
    double x = 0, y = 0, a = 0;
    if (!align.CalcBySinglePOC(d.turned.get(), *d.context, &x, &y, &a)) state.SkipWithError("alignment failed");
    lumivex::bench::TimeMean(state, "context rotation", [&] {
        benchmark::DoNotOptimize(align.CalcBySinglePOC(d.turned.get(), *d.context, &x, &y, &a));
    });
    state.counters["x"] = x;
    state.counters["y"] = y;
    state.counters["angle"] = a;
}

void BM_StarRefinement(benchmark::State& state) {
    Fields& d = Data();
    // Found once outside the timed part, as a prepared reference would have its stars at hand.
    const auto reference = lumivex::align::FindStars(*d.reference);
    double x = 0, y = 0, a = 0;
    lumivex::bench::TimeMean(state, "stars", [&] {
        const auto stars = lumivex::align::FindStars(*d.turned);
        // RefineByStars overwrites its estimate on success, so it is set anew on each pass;
        // otherwise later passes would start from the refined answer. The angle starts 0.05
        // degrees short of the rendered 0.8, well within the one degree that the fit may move it.
        x = 7.3, y = -4.6, a = 0.75;
        benchmark::DoNotOptimize(lumivex::align::RefineByStars(reference, stars, kW, kH, a, x, y));
    });
    state.counters["angle"] = a;
}

BENCHMARK(BM_ContextNoRotation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenCV)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReferenceNoRotation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContextRotation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StarRefinement)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Both sides at the same thread count: our OpenMP team and kernel pool,
    // OpenCV's pool.
    CParallel::SetMaxThreads(lumivex::bench::KernelThreads());
    cv::setNumThreads(lumivex::bench::KernelThreads());
    benchmark::Initialize(&argc, argv);
    // Leftover arguments end the program before anything is rendered or timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The keys must match the names given to TimeMean in the benchmarks above.
    auto& t = lumivex::bench::Times();
    std::printf("\nper frame (ms): context %.1f, OpenCV phaseCorrelate %.1f", t["context"], t["opencv"]);
    // A run that has no OpenCV time prints no ratio, which avoids dividing by zero.
    if (t["opencv"] > 0) std::printf(" (context / OpenCV = %.2f)", t["context"] / t["opencv"]);
    std::printf("\nfor information: reference form %.1f, context with rotation %.1f\n", t["reference"],
                t["context rotation"]);
    return 0;
}
