// The blur and sharpening operations on a 6000 x 4000 one-plane float
// image against OpenCV (CV_32F) on the same plane, in the same run:
// - the Gaussian of sigma 1, 3 and 10 by the convolution engine (block-wise
//   memory) and by the separable kernel (the plane in one block) against
//   cv::GaussianBlur and cv::sepFilter2D with the same taps;
// - the unsharp mask of sigma 3 against GaussianBlur plus addWeighted;
// - the sharpening kernel of radius 2 and the threshold mean of radius 5
//   against cv::filter2D with the same kernels;
// - the median of radius 2 against cv::medianBlur 5 x 5;
// - the six-band unsharp mask (kernel and engine) against six GaussianBlur
//   calls.
// OpenCV uses as many threads as our loops (CParallel::GetMaxThreads). The
// table after the run gives ours / OpenCV for each row.
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
using Policy = CVmManager::AllocationPolicy;

// Each policy gets its own manager, made on the first request and kept to the end of the program,
// with the policy set before any image draws memory from it. The map is filled without a lock, so
// the first call for a policy must come from one thread.
std::shared_ptr<CVmManager> Manager(Policy policy) {
    static std::map<int, std::shared_ptr<CVmManager>> managers;
    auto& m = managers[int(policy)];
    if (!m) {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->memory_ratio = 0;
        // One plane takes 6000 x 4000 x 4 bytes = 96 MB.
        c->min_memory_size = 8000;  // MB: nothing swaps
        c->avail_phys_memory = false;
        m = CVmManager::Create(std::move(c));
        m->SetAllocationPolicy(policy);
    }
    return m;
}

// The seed is fixed, so every run of the program filters the same values, and both sides read this
// one plane.
const cv::Mat& Plane() {
    static const cv::Mat plane = [] {
        cv::Mat m(kHeight, kWidth, CV_32F);
        cv::RNG rng(1);
        rng.fill(m, cv::RNG::UNIFORM, 0.0, 1000.0);
        return m;
    }();
    return plane;
}

// The address is asked for again on each row because a plane need not be one block. Each row is
// still written through a single address at x = 0, so it must be contiguous over all 6000 floats
// under either policy.
std::unique_ptr<CZylImage> MakeSource(Policy policy) {
    auto img = std::make_unique<CZylImage>(Manager(policy), DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
    for (int y = 0; y < kHeight; ++y) {
        float* row = img->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        std::copy(Plane().ptr<float>(y), Plane().ptr<float>(y) + kWidth, row);
    }
    // The levels span the range that Plane() is filled with.
    img->SetLevel(0, 0.0, 1000.0);
    return img;
}

// The image is shared by every operation run under the policy, so an operation must only read it;
// a write would change the input of all later cases.
CZylImage& Source(Policy policy) {
    static std::map<int, std::unique_ptr<CZylImage>> images;
    auto& img = images[int(policy)];
    if (!img) img = MakeSource(policy);
    return *img;
}

// One destination per policy, made once: the runs time the operation, not
// the copy of a 96 MB image.
template <class Op>
Op& Destination(Policy policy) {
    // A static in a template exists once per Op, so blur and sharpen destinations never share an
    // entry even though the key holds only the policy.
    static std::map<int, std::unique_ptr<Op>> images;
    auto& img = images[int(policy)];
    if (!img) {
        img = std::make_unique<Op>();
        // The cast selects the assignment of the image part alone, since the source is a plain
        // CZylImage and not an Op.
        static_cast<CZylImage&>(*img) = Source(policy);
    }
    return *img;
}

// Both images are fetched before the loop, which keeps their creation on first use out of the
// measured time.
template <class Op, class F>
void Ours(benchmark::State& state, Policy policy, F run) {
    Op& op = Destination<Op>(policy);
    CZylImage& src = Source(policy);
    for (auto _ : state) {
        // The same destination serves every iteration and every case of its type, so its filter
        // state is cleared before each run; the call is part of the measured time.
        op.ClearFilterProc();
        run(op, &src);
        benchmark::ClobberMemory();
    }
}

// Takes the middle row of the square matrix, x from -n to n, as the one-dimensional kernel. In a
// Gaussian that row is g(x) * g(0), and dividing by the sum cancels g(0), so the 2n + 1 taps add
// up to 1.
std::vector<float> Taps(double sigma) {
    CFilterMatrix m;
    (void)m.MakeGaussian(sigma);  // always 1
    const int n = m.GetR();
    std::vector<float> row(m.GetMtxPtr(-n, 0), m.GetMtxPtr(-n, 0) + 2 * n + 1);
    float s = 0;
    for (float v : row) s += v;
    for (float& v : row) v /= s;
    return row;
}

// The size is given explicitly from the program's own radius, because OpenCV would otherwise
// derive its own from sigma and the two sides would use different numbers of taps.
void GaussianBlurCv(const cv::Mat& in, cv::Mat& out, double sigma) {
    const int n = CFilterMatrix::GetGaussian_nR(sigma);
    cv::GaussianBlur(in, out, cv::Size(2 * n + 1, 2 * n + 1), sigma, sigma, cv::BORDER_REFLECT_101);
}

// Benchmark arguments 0 to 2 index this array, and the labels in main follow the same order.
const double kSigmas[] = {1.0, 3.0, 10.0};

void Gaussian_engine(benchmark::State& s) {
    const double sigma = kSigmas[s.range(0)];
    Ours<CImgFilterBlur>(s, Policy::FixedSize,
                         [&](CImgFilterBlur& d, CZylImage* src) { d.GaussianFilter(sigma, src, nullptr, 0); });
}
void Gaussian_kernel(benchmark::State& s) {
    const double sigma = kSigmas[s.range(0)];
    Ours<CImgFilterBlur>(s, Policy::PerPlane,
                         [&](CImgFilterBlur& d, CZylImage* src) { d.GaussianFilter(sigma, src, nullptr, 0); });
}
void Gaussian_opencv(benchmark::State& s) {
    cv::Mat out;
    for (auto _ : s) GaussianBlurCv(Plane(), out, kSigmas[s.range(0)]);
}
void Gaussian_sepfilter(benchmark::State& s) {
    std::vector<float> taps = Taps(kSigmas[s.range(0)]);
    // The matrix wraps the vector's memory without copying, so taps must outlive k.
    cv::Mat k(1, int(taps.size()), CV_32F, taps.data()), out;
    for (auto _ : s) cv::sepFilter2D(Plane(), out, CV_32F, k, k.t(), cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
}

void Unsharp_engine(benchmark::State& s) {
    Ours<CImgFilterSharp>(s, Policy::PerPlane, [](CImgFilterSharp& d, CZylImage* src) {
        d.UnSharpMask(3.0, 1.0, 0, 0, 0, 0, 255, 0, 0, 0, src, nullptr, 0);
    });
}
void Unsharp_opencv(benchmark::State& s) {
    cv::Mat blur, out;
    for (auto _ : s) {
        GaussianBlurCv(Plane(), blur, 3.0);
        // 2 * source - blur equals source + (source - blur): a pixel of 500 whose blur is 480
        // becomes 520.
        cv::addWeighted(Plane(), 2.0, blur, -1.0, 0.0, out);
    }
}

void Sharp_block(benchmark::State& s) {
    Ours<CImgFilterSharp>(s, Policy::PerPlane, [](CImgFilterSharp& d, CZylImage* src) {
        d.SharpFilter(2.0, 1.0, 0, 0, 0, 0, 255, 0, 0, 0, src, nullptr, 0);
    });
}
void Sharp_opencv(benchmark::State& s) {
    CFilterMatrix m;
    (void)m.MakeSharp(2.0, 1.0);  // always 1
    // The cast is needed because cv::Mat takes a non-const pointer; filter2D only reads the
    // kernel. m owns the values and has to live as long as k.
    cv::Mat k(m.GetSide(), m.GetSide(), CV_32F, const_cast<float*>(m.GetValues())), out;
    for (auto _ : s) cv::filter2D(Plane(), out, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
}

void Mean_block(benchmark::State& s) {
    Ours<CImgFilterBlur>(s, Policy::PerPlane, [](CImgFilterBlur& d, CZylImage* src) {
        (void)d.MeanFilter(5.0, 1.0, 0, 0, 0, 0, 255, 0, src, nullptr, 0);  // the size fits
    });
}
void Mean_opencv(benchmark::State& s) {
    CFilterMatrix m;
    (void)m.MakeMean(5, 5.0, 1.0);  // always 1
    cv::Mat k(m.GetSide(), m.GetSide(), CV_32F, const_cast<float*>(m.GetValues())), out;
    for (auto _ : s) cv::filter2D(Plane(), out, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
}

void Median_block(benchmark::State& s) {
    Ours<CImgFilterBlur>(s, Policy::PerPlane, [](CImgFilterBlur& d, CZylImage* src) {
        d.MedianFilter(2.0, 0, 0, 0, 0, 255, 0, src, nullptr, 0);
    });
}
void Median_opencv(benchmark::State& s) {
    cv::Mat out;
    // The side is 2 * 2 + 1 = 5. medianBlur accepts float planes only for sides 3 and 5, so a
    // larger radius would need another peer.
    for (auto _ : s) cv::medianBlur(Plane(), out, 5);
}

// The first twelve numbers form six pairs, led by 0.5, 1, 2, 4, 8 and 16, the same sigmas that the
// OpenCV case loops over.
void RunMultiband(CImgFilterSharp& d, CZylImage* src) {
    d.SubBandUnSharpMask(0.5, 1, 1, 1, 2, 1, 4, 1, 8, 1, 16, 1, 0, 0, 0, 0, 255, 0, 0, 0, src, nullptr, 0);
}
void Multiband_kernel(benchmark::State& s) { Ours<CImgFilterSharp>(s, Policy::PerPlane, RunMultiband); }
void Multiband_engine(benchmark::State& s) { Ours<CImgFilterSharp>(s, Policy::FixedSize, RunMultiband); }
// Each blur starts from the plane and overwrites out. The bands are not combined, so the peer's
// time covers the blurs alone.
void Multiband_opencv(benchmark::State& s) {
    cv::Mat out;
    for (auto _ : s)
        for (double sigma : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0}) GaussianBlurCv(Plane(), out, sigma);
}

// Wall time is used because the work is spread over several threads. The macro ends without a
// semicolon so that further settings can be chained.
#define CONV_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()

// A fixed iteration count becomes part of the reported name, as "/iterations:1", which the lookups
// in main spell out.
CONV_BENCH(Gaussian_engine)->DenseRange(0, 2)->Iterations(1);
CONV_BENCH(Gaussian_kernel)->DenseRange(0, 2);
CONV_BENCH(Gaussian_opencv)->DenseRange(0, 2);
CONV_BENCH(Gaussian_sepfilter)->DenseRange(0, 2);
CONV_BENCH(Unsharp_engine);
CONV_BENCH(Unsharp_opencv);
CONV_BENCH(Sharp_block);
CONV_BENCH(Sharp_opencv);
CONV_BENCH(Mean_block);
CONV_BENCH(Mean_opencv);
CONV_BENCH(Median_block);
CONV_BENCH(Median_opencv);
CONV_BENCH(Multiband_kernel);
CONV_BENCH(Multiband_engine)->Iterations(1);
CONV_BENCH(Multiband_opencv);

class Ratios : public benchmark::ConsoleReporter {
public:
    // Times are kept in each case's own unit, milliseconds here. A failed run leaves no entry.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Reported names carry suffixes such as "/real_time", so a prefix is accepted only where the
    // name ends or a "/" follows: "Gaussian_opencv/1" finds "Gaussian_opencv/1/real_time" but
    // would not find "Gaussian_opencv/10". Returns 0 when nothing matches.
    double T(const std::string& name) const {
        for (const auto& [k, v] : times)
            if (k.rfind(name, 0) == 0 && (k.size() == name.size() || k[name.size()] == '/')) return v;
        return 0;
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(CParallel::GetMaxThreads());
    benchmark::Initialize(&argc, argv);
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A row is printed only when both times exist, so cases left out by a benchmark filter drop
    // out of the table and the division never meets zero.
    auto row = [&](const char* label, const std::string& ours, const std::string& peer) {
        const double a = reporter.T(ours), b = reporter.T(peer);
        if (a > 0 && b > 0) std::printf("%-44s %10.2f ms %10.2f ms %8.2f\n", label, a, b, a / b);
    };
    std::printf("\n%-44s %13s %13s %8s\n", "case (ours / peer)", "ours", "peer", "ratio");
    const char* sig[] = {"0", "1", "2"};
    const char* names[] = {"sigma 1", "sigma 3", "sigma 10"};
    for (int i = 0; i < 3; ++i) {
        const std::string a = std::string("/") + sig[i];
        row((std::string("gaussian engine / GaussianBlur ") + names[i]).c_str(),
            "Gaussian_engine" + a + "/iterations:1", "Gaussian_opencv" + a);
        row((std::string("gaussian kernel / GaussianBlur ") + names[i]).c_str(), "Gaussian_kernel" + a,
            "Gaussian_opencv" + a);
        row((std::string("gaussian kernel / sepFilter2D ") + names[i]).c_str(), "Gaussian_kernel" + a,
            "Gaussian_sepfilter" + a);
        row((std::string("gaussian engine / sepFilter2D ") + names[i]).c_str(), "Gaussian_engine" + a + "/iterations:1",
            "Gaussian_sepfilter" + a);
    }
    row("unsharp mask sigma 3 / GaussianBlur+addWeighted", "Unsharp_engine", "Unsharp_opencv");
    row("sharp filter r 2 / filter2D 5x5", "Sharp_block", "Sharp_opencv");
    row("threshold mean r 5 / filter2D 11x11", "Mean_block", "Mean_opencv");
    row("median r 2 / medianBlur 5", "Median_block", "Median_opencv");
    row("multiband kernel / 6 GaussianBlur", "Multiband_kernel", "Multiband_opencv");
    row("multiband engine / 6 GaussianBlur", "Multiband_engine/iterations:1", "Multiband_opencv");
    return 0;
}
