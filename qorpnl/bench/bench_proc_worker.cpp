// The image-adjustment panel's worker against one direct engine run: from
// one slider change to the complete processed 6000 x 4000 colour image,
// block by block on the worker, and the same adjustments computed by the
// engine in one call. The ratio worker / direct and the time to the first
// block are printed after the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>

#include "BenchSupport.h"
#include "ThreadWaits.h"
#include "qorbtc/ImgProcAdjust.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/ProcFrameModel.h"

namespace {

constexpr int kW = 6000, kH = 4000;
using Clock = std::chrono::steady_clock;

// Made on the first call and kept until the program exits, so the frames of both benchmarks come
// from one manager.
std::shared_ptr<CVmManager>& Manager() {
    static auto m = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return m;
}

// The generator starts from the same seed on each call, so the worker and the direct run are given
// the same pixels.
std::unique_ptr<CZylImage> Frame() {
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kW, kH, 3, 1.0, 0.0, 1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(100.f, 4000.f);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < kH; ++y) {
            // The handle lives for one row only, and the row pointer got with it is not used after
            // the row is filled.
            CVmImage::AutoReleaseHandle pin = image->ScopedHandle();
            float* row = image->GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
            for (int x = 0; x < kW; ++x) row[x] = d(rng);
        }
        image->SetLevel(p, 100.0, 4000.0);
    }
    return image;
}

// The adjustments both sides compute: self flat (changed each iteration,
// so every later item is computed again), mid-tone and sharpness.
void Params(CImgProcAdjustInfo& info, double selfFlat) {
    info.GetParamInfoPtr(6)->dCurrent = selfFlat;
    info.GetParamInfoPtr(9)->dCurrent = 0.5;
    info.GetParamInfoPtr(13)->dCurrent = 0.5;
}

// Receives the worker's callbacks and lets the benchmark sleep until the image is complete. The
// mutex guards both the flag and the time, as the benchmark and the callbacks use them in turn.
class Sink : public lumivex::pnl::IProcSink {
public:
    void OnBlockDone(const CRect&) override {
        std::lock_guard<std::mutex> l(m);
        // A default time point means that no block has come yet, so later blocks leave the first
        // time as it is.
        if (first == Clock::time_point{}) first = Clock::now();
    }
    void OnProgress(int, const std::string&) override {}
    void OnImageAction(int) override {
        std::lock_guard<std::mutex> l(m);
        // Set under the mutex: otherwise the waiter could test the flag, miss the notification and
        // then sleep on.
        done = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Clock::time_point first{};
};

// Filled in by BM_Worker and read by main after the runs.
double firstBlockMs = 0;

void BM_Worker(benchmark::State& state) {
    auto src = Frame();
    auto dst = std::make_unique<CZylImage>();
    (void)dst->CopyImage(*src, CZylImage::ProgressTarget{}, nullptr);
    lumivex::pnl::ProcFrameModel model("BenchProcWorker");
    model.Init();
    Sink sink;
    model.SetSink(&sink);
    (void)model.SetImages(src.get(), dst.get());
    model.ResetParameters();
    (void)model.BeginThread();
    int n = 0;
    double first = 0;
    lumivex::bench::TimeMean(state, "worker", [&] {
        {
            // Must come before the change is sent: a flag left from the previous run would end the
            // wait at once.
            std::lock_guard<std::mutex> l(sink.m);
            sink.done = false;
            sink.first = {};
        }
        const auto t0 = Clock::now();
        // The runs write 0.4, 0.6, 0.4 and so on, so each value differs from the one before it.
        model.WriteParams([&](CImgProcAdjustInfo& info) { Params(info, n % 2 ? 0.6 : 0.4); });
        (void)model.Change(21 + 6);
        // Only a false result leads to the wait. The predicate also covers an action that arrives
        // before the wait starts, and spurious wake-ups.
        if (!model.RequestImageAction(0)) {
            std::unique_lock<std::mutex> l(sink.m);
            sink.cv.wait(l, [&] { return sink.done; });
        }
        first += std::chrono::duration<double, std::milli>(sink.first - t0).count();
        ++n;
    });
    firstBlockMs = first / n;
    // Ended while the sink and both images still exist; the sink is declared after the model and
    // so is destroyed before it.
    model.EndThread();
}

// The destination and the engine are built anew inside the timed call, so their setup counts in
// the direct time.
void BM_Direct(benchmark::State& state) {
    auto src = Frame();
    int n = 0;
    lumivex::bench::TimeMean(state, "direct", [&] {
        CZylImage dst;
        CImgProcAdjust engine;
        engine.Init();
        (void)engine.SetImage(src.get(), &dst);
        CImgProcAdjustInfo info = engine.GetImgProcAdjustInfo();
        Params(info, n++ % 2 ? 0.6 : 0.4);
        engine.SetImgProcAdjustInfo(info);
        (void)engine.PreDo(1);
        benchmark::DoNotOptimize(engine.Do(nullptr, 0));
    });
}

}  // namespace

// Real time is needed because the calling thread mostly sleeps here; its CPU time would leave out
// the worker's share.
BENCHMARK(BM_Worker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // Comes before Initialize, which removes the flags it knows from argv, so this call still gets
    // the full command line.
    lumivex::platform::RestartWithShortThreadWaits(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto& t = lumivex::bench::Times();
    // A benchmark filter can leave out one side, and then there is no ratio to print.
    if (t.count("worker") && t.count("direct") && t.at("direct") > 0)
        std::printf("\nworker / direct (time) %.2f; first block after %.0f ms\n", t.at("worker") / t.at("direct"),
                    firstBlockMs);
    benchmark::Shutdown();
    return 0;
}
