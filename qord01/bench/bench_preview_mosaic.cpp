// The colour adjustment preview's reduced mosaic: a 6000 x 4000 float
// Bayer mosaic into a 300 x 200 control (n = 11), against numpy's
// vectorised strided means of the same values in the same run; the peer's
// times come from bench_preview_mosaic_numpy.py, run once before the
// benchmarks, and are reported as manual times.
#include "qord01/RawColorAdjustModel.h"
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

extern char** environ;

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kControlW = 300, kControlH = 200;
// Computed by the model's own function and passed on to the script, so that both sides reduce by
// the same factor even if the sizes above are changed.
const int kFactor = lumivex::dlg::RawColorAdjustModel::ReductionFactor(kWidth, kHeight, kControlW, kControlH);

// Maps a pixel index to a repeatable, scattered value between 0 and 16383: the product is cut to
// 32 bits and then scaled. Index 1 gives about 10125.3.
float MosaicValue(std::uint64_t i) {
    const std::uint64_t z = (i * 2654435761ull) & 0xFFFFFFFFull;
    return static_cast<float>(double(z) * (16383.0 / 4294967296.0));
}

std::shared_ptr<CZylImage> MakeMosaic() {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = std::filesystem::temp_directory_path().string();
    // The static keeps the manager's handle beyond this call, as the benchmark keeps the image in
    // a static of its own.
    static std::shared_ptr<CVmManager> manager;
    manager = CVmManager::Create(std::move(c));
    manager->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
    for (int y = 0; y < kHeight; ++y) {
        float* line = image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        // The index runs on from row to row, so the first pixel of row 1 has index 6000. The
        // script has to number pixels in the same way to get the same values.
        for (int x = 0; x < kWidth; ++x) line[x] = MosaicValue(std::uint64_t(y) * kWidth + std::uint64_t(x));
    }
    (void)image->SetLevel(0, 0.0, 16383.0, 1.0);
    image->SetBayerImage(true);
    return image;
}

std::vector<double> NumpyTimes(int repeats) {
    std::vector<double> times;
    const std::string script = LUMIVEX_SOURCE_DIR "/qord01/bench/bench_preview_mosaic_numpy.py";
    std::vector<std::string> args = {"/usr/bin/python3",      script,
                                     std::to_string(kWidth),  std::to_string(kHeight),
                                     std::to_string(kFactor), std::to_string(repeats)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    int fd[2];
    // If the pipe or the spawn fails, the caller gets an empty list and reports the error itself.
    if (pipe(fd) != 0) return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must come before reading, since the loop ends only when no write end is left open.
    close(fd[1]);
    if (rc != 0) {
        close(fd[0]);
        return times;
    }
    std::string out;
    char buf[256];
    // Collects the output in pieces of up to 256 bytes, so a number may be split between two
    // reads; parsing therefore waits for the whole text.
    for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::size_t pos = 0;
    while (pos < out.size()) {
        const std::size_t end = out.find('\n', pos);
        // For "0.5\n0.7\n" this stores 0.5 and 0.7; pos then equals the size and the loop ends
        // without an extra entry.
        times.push_back(std::strtod(out.substr(pos, end - pos).c_str(), nullptr));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return times;
}

void BM_PreviewMosaic_Lumivex(benchmark::State& state) {
    // Built on first entry and outside the loop, so filling the 24 million pixels is not timed.
    static const std::shared_ptr<CZylImage> image = MakeMosaic();
    for (auto _ : state) {
        // The preview is released at the end of each pass, so the measured time covers freeing it
        // as well as making it.
        auto preview = lumivex::dlg::RawColorAdjustModel::MakePreviewMosaic(*image, kControlW, kControlH, false);
        benchmark::DoNotOptimize(preview.get());
    }
}
BENCHMARK(BM_PreviewMosaic_Lumivex)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PreviewMosaic_Numpy(benchmark::State& state) {
    // Twelve repeats are requested but ten iterations are run; given one line per repeat, the
    // first ten times are the ones reported.
    static const std::vector<double> times = NumpyTimes(12);
    std::size_t i = 0;
    for (auto _ : state) {
        if (times.empty()) {
            state.SkipWithError("numpy did not run");
            // After SkipWithError the loop has to be left at once; this also avoids the remainder
            // by zero below.
            break;
        }
        state.SetIterationTime(times[i++ % times.size()]);
    }
}
BENCHMARK(BM_PreviewMosaic_Numpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

// The generated main only initialises, runs and shuts down the library, so the script is started
// from within BM_PreviewMosaic_Numpy.
BENCHMARK_MAIN();
