// One slider change after a full easy adjustment of a 6000 x 4000 colour
// float image, against the full adjustment itself, in the same run: the
// full run computes every pixel item over the whole image; the slider
// change moves only the sharpness, so items 3 to 9 come from their
// intermediate images. The ratio is printed after the run.
#include "qorbtc/ImgProcAdjust.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"
#include "qorcim/VmManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int W = 6000, H = 4000;

struct Frame {
    std::shared_ptr<CVmManager> manager;
    std::unique_ptr<CZylImage> source;
};

Frame& Get() {
    static Frame f = [] {
        Frame r;
        r.manager = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::WholeImage, 4096);
        r.source = std::make_unique<CZylImage>(r.manager, DataTypeReal32, W, H, 3, 1.0, 0.0, 0);
        std::mt19937 rng(5);
        std::normal_distribution<float> sky(600.0f, 30.0f);
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < H; ++y) {
                float* row = r.source->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
                for (int x = 0; x < W; ++x) row[x] = sky(rng) + ((x * 7 + y * 13) % 997 == 0 ? 20000.0f : 0.0f);
            }
            (void)r.source->SetLevel(p, 400.0, 4000.0);  // level setters always succeed
        }
        return r;
    }();
    return f;
}

CImgProcAdjustInfo AllPixelItems(double sharpness) {
    CImgProcAdjustInfo info;
    const double values[] = {0.5, 0.6, 0.4, 0.7, 0.8, 0.5, 0.5};
    for (int i = 6; i <= 12; ++i) info.GetParamInfoPtr(i)->dCurrent = values[i - 6];
    info.GetParamInfoPtr(13)->dCurrent = sharpness;
    return info;
}

bool RunOnce(CImgProcAdjust& engine) {
    return engine.PreDo(0) == CImgProcAdjust::PREDO_RESULT_OK && engine.Do(nullptr, 0) == 1;
}

void BM_FullAdjustment(benchmark::State& state) {
    Frame& f = Get();
    CZylImage dst;
    CImgProcAdjust engine;
    if (!engine.SetImage(f.source.get(), &dst)) return state.SkipWithError("SetImage failed");
    lumivex::bench::TimeMean(state, "full", [&] {
        engine.SetImgProcAdjustInfo(AllPixelItems(0.6));
        // A new image makes every item due again, as a new picture does.
        if (!engine.SetImage(f.source.get(), &dst) || !RunOnce(engine)) state.SkipWithError("run failed");
        engine.DisposedDispStatus();
    });
}

void BM_OneSliderChange(benchmark::State& state) {
    Frame& f = Get();
    CZylImage dst;
    CImgProcAdjust engine;
    if (!engine.SetImage(f.source.get(), &dst)) return state.SkipWithError("SetImage failed");
    engine.SetImgProcAdjustInfo(AllPixelItems(0.6));
    if (!RunOnce(engine)) return state.SkipWithError("full run failed");
    engine.DisposedDispStatus();
    int flip = 0;
    lumivex::bench::TimeMean(state, "slider", [&] {
        engine.SetImgProcAdjustInfo(AllPixelItems((flip++ & 1) ? 0.6 : 0.3));
        if (!RunOnce(engine)) state.SkipWithError("slider run failed");
        engine.DisposedDispStatus();
    });
}

BENCHMARK(BM_FullAdjustment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneSliderChange)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& t = lumivex::bench::Times();
    if (t.count("full") && t.count("slider") && t.at("slider") > 0)
        std::printf("one slider change %.1f ms, full adjustment %.1f ms: %.2fx faster\n", t.at("slider"), t.at("full"),
                    t.at("full") / t.at("slider"));
    return 0;
}
