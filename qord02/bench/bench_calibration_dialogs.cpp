// The information dialog's pixel statistics (both passes, every plane) and
// the flat's dark subtraction on 6000 x 4000 three-plane float images,
// against numpy's min, max, mean and std and numpy.maximum(F - D, 0) of the
// same values in the same run; the peers' times come from
// bench_calibration_dialogs_numpy.py, run once before the benchmarks, and are
// reported as manual times.
#include "qord02/DarkFlatModel.h"
#include "qord02/ImageInfoBuilder.h"
#include "qorimg/ZylImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn takes the environment explicitly, so the Python child gets this process's variables
// through this pointer.
extern char** environ;

namespace {

// One image holds 72 million floats, 288 MB of pixels, and the subtraction benchmark keeps three
// of them alive.
constexpr int kWidth = 6000, kHeight = 4000, kPlanes = 3;

// Multiplicative hash: the low 32 bits of the product are scaled to 0..65535, so an index yields
// the same pixel on each run. Index 0 gives 0 and index 1 about 40502.9.
float Value(std::uint64_t i) {
    const std::uint64_t z = (i * 2654435761ull) & 0xFFFFFFFFull;
    return static_cast<float>(double(z) * (65535.0 / 4294967296.0));
}

std::shared_ptr<CVmManager> Manager() {
    static std::shared_ptr<CVmManager> manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        auto m = CVmManager::Create(std::move(c));
        m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
        return m;
    }();
    return manager;
}

// The seed shifts the index: with seed 7, pixel x equals pixel x + 7 of the seed 0 image. Flat
// minus dark is then about -21380 or +44155, so SubtractDark's clamp meets both signs.
std::shared_ptr<CZylImage> MakeImage(std::uint64_t seed) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, kPlanes, 1.0, 0.0, 1);
    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < kHeight; ++y) {
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            // Running index over planes and rows; plane 1 starts at 24000000 plus the seed.
            const std::uint64_t base = (std::uint64_t(p) * kHeight + std::uint64_t(y)) * kWidth + seed;
            for (int x = 0; x < kWidth; ++x) line[x] = Value(base + std::uint64_t(x));
        }
    for (int p = 0; p < kPlanes; ++p) (void)image->SetLevel(p, 0.0, 65535.0, 1.0);
    return image;
}

// Returns one time per line the script prints, or an empty vector when the pipe or the spawn
// fails, which Manual turns into a benchmark error.
std::vector<double> NumpyTimes(const char* kind, int repeats) {
    std::vector<double> times;
    std::vector<std::string> args = {"/usr/bin/python3",
                                     LUMIVEX_SOURCE_DIR "/qord02/bench/bench_calibration_dialogs_numpy.py", kind,
                                     std::to_string(repeats)};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn;
    // the closing null ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fd[2];
    if (pipe(fd) != 0) return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading, or read would never report end of file
    // and the loop below would hang.
    close(fd[1]);
    if (rc != 0) {
        close(fd[0]);
        return times;
    }
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(fd[0]);
    int status = 0;
    // Reaped only after the pipe is drained, since a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t end = out.find('\n', pos);
        // A last line without a newline still counts: end is npos, substr stops at the end of the
        // text, and the loop then breaks.
        times.push_back(std::strtod(out.substr(pos, end - pos).c_str(), nullptr));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return times;
}

// Replays measured times instead of timing anything. The empty check must precede the modulo,
// which would otherwise divide by zero.
void Manual(benchmark::State& state, const std::vector<double>& times) {
    std::size_t i = 0;
    for (auto _ : state) {
        if (times.empty()) {
            state.SkipWithError("numpy did not run");
            break;
        }
        // The library expects seconds here, so the script has to print seconds.
        state.SetIterationTime(times[i++ % times.size()]);
    }
}

void BM_PixelStatistics_Lumivex(benchmark::State& state) {
    // Static, so repeated calls of this function reuse one image, and building it stays outside
    // the timed loop.
    static const auto image = MakeImage(0);
    for (auto _ : state) {
        for (int p = 0; p < kPlanes; ++p) {
            auto s = lumivex::dlg::ImageInfoBuilder::MinMaxAvg(*image, p, kPlanes, true, {}, nullptr);
            benchmark::DoNotOptimize(s);
        }
    }
}
BENCHMARK(BM_PixelStatistics_Lumivex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PixelStatistics_Numpy(benchmark::State& state) {
    static const std::vector<double> times = NumpyTimes("stats", 5);
    Manual(state, times);
}
// Five iterations match the five repeats requested, so each measured time is used once.
BENCHMARK(BM_PixelStatistics_Numpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FlatDarkSubtraction_Lumivex(benchmark::State& state) {
    static const auto flat = MakeImage(0);
    static const auto dark = MakeImage(7);
    // Created from the flat because SubtractDark refuses an output of another size or plane count.
    static const auto out = [] {
        auto o = std::make_shared<CZylImage>();
        (void)o->Create(*flat);
        return o;
    }();
    for (auto _ : state) benchmark::DoNotOptimize(lumivex::dlg::DarkFlatFrames::SubtractDark(*flat, *dark, *out));
}
BENCHMARK(BM_FlatDarkSubtraction_Lumivex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FlatDarkSubtraction_Numpy(benchmark::State& state) {
    static const std::vector<double> times = NumpyTimes("subtract", 5);
    Manual(state, times);
}
BENCHMARK(BM_FlatDarkSubtraction_Numpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
