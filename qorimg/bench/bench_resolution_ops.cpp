// The resolution change and the rotation by any angle, through their public
// operations on a 6000 x 4000 one-plane float image (planes in one block),
// against OpenCV on the same plane in the same run, at one thread and at all
// threads (OpenMP and cv::setNumThreads alike): halving bilinear and bicubic
// against resize(INTER_AREA, INTER_CUBIC), enlarging by 1.5 bilinear,
// bicubic and Lanczos-3 against resize(INTER_LINEAR, INTER_CUBIC,
// INTER_LANCZOS4), halving Lanczos-3 against resize(INTER_LANCZOS4) and
// 30-degree bilinear and bicubic turns against warpAffine(INTER_LINEAR,
// INTER_CUBIC). The plane is
// smooth, so that the largest difference from the peer (printed beside the
// ratio, away from the borders) shows both compute the same picture even
// though their sampling grids and kernels differ.
//
// Each operation runs once more at all threads with another process busy on
// one core beside it; an operation whose threads wait for one another's
// share of the work shows there as a busy time well above the quiet one.
//
// LUMIVEX_BENCH_RESOLUTION_WIDTH and _HEIGHT shrink the plane for a quick
// run. At the end each time (the median with --benchmark_repetitions) is
// printed over the peer's time, and the busy time over the quiet one.
#include "ThreadWaits.h"
#include "qorimg/ImgGeometry.h"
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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

int EnvSize(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 16 ? n : fallback;
}

const int kWidth = EnvSize("LUMIVEX_BENCH_RESOLUTION_WIDTH", 6000);
const int kHeight = EnvSize("LUMIVEX_BENCH_RESOLUTION_HEIGHT", 4000);

std::shared_ptr<CVmManager> Manager() {
    static const auto m = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::PerPlane, 12000);
    return m;
}

// Low-frequency waves over a gradient, values 0..65535.
const cv::Mat& Plane() {
    static const cv::Mat plane = [] {
        cv::Mat m(kHeight, kWidth, CV_32F);
        for (int y = 0; y < kHeight; ++y) {
            float* row = m.ptr<float>(y);
            for (int x = 0; x < kWidth; ++x)
                row[x] = float(32768.0 + 12000.0 * std::sin(x / 97.0) * std::cos(y / 131.0) +
                               8000.0 * std::sin((x + 2.0 * y) / 211.0) + 2.0 * (x - kWidth / 2) / kWidth * 4000.0);
        }
        return m;
    }();
    return plane;
}

CZylImage& Source() {
    static const std::unique_ptr<CZylImage> image = [] {
        auto img = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
        CVmImage::AutoReleaseHandle pin = img->ScopedHandle();
        float* base = img->GetImageAdr(0, 0, 0, CZylImage::ModeLock, pin);
        std::copy(Plane().ptr<float>(0), Plane().ptr<float>(0) + std::size_t(kWidth) * kHeight, base);
        (void)img->SetLevel(0, 0.0, 65535.0);
        return img;
    }();
    return *image;
}

constexpr double kDegrees = 30.0;

struct Row {
    const char* name;
    std::function<void(CZylImage& dst)> ours;  // dst enters as a copy of the source
    std::function<void(const cv::Mat& in, cv::Mat& out)> peer;
};

void Resize(const cv::Mat& in, cv::Mat& out, double scale, int interpolation) {
    cv::resize(in, out, cv::Size(int(kWidth * scale), int(kHeight * scale)), 0, 0, interpolation);
}

// The turn as warpAffine computes it from the output side: the source point
// of output (X, Y) is the operation's, about the integer middle.
void Turn(const cv::Mat& in, cv::Mat& out, int interpolation) {
    const double r = kDegrees * 3.141592653589793 / 180.0, s = std::sin(r), c = std::cos(r);
    const double cx = kWidth / 2, cy = kHeight / 2;
    const cv::Matx23d m(c, s, cx - c * cx - s * cy, -s, c, cy + s * cx - c * cy);
    cv::warpAffine(in, out, m, in.size(), interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0.0);
}

std::vector<Row> Rows() {
    const auto change = [](double scale, CInterp::Method m) {
        return [scale, m](CZylImage& dst) {
            lumivex::LentImage<CImgResolution>(dst)->DoChange(&Source(), int(kWidth * scale), int(kHeight * scale), m,
                                                              0);
        };
    };
    const auto resize = [](double scale, int interpolation) {
        return [scale, interpolation](const cv::Mat& in, cv::Mat& out) { Resize(in, out, scale, interpolation); };
    };
    const auto turn = [](CInterp::Method m) {
        return [m](CZylImage& dst) {
            const double outside[1] = {0.0};
            lumivex::LentImage<CImgRotate>(dst)->Do(kDegrees, outside, &Source(), 0, m, 0);
        };
    };
    const auto warp = [](int interpolation) {
        return [interpolation](const cv::Mat& in, cv::Mat& out) { Turn(in, out, interpolation); };
    };
    return {
        {"halve bilinear", change(0.5, CInterp::BILINEAR), resize(0.5, cv::INTER_AREA)},
        {"halve bicubic", change(0.5, CInterp::BICUBIC), resize(0.5, cv::INTER_CUBIC)},
        {"enlarge 1.5 bilinear", change(1.5, CInterp::BILINEAR), resize(1.5, cv::INTER_LINEAR)},
        {"enlarge 1.5 bicubic", change(1.5, CInterp::BICUBIC), resize(1.5, cv::INTER_CUBIC)},
        {"enlarge 1.5 lanczos3", change(1.5, CInterp::LANCZOS3), resize(1.5, cv::INTER_LANCZOS4)},
        {"halve lanczos3", change(0.5, CInterp::LANCZOS3), resize(0.5, cv::INTER_LANCZOS4)},
        {"rotate 30 bilinear", turn(CInterp::BILINEAR), warp(cv::INTER_LINEAR)},
        {"rotate 30 bicubic", turn(CInterp::BICUBIC), warp(cv::INTER_CUBIC)},
    };
}

void UseThreads(int threads) {
    CParallel::SetMaxThreads(threads);
    cv::setNumThreads(threads);
}

// The operations add no data: any processing image is their destination.
// With `busy` a process spins on one core while the run lasts.
void Ours(benchmark::State& state, const Row& row, bool busy) {
    UseThreads(int(state.range(0)));
    std::unique_ptr<lumivex::bench::BusyCore> other;
    if (busy) {
        other = std::make_unique<lumivex::bench::BusyCore>();
        if (!other->Running()) {
            state.SkipWithError("no busy process");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto dst = std::make_unique<CZylImage>();
        *dst = Source();
        state.ResumeTiming();
        row.ours(*dst);
        benchmark::ClobberMemory();
        state.PauseTiming();
        dst.reset();
        state.ResumeTiming();
    }
}

void Peer(benchmark::State& state, const Row& row) {
    UseThreads(int(state.range(0)));
    for (auto _ : state) {
        cv::Mat out;  // a new result each time, as the operation makes
        row.peer(Plane(), out);
        benchmark::ClobberMemory();
    }
}

// The largest |ours - peer| more than 8 pixels from every border.
double MaxDifference(const Row& row) {
    UseThreads(CParallel::GetNumProcs());
    CZylImage dst;
    dst = Source();
    row.ours(dst);
    cv::Mat peer;
    row.peer(Plane(), peer);
    if (peer.cols != dst.GetWidth() || peer.rows != dst.GetHeight()) return -1.0;
    CVmImage::AutoReleaseHandle pin = dst.ScopedHandle();
    const float* ours = dst.GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, pin);
    double worst = 0.0;
    for (int y = 8; y < peer.rows - 8; ++y)
        for (int x = 8; x < peer.cols - 8; ++x) {
            const double d = std::fabs(double(ours[std::size_t(y) * peer.cols + x]) - peer.at<float>(y, x));
            worst = std::max(worst, d);
        }
    return worst;
}

// The same for the turn, where the source point of both lies more than 4
// pixels inside the source.
double TurnedInteriorDifference(const Row& row) {
    UseThreads(CParallel::GetNumProcs());
    CZylImage dst;
    dst = Source();
    row.ours(dst);
    cv::Mat peer;
    row.peer(Plane(), peer);
    CVmImage::AutoReleaseHandle pin = dst.ScopedHandle();
    const float* ours = dst.GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, pin);
    const double r = kDegrees * 3.141592653589793 / 180.0, s = std::sin(r), c = std::cos(r);
    const double cx = kWidth / 2, cy = kHeight / 2;
    double worst = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double sx = cx + c * (x - cx) + s * (y - cy), sy = cy - s * (x - cx) + c * (y - cy);
            if (sx < 4 || sy < 4 || sx > kWidth - 5 || sy > kHeight - 5) continue;
            worst = std::max(worst, std::fabs(double(ours[std::size_t(y) * kWidth + x]) - peer.at<float>(y, x)));
        }
    return worst;
}

// Each run's real time per iteration (ms) by name; with repetitions the
// median of them.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") times[name] = r.GetAdjustedRealTime(), medians[name] = true;
            } else if (!medians.count(name)) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

std::string Key(const Row& row, const char* side, int threads) {
    return std::string(row.name) + "/" + side + "/threads:" + std::to_string(threads);
}

}  // namespace

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    (void)Source();
    const int all = CParallel::GetNumProcs();
    const std::vector<Row> rows = Rows();
    // Ours and the peer alternate for each row and thread count; at all
    // threads the busy run follows them.
    for (const Row& row : rows)
        for (const int threads : {1, all}) {
            benchmark::RegisterBenchmark(Key(row, "ours", threads).c_str(),
                                         [&row](benchmark::State& s) { Ours(s, row, false); })
                ->Arg(threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(Key(row, "peer", threads).c_str(),
                                         [&row](benchmark::State& s) { Peer(s, row); })
                ->Arg(threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (threads != all) continue;
            benchmark::RegisterBenchmark(Key(row, "ours busy", threads).c_str(),
                                         [&row](benchmark::State& s) { Ours(s, row, true); })
                ->Arg(threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%dx%d float plane; time over the peer's time (below 1 is faster)\n", kWidth, kHeight);
    std::printf("%-24s %12s %12s %14s %12s\n", "operation", "1 thread", "all threads", "max |diff|", "busy/quiet");
    for (const Row& row : rows) {
        const auto time = [&](const char* side, int threads) {
            return reporter.Time(Key(row, side, threads) + "/" + std::to_string(threads) + "/real_time");
        };
        const auto ratio = [&](const char* side, const char* over, int threads) {
            const double o = time(side, threads), p = time(over, threads);
            return p > 0 ? o / p : 0.0;
        };
        const bool turn = std::string(row.name).rfind("rotate", 0) == 0;
        std::printf("%-24s %12.2f %12.2f %14.4g %12.2f\n", row.name, ratio("ours", "peer", 1),
                    ratio("ours", "peer", all), turn ? TurnedInteriorDifference(row) : MaxDifference(row),
                    ratio("ours busy", "ours", all));
    }
    benchmark::Shutdown();
    return 0;
}
