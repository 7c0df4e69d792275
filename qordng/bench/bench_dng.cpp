// CDng::Read with COLOR on a large DNG against dcraw_emu -4 -W -T (LibRaw's
// own development to a 16-bit TIFF). One run, the sides alternating round by
// round; the table gives the medians' ratio. dcraw_emu's time includes its
// process start and its TIFF write, which are small beside the
// development.
//
//   LUMIVEX_BENCH_WIDTH, LUMIVEX_BENCH_HEIGHT  the image (6000 x 4000)
//   LUMIVEX_BENCH_ROUNDS                       rounds (3)
#include "qordng/Dng.h"

#include "qorcim/Image.h"
#include "qorimg/ZylImage.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the default. A set one goes through atoi, so text that starts
// with no number counts as 0.
int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

// Shared by the timed runs, which append, and main, which takes the medians. The key is the name
// without its round suffix, so all rounds of one side land in one list.
std::map<std::string, std::vector<double>>& Runs() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

// Works on a copy, so the samples keep their order. An even count takes the upper middle: of 1, 2,
// 3, 4 it gives 3. No samples give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Files {
    fs::path dir, dng;
    int width = 0, height = 0;
};

// The first call makes the folder and the DNG. main makes that call before it registers anything,
// so generating the file is not timed. The process id keeps parallel runs apart.
const Files& TheFiles() {
    static const Files f = [] {
        Files r;
        r.width = EnvInt("LUMIVEX_BENCH_WIDTH", 6000);
        r.height = EnvInt("LUMIVEX_BENCH_HEIGHT", 4000);
        r.dir = fs::temp_directory_path() / ("lumivex-bench-dng-" + std::to_string(::getpid()));
        fs::create_directories(r.dir);
        r.dng = r.dir / "big.dng";
        (void)lumivex::test::RunChild({"/usr/bin/python3", DNG_FIXTURE_SCRIPT, "--big", std::to_string(r.width),
                                       std::to_string(r.height), r.dng.string()});
        return r;
    }();
    return f;
}

// One manager serves all the reads, so its set-up falls on the first of them and not on every
// round.
std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto mm = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        mm->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        return mm;
    }();
    return m;
}

template <class F>
void Register(const std::string& name, int round, F f) {
    // The callable is copied into the lambda because it runs later, inside RunSpecifiedBenchmarks.
    // Iterations(1) makes each registration yield one sample.
    benchmark::RegisterBenchmark(
        (name + "/round:" + std::to_string(round)).c_str(),
        [=](benchmark::State& state) {
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                // A failed run returns before the push, so it leaves no sample that could bend the
                // median.
                if (!f()) {
                    state.SkipWithError("failed");
                    return;
                }
                Runs()[name].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

bool Ours(int colorInfo) {
    CZylImage image;
    return CDng::Read(Manager(), &image, TheFiles().dng, colorInfo, RawReadType::COLOR, nullptr) == 0;
}

bool DcrawEmu() {
    return lumivex::test::RunChild({"/usr/bin/dcraw_emu", "-4", "-W", "-T", TheFiles().dng.string()}).exit_code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    (void)TheFiles();
    const int rounds = EnvInt("LUMIVEX_BENCH_ROUNDS", 3);
    for (int round = 0; round < rounds; ++round) {
        // Round 0 registers ours and then dcraw_emu, round 1 the reverse, so neither side keeps
        // the benefit of running second.
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst) {
                Register("color_settings_qordng", round, [] { return Ours(0); });
                Register("color_camera_qordng", round, [] { return Ours(1); });
            } else {
                Register("color_dcraw_emu", round, DcrawEmu);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto m = [](const char* n) { return Median(Runs()[n]); };
    // Below 1 means ours was faster. Without a dcraw_emu sample the median is 0 and the table
    // shows 0.000.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%d x %d, medians of %d rounds, time over time\n", TheFiles().width, TheFiles().height, rounds);
    std::printf("%-44s %8.3f\n", "COLOR (settings) qordng / dcraw_emu",
                ratio(m("color_settings_qordng"), m("color_dcraw_emu")));
    std::printf("%-44s %8.3f\n", "COLOR (camera colour) qordng / dcraw_emu",
                ratio(m("color_camera_qordng"), m("color_dcraw_emu")));
    // The error_code form keeps a failed clean-up from throwing after the table is printed.
    std::error_code ec;
    fs::remove_all(TheFiles().dir, ec);
    return 0;
}
