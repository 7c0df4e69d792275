// The deconvolutions' transforms and operations against their peers in one
// run: the mixed-radix complex transform against fftwf_plan_dft_1d
// (FFTW_MEASURE) at 1000, 4096, 6000 and the prime 4099; the Richardson-Lucy
// core's 2-D transform of a 2048 x 2048 frame (and of the prime 2039) against
// fftwf_plan_dft_2d; the real 2-D transform of the maximum-entropy core on
// 4096 x 4096 against fftwf_plan_dft_r2c_2d; CImgLucy::Do against
// scikit-image's richardson_lucy (bench_deconv_peers.py) with the same PSF
// and iterations; CImgMem::Do for information. Our 2-D transforms run their
// lines on every processor; FFTW is timed on one thread and on as many.
// LUMIVEX_BENCH_DECONV_SMALL=1 quarters the operation sizes.
#include "BenchSupport.h"
#include "PeerTimes.h"
#include "platform/CLocaleText.h"
#include "qorimg/DeconvolutionCore.h"
#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dc = lumivex::deconv;

namespace {

// Unset, empty or starting with '0' means full size; the first character alone decides, so "1" and
// "yes" both select the small run and "01" does not.
bool Small() {
    const char* s = std::getenv("LUMIVEX_BENCH_DECONV_SMALL");
    return s && *s && *s != '0';
}

// The generator restarts from seed 7 on each call, so two calls with the same count and range
// return the same values. That is how a transform of ours and its FFTW peer get identical input
// without sharing a buffer.
std::vector<float> Random(std::size_t n, float lo, float hi) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

void BM_ComplexFftForward(benchmark::State& state) {
    const int n = int(state.range(0));
    // The tables are built once, outside the timed loop, and each transform then reads them from
    // this buffer, so it has to stay alive and unchanged between calls. For n = 1000 it holds 4015
    // floats, while x holds 2000: real and imaginary parts in turn.
    std::vector<float> work(4 * std::size_t(n) + 15, 0.0f);
    dc::ComplexFftInit(n, work.data());
    auto x = Random(2 * std::size_t(n), -1, 1);
    for (auto _ : state) {
        dc::ComplexFftForward(n, x.data(), work.data());
        benchmark::DoNotOptimize(x.data());
    }
}

void BM_Fftwf_Dft1d(benchmark::State& state) {
    const int n = int(state.range(0));
    auto* p = fftwf_alloc_complex(std::size_t(n));
    fftwf_plan_with_nthreads(1);
    fftwf_plan plan = fftwf_plan_dft_1d(n, p, p, FFTW_FORWARD, FFTW_MEASURE);
    // The input goes in after the plan is made, because planning with FFTW_MEASURE runs trial
    // transforms in the arrays and overwrites them.
    auto x = Random(2 * std::size_t(n), -1, 1);
    std::copy(x.begin(), x.end(), reinterpret_cast<float*>(p));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(p);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(p);
}

void BM_LucyFft2DForward(benchmark::State& state) {
    const int n = int(state.range(0)), threads = int(state.range(1));
    // The OpenMP thread count outlives this function, so the old value is kept and put back at the
    // end; otherwise a one-thread run would slow the benchmarks after it. A thread argument of 0
    // keeps the current count.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads > 0 ? threads : saved);
    dc::FftPlan2D plan;
    // An error set before the loop makes the loop run zero times, so a plan that could not be
    // created is not used, and the thread count below is still restored.
    if (!plan.Create(n, n)) state.SkipWithError("no memory");
    const auto in = Random(std::size_t(n) * n, 0, 1000);
    // Room for the full complex spectrum, two floats per pixel: 8,388,608 floats for a 2048 x 2048
    // frame.
    std::vector<float> out(2 * std::size_t(n) * n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dc::Fft2DForward(plan, in.data(), out.data(), n, n, nullptr, 0, 0));
    }
    omp_set_num_threads(saved);
}

void BM_Fftwf_Dft2d(benchmark::State& state) {
    const int n = int(state.range(0)), threads = int(state.range(1));
    auto* p = fftwf_alloc_complex(std::size_t(n) * n);
    fftwf_plan_with_nthreads(threads > 0 ? threads : omp_get_max_threads());
    fftwf_plan plan = fftwf_plan_dft_2d(n, n, p, p, FFTW_FORWARD, FFTW_MEASURE);
    const auto in = Random(std::size_t(n) * n, 0, 1000);
    for (auto _ : state) {
        // The same work as ours: the real frame enters as complex values.
        auto* f = reinterpret_cast<float*>(p);
        // The transform works in place, so p holds the previous pass's spectrum (or what planning
        // left there) and the frame must be written again before each execute. This copy counts in
        // the measured time.
        for (std::size_t i = 0; i < in.size(); ++i) {
            f[2 * i] = in[i];
            f[2 * i + 1] = 0.0f;
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(p);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(p);
}

// The first argument is the base-2 logarithm of the side, not the side: 12 stands for 4096 x 4096,
// which makes N = 2^24 = 16,777,216 values.
void BM_RealFft2DForward(benchmark::State& state) {
    const int m = int(state.range(0)), threads = int(state.range(1));
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads > 0 ? threads : saved);
    dc::MemOperatorState s;
    s.log2x = s.log2y = m;
    const std::size_t N = std::size_t(1) << (2 * m);
    const auto in = Random(N, 0, 1000);
    std::vector<float> out(N);
    for (auto _ : state) {
        // The forward transform takes two steps on the same output buffer: the separable pass
        // fills it, then the combine pass works on it in place. They report success differently,
        // the first by true and the second by 0, and the second is skipped if the first fails.
        if (!dc::RealFft2DSeparable(s, in.data(), out.data(), 1) || dc::Fft2DCombine(s, out.data(), 1) != 0)
            state.SkipWithError("no memory");
        benchmark::DoNotOptimize(out.data());
    }
    omp_set_num_threads(saved);
}

void BM_Fftwf_R2c2d(benchmark::State& state) {
    const int n = 1 << int(state.range(0)), threads = int(state.range(1));
    float* in = fftwf_alloc_real(std::size_t(n) * n);
    // A real input needs just n / 2 + 1 complex values per row, since the rest follow by conjugate
    // symmetry: 2049 for a row of 4096.
    auto* out = fftwf_alloc_complex(std::size_t(n) * (n / 2 + 1));
    fftwf_plan_with_nthreads(threads > 0 ? threads : omp_get_max_threads());
    fftwf_plan plan = fftwf_plan_dft_r2c_2d(n, n, in, out, FFTW_MEASURE);
    const auto v = Random(std::size_t(n) * n, 0, 1000);
    // Copied after planning, which overwrites the array. One copy serves all passes, because an
    // out-of-place real-to-complex transform leaves its input intact.
    std::copy(v.begin(), v.end(), in);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// One whole-plane store for every image of the run; nothing swaps.
const std::shared_ptr<CVmManager>& Manager() {
    // Built on the first call and shared by all later ones. The allocation policy is set before
    // the manager is handed out, so it is in force before an image takes its first plane.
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

template <class T>
std::unique_ptr<T> Plane(int W, int H) {
    auto im = std::make_unique<T>();
    // Just the CZylImage part of the new object is assigned from this shape; members that T adds
    // keep the state its constructor gave them.
    CZylImage shape(Manager(), DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(im.get()) = shape;
    const auto v = Random(std::size_t(W) * H, 100, 1100);
    // A single pointer to the first row serves for all W * H values, which relies on the rows
    // lying back to back in one block, as the per-plane policy provides. Under another policy this
    // would have to go row by row.
    float* p = im->GetImageAdr(0, 0, 0, CZylImage::ModeWrite, nullptr);
    std::copy(v.begin(), v.end(), p);
    return im;
}

void BM_CImgLucy_Do(benchmark::State& state) {
    const int W = int(state.range(0)), H = int(state.range(1)), iterations = int(state.range(2));
    for (auto _ : state) {
        // Making and filling the plane stays off the clock, and each pass starts from the same
        // unprocessed data instead of the last result.
        state.PauseTiming();
        auto im = Plane<CImgLucy>(W, H);
        state.ResumeTiming();
        // Noise far above the data's spread keeps the chi-square stop away:
        // every iteration runs, as in the peer.
        if (im->Do(2.0, 1.0, 0.01, iterations, nullptr, 0) != 1) state.SkipWithError("failed");
    }
}

void BM_CImgMem_Do(benchmark::State& state) {
    const int W = int(state.range(0)), H = int(state.range(1)), iterations = int(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        auto im = Plane<CImgMem>(W, H);
        state.ResumeTiming();
        if (im->Do(2.0, 5.0, iterations, nullptr, 0) != 1) state.SkipWithError("failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // FFTW needs its thread support set up before the first fftwf_plan_with_nthreads, which the
    // benchmarks call when they run.
    fftwf_init_threads();
    const int all = omp_get_max_threads();
    const int div = Small() ? 4 : 1;
    // The first three lengths split into factors of 2, 3 and 5 (6000 = 2^4 * 3 * 5^3); the prime
    // 4099 does not split at all and shows the cost of that case.
    for (const int n : {1000, 4096, 6000, 4099}) {
        benchmark::RegisterBenchmark("BM_ComplexFftForward", BM_ComplexFftForward)->Arg(n);
        benchmark::RegisterBenchmark("BM_Fftwf_Dft1d", BM_Fftwf_Dft1d)->Arg(n);
    }
    // Wall time is measured because the work is spread over threads. UseRealTime also appends
    // "/real_time" to the row's name, and Iterations(1) appends "/iterations:1"; the lookups after
    // the run spell out these suffixes, so a change here needs the same change there.
    for (const int threads : {1, all}) {
        benchmark::RegisterBenchmark("BM_LucyFft2DForward", BM_LucyFft2DForward)
            ->Args({2048, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_Fftwf_Dft2d", BM_Fftwf_Dft2d)
            ->Args({2048, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_RealFft2DForward", BM_RealFft2DForward)
            ->Args({12, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_Fftwf_R2c2d", BM_Fftwf_R2c2d)
            ->Args({12, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_LucyFft2DForward", BM_LucyFft2DForward)
        ->Args({2039, all})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    // The divided sizes become part of the row names: with the small switch, 6000 x 4000 is
    // registered as 1500 x 1000.
    benchmark::RegisterBenchmark("BM_CImgLucy_Do", BM_CImgLucy_Do)
        ->Args({2048 / div, 2048 / div, 30})
        ->Args({6000 / div, 4000 / div, 10})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_CImgMem_Do", BM_CImgMem_Do)
        ->Args({2048 / div, 2048 / div, 10})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A row that did not run, for example one left out by a benchmark filter, gives 0, which makes
    // ratio print nothing for it.
    auto time = [&](const std::string& name) {
        const auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    // Above 1 means ours is slower: 50 against 40 prints 1.25. Both times must be in the same
    // unit, and the check for zero also keeps the division defined.
    auto ratio = [](const std::string& ours, double a, const std::string& peer, double b) {
        if (a <= 0 || b <= 0) return;
        std::fputs(lumivex::text::format_c("%-44s %12.3f   %-36s %12.3f   ours/peer %.2f\n", ours.c_str(), a,
                                           peer.c_str(), b, a / b)
                       .c_str(),
                   stdout);
    };
    std::printf("\n");
    for (const int n : {1000, 4096, 6000, 4099}) {
        const std::string a = "BM_ComplexFftForward/" + std::to_string(n), b = "BM_Fftwf_Dft1d/" + std::to_string(n);
        ratio(a, time(a), "fftwf_plan_dft_1d MEASURE", time(b));
    }
    for (const int threads : {1, all}) {
        const std::string t = std::to_string(threads);
        ratio("Lucy Fft2DForward 2048, threads " + t, time("BM_LucyFft2DForward/2048/" + t + "/real_time"),
              "fftwf_plan_dft_2d", time("BM_Fftwf_Dft2d/2048/" + t + "/real_time"));
        ratio("real 2-D forward 4096, threads " + t, time("BM_RealFft2DForward/12/" + t + "/real_time"),
              "fftwf_plan_dft_r2c_2d", time("BM_Fftwf_R2c2d/12/" + t + "/real_time"));
    }
    const std::string at = std::to_string(all);
    // The prime size is set against our own 2048 transform, so this ratio tells what a prime side
    // costs, not how we compare with FFTW.
    ratio("Lucy Fft2DForward prime 2039", time("BM_LucyFft2DForward/2039/" + at + "/iterations:1/real_time"),
          "Lucy Fft2DForward 2048", time("BM_LucyFft2DForward/2048/" + at + "/real_time"));
    // The script reads the same size switch from the environment.
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_DECONV_PEERS);
    // As with our own rows, a name the script did not report gives 0 and its line is dropped.
    auto peer = [&](const std::string& name) {
        const auto it = peers.find(name);
        return it == peers.end() ? 0.0 : it->second;
    };
    // These must be divided just as at registration, since they build both keys: the small run
    // looks up "BM_CImgLucy_Do/512/512/30/iterations:1/real_time" and
    // "richardson_lucy_512x512_30".
    const std::string s = std::to_string(2048 / div), w = std::to_string(6000 / div), h = std::to_string(4000 / div);
    ratio("CImgLucy::Do " + s + "^2, 30 iterations",
          time("BM_CImgLucy_Do/" + s + "/" + s + "/30/iterations:1/real_time"), "skimage richardson_lucy",
          peer("richardson_lucy_" + s + "x" + s + "_30"));
    ratio("CImgLucy::Do " + w + "x" + h + ", 10 iterations",
          time("BM_CImgLucy_Do/" + w + "/" + h + "/10/iterations:1/real_time"), "skimage richardson_lucy",
          peer("richardson_lucy_" + w + "x" + h + "_10"));
    benchmark::Shutdown();
    return 0;
}
