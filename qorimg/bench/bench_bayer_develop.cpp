// The Bayer development operation on a 6000 x 4000 RGGB mosaic of 16-bit
// values held as float, to colour and to grey, by the compiled kernels
// (whole-image memory) and by the row-window path (block-wise memory),
// against OpenCV's cvtColor in the same run: bilinear (COLOR_BayerRG2BGR)
// and edge-aware (_EA) on the same mosaic as uint16, VNG on it as uint8
// (VNG takes 8-bit mosaics only). OpenCV's methods read fewer neighbours
// than ours, so the colour development is also timed against a plain
// one-thread loop of our own rule on the float mosaic (the same averages in
// the same order, whole-plane steps, no edges), and the half-size
// development against a plain one-thread loop of its rule. The image copy
// that every run needs (the operation develops in place) is outside the
// timing. After the run the program prints each path's time over its peer
// (medians when the run is repeated), and the kernel path's time beside a
// process busy on one core over its quiet time (the busy run's peer is the
// quiet run). All threads unless LUMIVEX_BENCH_THREADS gives a count, which
// OpenCV then uses too; the plain loops always run on one thread.
//
// The colour development's interpolation alone is timed too, on planes
// allocated and touched once: BM_RgbDevelop_Rows (the interior in AVX2 rows,
// the frame by the compiled kernel, as the operation runs it) against
// BM_RgbDevelop_KernelOnly (the whole window by the compiled kernel, as it
// ran before the rows). Before timing, the program checks that both give
// the same values (NaN where the other has NaN, every other value bit for
// bit) and fails if they do not.
#include "../develop/BayerRgbRows.h"
#include "ThreadWaits.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/KernelRuntime.h"
#include "qorsys/QorSys.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Images hold their manager weakly: the managers live for the program.
std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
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

struct Data {
    cv::Mat mosaic16, mosaic8, out16, out8;
    std::vector<float> values;
    // The plain loops' planes, touched once here so that no run pays for
    // fresh memory.
    std::vector<float> diagonal, green, grey, difference[3], out[3];
    Data() : values(std::size_t(kWidth) * kHeight) {
        for (auto* p :
             {&diagonal, &green, &grey, &difference[0], &difference[1], &difference[2], &out[0], &out[1], &out[2]})
            p->assign(values.size(), 0.f);
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> v(0, 65535);
        mosaic16.create(kHeight, kWidth, CV_16UC1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int s = v(rng);
            values[i] = float(s);
            mosaic16.at<std::uint16_t>(int(i / kWidth), int(i % kWidth)) = std::uint16_t(s);
        }
        mosaic16.convertTo(mosaic8, CV_8U, 1.0 / 256.0);
    }
};

Data& Shared() {
    static Data d;
    return d;
}

std::unique_ptr<CZylImage> MosaicImage(CVmManager::AllocationPolicy policy) {
    static std::map<int, std::unique_ptr<CZylImage>> images;
    auto& image = images[int(policy)];
    if (!image) {
        image = std::make_unique<CZylImage>(Manager(policy), DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
        const auto& v = Shared().values;
        for (int y = 0; y < kHeight; ++y) {
            float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
            std::copy(v.begin() + std::ptrdiff_t(y) * kWidth, v.begin() + std::ptrdiff_t(y + 1) * kWidth, row);
        }
        (void)image->SetLevel(0, 0.0, 65535.0);  // the plane exists
    }
    return std::make_unique<CZylImage>(*image);
}

void Develop(benchmark::State& state, CVmManager::AllocationPolicy policy, int grey, bool halfSize = false) {
    tagBayerStruct a;
    a.cfa = BayerCFA::RGGB;
    a.brightness = grey;
    if (halfSize) a.dispose_method = eBAYER_DISPOSEMETHOD::ROUNDUP;
    for (auto _ : state) {
        state.PauseTiming();
        CImgBayerToRgb op;
        static_cast<CZylImage&>(op) = *MosaicImage(policy);
        state.ResumeTiming();
        if (op.Do(a, 0) != 1) {
            state.SkipWithError("development failed");
            break;
        }
    }
}

void Peer(benchmark::State& state, int code, bool eightBit) {
    Data& d = Shared();
    for (auto _ : state) {
        cv::cvtColor(eightBit ? d.mosaic8 : d.mosaic16, eightBit ? d.out8 : d.out16, code);
        benchmark::ClobberMemory();
    }
}

// Our colour rule as a plain loop on an RGGB mosaic: the diagonal means
// and green, then the brightness and each colour's difference from it, then
// the brightness plus the 3 x 3 mean of the differences. Pixels within three
// of an edge are left out (they need the mirrored reads).
void PlainRule(Data& d) {
    const int W = kWidth, H = kHeight;
    const float* in = d.values.data();
    auto at = [&](const float* p, int x, int y) { return p[std::size_t(y) * W + std::size_t(x)]; };
    const float third = float(1.0 / 3.0), ninth = float(1.0 / 9.0);
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            const std::size_t k = std::size_t(y) * W + std::size_t(x);
            d.diagonal[k] =
                ((at(in, x - 1, y - 1) + at(in, x + 1, y - 1)) + (at(in, x - 1, y + 1) + at(in, x + 1, y + 1))) * 0.25f;
            const bool isGreen = ((x ^ y) & 1) != 0;
            d.green[k] = isGreen
                             ? in[k]
                             : (((at(in, x - 1, y) + at(in, x, y - 1)) + at(in, x + 1, y)) + at(in, x, y + 1)) * 0.25f;
        }
    const float* dg = d.diagonal.data();
    for (int y = 2; y < H - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            const std::size_t k = std::size_t(y) * W + std::size_t(x);
            const bool redRow = (y & 1) == 0, isRed = redRow && (x & 1) == 0, isBlue = !redRow && (x & 1) != 0;
            const float c = in[k];
            const float h = ((at(in, x - 1, y) + at(dg, x, y - 1)) + (at(in, x + 1, y) + at(dg, x, y + 1))) * 0.25f;
            const float v = ((at(in, x, y - 1) + at(dg, x - 1, y)) + (at(in, x, y + 1) + at(dg, x + 1, y))) * 0.25f;
            const float r = isRed ? c : isBlue ? dg[k] : redRow ? h : v;
            const float b = isBlue ? c : isRed ? dg[k] : redRow ? v : h;
            const float grey = (b + (r + d.green[k])) * third;
            const float across = (at(in, x - 1, y) + at(in, x + 1, y)) * 0.5f;
            const float along = (at(in, x, y - 1) + at(in, x, y + 1)) * 0.5f;
            const float re = isRed ? c : isBlue ? dg[k] : redRow ? across : along;
            const float be = isBlue ? c : isRed ? dg[k] : redRow ? along : across;
            d.grey[k] = grey;
            d.difference[0][k] = re - grey;
            d.difference[1][k] = d.green[k] - grey;
            d.difference[2][k] = be - grey;
        }
    for (int u = 0; u < 3; ++u) {
        const float* dd = d.difference[u].data();
        float* o = d.out[u].data();
        for (int y = 3; y < H - 3; ++y)
            for (int x = 3; x < W - 3; ++x) {
                float s = at(dd, x - 1, y - 1);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dy != -1 || dx != -1) s += at(dd, x + dx, y + dy);
                o[std::size_t(y) * W + std::size_t(x)] = d.grey[std::size_t(y) * W + std::size_t(x)] + ninth * s;
            }
    }
}

// The half-size rule as a plain loop on an RGGB mosaic: each 2 x 2 cell
// gives one pixel, its red and blue samples and the mean of its greens.
void PlainHalfSize(Data& d) {
    const int w = kWidth / 2, h = kHeight / 2;
    const float* in = d.values.data();
    for (int y = 0; y < h; ++y) {
        const float* r0 = in + std::size_t(2 * y) * kWidth;
        const float* r1 = r0 + kWidth;
        float* r = d.out[0].data() + std::size_t(y) * w;
        float* g = d.out[1].data() + std::size_t(y) * w;
        float* b = d.out[2].data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            r[x] = r0[2 * x];
            g[x] = float(double(r0[2 * x + 1] + r1[2 * x]) / 2.0);
            b[x] = r1[2 * x + 1];
        }
    }
}

// The interpolation alone on the whole mosaic into d.out.
int DevelopAlone(Data& d, bool rows) {
    lumivex::img::BayerRgbPlanes p;
    p.mosaic = d.values.data();
    p.stride = p.width = p.outWidth = kWidth;
    p.height = p.outHeight = kHeight;
    p.cfa = 1;
    for (int c = 0; c < 3; ++c) p.out[c] = d.out[c].data();
    return lumivex::img::DevelopBayerRgb(p, rows);
}

void RgbAlone(benchmark::State& state, bool rows) {
    Data& d = Shared();
    for (auto _ : state) {
        if (DevelopAlone(d, rows) != 0) {
            state.SkipWithError("development failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// Both ways of the interpolation give the same values.
bool SameDevelopment() {
    Data& d = Shared();
    if (DevelopAlone(d, false) != 0) return false;
    std::vector<float> before[3];
    for (int c = 0; c < 3; ++c) before[c] = d.out[c];
    for (auto& o : d.out) std::fill(o.begin(), o.end(), -1.f);
    if (DevelopAlone(d, true) != 0) return false;
    auto nan = [](float v) { return v != v; };
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < before[c].size(); ++i) {
            const float a = before[c][i], b = d.out[c][i];
            if (std::memcmp(&a, &b, sizeof a) != 0 && !(nan(a) && nan(b))) {
                std::printf("the rows differ from the kernel: plane %d x %zu y %zu\n", c, i % kWidth, i / kWidth);
                return false;
            }
        }
    return true;
}

template <void (*Loop)(Data&)>
void PlainLoop(benchmark::State& state) {
    Data& d = Shared();
    for (auto _ : state) {
        Loop(d);
        benchmark::ClobberMemory();
    }
}

void BM_Rgb_Kernel(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::WholeImage, 0); }
void BM_Rgb_Kernel_Busy(benchmark::State& s) {
    const lumivex::bench::BusyCore busy;
    if (!busy.Running()) {
        s.SkipWithError("no busy process");
        return;
    }
    Develop(s, CVmManager::AllocationPolicy::WholeImage, 0);
}
void BM_Rgb_RowWindow(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::FixedSize, 0); }
void BM_Grey_Kernel(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::WholeImage, 1); }
void BM_Grey_RowWindow(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::FixedSize, 1); }
void BM_HalfSize(benchmark::State& s) { Develop(s, CVmManager::AllocationPolicy::WholeImage, 0, true); }
void BM_RgbDevelop_Rows(benchmark::State& s) { RgbAlone(s, true); }
void BM_RgbDevelop_KernelOnly(benchmark::State& s) { RgbAlone(s, false); }
void BM_PlainLoop_Rule(benchmark::State& s) { PlainLoop<PlainRule>(s); }
void BM_PlainLoop_HalfSize(benchmark::State& s) { PlainLoop<PlainHalfSize>(s); }
void BM_OpenCV_Bilinear16(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2BGR, false); }
void BM_OpenCV_EdgeAware16(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2BGR_EA, false); }
void BM_OpenCV_Vng8(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2BGR_VNG, true); }
void BM_OpenCV_Grey16(benchmark::State& s) { Peer(s, cv::COLOR_BayerRG2GRAY, false); }

class Times : public benchmark::ConsoleReporter {
public:
    // The median of repeated runs, else the one run.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") medians[r.run_name.str()] = r.GetAdjustedRealTime();
            } else {
                times[r.run_name.str()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        for (const auto* m : {&medians, &times})
            for (const auto& [k, v] : *m)
                if (k.rfind(name + "/", 0) == 0 || k == name) return v;
        return 0.0;
    }
    std::map<std::string, double> times, medians;
};

}  // namespace

#define LUMIVEX_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)
LUMIVEX_BENCH(BM_Rgb_Kernel);
LUMIVEX_BENCH(BM_Rgb_Kernel_Busy);
LUMIVEX_BENCH(BM_Rgb_RowWindow);
LUMIVEX_BENCH(BM_Grey_Kernel);
LUMIVEX_BENCH(BM_Grey_RowWindow);
LUMIVEX_BENCH(BM_HalfSize);
LUMIVEX_BENCH(BM_RgbDevelop_Rows);
LUMIVEX_BENCH(BM_RgbDevelop_KernelOnly);
LUMIVEX_BENCH(BM_PlainLoop_Rule);
LUMIVEX_BENCH(BM_PlainLoop_HalfSize);
LUMIVEX_BENCH(BM_OpenCV_Bilinear16);
LUMIVEX_BENCH(BM_OpenCV_EdgeAware16);
LUMIVEX_BENCH(BM_OpenCV_Vng8);
LUMIVEX_BENCH(BM_OpenCV_Grey16);

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (const char* t = std::getenv("LUMIVEX_BENCH_THREADS")) {
        const int n = std::max(1, std::atoi(t));
        cv::setNumThreads(n);
        CParallel::SetMaxThreads(n);
        (void)lumivex::ImgKernelRuntime().SetThreadCount(n);
        std::printf("threads %d\n", n);
    }
    benchmark::Initialize(&argc, argv);
    if (!SameDevelopment()) return 1;
    std::printf("rows and kernel agree (AVX2 rows %s)\n", lumivex::img::BayerRgbRowsUsable() ? "used" : "not usable");
    Times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bilinear = reporter.Time("BM_OpenCV_Bilinear16"), grey = reporter.Time("BM_OpenCV_Grey16");
    std::printf("\n%-24s %12s\n", "run", "time/OpenCV");
    for (const char* name : {"BM_Rgb_Kernel", "BM_Rgb_RowWindow", "BM_RgbDevelop_Rows", "BM_RgbDevelop_KernelOnly",
                             "BM_OpenCV_EdgeAware16", "BM_OpenCV_Vng8"}) {
        const double t = reporter.Time(name);
        if (t > 0 && bilinear > 0) std::printf("%-24s %12.3f  (over bilinear 16-bit)\n", name, t / bilinear);
    }
    const double rule = reporter.Time("BM_PlainLoop_Rule"), plainHalf = reporter.Time("BM_PlainLoop_HalfSize");
    for (const char* name : {"BM_Rgb_Kernel", "BM_Rgb_RowWindow", "BM_RgbDevelop_Rows", "BM_RgbDevelop_KernelOnly"}) {
        const double t = reporter.Time(name);
        if (t > 0 && rule > 0)
            std::printf("%-24s %12.3f  (over the plain one-thread loop of the rule)\n", name, t / rule);
    }
    if (const double t = reporter.Time("BM_RgbDevelop_Rows"), o = reporter.Time("BM_RgbDevelop_KernelOnly");
        t > 0 && o > 0)
        std::printf("%-24s %12.3f  (over the compiled kernel alone)\n", "BM_RgbDevelop_Rows", t / o);
    if (const double t = reporter.Time("BM_HalfSize"); t > 0 && plainHalf > 0)
        std::printf("%-24s %12.3f  (over the plain one-thread half-size loop)\n", "BM_HalfSize", t / plainHalf);
    const double quiet = reporter.Time("BM_Rgb_Kernel"), busy = reporter.Time("BM_Rgb_Kernel_Busy");
    if (quiet > 0 && busy > 0)
        std::printf("%-24s %12.3f  (busy core over quiet)\n", "BM_Rgb_Kernel_Busy", busy / quiet);
    for (const char* name : {"BM_Grey_Kernel", "BM_Grey_RowWindow"}) {
        const double t = reporter.Time(name);
        if (t > 0 && grey > 0) std::printf("%-24s %12.3f  (over BayerRG2GRAY 16-bit)\n", name, t / grey);
    }
    benchmark::Shutdown();
    return 0;
}
