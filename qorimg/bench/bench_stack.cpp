// Stacking 20 aligned mono float frames of 6000 x 4000 (a star field with
// bounded noise and planted outliers, 0..1) by median, sigma clipping,
// maximum, minimum and average, against Siril 1.0.6 (siril-cli on a linked
// sequence of the same frames as float FITS) and numpy (the same stack in
// memory, bench_stack_peers.py), all in one run; then the two-image
// composite (fractional and turned, bilinear, MEAN) on the kernel path
// against cv::warpAffine followed by cv::addWeighted.
//
// Siril's start-up (an empty script) is timed as well, and every ratio to
// Siril is also printed net of it. HL_NUM_THREADS sets the thread count of
// ours and Siril's (1 and all threads: two runs).
//
// Ours is timed in memory (pipeline store, parallel combine), in line blocks
// (interpolator store, serial combine), beyond the memory limit, with whole
// and fractional shifts, and from the FITS files read through CFits (as
// Siril's times include its reading), and the median and sigma stacks in
// memory once more with another process busy on one core beside them. After
// the run the program prints each time over its peer's, with the largest
// difference between the results, and each busy time over the quiet one.
//
// Every frame's noise takes each of 20 evenly spaced values in one frame, so
// no value of a pixel without an outlier lies beyond 3 deviations of its
// median; each outlier lies far beyond. Both sigma rules (our one pass,
// Siril's iterations) therefore reject exactly the outliers.
//
// LUMIVEX_BENCH_STACK_WIDTH / _HEIGHT give other frame sizes (quick runs).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ThreadWaits.h"
#include "platform/CLocaleText.h"
#include "qorfts/Fits.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 20;
constexpr int kBand = 64;
constexpr double kSigma = 3.0;

int Width() {
    const char* v = std::getenv("LUMIVEX_BENCH_STACK_WIDTH");
    return v ? std::atoi(v) : 6000;
}
int Height() {
    const char* v = std::getenv("LUMIVEX_BENCH_STACK_HEIGHT");
    return v ? std::atoi(v) : 4000;
}

// A fresh folder under the system's temporary folder.
std::filesystem::path MakeTempDir(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy, std::int64_t limitMB) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = std::int32_t(limitMB);
    c->block_size = 1 << 20;
    c->avail_phys_memory = false;
    c->vm_drive = MakeTempDir("stack-swap").string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    return m;
}

std::uint32_t Hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

// The frames, their files and the managers, made once.
struct Data {
    int w = Width(), h = Height();
    std::filesystem::path dir = MakeTempDir("stack-frames");
    std::shared_ptr<CVmManager> whole = Manager(CVmManager::AllocationPolicy::PerPlane, 16384);
    std::vector<std::unique_ptr<CZylImage>> frames;

    Data() {
        std::vector<float> sky(std::size_t(w) * h, 0.1f);
        for (int s = 0; s < 400; ++s) {
            const double cx = Hash(2 * s) % w, cy = Hash(2 * s + 1) % h, amp = 0.2 + 0.5 * (Hash(s + 7) % 100) / 100.0;
            for (int y = std::max(0, int(cy) - 6); y < std::min(h, int(cy) + 7); ++y)
                for (int x = std::max(0, int(cx) - 6); x < std::min(w, int(cx) + 7); ++x)
                    sky[std::size_t(y) * w + x] +=
                        float(amp * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * 1.5 * 1.5)));
        }
        // Siril keeps float data within 0..1: every value stays below 1.
        for (float& v : sky) v = std::min(v, 0.85f);
        for (int k = 0; k < kFrames; ++k) {
            auto f = std::make_unique<CZylImage>(whole, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
            CVmImage::AutoReleaseHandle pin = f->ScopedHandle();
            float* p = f->GetImageAdr(0, 0, 0, CZylImage::ModeLock, pin);
            for (std::size_t i = 0; i < sky.size(); ++i) {
                const std::uint32_t hv = Hash(std::uint32_t(i));
                const int step = int((k + hv) % kFrames);
                float v = sky[i] + 0.01f * (2.0f * float(step) / float(kFrames - 1) - 1.0f);
                if (hv % 997 == 0 && int((hv >> 12) % kFrames) == k) v = 0.95f;
                p[i] = v;
            }
            (void)f->SetLevel(0, 0.0, 1.0);
            frames.push_back(std::move(f));
        }
        for (int k = 0; k < kFrames; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "fr%02d.fits", k);
            if (CFits::Write(frames[k].get(), dir / name, 0) != 0) std::fprintf(stderr, "cannot write %s\n", name);
        }
    }
};

Data& Shared() {
    static Data d;
    return d;
}

enum class Rule { Median, Sigma, SigmaKeep, Max, Min };

void Combine(CImgMedianComposit& st, Rule rule, int first, int last) {
    switch (rule) {
        case Rule::Median: st.MedianCalc(first, last); break;
        case Rule::Sigma: st.SigmaCalc(kSigma, first, last); break;
        case Rule::SigmaKeep: st.Calc(kSigma, first, last, 1); break;
        case Rule::Max: st.CalcMax(first, last); break;
        case Rule::Min: st.CalcMin(first, last); break;
    }
}

// The stack band by band, as the batch stacking runs it: a band's frames
// stored together, then combined.
bool StackFrames(CZylImage& t, const std::vector<CZylImage*>& frames, Rule rule, double dx) {
    CImgMedianComposit st(&t, rule == Rule::Median ? 0 : rule == Rule::Max ? 2 : rule == Rule::Min ? 3 : 1);
    const double none[3] = {0, 0, 0}, off[3] = {-1, -1, -1};
    for (std::size_t k = 0; k < frames.size(); ++k) st.AddNormalizeParam(none, off);
    st.SetRefNormalizeParam(none, off);
    if (!st.AllocateStoreBuffer(&t, int(frames.size()), kBand)) return false;
    for (int first = 0; first < t.GetHeight(); first += kBand) {
        const int last = std::min(first + kBand, t.GetHeight() - 1);
        std::vector<SStoreRequest> requests;
        for (int k = 0; k < int(frames.size()); ++k) requests.push_back({k, frames[k], dx, 0.0, 0.0, 0});
        if (!st.StoreFrames(requests, first, last, CInterp::BILINEAR)) return false;
        Combine(st, rule, first, last);
        if (last == t.GetHeight() - 1) break;
    }
    st.DeallocateStoreBuffer();
    return true;
}

std::vector<CZylImage*> Pointers(const std::vector<std::unique_ptr<CZylImage>>& v) {
    std::vector<CZylImage*> p;
    for (const auto& f : v) p.push_back(f.get());
    return p;
}

void Save(CZylImage& image, const char* name) {
    if (CFits::Write(&image, Shared().dir / name, 0) != 0) std::fprintf(stderr, "cannot write %s\n", name);
}

// --- Ours in memory, in line blocks, beyond the limit ---

// With `busy` a process spins on one core while the run lasts.
void RunStack(benchmark::State& state, Rule rule, int store, double dx, const char* save, bool busy = false) {
    Data& d = Shared();
    std::unique_ptr<lumivex::bench::BusyCore> other;
    if (busy) {
        other = std::make_unique<lumivex::bench::BusyCore>();
        if (!other->Running()) {
            state.SkipWithError("no busy process");
            return;
        }
    }
    std::shared_ptr<CVmManager> m = d.whole;
    std::vector<std::unique_ptr<CZylImage>> copies;
    if (store != 0) {
        // Line blocks: in memory (a limit above the stack) or a limit of a
        // quarter of the frames.
        const std::int64_t stackMB = std::int64_t(d.w) * d.h * 4 * kFrames >> 20;
        m = Manager(CVmManager::AllocationPolicy::FixedSize, store == 1 ? 4 * stackMB + 1024 : stackMB / 4);
        for (const auto& f : d.frames) {
            auto c = std::make_unique<CZylImage>(m, DataTypeReal32, d.w, d.h, 1, 1.0, 0.0, 1);
            for (int y = 0; y < d.h; ++y) {
                CVmImage::AutoReleaseHandle a = f->ScopedHandle(), b = c->ScopedHandle();
                const float* src = f->GetImageAdr(0, y, 0, CZylImage::ModeReadLock, a);
                std::copy(src, src + d.w, c->GetImageAdr(0, y, 0, CZylImage::ModeLock, b));
            }
            copies.push_back(std::move(c));
        }
    }
    const auto frames = store ? Pointers(copies) : Pointers(d.frames);
    CZylImage t(m, DataTypeReal32, d.w, d.h, 1, 1.0, 0.0, 1);
    for (auto _ : state)
        if (!StackFrames(t, frames, rule, dx)) state.SkipWithError("stacking failed");
    if (save) Save(t, save);
    state.SetItemsProcessed(state.iterations() * std::int64_t(d.w) * d.h * kFrames);
}

// Read through CFits, then stacked: what Siril's time covers.
void RunFromFiles(benchmark::State& state, Rule rule) {
    Data& d = Shared();
    for (auto _ : state) {
        std::vector<std::unique_ptr<CZylImage>> frames;
        for (int k = 0; k < kFrames; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "fr%02d.fits", k);
            auto f = std::make_unique<CZylImage>();
            if (CFits::Read(d.whole, f.get(), d.dir / name, 1, 0, nullptr, FITS_ONEPLANEIMAGETYPE_METHOD{}, 0) != 0) {
                state.SkipWithError("cannot read a frame");
                return;
            }
            frames.push_back(std::move(f));
        }
        CZylImage t(d.whole, DataTypeReal32, d.w, d.h, 1, 1.0, 0.0, 1);
        if (!StackFrames(t, Pointers(frames), rule, 0.0)) state.SkipWithError("stacking failed");
    }
}

// Average as the batch composite makes it: ADD accumulations through the
// composite, then one division.
void RunAverage(benchmark::State& state) {
    Data& d = Shared();
    CImgComposit acc[2];
    for (auto& a : acc) static_cast<CZylImage&>(a) = *d.frames[0];
    int cur = 0;
    for (auto _ : state) {
        static_cast<CZylImage&>(acc[0]) = *d.frames[0];
        cur = 0;
        for (int k = 1; k < kFrames; ++k) {
            acc[1 - cur].Do(&acc[cur], d.frames[k].get(), 0, 0, 0, 0, CImgComposit::ADD, CInterp::BILINEAR, 0);
            cur = 1 - cur;
        }
        CVmImage::AutoReleaseHandle pin = acc[cur].ScopedHandle();
        float* p = acc[cur].GetImageAdr(0, 0, 0, CZylImage::ModeLock, pin);
        const std::int64_t n = std::int64_t(d.w) * d.h;
#pragma omp parallel for schedule(static)
        for (std::int64_t i = 0; i < n; ++i) p[i] = p[i] / float(kFrames);
    }
    Save(acc[cur], "our_mean.fits");
}

void BM_Median_InMemory(benchmark::State& s) { RunStack(s, Rule::Median, 0, 0.0, "our_median.fits"); }
void BM_Median_InMemoryFractional(benchmark::State& s) { RunStack(s, Rule::Median, 0, 0.25, nullptr); }
void BM_Median_LineBlocks(benchmark::State& s) { RunStack(s, Rule::Median, 1, 0.0, nullptr); }
void BM_Median_LineBlocksFractional(benchmark::State& s) { RunStack(s, Rule::Median, 1, 0.25, nullptr); }
void BM_Median_BeyondMemoryLimit(benchmark::State& s) { RunStack(s, Rule::Median, 2, 0.0, nullptr); }
void BM_Sigma_InMemory(benchmark::State& s) { RunStack(s, Rule::Sigma, 0, 0.0, "our_sigma.fits"); }
void BM_SigmaKeep_InMemory(benchmark::State& s) { RunStack(s, Rule::SigmaKeep, 0, 0.0, "our_sigmakeep.fits"); }
void BM_Median_InMemory_Busy(benchmark::State& s) { RunStack(s, Rule::Median, 0, 0.0, nullptr, true); }
void BM_Sigma_InMemory_Busy(benchmark::State& s) { RunStack(s, Rule::Sigma, 0, 0.0, nullptr, true); }
void BM_SigmaKeep_InMemory_Busy(benchmark::State& s) { RunStack(s, Rule::SigmaKeep, 0, 0.0, nullptr, true); }
void BM_Max_InMemory(benchmark::State& s) { RunStack(s, Rule::Max, 0, 0.0, "our_max.fits"); }
void BM_Min_InMemory(benchmark::State& s) { RunStack(s, Rule::Min, 0, 0.0, "our_min.fits"); }
void BM_Average_InMemory(benchmark::State& s) { RunAverage(s); }
void BM_Median_FromFiles(benchmark::State& s) { RunFromFiles(s, Rule::Median); }
void BM_SigmaKeep_FromFiles(benchmark::State& s) { RunFromFiles(s, Rule::SigmaKeep); }

// --- Siril: one siril-cli run per stacking command on the linked sequence ---

int Threads() { return lumivex::bench::KernelThreads(); }

bool SirilScript(const std::string& commands) {
    Data& d = Shared();
    const auto script = d.dir / "run.ssf";
    std::ofstream(script) << "requires 1.0.0\nsetcpu " << Threads() << "\nset32bits\n" << commands << "\n";
    const auto r = lumivex::test::RunChild({"/usr/bin/siril-cli", "-d", d.dir.string(), "-s", script.string()});
    return r.exit_code == 0;
}

void RunSiril(benchmark::State& state, const std::string& command) {
    static const bool linked = SirilScript("link fr -out=" + Shared().dir.string());
    if (!linked) {
        state.SkipWithError("siril-cli did not run");
        return;
    }
    for (auto _ : state)
        if (!SirilScript(command)) state.SkipWithError("siril-cli failed");
}

// siril-cli's start-up and exit alone (a script without a stack command,
// in the same folder once the frames and the sequence are made), so that
// each stack's time can also be taken net of it.
void BM_Siril_StartUp(benchmark::State& s) { RunSiril(s, ""); }

void BM_Median_Siril(benchmark::State& s) { RunSiril(s, "stack fr_ med -nonorm -out=sir_median.fits"); }
void BM_SigmaKeep_Siril(benchmark::State& s) { RunSiril(s, "stack fr_ rej s 3 3 -nonorm -out=sir_sigma.fits"); }
void BM_Average_Siril(benchmark::State& s) { RunSiril(s, "stack fr_ rej n -nonorm -out=sir_mean.fits"); }
void BM_Max_Siril(benchmark::State& s) { RunSiril(s, "stack fr_ max -out=sir_max.fits"); }
void BM_Min_Siril(benchmark::State& s) { RunSiril(s, "stack fr_ min -out=sir_min.fits"); }

// --- The two-image composite against warpAffine and addWeighted ---

struct Pair {
    std::unique_ptr<CZylImage> a, b;
    CImgComposit dst;
    Pair() {
        Data& d = Shared();
        a = d.frames[0]->Clone();
        b = d.frames[1]->Clone();
        static_cast<CZylImage&>(dst) = *a;
        b->SetStdCtr(d.w * 0.5, d.h * 0.5);
    }
};

void RunComposit(benchmark::State& state, double rotate) {
    static Pair p;
    for (auto _ : state) {
        p.dst.Do(p.a.get(), p.b.get(), 2.3, -1.7, rotate, 1, CImgComposit::MEAN, CInterp::BILINEAR, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Shared().w) * Shared().h);
}

void RunOpenCv(benchmark::State& state, double rotate) {
    static Pair p;
    Data& d = Shared();
    CVmImage::AutoReleaseHandle pa = p.a->ScopedHandle(), pb = p.b->ScopedHandle(), pd = p.dst.ScopedHandle();
    const cv::Mat a(d.h, d.w, CV_32F, p.a->GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, pa));
    const cv::Mat b(d.h, d.w, CV_32F, p.b->GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, pb));
    cv::Mat out(d.h, d.w, CV_32F, p.dst.GetImageAdr(0, 0, 0, CZylImage::ModeLock, pd)), warped(d.h, d.w, CV_32F);
    // The same mapping: destination (x, y) reads b turned about its centre
    // after the shift.
    const double t = rotate * CV_PI / 180.0, cx = d.w * 0.5, cy = d.h * 0.5;
    const cv::Mat m =
        (cv::Mat_<double>(2, 3) << std::cos(t), std::sin(t), cx - std::cos(t) * (cx + 2.3) - std::sin(t) * (cy - 1.7),
         -std::sin(t), std::cos(t), cy + std::sin(t) * (cx + 2.3) - std::cos(t) * (cy - 1.7));
    for (auto _ : state) {
        cv::warpAffine(b, warped, m, warped.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar(0));
        cv::addWeighted(a, 0.5, warped, 0.5, 0.0, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(d.w) * d.h);
}

void BM_CompositFractional_Ours(benchmark::State& s) { RunComposit(s, 0.0); }
void BM_CompositFractional_OpenCv(benchmark::State& s) { RunOpenCv(s, 0.0); }
void BM_CompositTurned_Ours(benchmark::State& s) { RunComposit(s, 1.0); }
void BM_CompositTurned_OpenCv(benchmark::State& s) { RunOpenCv(s, 1.0); }

}  // namespace

#define STACK_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
BENCHMARK(BM_Siril_StartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
STACK_BENCH(BM_Median_InMemory);
STACK_BENCH(BM_Median_InMemory_Busy);
STACK_BENCH(BM_Median_InMemoryFractional);
STACK_BENCH(BM_Median_LineBlocks);
STACK_BENCH(BM_Median_LineBlocksFractional);
STACK_BENCH(BM_Median_BeyondMemoryLimit);
STACK_BENCH(BM_Median_FromFiles);
STACK_BENCH(BM_Median_Siril);
STACK_BENCH(BM_Sigma_InMemory);
STACK_BENCH(BM_Sigma_InMemory_Busy);
STACK_BENCH(BM_SigmaKeep_InMemory);
STACK_BENCH(BM_SigmaKeep_InMemory_Busy);
STACK_BENCH(BM_SigmaKeep_FromFiles);
STACK_BENCH(BM_SigmaKeep_Siril);
STACK_BENCH(BM_Max_InMemory);
STACK_BENCH(BM_Max_Siril);
STACK_BENCH(BM_Min_InMemory);
STACK_BENCH(BM_Min_Siril);
STACK_BENCH(BM_Average_InMemory);
STACK_BENCH(BM_Average_Siril);
BENCHMARK(BM_CompositFractional_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositFractional_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositTurned_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositTurned_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    const int threads = Threads();
    cv::setNumThreads(threads);
    CParallel::SetMaxThreads(threads);
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // numpy on the same stack (read from the same files), and the largest
    // differences between our results and the peers'.
    std::map<std::string, double> peers;
    {
        std::istringstream lines(
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_STACK_PEERS, Shared().dir.string()}).out);
        std::string name, value;
        while (lines >> name >> value) peers[name] = lumivex::text::strtod_c(value.c_str());
    }
    // The whole name up to its arguments: a row's name may begin another's.
    const auto time = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.times)
            if (key.rfind(name + "/", 0) == 0) return value;
        return 0.0;
    };
    const auto peer = [&](const std::string& name) {
        const auto it = peers.find(name);
        return it == peers.end() ? 0.0 : it->second;
    };
    // Siril's times net of its start-up (at least a tenth of each is kept,
    // so that a noisy estimate cannot make a time vanish).
    const double startup = time("BM_Siril_StartUp");
    std::printf("\n%d threads; Siril's start-up %.1f ms\n", threads, startup);
    std::printf("%-34s %12s %12s %10s %10s %12s\n", "ours", "ours ms", "peer ms", "ours/peer", "net", "max |diff|");
    const struct {
        const char* ours;
        const char* peer;
        bool peerIsNumpy;
        const char* diff;
    } rows[] = {{"BM_Median_InMemory", "BM_Median_Siril", false, "diff_median_siril"},
                {"BM_Median_FromFiles", "BM_Median_Siril", false, "diff_median_siril"},
                {"BM_Median_LineBlocks", "BM_Median_Siril", false, "diff_median_siril"},
                {"BM_Median_BeyondMemoryLimit", "BM_Median_Siril", false, "diff_median_siril"},
                {"BM_SigmaKeep_InMemory", "BM_SigmaKeep_Siril", false, "diff_sigmakeep_siril"},
                {"BM_SigmaKeep_FromFiles", "BM_SigmaKeep_Siril", false, "diff_sigmakeep_siril"},
                {"BM_Sigma_InMemory", "BM_SigmaKeep_Siril", false, "diff_sigma_siril"},
                {"BM_Max_InMemory", "BM_Max_Siril", false, "diff_max_siril"},
                {"BM_Min_InMemory", "BM_Min_Siril", false, "diff_min_siril"},
                {"BM_Average_InMemory", "BM_Average_Siril", false, "diff_mean_siril"},
                {"BM_Median_InMemory", "numpy_median", true, "diff_median_numpy"},
                {"BM_SigmaKeep_InMemory", "numpy_sigma_one_pass", true, "diff_sigmakeep_numpy"},
                {"BM_CompositFractional_Ours", "BM_CompositFractional_OpenCv", false, ""},
                {"BM_CompositTurned_Ours", "BM_CompositTurned_OpenCv", false, ""}};
    for (const auto& r : rows) {
        const double o = time(r.ours), p = r.peerIsNumpy ? peer(r.peer) : time(r.peer);
        const bool siril = std::string(r.peer).find("Siril") != std::string::npos;
        const double net = siril ? std::max(p - startup, 0.1 * p) : p;
        std::printf("%-34s %12.1f %12.1f %10.3f %10.3f %12.3g  (%s)\n", r.ours + 3, o, p, p > 0 ? o / p : 0.0,
                    net > 0 ? o / net : 0.0, *r.diff ? peer(r.diff) : 0.0, r.peer);
    }
    std::printf("\n%-34s %12s %12s %10s\n", "beside a busy core", "busy ms", "quiet ms", "busy/quiet");
    for (const char* r : {"BM_Median_InMemory", "BM_Sigma_InMemory", "BM_SigmaKeep_InMemory"}) {
        const double quiet = time(r), busy = time(std::string(r) + "_Busy");
        std::printf("%-34s %12.1f %12.1f %10.3f\n", r + 3, busy, quiet, quiet > 0 ? busy / quiet : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
