// The shift estimate by phase-only correlation as users run it,
// CImgFourier::CalcShiftByPOC (member form; static form with a fresh and
// with a matching cache), against a plain FFTW phase-only correlation
// (single-precision complex transforms like CFftd's, FFTW_MEASURE) and
// cv::phaseCorrelate (Hanning window), in one run, at 1 thread and at all
// threads (LUMIVEX_BENCH_THREADS, else one per processor). The planes are
// N x N smooth noise (LUMIVEX_BENCH_POC_SIZE, default 4096), the second one
// moved by a known sub-pixel shift through the Fourier shift theorem (in
// double precision); every row prints its error against that shift beside
// its time. The three forms of ours run once more at all threads with
// another process busy on one core beside them. After the runs the program
// prints each time over the peers', each busy time over the quiet one and
// the error of every estimate over a table of shifts.
#include "BenchSupport.h"

#include "ThreadWaits.h"
#include "platform/CLocaleText.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/KernelRuntime.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

int Size() {
    static const int n = CFftd::GetCeilPowerOf2(EnvInt("LUMIVEX_BENCH_POC_SIZE", 4096));
    return n;
}

int AllThreads() {
    static const int n = EnvInt("LUMIVEX_BENCH_THREADS", omp_get_num_procs());
    return n;
}

// Every side at the same thread count: our OpenMP team and kernel pool,
// OpenCV's pool (FFTW's plans are made per count).
void UseThreads(int threads) {
    CParallel::SetMaxThreads(threads);
    (void)lumivex::ImgKernelRuntime().SetThreadCount(threads);
    cv::setNumThreads(threads);
}

// White noise blurred by a Gaussian of sigma 1.5 pixels, and the same
// content moved by (sx, sy) (right and down), both made in one spectrum.
struct Pair {
    std::vector<float> first, second;
};

Pair SmoothNoise(int n, double sx, double sy, unsigned seed = 5) {
    const std::size_t count = std::size_t(n) * std::size_t(n);
    auto* buf = fftw_alloc_complex(count);
    auto* work = fftw_alloc_complex(count);
    fftw_plan_with_nthreads(AllThreads());
    fftw_plan fwd = fftw_plan_dft_2d(n, n, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan bwd = fftw_plan_dft_2d(n, n, work, work, FFTW_BACKWARD, FFTW_ESTIMATE);
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, 1.0);
    for (std::size_t i = 0; i < count; ++i) {
        buf[i][0] = d(rng);
        buf[i][1] = 0.0;
    }
    fftw_execute(fwd);
    const double sigma = 1.5;
    Pair p;
    for (int which = 0; which < 2; ++which) {
        const double mx = which ? sx : 0.0, my = which ? sy : 0.0;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < n; ++y) {
            const double ky = double(y <= n / 2 ? y : y - n) / n;
            for (int x = 0; x < n; ++x) {
                const double kx = double(x <= n / 2 ? x : x - n) / n;
                const double g = std::exp(-2.0 * M_PI * M_PI * sigma * sigma * (kx * kx + ky * ky));
                const std::complex<double> v(buf[std::size_t(y) * n + x][0], buf[std::size_t(y) * n + x][1]);
                const std::complex<double> m = v * g * std::polar(1.0, -2.0 * M_PI * (kx * mx + ky * my));
                work[std::size_t(y) * n + x][0] = m.real();
                work[std::size_t(y) * n + x][1] = m.imag();
            }
        }
        fftw_execute(bwd);
        auto& out = which ? p.second : p.first;
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = float(100.0 + 10.0 * work[i][0] / double(count));
    }
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(bwd);
    fftw_free(buf);
    fftw_free(work);
    return p;
}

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

std::unique_ptr<CImgFourier> Image(const std::vector<float>& v, int n) {
    auto im = std::make_unique<CImgFourier>();
    CZylImage shape(Manager(), DataTypeReal32, n, n, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(im.get()) = shape;
    for (int y = 0; y < n; ++y)
        std::copy_n(v.begin() + std::ptrdiff_t(y) * n, n, im->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr));
    (void)im->SetLevel(0, 0.0, 200.0);
    return im;
}

// Phase-only correlation written directly on FFTW: the radial raised cosine
// CFftd windows with, two forward transforms, the normalised cross-power
// spectrum, the inverse transform and the largest value, refined by the
// two-point estimate that is exact for the sinc-shaped peak of a full-band
// surface (the larger neighbour over itself plus the peak). Without the
// window (`windowed` false) a shift made by the shift theorem gives exactly
// that peak.
class FftwPoc {
public:
    FftwPoc(int n, int threads, bool windowed = true)
        : n_(n), count_(std::size_t(n) * std::size_t(n)), window_(count_, 1.0f) {
        a_ = fftwf_alloc_complex(count_);
        b_ = fftwf_alloc_complex(count_);
        fftwf_plan_with_nthreads(threads);
        fa_ = fftwf_plan_dft_2d(n, n, a_, a_, FFTW_FORWARD, FFTW_MEASURE);
        fb_ = fftwf_plan_dft_2d(n, n, b_, b_, FFTW_FORWARD, FFTW_MEASURE);
        inv_ = fftwf_plan_dft_2d(n, n, a_, a_, FFTW_BACKWARD, FFTW_MEASURE);
        const double R = n / 2;
        for (int y = 0; y < n && windowed; ++y)
            for (int x = 0; x < n; ++x) {
                const double d = std::hypot(x - n / 2, y - n / 2);
                window_[std::size_t(y) * n + x] = d < R ? float(0.5 + 0.5 * std::cos(M_PI * d / R)) : 0.0f;
            }
    }
    ~FftwPoc() {
        fftwf_destroy_plan(fa_);
        fftwf_destroy_plan(fb_);
        fftwf_destroy_plan(inv_);
        fftwf_free(a_);
        fftwf_free(b_);
    }
    FftwPoc(const FftwPoc&) = delete;
    FftwPoc& operator=(const FftwPoc&) = delete;

    void Run(const float* p, const float* q, double& dx, double& dy) {
        const long long count = (long long)count_;
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < count; ++i) {
            a_[i][0] = p[i] * window_[std::size_t(i)];
            a_[i][1] = 0.0f;
            b_[i][0] = q[i] * window_[std::size_t(i)];
            b_[i][1] = 0.0f;
        }
        fftwf_execute(fa_);
        fftwf_execute(fb_);
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < count; ++i) {
            const float re = a_[i][0] * b_[i][0] + a_[i][1] * b_[i][1];
            const float im = a_[i][0] * b_[i][1] - a_[i][1] * b_[i][0];
            const float mag = std::sqrt(re * re + im * im);
            a_[i][0] = mag > 0.0f ? re / mag : re;
            a_[i][1] = mag > 0.0f ? im / mag : im;
        }
        fftwf_execute(inv_);
        std::vector<std::pair<float, long long>> best(std::size_t(omp_get_max_threads()), {-1e30f, 0});
#pragma omp parallel
        {
            auto& mine = best[std::size_t(omp_get_thread_num())];
#pragma omp for schedule(static)
            for (long long i = 0; i < count; ++i)
                if (a_[i][0] > mine.first) mine = {a_[i][0], i};
        }
        const auto top = *std::max_element(best.begin(), best.end(), [](const auto& l, const auto& r) {
            return l.first < r.first || (l.first == r.first && l.second > r.second);
        });
        const int px = int(top.second % n_), py = int(top.second / n_);
        auto at = [&](int x, int y) {
            return double(a_[std::size_t((y + n_) % n_) * n_ + std::size_t((x + n_) % n_)][0]);
        };
        auto refine = [](double lo, double mid, double hi) { return hi >= lo ? hi / (hi + mid) : -lo / (lo + mid); };
        dx = px + refine(at(px - 1, py), at(px, py), at(px + 1, py));
        dy = py + refine(at(px, py - 1), at(px, py), at(px, py + 1));
        if (dx > n_ / 2) dx -= n_;
        if (dy > n_ / 2) dy -= n_;
    }

private:
    int n_;
    std::size_t count_;
    std::vector<float> window_;
    fftwf_complex* a_ = nullptr;
    fftwf_complex* b_ = nullptr;
    fftwf_plan fa_{}, fb_{}, inv_{};
};

constexpr double kShiftX = 12.3, kShiftY = -7.6;

struct Fields {
    Pair planes;
    std::unique_ptr<CImgFourier> first, second;
    cv::Mat a, b, hanning;
};

Fields& Data() {
    static Fields f = [] {
        Fields d;
        const int n = Size();
        d.planes = SmoothNoise(n, kShiftX, kShiftY);
        d.first = Image(d.planes.first, n);
        d.second = Image(d.planes.second, n);
        d.a = cv::Mat(n, n, CV_32F, d.planes.first.data());
        d.b = cv::Mat(n, n, CV_32F, d.planes.second.data());
        cv::createHanningWindow(d.hanning, d.a.size(), CV_32F);
        return d;
    }();
    return f;
}

// Errors by row name, printed beside the ratios.
std::map<std::string, std::pair<double, double>>& Errors() {
    static std::map<std::string, std::pair<double, double>> e;
    return e;
}

std::string Row(const char* name, int threads) { return std::string(name) + (threads == 1 ? " 1 thr" : " all thr"); }

// The row of a run beside a busy core.
std::string BusyRow(const char* name) { return Row(name, AllThreads()) + ", busy core"; }

// A process spinning on one core while a run lasts (none when !busy); the
// run is marked skipped when the process cannot be made.
std::unique_ptr<lumivex::bench::BusyCore> BusyCoreFor(benchmark::State& state, bool busy) {
    if (!busy) return nullptr;
    auto other = std::make_unique<lumivex::bench::BusyCore>();
    if (!other->Running()) state.SkipWithError("no busy process");
    return other;
}

void Record(benchmark::State& state, const std::string& row, double dx, double dy) {
    state.counters["err_x"] = dx - kShiftX;
    state.counters["err_y"] = dy - kShiftY;
    Errors()[row] = {dx - kShiftX, dy - kShiftY};
}

// The member form: the second image's content against this image's, so
// the first plane calls it on the second.
void ShiftMember(benchmark::State& state, bool busy) {
    const int threads = int(state.range(0));
    UseThreads(threads);
    Fields& d = Data();
    double dx = 0, dy = 0, peak = 0;
    int w = 0, h = 0;
    const char* name = "CalcShiftByPOC member";
    const std::string row = busy ? BusyRow(name) : Row(name, threads);
    const auto other = BusyCoreFor(state, busy);
    if (other && !other->Running()) return;
    lumivex::bench::TimeMean(state, row, [&] {
        benchmark::DoNotOptimize(
            d.first->CalcShiftByPOC(d.second.get(), nullptr, 0.0, nullptr, dx, dy, peak, w, h, 0, nullptr));
    });
    Record(state, row, dx, dy);
}

void ShiftStaticFresh(benchmark::State& state, bool busy) {
    const int threads = int(state.range(0));
    UseThreads(threads);
    Fields& d = Data();
    double dx = 0, dy = 0, peak = 0;
    int w = 0, h = 0;
    const char* name = "CalcShiftByPOC static, new cache";
    const std::string row = busy ? BusyRow(name) : Row(name, threads);
    const auto other = BusyCoreFor(state, busy);
    if (other && !other->Running()) return;
    lumivex::bench::TimeMean(state, row, [&] {
        std::unique_ptr<CFftdCache> cache;
        benchmark::DoNotOptimize(
            CImgFourier::CalcShiftByPOC(d.first.get(), d.second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0));
    });
    Record(state, row, dx, dy);
}

void ShiftStaticCached(benchmark::State& state, bool busy) {
    const int threads = int(state.range(0));
    UseThreads(threads);
    Fields& d = Data();
    double dx = 0, dy = 0, peak = 0;
    int w = 0, h = 0;
    std::unique_ptr<CFftdCache> cache;
    (void)CImgFourier::CalcShiftByPOC(d.first.get(), d.second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0);
    const char* name = "CalcShiftByPOC static, cache hit";
    const std::string row = busy ? BusyRow(name) : Row(name, threads);
    const auto other = BusyCoreFor(state, busy);
    if (other && !other->Running()) return;
    lumivex::bench::TimeMean(state, row, [&] {
        benchmark::DoNotOptimize(
            CImgFourier::CalcShiftByPOC(d.first.get(), d.second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0));
    });
    Record(state, row, dx, dy);
}

void BM_ShiftMember(benchmark::State& s) { ShiftMember(s, false); }
void BM_ShiftMemberBusy(benchmark::State& s) { ShiftMember(s, true); }
void BM_ShiftStaticFresh(benchmark::State& s) { ShiftStaticFresh(s, false); }
void BM_ShiftStaticFreshBusy(benchmark::State& s) { ShiftStaticFresh(s, true); }
void BM_ShiftStaticCached(benchmark::State& s) { ShiftStaticCached(s, false); }
void BM_ShiftStaticCachedBusy(benchmark::State& s) { ShiftStaticCached(s, true); }

void BM_FftwPoc(benchmark::State& state) {
    const int threads = int(state.range(0));
    UseThreads(threads);
    Fields& d = Data();
    fftwf_init_threads();
    FftwPoc poc(Size(), threads);
    double dx = 0, dy = 0;
    const std::string row = Row("plain FFTW POC", threads);
    lumivex::bench::TimeMean(state, row, [&] { poc.Run(d.planes.first.data(), d.planes.second.data(), dx, dy); });
    Record(state, row, dx, dy);
}

void BM_PhaseCorrelate(benchmark::State& state) {
    const int threads = int(state.range(0));
    UseThreads(threads);
    Fields& d = Data();
    cv::Point2d s;
    const std::string row = Row("cv::phaseCorrelate", threads);
    lumivex::bench::TimeMean(state, row, [&] { s = cv::phaseCorrelate(d.a, d.b, d.hanning); });
    Record(state, row, s.x, s.y);
}

// Each estimate over a table of shifts of the same noise (alternating
// fractions in x and y, and 2-D shifts), all threads.
void PrintErrorTable() {
    const int n = EnvInt("LUMIVEX_BENCH_POC_TABLE_SIZE", Size());
    UseThreads(AllThreads());
    fftwf_init_threads();
    FftwPoc poc(n, AllThreads()), bare(n, AllThreads(), false);
    const double shifts[][2] = {{0.0, 0.0}, {0.1, 0.0},   {0.25, 0.0},   {0.5, 0.0},    {0.75, 0.0},
                                {0.9, 0.0}, {0.0, 0.1},   {0.0, 0.25},   {0.0, 0.5},    {0.0, 0.9},
                                {3.4, 2.7}, {12.3, -7.6}, {-5.65, 0.35}, {0.05, -0.05}, {20.5, -0.5}};
    std::printf("\nshift error (estimate - shift) of %d x %d smooth noise:\n", n, n);
    std::printf("%-14s %-19s %-19s %-19s %-19s %-19s\n", "shift", "CalcShiftByPOC", "static, new cache",
                "plain FFTW POC", "the same unwindowed", "cv::phaseCorrelate");
    for (const auto& s : shifts) {
        const Pair p = SmoothNoise(n, s[0], s[1]);
        const auto a = Image(p.first, n), b = Image(p.second, n);
        double mx = 0, my = 0, sx = 0, sy = 0, fx = 0, fy = 0, bx = 0, by = 0, peak = 0;
        int w = 0, h = 0;
        (void)a->CalcShiftByPOC(b.get(), nullptr, 0.0, nullptr, mx, my, peak, w, h, 0, nullptr);
        std::unique_ptr<CFftdCache> cache;
        (void)CImgFourier::CalcShiftByPOC(a.get(), b.get(), cache, 0.0, nullptr, sx, sy, peak, w, h, 0);
        poc.Run(p.first.data(), p.second.data(), fx, fy);
        bare.Run(p.first.data(), p.second.data(), bx, by);
        cv::Mat ma(n, n, CV_32F, const_cast<float*>(p.first.data())),
            mb(n, n, CV_32F, const_cast<float*>(p.second.data())), win;
        cv::createHanningWindow(win, ma.size(), CV_32F);
        const cv::Point2d c = cv::phaseCorrelate(ma, mb, win);
        auto cell = [&](double x, double y) { return lumivex::text::format_c("%+8.4f,%+8.4f", x - s[0], y - s[1]); };
        std::printf("%-14s %-19s %-19s %-19s %-19s %-19s\n", lumivex::text::format_c("%.2f,%.2f", s[0], s[1]).c_str(),
                    cell(mx, my).c_str(), cell(sx, sy).c_str(), cell(fx, fy).c_str(), cell(bx, by).c_str(),
                    cell(c.x, c.y).c_str());
    }
}

}  // namespace

BENCHMARK(BM_ShiftMember)->Arg(1)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShiftMemberBusy)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FftwPoc)->Arg(1)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PhaseCorrelate)->Arg(1)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShiftStaticFresh)->Arg(1)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShiftStaticFreshBusy)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShiftStaticCached)->Arg(1)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShiftStaticCachedBusy)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    fftw_init_threads();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    auto& t = lumivex::bench::Times();
    std::printf("\n%-40s %10s %10s %10s %18s\n", "row", "ms", "/FFTW POC", "/phaseCorr", "error x, y (px)");
    for (int threads : {1, AllThreads()}) {
        const double fftw = t[Row("plain FFTW POC", threads)], cvp = t[Row("cv::phaseCorrelate", threads)];
        for (const char* name : {"CalcShiftByPOC member", "CalcShiftByPOC static, new cache",
                                 "CalcShiftByPOC static, cache hit", "plain FFTW POC", "cv::phaseCorrelate"}) {
            const std::string row = Row(name, threads);
            if (t.count(row) == 0) continue;
            const auto e = Errors()[row];
            std::printf("%-40s %10.1f %10.2f %10.2f   %+8.4f,%+8.4f\n", row.c_str(), t[row],
                        fftw > 0 ? t[row] / fftw : 0.0, cvp > 0 ? t[row] / cvp : 0.0, e.first, e.second);
        }
    }
    std::printf("\n%-52s %10s %10s %18s\n", "beside a busy core", "ms", "busy/quiet", "error x, y (px)");
    for (const char* name :
         {"CalcShiftByPOC member", "CalcShiftByPOC static, new cache", "CalcShiftByPOC static, cache hit"}) {
        const std::string row = BusyRow(name), quiet = Row(name, AllThreads());
        if (t.count(row) == 0) continue;
        const auto e = Errors()[row];
        std::printf("%-52s %10.1f %10.2f   %+8.4f,%+8.4f\n", row.c_str(), t[row],
                    t[quiet] > 0 ? t[row] / t[quiet] : 0.0, e.first, e.second);
    }
    if (!std::getenv("LUMIVEX_BENCH_POC_NO_TABLE")) PrintErrorTable();
    benchmark::Shutdown();
    return 0;
}
