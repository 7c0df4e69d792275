// The RC-Astro operation's round trip on a 6000 x 4000 three-plane float
// image with a stand-in that hands its input straight back (normalised FITS
// written, read back, scaled back and pasted, plus the two program starts),
// against the same normalised FITS write and read through astropy with the
// numpy scaling, timed by bench_rcastro_astropy.py in the same run.
#include "qord01/RcAstroExchange.h"

#include "BenchSupport.h"
#include "ImageTestSupport.h"
#include "PeerTimes.h"

#include "platform/CLocaleText.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

std::shared_ptr<CVmManager>& Manager() {
    static std::shared_ptr<CVmManager> manager =
        lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::FixedSize, 2048);
    return manager;
}

std::unique_ptr<CZylImage> MakeImage() {
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < kHeight; ++y) {
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < kWidth; ++x)
                line[x] = float((std::uint64_t(x) * 2654435761ull + std::uint64_t(y) * 40503ull + p) % 60000);
        }
        (void)image->SetLevel(p, 0.0, 65535.0, 1.0);
    }
    return image;
}

void BM_RoundTrip(benchmark::State& state) {
    static const std::unique_ptr<CZylImage> source = MakeImage();
    CZylImage target;
    lumivex::bench::TimeMean(state, "ExecuteRcAstroTool", [&] {
        int shown = 0;
        if (!lumivex::rcastro::ExecuteRcAstroTool(Manager(), &target, source.get(), nullptr, "nxt", "NoiseXTerminator",
                                                  "", true, false, "", nullptr, nullptr, &shown))
            state.SkipWithError("the run failed");
    });
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path() / "lumivex-bench-rcastro";
    std::filesystem::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // The program is named in settings of the run's own, never the user's.
    ::setenv("LUMIVEX_SETTINGS_USER", (tmp / "user.reg").c_str(), 1);
    ::setenv("LUMIVEX_SETTINGS_MACHINE", (tmp / "machine.reg").c_str(), 1);
    ::setenv("STANDIN_MODE", "copy", 1);
    (void)lumivex::CRegistry::Write("RC-Astro", "Command", std::string(LUMIVEX_STANDIN));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto peers = lumivex::bench::PeerTimes(LUMIVEX_PYTHON, LUMIVEX_RCASTRO_PEER);
    const auto& t = lumivex::bench::Times();
    const auto ours = t.find("ExecuteRcAstroTool");
    const auto peer = peers.find("astropy_round_trip");
    if (ours != t.end() && peer != peers.end() && ours->second > 0)
        std::fputs(lumivex::text::format_c("ExecuteRcAstroTool %.1f ms   astropy write+read %.1f ms   peer/ours %.2f\n",
                                           ours->second, peer->second, peer->second / ours->second)
                       .c_str(),
                   stdout);
    benchmark::Shutdown();
    std::filesystem::remove_all(tmp);
    return 0;
}
