// Preparing one aligned blink frame of 1024 x 768 (the other image moved
// by a fractional shift onto the current grid, bilinear) against
// scipy.ndimage.shift with linear interpolation on the same size
// (bench_blink_frame_peers.py, run in the same process); the ratio is
// printed at the end.
#include "BenchSupport.h"
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qord03/BlinkImageHost.h"
#include "qorimg/ZylImage.h"
#include "qorcim/VmManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#ifndef LUMIVEX_PYTHON
// Used when the build names no interpreter. LUMIVEX_BLINK_FRAME_PEERS gets no such default here.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::graph::BlinkImageHost;

// The fixed seed gives the same pixels on each run of a build, so its timings can be compared.
std::shared_ptr<CZylImage> Random(const std::shared_ptr<CVmManager>& m, unsigned seed) {
    constexpr int W = 1024, H = 768;
    auto image = std::make_shared<CZylImage>(m, DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1000.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->SetPixelGrayRaw(x, y, u(rng), 0);
    (void)image->SetLevel(0, 0.0, 1000.0, 1.0);
    return image;
}

void BM_BlinkFrame(benchmark::State& state) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = "/tmp";
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    auto undo = Random(m, 1), other = Random(m, 2);
    // A separate copy, because PrepareFrame writes its result into the document image and reads
    // undo as the current picture.
    auto image = std::make_shared<CZylImage>(*undo);
    undo->SetStdPt(0, CfPoint(100.0, 100.0));
    // Lies 2.25 and -3.5 away from the point above, so pixels fall between grid positions and have
    // to be interpolated.
    other->SetStdPt(0, CfPoint(102.25, 96.5));
    BlinkImageHost::Hooks hooks;
    hooks.image = [&](int) { return other; };
    BlinkImageHost host(image, undo, 0, hooks);
    // Id 1 differs from the host's own id 0, so the call goes through the image hook and the
    // resampling. Method 0 aligns by the points set above.
    lumivex::bench::TimeMean(state, "PrepareFrame", [&] { benchmark::DoNotOptimize(host.PrepareFrame(1, true, 0)); });
}
BENCHMARK(BM_BlinkFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

// Times PrepareFrame first and runs the peer script afterwards, so the two do not compete for the
// processor. The ratio is peer time over own time: 10 ms against 25 ms prints 2.50, and a value
// above 1 means PrepareFrame is faster.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_BLINK_FRAME_PEERS);
    const auto& t = lumivex::bench::Times();
    const auto ours = t.find("PrepareFrame");
    const auto peer = peers.find("scipy_ndimage_shift");
    // Skips the line when either time is missing, and keeps a zero out of the division.
    if (ours != t.end() && peer != peers.end() && ours->second > 0)
        std::fputs(lumivex::text::format_c("PrepareFrame %.3f ms   scipy ndimage.shift %.3f ms   peer/ours %.2f\n",
                                           ours->second, peer->second, peer->second / ours->second)
                       .c_str(),
                   stdout);
    benchmark::Shutdown();
    return 0;
}
